#include "WNDDownloadUpdate.h"

#include <foundation/AppIdentity.h>
#include <foundation/FileCommands.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/TimeOutSocket.h>
#include <foundation/mServer.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/Dictionary.h>
#include <platform/Fonts.h>
#include <platform/InternetHeaders.h>
#include <platform/Timer.h>
#include <platform/text.h>
#include <platform/ui/Label.h>
#include <support/crash/CrashTexts.h>
#include <support/updater/UpdateInstaller.h>
#include <support/updater/UpdaterTexts.h>
#include <support/zip/ZipArchive.h>
#include <support/zipthread/ZipThread.h>
#include <ui/IconCanvases.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include <limits>

// The zip thread's messenger: passes messages on while the window lives and wants them, and keeps the
// attempt's folder alive for as long as the thread may still write into it.
class UpdateMessages final : public messenger
{
public:
    UpdateMessages(WNDDownloadUpdate *window, std::shared_ptr<QTemporaryDir> folder, std::shared_ptr<QTemporaryDir> beside)
        : window(window), folder(std::move(folder)), beside(std::move(beside))
    {
    }
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        return window ? window->SendMessage(name, value) : false;
    }
    QPointer<WNDDownloadUpdate> window;
    std::shared_ptr<QTemporaryDir> folder;
    std::shared_ptr<QTemporaryDir> beside;
};

namespace {

QPointer<WNDDownloadUpdate> &openWindow()
{
    static QPointer<WNDDownloadUpdate> window;
    return window;
}

QString productName()
{
    return QString::fromLatin1(AppIdentity::kProductName);
}

} // namespace

WNDDownloadUpdate *WNDDownloadUpdate::instance()
{
    if (!openWindow()) {
        openWindow() = new WNDDownloadUpdate; // deletes itself when closed
        openWindow()->Show();
    }
    return openWindow();
}

WNDDownloadUpdate *WNDDownloadUpdate::existing()
{
    return openWindow();
}

WNDDownloadUpdate::WNDDownloadUpdate() : WindowMenuWindow(Document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    setMaximizeButton(false);
    setFixedSize(379, 111);
    setFont(platform::Font(QStringLiteral("System"))); // every control the system font unless it says otherwise
    setWindowTitle(CheckVersionStrings::kUpdatingApp());
    cAppIcon1 = new cAppIconAnySize(this);
    cAppIcon1->setGeometry(20, 14, 64, 64);
    TXTLabel = new platform::Label(this);
    TXTLabel->setGeometry(113, 14, 246, 20);
    TXTLabel->setFont(platform::Font(QStringLiteral("System"), 0, true));
    TXTLabel->setText(CheckVersionStrings::kDownloadingUpdate());
    PBTransfer = new QProgressBar(this);
    PBTransfer->setGeometry(113, 39, 246, 20);
    PBTransfer->setRange(0, 100);
    PBTransfer->setValue(0);
    PBTransfer->setTextVisible(false);
    txtTransfer = new platform::Label(this);
    txtTransfer->setGeometry(113, 71, 160, 20);
    txtTransfer->setFont(platform::Font(QStringLiteral("System")));
    txtTransfer->setText(QStringLiteral("0b of 0b"));
    PBMainButton = new QPushButton(CheckVersionStrings::kcancel(), this);
    PBMainButton->setGeometry(279, 71, 80, 22);
    PBMainButton->setAutoDefault(false);
    connect(PBMainButton, &QPushButton::clicked, this, [this] { PBMainButton_Action(); });

    HTTPGetFile = new TimeOutSocket(this);
    // The digest reads each piece as it arrives, without the copy a progress event would carry; the
    // events bring only the counts the bar needs.
    HTTPGetFile->SetBodyReader([this](const char *data, qsizetype length) { m_digest.add(data, length); });
    HTTPGetFile->SetReceiveProgressData(false);
    connect(HTTPGetFile, &HTTPSocketZorp::progressReceived, this,
            [this](qint64 received, qint64 total, const QByteArray &data) { HTTPGetFile_ReceiveProgress(received, total, data); });
    connect(HTTPGetFile, &HTTPSocketZorp::downloadCompleted, this,
            [this](const QString &url, int status, const platform::InternetHeaders &headers, const platform::FolderItem &file) {
                HTTPGetFile_DownloadComplete(url, status, headers, file);
            });
    connect(HTTPGetFile, &HTTPSocketZorp::pageReceived, this,
            [this](const QString &url, int status, const platform::InternetHeaders &headers, const QByteArray &content) {
                HTTPGetFile_PageReceived(url, status, headers, content);
            });
    connect(HTTPGetFile, &TimeOutSocket::timedOut, this, [this] { HTTPGetFile_TimedOut(); });
    connect(HTTPGetFile, &HTTPSocketZorp::errorOccurred, this, [this](int code) { HTTPGetFile_Error(code); });

    TMRDoUpdate = new platform::Timer(this);
    TMRDoUpdate->setMode(platform::Timer::ModeOff);
    TMRDoUpdate->setPeriod(100);
    TMRDoUpdate->onAction = [this](platform::Timer &) { TMRDoUpdate_Action(); };
}

WNDDownloadUpdate::~WNDDownloadUpdate()
{
    if (m_messages)
        m_messages->window = nullptr;
}

void WNDDownloadUpdate::OpenEvent()
{
    QString title = windowTitle();
    const qsizetype at = title.indexOf(QLatin1String("^0"));
    if (at >= 0)
        setWindowTitle(title.replace(at, 2, productName()));
}

void WNDDownloadUpdate::keyPressEvent(QKeyEvent *event)
{
    // The main button is the cancel button (and, once ready, the default one too).
    if (event->key() == Qt::Key_Escape
        || ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && PBMainButton->isDefault())) {
        if (PBMainButton->isVisible())
            PBMainButton->click();
        return;
    }
    WindowMenuWindow::keyPressEvent(event);
}

void WNDDownloadUpdate::setProgress(qint64 done, qint64 total)
{
    if (total < 0) {
        PBTransfer->setRange(0, 0);
        return;
    }
    // The bar counts in int: large totals are scaled down together.
    int shift = 0;
    while ((total >> shift) > std::numeric_limits<int>::max())
        ++shift;
    PBTransfer->setRange(0, int(total >> shift));
    PBTransfer->setValue(int(qBound<qint64>(0, done, total) >> shift));
}

void WNDDownloadUpdate::GetFile(const UpdateOffer &offer)
{
    m_offer = offer;
    downloadURL = offer.productPage;
    m_ended = false;
    m_redirects = 0;
    if (offer.downloadURL.isEmpty()) {
        failed(QStringLiteral("The version list names no download."));
        return;
    }
    m_folder = UpdateInstaller::MakePrivateFolder();
    if (!m_folder) {
        failed(kTesselConstants::Could_not_find_downloade());
        return;
    }
    QString suffix = UpdateInstaller::DownloadSuffix(offer.downloadURL);
    DownloadedFile = platform::FolderItem(m_folder->path() + QLatin1Char('/') + productName() + QLatin1Char(' ')
                                          + CheckVersionStrings::kDownload() + (suffix.isEmpty() ? QString() : QLatin1Char('.') + suffix));
    download(offer.downloadURL);
}

void WNDDownloadUpdate::download(const QString &url)
{
    m_requestURL = url;
    m_digest.reset();
    applySizeLimit();
    HTTPGetFile->Get(url, DownloadedFile, kConnectTimeoutMs);
}

void WNDDownloadUpdate::applySizeLimit()
{
    // The announced size, with a small margin, bounds what is taken: a reply that announces more is refused,
    // one that sends more is stopped there. Without one, an update's bound (a setting) stands in for it.
    const bool announced = m_offer.size > 0;
    const qint64 bound = announced ? m_offer.size + kSizeMargin : updateDownloadLimit();
    HTTPGetFile->SetMaximumFileSize(bound);
    HTTPGetFile->SetMaximumBodySize(announced ? bound : qMin(bound, platform::HTTPSocket::kDefaultMaximumBodySize));
}

qint64 WNDDownloadUpdate::updateDownloadLimit()
{
    return qMax(1, Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kUpdateDownloadLimit),
                                             PreferenceKeys::kUpdateDownloadLimitDefault));
}

void WNDDownloadUpdate::HTTPGetFile_ReceiveProgress(qint64 received, qint64 total, const QByteArray &)
{
    if (m_ended)
        return;
    setProgress(received, total < 0 ? received : total);
    txtTransfer->setText(FileCommands::FormatFileSize(double(received)) + QLatin1Char(' ') + CheckVersionStrings::kOf()
                         + QLatin1Char(' ') + FileCommands::FormatFileSize(double(total < 0 ? received : total)));
}

bool WNDDownloadUpdate::followRedirect(int status, const platform::InternetHeaders &headers, bool intoFile)
{
    if (status < 300 || status > 302)
        return false;
    if (++m_redirects > kMaximumRedirects) {
        failed(QStringLiteral("The download was redirected too often."));
        return true;
    }
    const QUrl next = QUrl(m_requestURL).resolved(QUrl(headers.Value(QStringLiteral("Location"))));
    if (next.scheme() != QLatin1String("http") && next.scheme() != QLatin1String("https")) {
        failed(QStringLiteral("The download was redirected to an address that is not http or https."));
        return true;
    }
    if (intoFile)
        download(next.toString());
    else {
        m_requestURL = next.toString();
        applySizeLimit();
        HTTPGetFile->Get(m_requestURL, kConnectTimeoutMs);
    }
    return true;
}

void WNDDownloadUpdate::HTTPGetFile_DownloadComplete(const QString &, int status, const platform::InternetHeaders &headers,
                                                     const platform::FolderItem &file)
{
    if (m_ended || followRedirect(status, headers, true))
        return;
    if (status >= 400) {
        failed(QStringLiteral("The server answered with status %1. %2").arg(status).arg(mServer::ReturnSocketError(status)));
        return;
    }
    if (!FileCommands::FileIsOK(file)) {
        failed(kTesselConstants::Could_not_find_downloade());
        return;
    }
    // Each piece was hashed as it arrived; a count that disagrees with the file means pieces were missed.
    const qint64 hashed = m_digest.bytes();
    QString digest = m_digest.hex();
    if (hashed != QFileInfo(file.NativePath()).size())
        digest = UpdateVerifier::fileDigest(file.NativePath());
    if (!UpdateVerifier::verify(m_offer.version, digest, m_offer.sha256, m_offer.signature, UpdateVerifier::releaseKey())) {
        QFile::remove(file.NativePath());
        failed(WNDDownloadUpdateTexts::kUpdateFailedVerification());
        return;
    }
    const QString suffix = FileCommands::ExtractExtension(file);
    if (suffix.compare(QLatin1String("zip"), Qt::CaseInsensitive) == 0) {
        TXTLabel->setText(CheckVersionStrings::kExtractingUpdate());
        setProgress(-1, -1);
        UnZip(file);
        return;
    }
    // Not an archive this platform installs (a disk image, say): shown in the file manager.
    platform::Desktop::OpenURL(QUrl::fromLocalFile(QFileInfo(file.NativePath()).absolutePath()).toString());
    close();
}

void WNDDownloadUpdate::HTTPGetFile_PageReceived(const QString &, int status, const platform::InternetHeaders &headers,
                                                 const QByteArray &content)
{
    if (m_ended || followRedirect(status, headers, false))
        return;
    if (status >= 400) {
        failed(QStringLiteral("The server answered with status %1. %2").arg(status).arg(mServer::ReturnSocketError(status)));
        return;
    }
    UpdateVerifier::RunningDigest digest;
    digest.add(content);
    if (!UpdateVerifier::verify(m_offer.version, digest.hex(), m_offer.sha256, m_offer.signature, UpdateVerifier::releaseKey())) {
        failed(WNDDownloadUpdateTexts::kUpdateFailedVerification());
        return;
    }
    TXTLabel->setText(CheckVersionStrings::kExtractingUpdate());
    setProgress(-1, -1);
    UnZip(content);
}

void WNDDownloadUpdate::HTTPGetFile_TimedOut()
{
    if (m_ended)
        return;
    m_ended = true;
    platform::Dialogs::messageBox(CheckVersionStrings::kTimoutWhileDownloading(), {}, platform::Dialogs::Icon::Caution,
                                  QStringLiteral("OK"), {}, this);
    close();
}

void WNDDownloadUpdate::HTTPGetFile_Error(int code)
{
    if (m_ended)
        return;
    if (HTTPGetFile->ReplyTooLarge()) {
        if (m_offer.size > 0)
            failed(QStringLiteral("The download is larger than the %1 bytes announced.").arg(m_offer.size));
        else
            failed(QStringLiteral("The download is larger than the %1 bytes an update may take.").arg(updateDownloadLimit()));
        return;
    }
    failed(mServer::ReturnSocketError(code));
}

void WNDDownloadUpdate::UnZip(const platform::FolderItem &file)
{
    if (!m_folder)
        m_folder = UpdateInstaller::MakePrivateFolder();
    if (!m_folder) {
        failed(kTesselConstants::Could_not_find_downloade());
        return;
    }
    auto archive = std::make_shared<ZipArchive>();
    // Read-only: closing the archive writes nothing back into the download.
    if (!archive->Open(file.NativePath())) {
        failed(kTesselConstants::Could_not_open_compresse());
        return;
    }
    startExtraction(std::move(archive));
}

void WNDDownloadUpdate::UnZip(const QByteArray &bytes)
{
    if (!m_folder)
        m_folder = UpdateInstaller::MakePrivateFolder();
    auto archive = std::make_shared<ZipArchive>();
    if (!m_folder || !archive->OpenBytes(bytes)) {
        const QString error = archive->ErrorMessage();
        failed(QString());
        platform::Dialogs::messageBox(kTesselConstants::The_update_could_not_be(), error, platform::Dialogs::Icon::Caution);
        return;
    }
    startExtraction(std::move(archive));
}

void WNDDownloadUpdate::startExtraction(std::shared_ptr<ZipArchive> archive)
{
    const QString outside = UpdateInstaller::CheckSingleRoot(*archive);
    if (!outside.isEmpty()) {
        archive->Close();
        failed(outside);
        return;
    }
    // Extracted into a private folder beside the installed copy, never onto the Desktop: on the installed
    // copy's file system, so that the swap is a rename (the cache may be on another one).
    const QString installed = UpdateInstaller::InstalledBundle();
    if (installed.isEmpty()) {
        archive->Close();
        failed(WNDDownloadUpdateTexts::kCouldNotFindUncompressedFile());
        return;
    }
    m_besideFolder = UpdateInstaller::MakeFolderBeside(installed);
    if (!m_besideFolder) {
        archive->Close();
        failed(WNDDownloadUpdateTexts::kParentFolderIsNotWriteable());
        return;
    }
    const QString destination = m_besideFolder->path();
    m_messages = std::make_shared<UpdateMessages>(this, m_folder, m_besideFolder);
    std::shared_ptr<ZipThread> thread = ZipThread::Create();
    m_zipThread = thread;
    thread->Decompress(std::move(archive), destination, true, m_messages);
}

bool WNDDownloadUpdate::SendMessage(const QString &name, const QVariant &value)
{
    if (m_ended)
        return false;
    if (name.compare(QLatin1String("Uncompressed"), Qt::CaseInsensitive) == 0) {
        finalFile = platform::FolderItem(value.toString());
        TMRDoUpdate->setMode(platform::Timer::ModeSingle);
        Show();
    } else if (name.compare(QLatin1String("Error"), Qt::CaseInsensitive) == 0) {
        failed(kTesselConstants::An_error_occurred_while() + QLatin1Char(' '));
    } else if (name.compare(QLatin1String("ZipThread_Error"), Qt::CaseInsensitive) == 0) {
        failed(value.toString());
    } else if (name.compare(QLatin1String("ZipThread_Progress"), Qt::CaseInsensitive) == 0) {
        const platform::Dictionary progress = value.value<platform::Dictionary>();
        setProgress(progress.Value(QStringLiteral("mTotalFinished")).toLongLong(),
                    progress.Value(QStringLiteral("mTotalBytes")).toLongLong());
        TXTLabel->setText(QStringLiteral("Uncompressing"));
    }
    return false;
}

void WNDDownloadUpdate::TMRDoUpdate_Action()
{
    if (m_ended)
        return;
    setProgress(1, 1);
    if (!FileCommands::FileIsOK(finalFile) || !UpdateInstaller::IsBundle(finalFile.NativePath())) {
        failed(WNDDownloadUpdateTexts::kCouldNotFindUncompressedFile());
        return;
    }
    const QString installed = UpdateInstaller::InstalledBundle();
    if (installed.isEmpty()) {
        failed(WNDDownloadUpdateTexts::kCouldNotFindUncompressedFile());
        return;
    }
    if (!QFileInfo(QFileInfo(installed).absolutePath()).isWritable()) {
        failed(WNDDownloadUpdateTexts::kParentFolderIsNotWriteable());
        return;
    }
    QString reason;
    if (!UpdateInstaller::Swap(finalFile.NativePath(), installed, reason)) {
        failed(WNDDownloadUpdateTexts::kCouldNotMoveNewVersionToFolder() + QLatin1Char(' ') + reason);
        return;
    }
    UpdateInstaller::setOurUpdateFile(platform::FolderItem(installed));
    m_ended = true;
    TXTLabel->setText(CheckVersionStrings::kReadytoInstall());
    PBMainButton->setGeometry(195, 71, 165, 22);
    PBMainButton->setText(CheckVersionStrings::kinstallandRelaunch());
    PBMainButton->setDefault(true);
    txtTransfer->hide();
}

void WNDDownloadUpdate::PBMainButton_Action()
{
    if (PBMainButton->text().compare(CheckVersionStrings::kcancel(), Qt::CaseInsensitive) == 0) {
        m_ended = true;
        HTTPGetFile->CloseZorp();
        // The extraction stops and its later messages reach nobody.
        if (m_messages)
            m_messages->window = nullptr;
        if (std::shared_ptr<ZipThread> thread = m_zipThread.lock())
            thread->Abort();
        close();
        return;
    }
    PBMainButton->hide();
    UpdateInstaller::RequestQuit();
}

void WNDDownloadUpdate::failed(const QString &reason)
{
    if (m_ended)
        return;
    m_ended = true;
    HTTPGetFile->CloseZorp();
    AskDownloadOnline(reason);
}

void WNDDownloadUpdate::AskDownloadOnline(const QString &reason)
{
    const QString le = platform::EndOfLine();
    platform::Dialogs::Request request;
    request.message = CheckVersionStrings::kDownloadErrorMessage();
    request.explanation = CheckVersionStrings::kDownloadErrorExplanation() + le + le + reason;
    request.icon = platform::Dialogs::Icon::Caution;
    request.actionCaption = QStringLiteral("OK");
    request.cancelCaption = QStringLiteral("Cancel");
    request.parent = this;
    if (platform::Dialogs::ask(request).button == platform::Dialogs::Button::Action)
        platform::Desktop::OpenURL(downloadURL);
    close();
}

#include "WNDCheckNew.h"

#include "WNDDownloadUpdate.h"

#include <foundation/AppIdentity.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/Desktop.h>
#include <platform/Fonts.h>
#include <platform/ui/Label.h>
#include <support/updater/UpdateInstaller.h>
#include <support/updater/UpdateVerifier.h>
#include <support/updater/UpdaterTexts.h>
#include <ui/IconCanvases.h>

#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace {

QPointer<WNDCheckNew> &openDialog()
{
    static QPointer<WNDCheckNew> dialog;
    return dialog;
}

QString replaceFirst(QString text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
    return text;
}

QString productName()
{
    return QString::fromLatin1(AppIdentity::kProductName);
}

} // namespace

WNDCheckNew *WNDCheckNew::instance()
{
    if (!openDialog()) {
        openDialog() = new WNDCheckNew; // deletes itself when closed
        openDialog()->Show();
    }
    return openDialog();
}

WNDCheckNew *WNDCheckNew::existing()
{
    return openDialog();
}

WNDCheckNew::WNDCheckNew() : WindowMenuWindow(Document)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimizeButton(false);
    setWindowTitle(CheckVersionStrings::kSoftwareUpdate());
    setMinimumSize(563, 350);
    resize(563, 350);
    setFont(platform::Font(QStringLiteral("System"))); // every control the system font unless it says otherwise
    Canvas1 = new cAppIconAnySize(this);
    StaticText1 = new platform::Label(this);
    StaticText1->setFont(platform::Font(QStringLiteral("System"), 0, true));
    StaticText1->setText(replaceFirst(CheckVersionStrings::kNewVersionAvailable(), QStringLiteral("^0"), productName()));
    TxtINfo = new platform::Label(this);
    TxtINfo->setFont(platform::Font(QStringLiteral("System"), 11));
    TxtINfo->setWordWrap(true);
    TxtINfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    TxtINfo->setText(replaceFirst(CheckVersionStrings::kWhichVersion(), QStringLiteral("^1"),
                                  QString::fromLatin1(AppIdentity::kProductName) + QLatin1Char(' ') + AppIdentity::LongVersion()));
    s1 = new platform::Label(this);
    s1->setFont(platform::Font(QStringLiteral("System"), 11, true));
    s1->setText(CheckVersionStrings::kReleaseNotes());
    EditField1 = new QPlainTextEdit(this);
    EditField1->setReadOnly(true);
    Label1 = new platform::Label(this);
    Label1->setFont(platform::Font(QStringLiteral("SmallSystem")));
    Label1->setTextColor(QColor(0xFF, 0, 0));
    Label1->setText(CheckVersionStrings::kNoDataLoss());
    PBSkipThisVersion = new QPushButton(CheckVersionStrings::kSkipThisVersion(), this);
    PBRemindMeLater = new QPushButton(CheckVersionStrings::kRemindMeLater(), this);
    PBGetUpdate = new QPushButton(CheckVersionStrings::kInstallUpdate(), this);
    PBGetUpdate->setDefault(true);
    for (QPushButton *button : {PBRemindMeLater, PBGetUpdate})
        button->setFont(platform::Font(QStringLiteral("System"), 12));
    PBSkipThisVersion->setAutoDefault(false);
    PBRemindMeLater->setAutoDefault(false);
    connect(PBGetUpdate, &QPushButton::clicked, this, [this] { PBGetUpdate_Action(); });
    connect(PBRemindMeLater, &QPushButton::clicked, this, [this] { PBRemindMeLater_Action(); });
    connect(PBSkipThisVersion, &QPushButton::clicked, this, [this] { PBSkipThisVersion_Action(); });
    AddMenuHandler(QStringLiteral("FileCloseWindow"), [this] { return close(), true; });
    AddMenuHandler(QStringLiteral("FileClose"), [this] { return close(), true; });
    layoutControls();
}

WNDCheckNew::~WNDCheckNew() = default;

void WNDCheckNew::layoutControls()
{
    const int dw = width() - 563;
    const int dh = height() - 350;
    Canvas1->setGeometry(20, 14, 64, 64);
    StaticText1->setGeometry(105, 14, 373 + dw, 18);
    TxtINfo->setGeometry(105, 41, 438 + dw, 32);
    s1->setGeometry(105, 78, 270, 20);
    EditField1->setGeometry(105, 100, 438 + dw, 181 + dh);
    Label1->setGeometry(105, 284 + dh, 438 + dw, 20);
    PBSkipThisVersion->setGeometry(105, 309 + dh, 141, 22);
    PBRemindMeLater->setGeometry(278 + dw, 309 + dh, 135, 22);
    PBGetUpdate->setGeometry(425 + dw, 309 + dh, 118, 22);
}

void WNDCheckNew::resizeEvent(QResizeEvent *event)
{
    layoutControls();
    WindowMenuWindow::resizeEvent(event);
}

void WNDCheckNew::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button; the dialog has no cancel button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        PBGetUpdate->click();
        return;
    }
    WindowMenuWindow::keyPressEvent(event);
}

void WNDCheckNew::NewVersion(const UpdateOffer &offer, bool force)
{
    m_offer = offer;
    TxtINfo->setText(replaceFirst(TxtINfo->text(), QStringLiteral("^0"), productName() + QLatin1Char(' ') + offer.version));
    if (force) {
        PBRemindMeLater->hide();
        PBSkipThisVersion->hide();
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        show();
    }
    EditField1->setPlainText(offer.releaseNotes);
    // A build without the release key can verify no download: it offers only the product page.
    PBGetUpdate->setText(canInstall() ? CheckVersionStrings::kInstallUpdate() : CheckVersionStrings::kDownload());
}

bool WNDCheckNew::canInstall()
{
    return !UpdateVerifier::releaseKey().isEmpty();
}

void WNDCheckNew::PBGetUpdate_Action()
{
    // Installing needs the release key and an installed bundle whose folder can take the new one; otherwise
    // the product page.
    const QString bundle = UpdateInstaller::InstalledBundle();
    if (!canInstall() || bundle.isEmpty() || !QFileInfo(QFileInfo(bundle).absolutePath()).isWritable()) {
        platform::Desktop::OpenURL(m_offer.productPage);
        return;
    }
    if (m_offer.downloadURL.isEmpty())
        platform::Desktop::OpenURL(m_offer.productPage);
    else
        WNDDownloadUpdate::instance()->GetFile(m_offer);
    close();
}

void WNDCheckNew::PBRemindMeLater_Action()
{
    close();
}

void WNDCheckNew::PBSkipThisVersion_Action()
{
    Preferences::setBooleanValue(QString::fromLatin1(PreferenceKeys::kSkipVersionPrefix) + m_offer.version, true);
    close();
}

#include "WNDFTPUpload.h"

#include "PublishOpeners.h"
#include "StatusLabel.h"

#include <ftp/publish/FTPSync.h>
#include <ftp/publish/PublishRules.h>

#include <foundation/FileCommands.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/mLocalization.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/Localization.h>
#include <platform/MainThread.h>
#include <platform/SiteFolder.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <ui/AddRemoveButtons.h>
#include <ui/MegaListbox.h>

#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>
#include <limits>

Q_DECLARE_METATYPE(FTPAccountItemPtr)

namespace {

constexpr int kWidth = 472;
constexpr int kHeight = 487;
constexpr int kSystemFont = 13;
constexpr int kSmallFont = 11;
constexpr int kStepTimeout = 120; // seconds per step of a run

void fontSize(QWidget *widget, int pixels)
{
    QFont font = widget->font();
    font.setPixelSize(pixels);
    widget->setFont(font);
}

platform::Label *label(QWidget *parent, const QRect &place, const QString &text, int pixels, bool wrap = false)
{
    auto *result = new platform::Label(parent);
    result->setGeometry(place);
    result->setText(text);
    result->setWordWrap(wrap);
    result->setAlignment(Qt::AlignLeft | (wrap ? Qt::AlignTop : Qt::AlignVCenter));
    fontSize(result, pixels);
    return result;
}

platform::TextField *field(QWidget *parent, const QRect &place)
{
    auto *result = new platform::TextField(parent);
    result->setGeometry(place);
    fontSize(result, kSystemFont);
    return result;
}

QPushButton *button(QWidget *parent, const QRect &place, const QString &caption, int pixels)
{
    auto *result = new QPushButton(caption, parent);
    result->setGeometry(place);
    result->setAutoDefault(false);
    fontSize(result, pixels);
    return result;
}

platform::CheckBox *checkBox(QWidget *parent, const QRect &place, const QString &caption)
{
    auto *box = new platform::CheckBox(caption, parent);
    box->setGeometry(place);
    fontSize(box, kSystemFont);
    return box;
}

QProgressBar *progressBar(QWidget *parent, const QRect &place)
{
    auto *bar = new QProgressBar(parent);
    bar->setGeometry(place);
    bar->setTextVisible(false);
    bar->setRange(0, 100);
    bar->setValue(0);
    return bar;
}

// A bar whose maximum is 0 shows empty (Qt would draw a busy bar).
void setBar(QProgressBar *bar, qint64 maximum, qint64 value)
{
    if (maximum <= 0) {
        bar->setRange(0, 1);
        bar->setValue(0);
        return;
    }
    // The counts are 64-bit; the bar takes ints, so both are scaled alike.
    int shift = 0;
    while ((maximum >> shift) > std::numeric_limits<int>::max())
        ++shift;
    bar->setRange(0, static_cast<int>(maximum >> shift));
    bar->setValue(static_cast<int>(std::clamp<qint64>(value, 0, maximum) >> shift));
}

// The picker's answer reaches the window while it is open; an answer after it closed is dropped.
class BrowseReceiver final : public MessageReceiver
{
public:
    explicit BrowseReceiver(WNDFTPUpload *window) : m_window(window) {}
    QVariant ReceiveMessage(const QString &name, const QVariant &value) override
    {
        return m_window ? m_window->ReceiveMessage(name, value) : QVariant();
    }

private:
    QPointer<WNDFTPUpload> m_window;
};

} // namespace

QPointer<WNDFTPUpload> WNDFTPUpload::s_instance;

WNDFTPUpload *WNDFTPUpload::Instance()
{
    if (!s_instance)
        s_instance = new WNDFTPUpload(); // deletes itself when it closes
    return s_instance;
}

bool WNDFTPUpload::hasInstance()
{
    return !s_instance.isNull();
}

WNDFTPUpload::WNDFTPUpload(QWidget *parent) : SmoothWindow(Document, parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    platform::Window::setMinimizeButton(false);
    setMaximizeButton(false);
    setTitle(QStringLiteral("FTP Details"));
    setFixedSize(kWidth, kHeight);
    buildControls();
    connectSocket();
    AddMenuHandler(QStringLiteral("FileClose"), [this] {
        close();
        return true;
    });
}

WNDFTPUpload::~WNDFTPUpload() = default;

void WNDFTPUpload::buildControls()
{
    LSTAccounts = new MegaListbox(this);
    LSTAccounts->setGeometry(20, 14, 162, 274);
    LSTAccounts->setColumnCount(1);
    LSTAccounts->setHasHeading(true);
    LSTAccounts->setHeading(0, QStringLiteral("FTP Accounts"));
    LSTAccounts->setSelectionType(0);
    LSTAccounts->setDefaultRowHeight(20);
    LSTAccounts->UseAlternateRows = true;
    LSTAccounts->OddColor = QColor(0xFF, 0xFF, 0xFF);
    LSTAccounts->EvenColor = QColor(0xED, 0xF3, 0xFE);
    LSTAccounts->drawRowBorders = true;
    LSTAccounts->setColumnsResizable(false);
    LSTAccounts->setScrollBarHorizontal(false);
    LSTAccounts->setTextFont(QStringLiteral("SmallSystem"));
    fontSize(LSTAccounts, kSmallFont);
    LSTAccounts->onOpen = [this] { LSTAccounts->setColumnType(0, platform::Listbox::TypeEditable); };
    LSTAccounts->onChange = [this] { LSTAccounts_Change(); };
    LSTAccounts->onCellAction = [this](int row, int column) { LSTAccounts_CellAction(row, column); };
    // The rows keep the saved order: a heading click never sorts.
    LSTAccounts->onSortColumn = [](int) { return true; };

    AddRemoveButtons1 = new AddRemoveButtons(this);
    AddRemoveButtons1->setGeometry(135, 300, 47, 21);
    AddRemoveButtons1->onOpen = [this] {
        AddRemoveButtons1->setAddEnabled(true);
        AddRemoveButtons1->setRemoveEnabled(false);
    };
    AddRemoveButtons1->onAdd = [this] { AddRemoveButtons1_Add(); };
    AddRemoveButtons1->onRemove = [this] { AddRemoveButtons1_Remove(); };

    StaticText2 = label(this, QRect(202, 14, 100, 20), QStringLiteral("Server:"), kSystemFont);
    StaticText9 = label(this, QRect(202, 32, 41, 20), QStringLiteral("ftp://"), kSystemFont);
    TXTServer = field(this, QRect(244, 32, 214, 22));
    StaticText3 = label(this, QRect(202, 55, 100, 20), QStringLiteral("Username:"), kSystemFont);
    TXTName = field(this, QRect(202, 75, 256, 22));
    StaticText4 = label(this, QRect(202, 101, 100, 20), QStringLiteral("Password:"), kSystemFont);
    TXTPass = field(this, QRect(202, 120, 256, 22));
    TXTPass->setEchoMode(QLineEdit::Password);
    StaticText5 = label(this, QRect(202, 148, 160, 20), QStringLiteral("Directory Path:"), kSystemFont);
    TXTDir = field(this, QRect(202, 170, 184, 22));
    BevelButton1 = button(this, QRect(398, 170, 60, 22), QStringLiteral("Browse..."), kSmallFont);
    // Four lines of the small font: two points higher than the design, so the last one clears the secure box.
    StaticText6 = label(this, QRect(202, 197, 256, 50),
                        QStringLiteral("Press the browse button to select the directory that contains your HTML files or email your web host if "
                                       "you don't know what to enter here."),
                        kSmallFont, true);
    chkSecure = checkBox(this, QRect(202, 249, 244, 20), QStringLiteral("Secure FTP (FTP over SSL)"));
    chkUploadAllFiles = checkBox(this, QRect(202, 270, 256, 20), QStringLiteral("Publish Entire Site"));
    PushButton2 = button(this, QRect(268, 300, 89, 20), QStringLiteral("Cancel"), kSystemFont);
    BTNUpload = button(this, QRect(369, 300, 89, 20), QStringLiteral("Upload"), kSystemFont);
    BTNUpload->setDefault(true);
    BTNUpload->setEnabled(false);

    auto *separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);
    separator->setGeometry(-7, 330, 486, 12);

    StaticText8 = label(this, QRect(82, 348, 100, 20), QStringLiteral("Status:"), kSystemFont);
    StaticText8->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    BTNStop = button(this, QRect(389, 348, 69, 20), QStringLiteral("Stop"), kSystemFont);
    BTNStop->setEnabled(false);
    PBBytesSent = progressBar(this, QRect(198, 353, 179, 11));
    PBCurrentFile = progressBar(this, QRect(198, 370, 179, 11));
    // Down to the window's foot (the design's 64 points cut the longer messages), and always shown whole.
    TXTResponse = new StatusLabel(this);
    TXTResponse->setGeometry(198, 403, 254, 78);
    fontSize(TXTResponse, kSmallFont);

    connect(TXTServer, &QLineEdit::textChanged, this, [this](const QString &text) { BTNUpload->setEnabled(!text.isEmpty()); });
    for (platform::TextField *edit : {TXTServer, TXTName, TXTPass, TXTDir})
        edit->installEventFilter(this);
    connect(chkSecure, &QCheckBox::clicked, this, [this] { UpdateFTPItem(); });
    connect(BevelButton1, &QPushButton::clicked, this, [this] { BevelButton1_Action(); });
    connect(PushButton2, &QPushButton::clicked, this, [this] { close(); });
    connect(BTNUpload, &QPushButton::clicked, this, [this] { BTNUpload_Action(); });
    connect(BTNStop, &QPushButton::clicked, this, [this] { BTNStop_Action(); });

    setTabOrder(TXTServer, TXTName);
    setTabOrder(TXTName, TXTPass);
    setTabOrder(TXTPass, TXTDir);
    setTabOrder(TXTDir, BTNUpload);
    setTabOrder(BTNUpload, PushButton2);
    setTabOrder(PushButton2, BTNStop);
    setTabOrder(BTNStop, chkSecure);
    setTabOrder(chkSecure, LSTAccounts);
    setTabOrder(LSTAccounts, AddRemoveButtons1);
    setTabOrder(AddRemoveButtons1, BevelButton1);
    setTabOrder(BevelButton1, chkUploadAllFiles);

    mySocket = new FTPSync(this);
}

void WNDFTPUpload::connectSocket()
{
    connect(mySocket, &FTPSync::updateStatus, this, &WNDFTPUpload::ShowStatus);
    connect(mySocket, &FTPSync::publishLoggedIn, this, [this] {
        setBytesSent(0);
        EnableControls(false);
    });
    connect(mySocket, &FTPSync::updateProgress, this, [this](qint64 bytes) { setBytesSent(m_bytesSent + bytes); });
    connect(mySocket, &FTPSync::fileProgress, this, [this](qint64 sent, qint64 size) { setBar(PBCurrentFile, size, sent); });
    connect(mySocket, &FTPSync::publishLoginFailed, this, [this] { EnableControls(true); });
    connect(mySocket, &FTPSync::runDisconnected, this, [this] {
        // The session ended under the run: idle again, told what failed and how far the run got.
        EnableControls(true);
        const UploadQueue *queue = mySocket->Queue();
        const QString failure = mySocket->Failure();
        const bool closed = failure.endsWith(u'.') || failure.endsWith(u'!') || failure.endsWith(u'?');
        QString summary = QStringLiteral("Publishing stopped: ") + failure + (closed ? QStringLiteral(" ") : QStringLiteral(". "))
                          + PublishRules::SentSummary(queue ? queue->SentFiles() : 0, queue ? queue->SkippedFiles() : 0, m_filesTotal);
        if (!mySocket->LeftOnServer().isEmpty())
            summary += QStringLiteral(" A temporary file stays on the server until the next publish to this account deletes it.");
        if (!mySocket->PageMissing().isEmpty())
            summary += u' ' + UploadQueue::MissingPageText(mySocket->PageMissing());
        ShowStatus(summary);
        setBar(PBCurrentFile, 0, 0);
        closeAfterStop(summary);
    });
    connect(mySocket, &FTPSync::done, this, &WNDFTPUpload::runDone);
    // The skip rule; then the record of the files this project sent, which the listing cannot tell from the
    // local copy (its dates are to the minute): unchanged on both sides since, to the server's second, they stay.
    mySocket->SetPreventPublishFile([](const platform::FolderItem &file, const FTPListItem &remote) {
        return PublishRules::ShouldSkip(file, &remote);
    });
    mySocket->SetRecordedTime([this](const platform::FolderItem &file, const FTPListItem &remote) {
        return m_record.KeptCopy(file, remote);
    });
    mySocket->SetFilePublished([this](const PublishedFile &sent) { m_record.Remember(sent); });
    mySocket->SetServerTimeConfirmed([this](const ConfirmedCopy &copy) { m_record.Confirmed(copy); });
    connect(mySocket, &FTPSync::runDisconnected, this, [this] { saveRecord(); });
}

void WNDFTPUpload::saveRecord()
{
    if (!m_record.Save())
        RuntimeExceptionPlus::DebugLog(QStringLiteral("The record of published files was not saved: ") + m_record.Error());
}

void WNDFTPUpload::OpenEvent()
{
    // The window's own copies: the stored list stays as it is until the window closes.
    m_loaded = FTPAccounts::LoadCopy();
    for (const FTPAccountItemPtr &account : m_loaded->AccountItems) {
        LSTAccounts->AddRow(account->Name);
        LSTAccounts->setCellTag(LSTAccounts->LastIndex(), 0, QVariant::fromValue(account));
    }
}

void WNDFTPUpload::showEvent(QShowEvent *event)
{
    // The picker is another part of the application's: without it there is nothing to browse with.
    BevelButton1->setEnabled(static_cast<bool>(PublishOpeners::instance().browseRemoteFolder));
    SmoothWindow::showEvent(event);
}

void WNDFTPUpload::ShowMe(const platform::FolderItem &siteFolder, QWidget *, std::function<bool()> siteCodeUnfinished)
{
    SiteFolder = siteFolder;
    m_siteCodeUnfinished = std::move(siteCodeUnfinished);
    BevelButton1->setEnabled(static_cast<bool>(PublishOpeners::instance().browseRemoteFolder));
    platform::Window::Show();
}

void WNDFTPUpload::ShowStatus(const QString &text)
{
    TXTResponse->setText(text);
}

FTPAccountItemPtr WNDFTPUpload::AccountOfRow(int row) const
{
    if (row < 0 || row >= LSTAccounts->ListCount())
        return nullptr;
    return LSTAccounts->CellTag(row, 0).value<FTPAccountItemPtr>();
}

void WNDFTPUpload::EnableControls(bool enabled)
{
    for (QWidget *control : std::initializer_list<QWidget *>{BTNUpload, TXTDir, TXTName, TXTPass, TXTServer})
        control->setEnabled(enabled);
    BTNStop->setEnabled(!enabled);
}

void WNDFTPUpload::UpdateFTPItem()
{
    if (LSTAccounts->SelCount() != 1)
        return;
    const FTPAccountItemPtr account = AccountOfRow(LSTAccounts->ListIndex());
    if (!account)
        return;
    account->password = TXTPass->text();
    account->login = TXTName->text();
    account->server = TXTServer->text();
    account->directory = TXTDir->text();
    account->secure = chkSecure->Value();
}

QVariant WNDFTPUpload::ReceiveMessage(const QString &name, const QVariant &value)
{
    if (name.compare(QLatin1String("Directory_Path"), Qt::CaseInsensitive) == 0)
        TXTDir->setText(value.toString());
    return {};
}

bool WNDFTPUpload::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut)
        UpdateFTPItem();
    return SmoothWindow::eventFilter(watched, event);
}

void WNDFTPUpload::keyPressEvent(QKeyEvent *event)
{
    // Return presses the default button, Escape Cancel (a text field passes both on).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        if (BTNUpload->isEnabled())
            BTNUpload->click();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        PushButton2->click();
        return;
    }
    SmoothWindow::keyPressEvent(event);
}

// ----- the account list -----

void WNDFTPUpload::LSTAccounts_Change()
{
    AddRemoveButtons1->setRemoveEnabled(LSTAccounts->SelCount() == 1);
    if (LSTAccounts->SelCount() != 1)
        return;
    const FTPAccountItemPtr account = AccountOfRow(LSTAccounts->ListIndex());
    if (!account)
        return;
    TXTServer->setText(account->server);
    TXTName->setText(account->login);
    TXTDir->setText(account->directory);
    TXTPass->setText(account->password);
    chkSecure->setValue(account->secure);
}

void WNDFTPUpload::LSTAccounts_CellAction(int row, int)
{
    const FTPAccountItemPtr account = AccountOfRow(row);
    if (!account)
        return;
    const QString text = LSTAccounts->Cell(row, 0);
    if (text.isEmpty())
        LSTAccounts->setCell(row, 0, account->Name);
    else
        account->Name = text;
}

void WNDFTPUpload::AddRemoveButtons1_Add()
{
    auto account = std::make_shared<FTPAccountItem>();
    account->Name = FTPAccounts::NewAccountName();
    // With an account selected the fields are that account's: a copy of its login and folder would go
    // unnoticed, so the new one starts empty. With none selected, what was typed belongs to no account yet
    // and becomes this one's. Either way the fields then show what the new account holds.
    if (LSTAccounts->SelCount() != 1 || !AccountOfRow(LSTAccounts->ListIndex())) {
        account->password = TXTPass->text();
        account->login = TXTName->text();
        account->server = TXTServer->text();
        account->directory = TXTDir->text();
        account->secure = chkSecure->Value();
    }
    LSTAccounts->AddRow(account->Name);
    const int row = LSTAccounts->LastIndex();
    LSTAccounts->setCellTag(row, 0, QVariant::fromValue(FTPAccountItemPtr(account)));
    // Selected, so that what is typed into the fields next goes into this account.
    LSTAccounts->setListIndex(row);
    LSTAccounts->EditCell(row, 0);
}

void WNDFTPUpload::AddRemoveButtons1_Remove()
{
    const int row = LSTAccounts->ListIndex();
    if (row < 0)
        return;
    LSTAccounts->RemoveSingleRow(row);
    // The only row gone: nothing is selected, the fields keep their texts.
    if (LSTAccounts->ListCount() == 0)
        LSTAccounts_Change();
}

// ----- browsing, publishing, stopping -----

void WNDFTPUpload::BevelButton1_Action()
{
    const auto &open = PublishOpeners::instance().browseRemoteFolder;
    if (!open)
        return;
    // The picker dials what Upload would dial: a password never goes to another machine than the run's.
    const PublishRules::ServerAddress address = PublishRules::ParseServer(TXTServer->text());
    if (!address.valid) {
        platform::Desktop::Beep();
        ShowStatus(QStringLiteral("Not a server address: ") + TXTServer->text());
        return;
    }
    if (!PublishRules::ConfirmPlainLogin(chkSecure->Value(), TXTName->text(), TXTPass->text(), this))
        return;
    if (!m_browseReceiver)
        m_browseReceiver = std::make_shared<BrowseReceiver>(this);
    // The picker opens at the folder in the field (at the login's folder when that cannot be listed).
    open({address.host, address.port, TXTName->text(), TXTPass->text(), chkSecure->Value(), TXTDir->text()}, m_browseReceiver);
}

void WNDFTPUpload::BTNUpload_Action()
{
    // A field still being edited gives its text to the account first.
    if (QWidget *focused = focusWidget())
        focused->clearFocus();
    UpdateFTPItem();
    if (SiteFolder.isNull() || !FileCommands::FileIsOK(SiteFolder)) {
        platform::Desktop::Beep();
        return;
    }
    // Judged by the project's pin, as Apply and Update judge it: another folder put at the site folder's path
    // since the project was opened is not published in its place (the run reads through the same check).
    if (const platform::SiteFolder held(SiteFolder); held.replaced()) {
        const QString why = platform::siteFolderReplacedText(held.path());
        ShowStatus(why);
        platform::Dialogs::messageBox(QStringLiteral("Your website was not published."), why, platform::Dialogs::Icon::Caution,
                                      QStringLiteral("OK"), {}, this);
        return;
    }
    const PublishRules::ServerAddress address = PublishRules::ParseServer(TXTServer->text());
    if (!address.valid) {
        platform::Desktop::Beep();
        ShowStatus(QStringLiteral("Not a server address: ") + TXTServer->text());
        return;
    }
    const QPointer<WNDFTPUpload> self(this);
    if (!agreesToSendWithoutAllTheCode() || !self)
        return;
    // A password the store will not keep is told now, before the encryption question, as the wizard does.
    saveAccountsForUpload();
    if (!self)
        return;
    if (const FTPAccountItemPtr account = LSTAccounts->SelCount() == 1 ? AccountOfRow(LSTAccounts->ListIndex()) : nullptr) {
        FTPAccounts::TellUnremembered({account}, this);
        if (!self)
            return;
    }
    if (!PublishRules::ConfirmPlainLogin(chkSecure->Value(), TXTName->text(), TXTPass->text(), this))
        return;
    mySocket->SetTimeout(kStepTimeout);
    EnableControls(false);
    ShowStatus(QStringLiteral("Calculating Folder Size..."));
    // The same measure as the run's advances: the bytes of the files a run may upload.
    const PublishRules::SiteMeasure measure = PublishRules::Measure(SiteFolder);
    m_filesTotal = measure.files;
    SetBytesMaximum(measure.bytes);
    ShowStatus(mLocalization::kConnecting());
    mySocket->doPublishAllFiles = chkUploadAllFiles->Value();
    m_record = PublishRecord::Load(SiteFolder, address.host, address.port, TXTName->text());
    mySocket->SyncFolders(TXTDir->text(), SiteFolder, address.host, TXTName->text(), TXTPass->text(), chkSecure->Value(), address.port);
}

bool WNDFTPUpload::agreesToSendWithoutAllTheCode()
{
    if (!m_siteCodeUnfinished || !m_siteCodeUnfinished())
        return true;
    platform::Dialogs::Request request;
    request.message = QStringLiteral("Apply to Entire Site did not finish.");
    request.explanation = QStringLiteral(
        "The last \u201CApply to Entire Site\u201D of this site was ended before it had put the header and footer code "
        "into every page, so some pages would be published without it. Cancel, and Site Settings offers to finish it; "
        "Publish sends the pages as they are.");
    request.icon = platform::Dialogs::Icon::Caution;
    request.actionCaption = QStringLiteral("&Publish");
    request.cancelCaption = QStringLiteral("&Cancel");
    request.parent = this;
    return platform::Dialogs::ask(request).button == platform::Dialogs::Button::Action;
}

void WNDFTPUpload::runDone(bool finished)
{
    // The transfers are over: the login is ended (QUIT) now, not left open while a box waits, and Stop
    // has nothing left to stop.
    if (mySocket->IsConnected())
        mySocket->DisconnectFromServer();
    BTNStop->setEnabled(false);
    saveRecord();
    if (m_closing)
        return;
    const UploadQueue *queue = mySocket->Queue();
    if (mySocket->Stopped()) {
        // Stop's end: idle again, told how far the run got.
        EnableControls(true);
        QString summary = QStringLiteral("Publishing stopped: ")
                          + PublishRules::SentSummary(queue ? queue->SentFiles() : 0, queue ? queue->SkippedFiles() : 0, m_filesTotal);
        if (!mySocket->LeftOnServer().isEmpty())
            summary += QStringLiteral(" A temporary file stays on the server until the next publish to this account deletes it.");
        ShowStatus(summary);
        setBar(PBCurrentFile, 0, 0);
        setBytesSent(0);
        closeAfterStop(summary);
        return;
    }
    if (!finished) {
        // The walk stopped early (its own message box told why): the run can be started again.
        const QString reason = queue ? queue->StopReason().section(u'\n', 0, 0) : QString();
        ShowStatus(QStringLiteral("Publishing stopped: ") + reason);
        EnableControls(true);
        return;
    }
    if (queue && queue->SentFiles() == 0)
        platform::Dialogs::messageBox(QStringLiteral("Your website on the server is already up to date: no file needed sending."), {},
                                      platform::Dialogs::Icon::Note, QStringLiteral("OK"), {}, this);
    else
        platform::Dialogs::messageBox(QStringLiteral("Your website has been successfully published to your server."),
                                      QStringLiteral("Your optimized website has been published: ")
                                          + PublishRules::SentSummary(queue ? queue->SentFiles() : 0, queue ? queue->SkippedFiles() : 0,
                                                                      m_filesTotal),
                                      platform::Dialogs::Icon::Note, QStringLiteral("OK"), {}, this);
    close();
}

void WNDFTPUpload::closeAfterStop(const QString &told)
{
    if (!m_closeWhenStopped)
        return;
    // The close that stopped the run: told how the run ended, as Stop tells it in the status, then closed
    // (from the loop: the socket's handler that got here is still on the stack).
    m_closeWhenStopped = false;
    QMetaObject::invokeMethod(this, [self = QPointer<WNDFTPUpload>(this), told] {
        if (!self)
            return;
        platform::Dialogs::messageBox(told, {}, platform::Dialogs::Icon::Note, QStringLiteral("OK"), {}, self);
        if (self)
            self->close();
    }, Qt::QueuedConnection);
}

void WNDFTPUpload::BTNStop_Action()
{
    if (mySocket->IsRunning()) {
        // The run ends from the server's replies (the temporary file deleted first), then done tells how far
        // it got; Stop is pressed once.
        BTNStop->setEnabled(false);
        ShowStatus(QStringLiteral("Stopping..."));
        mySocket->Stop();
        return;
    }
    mySocket->DisconnectFromServer();
    saveRecord();
    EnableControls(true);
    ShowStatus(QString());
    setBar(PBCurrentFile, 0, 0);
    setBytesSent(0);
}

// ----- the byte bar -----

void WNDFTPUpload::setBytesSent(qint64 bytes)
{
    m_bytesSent = bytes;
    showBytes();
}

void WNDFTPUpload::SetBytesMaximum(qint64 bytes)
{
    m_bytesMaximum = bytes;
    showBytes();
}

void WNDFTPUpload::showBytes()
{
    setBar(PBBytesSent, m_bytesMaximum, m_bytesSent);
}

// ----- closing -----

bool WNDFTPUpload::CancelQuit()
{
    return mySocket->IsRunning() && !agreesToStop(true);
}

bool WNDFTPUpload::agreesToStop(bool quitting)
{
    platform::Dialogs::Request request;
    request.message = platform::LocalizedText(QStringLiteral("WNDFTPUpload.kQuitWhilePublishing"),
                                              QStringLiteral("Your website is still being published."));
    request.explanation
        = quitting ? platform::LocalizedText(QStringLiteral("WNDFTPUpload.kQuitWhilePublishingExplanation"),
                                             QStringLiteral("If you quit now, the publish stops as the Stop button stops it."))
                   : platform::LocalizedText(QStringLiteral("WNDFTPUpload.kCloseWhilePublishingExplanation"),
                                             QStringLiteral("If you close the window now, the publish stops as the Stop button stops it."));
    request.icon = platform::Dialogs::Icon::Caution;
    request.actionCaption = quitting ? QStringLiteral("&Quit") : QStringLiteral("C&lose");
    request.cancelCaption = QStringLiteral("&Cancel");
    request.parent = this;
    return platform::Dialogs::ask(request).button == platform::Dialogs::Button::Action;
}

void WNDFTPUpload::closeEvent(QCloseEvent *event)
{
    // Every way out during a run asks (a quit already agreed to was asked before): the last window's close
    // as a quit, any other close (Cancel, the close box, File > Close) as a close. A close while other
    // windows stay stops the run as Stop does and closes once it has ended, telling how far it got; at a
    // quit the run is ended here, as Stop ends it, before the window goes.
    if (!m_closing && mySocket->IsRunning() && !platform::Window::quitAgreed()) {
        const bool quitting = closingQuits();
        if (m_closeWhenStopped && !quitting) {
            event->ignore(); // asked already: it closes when the run has ended
            return;
        }
        const QPointer<WNDFTPUpload> self(this);
        const bool agreed = agreesToStop(quitting);
        if (!self)
            return;
        if (!agreed || !quitting) {
            event->ignore();
            if (agreed && mySocket->IsRunning()) {
                m_closeWhenStopped = true;
                BTNStop_Action();
            } else if (agreed) {
                QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection); // it ended while asked
            }
            return;
        }
    }
    if (!m_closing && mySocket->IsRunning()) {
        m_closing = true;
        ShowStatus(QStringLiteral("Stopping..."));
        mySocket->Stop();
        // The run always ends: within the stop's grace, or, while a page stored under its real name is
        // finished, by the step time-out of a silent server. Then until the QUIT has left too: the
        // application may end right after this close.
        platform::waitUntil([this] { return !mySocket->IsRunning(); });
        platform::waitUntil([this] { return mySocket->BytesLeftToSend() == 0; }, QDeadlineTimer(2000));
    }
    m_closing = true;
    if (mySocket->IsConnected()) {
        mySocket->DisconnectFromServer();
        mySocket->Close();
    }
    saveRecord();
    saveAccounts();
    SmoothWindow::closeEvent(event);
}

void WNDFTPUpload::saveAccounts()
{
    if (m_saved || !m_loaded)
        return;
    m_saved = true;
    // A name still being typed counts, as if Return had been pressed.
    if (platform::TextField *editor = LSTAccounts->ActiveCell())
        emit editor->editingFinished();
    QList<FTPAccountItemPtr> rows;
    for (int row = 0; row < LSTAccounts->ListCount(); ++row)
        if (FTPAccountItemPtr account = AccountOfRow(row))
            rows.append(std::move(account));
    FTPAccounts::SaveEdits(m_loaded->AccountItems, rows);
}

void WNDFTPUpload::saveAccountsForUpload()
{
    if (m_saved || !m_loaded)
        return;
    QList<FTPAccountItemPtr> rows;
    for (int row = 0; row < LSTAccounts->ListCount(); ++row)
        if (FTPAccountItemPtr account = AccountOfRow(row))
            rows.append(std::move(account));
    // The stored list keeps the objects it is given: it gets copies, so the rows' later edits stay changes
    // against what was saved (their origins) for the close to apply.
    QHash<const FTPAccountItem *, FTPAccountItemPtr> copies;
    auto copyOf = [&](const FTPAccountItemPtr &account) {
        FTPAccountItemPtr &copy = copies[account.get()];
        if (!copy)
            copy = std::make_shared<FTPAccountItem>(*account);
        return copy;
    };
    QList<FTPAccountItemPtr> loaded, edited;
    for (const FTPAccountItemPtr &account : std::as_const(m_loaded->AccountItems))
        if (account)
            loaded.append(copyOf(account));
    for (const FTPAccountItemPtr &account : std::as_const(rows))
        edited.append(copyOf(account));
    const QPointer<WNDFTPUpload> self(this);
    FTPAccounts::SaveEdits(loaded, edited, FTPAccounts::Tell::Later);
    if (!self)
        return;
    for (const FTPAccountItemPtr &account : std::as_const(rows))
        account->SetOrigin(account->CurrentFields());
    m_loaded->AccountItems = rows;
}

/*
 * Runs the FTP download pane: it keeps the saved accounts in step with the fields, logs in, copies
 * the server's directory into a newly claimed folder and hands that folder to onDone. A run goes
 * from BTNDownload_Action through the socket's signals to ftpdownload_LoggedIn, which claims the
 * folder and starts the queue, and ends in ftpdownload_QueueCompleted, btnstop_Action or a failure
 * handler. m_queue, m_siteClaim and mySiteFolder belong to one run and are reset when the next
 * begins. Account edits take their own path: from the fields into the row's account object, then
 * by a queued save into the store.
 */
#include "ccFTPDownload.h"

#include <acquire/DownloadFolder.h>
#include <acquire/DownloadQueue.h>
#include <foundation/FileCommands.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/messagenames.h>
#include <foundation/mServer.h>
#include <foundation/myResources.h>
#include <ftp/FTPSocket.h>
#include <ftp/publish/PublishRules.h>
#include <platform/Dialogs.h>
#include <platform/Fonts.h>
#include <platform/Localization.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextArea.h>
#include <platform/ui/TextField.h>
#include <prefs/ui/WNDPreferences.h>
#include <ui/AddRemoveButtons.h>
#include <ui/MegaListbox.h>
#include <ui/TigerButton.h>

#include <QCloseEvent>
#include <QHash>
#include <QPointer>
#include <QProgressBar>
#include <QShowEvent>
#include <QTabWidget>

#include <climits>

namespace {

QString text(const char *name, const QString &fallback)
{
    return platform::LocalizedText(QStringLiteral("ccFTPDownload.") + QLatin1String(name), fallback);
}

platform::Label *makeLabel(QWidget *parent, const QString &caption, bool right, bool small = false)
{
    auto *label = new platform::Label(parent);
    label->setText(caption);
    label->setTextFont(small ? QStringLiteral("SmallSystem") : QStringLiteral("System"));
    label->setAlignment((right ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    return label;
}

platform::TextField *makeField(QWidget *parent)
{
    auto *field = new platform::TextField(parent);
    field->setFont(platform::Font(QStringLiteral("System")));
    return field;
}

} // namespace

ccFTPDownload::ccFTPDownload(QWidget *parent) : QWidget(parent), ftpdownload(std::make_unique<FTPSocket>())
{
    CreateControls();
    LoadAccounts();
    // This call enables Download and empties the progress label, so the opening values of both
    // have to be set after it.
    EnableControls(true);
    // The design's values at open: nothing typed yet, so Download waits for a server and a domain.
    BTNDownload->setEnabled(false);
    txtProgress->setText(QStringLiteral("0/0"));

    FTPSocket *s = ftpdownload.get();
    connect(s, &FTPSocket::loggedIn, this, [this] { ftpdownload_LoggedIn(); });
    connect(s, &FTPSocket::loginFailed, this, [this](const FTPResponse &r) { ftpdownload_LoginFailed(r); });
    connect(s, &FTPSocket::tcpError, this, [this](int code) { ftpdownload_TCPError(code); });
    connect(s, &FTPSocket::timedOut, this, [this](const QString &c, const FTPResponse &r) { ftpdownload_TimedOut(c, r); });
    connect(s, &FTPSocket::protocolError, this, [this](const FTPResponse &r) { ftpdownload_ProtocolError(r); });
    connect(s, &FTPSocket::progressChange, this, [this](const QString &t, const QString &m) { ftpdownload_ProgressChange(t, m); });
    connect(s, &FTPSocket::transferProgress, this, [this](qint64 done, qint64 total, qint64) { ftpdownload_TransferProgress(done, total); });
    connect(s, &FTPSocket::queueCompleted, this, [this](FTPQueue *q) { ftpdownload_QueueCompleted(q); });
}

ccFTPDownload::~ccFTPDownload()
{
    // Closing the window ends the session without QUIT and without events reaching a pane that goes.
    ftpdownload->disconnect(this);
    if (ftpdownload->IsConnected())
        ftpdownload->CloseSession();
}

void ccFTPDownload::CreateControls()
{
    setFont(platform::Font(QStringLiteral("System")));
    Label1 = makeLabel(this, text("kDomain", QStringLiteral("Domain:")), false);
    Label1->setGeometry(40, 12, 60, 24);
    txtDomain = makeField(this);
    txtDomain->setGeometry(104, 12, 300, 24);
    txtDomain->setPlaceholderText(text("kDomainCue", QStringLiteral("(example: mysite.com)")));
    connect(txtDomain, &QLineEdit::textChanged, this, [this] { DownloadButtonRule(); });

    LSTAccounts = new MegaListbox(this);
    LSTAccounts->setGeometry(40, 48, 200, 272);
    LSTAccounts->setColumnCount(1);
    LSTAccounts->setHeading(0, text("kAccounts", QStringLiteral("FTP Accounts")));
    LSTAccounts->setHasHeading(true);
    LSTAccounts->disableHeaders = true;
    LSTAccounts->setColumnsResizable(false);
    LSTAccounts->setDefaultRowHeight(22);
    LSTAccounts->setTextFont(QStringLiteral("SmallSystem"));
    LSTAccounts->UseAlternateRows = true;
    LSTAccounts->OddColor = QColor(0xFF, 0xFF, 0xFF);
    LSTAccounts->EvenColor = QColor(0xED, 0xF3, 0xFE);
    LSTAccounts->UseGradient = true;
    LSTAccounts->SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
    LSTAccounts->SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
    LSTAccounts->SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);
    LSTAccounts->setScrollBarVertical(true);
    LSTAccounts->setScrollBarHorizontal(false);
    LSTAccounts->setSelectionType(0);
    LSTAccounts->onChange = [this] { LSTAccounts_FTPItemSelected(selectedAccount()); };
    // A renamed row names its account (the cell editor commits with Return or by losing the focus).
    LSTAccounts->onCellAction = [this](int row, int) {
        const auto account = LSTAccounts->CellTag(row, 0).value<FTPAccountItemPtr>();
        if (!account)
            return;
        const QString name = LSTAccounts->Cell(row, 0).trimmed();
        // A blank name is refused, and the account's present name is put back into the cell.
        if (name.isEmpty()) {
            LSTAccounts->setCell(row, 0, account->Name);
            return;
        }
        account->Name = name;
        SaveAccountsLater();
    };

    AddRemoveButtons1 = new AddRemoveButtons(this);
    AddRemoveButtons1->setGeometry(40, 324, 45, 22);
    AddRemoveButtons1->setAddEnabled(true);
    AddRemoveButtons1->setRemoveEnabled(false);
    // Remove depends on there being exactly one selected account, the same test that
    // LSTAccounts_FTPItemSelected applies on each change of selection.
    AddRemoveButtons1->onOpen = [this] { AddRemoveButtons1->setRemoveEnabled(selectedAccount() != nullptr); };
    AddRemoveButtons1->onAdd = [this] { AddRemoveButtons1_Add(); };
    AddRemoveButtons1->onRemove = [this] { AddRemoveButtons1_Remove(); };

    TabPanel1 = new QTabWidget(this);
    TabPanel1->setGeometry(260, 44, 480, 306);
    auto *details = new QWidget;
    auto *transcript = new QWidget;
    TabPanel1->addTab(details, text("kDetails", QStringLiteral("FTP Details")));
    TabPanel1->addTab(transcript, text("kTranscript", QStringLiteral("Transcript")));

    const int labelWidth = 110;
    const int fieldLeft = 124;
    auto row = [&](platform::Label *&label, const QString &caption, platform::TextField *&field, int top) {
        label = makeLabel(details, caption, true);
        label->setGeometry(8, top, labelWidth, 24);
        field = makeField(details);
        field->setGeometry(fieldLeft, top, 330, 24);
        field->installEventFilter(this);
    };
    StaticText2 = makeLabel(details, text("kServer", QStringLiteral("Server:")), true);
    StaticText2->setGeometry(8, 12, labelWidth - 44, 24);
    StaticText9 = makeLabel(details, QStringLiteral("ftp://"), true);
    StaticText9->setGeometry(labelWidth - 36, 12, 44, 24);
    TXTServer = makeField(details);
    TXTServer->setGeometry(fieldLeft, 12, 330, 24);
    TXTServer->installEventFilter(this);
    connect(TXTServer, &QLineEdit::textChanged, this, [this] { DownloadButtonRule(); });
    row(StaticText3, text("kUsername", QStringLiteral("Username:")), TXTName, 44);
    row(StaticText4, text("kPassword", QStringLiteral("Password:")), TXTPass, 76);
    TXTPass->setEchoMode(QLineEdit::Password);
    row(StaticText5, text("kDirectory", QStringLiteral("Directory Path:")), TXTDir, 108);
    StaticText6 = makeLabel(details,
                            text("kDirectoryHelp", QStringLiteral("Enter the directory path that contains your HTML files or email "
                                                                  "your web host and ask for your root directory if you don't know "
                                                                  "what to enter here.")),
                            false, true);
    StaticText6->setWordWrap(true);
    StaticText6->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    StaticText6->setGeometry(fieldLeft, 138, 330, 44);
    chkSecure = new platform::CheckBox(text("kSecure", QStringLiteral("Secure FTP (FTP over SSL)")), details);
    chkSecure->setFont(platform::Font(QStringLiteral("System")));
    chkSecure->setGeometry(fieldLeft, 188, 330, 22);
    // Secure by default: a password sent in clear text can be read on the way.
    chkSecure->setValue(true);
    // The event filter watches the four text fields only, so the check box reports its change
    // itself.
    chkSecure->onAction = [this] { UpdateFTPItem(); };
    BTNDownload1 = new TigerButton(details);
    BTNDownload1->setCaption(text("kOptions", QStringLiteral("Options")));
    BTNDownload1->setGeometry(fieldLeft, 234, 100, 18);
    BTNDownload1->onAction = [this] { BTNDownload1_Action(); };
    BTNDownload = new TigerButton(details);
    BTNDownload->setCaption(text("kDownload", QStringLiteral("Download")));
    BTNDownload->setGeometry(fieldLeft + 230, 234, 100, 18);
    BTNDownload->onAction = [this] { BTNDownload_Action(); };

    txtTranscript = new platform::TextArea(transcript);
    txtTranscript->setReadOnly(true);
    txtTranscript->setFont(platform::Font(QStringLiteral("SmallSystem")));
    txtTranscript->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtTranscript->setGeometry(10, 10, 452, 196);
    PBTransfer = new QProgressBar(transcript);
    PBTransfer->setTextVisible(false);
    PBTransfer->setRange(0, 100);
    PBTransfer->setValue(0);
    PBTransfer->setGeometry(10, 216, 452, 14);
    txtProgress = makeLabel(transcript, QStringLiteral("0/0"), false, true);
    txtProgress->setTextColor(QColor(197, 197, 197));
    txtProgress->setGeometry(10, 236, 300, 18);
    btnstop = new TigerButton(transcript);
    btnstop->setCaption(text("kStop", QStringLiteral("Stop")));
    btnstop->setGeometry(362, 238, 100, 18);
    btnstop->onAction = [this] { btnstop_Action(); };
}

void ccFTPDownload::prepare()
{
    txtDomain->setFocus();
}

// ----- accounts -----

void ccFTPDownload::LoadAccounts()
{
    // The pane works on a copy of the stored accounts. m_loaded keeps the list as it was read, the
    // baseline against which the next save finds added and removed accounts, while the row tags
    // share the same account objects. Null entries are dropped first, as the loop below
    // dereferences each one.
    const auto copy = FTPAccounts::LoadCopy();
    m_loaded = copy->AccountItems;
    m_loaded.removeAll(nullptr);
    LSTAccounts->DeleteAllRows();
    for (const FTPAccountItemPtr &account : m_loaded) {
        LSTAccounts->AddRow(account->Name);
        LSTAccounts->setCellTag(LSTAccounts->LastIndex(), 0, QVariant::fromValue(account));
    }
}

void ccFTPDownload::SaveAccountsLater()
{
    // Changes that follow each other closely end in one save: the first queues it and the others
    // find the flag set. The queued call tests the flag again, because SaveAccountsNow may have
    // done the work in the meantime.
    if (m_savePending)
        return;
    m_savePending = true;
    // Dropped with the pane; a window that closes first saves at its close.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (m_savePending)
                SaveAccounts();
        },
        Qt::QueuedConnection);
}

void ccFTPDownload::SaveAccountsNow()
{
    // The fields are read first, since the one being typed in may not have lost the focus yet. If
    // that changes nothing and no save is pending, the store is left alone.
    UpdateFTPItem();
    if (m_savePending)
        SaveAccounts();
}

void ccFTPDownload::SaveAccounts()
{
    // A change made during the store's wait is saved when the running save is done, after it, so the later
    // save is never overwritten by the earlier one.
    if (m_saving)
        return;
    // The store may keep the save waiting, and the pane may be deleted during that time. The
    // guarded pointer tells so after each pass, before any member is touched again.
    const QPointer<ccFTPDownload> self(this);
    m_saving = true;
    while (m_savePending) {
        // Cleared before the save and not after it: a change that comes in while saveOnce waits
        // sets the flag again, and the loop then makes another pass for it.
        m_savePending = false;
        saveOnce();
        if (!self)
            return;
    }
    m_saving = false;
}

// Passes the store two lists, the accounts as loaded and the accounts as they are now. If A and B
// were loaded, B was removed and C added, they hold A and B against A and C, which tells the
// removal from the addition. Rows whose tag carries no account are left out.
void ccFTPDownload::saveOnce()
{
    QList<FTPAccountItemPtr> rows;
    for (int row = 0; row < LSTAccounts->ListCount(); ++row)
        if (const auto account = LSTAccounts->CellTag(row, 0).value<FTPAccountItemPtr>())
            rows.append(account);
    // The stored list keeps the objects it is given: it gets copies, so that the rows' later edits stay
    // changes against what was saved (their origins) instead of changing the stored list behind its back.
    QHash<const FTPAccountItem *, FTPAccountItemPtr> copies;
    // Copies are kept by the address of the original, so an account that stands in both lists
    // comes out as the same copy in both. Copying each list separately would make one account look
    // like two.
    auto copyOf = [&](const FTPAccountItemPtr &account) {
        FTPAccountItemPtr &copy = copies[account.get()];
        if (!copy)
            copy = std::make_shared<FTPAccountItem>(*account);
        return copy;
    };
    QList<FTPAccountItemPtr> loaded, edited;
    for (const FTPAccountItemPtr &account : m_loaded)
        loaded.append(copyOf(account));
    for (const FTPAccountItemPtr &account : rows)
        edited.append(copyOf(account));
    // Saved whenever a field is left: a password the store refuses is told when the account is used
    // (Download), never over the field the user is typing in.
    const QPointer<ccFTPDownload> self(this);
    FTPAccounts::SaveEdits(loaded, edited, FTPAccounts::Tell::Later);
    // The local list holds shared pointers, so the accounts are still there even if the pane went
    // during the save. Only the assignment to m_loaded below needs the pane itself.
    for (const FTPAccountItemPtr &account : rows)
        account->SetOrigin(account->CurrentFields());
    if (self)
        m_loaded = rows;
}

FTPAccountItemPtr ccFTPDownload::selectedAccount() const
{
    // Null for no selection and for several rows alike, so callers treat both as "no account".
    if (LSTAccounts->SelCount() != 1)
        return nullptr;
    const int row = LSTAccounts->ListIndex();
    return row < 0 ? nullptr : LSTAccounts->CellTag(row, 0).value<FTPAccountItemPtr>();
}

void ccFTPDownload::LSTAccounts_FTPItemSelected(const FTPAccountItemPtr &account)
{
    // A null account empties the fields. A changed server text also runs DownloadButtonRule, so
    // choosing an account without a server turns Download off.
    TXTServer->setText(account ? account->server : QString());
    TXTName->setText(account ? account->login : QString());
    TXTPass->setText(account ? account->password : QString());
    TXTDir->setText(account ? account->directory : QString());
    // No account: back to the default, secure.
    chkSecure->setValue(account ? account->secure : true);
    AddRemoveButtons1->setRemoveEnabled(account != nullptr);
}

void ccFTPDownload::AddRemoveButtons1_Add()
{
    auto account = std::make_shared<FTPAccountItem>();
    account->Name = FTPAccounts::NewAccountName();
    // As in the publishing window: a selected account's fields are not copied into the new one, which starts
    // empty; typing that belongs to no account yet becomes the new account's.
    if (!selectedAccount()) {
        account->password = TXTPass->Text();
        account->login = TXTName->Text();
        account->server = TXTServer->Text();
        account->directory = TXTDir->Text();
        account->secure = chkSecure->Value();
    }
    LSTAccounts->AddRow(account->Name);
    const int row = LSTAccounts->LastIndex();
    // The tag is set before the row is selected, because the selection handler takes the account
    // from it. An untagged row would count as no account and clear the fields.
    LSTAccounts->setCellTag(row, 0, QVariant::fromValue(account));
    SaveAccountsLater();
    LSTAccounts->setListIndex(row);
    LSTAccounts->EditCell(row, 0);
}

void ccFTPDownload::AddRemoveButtons1_Remove()
{
    const int row = LSTAccounts->ListIndex();
    if (row < 0)
        return;
    // The account object stays in m_loaded after its row has gone. That is how the save learns of
    // the removal: the account is among those loaded but no longer among the rows.
    LSTAccounts->RemoveSingleRow(row);
    SaveAccountsLater();
    // Called directly, so that the fields show whatever is selected after the removal, or are
    // emptied when nothing is.
    LSTAccounts_FTPItemSelected(selectedAccount());
}

void ccFTPDownload::UpdateFTPItem()
{
    // Without a selected account the typing belongs to nobody and stays in the fields, where
    // AddRemoveButtons1_Add can pick it up.
    const FTPAccountItemPtr account = selectedAccount();
    if (!account)
        return;
    // The state before the change is kept so that merely leaving a field does not cause a save.
    // The password is compared on its own as well, so a change to it alone is enough to queue one.
    const FTPAccountItem::Fields before = account->CurrentFields();
    const QString password = account->password;
    account->password = TXTPass->Text();
    account->login = TXTName->Text();
    account->server = TXTServer->Text();
    account->directory = TXTDir->Text();
    account->secure = chkSecure->Value();
    if (account->CurrentFields() != before || account->password != password)
        SaveAccountsLater();
}

bool ccFTPDownload::eventFilter(QObject *watched, QEvent *event)
{
    // The field's text goes into the account at once (a press that moves the focus may select another row
    // next); the save follows the press.
    if (event->type() == QEvent::FocusOut
        && (watched == TXTServer || watched == TXTName || watched == TXTPass || watched == TXTDir))
        UpdateFTPItem();
    else if (event->type() == QEvent::Close && watched == m_closeWatched)
        SaveAccountsNow();
    // The events are only observed here. They are passed on, so the field still loses its focus
    // and the window still closes.
    return QWidget::eventFilter(watched, event);
}

void ccFTPDownload::showEvent(QShowEvent *event)
{
    // The window that holds the pane closes before the field being typed in loses the focus.
    if (window() != this && window() != m_closeWatched) {
        // The filter is taken off the former window before the new one is watched, so a pane that
        // has moved does not save at the closing of a window it has left.
        if (m_closeWatched)
            m_closeWatched->removeEventFilter(this);
        m_closeWatched = window();
        m_closeWatched->installEventFilter(this);
    }
    QWidget::showEvent(event);
}

// ----- states -----

void ccFTPDownload::EnableControls(bool enabled)
{
    // Switches the pane between idle (true) and busy (false). Stop is enabled exactly when the
    // other controls are not, and isDownloading reads that button, so this call also decides what
    // the host is told. Idle brings the details tab to the front, busy the transcript, and both
    // reset the bar and the progress text. The domain field is not in the list and can be edited
    // during a run.
    for (QWidget *control : std::initializer_list<QWidget *>{TXTServer, TXTName, TXTPass, TXTDir, chkSecure, LSTAccounts,
                                                            AddRemoveButtons1, BTNDownload, txtProgress})
        control->setEnabled(enabled);
    btnstop->setEnabled(!enabled);
    TabPanel1->setCurrentIndex(enabled ? 0 : 1);
    PBTransfer->setRange(0, 100);
    PBTransfer->setValue(0);
    txtProgress->setText(QString());
}

void ccFTPDownload::DownloadButtonRule()
{
    BTNDownload->setEnabled(!TXTServer->Text().isEmpty() && !txtDomain->Text().isEmpty());
}

void ccFTPDownload::ShowStatus(const QString &line)
{
    // Blank lines are dropped here, so callers may pass on a message that could be empty without
    // testing it.
    if (line.trimmed().isEmpty())
        return;
    // insertPlainText writes at the cursor, which a click in the transcript may have left in the
    // middle of the text.
    txtTranscript->moveCursor(QTextCursor::End);
    txtTranscript->insertPlainText(line + u'\n');
    txtTranscript->setScrollPosition(1000000);
}

// ----- a run -----

void ccFTPDownload::BTNDownload_Action()
{
    // The field being typed in loses the focus first, so its text reaches the selected account, and the
    // account is saved before it is used (a click's release, not a press: the store may wait here).
    const QPointer<ccFTPDownload> self(this);
    setFocus();
    SaveAccountsNow();
    if (!self)
        return;
    // A password the store would not keep is reported here, since saveOnce asks for such news to
    // be put off. The pane may be gone by the time this returns, hence the second test of the
    // pointer.
    if (const FTPAccountItemPtr account = selectedAccount()) {
        FTPAccounts::TellUnremembered({account}, window());
        if (!self)
            return;
    }
    const PublishRules::ServerAddress address = PublishRules::ParseServer(TXTServer->Text());
    if (!address.valid) {
        platform::Dialogs::messageBox(text("kNoServer", QStringLiteral("The server address is not valid.")),
                                      text("kNoServerExplanation",
                                           QStringLiteral("Enter the name of your FTP server, with \":\" and the port when "
                                                          "it is not 21.")),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, window());
        return;
    }
    // Read once, so that the question about a plain login and the settings of the session rest on
    // the same answer.
    const bool secure = chkSecure->Value();
    // Asked before anything of the earlier run is dropped: a refusal leaves the transcript, the
    // claim and the controls as they were.
    if (!PublishRules::ConfirmPlainLogin(secure, TXTName->Text(), TXTPass->Text(), window()))
        return;
    txtTranscript->setText(QString());
    m_errorShown = false;
    m_queue.reset();
    m_siteClaim.reset(); // an earlier run's folder, with what came into it
    mySiteFolder = platform::FolderItem();
    // The session's settings go in before Login, which is the call that opens the connection with
    // them. The question about certificates is switched on only for a secure session.
    ftpdownload->SetExplicitTLS(secure);
    ftpdownload->SetAskAboutCertificates(secure);
    ftpdownload->SetTimeout(120);
    ftpdownload->SetUTF8(true);
    ShowStatus(platform::LocalizedText(QStringLiteral("mLocalization.kConnecting"), QStringLiteral("Connecting")));
    // The pane turns busy before Login is called. Should a failure be reported from within that
    // call, its handler makes the pane idle again, and turning busy afterwards would undo that.
    EnableControls(false);
    if (onStarted)
        onStarted();
    ftpdownload->Login(address.host, address.port, TXTName->Text(), TXTPass->Text());
}

void ccFTPDownload::ftpdownload_LoggedIn()
{
    ShowStatus(text("kLoggedIn", QStringLiteral("Logged in")));
    const platform::FolderItem downloads = Preferences::FolderItemValue(QString::fromLatin1(PreferenceKeys::kFTPDirLocation),
                                                                        myResources::GetDefaultFTPWebsiteFolder());
    const int row = LSTAccounts->ListIndex();
    // One selected account gives the folder its name. Otherwise server and user are joined:
    // "ftp.example.com" and "web" give "ftp.example.com-web".
    const QString name = SiteFolderName(row >= 0 && LSTAccounts->SelCount() == 1
                                            ? LSTAccounts->Cell(row, 0)
                                            : TXTServer->Text() + u'-' + TXTName->Text());
    auto queue = std::make_shared<DownloadQueue>();
    // The queue's messages go to the window if it is a messenger; for another kind of window the
    // cast gives null and this pane's own SendMessage receives them.
    queue->m = dynamic_cast<messenger *>(window());
    if (queue->m == nullptr)
        queue->m = this;
    queue->onlyWebPageFiles = Preferences::BooleanValue(QString::fromLatin1(PreferenceKeys::kFTPWebPageFilesOnly), false);
    // An account downloaded before has its folder, perhaps a project's site folder with edits not yet
    // published: this download takes a new one.
    QString why;
    // Without an existing downloads folder nothing is claimed and why stays empty, in which case
    // ShowStatus below writes no line.
    DownloadFolder::Claim site = downloads.isNull() || !downloads.Exists()
                                     ? DownloadFolder::Claim()
                                     : DownloadFolder::Take(downloads, name, DownloadFolder::Writer::Mirror, &why);
    // The test for a null claim comes first, so the queue is filled only with a real target
    // folder. If the queue refuses, the claim is given back so that the name is not used up by a
    // run that never began.
    if (site.isNull() || !queue->DownloadItems(TXTDir->Text(), site.folder().NativePath())) {
        site.giveBack();
        ShowStatus(why); // what failed, for the transcript: the box asks for another location
        platform::Dialogs::messageBox(text("kUnableToDownload", QStringLiteral("Unable to download your website.")),
                                      text("kNoDownloadFolder",
                                           QStringLiteral("The location to save your downloaded website files could not be "
                                                          "found. Please set this in the Preferences.")),
                                      platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, window());
        return; // logged in and busy until Stop
    }
    // The claim moves into the member for the length of the run. The folder has to be read from
    // the member afterwards, as the local claim has been moved from.
    m_siteClaim = std::move(site);
    mySiteFolder = m_siteClaim.folder();
    // Stored before Perform, because ftpdownload_QueueCompleted accepts only the queue held here.
    // A queue that finished within the call would otherwise go unnoticed and leave the pane busy.
    m_queue = queue;
    ftpdownload->Perform(std::static_pointer_cast<FTPSequence>(queue));
}

void ccFTPDownload::ftpdownload_QueueCompleted(FTPQueue *queue)
{
    // Stop resets m_queue, so a completion that arrives after it, or one from another queue, is
    // ignored here.
    if (!m_queue || queue != m_queue.get())
        return;
    // Tested ahead of the general error case: when the root itself failed nothing has come, and
    // there would be nothing to make a project of.
    if (m_queue->RootFailed()) {
        m_siteClaim.giveBack(); // nothing came: the next Download takes the same name
        EnableControls(true);
        return;
    }
    if (m_queue->HasMajorError()) {
        // Files and folder listings are added into one figure: three files and one unreadable
        // folder are reported as 4. What lay inside such a folder is unknown and not part of the
        // count.
        const int failed = m_queue->FailedFiles() + m_queue->FailedListings();
        ShowStatus(text("kPartial", QStringLiteral("Download incomplete: %1 of the files or folders could not be downloaded."))
                       .arg(failed));
        const bool make = platform::Dialogs::question(
            text("kPartialQuestion", QStringLiteral("Make a project of an incomplete download?")),
            text("kPartialExplanation", QStringLiteral("%1 of the files or folders on the server could not be downloaded "
                                                       "(the transcript lists them). The project would lack them."))
                .arg(failed),
            window(), text("kMakeProject", QStringLiteral("Make Project")), QStringLiteral("Cancel"));
        // On Cancel the pane becomes idle without raising onDone. The claim is not given back
        // here; it stays until the next Download resets it.
        if (!make) {
            EnableControls(true);
            return;
        }
    } else {
        ShowStatus(text("kComplete", QStringLiteral("Download complete")));
    }
    DownloadingComplete();
}

void ccFTPDownload::DownloadingComplete()
{
    // The wizard makes and opens the project inside this call; the window then closes, and the pane
    // with it once control is back in the event loop.
    if (onDone)
        onDone(txtDomain->Text(), mySiteFolder);
}

QString ccFTPDownload::projectFileName() const
{
    // Names the folder only when the claim was numbered; with the plain name the result is empty.
    return m_siteClaim.numbered() ? mySiteFolder.Name() : QString();
}

bool ccFTPDownload::isDownloading() const
{
    return btnstop->isEnabled(); // the busy state, from Download to the run's end
}

void ccFTPDownload::btnstop_Action()
{
    // The connection is cut before the files are counted, and the count is read before m_queue is
    // reset, since it lives in the queue. The reset in turn comes before DownloadingComplete, so
    // that a late completion signal cannot raise onDone a second time.
    ftpdownload->DisconnectFromServer();
    const bool came = m_queue && m_queue->FilesDownloaded() > 0;
    m_queue.reset();
    ShowStatus(text("kStopped", QStringLiteral("Download Stopped")));
    if (came) {
        // As a crawl's Stop: what came is the project (at a quit, made and listed, not opened).
        DownloadingComplete();
        return;
    }
    m_siteClaim.giveBack(); // removed only when this run made it and nothing came into it
    mySiteFolder = platform::FolderItem();
    EnableControls(true);
}

void ccFTPDownload::BTNDownload1_Action()
{
    WNDPreferences *preferences = WNDPreferences::Instance();
    preferences->platform::Window::Show();
    preferences->Show(2);
}

// ----- progress and failures -----

void ccFTPDownload::ftpdownload_ProgressChange(const QString &, const QString &progress)
{
    // The comparison is with the exact English text, so this step stays out of the transcript only
    // as long as the socket words it like this.
    if (progress != QStringLiteral("Changing Directories"))
        ShowStatus(progress);
}

void ccFTPDownload::ftpdownload_TransferProgress(qint64 done, qint64 total)
{
    showProgress(done, total);
}

void ccFTPDownload::showProgress(qint64 done, qint64 total)
{
    // A server may report no size or one that is too small. The total is then raised to what has
    // come: 500 bytes of a reported 0 show as 500 of 500, a full bar.
    if (total < done)
        total = done;
    // The bar counts in int: beyond that, in thousandths.
    if (total > INT_MAX) {
        // With 3,000,000,000 of 4,000,000,000 bytes the bar is set to 750 of 1000. The product is
        // formed in 64 bits and only the quotient, at most 1000, is narrowed to int.
        PBTransfer->setRange(0, 1000);
        PBTransfer->setValue(static_cast<int>(done * 1000 / total));
    } else {
        PBTransfer->setRange(0, static_cast<int>(total));
        PBTransfer->setValue(static_cast<int>(done));
    }
    txtProgress->setText(FileCommands::FormatFileSize(double(done)) + u'/' + FileCommands::FormatFileSize(double(total)));
}

void ccFTPDownload::ftpdownload_LoginFailed(const FTPResponse &reply)
{
    ShowStatus(text("kLoginFailed", QStringLiteral("Login failed: ")) + reply.Message());
    platform::Dialogs::messageBox(text("kCouldNotLogIn", QStringLiteral("Could not log in to the FTP server.")),
                                  text("kServerReturned", QStringLiteral("The server returned the following error: "))
                                      + reply.Message(),
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, window());
    EnableControls(true);
}

void ccFTPDownload::ftpdownload_TCPError(int code)
{
    // A refused certificate is a TCP error too (101): the socket has asked the user about it already.
    const QString error = mServer::ReturnSocketError(code);
    ShowStatus(text("kTCPError", QStringLiteral("TCP Error: ")) + error);
    // The pane becomes idle before the box opens, so isDownloading already answers false while the
    // box waits for its click.
    EnableControls(true);
    platform::Dialogs::messageBox(text("kNetworkError", QStringLiteral("A network connection error has occurred.")),
                                  text("kErrorReturned", QStringLiteral("The following error was returned: ")) + error,
                                  platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {}, window());
}

void ccFTPDownload::ftpdownload_TimedOut(const QString &command, const FTPResponse &reply)
{
    ShowStatus(text("kTimedOut", QStringLiteral("Timed Out")));
    // The PASS command carries the password, so only its name is written to the transcript. Other
    // commands are written in full.
    if (!command.isEmpty())
        ShowStatus(command.startsWith(QStringLiteral("PASS"), Qt::CaseInsensitive) ? QStringLiteral("PASS") : command);
    // A timeout may come without any reply from the server; an answer with neither code nor
    // message is not written.
    if (reply.Code() != 0 || !reply.Message().isEmpty())
        ShowStatus(reply.Text());
    EnableControls(true);
}

void ccFTPDownload::ftpdownload_ProtocolError(const FTPResponse &reply)
{
    // Only noted in the transcript: the pane stays busy, because this signal does not end the run
    // here. The end comes with the queue's completion, Stop or one of the other failure handlers.
    ShowStatus(text("kProtocolError", QStringLiteral("Protocol Error ")) + reply.Message());
}

bool ccFTPDownload::SendMessage(const QString &name, const QVariant &value)
{
    // Receives the queue's reports on the run. Names other than these three are passed over, and
    // the result is false in every case.
    if (MessageNames::matches(name, MessageNames::kUpdateFTP)) {
        ShowStatus(value.toString());
    } else if (MessageNames::matches(name, MessageNames::kResetProgress)) {
        PBTransfer->setValue(0);
        txtProgress->setText(text("kWaiting", QStringLiteral("waiting...")));
    } else if (MessageNames::matches(name, MessageNames::kProtocolError)) {
        ShowStatus(value.toString());
        // A tree of unreadable files would put up a box for each: the first says it, the transcript
        // keeps the rest, and the end of the run asks about what is missing.
        if (!m_errorShown) {
            // Set before the box opens and not after it: the box runs an event loop of its own, in
            // which the next error may arrive and would put up a second box. BTNDownload_Action
            // clears the flag for the next run.
            m_errorShown = true;
            platform::Dialogs::messageBox(text("kDownloadError", QStringLiteral("An error occurred while downloading your files.")),
                                          value.toString(), platform::Dialogs::Icon::Caution, QStringLiteral("OK"), {},
                                          window());
        }
    }
    return false;
}

void ccFTPDownload::closeEvent(QCloseEvent *event)
{
    // Reached when the pane itself is closed. Qt sends no close event to a child when its window
    // closes, so for an embedded pane the save is made in eventFilter instead.
    SaveAccountsNow();
    if (ftpdownload->IsConnected())
        ftpdownload->CloseSession();
    QWidget::closeEvent(event);
}

QString ccFTPDownload::SiteFolderName(const QString &typed)
{
    QString source = typed.trimmed();
    for (const QString &scheme : {QStringLiteral("ftp://"), QStringLiteral("http://"), QStringLiteral("https://")})
        if (source.startsWith(scheme, Qt::CaseInsensitive)) {
            source.remove(0, scheme.size());
            // At most one scheme is removed; the slashes of a second one would be turned into
            // hyphens below.
            break;
        }
    QString name;
    name.reserve(source.size());
    for (QChar c : source) {
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20 || c.unicode() == 0x7f)
            name += u'-';
        else
            name += c;
    }
    // Trimmed again, because cutting off the scheme may have exposed blanks. Leading dots go too,
    // as they would hide the folder on Unix systems, and "." or ".." would name an existing
    // directory; such input ends up empty and gets the fallback name.
    name = name.trimmed();
    while (name.startsWith(u'.'))
        name.remove(0, 1);
    // A folder name holds at most 255 bytes.
    while (name.toUtf8().size() > 255) {
        // The limit counts UTF-8 bytes while chop removes UTF-16 units. A hundred euro signs take
        // 300 bytes and are cut to 85, which is 255 bytes. A character outside the basic plane is
        // made of two units, so when its second half has been cut the first is removed as well.
        name.chop(1);
        if (!name.isEmpty() && name.back().isHighSurrogate())
            name.chop(1);
    }
    if (name.isEmpty())
        name = QStringLiteral("FTP Website");
    return name;
}

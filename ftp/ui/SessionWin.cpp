/*
 * Runs the remote-folder picker: one window with its own FTP connection, a two-column list and
 * Select, which sends a path to whoever asked. Start logs in, and from then on the socket's
 * signals drive the window: the login asks for the first folder, a listing refills the rows and
 * sets myPath, a failure raises an ErrorWin. Moving between folders only asks for a listing; path
 * and rows change when it arrives. Each row carries its listing entry as the tag of column 0,
 * which painting, opening and Select read through entryAt.
 */
#include "SessionWin.h"

#include "ProgressWin.h"

#include <foundation/MessageReceiver.h>
#include <foundation/Resources.h>
#include <foundation/messagenames.h>
#include <ftp/FTPListing.h>
#include <ftp/FTPModule.h>
#include <ftp/FTPSocket.h>
#include <platform/Date.h>
#include <platform/Desktop.h>
#include <platform/Fonts.h>
#include <platform/ui/Graphics.h>
#include <platform/ui/Label.h>
#include <ui/MegaListbox.h>

#include <QCloseEvent>
#include <QFontMetrics>
#include <QPushButton>

namespace {

// A QPointer, so it turns null by itself when the closed window is deleted, and instance() then
// makes a new one.
QPointer<SessionWin> s_picker;

QPushButton *bevel(QWidget *parent, const QString &caption, QRect geometry)
{
    auto *button = new QPushButton(caption, parent);
    button->setFont(platform::Font(QStringLiteral("System"), 11));
    button->setGeometry(geometry);
    button->setAutoDefault(false);
    return button;
}

} // namespace

SessionWin *SessionWin::instance()
{
    if (s_picker.isNull())
        s_picker = new SessionWin; // closing deletes it (WA_DeleteOnClose)
    return s_picker;
}

SessionWin *SessionWin::existing()
{
    return s_picker;
}

SessionWin::SessionWin() : WindowMenuWindow(Document), mySocket(std::make_unique<FTPSocket>())
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimizeButton(false);
    setMaximizeButton(false);
    resize(515, 319);
    setMinimumSize(400, 300);
    CreateControls();
    AddMenuHandler(QStringLiteral("FileClose"), [this] { close(); return true; });
    AddMenuHandler(QStringLiteral("FileCloseWindow"), [this] { close(); return true; });
    AddMenuHandler(QStringLiteral("EditSelectAll"), [this] { return FileList->_EditSelectAll_Action(); });

    FTPSocket *s = mySocket.get();
    connect(s, &FTPSocket::loggedIn, this, [this] {
        // m_opening marks the listing of the caller's folder as still unproven, so that a refusal
        // can fall back to the login's folder. With no start folder there is nothing to fall back
        // from, and an error is shown at once.
        m_opening = !m_startFolder.isEmpty();
        mySocket->ListFiles(m_startFolder, true);
    });
    connect(s, &FTPSocket::listReceived, this, [this](const std::shared_ptr<FTPListing> &listing, bool) {
        m_opening = false;
        mySocket_ListReceived(listing);
    });
    connect(s, &FTPSocket::progressChange, this, [this](const QString &task, const QString &detail) {
        ShowProgress();
        myProgress->Update(task, detail);
    });
    connect(s, &FTPSocket::transferProgress, this, [this](qint64 done, qint64 total, qint64 step) {
        ShowProgress();
        myProgress->Transfer(double(done), double(total), double(step));
    });
    connect(s, &FTPSocket::operationCompleted, this, [this](FTPObject *) {
        // One finished operation does not end the work: the sheet stays up while others are still
        // queued, and goes when the socket is idle.
        if (mySocket->IsIdle())
            CloseProgress();
    });
    connect(s, &FTPSocket::abortSuccess, this, [this] { CloseProgress(); });
    // The window starts no transfer; an upload on its connection still shows in the list.
    connect(s, &FTPSocket::fileComplete, this,
            [this](const QString &, const QString &, const QByteArray &, bool, bool, bool upload, bool) {
                if (upload)
                    mySocket->ListFiles(myPath, false);
            });
    connect(s, &FTPSocket::directoryComplete, this, [this](const QString &, const QString &, bool, bool, bool upload) {
        if (upload)
            mySocket->ListFiles(myPath, false);
    });
    connect(s, &FTPSocket::loginFailed, this, [this](const FTPResponse &reply) {
        // The progress sheet is hidden before the error is shown, so that two modal sheets do not
        // lie over the window. The picker itself stays open.
        CloseProgress();
        ShowError(QStringLiteral("Login Failure"), reply.Text());
    });
    connect(s, &FTPSocket::protocolError, this, [this](const FTPResponse &reply) {
        if (m_opening) {
            // The folder in the field is not there (or not for this login): the login's folder instead.
            m_opening = false;
            mySocket->ListFiles(QString(), true);
            return;
        }
        if (ProgressWin *sheet = myProgress.data()) {
            // A closed sheet ignores reports, so the pointer is dropped here; the next report
            // finds it null and ShowProgress makes a fresh sheet.
            myProgress.clear();
            sheet->close();
            sheet->deleteLater();
        }
        ShowError(QStringLiteral("Protocol Error"), reply.Text());
    });
    connect(s, &FTPSocket::timedOut, this, [this](const QString &, const FTPResponse &) {
        CloseProgress();
        ShowError(QStringLiteral("Connection closed"),
                  QStringLiteral("The server exceeded the %1 second timeout.").arg(mySocket->Timeout()));
    });
    connect(s, &FTPSocket::tcpError, this, [this](int code) {
        CloseProgress();
        ShowError(QStringLiteral("Connection Lost"), QStringLiteral("A TCP Error %1 was encountered.").arg(code));
    });
}

SessionWin::~SessionWin()
{
    // Disconnected first, so that signals raised while the session closes do not run the lambdas
    // above on a window being destroyed.
    mySocket->disconnect(this);
    if (mySocket->IsConnected())
        mySocket->CloseSession();
}

void SessionWin::CreateControls()
{
    UpButton = bevel(this, QStringLiteral("Up One Level"), QRect(12, 14, 114, 22));
    RootButton = bevel(this, QStringLiteral("Root Directory"), QRect(138, 14, 114, 22));
    btnSelect = bevel(this, QStringLiteral("Select"), QRect(409, 14, 86, 22));
    btnSelect->setEnabled(false);
    connect(UpButton, &QPushButton::clicked, this, [this] { UpButton_Action(); });
    connect(RootButton, &QPushButton::clicked, this, [this] { RootButton_Action(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelect_Action(); });
    StaticText1 = new platform::Label(this);
    StaticText1->setTextFont(QStringLiteral("SmallSystem"));
    StaticText1->setText(QStringLiteral("Select the directory containing your website files..."));
    StaticText1->setGeometry(12, 41, 400, 20);

    FileList = new MegaListbox(this);
    FileList->setGeometry(0, 63, 515, 256);
    FileList->setColumnCount(2);
    FileList->setHeading(0, QStringLiteral("Filename"));
    FileList->setHeading(1, QStringLiteral("Modified"));
    FileList->setHasHeading(true);
    FileList->setColumnWidths(QStringLiteral("55%,45%"));
    FileList->setColumnsResizable(true);
    FileList->setTextFont(QStringLiteral("SmallSystem"));
    FileList->setScrollBarVertical(true);
    FileList->setScrollBarHorizontal(true);
    FileList->setDefaultRowHeight(20);
    FileList->setSelectionType(1);
    FileList->UseAlternateRows = true;
    FileList->EvenColor = QColor(0xED, 0xF3, 0xFE);
    FileList->OddColor = QColor(0xFF, 0xFF, 0xFF);
    FileList->UseGradient = true;
    FileList->SelectionGradientStart = QColor(0x50, 0xAB, 0xE9);
    FileList->SelectionGradientEnd = QColor(0x02, 0x76, 0xD7);
    FileList->SelectionGradientTop = QColor(0x0F, 0x91, 0xE0);
    FileList->drawRowBorders = true;
    FileList->EnableTypeSelection = true;
    FileList->onChange = [this] { FileList_Change(); };
    FileList->onDoubleClick = [this] { FileList_DoubleClick(); };
    FileList->onKeyDown = [this](const QString &key) { return FileList_KeyDown(key); };
    FileList->onCellTextPaint = [this](platform::Graphics &g, int row, int column, int, int) {
        return CellTextPaint(g, row, column);
    };
    setTabOrder(FileList, UpButton);
    setTabOrder(UpButton, RootButton);
    setTabOrder(RootButton, btnSelect);
}

// Keeps Select at the right edge and the list filling the rest. At the starting size of 515 by 319
// this gives x = 409 and a list height of 256, the same as in CreateControls; at the minimum width
// of 400 Select starts at 294, still clear of Root Directory, which ends at 252.
void SessionWin::resizeEvent(QResizeEvent *event)
{
    WindowMenuWindow::resizeEvent(event);
    btnSelect->move(width() - 106, 14);
    FileList->setGeometry(0, 63, width(), height() - 63);
}

// Everything the signal handlers read (host, start folder, receiver) and the socket's settings are
// in place before Login, the last step, because the login's outcome is reported through those
// handlers.
void SessionWin::Start(const QString &host, int port, const QString &user, const QString &password, bool secure,
                       MessageReceiver *receiver, const QString &folder)
{
    myHost = host;
    m_startFolder = folder.trimmed();
    m_opening = false;
    setTitle(host + u'/');
    Show();
    mySocket->SetExplicitTLS(secure);
    mySocket->SetAskAboutCertificates(secure);
    Receiver = receiver;
    m_receiverObject = dynamic_cast<QObject *>(receiver);
    // Remembers whether the receiver was a QObject at all. Without it, a null m_receiverObject
    // could mean either a destroyed window or a receiver that never was a QObject and is still to
    // be used.
    m_receiverIsObject = m_receiverObject != nullptr;
    mySocket->SetUTF8(true);
    mySocket->Login(host, port, user, password);
}

// Null for a row outside the list, so callers can pass ListIndex() without checking for a
// selection first.
std::shared_ptr<FTPListItem> SessionWin::entryAt(int row) const
{
    if (row < 0 || row >= FileList->ListCount())
        return nullptr;
    return FileList->CellTag(row, 0).value<std::shared_ptr<FTPListItem>>();
}

void SessionWin::mySocket_ListReceived(const std::shared_ptr<FTPListing> &listing)
{
    if (!listing)
        return;
    const FTPListing visible = listing->VisibleFiles();
    setTitle(myHost + listing->Path());
    myPath = listing->Path();
    // The order matters: old rows go, new ones are added in one batch, and only then can tags be
    // set, row i getting visible item i. The tags share ownership of the entries, which therefore
    // outlive this local listing.
    FileList->DeleteAllRows();
    std::vector<QStringList> rows;
    rows.reserve(size_t(visible.Count()));
    for (int i = 0; i < visible.Count(); ++i) {
        const platform::Date modified(visible.Item(i)->LastModified());
        rows.push_back({visible.Item(i)->Name(), modified.LongDate() + u' ' + modified.ShortTime()});
    }
    FileList->AddRows(std::move(rows));
    for (int i = 0; i < visible.Count(); ++i)
        FileList->setCellTag(i, 0, QVariant::fromValue(visible.Item(i)));
    FileList->Invalidate();
    // The rows were replaced, so Select is brought in line with whatever is selected now.
    FileList_Change();
}

// Draws the Filename column itself and returns true; the Modified column and rows without an entry
// return false, undrawn here.
bool SessionWin::CellTextPaint(platform::Graphics &g, int row, int column)
{
    const auto entry = entryAt(row);
    if (column != 0 || !entry)
        return false;
    // Folders bold, links italic, both with the folder picture; files with the file picture.
    static const QImage folder = Resources::GetPNGPicture(QStringLiteral("small-folder.png"));
    static const QImage file = Resources::GetPNGPicture(QStringLiteral("file-small.png"));
    const int height = FileList->RowHeight();
    g.DrawImage(entry->IsFile() ? file : folder, 4, (height - 16) / 2, 16, 16);
    // Bold and italic are set before the name is measured, since the elision below uses the
    // metrics of g.font().
    g.setBold(entry->IsDirectory());
    g.setItalic(entry->IsLink());
    g.setForeColor(FileList->Selected(row) ? QColor(Qt::white) : QColor(Qt::black));
    const int x = 24;
    // The text starts at 24, after the picture (4 to 20) and a gap, and keeps 4 free on the right:
    // a column 280 wide leaves 252 for the name. qMax covers a column dragged narrower than 28.
    const QString shown = QFontMetrics(g.font()).elidedText(entry->Name(), Qt::ElideRight,
                                                            qMax(0, FileList->ColumnWidthActual(0) - x - 4));
    g.DrawString(shown, x, (height - g.TextHeight()) / 2 + g.TextAscent());
    return true;
}

// Only files are turned away; a link is listed like a folder, as its target is not known here.
void SessionWin::TakeAction(const FTPListItem &entry)
{
    if (entry.IsFile())
        return;
    mySocket->ListFiles(entry.Path(), true);
}

void SessionWin::FileList_Change()
{
    const auto entry = entryAt(FileList->ListIndex());
    btnSelect->setEnabled(entry && (entry->IsDirectory() || entry->IsLink()));
}

void SessionWin::FileList_DoubleClick()
{
    if (const auto entry = entryAt(FileList->ListIndex()))
        TakeAction(*entry);
}

bool SessionWin::FileList_KeyDown(const QString &key)
{
    // Character 13 is Return and 3 is Enter on the keypad. With several rows selected neither
    // opens anything.
    if ((key == QString(QChar(13)) || key == QString(QChar(3))) && FileList->SelCount() == 1)
        if (const auto entry = entryAt(FileList->ListIndex()))
            TakeAction(*entry);
    return false; // the list's own keys (type selection) still run
}

void SessionWin::UpButton_Action()
{
    // myPath is that of the last listing received, not the last one asked for: a second press
    // before the answer arrives asks for the same parent again.
    mySocket->ListFiles(FTPModule::ParentDirectory(myPath, QStringLiteral("/")), false);
}

void SessionWin::RootButton_Action()
{
    mySocket->ListFiles(QStringLiteral("/"), false);
}

// Sends the path of the selected row, not of the folder being shown. The receiver gets it before
// the window closes; with no receiver left the window stays open.
void SessionWin::btnSelect_Action()
{
    const auto entry = entryAt(FileList->ListIndex());
    if (!entry)
        return;
    if (!entry->IsDirectory() && !entry->IsLink()) {
        platform::Desktop::Beep();
        return;
    }
    SelectedPath = entry->Path();
    // Receiver is a raw pointer and would dangle once its window is destroyed; the QPointer beside
    // it tells.
    if (m_receiverIsObject && m_receiverObject.isNull())
        Receiver = nullptr; // the window that asked has gone
    if (Receiver == nullptr)
        return;
    Receiver->ReceiveMessage(QString(MessageNames::kDirectoryPath), SelectedPath);
    close();
}

void SessionWin::ShowError(const QString &title, const QString &message)
{
    auto *sheet = new ErrorWin(this); // deletes itself when closed
    sheet->Set(this, title, message);
}

// Called by the sheet's Abort. When logged in, the sheet stays until the socket reports
// abortSuccess or falls idle; otherwise the connection is dropped and the sheet hidden right here.
void SessionWin::AbortTransfer()
{
    if (mySocket->LoggedIn()) {
        mySocket->Abort(true);
        return;
    }
    // Still connecting or logging in: nothing to abort but the connection itself.
    mySocket->DisconnectFromServer();
    CloseProgress();
}

// Makes the sheet on the first report only. CloseProgress merely hides it, so later reports find
// it again and their Update or Transfer shows it.
void SessionWin::ShowProgress()
{
    if (myProgress.isNull()) {
        myProgress = new ProgressWin(this);
        myProgress->Set(this);
    }
}

void SessionWin::CloseProgress()
{
    if (ProgressWin *sheet = myProgress.data())
        sheet->Hide();
}

void SessionWin::closeEvent(QCloseEvent *event)
{
    if (ProgressWin *sheet = myProgress.data()) {
        // Cleared before close(), so nothing that runs meanwhile reaches the closing sheet. As a
        // child of this window it is deleted along with it.
        myProgress.clear();
        sheet->close();
    }
    if (mySocket->IsConnected())
        mySocket->DisconnectFromServer();
    WindowMenuWindow::closeEvent(event);
}

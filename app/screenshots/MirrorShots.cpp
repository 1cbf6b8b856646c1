// The FTP mirror's and the remote-folder picker's screenshot scenes: the wizard's FTP page with saved
// accounts, the same page mid-mirror with its transcript, the picker on a server's folders, and its
// progress and error sheets over it. No server is contacted; accounts and passwords stay in memory and the
// data folder is a temporary one, never the user's.
#include "SceneFolder.h"
#include "Screenshots.h"

#include <acquire/ui/WNDLocalDocuments.h>
#include <acquire/ui/ccFTPDownload.h>
#include <ftp/FTPListing.h>
#include <ftp/ui/ProgressWin.h>
#include <ftp/ui/SessionWin.h>
#include <platform/SecretStore.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/TextArea.h>
#include <platform/ui/TextField.h>
#include <ui/MegaListbox.h>

#include <QCoreApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QProgressBar>
#include <QTabWidget>
#include <QTemporaryDir>

#include <optional>

namespace {

// The project list window on its FTP page, in a data folder of its own, with an in-memory credential store.
struct MirrorScene
{
    // Declared before data, whose initializer uses its path. Both are ready before the constructor
    // body runs, so the window is created with the temporary data folder already in place.
    QTemporaryDir dir;
    SceneFolder data{"XDG_DATA_HOME", dir.path() + QStringLiteral("/data")};
    // The shared instance, deleted by the destructor through existing(). pane belongs to that
    // window and must not be used after it is gone.
    WNDLocalDocuments *window = nullptr;
    ccFTPDownload *pane = nullptr;

    MirrorScene()
    {
        // The in-memory store and the pane factory go in before the window is created, so that the
        // window and its pane start out with them.
        platform::SecretStore::Install(std::make_shared<platform::MemorySecretStore>());
        WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
        // An instance left from earlier would have been built with other settings. Deleting it
        // makes instance() create a new one; deleting null does nothing when there was none.
        delete WNDLocalDocuments::existing();
        window = WNDLocalDocuments::instance();
        window->ShowME(nullptr);
        showActive(*window);
        // Called directly in place of a click on the second tile, which leads to the FTP page. The
        // pane is read after this, when the page has been opened.
        window->cBeginButton2_Action();
        // The cast yields null for any other kind of pane. The factory installed above makes
        // exactly this type, which is why the result is used without a test.
        pane = dynamic_cast<ccFTPDownload *>(window->ccFTPDownload1);
        // Sample accounts on the list only: nothing is saved.
        pane->LSTAccounts->DeleteAllRows();
        const char *const names[] = {"Blue Widgets (live)", "Blue Widgets (staging)", "Maria's Bakery", "Riverside Dental"};
        for (const char *name : names) {
            // Each row gets an account object of its own, differing in nothing but the name. The
            // shared pointer stored in the cell's tag keeps it alive after the loop variable is
            // gone.
            auto account = std::make_shared<FTPAccountItem>();
            account->Name = QString::fromUtf8(name);
            account->server = QStringLiteral("ftp.bluewidgets.example");
            account->login = QStringLiteral("bluewidgets");
            account->password = QStringLiteral("correct horse");
            account->directory = QStringLiteral("/public_html");
            account->secure = true;
            pane->LSTAccounts->AddRow(account->Name);
            // LastIndex is the row just added, so the tag must be set before another row follows.
            // The tag is how the page gets from a chosen row to its server, login and folder.
            pane->LSTAccounts->setCellTag(pane->LSTAccounts->LastIndex(), 0, QVariant::fromValue(account));
        }
    }
    // The window goes first, while its data folder, the factory and the credential store still
    // exist; then both hooks are cleared so that nothing of the scene carries over to the next
    // one.
    ~MirrorScene()
    {
        delete WNDLocalDocuments::existing();
        WNDLocalDocuments::setFtpPaneFactory({});
        platform::SecretStore::Install(nullptr);
    }
    // Selecting the row fills in the account's fields. The sample accounts set no domain, so that
    // field is typed separately, after the selection.
    void chooseAccount(int row)
    {
        pane->LSTAccounts->setListIndex(row);
        pane->txtDomain->setText(QStringLiteral("bluewidgets.example"));
    }
    // Pending events are handled first so that text, enabled states and layout set just before are
    // in the picture.
    QImage grab()
    {
        QCoreApplication::processEvents();
        return window->grab().toImage();
    }
};

QImage mirrorDetails()
{
    MirrorScene scene;
    scene.chooseAccount(0);
    scene.pane->TXTDir->setFocus();
    // Puts the cursor behind the last character, position 12 for "/public_html", so that the field
    // is shown with its end in view.
    scene.pane->TXTDir->setCursorPosition(int(scene.pane->TXTDir->text().size()));
    return scene.grab();
}

QImage mirrorTranscript()
{
    MirrorScene scene;
    scene.chooseAccount(0);
    ccFTPDownload &pane = *scene.pane;
    // Switches the page to its running state, with the fields disabled and Stop enabled, without
    // starting a mirror.
    pane.EnableControls(false);
    // The lines go through ShowStatus, the pane's own method, one after another, so the transcript
    // is filled by the pane rather than painted by this scene.
    for (const char *line : {"Connecting", "Logging In...", "Opening Connection", "Logged in", "Listing...",
                             "Downloading File...", "Link left out: /public_html/current",
                             "File excluded by filter: backup-2024.tar.gz", "Downloading File...",
                             "img/header.jpg: Failed to open file.", "Downloading File..."})
        pane.ShowStatus(QString::fromUtf8(line));
    // 1572864 of 3145728 bytes is 1.5 of 3 MiB, so the current file shows as exactly half fetched.
    pane.ftpdownload_TransferProgress(1572864, 3145728);
    return scene.grab();
}

// The question at the end of an incomplete mirror, as the pane asks it, drawn over the page like a sheet.
QImage mirrorPartialQuestion()
{
    MirrorScene scene;
    scene.chooseAccount(0);
    ccFTPDownload &pane = *scene.pane;
    pane.EnableControls(false);
    for (const char *line : {"Connecting", "Logged in", "img/header.jpg: Failed to open file.",
                             "Download incomplete: 1 of the files or folders could not be downloaded."})
        pane.ShowStatus(QString::fromUtf8(line));
    // A local object with the window as its parent. It is declared after scene and therefore
    // destroyed before it; the other way round, the window would delete a child that lives on the
    // stack.
    QMessageBox box(scene.window);
    box.setIcon(QMessageBox::Question);
    box.setText(QStringLiteral("Make a project of an incomplete download?"));
    box.setInformativeText(QStringLiteral("1 of the files or folders on the server could not be downloaded (the transcript "
                                          "lists them). The project would lack them."));
    QPushButton *make = box.addButton(QStringLiteral("Make Project"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    box.setDefaultButton(make);
    // show() returns at once, whereas exec() would wait for an answer nobody gives here.
    box.show();
    QCoreApplication::processEvents();
    const QImage question = box.grab().toImage();
    // The box is drawn into the picture by hand below, so it is hidden before the window itself is
    // grabbed.
    box.hide();
    QImage shot = scene.grab();
    QPainter painter(&shot);
    // Image sizes are in pixels and the painter works in points, so both images are divided by
    // their ratio. With a page 800 points wide and a box of 420, left is (800 - 420) / 2 = 190.
    const qreal scale = shot.devicePixelRatio();
    const QSize size = question.size() / question.devicePixelRatio();
    const int left = int((shot.width() / scale - size.width()) / 2);
    const int top = scene.window->contentTop();
    // A black of alpha 40 out of 255 darkens the page by about 16 percent. It has to be painted
    // before the box, which would be dimmed with the page otherwise.
    painter.fillRect(QRect(0, 0, int(shot.width() / scale), int(shot.height() / scale)), QColor(0, 0, 0, 40));
    painter.drawImage(QPoint(left, top), question);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    // drawRect puts its right and bottom lines one point beyond the given size. Starting one point
    // out and adding one to the size therefore frames the box just outside its edges, covering
    // none of it.
    painter.drawRect(QRect(QPoint(left - 1, top - 1), size + QSize(1, 1)));
    return shot;
}

// The picker on the folder a hosting account starts in.
struct PickerScene
{
    // The shared instance again: deleted before the scene in case an earlier one exists, and once
    // more by the destructor.
    SessionWin *picker = nullptr;

    PickerScene()
    {
        delete SessionWin::existing();
        picker = SessionWin::instance();
        picker->setTitle(QStringLiteral("ftp.bluewidgets.example/"));
        picker->Show();
        showActive(*picker);
        // A Unix-style listing as an FTP server sends it, each line ended by CR LF. It mixes
        // hidden names, folders, a link and plain files, so that the different ways of showing an
        // entry appear in one picture.
        const QString listing = QStringLiteral(
            "drwxr-xr-x    2 1001     1001         4096 Mar 12  2025 .ssh\r\n"
            "drwxr-x---    3 1001     1001         4096 Nov 03 09:14 logs\r\n"
            "drwxr-xr-x    9 1001     1001         4096 Dec 01 16:42 public_html\r\n"
            "lrwxrwxrwx    1 1001     1001           11 Jun 17  2024 www -> public_html\r\n"
            "drwxr-xr-x    4 1001     1001         4096 Sep 22  2025 staging\r\n"
            "-rw-r--r--    1 1001     1001          220 Jan 09  2024 .profile\r\n"
            "-rw-r--r--    1 1001     1001        18342 Oct 30 23:05 error_log\r\n"
            "-rw-r--r--    1 1001     1001          512 Feb 14  2025 README.txt\r\n");
        // Hands the parsed listing to the picker's own handler, the way it would arrive from the
        // connection, so the rows come from the normal code.
        picker->mySocket_ListReceived(std::make_shared<FTPListing>(QStringLiteral("/home/bluewidgets"), listing));
        picker->setTitle(QStringLiteral("ftp.bluewidgets.example/home/bluewidgets"));
        // Row 1 because the hidden .ssh is left out: logs is row 0 and public_html follows.
        picker->FileList->setListIndex(1); // public_html
        picker->FileList->setFocus();
    }
    ~PickerScene() { delete SessionWin::existing(); }
    QImage grab()
    {
        QCoreApplication::processEvents();
        return picker->grab().toImage();
    }
    // The sheet drawn over the picker's top, centred, the picker dimmed, as the desktop shows a sheet.
    QImage withSheet(QWidget &sheet)
    {
        // Shown so that it gets its final size and layout, grabbed, and hidden again before the
        // picker is grabbed; the two are then put together by hand as in mirrorPartialQuestion().
        sheet.show();
        QCoreApplication::processEvents();
        const QImage drawn = sheet.grab().toImage();
        sheet.hide();
        QImage shot = grab();
        QPainter painter(&shot);
        const qreal scale = shot.devicePixelRatio();
        const QSize size = drawn.size() / drawn.devicePixelRatio();
        const int left = int((shot.width() / scale - size.width()) / 2);
        painter.fillRect(QRect(0, 0, int(shot.width() / scale), int(shot.height() / scale)), QColor(0, 0, 0, 40));
        // The sheet starts at the very top of the picker, so the frame's upper line, at y = -1,
        // falls outside the picture and the left, right and bottom lines remain.
        painter.drawImage(QPoint(left, 0), drawn);
        painter.setPen(QColor(0x80, 0x80, 0x80));
        painter.drawRect(QRect(QPoint(left - 1, -1), size + QSize(1, 1)));
        return shot;
    }
};

QImage picker()
{
    PickerScene scene;
    return scene.grab();
}

QImage pickerProgress()
{
    PickerScene scene;
    // Has no parent and is declared after scene, so it is destroyed before the picker. withSheet()
    // borrows it just for the call.
    ProgressWin sheet;
    sheet.Update(QStringLiteral("Listing..."), QStringLiteral("Listing /home/bluewidgets/public_html"));
    // The same half-way figures as in the transcript scene, set after Update has supplied the task
    // and detail texts.
    sheet.Transfer(1572864, 3145728);
    return scene.withSheet(sheet);
}

QImage pickerError()
{
    PickerScene scene;
    ErrorWin sheet;
    sheet.TitleField->setText(QStringLiteral("Login Failure"));
    // 530 is the FTP reply code for a login that was not accepted. The text is set directly in the
    // field; no login is attempted.
    sheet.MessageField->setText(QStringLiteral("530 Login incorrect."));
    return scene.withSheet(sheet);
}

QImage pickerTimeout()
{
    PickerScene scene;
    ErrorWin sheet;
    sheet.TitleField->setText(QStringLiteral("Connection closed"));
    // The 60 is part of the sample text: no timer runs and nothing is waited for.
    sheet.MessageField->setText(QStringLiteral("The server exceeded the 60 second timeout."));
    return scene.withSheet(sheet);
}

} // namespace

// Lists the functions without running them, so the credential store and the pane factory are
// replaced only while a mirror scene is being drawn.
QList<ScreenshotScene> mirrorScenes()
{
    return {
        {QStringLiteral("ftp-mirror-details"),
         QStringLiteral("The wizard's FTP page after tile 2: four saved accounts, one chosen (its server, user name, masked "
                        "password and folder filled in, Secure FTP ticked), the domain typed, Download enabled."),
         mirrorDetails, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("ftp-mirror-transcript"),
         QStringLiteral("The same page mid-mirror: the transcript with a link left out, a file excluded by the filter and "
                        "one refused file, the current file half fetched, Stop enabled and the fields disabled."),
         mirrorTranscript, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("ftp-mirror-partial-question"),
         QStringLiteral("The question after a mirror with one refused file: make a project of what came, or not."),
         mirrorPartialQuestion, WNDLocalDocuments::kContentWidth},
        {QStringLiteral("ftp-picker"),
         QStringLiteral("The remote-folder picker on a hosting account's login folder: folders bold, the link italic, "
                        "files with the file picture, hidden names left out, public_html selected so Select is enabled."),
         picker, 515},
        {QStringLiteral("ftp-picker-progress"),
         QStringLiteral("The picker's progress sheet while a folder is listed: task, detail, bar and byte count, Abort."),
         pickerProgress, 515},
        {QStringLiteral("ftp-picker-login-failure"),
         QStringLiteral("The picker's error sheet after a refused login: the caution icon, \"Login Failure\" and the reply."),
         pickerError, 515},
        {QStringLiteral("ftp-picker-timeout"),
         QStringLiteral("The error sheet after a silent server: \"Connection closed\" with the time-out in seconds."),
         pickerTimeout, 515},
    };
}

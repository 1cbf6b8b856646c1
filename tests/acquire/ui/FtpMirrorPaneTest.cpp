// The wizard's FTP page driven as a user drives it: saved accounts (the credential store in memory), a
// mirror from vsftpd that ends in the opened project, a refused login, Stop, a partial mirror, a refused
// remote folder. Servers run on 127.0.0.1.
#include "ProjectListFixture.h"

#include <tests/support/AbsentSecretStore.h>
#include <tests/support/ChildRun.h>
#include <tests/support/FakeFtpTree.h>
#include <tests/support/RunningLoop.h>
#include <tests/support/ScriptedFtpServer.h>
#include <tests/support/Vsftpd.h>
#include <tests/support/WindowManagerDisplay.h>
#include <tests/support/XPointer.h>

#include <acquire/DownloadQueue.h>
#include <acquire/ui/ccFTPDownload.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/mServer.h>
#include <ftp/FTPSocket.h>
#include <ftp/publish/FTPAccounts.h>
#include <platform/SecretStore.h>
#include <platform/ui/Application.h>
#include <platform/ui/CheckBox.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextArea.h>
#include <platform/ui/TextField.h>
#include <prefs/ui/WNDPreferences.h>
#include <ui/AddRemoveButtons.h>
#include <ui/cBeginButton.h>
#include <ui/TigerButton.h>

#include <QGuiApplication>
#include <QMouseEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTcpServer>
#include <QTimer>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest/qtestspontaneevent.h>


#include <cstdlib>

using platform::Dialogs::Button;
using testsupport::waitUntil;

namespace {

// The wizard's FTP tile chosen and an account added with "+", its name typed into its cell; null when the
// tile shows no FTP pane or "+" opens no cell.
ccFTPDownload *newAccount(WNDLocalDocuments &window, const QString &name)
{
    QTest::mouseClick(window.cBeginButton2, Qt::LeftButton, {}, QPoint(100, 40));
    auto *p = dynamic_cast<ccFTPDownload *>(window.ccFTPDownload1);
    if (p == nullptr)
        return nullptr;
    QTest::mouseClick(p->AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 11));
    if (p->LSTAccounts->ActiveCell() == nullptr)
        return nullptr;
    p->LSTAccounts->ActiveCell()->selectAll();
    QTest::keyClicks(p->LSTAccounts->ActiveCell(), name);
    QTest::keyClick(p->LSTAccounts->ActiveCell(), Qt::Key_Return);
    return p;
}

// A field clicked into and typed in, as a user moves from field to field.
void typeIn(platform::TextField *field, const QString &text)
{
    QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(20, field->height() / 2));
    QTest::keyClicks(field, text);
}


class FtpMirrorPane : public ProjectListTest
{
protected:
    // Made before any test's temporary home exists: the certificate's folder must outlive each test.
    static void SetUpTestSuite() { s_cert = testsupport::Vsftpd::certificate(); }

    void SetUp() override
    {
        ProjectListTest::SetUp();
        store = std::make_shared<platform::MemorySecretStore>();
        platform::SecretStore::Install(store);
        downloads = home.path() + QStringLiteral("/ftp sites");
        QDir().mkpath(downloads);
        Preferences::setFolderItemValue(QString::fromLatin1(PreferenceKeys::kFTPDirLocation), platform::FolderItem(downloads));
    }
    void TearDown() override
    {
        pane.reset();
        platform::SecretStore::Install(nullptr);
        ProjectListTest::TearDown();
    }

    // A pane of its own, shown, its completions counted.
    ccFTPDownload &standalone()
    {
        pane = std::make_unique<ccFTPDownload>();
        pane->resize(780, 380);
        pane->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(pane.get()));
        pane->onDone = [this](const QString &domain, const platform::FolderItem &folder) {
            done << domain + u'|' + folder.NativePath();
        };
        return *pane;
    }
    static void type(platform::TextField *field, const QString &text)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    static void press(TigerButton *button) { QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() / 2, 9)); }
    static QString transcript(const ccFTPDownload &p) { return p.txtTranscript->toPlainText(); }
    static bool idle(const ccFTPDownload &p)
    {
        return p.TXTServer->isEnabled() && p.BTNDownload->isEnabled() && !p.btnstop->isEnabled()
               && p.TabPanel1->currentIndex() == 0;
    }
    static bool busy(const ccFTPDownload &p)
    {
        return !p.TXTServer->isEnabled() && !p.LSTAccounts->isEnabled() && p.btnstop->isEnabled()
               && p.TabPanel1->currentIndex() == 1;
    }
    void fill(ccFTPDownload &p, const QString &server, const QString &user, const QString &password, const QString &dir,
              bool secure)
    {
        type(p.txtDomain, QStringLiteral("mirror.example"));
        type(p.TXTServer, server);
        type(p.TXTName, user);
        type(p.TXTPass, password);
        type(p.TXTDir, dir);
        if (p.chkSecure->Value() != secure)
            QTest::mouseClick(p.chkSecure, Qt::LeftButton, {}, QPoint(8, p.chkSecure->height() / 2));
        ASSERT_EQ(p.chkSecure->Value(), secure);
    }

    static inline testsupport::TestCertificate s_cert;
    std::shared_ptr<platform::MemorySecretStore> store;
    QString downloads;
    std::unique_ptr<ccFTPDownload> pane;
    QStringList done;
    platform::ScriptedDialogs user;
};

// The whole road: the FTP tile, a server typed with "ftp://", Secure FTP as it starts (ticked, the
// self-signed certificate trusted at its prompt), Download, and the project opens on the mirrored site.
TEST_F(FtpMirrorPane, ThroughTheWizardTheMirroredSiteOpensAsAProject)
{
    if (!testsupport::Vsftpd::available())
        GTEST_SKIP() << "vsftpd missing";
    ASSERT_TRUE(s_cert.valid);
    testsupport::Vsftpd server(s_cert.certFile, s_cert.keyFile);
    ASSERT_TRUE(server.started());
    copyTree(QStringLiteral(ORVANTA_FIXTURES "/localsite"), server.rootPath() + QStringLiteral("/site"));

    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    WNDLocalDocuments &window = showList();
    ASSERT_TRUE(window.cBeginButton2->isEnabled());
    QTest::mouseClick(window.cBeginButton2, Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_EQ(window.PagePanel1->currentIndex(), 3);
    auto *ftp = dynamic_cast<ccFTPDownload *>(window.ccFTPDownload1);
    ASSERT_NE(ftp, nullptr);
    EXPECT_TRUE(ftp->chkSecure->Value()) << "secure unless the user says otherwise";
    EXPECT_FALSE(ftp->BTNDownload->isEnabled());
    EXPECT_FALSE(ftp->btnstop->isEnabled());
    EXPECT_EQ(ftp->txtProgress->Text(), QStringLiteral("0/0"));

    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    fill(*ftp, QStringLiteral("ftp://") + host, QString(), QString(), QStringLiteral("site"), true);
    EXPECT_TRUE(ftp->BTNDownload->isEnabled());
    user.answer(Button::Action); // "Trust" the certificate
    press(ftp->BTNDownload);
    ASSERT_TRUE(waitUntil([&] { return analysisWindows().size() == 1; }, 60000))
        << transcript(*ftp).toStdString() << user.last().message.toStdString();
    EXPECT_EQ(user.count(), 1);
    EXPECT_TRUE(user.last().message.contains(QStringLiteral("could not be verified")));
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("mirror.example.orvp"))));
    const QString site = downloads + u'/' + host + u'-';
    EXPECT_EQ(QFile(site + QStringLiteral("/index.html")).size(),
              QFile(server.rootPath() + QStringLiteral("/site/index.html")).size());
    const QString lines = transcript(*ftp);
    EXPECT_TRUE(lines.startsWith(QStringLiteral("Connecting\n"))) << lines.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Logged in\n")));
    EXPECT_TRUE(lines.endsWith(QStringLiteral("Download complete\n"))) << lines.toStdString();
    EXPECT_FALSE(lines.contains(QStringLiteral("Changing Directories")));
    settle();
    EXPECT_EQ(WNDLocalDocuments::existing(), nullptr);
}

// A second download from the same account, for another project, goes into a folder of its own: the first
// project's site folder keeps its edited page, and each project (and its window's title) has its own folder.
TEST_F(FtpMirrorPane, ASecondDownloadOfAnAccountTakesANewFolder)
{
    if (!testsupport::Vsftpd::available())
        GTEST_SKIP() << "vsftpd missing";
    testsupport::Vsftpd server;
    ASSERT_TRUE(server.started());
    copyTree(QStringLiteral(ORVANTA_FIXTURES "/localsite"), server.rootPath() + QStringLiteral("/site"));
    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    const QString first = downloads + u'/' + host + u'-';
    const QByteArray edited = "<html><title>applied, not yet published</title></html>";

    for (const char *domain : {"mirror.example", "other.example"}) {
        SCOPED_TRACE(domain);
        const qsizetype windowsBefore = analysisWindows().size();
        WNDLocalDocuments &window = showList();
        QTest::mouseClick(window.cBeginButton2, Qt::LeftButton, {}, QPoint(100, 40));
        auto *ftp = dynamic_cast<ccFTPDownload *>(window.ccFTPDownload1);
        ASSERT_NE(ftp, nullptr);
        fill(*ftp, host, QString(), QString(), QStringLiteral("site"), false);
        type(ftp->txtDomain, QString::fromLatin1(domain));
        press(ftp->BTNDownload);
        ASSERT_TRUE(waitUntil([&] { return analysisWindows().size() == windowsBefore + 1; }, 60000))
            << transcript(*ftp).toStdString() << user.last().message.toStdString();
        settle();
        const QString folder = first + (windowsBefore == 0 ? QString() : QStringLiteral(" 2"));
        // The second project's file is named after its numbered folder, as its window is.
        const QString file = (windowsBefore == 0 ? QLatin1String(domain) : QFileInfo(folder).fileName()) + QStringLiteral(".orvp");
        EXPECT_EQ(ProjectFiles::ReadSiteFolder(platform::FolderItem(projectPath(file))).NativePath(), folder)
            << QDir(projects.NativePath()).entryList(QDir::Files).join(u'|').toStdString();
        QStringList titles;
        for (WNDAnalysisLocal *local : analysisWindows())
            titles << local->windowTitle().remove(QStringLiteral("[*]"));
        EXPECT_TRUE(titles.contains(QStringLiteral("Local Analysis: ") + QFileInfo(folder).fileName())) << titles.join(u'|').toStdString();
        QFile page(folder + QStringLiteral("/index.html"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        QFile served(server.rootPath() + QStringLiteral("/site/index.html"));
        ASSERT_TRUE(served.open(QIODevice::ReadOnly));
        EXPECT_EQ(page.readAll(), served.readAll());
        if (windowsBefore == 0) {
            page.close();
            ASSERT_TRUE(page.open(QIODevice::WriteOnly | QIODevice::Truncate));
            page.write(edited);
        }
    }
    QFile kept(first + QStringLiteral("/index.html"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), edited);
}

TEST_F(FtpMirrorPane, RefusedLoginShowsTheReplyAndGivesTheControlsBack)
{
    testsupport::ScriptedFtpServer server({"220 Ready\r\n"}, [](const QByteArray &line) {
        if (line.startsWith("USER"))
            return testsupport::FtpAnswer::lines("331 Password\r\n");
        if (line.startsWith("PASS"))
            return testsupport::FtpAnswer::lines("530 Login incorrect.\r\n");
        return testsupport::FtpAnswer::lines("502 No\r\n");
    });
    ccFTPDownload &p = standalone();
    fill(p, QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("bob"), QStringLiteral("wrong"), {}, false);

    // Plain FTP with a password: the user is asked first; Cancel connects nowhere.
    user.answer(Button::Cancel);
    press(p.BTNDownload);
    EXPECT_EQ(user.count(), 1);
    EXPECT_TRUE(user.last().message.contains(QStringLiteral("without encryption")));
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(idle(p));

    user.answer(Button::Action); // "Log In Anyway"
    press(p.BTNDownload);
    EXPECT_TRUE(busy(p));
    ASSERT_TRUE(waitUntil([&] { return user.count() == 3; }, 20000)) << transcript(p).toStdString();
    EXPECT_EQ(user.last().message, QStringLiteral("Could not log in to the FTP server."));
    EXPECT_EQ(user.last().explanation, QStringLiteral("The server returned the following error: Login incorrect."));
    EXPECT_TRUE(transcript(p).contains(QStringLiteral("Login failed: Login incorrect.\n"))) << transcript(p).toStdString();
    EXPECT_TRUE(idle(p));
    EXPECT_TRUE(done.isEmpty());
}

// Nobody listening: the socket's error in words, in the transcript and a box, and the controls back. A
// time-out names the command, a password never.
TEST_F(FtpMirrorPane, NetworkErrorAndTimeOut)
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 closed = probe.serverPort();
    probe.close();
    ccFTPDownload &p = standalone();
    fill(p, QStringLiteral("127.0.0.1:%1").arg(closed), QString(), QString(), {}, false);
    press(p.BTNDownload);
    ASSERT_TRUE(waitUntil([&] { return user.count() == 1; }, 20000)) << transcript(p).toStdString();
    EXPECT_EQ(user.last().message, QStringLiteral("A network connection error has occurred."));
    EXPECT_EQ(user.last().explanation, QStringLiteral("The following error was returned: ") + mServer::ReturnSocketError(22));
    EXPECT_TRUE(transcript(p).endsWith(QStringLiteral("TCP Error: ") + mServer::ReturnSocketError(22) + u'\n'));
    EXPECT_TRUE(idle(p));

    p.EnableControls(false);
    p.ftpdownload_TimedOut(QStringLiteral("PASS s3cret"), FTPResponse(331, QStringLiteral("Password required"), false));
    EXPECT_TRUE(transcript(p).endsWith(QStringLiteral("Timed Out\nPASS\n331 Password required\n"))) << transcript(p).toStdString();
    EXPECT_FALSE(transcript(p).contains(QStringLiteral("s3cret")));
    EXPECT_TRUE(idle(p));
}

// With no download folder the pane stays logged in and busy; Stop says QUIT, as vsftpd logs.
TEST_F(FtpMirrorPane, StopSaysQuitAndGivesTheControlsBack)
{
    if (!testsupport::Vsftpd::available())
        GTEST_SKIP() << "vsftpd missing";
    testsupport::Vsftpd server;
    ASSERT_TRUE(server.started());
    Preferences::setFolderItemValue(QString::fromLatin1(PreferenceKeys::kFTPDirLocation),
                                    platform::FolderItem(home.path() + QStringLiteral("/missing")));
    ccFTPDownload &p = standalone();
    fill(p, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), {}, false);
    press(p.BTNDownload);
    ASSERT_TRUE(waitUntil([&] { return user.count() == 1; }, 20000)) << transcript(p).toStdString();
    EXPECT_EQ(user.last().message, QStringLiteral("Unable to download your website."));
    EXPECT_TRUE(busy(p));
    EXPECT_TRUE(p.connection().LoggedIn());
    EXPECT_FALSE(server.log().contains("QUIT"));

    press(p.btnstop);
    EXPECT_TRUE(idle(p));
    EXPECT_TRUE(transcript(p).endsWith(QStringLiteral("Logged in\nDownload Stopped\n"))) << transcript(p).toStdString();
    EXPECT_TRUE(waitUntil([&] { return server.log().contains("QUIT"); }, 10000)) << server.log().toStdString();
    EXPECT_TRUE(done.isEmpty());
}

// A throttled server with two small pages and a large file after them: a run can be ended once the pages came.
struct ThrottledSite
{
    ThrottledSite() : server({}, {}, QStringLiteral("anon_max_rate=40000\n"))
    {
        const QString site = server.rootPath() + QStringLiteral("/site");
        QDir().mkpath(site);
        for (const char *name : {"a.html", "b.html"}) {
            QFile page(site + u'/' + QLatin1String(name));
            if (page.open(QIODevice::WriteOnly))
                page.write("<html><title>page</title></html>");
        }
        QFile large(site + QStringLiteral("/zz-large.bin"));
        if (large.open(QIODevice::WriteOnly))
            large.write(QByteArray(4 * 1024 * 1024, 'x'));
    }
    testsupport::Vsftpd server;
};

// Stop, or a quit, after part of the site came: a project is made of what came, as a crawl's Stop makes one (at a
// quit it is listed, not opened); the folder is the project's, so the next download of the account takes a new one.
TEST_F(FtpMirrorPane, AMirrorEndedPartWayMakesAProjectOfWhatCame)
{
    if (!testsupport::Vsftpd::available())
        GTEST_SKIP() << "vsftpd missing";
    if (!runHereInOwnProcess())
        return;
    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "Stop");
        ThrottledSite site;
        ASSERT_TRUE(site.server.started());
        QPointer<WNDLocalDocuments> window = &showList();
        QTest::mouseClick(window->cBeginButton2, Qt::LeftButton, {}, QPoint(100, 40));
        auto *ftp = dynamic_cast<ccFTPDownload *>(window->ccFTPDownload1);
        ASSERT_NE(ftp, nullptr);
        fill(*ftp, QStringLiteral("127.0.0.1:%1").arg(site.server.port()), QString(), QString(), QStringLiteral("site"), false);
        type(ftp->txtDomain, quit ? QStringLiteral("quit.example") : QStringLiteral("stop.example"));
        press(ftp->BTNDownload);
        ASSERT_TRUE(waitUntil([&] { return ftp->queue() != nullptr && ftp->queue()->FilesDownloaded() == 2; }, 30000))
            << transcript(*ftp).toStdString();
        const QString folder = ftp->siteFolder().NativePath();
        const QString file = projectPath(quit ? QStringLiteral("quit.example.orvp") : QStringLiteral("stop.example.orvp"));
        if (quit) {
            user.answer(Button::Action); // "Quit"
            testsupport::inRunningLoop([] { platform::Window::quitApplication(); });
            EXPECT_EQ(user.last().message, QStringLiteral("Your website is still being downloaded."));
            EXPECT_TRUE(analysisWindows().isEmpty()) << "the project made at a quit is not opened";
        } else {
            press(ftp->btnstop);
            EXPECT_EQ(analysisWindows().size(), 1);
        }
        EXPECT_TRUE(QFile::exists(file)) << QDir(projects.NativePath()).entryList(QDir::Files).join(u'|').toStdString();
        EXPECT_EQ(ProjectFiles::ReadSiteFolder(platform::FolderItem(file)).NativePath(), folder);
        settle();
        // The file under way when the run ended leaves neither itself nor its temporary copy.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
                  (QStringList{QLatin1String(DownloadFolder::kMarkName), QStringLiteral("a.html"), QStringLiteral("b.html")}));
        settle();
        EXPECT_TRUE(window.isNull());
    }
}

// File > Quit while the wizard mirrors an account asks about the download first: Cancel leaves the run going,
// Quit ends it as Stop does (the folder nothing came into given back, no project).
TEST_F(FtpMirrorPane, AQuitDuringAMirrorAsksAndEndsItAsStopDoes)
{
    if (!runHereInOwnProcess())
        return;
    // Logged in at once; the listing's data connection is never answered, so the run waits until it is ended.
    testsupport::ScriptedFtpServer server({"220 Ready\r\n"}, [](const QByteArray &line) {
        if (line.startsWith("USER"))
            return testsupport::FtpAnswer::lines("230 Welcome\r\n");
        if (line.startsWith("PWD"))
            return testsupport::FtpAnswer::lines("257 \"/\"\r\n");
        if (line.startsWith("PASV") || line.startsWith("EPSV"))
            return testsupport::FtpAnswer{};
        if (line.startsWith("QUIT"))
            return testsupport::FtpAnswer::lines("221 Bye\r\n");
        return testsupport::FtpAnswer::lines("200 OK\r\n");
    });
    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    QPointer<WNDLocalDocuments> window = &showList();
    QTest::mouseClick(window->cBeginButton2, Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_EQ(window->PagePanel1->currentIndex(), 3);
    auto *ftp = dynamic_cast<ccFTPDownload *>(window->ccFTPDownload1);
    ASSERT_NE(ftp, nullptr);
    fill(*ftp, QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("anonymous"), QString(), {}, false);
    press(ftp->BTNDownload);
    ASSERT_TRUE(waitUntil([&] { return !ftp->siteFolder().isNull(); }, 20000)) << transcript(*ftp).toStdString();
    const QString folder = ftp->siteFolder().NativePath();
    ASSERT_TRUE(QFileInfo(folder).isDir());

    for (const Button answer : {Button::Cancel, Button::Action}) {
        SCOPED_TRACE(int(answer));
        const bool quits = answer == Button::Action;
        user.answer(answer);
        const int asked = user.count();
        // File > Quit as the menu runs it (this library has no menu bar), in the running event loop, which
        // ends with the quit or right after it.
        testsupport::inRunningLoop([] { platform::Window::quitApplication(); });
        ASSERT_EQ(user.count(), asked + 1);
        EXPECT_EQ(user.last().message, QStringLiteral("Your website is still being downloaded."));
        EXPECT_EQ(window && window->isVisible(), !quits);
        if (!quits) {
            EXPECT_TRUE(busy(*ftp)) << "Cancel keeps the run";
            EXPECT_TRUE(QFileInfo(folder).isDir());
        }
    }
    EXPECT_FALSE(QFileInfo::exists(folder)) << "the empty folder is given back, as Stop gives it back";
    EXPECT_TRUE(ProjectFiles::List(projects).isEmpty());
    settle();
    EXPECT_TRUE(window.isNull());
}

// One file refused with 451: the user is asked before a project is made of the rest. A refused remote
// folder (550) makes no project and asks nothing more than its one box.
TEST_F(FtpMirrorPane, PartialMirrorAsksAndRefusedRootMakesNoProject)
{
    struct Row {
        const char *name;
        const char *directory;
        Button answer;
        bool project;
    };
    for (const Row &row : {Row{"partial, made", "/htdocs", Button::Action, true},
                           Row{"partial, cancelled", "/htdocs", Button::Cancel, false},
                           Row{"missing root", "/nowhere", Button::Action, false}}) {
        SCOPED_TRACE(row.name);
        testsupport::FakeFtpTree server;
        server.folders[""] = {testsupport::FakeFtpTree::folder("htdocs")};
        server.folders["/htdocs"] = {testsupport::FakeFtpTree::file("index.html", 4), testsupport::FakeFtpTree::file("gone.html", 4)};
        server.files["/htdocs/index.html"] = "home";
        server.files["/htdocs/gone.html"] = "gone";
        server.refuse = [](const QByteArray &line) -> std::optional<QByteArray> {
            if (line == "RETR gone.html")
                return QByteArray("451 Local error in processing.\r\n");
            return std::nullopt;
        };
        done.clear();
        ccFTPDownload &p = standalone();
        fill(p, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), QString::fromLatin1(row.directory), false);
        // Before the refused root: an earlier download's folder, and an empty one the user made at the next name.
        const bool refused = QByteArray(row.directory) == "/nowhere";
        const QString earlier = downloads + QStringLiteral("/127.0.0.1:%1-").arg(server.port());
        if (refused) {
            ASSERT_TRUE(QDir().mkpath(earlier) && QDir().mkpath(earlier + QStringLiteral(" 2")));
            QFile page(earlier + QStringLiteral("/index.html"));
            ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        }
        const int before = user.count();
        user.answer(row.answer);
        press(p.BTNDownload);
        ASSERT_TRUE(waitUntil([&] { return !done.isEmpty() || idle(p); }, 20000)) << transcript(p).toStdString();
        EXPECT_EQ(done.size(), row.project ? 1 : 0);
        if (refused) {
            EXPECT_TRUE(QFileInfo(earlier + QStringLiteral(" 2")).isDir()) << "the user's folder was removed";
        }
        ASSERT_EQ(user.count(), before + 1);
        const QString lines = transcript(p);
        if (QByteArray(row.directory) == "/nowhere") {
            EXPECT_EQ(user.last().message, QStringLiteral("An error occurred while downloading your files."));
            EXPECT_TRUE(user.last().explanation.contains(QStringLiteral("Failed to change directory.")));
            EXPECT_TRUE(idle(p));
            EXPECT_FALSE(lines.contains(QStringLiteral("Download complete")));
            continue;
        }
        EXPECT_TRUE(user.last().message.contains(QStringLiteral("incomplete"))) << user.last().message.toStdString();
        EXPECT_TRUE(lines.contains(QStringLiteral("gone.html: Local error in processing.\n"))) << lines.toStdString();
        if (row.project)
            EXPECT_EQ(done.first(), QStringLiteral("mirror.example|") + downloads + QStringLiteral("/127.0.0.1:%1-").arg(server.port()));
        else
            EXPECT_TRUE(idle(p));
    }
}

// A click as the window system delivers it: its release is already queued while the press is handled (the
// press takes the focus, so the field being typed in is left then).
void clickWithItsReleaseQueued(QWidget *target, QPoint at)
{
    const QPointF global = target->mapToGlobal(QPointF(at));
    QCoreApplication::postEvent(target, new QMouseEvent(QEvent::MouseButtonRelease, QPointF(at), global, Qt::LeftButton,
                                                        Qt::NoButton, Qt::NoModifier));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QSpontaneKeyEvent::setSpontaneous(&press);
    qApp->notify(target, &press);
    QCoreApplication::sendPostedEvents(target, QEvent::MouseButtonRelease);
}

// The login of the stored account of that name, as the settings hold it now.
QString storedLogin(const QString &name)
{
    const auto stored = std::dynamic_pointer_cast<FTPAccounts>(Preferences::ObjectValue(QString::fromLatin1(PreferenceKeys::kFTPAccounts)));
    for (int i = 0; stored && i < stored->Count(); ++i)
        if (stored->Item(i)->Name == name)
            return stored->Item(i)->login;
    return {};
}

// Without a credential store, typing a saved account's fields in the wizard (each field left for the next with
// a click, which saves the account) brings up no box and loses nothing; the first Download dials, and the
// password that cannot be remembered is told then, on the wizard.
TEST_F(FtpMirrorPane, APasswordThatCannotBeRememberedIsToldWhenTheAccountIsUsed)
{
    platform::SecretStore::Install(std::make_shared<testsupport::AbsentSecretStore>());
    testsupport::ScriptedFtpServer server({"220 Ready\r\n"}, [](const QByteArray &) {
        return testsupport::FtpAnswer::lines("530 Not today.\r\n");
    });
    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    WNDLocalDocuments &window = showList();
    auto *p = newAccount(window, QStringLiteral("Garden Shed"));
    ASSERT_NE(p, nullptr);

    const QString host = QStringLiteral("127.0.0.1:%1").arg(server.port());
    typeIn(p->txtDomain, QStringLiteral("shed.example"));
    typeIn(p->TXTServer, host);
    typeIn(p->TXTName, QStringLiteral("gardener"));
    typeIn(p->TXTPass, QStringLiteral("sh3d-pass"));
    typeIn(p->TXTDir, QStringLiteral("/www/shed"));
    EXPECT_EQ(user.count(), 0) << user.last().message.toStdString();
    EXPECT_EQ(p->TXTServer->Text(), host);
    EXPECT_EQ(p->TXTName->Text(), QStringLiteral("gardener"));
    EXPECT_EQ(p->TXTPass->Text(), QStringLiteral("sh3d-pass"));
    EXPECT_EQ(p->TXTDir->Text(), QStringLiteral("/www/shed"));
    EXPECT_TRUE(p->TXTDir->hasFocus());
    EXPECT_TRUE(waitUntil([] { return storedLogin(QStringLiteral("Garden Shed")) == QStringLiteral("gardener"); }, 10000))
        << "saved as each field was left";

    press(p->BTNDownload);
    EXPECT_TRUE(busy(*p)) << "the first click downloads";
    ASSERT_GE(user.count(), 1);
    const platform::Dialogs::Request told = user.requests().first();
    EXPECT_EQ(told.message, QStringLiteral("The password of \"Garden Shed\" cannot be remembered."));
    EXPECT_EQ(told.parent, &window);
    EXPECT_TRUE(waitUntil([&] { return server.connections() == 1; }, 10000));
}

// A session bus of the test's own where the Secret Service is only a service file whose program exits
// after a second without taking the name: every keychain call fails, after that second, as on a desktop
// without a credential store.
class BusWithoutSecretService
{
public:
    BusWithoutSecretService()
    {
        const QString bus = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (bus.isEmpty() || !m_folder.isValid())
            return;
        QDir(m_folder.path()).mkpath(QStringLiteral("services"));
        QFile service(m_folder.filePath(QStringLiteral("services/org.freedesktop.secrets.service")));
        if (!service.open(QIODevice::WriteOnly))
            return;
        service.write("[D-BUS Service]\nName=org.freedesktop.secrets\nExec=/bin/sleep 1\n");
        service.close();
        QFile config(m_folder.filePath(QStringLiteral("bus.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return;
        const QByteArray folder = QFile::encodeName(m_folder.path().toHtmlEscaped());
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir=" + folder + "</listen><servicedir>" + folder
                     + "/services</servicedir><policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                       "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        m_process.start(bus, {QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                              QStringLiteral("--print-address=1")});
        if (!m_process.waitForStarted(10000))
            return;
        const QDeadlineTimer deadline(20000);
        while (!m_process.canReadLine() && m_process.state() == QProcess::Running && !deadline.hasExpired())
            m_process.waitForReadyRead(200);
        m_address = m_process.readLine().trimmed();
        if (m_address.isEmpty())
            return;
        m_saved = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_address);
    }
    ~BusWithoutSecretService()
    {
        if (!m_address.isEmpty())
            qputenv("DBUS_SESSION_BUS_ADDRESS", m_saved);
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool running() const { return !m_address.isEmpty(); }

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    QByteArray m_address;
    QByteArray m_saved;
};

// The real credential store, whose first password write the user's release of a button comes during.
struct ReleaseDuringTheWrite : platform::SecretStore {
    std::shared_ptr<platform::SecretStore> real;
    std::function<void()> release;
    Result Read(const QString &server, const QString &login) override { return real->Read(server, login); }
    Result Write(const QString &server, const QString &login, const QString &secret) override
    {
        if (const auto once = std::exchange(release, {}))
            once();
        return real->Write(server, login, secret);
    }
    Result Remove(const QString &server, const QString &login) override { return real->Remove(server, login); }
};

// The journey without a credential store, against plain FTP: "+" makes an account, its fields and password
// are typed, "Secure FTP" is unticked and Download is clicked right after the password. The button's press
// takes the focus from the password field, which saves the account; the keychain takes its time to refuse
// the password, and the button's release comes meanwhile. The refusal is told at that first Download,
// before "Log in without encryption?", and the login goes on.
TEST_F(FtpMirrorPane, WithoutAStoreTheFirstDownloadTellsThePasswordIsNotKept)
{
    if (!runHereUnderWindowManager())
        return;
    if (!testsupport::Vsftpd::available())
        GTEST_SKIP() << "vsftpd missing";
    BusWithoutSecretService bus;
    if (!bus.running())
        GTEST_SKIP() << "dbus-daemon missing";
    XPointer x;
    ASSERT_TRUE(x.ready());
    testsupport::Vsftpd server;
    ASSERT_TRUE(server.started());
    copyTree(QStringLiteral(ORVANTA_FIXTURES "/localsite"), server.rootPath() + QStringLiteral("/site"));
    auto store = std::make_shared<ReleaseDuringTheWrite>();
    store->real = std::make_shared<platform::KeychainSecretStore>(QStringLiteral("com.tolvik.orvanta.test"));
    platform::SecretStore::Install(store);

    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    WNDLocalDocuments &window = showList();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    auto *p = newAccount(window, QStringLiteral("Local ftp"));
    ASSERT_NE(p, nullptr);
    typeIn(p->txtDomain, QStringLiteral("local.example"));
    typeIn(p->TXTServer, QStringLiteral("127.0.0.1:%1").arg(server.port()));
    typeIn(p->TXTName, QStringLiteral("anonymous"));
    typeIn(p->TXTDir, QStringLiteral("site"));
    QTest::mouseClick(p->chkSecure, Qt::LeftButton, {}, QPoint(8, p->chkSecure->height() / 2));
    ASSERT_FALSE(p->chkSecure->Value());
    typeIn(p->TXTPass, QStringLiteral("l0cal-pass"));
    ASSERT_TRUE(p->TXTPass->hasFocus());
    // The fields' saves so far held no password; the next save is the first that asks the store.
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedLogin(QStringLiteral("Local ftp")) == QStringLiteral("anonymous"); }, 20000));

    const QPoint middle(p->BTNDownload->width() / 2, 9);
    store->release = [&] { x.button(p->BTNDownload->mapToGlobal(middle), false); };
    ASSERT_TRUE(x.button(p->BTNDownload->mapToGlobal(middle), true));
    // The mirror completes and the wizard goes with its pane.
    ASSERT_TRUE(QTest::qWaitFor([&] { return analysisWindows().size() == 1; }, 60000)) << user.last().message.toStdString();
    QStringList asked;
    for (const platform::Dialogs::Request &request : user.requests())
        asked << request.message;
    EXPECT_EQ(asked.join(u'|').toStdString(),
              "The password of \"Local ftp\" cannot be remembered.|Log in without encryption?");
    settle();
}

// Typing in a saved account's fields and then clicking Download or "Secure FTP" once: the click acts, with a
// working credential store and without one (both answer from a wait, as the keychain does), and what
// was typed is saved just after it.
TEST_F(FtpMirrorPane, TheFirstClickAfterTypingInAFieldActs)
{
    testsupport::ScriptedFtpServer server({"220 Ready\r\n"}, [](const QByteArray &) {
        return testsupport::FtpAnswer::lines("530 Not today.\r\n");
    });
    int round = 0;
    for (const bool working : {true, false}) {
        for (const bool download : {true, false}) {
            SCOPED_TRACE(std::string(working ? "a working store, " : "no store, ") + (download ? "Download" : "Secure FTP"));
            platform::SecretStore::Install(working ? std::static_pointer_cast<platform::SecretStore>(std::make_shared<testsupport::WaitingSecretStore>())
                                                   : std::make_shared<testsupport::AbsentSecretStore>());
            ccFTPDownload &p = standalone();
            QTest::mouseClick(p.AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 11));
            ASSERT_NE(p.LSTAccounts->ActiveCell(), nullptr);
            const QString name = QStringLiteral("Shed %1").arg(++round);
            p.LSTAccounts->ActiveCell()->selectAll();
            QTest::keyClicks(p.LSTAccounts->ActiveCell(), name);
            QTest::keyClick(p.LSTAccounts->ActiveCell(), Qt::Key_Return);
            type(p.txtDomain, QStringLiteral("shed.example"));
            type(p.TXTServer, QStringLiteral("127.0.0.1:%1").arg(server.port()));
            type(p.TXTPass, QStringLiteral("sh3d-pass"));
            const QString login = QStringLiteral("gardener%1").arg(round);
            type(p.TXTName, login);
            ASSERT_TRUE(p.TXTName->hasFocus());
            const bool secure = p.chkSecure->Value();
            if (download) {
                clickWithItsReleaseQueued(p.BTNDownload, QPoint(p.BTNDownload->width() / 2, 9));
                EXPECT_TRUE(busy(p)) << "the first click downloads";
            } else {
                clickWithItsReleaseQueued(p.chkSecure, QPoint(8, p.chkSecure->height() / 2));
                EXPECT_NE(p.chkSecure->Value(), secure) << "the first click toggles the box";
            }
            EXPECT_TRUE(waitUntil([&] { return storedLogin(name) == login; }, 10000));
        }
    }
}

// What was typed last is kept when the window closes at once, whether it is the pane's own or the wizard.
TEST_F(FtpMirrorPane, ClosingRightAfterTypingSavesWhatWasTyped)
{
    ccFTPDownload &p = standalone();
    QTest::mouseClick(p.AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 11));
    QTest::keyClick(p.LSTAccounts->ActiveCell(), Qt::Key_Return);
    type(p.TXTName, QStringLiteral("ann"));
    p.close();
    pane.reset();
    EXPECT_EQ(storedLogin(QStringLiteral("New Account")), QStringLiteral("ann"));

    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    WNDLocalDocuments &window = showList();
    QTest::mouseClick(window.cBeginButton2, Qt::LeftButton, {}, QPoint(100, 40));
    auto *ftp = dynamic_cast<ccFTPDownload *>(window.ccFTPDownload1);
    ASSERT_NE(ftp, nullptr);
    clickRow(*ftp->LSTAccounts, 0);
    type(ftp->TXTName, QStringLiteral("bo"));
    window.close();
    delete WNDLocalDocuments::existing();
    EXPECT_EQ(storedLogin(QStringLiteral("New Account")), QStringLiteral("bo"));
}

// Saved accounts, their passwords in the (in-memory) credential store: choosing one fills the fields, an
// edit is kept when the field loses the focus, Add makes an empty "New Account" and opens its name,
// removing the last leaves empty fields.
TEST_F(FtpMirrorPane, AccountsFillTheFieldsAndKeepTheirEdits)
{
    auto account = [](const QString &name, const QString &server, const QString &login, const QString &password, bool secure) {
        auto item = std::make_shared<FTPAccountItem>();
        item->Name = name;
        item->server = server;
        item->login = login;
        item->password = password;
        item->directory = QStringLiteral("/public_html");
        item->secure = secure;
        return item;
    };
    ASSERT_TRUE(FTPAccounts::SaveEdits({}, {account(QStringLiteral("Shop"), QStringLiteral("ftp.shop.example"), QStringLiteral("ann"),
                                                    QStringLiteral("s3cret"), false),
                                            account(QStringLiteral("Blog"), QStringLiteral("ftp.blog.example"), QStringLiteral("bo"),
                                                    QStringLiteral("pw2"), true)}));
    EXPECT_EQ(store->Count(), 2);

    ccFTPDownload &p = standalone();
    ASSERT_EQ(p.LSTAccounts->ListCount(), 2);
    EXPECT_EQ(p.LSTAccounts->Cell(0, 0), QStringLiteral("Shop"));
    EXPECT_FALSE(p.AddRemoveButtons1->RemoveEnabled());
    clickRow(*p.LSTAccounts, 0);
    EXPECT_EQ(p.TXTServer->Text(), QStringLiteral("ftp.shop.example"));
    EXPECT_EQ(p.TXTName->Text(), QStringLiteral("ann"));
    EXPECT_EQ(p.TXTPass->Text(), QStringLiteral("s3cret")) << "read from the store";
    EXPECT_EQ(p.TXTDir->Text(), QStringLiteral("/public_html"));
    EXPECT_FALSE(p.chkSecure->Value());
    EXPECT_TRUE(p.AddRemoveButtons1->RemoveEnabled());

    type(p.TXTDir, QStringLiteral("/www"));
    p.TXTName->setFocus(); // the directory field loses the focus
    EXPECT_TRUE(waitUntil([] { return FTPAccounts::LoadCopy()->Item(0)->directory == QStringLiteral("/www"); }, 10000));

    QTest::mouseClick(p.AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 11));
    ASSERT_EQ(p.LSTAccounts->ListCount(), 3);
    EXPECT_EQ(p.LSTAccounts->Cell(2, 0), QStringLiteral("New Account"));
    ASSERT_NE(p.LSTAccounts->ActiveCell(), nullptr) << "its name is open for editing";
    p.LSTAccounts->ActiveCell()->selectAll();
    QTest::keyClicks(p.LSTAccounts->ActiveCell(), QStringLiteral("Staging"));
    QTest::keyClick(p.LSTAccounts->ActiveCell(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([] {
        const auto now = FTPAccounts::LoadCopy();
        return now->Count() == 3 && now->Item(2)->Name == QStringLiteral("Staging");
    }, 10000));
    const auto saved = FTPAccounts::LoadCopy();
    ASSERT_EQ(saved->Count(), 3);
    EXPECT_EQ(saved->Item(2)->Name, QStringLiteral("Staging"));
    // Not a copy of the selected Shop: the new account starts empty, and the fields show it.
    EXPECT_TRUE(saved->Item(2)->server.isEmpty());
    EXPECT_TRUE(saved->Item(2)->login.isEmpty());
    EXPECT_TRUE(saved->Item(2)->password.isEmpty());
    EXPECT_TRUE(saved->Item(2)->directory.isEmpty());
    EXPECT_EQ(p.LSTAccounts->ListIndex(), 2);
    EXPECT_TRUE(p.TXTServer->Text().isEmpty());
    EXPECT_TRUE(p.TXTName->Text().isEmpty());
    EXPECT_TRUE(p.TXTDir->Text().isEmpty());

    for (int left = 3; left > 0; --left) {
        clickRow(*p.LSTAccounts, 0);
        QTest::mouseClick(p.AddRemoveButtons1, Qt::LeftButton, {}, QPoint(32, 11));
        EXPECT_EQ(p.LSTAccounts->ListCount(), left - 1);
    }
    EXPECT_TRUE(waitUntil([] { return FTPAccounts::LoadCopy()->Count() == 0; }, 10000));
    EXPECT_TRUE(p.TXTServer->Text().isEmpty());
    EXPECT_TRUE(p.TXTPass->Text().isEmpty());
    EXPECT_TRUE(p.chkSecure->Value());
    EXPECT_FALSE(p.AddRemoveButtons1->RemoveEnabled());
    type(p.TXTDir, QStringLiteral("/x"));
    p.TXTName->setFocus(); // no account selected: nothing is written
    EXPECT_EQ(FTPAccounts::LoadCopy()->Count(), 0);
}

// What the queue sends through the window reaches the pane: transcript lines (blank ones left out), the
// reset of the progress, one box for the first 550 of a run.
TEST_F(FtpMirrorPane, RelayedMessagesAndProgress)
{
    WNDLocalDocuments::setFtpPaneFactory([](QWidget *page) { return std::make_unique<ccFTPDownload>(page); });
    WNDLocalDocuments &window = showList();
    auto *ftp = dynamic_cast<ccFTPDownload *>(window.ccFTPDownload1);
    ASSERT_NE(ftp, nullptr);
    window.SendMessage(QStringLiteral("Update_FTP"), QStringLiteral("File excluded by filter: logo.png"));
    window.SendMessage(QStringLiteral("update_ftp"), QStringLiteral("   "));
    window.SendMessage(QStringLiteral("Protocol_Error"), QStringLiteral("a.html: Permission denied."));
    window.SendMessage(QStringLiteral("Protocol_Error"), QStringLiteral("b.html: Permission denied."));
    window.SendMessage(QStringLiteral("Something_Else"), QStringLiteral("ignored"));
    EXPECT_EQ(transcript(*ftp), QStringLiteral("File excluded by filter: logo.png\na.html: Permission denied.\n"
                                               "b.html: Permission denied.\n"));
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("An error occurred while downloading your files."));
    EXPECT_EQ(user.last().explanation, QStringLiteral("a.html: Permission denied."));

    ftp->ftpdownload_TransferProgress(3000, 1000); // a total below what came: a full bar
    EXPECT_EQ(ftp->PBTransfer->value(), ftp->PBTransfer->maximum());
    const QString sizes = ftp->txtProgress->Text();
    EXPECT_EQ(sizes.section(u'/', 0, 0), sizes.section(u'/', 1, 1));
    ftp->ftpdownload_TransferProgress(qint64(3) << 32, qint64(6) << 32); // beyond the bar's int
    EXPECT_EQ(ftp->PBTransfer->value() * 2, ftp->PBTransfer->maximum());
    window.SendMessage(QStringLiteral("reset_progress"), QString());
    EXPECT_EQ(ftp->PBTransfer->value(), 0);
    EXPECT_EQ(ftp->txtProgress->Text(), QStringLiteral("waiting..."));
}

TEST_F(FtpMirrorPane, OptionsOpensTheFtpDownloadsPreferences)
{
    ccFTPDownload &p = standalone();
    press(p.BTNDownload1);
    ASSERT_TRUE(WNDPreferences::hasInstance());
    WNDPreferences *preferences = WNDPreferences::Instance();
    EXPECT_EQ(preferences->currentPane(), 2);
    EXPECT_TRUE(preferences->isVisible());
    preferences->close();
    settle();
}

TEST(FtpMirrorSiteFolder, OneFileNameWhateverIsTyped)
{
    struct Row {
        QString typed;
        QString name;
    };
    const QString longName(300, u'x');
    for (const Row &row : {Row{QStringLiteral("ftp.example.com-bob"), QStringLiteral("ftp.example.com-bob")},
                           Row{QStringLiteral("ftp://ftp.example.com-"), QStringLiteral("ftp.example.com-")},
                           Row{QStringLiteral("My Site"), QStringLiteral("My Site")},
                           Row{QStringLiteral("../../etc-x"), QStringLiteral("-..-etc-x")},
                           Row{QStringLiteral("a\\b/c\nd"), QStringLiteral("a-b-c-d")},
                           Row{QStringLiteral(".hidden"), QStringLiteral("hidden")},
                           Row{QString(), QStringLiteral("FTP Website")},
                           Row{longName, QString(255, u'x')}}) {
        EXPECT_EQ(ccFTPDownload::SiteFolderName(row.typed), row.name) << row.typed.toStdString();
    }
}

} // namespace

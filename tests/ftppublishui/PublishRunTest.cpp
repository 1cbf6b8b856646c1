// The publishing window against servers on 127.0.0.1 that the tests start: a site published, then only
// its changed page; Stop and a killed session halfway through a big file; a refused login; a walk the
// server stops.
#include "WindowFixture.h"

#include <ftp/publish/LeftParts.h>
#include <ftp/publish/PublishRules.h>

#include <ftp/publish/UploadQueue.h>
#include <platform/ui/Application.h>
#include <ui/BorderWindow.h>

#include <tests/ftppublish/PublishScript.h>
#include <tests/ftppublish/PublishSite.h>
#include <tests/support/AbsentSecretStore.h>
#include <tests/support/ChildRun.h>
#include <tests/support/Pyftpd.h>
#include <tests/support/RunningLoop.h>
#include <tests/support/Vsftpd.h>

#include <QPointer>
#include <QProcess>
#include <QSignalSpy>
#include <QTimer>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

using testsupport::Pyftpd;
using testsupport::Vsftpd;
using testsupport::waitUntil;

namespace {

const QString kSuccess = QStringLiteral("Your website has been successfully published to your server.");
const QString kUpToDate = QStringLiteral("Your website on the server is already up to date: no file needed sending.");

class PublishRunTest : public PublishWindowFixture
{
protected:
    void SetUp() override
    {
        PublishWindowFixture::SetUp();
        // What the user sees at the success box, read before the window closes.
        onBox = [this](const platform::Dialogs::Request &r) {
            if (r.message == kSuccess && WNDFTPUpload::hasInstance()) {
                successExplanation = r.explanation;
                WNDFTPUpload *w = WNDFTPUpload::Instance();
                sentAtBox = w->BytesSent();
                maximumAtBox = w->BytesMaximum();
                connectedAtBox = w->mySocket->IsConnected();
                stopAtBox = w->BTNStop->isEnabled();
                // While the box waits the event loop runs, as it does under a real box: the session's QUIT
                // reaches the server then, or was never sent.
                quitAtBox = watched && waitUntil([this] { return quits() > quitsBefore; }, 10000);
            }
        };
    }

    // Types an account into the fields.
    static void typeAccount(WNDFTPUpload *w, const QString &server, const QString &user, const QString &password, const QString &dir)
    {
        retype(w->TXTServer, server);
        retype(w->TXTName, user);
        retype(w->TXTPass, password);
        retype(w->TXTDir, dir);
    }
    // Presses Upload and waits for the run's end; the statuses the run showed are kept.
    bool upload(WNDFTPUpload *w, bool expectFinished = true)
    {
        statuses.clear();
        quitsBefore = quits();
        const auto recording = QObject::connect(w->mySocket, &FTPSync::updateStatus, w, [this](const QString &s) { statuses << s; });
        QSignalSpy done(w->mySocket, &FTPSync::done);
        click(w->BTNUpload);
        const bool ended = done.wait(60000);
        if (WNDFTPUpload::hasInstance())
            QObject::disconnect(recording);
        if (!ended)
            return false;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return done.first().first().toBool() == expectFinished;
    }
    QString dump() const { return statuses.join(u'\n') + u'\n' + boxes.join(u'\n'); }

    qsizetype quits() const { return watched ? loggedFtpCommands(watched->log()).count(QStringLiteral("QUIT")) : 0; }

    QStringList statuses;
    const Vsftpd *watched = nullptr; // the server whose log the success box looks at
    qsizetype quitsBefore = 0;
    bool connectedAtBox = true;
    bool stopAtBox = true;
    bool quitAtBox = false;
    qint64 sentAtBox = -1;
    qint64 maximumAtBox = -1;
    QString successExplanation;
};

QStringList matching(const QStringList &commands, const QStringList &verbs)
{
    QStringList out;
    for (const QString &c : commands)
        for (const QString &v : verbs)
            if (c.startsWith(v + u' '))
                out << c;
    return out;
}

// The account's "Directory Path": a folder "site" made in the server's root.
QString remoteSite(const Vsftpd &server)
{
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    return server.rootPath() + QStringLiteral("/site");
}

} // namespace

// Published once, with the remote folders made; then an edited page is the only file stored and renamed;
// "Publish Entire Site" then stores every file again. Each finished run shows the success box and closes.
TEST_F(PublishRunTest, PublishesTheSiteThenOnlyTheChangedPage)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    const QString remote = remoteSite(server);
    const platform::FolderItem folder(site.site());

    WNDFTPUpload *w = openWindow(folder);
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    clickAdd(w);
    ASSERT_NE(w->LSTAccounts->ActiveCell(), nullptr);
    QTest::keyClicks(w->LSTAccounts->ActiveCell(), QStringLiteral("Loopback"));
    QTest::keyClick(w->LSTAccounts->ActiveCell(), Qt::Key_Return);
    watched = &server;
    ASSERT_TRUE(upload(w)) << dump().toStdString();
    EXPECT_FALSE(WNDFTPUpload::hasInstance()) << "the window closes after the success box";
    EXPECT_EQ(boxes, QStringList{kSuccess});
    // The session ended when the transfers did, before the box: QUIT sent, the control connection
    // closed, nothing left for Stop.
    EXPECT_TRUE(quitAtBox);
    EXPECT_FALSE(connectedAtBox);
    EXPECT_FALSE(stopAtBox);
    ASSERT_GE(statuses.size(), 3);
    EXPECT_EQ(statuses.mid(0, 3), QStringList({QStringLiteral("Connecting..."), QStringLiteral("Logged In"), QStringLiteral("Syncing files...")}));
    EXPECT_TRUE(statuses.contains(QStringLiteral("Directory created: ") + remote + QStringLiteral("/sub/deeper"))) << dump().toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("File uploaded: ") + remote + QStringLiteral("/index.html"))) << dump().toStdString();
    EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
    EXPECT_EQ(leftoverParts(server.rootPath()), QStringList());
    const qint64 logical = PublishRules::LogicalSize(folder);
    EXPECT_EQ(sentAtBox, logical);
    EXPECT_EQ(maximumAtBox, logical);
    const int everyFile = static_cast<int>(matching(loggedFtpCommands(server.log()), {QStringLiteral("RNTO")}).size());

    // An edited page: the saved account is picked from a new window's list.
    site.write(QStringLiteral("sub/page.html"), "<p>page, with its title edited</p>\n");
    qsizetype mark = server.log().size();
    boxes.clear();
    w = openWindow(folder);
    ASSERT_EQ(rowNames(w), QStringList{QStringLiteral("Loopback")});
    clickRow(w->LSTAccounts, 0);
    EXPECT_EQ(w->TXTDir->text(), remote);
    ASSERT_TRUE(upload(w)) << dump().toStdString();
    const QStringList second = loggedFtpCommands(server.log(), mark);
    QStringList stores = matching(second, {QStringLiteral("STOR"), QStringLiteral("RNTO")});
    ASSERT_EQ(stores.size(), 3) << stores.join(u'\n').toStdString();
    EXPECT_TRUE(stores[0].startsWith(QLatin1String("STOR .wd"))) << "the clock marker";
    EXPECT_EQ(stores.mid(1), QStringList({QStringLiteral("STOR .page.html.orvanta-part"), QStringLiteral("RNTO ") + remote + QStringLiteral("/sub/page.html")}));
    EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
    EXPECT_EQ(sentAtBox, PublishRules::LogicalSize(folder)) << "skipped files advance the bar by their size";
    const PublishRules::SiteMeasure measure = PublishRules::Measure(folder);
    EXPECT_EQ(successExplanation, QStringLiteral("Your optimized website has been published: 1 of %1 files were sent (%2 already up to date).")
                                      .arg(measure.files)
                                      .arg(measure.files - 1));
    EXPECT_EQ(maximumAtBox, PublishRules::LogicalSize(folder));

    mark = server.log().size();
    w = openWindow(folder);
    clickRow(w->LSTAccounts, 0);
    click(w->chkUploadAllFiles, QPoint(8, 10));
    ASSERT_TRUE(upload(w)) << dump().toStdString();
    EXPECT_EQ(matching(loggedFtpCommands(server.log(), mark), {QStringLiteral("RNTO")}).size(), everyFile);
}

// A file sent within the minute of its last change: the server's listing (to the minute) shows it older than
// the local copy, yet the project sent it and neither side changed since, so the next publish leaves it. A
// local change sends it again; "Publish Entire Site" sends it whatever the record says.
TEST_F(PublishRunTest, AFileThisProjectSentAndNobodyChangedIsNotSentAgain)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    site.write(QStringLiteral("robots.txt"), "User-agent: *\nDisallow:\n"); // changed just now
    const QString remote = remoteSite(server);
    const platform::FolderItem folder(site.site());
    const QString robots = QStringLiteral("RNTO ") + remote + QStringLiteral("/robots.txt");

    WNDFTPUpload *w = openWindow(folder);
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    clickAdd(w);
    ASSERT_NE(w->LSTAccounts->ActiveCell(), nullptr);
    QTest::keyClicks(w->LSTAccounts->ActiveCell(), QStringLiteral("Loopback"));
    QTest::keyClick(w->LSTAccounts->ActiveCell(), Qt::Key_Return);
    ASSERT_TRUE(upload(w)) << dump().toStdString();
    ASSERT_TRUE(matching(loggedFtpCommands(server.log()), {QStringLiteral("RNTO")}).contains(robots));

    struct Run {
        const char *what;
        bool change;   // robots.txt edited first
        bool replaced; // the server's copy replaced by another upload first
        bool entire;   // "Publish Entire Site"
        bool sent;     // robots.txt goes up
    };
    for (const Run &run : {Run{"nothing changed", false, false, false, false}, Run{"nothing changed again", false, false, false, false},
                           Run{"robots.txt edited", true, false, false, true}, Run{"after the edit went up", false, false, false, false},
                           Run{"the server's copy replaced", false, true, false, true},
                           Run{"Publish Entire Site", false, false, true, true}}) {
        SCOPED_TRACE(run.what);
        if (run.change)
            site.write(QStringLiteral("robots.txt"), "User-agent: *\nDisallow: /private/\n");
        if (run.replaced) {
            QFile copy(remote + QStringLiteral("/robots.txt"));
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write("User-agent: *\n");
        }
        const qsizetype mark = server.log().size();
        w = openWindow(folder);
        clickRow(w->LSTAccounts, 0);
        if (run.entire)
            click(w->chkUploadAllFiles, QPoint(8, 10));
        boxes.clear();
        ASSERT_TRUE(upload(w)) << dump().toStdString();
        // A run that sent nothing says so, not that it published.
        EXPECT_EQ(boxes, QStringList{run.sent ? kSuccess : kUpToDate});
        const QStringList renames = matching(loggedFtpCommands(server.log(), mark), {QStringLiteral("RNTO")});
        EXPECT_EQ(renames.contains(robots), run.sent) << renames.join(u'\n').toStdString();
        if (!run.entire) {
            EXPECT_EQ(renames.size(), run.sent ? 1 : 0) << renames.join(u'\n').toStdString();
        }
    }
    EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
}

namespace {

// A file's modification time set `seconds` from now.
void dateFromNow(const QString &path, qint64 seconds)
{
    const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(QDateTime::currentSecsSinceEpoch() + seconds), 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

// Another client's copy of the server's file: other bytes of the same size, dated a second off within the
// same minute, so the listing shows it exactly as before.
void replaceWithinTheMinute(const QString &path)
{
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    ASSERT_FALSE(bytes.isEmpty());
    bytes[0] = bytes[0] == 'X' ? 'Y' : 'X';
    file.seek(0);
    file.write(bytes);
    file.close();
    // A second back, unless that is the minute before; a second ahead is waited for (the server lists a file
    // dated ahead of its clock with the year instead of the time).
    const time_t seconds = before.st_mtim.tv_sec % 60 != 0 ? before.st_mtim.tv_sec - 1 : before.st_mtim.tv_sec + 1;
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    ASSERT_TRUE(waitUntil([seconds] { return QDateTime::currentSecsSinceEpoch() > seconds; }, 5000));
}

} // namespace

// robots.txt is dated ahead of the server's clock, so the listing always shows it older and only the record
// of what this project sent leaves it out: while nobody changed it, at one MDTM a run. The server holding
// another version, or a local edit that kept the size and set the modification time back, sends it again,
// and the run after that leaves it once more. A server without MDTM cannot tell its copy apart: the file
// goes up every time, as before the record existed.
TEST_F(PublishRunTest, TheRecordKeepsAFileOnlyWhileTheServerHoldsTheCopySent)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    struct Case {
        const char *what;
        const char *config;
        std::function<void(const QString &local, const QString &remote)> change; // none: nothing changes
    };
    const Case cases[] = {
        {"a same-size edit with its modification time restored", "",
         [](const QString &local, const QString &) {
             struct stat before {};
             ASSERT_EQ(::stat(QFile::encodeName(local).constData(), &before), 0);
             QFile file(local);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("User-agent: *\nDisallow: /secret/\n\n"); // the size of the sent copy
             file.close();
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(local).constData(), times, 0), 0);
         }},
        {"another client's same-size upload within the minute", "",
         [](const QString &, const QString &remote) { replaceWithinTheMinute(remote + QStringLiteral("/robots.txt")); }},
        {"the remote folder refilled by someone else within the minute", "",
         [](const QString &, const QString &remote) {
             ASSERT_TRUE(QDir().rename(remote, remote + QStringLiteral(".before")));
             ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), remote + QStringLiteral(".before"), remote}), 0);
             ASSERT_TRUE(QDir(remote + QStringLiteral(".before")).removeRecursively());
             replaceWithinTheMinute(remote + QStringLiteral("/robots.txt"));
         }},
        {"a server without MDTM", "cmds_denied=MDTM\n", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const bool exact = QByteArray(c.config).isEmpty();
        Vsftpd server({}, {}, QString::fromLatin1(c.config));
        ASSERT_TRUE(server.started());
        PublishSite site;
        const QString robots = site.site() + QStringLiteral("/robots.txt");
        site.write(QStringLiteral("robots.txt"), "User-agent: *\nDisallow: /private/\n");
        dateFromNow(robots, 24 * 3600);
        const QString remote = remoteSite(server);
        const QString renamed = QStringLiteral("RNTO ") + remote + QStringLiteral("/robots.txt");
        const QString asked = QStringLiteral("MDTM ") + remote + QStringLiteral("/robots.txt");
        // One run: the commands it sent.
        const auto publish = [&] {
            const qsizetype mark = server.log().size();
            WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
            typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
            EXPECT_TRUE(upload(w)) << dump().toStdString();
            return loggedFtpCommands(server.log(), mark);
        };
        // The runs of a case come within the server's minute of the upload, before its listing can vouch
        // for the copy: a copy changed within that minute is still asked about.
        ASSERT_TRUE(waitUntil([] { return QDateTime::currentSecsSinceEpoch() % 60 < 50; }, 15000));
        const QStringList first = publish();
        ASSERT_TRUE(first.contains(renamed));
        // The files dated a day back list newer than their copies: their server time is never asked.
        EXPECT_EQ(matching(first, {QStringLiteral("MDTM")}), QStringList{asked});

        const QStringList unchanged = publish();
        EXPECT_EQ(matching(unchanged, {QStringLiteral("RNTO")}), exact ? QStringList() : QStringList{renamed});
        if (exact) {
            EXPECT_EQ(matching(unchanged, {QStringLiteral("MDTM")}), QStringList{asked});
        }
        if (!c.change)
            continue;

        c.change(robots, remote);
        EXPECT_EQ(matching(publish(), {QStringLiteral("RNTO")}), QStringList{renamed});
        EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
        EXPECT_EQ(matching(publish(), {QStringLiteral("RNTO")}), QStringList()) << "what was sent is kept again";
    }
}

// Stop halfway through an 8 MB file, and in another run a killed session: the real name keeps its old
// bytes (a new file is absent or whole), the window is idle again, and a rerun makes the trees equal.
// Stop also deletes the temporary file on the server and tells how many files were sent.
TEST_F(PublishRunTest, StopOrACutSessionLeavesNoHalfFileUnderItsRealName)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    for (const bool killSession : {false, true}) {
        SCOPED_TRACE(killSession ? "killed session" : "Stop");
        boxes.clear();
        Vsftpd server;
        ASSERT_TRUE(server.started());
        PublishSite site;
        QByteArray big(8 * 1024 * 1024, 'b');
        for (qsizetype i = 0; i < big.size(); i += 4096)
            big[i] = static_cast<char>('a' + (i / 4096) % 26);
        site.write(QStringLiteral("big.bin"), big);
        site.write(QStringLiteral("sub/big2.bin"), big);
        site.ageAll();
        const QString remote = server.rootPath() + QStringLiteral("/site");
        QDir(server.rootPath()).mkpath(QStringLiteral("site/sub"));
        QFile old(remote + QStringLiteral("/sub/big2.bin"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the old bytes");
        old.close();

        WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
        typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
        bool cut = false;
        QStringList partsAtCut;
        QObject::connect(w->mySocket, &FTPSync::updateProgress, w, [&] {
            if (cut || w->BytesSent() < 4 * 1024 * 1024)
                return;
            cut = true;
            partsAtCut = leftoverParts(server.rootPath());
            if (killSession) {
                for (qint64 id : server.sessionProcesses())
                    ::kill(static_cast<pid_t>(id), SIGKILL);
            } else {
                QTimer::singleShot(0, w, [w] { click(w->BTNStop); });
            }
        });
        click(w->BTNUpload);
        EXPECT_TRUE(w->BTNStop->isEnabled());
        EXPECT_FALSE(w->TXTServer->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return cut && w->BTNUpload->isEnabled(); }, 60000)) << w->TXTResponse->Text().toStdString();
        EXPECT_FALSE(w->BTNStop->isEnabled());
        for (QWidget *field : std::initializer_list<QWidget *>{w->TXTServer, w->TXTName, w->TXTPass, w->TXTDir})
            EXPECT_TRUE(field->isEnabled());
        EXPECT_FALSE(boxes.contains(kSuccess));
        if (!killSession) {
            EXPECT_FALSE(partsAtCut.isEmpty()) << "a part was on its way";
            EXPECT_EQ(leftoverParts(server.rootPath()), QStringList());
            const qsizetype renamed = matching(loggedFtpCommands(server.log()), {QStringLiteral("RNTO")}).size();
            EXPECT_EQ(w->TXTResponse->Text(), QStringLiteral("Publishing stopped: ")
                                                  + PublishRules::SentSummary(renamed, 0, PublishRules::Measure(platform::FolderItem(site.site())).files));
            EXPECT_EQ(w->BytesSent(), 0);
            EXPECT_EQ(w->PBBytesSent->value(), 0);
            EXPECT_EQ(w->PBCurrentFile->value(), 0);
            ASSERT_TRUE(waitUntil([&] { return loggedFtpCommands(server.log()).contains(QStringLiteral("QUIT")); }, 10000))
                << "Stop ends the session with QUIT";
        } else {
            EXPECT_FALSE(w->TXTResponse->Text().isEmpty()) << "the status names what ended the run";
        }
        QFile kept(remote + QStringLiteral("/sub/big2.bin"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("the old bytes"));
        kept.close();
        const QFileInfo first(remote + QStringLiteral("/big.bin"));
        EXPECT_TRUE(!first.exists() || first.size() == big.size());

        boxes.clear();
        ASSERT_TRUE(upload(w)) << dump().toStdString();
        EXPECT_EQ(boxes, QStringList{kSuccess});
        EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
        EXPECT_EQ(leftoverParts(server.rootPath()), QStringList());
    }
}

// Password logins on pyftpdlib: a wrong password shows "Login Failed: " with the window idle again; the
// right one publishes.
TEST_F(PublishRunTest, AWrongPasswordShowsLoginFailedAndTheRightOnePublishes)
{
    if (!Pyftpd::available())
        GTEST_SKIP() << "pyftpdlib is not installed";
    Pyftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    QDir(server.root()).mkpath(QStringLiteral("site"));
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
    typeAccount(w, QStringLiteral("ftp://127.0.0.1:%1/").arg(server.port()), QStringLiteral("bob"), QStringLiteral("wrong"),
                QStringLiteral("/site"));
    QSignalSpy failed(w->mySocket, &FTPSync::publishLoginFailed);
    click(w->BTNUpload);
    ASSERT_TRUE(failed.wait(30000));
    EXPECT_TRUE(w->TXTResponse->Text().startsWith(QLatin1String("Login Failed: "))) << w->TXTResponse->Text().toStdString();
    EXPECT_TRUE(w->BTNUpload->isEnabled());
    EXPECT_FALSE(w->BTNStop->isEnabled());
    EXPECT_TRUE(w->TXTPass->isEnabled());
    EXPECT_FALSE(w->TXTResponse->Text().contains(QLatin1String("wrong")));

    retype(w->TXTPass, QStringLiteral("s3cret"));
    ASSERT_TRUE(upload(w)) << dump().toStdString();
    EXPECT_EQ(treeDifference(site.site(), server.root() + QStringLiteral("/site")).toStdString(), std::string());
}

// A server that refuses every upload stops the walk: no success box, the status says why, and Upload can
// be pressed again.
TEST_F(PublishRunTest, AWalkTheServerStopsIsToldInTheStatus)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server({}, {}, QStringLiteral("cmds_denied=STOR\n"));
    ASSERT_TRUE(server.started());
    PublishSite site;
    const QString remote = remoteSite(server);
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    ASSERT_TRUE(upload(w, false)) << dump().toStdString();
    ASSERT_TRUE(WNDFTPUpload::hasInstance());
    EXPECT_FALSE(boxes.contains(kSuccess)) << dump().toStdString();
    EXPECT_TRUE(w->TXTResponse->Text().startsWith(QLatin1String("Publishing stopped: "))) << w->TXTResponse->Text().toStdString();
    EXPECT_GT(w->TXTResponse->Text().size(), QStringLiteral("Publishing stopped: ").size());
    EXPECT_TRUE(w->BTNUpload->isEnabled());
    EXPECT_FALSE(w->BTNStop->isEnabled());
    EXPECT_FALSE(w->mySocket->IsConnected()) << "the stopped run's session is ended too";
}

// Closing the window during a run while another window stays asks, as a quit asks, by the Cancel button
// and by the close box alike: Cancel keeps the run going; Close ends it as Stop does (its temporary file
// deleted on the server, the session ended), tells how far it got, closes the window and still saves the
// list.
TEST_F(PublishRunTest, ClosingDuringARunAsksThenEndsItAsStopDoesAndSavesTheList)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    for (const bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "the close box" : "Cancel");
        Vsftpd server({}, {}, QStringLiteral("anon_max_rate=262144\n"));
        ASSERT_TRUE(server.started());
        PublishSite site;
        site.write(QStringLiteral("big.bin"), QByteArray(8 * 1024 * 1024, 'x'));
        site.ageAll();
        const QString remote = remoteSite(server);
        WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
        typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QStringLiteral("anon-pass"), remote);
        clickAdd(w);
        QTest::keyClick(w->LSTAccounts->ActiveCell(), Qt::Key_Return);
        BorderWindow other; // closing the publishing window is no quit
        other.Show();
        const QPointer<WNDFTPUpload> window(w);
        click(w->BTNUpload);
        const QString part = remote + QStringLiteral("/.big.bin.orvanta-part");
        ASSERT_TRUE(waitUntil([&] { return leftoverParts(server.rootPath()).contains(part); }, 30000)) << w->TXTResponse->Text().toStdString();

        using Button = platform::Dialogs::Button;
        QList<platform::Dialogs::Request> asked;
        Button answer = Button::Cancel;
        platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
            asked << r;
            return platform::Dialogs::Response{r.actionCaption == QLatin1String("C&lose") ? answer : Button::Action, {}};
        });
        const auto closeIt = [&] {
            if (closeBox)
                w->close();
            else
                click(w->PushButton2);
        };
        closeIt();
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().message, QStringLiteral("Your website is still being published."));
        EXPECT_EQ(asked.first().explanation, QStringLiteral("If you close the window now, the publish stops as the Stop button stops it."));
        EXPECT_EQ(asked.first().cancelCaption, QStringLiteral("&Cancel"));
        ASSERT_TRUE(window && window->isVisible());
        EXPECT_TRUE(w->mySocket->IsRunning()) << "Cancel keeps the publish";

        answer = Button::Action;
        closeIt();
        ASSERT_TRUE(waitUntil([&] { return !window || !window->isVisible(); }, 30000));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(WNDFTPUpload::hasInstance());
        ASSERT_EQ(asked.size(), 3) << "the question, then how far the run got";
        const qsizetype renamed = matching(loggedFtpCommands(server.log()), {QStringLiteral("RNTO")}).size();
        EXPECT_EQ(asked.last().message, QStringLiteral("Publishing stopped: ")
                                            + PublishRules::SentSummary(renamed, 0, PublishRules::Measure(platform::FolderItem(site.site())).files));
        EXPECT_EQ(leftoverParts(server.rootPath()), QStringList());
        EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/big.bin")));
        EXPECT_TRUE(waitUntil([&] { return server.sessionProcesses().isEmpty(); }, 10000)) << "the server's session has ended";
        const auto saved = storedAccounts();
        ASSERT_TRUE(saved);
        ASSERT_EQ(saved->Count(), 1);
        EXPECT_EQ(saved->Item(0)->directory, remote);
        EXPECT_EQ(store->Read(saved->Item(0)->server, QString()).secret, QStringLiteral("anon-pass"));
        Preferences::Reset();
        Preferences::TestSetup();
        FTPAccounts::RegisterDecoders();
    }
}

// The site folder moved away while the run logs in: the walk's box tells it, and the run ends there, the
// window idle again with the reason in its status.
TEST_F(PublishRunTest, ASiteFolderMovedDuringTheLoginEndsTheRun)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    const QString remote = remoteSite(server);
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    QObject::connect(w->mySocket, &FTPSync::publishLoggedIn, w,
                     [&] { ASSERT_TRUE(QDir().rename(site.site(), site.dir.filePath(QStringLiteral("moved")))); });
    ASSERT_TRUE(upload(w, false)) << "the run ends, not finished: " << dump().toStdString();
    EXPECT_EQ(boxes, QStringList{UploadQueue::ErrorWhileUploading() + QStringLiteral("\n\n") + UploadQueue::FolderMoved()});
    EXPECT_EQ(w->TXTResponse->Text(), QStringLiteral("Publishing stopped: ") + UploadQueue::ErrorWhileUploading());
    EXPECT_TRUE(w->BTNUpload->isEnabled());
    EXPECT_FALSE(w->BTNStop->isEnabled());
    EXPECT_FALSE(w->mySocket->IsRunning());
    EXPECT_TRUE(waitUntil([&] { return loggedFtpCommands(server.log()).contains(QStringLiteral("QUIT")); }, 10000));
}

// Without a credential store, the first Upload of a saved account tells that its password cannot be
// remembered, before "Log in without encryption?"; closing the window then tells it no more.
TEST_F(PublishRunTest, WithoutAStoreTheFirstUploadTellsThePasswordIsNotKept)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    platform::SecretStore::Install(std::make_shared<testsupport::AbsentSecretStore>());
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    const QString remote = remoteSite(server);
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
    clickAdd(w);
    QTest::keyClicks(w->LSTAccounts->ActiveCell(), QStringLiteral("Quiet Garden"));
    QTest::keyClick(w->LSTAccounts->ActiveCell(), Qt::Key_Return);
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("anonymous"), QStringLiteral("qu1et"), remote);
    ASSERT_TRUE(upload(w)) << dump().toStdString();
    EXPECT_EQ(boxes, QStringList({QStringLiteral("The password of \"Quiet Garden\" cannot be remembered."),
                                  QStringLiteral("Log in without encryption?"), kSuccess}));
    EXPECT_FALSE(WNDFTPUpload::hasInstance());
}

namespace {

// How a quit comes: File > Quit (what its menu item and Ctrl+Q run), the session manager's end of the
// session (Qt sends the application a quit), or closing the last window (Cancel).
enum class QuitWay { Command, SessionEnd, LastWindowClosed };

class QuitDuringAPublish : public PublishRunTest, public ::testing::WithParamInterface<QuitWay>
{
protected:
    // The quit in the running event loop, which ends with the quit or right after it was refused.
    static void quit(QuitWay way, WNDFTPUpload *window)
    {
        testsupport::inRunningLoop([&] {
            switch (way) {
            case QuitWay::Command:
                platform::Window::quitApplication();
                break;
            case QuitWay::SessionEnd: {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
                break;
            }
            case QuitWay::LastWindowClosed:
                click(window->PushButton2);
                break;
            }
        });
    }
};

} // namespace

// A quit while a publish sends a file to a slow server asks first, however it comes. Cancel leaves the
// run going; Quit ends it as Stop does: the temporary file on the server is deleted, the session ends
// with QUIT, and the application quits.
TEST_P(QuitDuringAPublish, AsksAndEndsItAsStopDoes)
{
    if (!runHereInOwnProcess())
        return;
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server({}, {}, QStringLiteral("anon_max_rate=262144\n"));
    ASSERT_TRUE(server.started());
    PublishSite site;
    site.write(QStringLiteral("big.bin"), QByteArray(8 * 1024 * 1024, 'b'));
    site.ageAll();
    const QString remote = remoteSite(server);
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    click(w->BTNUpload);
    // The big file is under way, under its temporary name.
    ASSERT_TRUE(waitUntil([&] { return leftoverParts(server.rootPath()).contains(remote + QStringLiteral("/.big.bin.orvanta-part")); }, 30000))
        << w->TXTResponse->Text().toStdString();
    const QPointer<WNDFTPUpload> window(w);

    using Button = platform::Dialogs::Button;
    for (const Button answer : {Button::Cancel, Button::Action}) {
        SCOPED_TRACE(answer == Button::Cancel ? "Cancel" : "Quit");
        QList<platform::Dialogs::Request> asked;
        platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
            asked << r;
            return platform::Dialogs::Response{answer, {}};
        });
        quit(GetParam(), w);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_EQ(asked.first().message, QStringLiteral("Your website is still being published."));
        EXPECT_EQ(asked.first().explanation, QStringLiteral("If you quit now, the publish stops as the Stop button stops it."));
        EXPECT_EQ(asked.first().actionCaption, QStringLiteral("&Quit"));
        EXPECT_EQ(asked.first().cancelCaption, QStringLiteral("&Cancel"));
        if (answer == Button::Cancel) {
            ASSERT_TRUE(window && window->isVisible());
            EXPECT_TRUE(w->mySocket->IsRunning()) << "Cancel keeps the publish";
            EXPECT_TRUE(w->BTNStop->isEnabled());
        }
    }
    EXPECT_FALSE(window && window->isVisible());
    EXPECT_EQ(leftoverParts(server.rootPath()), QStringList()) << "the temporary file is deleted";
    EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/big.bin"))) << "nothing half-sent under the real name";
    EXPECT_TRUE(waitUntil([&] { return loggedFtpCommands(server.log()).contains(QStringLiteral("QUIT")); }, 10000))
        << loggedFtpCommands(server.log()).join(u'\n').toStdString();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WNDFTPUpload::hasInstance());
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitDuringAPublish, ::testing::Values(QuitWay::Command, QuitWay::SessionEnd, QuitWay::LastWindowClosed),
                         [](const ::testing::TestParamInfo<QuitWay> &info) {
                             switch (info.param) {
                             case QuitWay::Command:
                                 return std::string("FileQuit");
                             case QuitWay::SessionEnd:
                                 return std::string("SessionEnd");
                             case QuitWay::LastWindowClosed:
                                 return std::string("LastWindowClosed");
                             }
                             return std::string();
                         });

// On a server that renames nothing each page is stored under its real name, its copy there replaced as
// the bytes come. A quit during such a store (slow: longer than the stop's grace) asks, then lets the page
// go up whole before the application ends; the status says what it waits for.
TEST_F(PublishRunTest, AQuitLetsAPageStoredUnderItsRealNameGoUpWhole)
{
    if (!runHereInOwnProcess())
        return;
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server({}, {}, QStringLiteral("cmds_denied=RNFR\nanon_max_rate=131072\n"));
    ASSERT_TRUE(server.started());
    QTemporaryDir site;
    const qint64 size = 2 * 1024 * 1024; // 16 s at the server's rate
    for (const auto &[name, bytes] : {std::pair{"a.bin", QByteArray(size, 'a')}, std::pair{"z.html", QByteArray("<p>z</p>")}}) {
        QFile file(site.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    const QString remote = remoteSite(server);
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.path()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    QStringList shown;
    QObject::connect(w->mySocket, &FTPSync::updateStatus, w, [&](const QString &text) { shown << text; });
    click(w->BTNUpload);
    // z.html went first and found the renames refused: a.bin is on its way under its real name.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(remote + QStringLiteral("/a.bin")).size() > 0; }, 30000)) << w->TXTResponse->Text().toStdString();
    int asked = 0;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &) {
        ++asked;
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    testsupport::inRunningLoop([] { platform::Window::quitApplication(); });
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(QFileInfo(remote + QStringLiteral("/a.bin")).size(), size) << "the page on the server is whole";
    EXPECT_EQ(leftoverParts(server.rootPath()), QStringList());
    EXPECT_TRUE(shown.contains(QStringLiteral("Finishing before the stop: ") + remote + QStringLiteral("/a.bin"))) << shown.join(u'\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return loggedFtpCommands(server.log()).contains(QStringLiteral("QUIT")); }, 10000));
}

// A folder the account may not write into: the status never says the folder was created (it was there),
// and the box names the folder and the cause, as the status then does.
TEST_F(PublishRunTest, AFolderTheAccountMayNotWriteIsNamedWithTheCause)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server({}, {}, QStringLiteral("anon_upload_enable=NO\n"));
    ASSERT_TRUE(server.started());
    QTemporaryDir site;
    QFile page(site.filePath(QStringLiteral("index.html")));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>home</p>");
    page.close();
    const QString remote = remoteSite(server);
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.path()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    QList<platform::Dialogs::Request> asked;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
        asked << r;
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    ASSERT_TRUE(upload(w, false)) << dump().toStdString();
    EXPECT_TRUE(statuses.contains(QStringLiteral("Directory already exists: ") + remote + u'/')) << statuses.join(u'\n').toStdString();
    EXPECT_TRUE(statuses.filter(QStringLiteral("Directory created")).isEmpty()) << statuses.join(u'\n').toStdString();
    ASSERT_EQ(asked.size(), 1);
    const QString refused = QStringLiteral("The server refused to store \"index.html\" in the folder %1: 550 Permission denied.").arg(remote);
    EXPECT_EQ(asked.first().message, refused);
    EXPECT_EQ(asked.first().explanation, QStringLiteral("This account may not write into %1. Check the Directory Path, or ask your "
                                                        "web host which folder this account publishes into.")
                                             .arg(remote));
    EXPECT_EQ(w->TXTResponse->Text(), QStringLiteral("Publishing stopped: ") + refused);
    EXPECT_TRUE(w->BTNUpload->isEnabled());
}

// Whatever ends the session under the run ends the run at once: the server's 421 at a store, a rename, a
// folder's creation or entry, or its refusal of the Directory Path itself. The window is idle again (Upload
// enabled, Stop disabled, a close asks nothing), and its status says what failed, with the server's
// reply, and how many files were sent; a temporary file that may be on the server is named as left for the
// next publish, and is in the account's list for it.
TEST_F(PublishRunTest, ASessionTheServerEndsEndsTheRunAndSaysWhatFailed)
{
    const QString temporaryStays = QStringLiteral(" A temporary file stays on the server until the next publish to this account deletes it.");
    const QString closed = QStringLiteral("Publishing stopped: The server closed the session while %1: 421 Closing down. %2 of 3 files were sent.");
    struct Case {
        const char *what;
        QByteArray command; // the command answered with `reply` (the first that starts so)
        QByteArray reply;
        QString status;
        QStringList left;
    };
    const QByteArray bye = "421 Closing down.\r\n";
    const Case cases[] = {
        // Refused before the server announced the store: no temporary file of it is there.
        {"421 at a store", "STOR .4.html", bye, closed.arg(QStringLiteral("storing \"4.html\" in the folder /pub/c")).arg(1), {}},
        {"421 at a rename", "RNFR", bye,
         closed.arg(QStringLiteral("putting the uploaded copy of \"z.html\" in place in the folder /pub")).arg(0) + temporaryStays,
         {QStringLiteral("/pub/.z.html.orvanta-part")}},
        {"421 at a folder's creation", "MKD /pub/c", bye, closed.arg(QStringLiteral("creating the folder /pub/c")).arg(1), {}},
        {"421 entering a folder", "CWD /pub/c", bye, closed.arg(QStringLiteral("entering the folder /pub/c")).arg(1), {}},
        {"the Directory Path refused", "CWD /pub", "550 Failed to change directory.\r\n",
         QStringLiteral("Publishing stopped: The server refused to open the folder /pub: 550 Failed to change directory. The folder may not "
                        "exist, or this account may not open it. Check the Directory Path. 0 of 3 files were sent."),
         {}},
        // The client's own bound, not the folder's fault.
        {"a listing over the memory bound", "LIST", {},
         QStringLiteral("Publishing stopped: The folder /pub could not be listed: the listing is larger than 1,000B, the most held in "
                        "memory (setting FTP_Max_Memory_Bytes). 0 of 3 files were sent."),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Script script;
        QTemporaryDir site;
        QDir(site.path()).mkpath(QStringLiteral("c"));
        for (const char *name : {"1.html", "c/4.html", "z.html"}) {
            QFile file(site.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("<p>page</p>");
        }
        bool answered = false;
        script.other = [&](const QByteArray &line) {
            if (answered || !line.startsWith(c.command) || (c.command == "CWD /pub" && line != c.command))
                return FtpAnswer();
            answered = true;
            if (c.reply.isEmpty())
                return FtpAnswer();
            return FtpAnswer{{c.reply}, false, c.reply.startsWith("421")};
        };
        Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kFTPMaxMemoryBytes), c.reply.isEmpty() ? 1000 : 0);
        if (c.reply.isEmpty())
            script.listing = [] { return QByteArray(2000, 'x'); };
        WNDFTPUpload *w = openWindow(platform::FolderItem(site.path()));
        typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(script.server.port()), QString(), QString(), QStringLiteral("/pub"));
        QSignalSpy ended(w->mySocket, &FTPSync::runDisconnected);
        click(w->BTNUpload);
        ASSERT_TRUE(ended.wait(15000)) << script.server.commands().join('|').toStdString();
        EXPECT_TRUE(answered);
        EXPECT_FALSE(w->mySocket->IsRunning());
        EXPECT_FALSE(w->mySocket->IsConnected());
        EXPECT_TRUE(w->BTNUpload->isEnabled());
        EXPECT_FALSE(w->BTNStop->isEnabled());
        EXPECT_EQ(w->TXTResponse->Text(), c.status);
        EXPECT_EQ(LeftParts(QStringLiteral("127.0.0.1"), script.server.port(), QString()).Load(), c.left);
        boxes.clear();
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(WNDFTPUpload::hasInstance());
        EXPECT_EQ(boxes, QStringList()) << "nothing is still being published";
    }
}

// During a long store on a slow link the status names the file being sent, not the last one passed over,
// and both bars move with its bytes.
TEST_F(PublishRunTest, TheStatusDuringALongStoreNamesTheFileAndItsBarMoves)
{
    if (!Vsftpd::available())
        GTEST_SKIP() << "vsftpd is not installed";
    Vsftpd server({}, {}, QStringLiteral("anon_max_rate=262144\n"));
    ASSERT_TRUE(server.started());
    PublishSite site;
    const QString remote = remoteSite(server);
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.site()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    ASSERT_TRUE(upload(w)) << dump().toStdString();

    // Published once: the next run passes over every file but the big one.
    site.write(QStringLiteral("sub/big.bin"), QByteArray(8 * 1024 * 1024, 's'));
    w = openWindow(platform::FolderItem(site.site()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(server.port()), QString(), QString(), remote);
    QStringList shown;
    QObject::connect(w->mySocket, &FTPSync::updateStatus, w, [&](const QString &text) { shown << text; });
    click(w->BTNUpload);
    const QString part = remote + QStringLiteral("/sub/.big.bin.orvanta-part");
    ASSERT_TRUE(waitUntil([&] { return QFileInfo(part).size() > 0 && w->PBCurrentFile->value() > 0; }, 30000))
        << w->TXTResponse->Text().toStdString();
    EXPECT_FALSE(shown.filter(QStringLiteral("Skipping file...: ")).isEmpty()) << shown.join(u'\n').toStdString();
    EXPECT_EQ(w->TXTResponse->Text(), QStringLiteral("Uploading file: ") + remote + QStringLiteral("/sub/big.bin"));
    const int at = w->PBCurrentFile->value();
    const qint64 sent = w->BytesSent();
    ASSERT_TRUE(waitUntil([&] { return w->PBCurrentFile->value() > at; }, 30000)) << "the file's bar moves";
    EXPECT_GT(w->BytesSent(), sent) << "so does the site's";
    EXPECT_LT(w->PBCurrentFile->value(), w->PBCurrentFile->maximum());
    EXPECT_EQ(w->TXTResponse->Text(), QStringLiteral("Uploading file: ") + remote + QStringLiteral("/sub/big.bin"));
    QSignalSpy done(w->mySocket, &FTPSync::done);
    click(w->BTNStop);
    ASSERT_TRUE(done.wait(30000));
}

namespace {

void writeSiteFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

// A store that never ends names its step and file, however it ends: the server silent after the data
// (the step's time-out, its timer's call made at once) or a data port nobody listens on (at once, with
// the box that says what to change, and no other box). Neither quotes a stale reply of the server's, and a
// temporary file the server may hold is named as left.
TEST_F(PublishRunTest, AStoreThatNeverEndsNamesItsStepAndEndsTheRun)
{
    const QString storing = QStringLiteral("storing \"a.html\" in the folder /pub");
    const QString tail = QStringLiteral(" 0 of 1 file was sent. A temporary file stays on the server until the next publish to this account "
                                        "deletes it.");
    enum class Fault { SilentAfterTheData, DeadDataPort };
    for (const Fault fault : {Fault::SilentAfterTheData, Fault::DeadDataPort}) {
        SCOPED_TRACE(fault == Fault::SilentAfterTheData ? "silent after the data" : "a dead data port");
        Script script;
        testsupport::RefusingPort refusing;
        QTemporaryDir site;
        writeSiteFile(site.filePath(QStringLiteral("a.html")), QByteArray(5000, 'a'));
        bool walking = false;
        script.other = [&](const QByteArray &line) {
            walking = walking || line.startsWith("MKD");
            if (fault == Fault::DeadDataPort && walking && line == "PASV")
                return FtpAnswer::lines(pasv(refusing.port()));
            if (line.startsWith("STOR .a.html"))
                script.answerStores = false;
            return FtpAnswer();
        };
        boxes.clear();
        WNDFTPUpload *w = openWindow(platform::FolderItem(site.path()));
        typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(script.server.port()), QString(), QString(), QStringLiteral("/pub"));
        QSignalSpy ended(w->mySocket, &FTPSync::runDisconnected);
        click(w->BTNUpload);
        if (fault == Fault::SilentAfterTheData) {
            // All the bytes are there and the server says nothing: the step's time-out comes.
            ASSERT_TRUE(waitUntil([&] { return script.sizes.value(".a.html.orvanta-part") == 5000 && script.accepted
                                               && script.accepted->state() == QAbstractSocket::UnconnectedState; }, 15000))
                << script.server.commands().join('|').toStdString();
            w->mySocket->TimesUp();
            ASSERT_EQ(ended.size(), 1);
            EXPECT_EQ(w->TXTResponse->Text(),
                      QStringLiteral("Publishing stopped: Timed out while %1: the server did not answer within 120 seconds. Check your "
                                     "internet connection then press the upload button to restart where publishing stopped.")
                              .arg(storing)
                          + tail);
            EXPECT_EQ(boxes, QStringList());
        } else {
            ASSERT_TRUE(ended.wait(15000)) << "long before the step's time-out";
            const QString status = w->TXTResponse->Text();
            EXPECT_TRUE(status.startsWith(QStringLiteral("Publishing stopped: No data connection to port %1 could be opened while %2: ")
                                              .arg(refusing.port())
                                              .arg(storing)))
                << status.toStdString();
            EXPECT_TRUE(status.endsWith(tail)) << status.toStdString();
            EXPECT_EQ(boxes, QStringList{QStringLiteral("Publishing error")});
        }
        EXPECT_FALSE(w->mySocket->IsRunning());
        EXPECT_TRUE(w->BTNUpload->isEnabled());
        EXPECT_EQ(LeftParts(QStringLiteral("127.0.0.1"), script.server.port(), QString()).Load(),
                  QStringList{QStringLiteral("/pub/.a.html.orvanta-part")});
        closeWindow();
    }
}

// A server that will not rename over a file: the live page is renamed aside, the new copy in, then the old
// one deleted; the page is never deleted first. A 421 between the two renames says which page is missing,
// and the next login puts it back from its complete new copy before anything else.
TEST_F(PublishRunTest, OnAServerThatWillNotRenameOverAFileTheLivePageIsKeptOrPutBack)
{
    Script script;
    QSet<QByteArray> files{"/pub/p3.html"};
    QByteArray from;
    bool cut = true;
    const auto absolute = [&](const QByteArray &name) { return name.startsWith('/') ? name : script.cwd + '/' + name; };
    script.other = [&](const QByteArray &line) {
        const QByteArray argument = line.mid(line.indexOf(' ') + 1);
        if (line.startsWith("STOR "))
            files.insert(absolute(argument));
        if (line.startsWith("SIZE ") && !files.contains(absolute(argument)))
            return FtpAnswer::lines("550 No such file\r\n");
        if (line.startsWith("SIZE ") && !script.sizes.contains(argument.mid(argument.lastIndexOf('/') + 1)))
            return FtpAnswer::lines("213 10\r\n");
        if (line.startsWith("RNFR ")) {
            from = absolute(argument);
            return FtpAnswer::lines(files.contains(from) ? "350 Ready\r\n" : "550 No such file\r\n");
        }
        if (line.startsWith("RNTO ")) {
            const QByteArray to = absolute(argument);
            if (files.contains(to) || !files.contains(from))
                return FtpAnswer::lines("550 Rename failed\r\n");
            if (cut && to == "/pub/p3.html")
                return FtpAnswer{{"421 Closing down.\r\n"}, false, true};
            files.remove(from);
            files.insert(to);
            return FtpAnswer::lines("250 Renamed\r\n");
        }
        if (line.startsWith("DELE "))
            return FtpAnswer::lines(files.remove(absolute(argument)) ? "250 Deleted\r\n" : "550 No such file\r\n");
        return FtpAnswer();
    };
    QTemporaryDir site;
    writeSiteFile(site.filePath(QStringLiteral("p3.html")), "<p>new p3</p>");
    const QByteArray aside = "/pub/.p3.html.orvanta-live.orvanta-part";
    const QByteArray part = "/pub/.p3.html.orvanta-part";

    WNDFTPUpload *w = openWindow(platform::FolderItem(site.path()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(script.server.port()), QString(), QString(), QStringLiteral("/pub"));
    QSignalSpy ended(w->mySocket, &FTPSync::runDisconnected);
    click(w->BTNUpload);
    ASSERT_TRUE(ended.wait(15000)) << script.server.commands().join('|').toStdString();
    EXPECT_FALSE(script.server.commands().contains("DELE /pub/p3.html")) << "the live page is never deleted";
    const auto pages = [&] {
        QSet<QByteArray> out = files;
        out.removeIf([](const QByteArray &name) { return name.startsWith("/pub/.wd"); }); // the clock probe's
        return out;
    };
    EXPECT_EQ(pages(), (QSet<QByteArray>{aside, part})) << "both copies whole on the server";
    EXPECT_EQ(w->TXTResponse->Text(),
              QStringLiteral("Publishing stopped: The server closed the session while putting the uploaded copy of \"p3.html\" in place in "
                             "the folder /pub: 421 Closing down. 0 of 1 file was sent. A temporary file stays on the server until the next "
                             "publish to this account deletes it. The page /pub/p3.html is missing on the server until the next publish "
                             "to this account puts it back."));
    closeWindow();

    cut = false;
    const qsizetype before = script.server.commands().size();
    w = openWindow(platform::FolderItem(site.path()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(script.server.port()), QString(), QString(), QStringLiteral("/pub"));
    ASSERT_TRUE(upload(w)) << dump().toStdString();
    const QList<QByteArray> after = script.server.commands().mid(before);
    const qsizetype listed = after.indexOf("LIST");
    const qsizetype putBack = after.indexOf("RNTO /pub/p3.html");
    ASSERT_GE(putBack, 0) << after.join('|').toStdString();
    EXPECT_LT(putBack, listed) << "put back before the publishing folder is listed";
    EXPECT_EQ(after.at(putBack - 1), "RNFR " + part) << "from the complete new copy";
    EXPECT_TRUE(statuses.contains(QStringLiteral("Putting back a page an earlier run left missing: /pub/p3.html"))) << dump().toStdString();
    // The run itself: the live copy aside, the new one in, the old one deleted.
    const QList<QByteArray> run = after.mid(listed);
    const qsizetype moved = run.indexOf("RNTO " + aside);
    ASSERT_GE(moved, 0) << run.join('|').toStdString();
    EXPECT_EQ(run.mid(moved - 1, 5), (QList<QByteArray>{"RNFR /pub/p3.html", "RNTO " + aside, "RNFR " + part, "RNTO /pub/p3.html",
                                                        "DELE " + aside}));
    EXPECT_FALSE(after.contains("DELE /pub/p3.html"));
    EXPECT_EQ(pages(), QSet<QByteArray>{"/pub/p3.html"});
    EXPECT_EQ(LeftParts(QStringLiteral("127.0.0.1"), script.server.port(), QString()).Load(), QStringList());
}

// Over a slow link (a server that reads 20 KB a second) the bars show what left the machine, not what the
// kernel queued: never far ahead of the bytes the server has read.
TEST_F(PublishRunTest, TheBarsFollowWhatTheServerTookOnASlowLink)
{
    Script script;
    script.readRate = 20 * 1024;
    QTemporaryDir site;
    const qint64 size = 3470 * 1024;
    writeSiteFile(site.filePath(QStringLiteral("big.bin")), QByteArray(size, 'b'));
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.path()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(script.server.port()), QString(), QString(), QStringLiteral("/pub"));
    click(w->BTNUpload);
    const QByteArray part = ".big.bin.orvanta-part";
    ASSERT_TRUE(waitUntil([&] { return script.sizes.value(part) >= 100 * 1024; }, 30000)) << w->TXTResponse->Text().toStdString();
    const auto shown = [](const QProgressBar *bar, qint64 of) { return bar->maximum() > 0 ? of * bar->value() / bar->maximum() : 0; };
    const qint64 taken = script.sizes.value(part);
    // What the server's kernel holds unread on its side comes on top: a fraction of the file, not most of it.
    const qint64 slack = 512 * 1024;
    EXPECT_LE(shown(w->PBCurrentFile, size), taken + slack) << taken;
    EXPECT_LE(w->BytesSent(), taken + slack) << taken;
    EXPECT_GT(w->BytesSent(), 0);
    QSignalSpy done(w->mySocket, &FTPSync::done);
    click(w->BTNStop);
    ASSERT_TRUE(done.wait(30000));
}

// A part whose remote folders have long non-ASCII names: the account's list holds what was written,
// whole, so the part of a store under way when the process is killed is named there, and the next login
// deletes it. The list of 32 such names was written larger than its reader takes, and read as empty.
TEST_F(PublishRunTest, APartAKilledRunLeftUnderLongNonAsciiFoldersIsDeletedAtTheNextLogin)
{
    static constexpr const char *kChild = "ORVANTA_KILLED_PUBLISH"; // the port, the site and the data folder
    if (qEnvironmentVariableIsSet(kChild)) {
        // The run that is killed: its account's list in the data folder of the test that kills it.
        const QStringList given = qEnvironmentVariable(kChild).split(u'\n');
        ASSERT_EQ(given.size(), 3);
        qputenv("XDG_DATA_HOME", given.at(2).toUtf8());
        WNDFTPUpload *w = openWindow(platform::FolderItem(given.at(1)));
        typeAccount(w, QStringLiteral("127.0.0.1:") + given.at(0), QString(), QString(), QStringLiteral("/pub"));
        click(w->BTNUpload);
        waitUntil([] { return false; }, 120000);
        return;
    }
    Script script;
    QTemporaryDir site;
    QString deep;
    for (int i = 0; i < 11; ++i)
        deep += u'/' + QStringLiteral("日本ü").repeated(10);
    for (int i = 0; i < 32; ++i)
        writeSiteFile(site.path() + deep + QStringLiteral("/p%1.html").arg(i, 2, 10, QLatin1Char('0')), "<p>page</p>");
    // The first store in the deep folder never ends.
    QByteArray stalled;
    script.other = [&](const QByteArray &line) {
        if (stalled.isEmpty() && line.startsWith("STOR .p")) {
            stalled = line.mid(5);
            script.answerStores = false;
        }
        return FtpAnswer();
    };
    QProcess killed;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChild), QStringList{QString::number(script.server.port()), site.path(), home.dataPath()}.join(u'\n'));
    killed.setProcessEnvironment(environment);
    killed.setProcessChannelMode(QProcess::MergedChannels);
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    killed.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))});
    ASSERT_TRUE(waitUntil([&] { return !stalled.isEmpty(); }, 60000)) << script.server.commands().join('|').toStdString();
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    const QString part = QStringLiteral("/pub") + deep + u'/' + QString::fromUtf8(stalled);
    const LeftParts kept(QStringLiteral("127.0.0.1"), script.server.port(), QString());
    EXPECT_LE(QFileInfo(kept.Path()).size(), LeftParts::kMaxBytes);
    EXPECT_TRUE(kept.Load().contains(part)) << QFileInfo(kept.Path()).size();
    // Its data connection gone too, so that no late 226 reaches the next session.
    ASSERT_TRUE(waitUntil([&] { return !script.accepted || script.accepted->state() == QAbstractSocket::UnconnectedState; }, 15000));

    script.other = {};
    script.answerStores = true;
    const qsizetype before = script.server.commands().size();
    WNDFTPUpload *w = openWindow(platform::FolderItem(site.path()));
    typeAccount(w, QStringLiteral("127.0.0.1:%1").arg(script.server.port()), QString(), QString(), QStringLiteral("/pub"));
    ASSERT_TRUE(upload(w)) << dump().toStdString();
    const QList<QByteArray> after = script.server.commands().mid(before);
    const qsizetype deleted = after.indexOf("DELE " + part.toUtf8());
    ASSERT_GE(deleted, 0) << after.join('|').toStdString();
    EXPECT_LT(deleted, after.indexOf("LIST"));
    EXPECT_EQ(kept.Load(), QStringList());
}

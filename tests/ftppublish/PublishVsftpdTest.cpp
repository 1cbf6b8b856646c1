#include "PublishSite.h"

#include <ftp/FTPCertificateTrust.h>
#include <ftp/publish/FTPSync.h>
#include <ftp/publish/PublishRecord.h>
#include <ftp/publish/PublishRules.h>

#include <platform/Dialogs.h>

#include <tests/support/TempHome.h>
#include <tests/support/Vsftpd.h>

#include <QDirIterator>
#include <QTimer>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>

using testsupport::Vsftpd;
using testsupport::waitUntil;

namespace {

struct PublishRun {
    FTPSync sync;
    QStringList statuses;
    bool ended = false;
    bool finished = false;
    qint64 progress = 0;

    PublishRun()
    {
        QObject::connect(&sync, &FTPSync::updateStatus, [this](const QString &s) {
            statuses << s;
            if (s.startsWith(QLatin1String("Protocol Error: ")))
                ended = true;
        });
        QObject::connect(&sync, &FTPSync::done, [this](bool f) {
            finished = f;
            ended = true;
        });
        QObject::connect(&sync, &FTPSync::updateProgress, [this](qint64 b) { progress += b; });
        QObject::connect(&sync, &FTPSync::publishLoginFailed, [this] { ended = true; });
        QObject::connect(&sync, &FTPSync::runDisconnected, [this] { ended = true; });
        sync.SetPreventPublishFile([](const platform::FolderItem &file, const FTPListItem &remote) { return PublishRules::ShouldSkip(file, &remote); });
    }

    // vsftpd runs without a chroot: remote paths are the server folder's own.
    bool publish(const Vsftpd &server, const QString &site)
    {
        ended = finished = false;
        statuses.clear();
        progress = 0;
        sync.SyncFolders(server.rootPath() + QStringLiteral("/site"), platform::FolderItem(site), QStringLiteral("127.0.0.1"), QString(),
                         QString(), false, server.port());
        return waitUntil([&] { return ended; }, 60000) && finished;
    }
};

// The commands the server logged since `from` bytes of its log, as "VERB argument".
QStringList commands(const QByteArray &log, qsizetype from = 0)
{
    QStringList out;
    static const QRegularExpression line(QStringLiteral("FTP command: Client \"[^\"]*\", \"([^\"]*)\""));
    auto it = line.globalMatch(QString::fromUtf8(log.mid(from)));
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

QStringList partFiles(const QString &root)
{
    QStringList parts;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        if (it.next().endsWith(QLatin1String(".orvanta-part")))
            parts << it.filePath();
    return parts;
}

class PublishVsftpdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!Vsftpd::available())
            GTEST_SKIP() << "vsftpd is not installed";
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &r) {
            boxes << r.message;
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
    }
    void TearDown() override { platform::Dialogs::setTestResponder({}); }
    QStringList boxes;
    TempHome home; // what a cut run keeps for the account's next login
};

} // namespace

TEST_F(PublishVsftpdTest, PublishesTheSiteThenOnlyTheMarker)
{
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    PublishRun run;
    ASSERT_TRUE(run.publish(server, site.site())) << run.statuses.join(u'\n').toStdString() << boxes.join(u'\n').toStdString();
    const QString remote = server.rootPath() + QStringLiteral("/site");
    EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
    EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/.DS_Store")));
    EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/link")));
    EXPECT_TRUE(QFileInfo(remote + QStringLiteral("/empty")).isDir());
    EXPECT_EQ(partFiles(server.rootPath()), QStringList());
    EXPECT_TRUE(run.statuses.contains(QStringLiteral("Link left out: ") + site.site() + QStringLiteral("/link")));
    QFile underscore(remote + QStringLiteral("/_notes.html"));
    ASSERT_TRUE(underscore.open(QIODevice::ReadOnly));
    EXPECT_EQ(underscore.readAll(), QByteArray("<p>the real underscore page</p>\n")) << "the leading-space page never lands on _notes.html";
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();

    EXPECT_EQ(run.progress, PublishRules::LogicalSize(platform::FolderItem(site.site()))) << "uploaded bytes";
    const QStringList first = commands(server.log());
    EXPECT_TRUE(first.contains(QStringLiteral("RNTO ") + remote + QStringLiteral("/ notes.html"))) << first.join(u'\n').toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("RNTO ") + remote + QStringLiteral("/sub/page.html")));
    for (const QString &c : first) {
        if (c.startsWith(QLatin1String("STOR ")) && !c.startsWith(QLatin1String("STOR .wd"))) {
            EXPECT_TRUE(c.endsWith(QLatin1String(".orvanta-part"))) << c.toStdString();
        }
    }

    // A second run stores the marker only.
    const qsizetype mark = server.log().size();
    ASSERT_TRUE(run.publish(server, site.site())) << run.statuses.join(u'\n').toStdString();
    QStringList stores;
    for (const QString &c : commands(server.log(), mark))
        if (c.startsWith(QLatin1String("STOR ")) || c.startsWith(QLatin1String("RNTO ")))
            stores << c;
    ASSERT_EQ(stores.size(), 1) << stores.join(u'\n').toStdString();
    EXPECT_TRUE(stores[0].startsWith(QLatin1String("STOR .wd")));
    EXPECT_GT(run.progress, 0) << "skipped files advance the bar";
    EXPECT_EQ(run.progress, PublishRules::LogicalSize(platform::FolderItem(site.site())));
}

// Files go up from inside their folder: one CWD (and its PWD) per folder of the site, not a CWD there and
// back for each file.
TEST_F(PublishVsftpdTest, EachFolderIsEnteredOnce)
{
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    PublishRun run;
    ASSERT_TRUE(run.publish(server, site.site()));
    QStringList entered;
    for (const QString &c : commands(server.log()))
        if (c.startsWith(QLatin1String("CWD ")))
            entered << c;
    // The publishing folder (its listing, the marker's, its files), sub and sub/deeper; empty/ has no file.
    // Once a folder's walk is over, sub and the publishing folder are entered again for the listing of what
    // was sent into them (sub/deeper is listed from inside).
    EXPECT_LE(entered.size(), 7) << entered.join(u'\n').toStdString();
    EXPECT_EQ(entered.filter(QStringLiteral("/sub/deeper")).size(), 1) << entered.join(u'\n').toStdString();
}

TEST_F(PublishVsftpdTest, PublishEntireSiteListsNoExistingFolder)
{
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    PublishRun run;
    ASSERT_TRUE(run.publish(server, site.site()));
    const qsizetype mark = server.log().size();
    run.sync.doPublishAllFiles = true;
    ASSERT_TRUE(run.publish(server, site.site()));
    int lists = 0;
    for (const QString &c : commands(server.log(), mark))
        lists += c.startsWith(QLatin1String("LIST")) ? 1 : 0;
    // The publishing folder's own listing and the marker's, and after the uploads one listing of each folder
    // that files went into (the publishing folder, sub, sub/deeper: what was sent, as the server lists it):
    // no folder of the site is listed to compare.
    EXPECT_EQ(lists, 5);
    EXPECT_EQ(treeDifference(site.site(), server.rootPath() + QStringLiteral("/site")).toStdString(), std::string());
}

TEST_F(PublishVsftpdTest, AStalePartIsReplacedAndTheRealNameKeptUntilTheRename)
{
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    QFile stale(server.rootPath() + QStringLiteral("/site/.index.html.orvanta-part"));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("half a page from a cut run");
    stale.close();
    PublishRun run;
    ASSERT_TRUE(run.publish(server, site.site()));
    EXPECT_EQ(treeDifference(site.site(), server.rootPath() + QStringLiteral("/site")).toStdString(), std::string());
    EXPECT_EQ(partFiles(server.rootPath()), QStringList());
}

// A cut run leaves the real name as it was: an older copy keeps its bytes, a new file is absent. A
// rerun makes the trees equal and leaves no part behind.
TEST_F(PublishVsftpdTest, ACutUploadNeverLeavesAHalfFileUnderItsRealName)
{
    for (const bool killSession : {false, true}) {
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

        PublishRun run;
        bool cut = false;
        QObject::connect(&run.sync, &FTPSync::updateProgress, [&] {
            if (cut || run.progress < 4 * 1024 * 1024)
                return;
            cut = true;
            if (killSession) {
                for (qint64 id : server.sessionProcesses())
                    ::kill(static_cast<pid_t>(id), SIGKILL);
            } else {
                run.sync.DisconnectFromServer();  // Stop
            }
        });
        bool gone = false;
        QObject::connect(&run.sync, &FTPSocket::disconnected, [&] { gone = true; });
        run.sync.SyncFolders(remote, platform::FolderItem(site.site()), QStringLiteral("127.0.0.1"), QString(), QString(), false, server.port());
        ASSERT_TRUE(waitUntil([&] { return gone || run.ended; }, 60000)) << killSession;
        ASSERT_TRUE(cut) << killSession;
        EXPECT_FALSE(run.finished);
        QFile kept(remote + QStringLiteral("/sub/big2.bin"));
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << killSession;
        EXPECT_EQ(kept.readAll(), QByteArray("the old bytes")) << killSession;
        kept.close();
        EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/big.bin")) && QFile(remote + QStringLiteral("/big.bin")).size() != big.size())
            << killSession;

        PublishRun again;
        ASSERT_TRUE(again.publish(server, site.site())) << again.statuses.join(u'\n').toStdString();
        EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string()) << killSession;
        EXPECT_EQ(partFiles(server.rootPath()), QStringList()) << killSession;
    }
}

// Stop at each phase of a run ends it with done(false), leaves neither the clock probe's marker nor a part on
// the server, and ends the session (QUIT once logged in); the queue counts the files that went up.
TEST_F(PublishVsftpdTest, StopAtAnyPhaseLeavesNothingTemporaryBehind)
{
    enum class When { Connecting, ClockProbe, Storing };
    const struct {
        const char *what;
        When when;
    } cases[] = {{"while connecting", When::Connecting}, {"during the clock probe", When::ClockProbe}, {"during a store", When::Storing}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Vsftpd server({}, {}, QStringLiteral("anon_max_rate=262144\n"));
        ASSERT_TRUE(server.started());
        PublishSite site;
        site.write(QStringLiteral("big.bin"), QByteArray(4 * 1024 * 1024, 'b'));
        site.ageAll();
        const QString remote = server.rootPath() + QStringLiteral("/site");
        QDir(server.rootPath()).mkpath(QStringLiteral("site"));
        PublishRun run;
        bool stopped = false;
        auto stop = [&] {
            if (!stopped) {
                stopped = true;
                run.sync.Stop();
            }
        };
        // The first listing's handler has just started the clock probe.
        QObject::connect(&run.sync, &FTPSocket::listReceived, &run.sync, [&] {
            if (c.when == When::ClockProbe)
                stop();
        });
        QObject::connect(&run.sync, &FTPSync::updateProgress, &run.sync, [&] {
            if (c.when == When::Storing && !partFiles(server.rootPath()).isEmpty())
                stop();
        });
        run.sync.SyncFolders(remote, platform::FolderItem(site.site()), QStringLiteral("127.0.0.1"), QString(), QString(), false, server.port());
        if (c.when == When::Connecting)
            stop();
        ASSERT_TRUE(waitUntil([&] { return run.ended; }, 30000)) << run.statuses.join(u'\n').toStdString();
        EXPECT_TRUE(stopped);
        EXPECT_FALSE(run.finished);
        EXPECT_TRUE(run.sync.Stopped());
        EXPECT_FALSE(run.sync.IsRunning());
        EXPECT_EQ(partFiles(server.rootPath()), QStringList());
        EXPECT_EQ(QDir(remote).entryList({QStringLiteral(".wd*")}, QDir::Files | QDir::Hidden), QStringList()) << "the marker is deleted";
        EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/big.bin")));
        if (c.when == When::Connecting) {
            EXPECT_FALSE(commands(server.log()).contains(QStringLiteral("USER anonymous"))) << "no login goes on";
        } else {
            EXPECT_TRUE(waitUntil([&] { return commands(server.log()).contains(QStringLiteral("QUIT")); }, 10000));
        }
        const qsizetype renamed = commands(server.log()).filter(QRegularExpression(QStringLiteral("^RNTO "))).size();
        EXPECT_EQ(run.sync.Queue() ? run.sync.Queue()->SentFiles() : 0, renamed);
        EXPECT_EQ(c.when == When::Storing, renamed > 0 || run.sync.Queue() != nullptr);
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'\n').toStdString();
    }
}

// Over FTPS with a self-signed certificate: Cancel at the trust prompt sends no USER; Trust publishes.
TEST_F(PublishVsftpdTest, TrustPromptGuardsTheLogin)
{
    const auto cert = Vsftpd::certificate();
    if (!cert.valid)
        GTEST_SKIP() << "openssl could not make a certificate";
    for (const bool trust : {false, true}) {
        Vsftpd server(cert.certFile, cert.keyFile);
        ASSERT_TRUE(server.started());
        FTPCertificateTrust::Forget(QStringLiteral("127.0.0.1"), server.port());
        int asked = 0;
        platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &r) {
            if (r.actionCaption == QLatin1String("Trust"))
                ++asked;
            return platform::Dialogs::Response{trust ? platform::Dialogs::Button::Action : platform::Dialogs::Button::Cancel, {}};
        });
        PublishSite site;
        const QString remote = server.rootPath() + QStringLiteral("/site");
        QDir(server.rootPath()).mkpath(QStringLiteral("site"));
        PublishRun run;
        run.sync.SyncFolders(remote, platform::FolderItem(site.site()), QStringLiteral("127.0.0.1"), QString(), QString(), true, server.port());
        ASSERT_TRUE(waitUntil([&] { return run.ended; }, 60000)) << trust;
        EXPECT_EQ(asked, 1) << trust;
        bool sentUser = false;
        for (const QString &c : commands(server.log()))
            sentUser = sentUser || c.startsWith(QLatin1String("USER"));
        EXPECT_EQ(sentUser, trust);
        EXPECT_EQ(run.finished, trust) << run.statuses.join(u'\n').toStdString();
        if (trust) {
            EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
        }
        FTPCertificateTrust::Forget(QStringLiteral("127.0.0.1"), server.port());
    }
}

// A named pipe among the site's files is not read (opening it would wait for a writer for ever): it is left
// out with its reason, and the rest of the site goes up.
TEST_F(PublishVsftpdTest, ANamedPipeInTheSiteIsLeftOutAndTheRunFinishes)
{
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    const QString pipe = site.site() + QStringLiteral("/sub/feed.html");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    PublishRun run;
    ASSERT_TRUE(run.publish(server, site.site())) << run.statuses.join(u'\n').toStdString() << boxes.join(u'\n').toStdString();
    EXPECT_TRUE(run.statuses.contains(QStringLiteral("File left out: ") + pipe
                                      + QStringLiteral(": it is not a regular file (a named pipe, a device or a socket)")))
        << run.statuses.join(u'\n').toStdString();
    const QString remote = server.rootPath() + QStringLiteral("/site");
    EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/sub/feed.html")));
    ASSERT_TRUE(QFile::remove(pipe));
    EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
    EXPECT_EQ(partFiles(server.rootPath()), QStringList());
}

// Files dated ahead of the server's clock always list older than their local copies, as a file sent within
// the minute of its change does: only the record keeps them. Each is asked about (MDTM) just after its upload
// and at the next run; that run coming after the file's minute on the server, its listing vouches for it and
// later runs ask nothing, until the file changes on either side. The record is told the upload's reply came
// a minute and more before it did, as if the next run came that much later.
TEST_F(PublishVsftpdTest, ARecordedFileIsAskedAboutOnceAfterItsMinute)
{
    Vsftpd server;
    ASSERT_TRUE(server.started());
    PublishSite site;
    const QString remote = server.rootPath() + QStringLiteral("/site");
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    const QStringList ahead = {QStringLiteral("ahead.html"), QStringLiteral("sub/ahead.css"), QStringLiteral("sub/deeper/ahead.js")};
    QStringList asked;
    for (const QString &name : ahead) {
        site.write(name, "<p>recorded</p>\n");
        const struct timespec times[2] = {{0, UTIME_OMIT}, {static_cast<time_t>(QDateTime::currentSecsSinceEpoch() + 24 * 3600), 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(site.site() + u'/' + name).constData(), times, 0), 0);
        asked << QStringLiteral("MDTM ") + remote + u'/' + name;
    }
    asked.sort();
    const std::string askedAll = asked.join(u'\n').toStdString();
    PublishRun run;
    PublishRecord record;
    run.sync.SetRecordedTime([&](const platform::FolderItem &file, const FTPListItem &listed) { return record.KeptCopy(file, listed); });
    run.sync.SetFilePublished([&](PublishedFile sent) {
        sent.serverTimeAnsweredMs -= 65000;
        record.Remember(sent);
    });
    run.sync.SetServerTimeConfirmed([&](const ConfirmedCopy &copy) { record.Confirmed(copy); });
    const qint64 files = PublishRules::Measure(platform::FolderItem(site.site())).files;
    // One run: its commands of one verb, sorted, a line each.
    const auto publish = [&](const char *verb) {
        const qsizetype mark = server.log().size();
        EXPECT_TRUE(run.publish(server, site.site())) << run.statuses.join(u'\n').toStdString() << boxes.join(u'\n').toStdString();
        QStringList out;
        for (const QString &c : commands(server.log(), mark))
            if (c.startsWith(QLatin1String(verb)))
                out << c;
        out.sort();
        return out.join(u'\n').toStdString();
    };
    const auto renamed = [&](const QStringList &names) {
        QStringList out;
        for (const QString &name : names)
            out << QStringLiteral("RNTO ") + remote + u'/' + name;
        out.sort();
        return out.join(u'\n').toStdString();
    };

    EXPECT_EQ(publish("MDTM "), askedAll) << "the aged files list newer than their copies: never asked about";
    EXPECT_EQ(publish("MDTM "), askedAll);
    EXPECT_EQ(run.sync.Queue()->SkippedFiles(), files) << "left out after MDTM, counted as up to date";
    for (int again = 0; again < 2; ++again) {
        SCOPED_TRACE(again);
        EXPECT_EQ(publish("MDTM "), std::string());
        EXPECT_EQ(run.sync.Queue()->SentFiles(), 0);
        EXPECT_EQ(run.sync.Queue()->SkippedFiles(), files);
    }

    // A same-size local edit with its modification time restored, and another size on the server.
    const QString local = site.site() + QStringLiteral("/ahead.html");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(local).constData(), &before), 0);
    site.write(QStringLiteral("ahead.html"), "<p>rewrites</p>\n"); // the size sent
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(local).constData(), times, 0), 0);
    QFile other(remote + QStringLiteral("/sub/ahead.css"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("another client's copy\n");
    other.close();
    EXPECT_EQ(publish("RNTO "), renamed({QStringLiteral("ahead.html"), QStringLiteral("sub/ahead.css")}));
    EXPECT_EQ(treeDifference(site.site(), remote).toStdString(), std::string());
    EXPECT_EQ(publish("RNTO "), std::string());
}

// On a slow link the buffers hold much of a file on its way: a Stop resets the store's data connection, so
// the server stops reading at once (426) instead of draining the buffers for longer than the stop's grace,
// and the temporary file is deleted in the same session.
TEST_F(PublishVsftpdTest, StopOnASlowLinkEndsTheStoreAndDeletesItsPart)
{
    // 80 kB/s: the page takes 15 s, half again the stop's grace; the server's own buffer, read after the reset, 2 s.
    Vsftpd server({}, {}, QStringLiteral("anon_max_rate=80000\n"));
    ASSERT_TRUE(server.started());
    PublishSite site;
    site.write(QStringLiteral("big.html"), QByteArray(1200 * 1000, 'b'));
    site.ageAll();
    const QString remote = server.rootPath() + QStringLiteral("/site");
    QDir(server.rootPath()).mkpath(QStringLiteral("site"));
    PublishRun run;
    QTimer stop;
    stop.setSingleShot(true);
    QObject::connect(&stop, &QTimer::timeout, [&] { run.sync.Stop(); });
    // 1 s into the store: the whole page may be in the buffers by then, most of it not yet read.
    bool storing = false;
    QObject::connect(&run.sync, &FTPSync::updateProgress, &run.sync, [&] {
        if (!storing) {
            storing = true;
            stop.start(1000);
        }
    });
    run.sync.SyncFolders(remote, platform::FolderItem(site.site()), QStringLiteral("127.0.0.1"), QString(), QString(), false, server.port());
    ASSERT_TRUE(waitUntil([&] { return run.ended; }, 60000)) << run.statuses.join(u'\n').toStdString();
    EXPECT_TRUE(run.sync.Stopped());
    EXPECT_EQ(partFiles(server.rootPath()), QStringList());
    EXPECT_FALSE(QFile::exists(remote + QStringLiteral("/big.html")));
    const QStringList sent = commands(server.log());
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^USER "))).size(), 1) << "deleted in the run's own session";
    EXPECT_TRUE(sent.contains(QStringLiteral("DELE ") + remote + QStringLiteral("/.big.html.orvanta-part"))) << sent.join(u'\n').toStdString();
    EXPECT_TRUE(server.log().contains("426 ")) << "the server's read failed, not drained";
    EXPECT_TRUE(run.statuses.contains(QStringLiteral("Deleting temporary file: ") + remote + QStringLiteral("/.big.html.orvanta-part")));
    EXPECT_TRUE(waitUntil([&] { return commands(server.log()).contains(QStringLiteral("QUIT")); }, 10000));
    EXPECT_TRUE(run.sync.LeftOnServer().isEmpty());
}

// The FTP mirror queue on a logged-in socket: against vsftpd, whose mirror must equal lftp's of the same
// tree, and against a scripted tree for what a real server will not do on demand (a refused root, one
// refused file, hostile names, a folder that leads back to one listed already).
#include <tests/support/FakeFtpTree.h>

#include <tests/ftp/FtpSession.h>
#include <tests/support/TempHome.h>
#include <tests/support/Vsftpd.h>

#include <acquire/DownloadQueue.h>
#include <analysis/mAnalyze.h>
#include <foundation/Preferences.h>
#include <foundation/messenger.h>
#include <ftp/publish/FTPSync.h>
#include <ftp/publish/PublishRules.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

#include <sys/stat.h>

using testsupport::FakeFtpTree;
using testsupport::waitUntil;

namespace {

// Stands in for the application's message receiver: a test reads back what the queue reported and
// in which order.
struct Recorder : messenger {
    QStringList messages;
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        // Each message becomes one "name|value" line. A value with no text form leaves the part
        // after the bar empty, so the entry is then just "reset_progress|", for instance.
        messages << name + u'|' + value.toString();
        return false;
    }
    // The bar after the name makes the name match whole: "Update" would not find a message sent as
    // "Update_FTP". The part may stand anywhere in the line.
    bool has(const QString &name, const QString &part) const
    {
        for (const QString &m : messages)
            if (m.startsWith(name + u'|') && m.contains(part))
                return true;
        return false;
    }
};

// Runs the queue on the session until the socket reports it complete.
bool mirror(FtpSession &s, const std::shared_ptr<DownloadQueue> &queue)
{
    // Completion counts only when the signal carries this very queue, so the end of some other
    // queue on the same socket cannot pass for it.
    bool done = false;
    const auto c = QObject::connect(&s.socket, &FTPSocket::queueCompleted, [&](FTPQueue *q) { done = q == queue.get(); });
    const bool started = s.socket.Perform(std::static_pointer_cast<FTPSequence>(queue));
    // A lost connection ends the wait too, since no completion would follow it; done is then still
    // false and the caller gets false without waiting out the 60 seconds.
    const bool ended = started && waitUntil([&] { return done || !s.socket.IsConnected(); }, 60000);
    // The lambda holds references to locals of this function, so the connection must go before
    // they do; a later signal would write to a dead variable.
    QObject::disconnect(c);
    // True says only that the queue ran to its end. A run with refused files or a refused root is
    // complete as well, so callers ask the queue itself about errors.
    return ended && done;
}

// A failed ASSERT returns from this helper alone: the failure is recorded, but the calling test
// goes on.
void write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing file reads as "<missing>" and an empty one as no bytes, so a comparison tells the two
// apart.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file and folder below the folder, relative, sorted.
QStringList tree(const QString &folder)
{
    QStringList names;
    // Hidden entries are included so that a temporary copy with a leading dot shows up in the
    // comparisons. Links are listed but not entered, which keeps a link to a parent folder from
    // looping. A folder that does not exist gives an empty list.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names << QDir(folder).relativeFilePath(it.next());
    names.sort();
    return names;
}

struct DiffResult {
    int code = -1;
    QString output;
};
// diff -r exits with 0 when both trees hold the same names and bytes and with 1 when they differ;
// the output then names the differences for the failure message.
DiffResult diff(const QString &a, const QString &b)
{
    QProcess p;
    p.start(QStringLiteral("diff"), {QStringLiteral("-r"), a, b});
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// One run of the vsftpd test. The name ends up in the test's own name, so it may hold only
// letters, digits and underscores.
struct Secure {
    bool tls;
    const char *name;
};

class MirrorOnVsftpd : public ::testing::TestWithParam<Secure>
{
};

// A site as hosting leaves it: pages, a hidden .htaccess, binary and CR LF bytes, a file of 0 bytes, an
// empty folder, a name with ":", links back to the folder and its parent, a link out of the tree.
TEST_P(MirrorOnVsftpd, EqualsLftpMirror)
{
    // Both programs are external, so a machine without them skips the test instead of failing it.
    if (!testsupport::Vsftpd::available() || QStandardPaths::findExecutable(QStringLiteral("lftp")).isEmpty())
        GTEST_SKIP() << "vsftpd or lftp missing";
    const testsupport::TestCertificate cert = testsupport::Vsftpd::certificate();
    ASSERT_TRUE(cert.valid);
    testsupport::Vsftpd server(GetParam().tls ? cert.certFile : QString(), GetParam().tls ? cert.keyFile : QString());
    ASSERT_TRUE(server.started());
    const QString site = server.rootPath() + QStringLiteral("/site");
    write(site + QStringLiteral("/index.html"), "<html><body>home</body></html>\n");
    write(site + QStringLiteral("/.htaccess"), "Options -Indexes\n");
    write(site + QStringLiteral("/crlf.txt"), "one\r\ntwo\r\n");
    write(site + QStringLiteral("/zero.txt"), "");
    write(site + QStringLiteral("/a:b.html"), "<p>colon</p>");
    write(site + QStringLiteral("/css/site.css"), "body{margin:0}\r\n");
    write(site + QStringLiteral("/deep/er/still/page.htm"), "<p>deep</p>");
    // 307200 random bytes hold each byte value about 1200 times, among them NUL, CR and LF, so a
    // transfer that converted line ends or stopped at a NUL would change the content.
    QByteArray binary(300 * 1024, '\0');
    for (char &c : binary)
        c = char(QRandomGenerator::global()->bounded(256));
    write(site + QStringLiteral("/img/photo.jpg"), binary);
    // The mirror is expected to leave this folder out, since lftp is run below with
    // --no-empty-dirs and the two trees must be equal.
    QDir(site).mkpath(QStringLiteral("empty"));
    // Followed, this link would lead to /site/loop/loop and on without end, and the one to /etc
    // would copy files from outside the site.
    QFile::link(QStringLiteral("."), site + QStringLiteral("/loop"));
    QFile::link(QStringLiteral(".."), site + QStringLiteral("/css/up"));
    QFile::link(QStringLiteral("/etc"), site + QStringLiteral("/outside"));

    QTemporaryDir work;
    const QString ours = work.filePath(QStringLiteral("ours"));
    const QString theirs = work.filePath(QStringLiteral("theirs"));

    FtpSession s;
    // With explicit TLS the connection is secured before the user name is sent, so the mode and
    // the certificate to check against have to be set before the login.
    s.socket.SetExplicitTLS(GetParam().tls);
    s.socket.SetCertificateAuthorityFile(cert.certFile);
    ASSERT_TRUE(s.login(server.port())) << s.socket.ErrorText().toStdString();
    Recorder recorder;
    auto queue = std::make_shared<DownloadQueue>();
    queue->m = &recorder;
    ASSERT_TRUE(queue->DownloadItems(QStringLiteral("site"), ours)); // relative: vsftpd runs without a chroot
    ASSERT_TRUE(mirror(s, queue)) << recorder.messages.join(u'\n').toStdString();
    EXPECT_FALSE(queue->HasMajorError()) << recorder.messages.join(u'\n').toStdString();
    // The eight are index.html, .htaccess, crlf.txt, zero.txt, a:b.html, site.css, page.htm and
    // photo.jpg; the file of 0 bytes counts, the three links and the empty folder do not.
    EXPECT_EQ(queue->FilesDownloaded(), 8);

    // ssl-force makes lftp fail rather than fall back to a plain login, and ssl-protect-data
    // encrypts the file transfers too. lftp is given no authority for the test certificate, so its
    // check is turned off.
    QString tlsSettings = GetParam().tls ? QStringLiteral("set ftp:ssl-force true; set ftp:ssl-protect-data true; "
                                                          "set ssl:verify-certificate no; ")
                                         : QString();
    QProcess lftp;
    // The list option -a makes the server name hidden files, without which lftp's copy would lack
    // .htaccess. The comma after the user name gives an empty password, so lftp does not stop to
    // ask for one.
    lftp.start(QStringLiteral("lftp"),
               {QStringLiteral("-p"), QString::number(server.port()), QStringLiteral("-e"),
                tlsSettings + QStringLiteral("set ftp:passive-mode on; set net:max-retries 1; set ftp:list-options -a; "
                                             "mirror --no-symlinks --no-empty-dirs site ")
                    + theirs + QStringLiteral("; quit"),
                QStringLiteral("-u"), QStringLiteral("anonymous,"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(lftp.waitForFinished(120000));
    ASSERT_EQ(lftp.exitCode(), 0) << lftp.readAllStandardError().toStdString();
    // The one name that differs on purpose: ":" is not written locally.
    ASSERT_TRUE(QFile::rename(theirs + QStringLiteral("/a:b.html"), theirs + QStringLiteral("/a-b.html")));

    const DiffResult d = diff(theirs, ours);
    EXPECT_EQ(d.code, 0) << d.output.toStdString();
    EXPECT_EQ(tree(ours), tree(theirs));
    // Compared with the bytes put on the server as well as with lftp's copy, because two mirrors
    // that went wrong in the same way would still equal each other.
    EXPECT_EQ(read(ours + QStringLiteral("/img/photo.jpg")), binary);
    EXPECT_EQ(read(ours + QStringLiteral("/crlf.txt")), "one\r\ntwo\r\n") << "binary: the server's bytes";
    EXPECT_TRUE(recorder.has(QStringLiteral("Update_FTP"), QStringLiteral("Link left out: ")));
}

// The last argument names the two runs, so they show as EqualsLftpMirror/plain and
// EqualsLftpMirror/tls instead of by number.
INSTANTIATE_TEST_SUITE_P(Plain, MirrorOnVsftpd, ::testing::Values(Secure{false, "plain"}, Secure{true, "tls"}),
                         [](const auto &info) { return std::string(info.param.name); });

// After a mirror and one edited page, publishing stores that page only: the mirror kept the remote
// modification times, so the skip rule finds every other file unchanged.
TEST(MirrorThenPublish, OnlyTheEditedPageGoesUp)
{
    if (!testsupport::Vsftpd::available())
        GTEST_SKIP() << "vsftpd missing";
    testsupport::Vsftpd server;
    ASSERT_TRUE(server.started());
    const QString remote = server.rootPath() + QStringLiteral("/site");
    write(remote + QStringLiteral("/index.html"), "<html><title>Home</title></html>\n");
    write(remote + QStringLiteral("/about.html"), "<html><title>About</title></html>\n");
    write(remote + QStringLiteral("/css/site.css"), "body{}\n");
    write(remote + QStringLiteral("/img/logo.png"), QByteArray(4096, 'x'));

    QTemporaryDir work;
    const QString local = work.filePath(QStringLiteral("site"));
    {
        // The block destroys the mirror's session, recorder and queue before the page is edited
        // and the publishing run logs in.
        FtpSession s;
        ASSERT_TRUE(s.login(server.port()));
        Recorder recorder;
        auto queue = std::make_shared<DownloadQueue>();
        queue->m = &recorder;
        ASSERT_TRUE(queue->DownloadItems(QStringLiteral("site"), local));
        ASSERT_TRUE(mirror(s, queue)) << recorder.messages.join(u'\n').toStdString();
        ASSERT_FALSE(queue->HasMajorError()) << recorder.messages.join(u'\n').toStdString();
    }
    {
        // The new text is three bytes longer and the file gets a new modification time, so the
        // page differs from the remote one in both. The end of the block closes the file and so
        // writes it out before the publishing run reads it.
        QFile page(local + QStringLiteral("/about.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><title>About us</title></html>\n");
    }

    // The server's log already holds the mirror's commands; only what is added after this position
    // belongs to the publishing run.
    const qsizetype mark = server.log().size();
    FTPSync sync;
    // ended stops the wait whatever the outcome, while finished turns true only when the run
    // itself reports success. A failed login or a lost connection sets ended alone, so the test
    // fails at once with the statuses instead of after 60 seconds.
    bool ended = false, finished = false;
    QStringList statuses;
    QObject::connect(&sync, &FTPSync::updateStatus, [&](const QString &text) { statuses << text; });
    QObject::connect(&sync, &FTPSync::done, [&](bool f) { finished = f; ended = true; });
    QObject::connect(&sync, &FTPSync::publishLoginFailed, [&] { ended = true; });
    QObject::connect(&sync, &FTPSync::runDisconnected, [&] { ended = true; });
    // The rule under test: it gets the local file with its entry in the remote listing, and a true
    // answer keeps the file from being sent.
    sync.SetPreventPublishFile([](const platform::FolderItem &file, const FTPListItem &entry) { return PublishRules::ShouldSkip(file, &entry); });
    sync.SyncFolders(remote, platform::FolderItem(local), QStringLiteral("127.0.0.1"), QString(), QString(), false, server.port());
    ASSERT_TRUE(waitUntil([&] { return ended; }, 60000) && finished) << statuses.join(u'\n').toStdString();

    QStringList stores;
    // Captures the command without the client's address: a log line ending in "STOR
    // .about.html.orvanta-part" in quotes yields just that text.
    static const QRegularExpression logged(QStringLiteral("FTP command: Client \"[^\"]*\", \"(STOR [^\"]*)\""));
    auto it = logged.globalMatch(QString::fromUtf8(server.log().mid(mark)));
    while (it.hasNext()) {
        const QString store = it.next().captured(1);
        if (!store.startsWith(QLatin1String("STOR .wd"))) // the clock marker
            stores << store;
    }
    // The list is joined by line ends, so one line here means exactly one upload. The page goes up
    // under a temporary name, which is why the stored name is not about.html.
    EXPECT_EQ(stores.join(u'\n').toStdString(), "STOR .about.html.orvanta-part");
}

// ----- the scripted tree -----

class MirrorScripted : public ::testing::Test
{
protected:
    // Preferences are shared by the whole process; resetting them before and after each test keeps
    // one test's settings out of the next.
    void SetUp() override
    {
        Preferences::Reset();
        static std::once_flag extensions;
        // The test framework builds a new fixture for each test, but the static flag outlives
        // them, so the extensions are loaded once per process.
        std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });
    }
    void TearDown() override { Preferences::Reset(); }

    // False means that the login failed, the local folder could not be prepared or the queue did
    // not complete. True still allows refused files, so each test looks at the queue's counters,
    // which stay readable because the queue is a member.
    bool run(const QString &remote, bool webPagesOnly = false)
    {
        queue = std::make_shared<DownloadQueue>();
        // Set before DownloadItems, so that messages from the preparation are recorded too.
        queue->m = &recorder;
        queue->onlyWebPageFiles = webPagesOnly;
        if (!s.login(server.port(), QStringLiteral("bob"), QStringLiteral("pw")))
            return false;
        if (!queue->DownloadItems(remote, root()))
            return false;
        return mirror(s, queue);
    }
    // Two levels below the temporary folder on purpose: a name such as "../../escape.html" would
    // land at escape.html right inside that folder, where a listing of it shows the file.
    QString root() const { return work.filePath(QStringLiteral("site/mirror")); }
    QString log() const { return recorder.messages.join(u'\n'); }

    TempHome home;
    QTemporaryDir work;
    FakeFtpTree server;
    FtpSession s;
    // The queue is given this object's address. Members are destroyed in reverse order, so the
    // fixture drops its queue before the recorder goes.
    Recorder recorder;
    std::shared_ptr<DownloadQueue> queue;
};

TEST_F(MirrorScripted, RefusedRootFailsTheRunAndStoresNothing)
{
    server.folders[""] = {FakeFtpTree::folder("htdocs")};
    // The run completes although its only folder is refused; the failure shows in the queue's
    // state, not in the result.
    ASSERT_TRUE(run(QStringLiteral("missing")));
    EXPECT_TRUE(queue->HasMajorError());
    EXPECT_TRUE(queue->RootFailed());
    EXPECT_EQ(queue->FailedListings(), 1);
    EXPECT_TRUE(recorder.has(QStringLiteral("Protocol_Error"), QStringLiteral("Failed to change directory."))) << log().toStdString();
    EXPECT_EQ(tree(root()), QStringList());
}

TEST_F(MirrorScripted, OneRefusedFileIsCountedAndTheRestFetched)
{
    // Folder keys have no slash at the end, so the server's root is the empty key and the next
    // level is "/htdocs". The number given with a file is the size its listing shows, not its
    // content.
    server.folders[""] = {FakeFtpTree::folder("htdocs")};
    server.folders["/htdocs"] = {FakeFtpTree::file("a.html", 3), FakeFtpTree::file("b.html", 3), FakeFtpTree::folder("css")};
    server.folders["/htdocs/css"] = {FakeFtpTree::file("site.css", 4)};
    server.files["/htdocs/a.html"] = "aaa";
    server.files["/htdocs/b.html"] = "bbb";
    server.files["/htdocs/css/site.css"] = "body";
    // The hook sees every command line first: a returned reply is sent in place of the server's
    // own, and nullopt lets the server answer as usual.
    server.refuse = [](const QByteArray &line) -> std::optional<QByteArray> {
        if (line == "RETR b.html")
            return QByteArray("451 Local error in processing.\r\n");
        return std::nullopt;
    };
    ASSERT_TRUE(run(QStringLiteral("htdocs")));
    EXPECT_TRUE(queue->HasMajorError()) << "a 451 counts, not only a 550";
    EXPECT_FALSE(queue->RootFailed());
    EXPECT_EQ(queue->FailedFiles(), 1);
    // a.html and css/site.css: the refusal between them stops neither the rest of the folder nor
    // the subfolder.
    EXPECT_EQ(queue->FilesDownloaded(), 2);
    EXPECT_TRUE(recorder.has(QStringLiteral("Update_FTP"), QStringLiteral("b.html: Local error in processing."))) << log().toStdString();
    EXPECT_EQ(tree(root()), (QStringList{QStringLiteral("a.html"), QStringLiteral("css"), QStringLiteral("css/site.css")}));
    EXPECT_EQ(read(root() + QStringLiteral("/css/site.css")), "body");
    // count() matches whole entries, so only reset_progress messages with an empty value are
    // counted.
    EXPECT_EQ(recorder.messages.count(QStringLiteral("reset_progress|")), 2);
}

// Names a server may send that would reach outside the mirror, and a local folder that is a link out of
// it: nothing is written outside, each is counted, the ordinary file beside them arrives.
TEST_F(MirrorScripted, HostileNamesAndLocalLinksStayInside)
{
    const QString outside = work.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    QDir().mkpath(root());
    ASSERT_TRUE(QFile::link(outside, root() + QStringLiteral("/linked")));
    server.folders[""] = {
        FakeFtpTree::file("../../escape.html", 1), FakeFtpTree::file("a/b.html", 1), FakeFtpTree::file("back\\slash.html", 1),
        FakeFtpTree::file("ctl\x01.html", 1),      FakeFtpTree::file("/abs.html", 1), FakeFtpTree::folder(".."),
        FakeFtpTree::folder("."),                  FakeFtpTree::folder("linked"),     FakeFtpTree::file("ok.html", 2),
    };
    server.folders["/linked"] = {FakeFtpTree::file("inside.html", 1)};
    // The server would hand out every one of these files, so one that is absent locally was turned
    // down by the queue and not by a 550.
    for (const char *name : {"/../../escape.html", "/a/b.html", "/back\\slash.html", "/ctl\x01.html", "/abs.html",
                                   "/linked/inside.html"})
        server.files[QByteArray(name)] = "x";
    server.files["/ok.html"] = "ok";
    ASSERT_TRUE(run(QString()));
    EXPECT_EQ(read(root() + QStringLiteral("/ok.html")), "ok");
    EXPECT_EQ(tree(outside), QStringList()) << "nothing written through the link";
    EXPECT_EQ(tree(work.path()), (QStringList{QStringLiteral("outside"), QStringLiteral("site"), QStringLiteral("site/mirror"),
                                              QStringLiteral("site/mirror/linked"), QStringLiteral("site/mirror/ok.html")}));
    // Six matches the five file names that cannot be used plus the one file behind the local link;
    // the folder entries "." and ".." are not among them.
    EXPECT_EQ(queue->FailedFiles(), 6) << log().toStdString();
    EXPECT_TRUE(queue->HasMajorError());
    // The bad names must be turned down before any request for them: a file that was fetched and
    // then thrown away would fail here.
    for (const QByteArray &line : server.commands())
        EXPECT_FALSE(line.startsWith("RETR") && line != "RETR ok.html") << line.toStdString();
    EXPECT_TRUE(recorder.has(QStringLiteral("Update_FTP"), QStringLiteral("ctl\\x01.html"))) << "escaped in the transcript";
}

// A folder entry whose CWD lands in a folder listed already is not walked again, so the run ends; a
// listed size of 0 does not make an empty file of a file that has bytes.
TEST_F(MirrorScripted, FolderListedOnceAndUnknownSizeFetched)
{
    server.folders[""] = {FakeFtpTree::folder("site")};
    server.folders["/site"] = {FakeFtpTree::folder("again"), FakeFtpTree::file("index.html", 0)};
    server.folders["/site/again"] = {};
    // A change to /site/again ends up in /site, whose listing holds "again" once more. Judged by
    // the typed path, /site/again/again would look new each time; only the folder really reached
    // shows the repeat.
    server.alias["/site/again"] = "/site";
    server.files["/site/index.html"] = "<p>sized by nobody</p>";
    ASSERT_TRUE(run(QStringLiteral("/site")));
    EXPECT_FALSE(queue->HasMajorError()) << log().toStdString();
    EXPECT_EQ(read(root() + QStringLiteral("/index.html")), "<p>sized by nobody</p>");
    EXPECT_EQ(server.commands().count("LIST -a"), 2);
    EXPECT_TRUE(recorder.has(QStringLiteral("Update_FTP"), QStringLiteral("Folder listed already: /site")));
    EXPECT_EQ(queue->myRemotePath(), QStringLiteral("/site/"));
}

TEST_F(MirrorScripted, WebPageFilesOnly)
{
    server.folders[""] = {FakeFtpTree::file("index.php", 1), FakeFtpTree::file("logo.png", 1), FakeFtpTree::file(".htaccess", 1)};
    server.files["/index.php"] = "p";
    server.files["/logo.png"] = "g";
    server.files["/.htaccess"] = "h";
    ASSERT_TRUE(run(QString(), true));
    // Files left out by the filter are not failures, so the run counts as clean.
    EXPECT_FALSE(queue->HasMajorError());
    EXPECT_EQ(tree(root()), QStringList{QStringLiteral("index.php")});
    EXPECT_TRUE(recorder.has(QStringLiteral("Update_FTP"), QStringLiteral("File excluded by filter: logo.png")));
    EXPECT_TRUE(recorder.has(QStringLiteral("Update_FTP"), QStringLiteral("File excluded by filter: .htaccess")));
}

// A page cut short with a clean 226, on a server that refuses SIZE: the listed size shows the cut; with no
// size from anywhere the good copy stays too, and the run says why. Only where there is no copy does what
// came stand.
TEST_F(MirrorScripted, ACutPageNeverReplacesTheGoodCopy)
{
    struct Row {
        const char *name;
        // A listed 0 is treated as a size nobody knows, not as an empty file.
        qint64 listed;
        QByteArray sent;
        bool old;
        QByteArray expected;
        // Part of the expected message, or null when the run must end without an error.
        const char *why;
    };
    // "<p>on" is 5 bytes against the 10 listed, while "<p>one</p>" is exactly 10 and may replace
    // the old copy. The last row sends 8388608 bytes for a listed 5.
    const Row rows[] = {
        {"listed whole, sent cut", 10, "<p>on", true, "good copy", "announced 10"},
        {"listed whole, sent whole", 10, "<p>one</p>", true, "<p>one</p>", nullptr},
        {"no size, a copy", 0, "<p>on", true, "good copy", "no size"},
        {"no size, no copy", 0, "<p>on", false, "<p>on", nullptr},
        // A listing that lies: the download is cut soon after the listed size, not read to its end.
        {"listed 5, sends 8 MB", 5, QByteArray(8 << 20, 'x'), true, "good copy", "brings more than the 5 bytes"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // Each row has its own server, session, queue and folder, so neither counters nor files
        // carry over from the row before.
        FakeFtpTree ftp;
        ftp.folders[""] = {FakeFtpTree::file("index.html", r.listed)};
        ftp.files["/index.html"] = r.sent;
        ftp.refuse = [](const QByteArray &line) -> std::optional<QByteArray> {
            // Without an answer to SIZE the listing is the only source for the expected length.
            if (line.startsWith("SIZE"))
                return QByteArray("550 SIZE not allowed in ASCII mode\r\n");
            return std::nullopt;
        };
        const QString folder = work.filePath(QString::fromLatin1(r.name));
        if (r.old)
            write(folder + QStringLiteral("/index.html"), "good copy");
        FtpSession session;
        ASSERT_TRUE(session.login(ftp.port(), QStringLiteral("bob"), QStringLiteral("pw")));
        Recorder messages;
        auto q = std::make_shared<DownloadQueue>();
        q->m = &messages;
        ASSERT_TRUE(q->DownloadItems(QString(), folder));
        ASSERT_TRUE(mirror(session, q));
        EXPECT_EQ(read(folder + QStringLiteral("/index.html")), r.expected);
        EXPECT_EQ(q->HasMajorError(), r.why != nullptr);
        if (r.why) {
            EXPECT_TRUE(messages.has(QStringLiteral("Update_FTP"), QString::fromLatin1(r.why))) << messages.messages.join(u'\n').toStdString();
        }
        EXPECT_EQ(tree(folder), QStringList{QStringLiteral("index.html")}) << "no temporary copy stays";
    }
}

// A killed run leaves ".name.XXXXXX.part" beside the files; the next run removes those of the files it
// lists, and nothing else that merely looks alike.
TEST_F(MirrorScripted, LeftoverCopiesOfAnEarlierRunGoAndNothingElse)
{
    server.folders[""] = {FakeFtpTree::file("a.html", 1), FakeFtpTree::folder("css")};
    server.folders["/css"] = {FakeFtpTree::file("site.css", 1)};
    server.files["/a.html"] = "a";
    server.files["/css/site.css"] = "c";
    QDir().mkpath(root() + QStringLiteral("/css"));
    // The form that is removed: a dot, the name of a file in that folder's listing, a dot, six
    // letters or digits, then ".part".
    const QStringList ours = {QStringLiteral(".a.html.Ab12Cd.part"), QStringLiteral("css/.site.css.zzzzzz.part")};
    // Each of these misses the form in one point: gone.html is not listed, the second has no
    // middle part, "orvanta-download" is not six letters or digits, "Ab1-Cd" has a hyphen, and the
    // last lacks the leading dot.
    const QStringList others = {QStringLiteral(".gone.html.Ab12Cd.part"), QStringLiteral(".a.html.part"),
                                QStringLiteral(".a.html.orvanta-download.part"), QStringLiteral(".a.html.Ab1-Cd.part"),
                                QStringLiteral("a.html.Ab12Cd.part")};
    for (const QString &name : ours + others)
        write(root() + u'/' + name, "left");
    ASSERT_TRUE(run(QString()));
    EXPECT_FALSE(queue->HasMajorError()) << log().toStdString();
    QStringList expected = others + QStringList{QStringLiteral("a.html"), QStringLiteral("css"), QStringLiteral("css/site.css")};
    expected.sort();
    EXPECT_EQ(tree(root()), expected);
}

// The mirror's files get the permissions any program's new file gets (0666 less the umask).
TEST_F(MirrorScripted, FilesGetTheUmasksPermissions)
{
    // The three masks must give 0644, 0664 and 0640. A temporary file usually starts as 0600, so
    // keeping its mode would fail for each of them.
    for (const mode_t mask : {mode_t(022), mode_t(002), mode_t(027)}) {
        SCOPED_TRACE(mask);
        FakeFtpTree ftp;
        ftp.folders[""] = {FakeFtpTree::file("a.html", 1)};
        ftp.files["/a.html"] = "a";
        FtpSession session;
        ASSERT_TRUE(session.login(ftp.port(), QStringLiteral("bob"), QStringLiteral("pw")));
        auto q = std::make_shared<DownloadQueue>();
        const QString folder = work.filePath(QString::number(mask));
        ASSERT_TRUE(q->DownloadItems(QString(), folder));
        // The umask belongs to the whole process. It is changed for the run alone and put back
        // before the first check that can leave the test, so a failure does not pass it on to
        // later tests.
        const mode_t before = ::umask(mask);
        const bool ran = mirror(session, q);
        ::umask(before);
        ASSERT_TRUE(ran);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folder + QStringLiteral("/a.html")).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
    }
}

// A local process swaps a folder the mirror made for a link out of the site while the run goes on: the
// file under way still lands in the folder the mirror opened, the next is refused at the link; nothing
// is written through it.
TEST_F(MirrorScripted, AFolderSwappedForALinkMidRunIsNotWrittenThrough)
{
    const QString outside = work.filePath(QStringLiteral("outside"));
    QDir().mkpath(outside);
    server.folders[""] = {FakeFtpTree::folder("sub")};
    server.folders["/sub"] = {FakeFtpTree::file("a.html", 1), FakeFtpTree::file("b.html", 1)};
    server.files["/sub/a.html"] = "a";
    server.files["/sub/b.html"] = "b";
    const QString sub = root() + QStringLiteral("/sub");
    bool swapped = false;
    // Used here as a moment in time rather than to refuse: when the first RETR arrives the mirror
    // has already opened the folder, and the swap happens before any byte is sent. The nullopt
    // then lets the transfer go on normally.
    server.refuse = [&](const QByteArray &line) -> std::optional<QByteArray> {
        if (line.startsWith("RETR") && !swapped) {
            // Stays false when the rename or the link fails; the check after the run then stops
            // the test, which would otherwise prove nothing.
            swapped = QFile::rename(sub, sub + QStringLiteral(".moved")) && QFile::link(outside, sub);
        }
        return std::nullopt;
    };
    ASSERT_TRUE(run(QString()));
    ASSERT_TRUE(swapped);
    EXPECT_EQ(tree(outside), QStringList()) << log().toStdString();
    // The file follows the folder to its new name, which shows that it was written through the
    // opened folder and not through its path.
    EXPECT_EQ(read(sub + QStringLiteral(".moved/a.html")), "a");
    EXPECT_FALSE(QFileInfo::exists(sub + QStringLiteral(".moved/b.html")));
    EXPECT_EQ(queue->FailedFiles(), 1);
    EXPECT_TRUE(recorder.has(QStringLiteral("Update_FTP"), QStringLiteral("b.html: a symbolic link or a file stands for the folder")))
        << log().toStdString();
}

// Each file keeps the remote modification time: the listing's date, moved by the offset one MDTM tells
// (a date of the last months, listed with its time of day); an older date stands as listed.
TEST_F(MirrorScripted, FilesKeepTheRemoteModificationTime)
{
    const QDateTime recent = QDateTime::currentDateTime().addDays(-3);
    // Seconds are dropped because the listing's date has none; the expected time below must start
    // from the same whole minute.
    const QDateTime listed(recent.date(), QTime(recent.time().hour(), recent.time().minute()));
    // The C locale gives English month names whatever the system's language, as a listing has
    // them.
    const QByteArray when = QLocale::c().toString(listed, QStringLiteral("MMM dd HH:mm")).toLatin1();
    server.folders[""] = {"-rw-r--r--    1 1000     1000            1 " + when + " new.html", FakeFtpTree::file("old.html", 1)};
    server.files["/new.html"] = "n";
    server.files["/old.html"] = "o";
    // The server's clock is two hours ahead of its listing.
    const QByteArray exact = listed.toUTC().addSecs(2 * 3600 + 17).toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1();
    // MDTM answers in UTC with seconds. The reply lies 7217 seconds after the listed time: two
    // hours of offset and 17 seconds that the listing could not show.
    server.refuse = [&](const QByteArray &line) -> std::optional<QByteArray> {
        if (line == "MDTM /new.html")
            return "213 " + exact + "\r\n";
        return std::nullopt;
    };
    ASSERT_TRUE(run(QString()));
    EXPECT_FALSE(queue->HasMajorError()) << log().toStdString();
    // The file gets the listed time plus 7200 seconds, not 7217: the offset is applied without the
    // odd seconds.
    EXPECT_EQ(QFileInfo(root() + QStringLiteral("/new.html")).lastModified().toSecsSinceEpoch(), listed.toSecsSinceEpoch() + 2 * 3600);
    // Listed as midnight on 1 January 2024 and expected at 02:00: the offset learned from new.html
    // moves this date as well.
    EXPECT_EQ(QFileInfo(root() + QStringLiteral("/old.html")).lastModified().toSecsSinceEpoch(),
              QDateTime(QDate(2024, 1, 1), QTime(0, 0)).toSecsSinceEpoch() + 2 * 3600);
    // A single query is enough for the offset; one for each file would cost a round trip apiece.
    EXPECT_EQ(server.commands().count("MDTM /new.html"), 1);
}

TEST(DownloadQueueRoot, RemotePathAndLocalFolder)
{
    struct Row {
        const char *typed;
        const char *normal;
    };
    // Whether typed with or without slashes, the path ends up with one at each end, and nothing
    // typed means the server's root. No connection is needed for this.
    for (const Row &row : {Row{"", "/"}, Row{"htdocs", "/htdocs/"}, Row{"/htdocs/", "/htdocs/"}, Row{"/a/b", "/a/b/"}}) {
        QTemporaryDir dir;
        DownloadQueue queue;
        ASSERT_TRUE(queue.DownloadItems(QString::fromUtf8(row.typed), dir.filePath(QStringLiteral("x/y"))));
        EXPECT_EQ(queue.myRemotePath(), QString::fromUtf8(row.normal)) << row.typed;
        // The typed text is kept as it was, next to the normalised path.
        EXPECT_EQ(queue.myItems, QStringList{QString::fromUtf8(row.typed)});
        // DownloadItems itself creates the local folder, both missing levels of it, before
        // anything is fetched.
        EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("x/y"))).isDir());
        EXPECT_EQ(queue.Count(), 1);
    }
    QTemporaryDir dir;
    write(dir.filePath(QStringLiteral("file")), "x");
    DownloadQueue blocked;
    // A plain file stands where the parent folder would have to be, so the folder cannot be made:
    // the call returns false and leaves nothing queued.
    EXPECT_FALSE(blocked.DownloadItems(QStringLiteral("/"), dir.filePath(QStringLiteral("file/site"))));
    EXPECT_EQ(blocked.Count(), 0);
}

} // namespace

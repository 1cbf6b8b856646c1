// A real site on a real server: a copy of the Python manual served by python3's http.server on
// 127.0.0.1, crawled, and compared file by file with wget's mirror of the same server.
#include "CrawlFixture.h"

#include <prefs/SiteProfile.h>

#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kManual = QStringLiteral("/usr/share/doc/python3.11/html");

// python3's http.server on a port it binds itself and answers on its first line. A port probed free
// and bound a moment later can be taken meanwhile when tests run side by side (FTP servers open
// passive ports all the time): the server then fails to start, or the wait for it finds another
// test's server on that port.
const char *const kServer = R"(import functools, http.server, sys
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=sys.argv[1])
with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
    print(server.server_address[1], flush=True)
    server.serve_forever()
)";

TEST_F(CrawlTest, TheCopyOfAManualEqualsWgetsMirror)
{
    const QString wget = QStandardPaths::findExecutable(QStringLiteral("wget"));
    if (!QFileInfo::exists(kManual + QStringLiteral("/index.html")) || wget.isEmpty())
        GTEST_SKIP() << "python3.11-doc or wget is not installed";
    // The manual, its links to shared scripts made real files, and a robots.txt that keeps crawlers
    // out of the page sources.
    const QString root = home.path() + QStringLiteral("/served");
    ASSERT_EQ(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-rL"), kManual, root}), 0);
    {
        QFile robots(root + QStringLiteral("/robots.txt"));
        ASSERT_TRUE(robots.open(QIODevice::WriteOnly));
        robots.write("User-agent: *\nDisallow: /_sources/\n");
    }
    QProcess server;
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromLatin1(kServer), root});
    ASSERT_TRUE(server.waitForStarted(30000));
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.canReadLine() || server.state() != QProcess::Running; },
                                       30000));
    const int port = server.readLine().trimmed().toInt();
    ASSERT_GT(port, 0);
    const QString start = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    const QString mirror = home.path() + QStringLiteral("/wget");
    QProcess peer;
    peer.setWorkingDirectory(home.path());
    peer.start(wget, {QStringLiteral("--mirror"), QStringLiteral("--no-parent"), QStringLiteral("--quiet"),
                      QStringLiteral("--no-proxy"), QStringLiteral("-P"), mirror, start});
    ASSERT_TRUE(peer.waitForFinished(600000));
    // 8: the server answered an error for some address (the manual links to a page it lacks).
    ASSERT_TRUE(peer.exitCode() == 0 || peer.exitCode() == 8) << "wget ended with " << peer.exitCode();

    SiteProfileSettings asServed;
    asServed.relinkFiles = false;
    crawl.applyProfile(asServed);
    // The copies are compared, not the time-outs: a busy machine must not run into them.
    CrawlSettings settings = crawl.settings();
    settings.connectTimeoutMs = 120000;
    settings.stallMs = 120000;
    crawl.setSettings(settings);
    ASSERT_TRUE(run(start, 600000));
    for (int i = 0; i < crawl.rowCount(); ++i) {
        const CrawlRow &row = crawl.row(i);
        // A time-out, a socket's error or a page not saved: not what the server answered.
        const bool answered = (row.code >= 300 && row.code < 600) || row.code == CrawlRow::kExcludedByRobots
            || row.code == CrawlRow::kOffSite;
        if (row.state == CrawlRow::Failed && !answered)
            ADD_FAILURE() << row.url.toStdString() << ": " << row.statusText().toStdString();
    }

    const QString wgetSite = mirror + QStringLiteral("/127.0.0.1:") + QString::number(port);
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-x"),
                                        QLatin1String(DownloadFolder::kMarkName), wgetSite, sitePath()});
    ASSERT_TRUE(diff.waitForFinished(120000));
    EXPECT_EQ(diff.exitCode(), 0) << diff.readAllStandardOutput().left(4000).toStdString();
    EXPECT_FALSE(exists(QStringLiteral("_sources")));
    EXPECT_TRUE(exists(QStringLiteral("library/index.html")));
    EXPECT_GT(crawl.rowCount(), 500);
    server.terminate();
    server.waitForFinished(10000);
}

} // namespace

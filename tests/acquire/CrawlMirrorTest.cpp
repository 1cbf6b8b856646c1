// A real site on a real server: a copy of the Python manual served by python3's http.server on
// 127.0.0.1, crawled, and compared file by file with wget's mirror of the same server.
#include "CrawlFixture.h"

#include <tests/support/LoopbackPort.h>

#include <prefs/SiteProfile.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>

namespace {

const QString kManual = QStringLiteral("/usr/share/doc/python3.11/html");

int freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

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
    const int port = freePort();
    ASSERT_GT(port, 0);
    QProcess server;
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QProcess::nullDevice());
    server.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("--bind"), QStringLiteral("127.0.0.1"),
                  QStringLiteral("--directory"), root, QString::number(port)});
    ASSERT_TRUE(server.waitForStarted(30000));
    ASSERT_TRUE(testsupport::waitUntilListening(server, port, 30000));
    const QString start = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    const QString mirror = home.path() + QStringLiteral("/wget");
    QProcess peer;
    peer.setWorkingDirectory(home.path());
    peer.start(wget, {QStringLiteral("--mirror"), QStringLiteral("--no-parent"), QStringLiteral("--quiet"),
                      QStringLiteral("--no-proxy"), QStringLiteral("-P"), mirror, start});
    ASSERT_TRUE(peer.waitForFinished(600000));

    SiteProfileSettings asServed;
    asServed.relinkFiles = false;
    crawl.applyProfile(asServed);
    ASSERT_TRUE(run(start, 600000));

    const QString wgetSite = mirror + QStringLiteral("/127.0.0.1:") + QString::number(port);
    QProcess diff;
    diff.start(QStringLiteral("diff"), {QStringLiteral("-r"), QStringLiteral("-q"), wgetSite, sitePath()});
    ASSERT_TRUE(diff.waitForFinished(120000));
    EXPECT_EQ(diff.exitCode(), 0) << diff.readAllStandardOutput().left(4000).toStdString();
    EXPECT_FALSE(exists(QStringLiteral("_sources")));
    EXPECT_TRUE(exists(QStringLiteral("library/index.html")));
    EXPECT_GT(crawl.rowCount(), 500);
    server.terminate();
    server.waitForFinished(10000);
}

} // namespace

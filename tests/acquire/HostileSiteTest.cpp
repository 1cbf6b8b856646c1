// The crawl against servers on 127.0.0.1 that work against it: robots.txt groups for other crawlers and
// files past the limit, endless redirects, a server that drips its bytes, links swapped in on the disk
// while the crawl runs, and what the written files look like (permissions, times, leftovers).
#include "CrawlFixture.h"

#include <acquire/CrawlPageWork.h>
#include <platform/SafeFile.h>

#include <QDateTime>
#include <QFileInfo>
#include <QTimeZone>
#include <QSemaphore>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <ctime>
#include <functional>
#include <set>
#include <vector>

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

HttpResponse html(const QByteArray &body)
{
    HttpResponse r = HttpResponse::ok(body);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return r;
}

// A site whose robots.txt is robots and whose start page links to link(0) ... link(links - 1); every
// other page is a plain one.
LocalHttpServer::Handler linkingSite(QByteArray robots, int links, std::function<QByteArray(int)> link)
{
    return [robots = std::move(robots), links, link = std::move(link)](const HttpRequest &r) {
        if (r.target == "/robots.txt")
            return HttpResponse::ok(robots);
        if (r.target == "/") {
            QByteArray page;
            for (int i = 0; i < links; ++i)
                page += "<a href=\"" + link(i) + "\"></a>";
            return html(page);
        }
        return html("page");
    };
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The process's peak resident memory (kB) since the last resetPeak().
qint64 peakKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// Gives freed memory back (so it cannot hide a new peak) and starts the peak afresh; false without /proc.
bool resetPeak()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST_F(CrawlTest, RobotsGroupsOfOtherCrawlersDoNotApplyAndALargeFileIsReadToTheLimit)
{
    struct Case
    {
        const char *name;
        QByteArray robots;
        bool privateFetched; // /private/p.html
        bool pageFetched;    // /page.html
    };
    const QByteArray padding = "# " + QByteArray(1000, 'x') + "\n";
    QByteArray large = "User-agent: *\nDisallow: /private/\n";
    while (large.size() < (qsizetype(3) << 20) / 2)
        large += padding;
    large += "User-agent: *\nDisallow: /page.html\n"; // past the limit: not read
    const Case cases[] = {
        {"another crawler closed out", "User-agent: GPTBot\nDisallow: /\n\nUser-agent: *\nDisallow:\n", true, true},
        {"own token", "User-agent: *\nDisallow: /\n\nUser-agent: Orvanta\nDisallow: /private/\n", false, true},
        {"star", "User-agent: GPTBot\nDisallow: /page.html\n\nUser-agent: *\nDisallow: /private/\n", false, true},
        {"only others", "User-agent: GPTBot\nUser-agent: CCBot\nDisallow: /\n", true, true},
        {"larger than the limit", large, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingCrawlView caseView;
        SiteCrawl caseCrawl(caseView);
        CrawlSettings s;
        s.dispatchIntervalMs = 0;
        caseCrawl.setSettings(s);
        LocalHttpServer server([&c](const HttpRequest &r) {
            if (r.target == "/robots.txt")
                return HttpResponse::ok(c.robots);
            if (r.target == "/")
                return html("<a href=\"private/p.html\"></a><a href=\"page.html\"></a>");
            return html("page");
        });
        caseCrawl.setStartAddress(server.url());
        ASSERT_TRUE(caseCrawl.listStartPage(server.url()));
        caseCrawl.StartDownloadingListedWebsites();
        ASSERT_TRUE(testsupport::waitUntil([&] { return caseView.finished > 0; }));
        EXPECT_EQ(hits(server, "/private/p.html"), c.privateFetched ? 1 : 0);
        EXPECT_EQ(hits(server, "/page.html"), c.pageFetched ? 1 : 0);
        EXPECT_EQ(hits(server, "/"), 1);
        const QString kept = caseCrawl.siteFolder().NativePath() + QStringLiteral("/robots.txt");
        // The site's file is kept as served; a cut one is not.
        if (c.robots.size() < (qsizetype(1) << 20))
            EXPECT_EQ(readFile(kept), c.robots);
        else
            EXPECT_FALSE(QFile::exists(kept));
        caseCrawl.close();
        QDir(caseCrawl.siteFolder().NativePath()).removeRecursively();
    }
}

// An address with a query and no path asks for "/" and its query; that is what robots.txt judges.
TEST_F(CrawlTest, AnAddressWithAQueryAndNoPathIsJudgedByThePathItRequests)
{
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/robots.txt")
            return HttpResponse::ok("User-agent: *\nDisallow: /private\nDisallow: /*?u=/x\n");
        if (r.target == "/") {
            const QByteArray root = "http://" + r.header("Host");
            // The query keeps its letter case: "?U=" is another address.
            return html("<a href=\"" + root + "?u=/private\"></a><a href=\"" + root + "?u=/x\"></a>"
                        "<a href=\"" + root + "?U=/private\"></a>");
        }
        return html("page");
    });
    ASSERT_TRUE(run(server.url()));
    EXPECT_EQ(hits(server, "/?u=/private"), 1);
    EXPECT_EQ(hits(server, "/?U=/private"), 1);
    EXPECT_EQ(hits(server, "/?u=/x"), 0);
    const int excluded = rowOf(server.url(QString()) + QStringLiteral("?u=/x"));
    ASSERT_GE(excluded, 0);
    EXPECT_EQ(crawl.row(excluded).code, CrawlRow::kExcludedByRobots);
}

// A start page that links many addresses robots.txt excludes: they settle a slice at a time, the event loop
// taking its turn (a zero timer firing) between slices, in their order, and the counter ends at N/N.
TEST_F(CrawlTest, ManyExcludedAddressesSettleInSlicesThatLetTheLoopTurn)
{
    constexpr int kExcluded = 600;
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/robots.txt")
            return HttpResponse::ok("User-agent: *\nDisallow: /private/\n");
        if (r.target == "/") {
            QByteArray page;
            for (int i = 0; i < kExcluded; ++i)
                page += "<a href=\"private/p" + QByteArray::number(i) + ".html\"></a>";
            return html(page + "<a href=\"page.html\"></a>");
        }
        return html("page");
    });
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&turns] { ++turns; });
    ticker.start();
    // The turn each excluded row settled in, in the order they settled.
    std::vector<int> settledIn;
    view.onCounters = [&] {
        if (view.done >= 2 && int(settledIn.size()) < kExcluded)
            settledIn.push_back(turns);
    };
    const bool ran = run(server.url());
    view.onCounters = nullptr;   // the crawl's close may count after this body's locals are gone
    ASSERT_TRUE(ran);
    EXPECT_EQ(view.known, kExcluded + 2);
    EXPECT_EQ(view.done, view.known);
    EXPECT_EQ(hits(server, "/page.html"), 1);
    for (int i = 0; i < kExcluded; ++i) {
        const int row = rowOf(server.url(QStringLiteral("/private/p%1.html").arg(i)));
        ASSERT_GE(row, 0);
        EXPECT_EQ(crawl.row(row).code, CrawlRow::kExcludedByRobots);
        EXPECT_EQ(hits(server, "/private/p" + QByteArray::number(i) + ".html"), 0);
    }
    // Rows settle in listing order: a later row's index is larger.
    std::vector<int> rows;
    for (int i = 0; i < kExcluded; ++i)
        rows.push_back(rowOf(server.url(QStringLiteral("/private/p%1.html").arg(i))));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    ASSERT_EQ(int(settledIn.size()), kExcluded);
    const std::set<int> slices(settledIn.begin(), settledIn.end());
    EXPECT_GE(int(slices.size()), kExcluded / 64);
}

// A page of many links that a costly robots.txt judges, some allowed, some excluded: however dispatch is
// called (the page's links listed, each finished download, the slice's own resumption), the decisions of
// one turn of the event loop stop once their slice is spent, so with no time for a slice each turn decides
// one row, and a zero timer posted as the page's links are listed fires before their last decision.
TEST_F(CrawlTest, RobotsDecisionsOfAPageTakeTurnsWithTheEventLoop)
{
    constexpr int kLinks = 24;
    QByteArray robots = "User-agent: *\nDisallow: /private/\n";
    for (int i = 0; i < 400; ++i)
        robots += "Disallow: /" + QByteArray("*a*b").repeated(8) + "*c" + QByteArray::number(i) + "\n";
    const QByteArray runs = (QByteArray(300, 'a') + QByteArray(300, 'b')).repeated(3);
    const auto link = [&runs](int i) { return QByteArray(i % 2 == 0 ? "/private/" : "/") + runs + QByteArray::number(i); };
    LocalHttpServer server(linkingSite(robots, kLinks, link));
    CrawlSettings settings = crawl.settings();
    settings.settleSliceMs = 0;
    crawl.setSettings(settings);
    // A turn of the loop: a call that posts itself again each time it runs.
    int turns = 0;
    bool probing = true;
    QObject probes;
    std::function<void()> probe = [&] {
        ++turns;
        if (probing)
            QMetaObject::invokeMethod(&probes, probe, Qt::QueuedConnection);
    };
    probe();
    // The turn each link's row was taken for its decision in, and how many were taken when the timer fired.
    std::vector<int> takenIn;
    std::set<int> taken;
    int takenWhenFired = -1;
    view.onRowChanged = [&](int row) {
        if (row == 0 || crawl.row(row).state != CrawlRow::Fetching || !taken.insert(row).second)
            return;
        takenIn.push_back(turns);
    };
    view.onRowAdded = [&](int row) {
        if (row == 1)
            QTimer::singleShot(0, &probes, [&] { takenWhenFired = int(taken.size()); });
    };
    const bool ran = run(server.url());
    probing = false;
    view.onRowChanged = nullptr;
    view.onRowAdded = nullptr;
    ASSERT_TRUE(ran);
    EXPECT_EQ(view.known, kLinks + 1);
    EXPECT_EQ(view.done, view.known);
    for (int i = 0; i < kLinks; ++i) {
        EXPECT_EQ(hits(server, link(i)), i % 2 == 0 ? 0 : 1) << i;
    }
    ASSERT_EQ(int(takenIn.size()), kLinks);
    EXPECT_EQ(std::adjacent_find(takenIn.begin(), takenIn.end()), takenIn.end()) << "two decisions in one turn";
    EXPECT_GE(takenWhenFired, 0);
    EXPECT_LT(takenWhenFired, kLinks);
}

// A robots.txt decision never holds the main thread: each is made on a thread of its own, during which
// the event loop turns (every decision below waits for a call it posts to the main thread to run), and
// the rows settle in listing order as the rules decide them.
TEST_F(CrawlTest, RobotsDecisionsAreMadeWhileTheEventLoopTurns)
{
    constexpr int kLinks = 12;
    const QByteArray robots = "User-agent: *\nDisallow: /private/\nDisallow: /*x*y$\n";
    // Excluded by the first rule, by the second, or allowed.
    const auto link = [](int i) {
        return "/" + QByteArray(i % 3 == 0 ? "private/" : "") + "p" + QByteArray::number(i) + (i % 3 == 1 ? "x-y" : "x");
    };
    LocalHttpServer server(linkingSite(robots, kLinks, link));
    QObject mainThread;
    std::atomic<int> decisions{0}, loopTurned{0};
    crawl.setRobotsDecisionProbe([&] {
        ++decisions;
        const auto turned = std::make_shared<QSemaphore>();
        QMetaObject::invokeMethod(&mainThread, [turned] { turned->release(); }, Qt::QueuedConnection);
        if (turned->tryAcquire(1, 20000))
            ++loopTurned;
    });
    std::vector<int> settled;
    view.onRowChanged = [&](int row) {
        if (row > 0 && crawl.row(row).state == CrawlRow::Failed)
            settled.push_back(row);
    };
    const bool ran = run(server.url());
    view.onRowChanged = nullptr;
    ASSERT_TRUE(ran);
    EXPECT_EQ(view.done, view.known);
    EXPECT_EQ(decisions.load(), kLinks + 1);   // the start page too
    EXPECT_EQ(loopTurned.load(), decisions.load());
    for (int i = 0; i < kLinks; ++i) {
        const QByteArray path = link(i);
        const bool excluded = i % 3 != 2;
        EXPECT_EQ(hits(server, path), excluded ? 0 : 1) << path.constData();
        const int row = rowOf(server.url(QString::fromLatin1(path)));
        ASSERT_GE(row, 0);
        EXPECT_EQ(crawl.row(row).code == CrawlRow::kExcludedByRobots, excluded) << path.constData();
    }
    EXPECT_TRUE(std::is_sorted(settled.begin(), settled.end()));
}

// The address-length setting has an upper bound: a huge or negative value is read within it.
TEST_F(CrawlTest, TheURLLengthSettingIsBounded)
{
    const QString key = QString::fromLatin1(PreferenceKeys::kCrawlMaxURLLength);
    for (const auto &[stored, read] : {std::pair{2000000000, PreferenceKeys::kCrawlMaxURLLengthMost}, std::pair{65537, 65536},
                                       std::pair{8192, 8192}, std::pair{-5, 16}}) {
        Preferences::setIntegerValue(key, stored);
        EXPECT_EQ(CrawlSettings::FromPreferences().maxURLLength, read) << stored;
    }
}

TEST_F(CrawlTest, RedirectLoopsAndEndlessChainsCostAFewRequests)
{
    crawl.ReadRobots = false;
    LocalHttpServer server([](const HttpRequest &r) -> HttpResponse {
        const QByteArray t = r.target;
        if (t == "/")
            return html("<a href=\"loop/a\"></a><a href=\"chain/0\"></a><a href=\"short/0\"></a>");
        if (t == "/loop/a")
            return HttpResponse::redirect(302, "/loop/b");
        if (t == "/loop/b")
            return HttpResponse::redirect(301, "http://127.0.0.1:" + r.header("Host").split(':').value(1) + "/loop/a");
        if (t.startsWith("/chain/")) // every answer names a new address
            return HttpResponse::redirect(302, "/chain/" + QByteArray::number(t.mid(7).toInt() + 1));
        if (t.startsWith("/short/")) {
            const int n = t.mid(7).toInt();
            return n < 3 ? HttpResponse::redirect(307, "/short/" + QByteArray::number(n + 1)) : html("arrived");
        }
        return HttpResponse::withStatus(404);
    });
    ASSERT_TRUE(run(server.url()));
    int chain = 0;
    for (const HttpRequest &r : server.requests())
        chain += r.target.startsWith("/chain/") ? 1 : 0;
    EXPECT_EQ(hits(server, "/loop/a"), 1);
    EXPECT_EQ(hits(server, "/loop/b"), 1);
    EXPECT_EQ(chain, CrawlRow::kMaxRedirects + 1);
    const int last = rowOf(server.url(QStringLiteral("/chain/%1").arg(CrawlRow::kMaxRedirects)));
    ASSERT_GE(last, 0);
    EXPECT_EQ(crawl.row(last).state, CrawlRow::Failed);
    EXPECT_EQ(crawl.row(last).statusText(), QStringLiteral("Too many redirects"));
    EXPECT_EQ(read(QStringLiteral("short/3")), "arrived");
}

TEST_F(CrawlTest, AServerThatDripsItsBytesIsGivenUp)
{
    crawl.ReadRobots = false;
    CrawlSettings s = crawl.settings();
    s.minimumRate = 100; // bytes/s; the drip sends 10
    s.minimumRateSeconds = 1;
    crawl.setSettings(s);
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/")
            return html("<a href=\"drip.html\"></a>");
        HttpResponse drip = html(QByteArray(100000, 'd'));
        drip.mode = HttpResponse::Mode::Drip;
        drip.dripMs = 100; // never silent for the idle time-out (20 s)
        return drip;
    });
    ASSERT_TRUE(run(server.url(), 20000));
    const int row = rowOf(server.url(QStringLiteral("/drip.html")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(crawl.row(row).state, CrawlRow::Failed);
    EXPECT_EQ(crawl.row(row).code, CrawlRow::kTimedOut);
    EXPECT_FALSE(exists(QStringLiteral("drip.html")));
}

// A server that trickles a large page just above the minimum rate is never slow enough to be given up; the
// request's deadline ends it. Every crawl has one unless the setting turns it off.
TEST_F(CrawlTest, APageTrickledJustAboveTheMinimumRateMeetsTheRequestDeadline)
{
    Preferences::Reset();
    EXPECT_EQ(CrawlSettings::FromPreferences().requestDeadlineMs, 10 * 60 * 1000);
    EXPECT_EQ(CrawlSettings().requestDeadlineMs, 10 * 60 * 1000);

    crawl.ReadRobots = false;
    CrawlSettings s = crawl.settings();
    s.minimumRate = 100; // bytes/s; the trickle sends about 200
    s.minimumRateSeconds = 1;
    s.requestDeadlineMs = 2000;
    crawl.setSettings(s);
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/")
            return html("<a href=\"slow.html\"></a>");
        HttpResponse slow = html(QByteArray(1 << 20, 's')); // announced in full: hours at this pace
        slow.mode = HttpResponse::Mode::Drip;
        slow.dripMs = 5;
        return slow;
    });
    ASSERT_TRUE(run(server.url(), 20000));
    const int row = rowOf(server.url(QStringLiteral("/slow.html")));
    ASSERT_GE(row, 0);
    EXPECT_EQ(crawl.row(row).state, CrawlRow::Failed);
    EXPECT_EQ(crawl.row(row).code, CrawlRow::kTimedOut);
    EXPECT_EQ(crawl.row(row).statusText(), QStringLiteral("Timed Out"));
    EXPECT_FALSE(exists(QStringLiteral("slow.html")));
}

// A local process swaps a folder the crawl made for a link to elsewhere, or plants a hard link to an
// outside file under the name of the copy an existing page is replaced through, while the page is on its
// way: nothing is written outside the site folder, and that page fails.
TEST_F(CrawlTest, LinksSwappedInWhileTheCrawlRunsAreNotWrittenThrough)
{
    crawl.ReadRobots = false;
    const QString outside = home.path() + QStringLiteral("/outside");
    ASSERT_TRUE(QDir().mkpath(outside));
    const QString victim = home.path() + QStringLiteral("/victim.txt");
    writeFile(victim, "precious");
    QString site;
    LocalHttpServer server([&](const HttpRequest &r) {
        if (r.target == "/")
            return html("<a href=\"sub/page.html\"></a><a href=\"old.html\"></a><a href=\"fine.html\"></a>");
        if (r.target == "/sub/page.html") {
            // The crawl made sub/ when it listed the row; now it becomes a link.
            QDir(site).rename(QStringLiteral("sub"), QStringLiteral("sub.moved"));
            QFile::link(outside, site + QStringLiteral("/sub"));
        } else if (r.target == "/old.html") {
            for (const char *name : {".orvanta-download.part", ".orvanta-download-1.part", ".orvanta-download-2.part",
                                     ".orvanta-download-3.part"})
                ::link(QFile::encodeName(victim).constData(), QFile::encodeName(site + u'/' + QLatin1String(name)).constData());
        }
        return html("written " + r.target);
    });
    crawl.setStartAddress(server.url());
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    site = sitePath();
    writeFile(site + QStringLiteral("/old.html"), "old page");
    ASSERT_TRUE(run(server.url()));

    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_EQ(readFile(victim), "precious");
    for (const char *path : {"/sub/page.html", "/old.html"}) {
        SCOPED_TRACE(path);
        const int row = rowOf(server.url(QString::fromLatin1(path)));
        ASSERT_GE(row, 0);
        EXPECT_EQ(crawl.row(row).state, CrawlRow::Failed);
        EXPECT_EQ(crawl.row(row).code, CrawlRow::kNotSaved);
    }
    EXPECT_EQ(read(QStringLiteral("old.html")), "old page");
    EXPECT_EQ(read(QStringLiteral("fine.html")), "written /fine.html");
}

TEST_F(CrawlTest, WrittenFilesHaveTheUsualPermissionsTheServersTimeAndNoLeftoverCopies)
{
    crawl.ReadRobots = true;
    const QByteArray stamp = "Tue, 15 Nov 1994 08:12:31 GMT";
    LocalHttpServer server([&stamp](const HttpRequest &r) {
        if (r.target == "/robots.txt")
            return HttpResponse::ok("User-agent: *\nDisallow:\n");
        if (r.target == "/")
            return html("<a href=\"fresh/new.html\"></a><a href=\"old.html\"></a><a href=\"plain.html\"></a>"
                        "<a href=\"odd.html\"></a><a href=\"rfc850.html\"></a><a href=\"asctime.html\"></a>");
        HttpResponse page = html("page " + r.target);
        if (r.target == "/odd.html")
            page.headers.append(qMakePair(QByteArray("Last-Modified"), QByteArray("not a date")));
        else if (r.target == "/rfc850.html") // the obsolete forms a server may still send
            page.headers.append(qMakePair(QByteArray("Last-Modified"), QByteArray("Tuesday, 15-Nov-94 08:12:31 GMT")));
        else if (r.target == "/asctime.html")
            page.headers.append(qMakePair(QByteArray("Last-Modified"), QByteArray("Tue Nov 15 08:12:31 1994")));
        else if (r.target != "/plain.html")
            page.headers.append(qMakePair(QByteArray("Last-Modified"), stamp));
        return page;
    });
    crawl.setStartAddress(server.url());
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    // What a killed crawl leaves (untouched past the sweeps' age), files of other names, and a copy another
    // run is writing now, which stay.
    const QStringList leftovers{QStringLiteral(".orvanta-download.part"), QStringLiteral("d/.orvanta-download-2.part"),
                                QStringLiteral("e/f/.orvanta-download-17.part"), QStringLiteral("d/.orvanta-download-new.part"),
                                QStringLiteral("e/.orvanta-download-new-1.part")};
    const QStringList kept{QStringLiteral("notes.part"), QStringLiteral(".orvanta-download-x.part"),
                           QStringLiteral("e/.orvanta-download.part.keep"), QStringLiteral(".orvanta-download-newer.part"),
                           QStringLiteral("e/.orvanta-download-new-9.part")};
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60, 0}};
    for (const QString &name : leftovers + kept) {
        writeFile(sitePath() + u'/' + name, "left");
        if (name != kept.last())
            ::utimensat(AT_FDCWD, QFile::encodeName(sitePath() + u'/' + name).constData(), old, 0);
    }
    writeFile(sitePath() + QStringLiteral("/old.html"), "old");
    ASSERT_EQ(::chmod(QFile::encodeName(sitePath() + QStringLiteral("/old.html")).constData(), 0600), 0);

    const mode_t saved = ::umask(027);
    const bool finished = run(server.url());
    ::umask(saved);
    ASSERT_TRUE(finished);

    for (const QString &name : leftovers)
        EXPECT_FALSE(exists(name)) << name.toStdString();
    for (const QString &name : kept)
        EXPECT_TRUE(exists(name)) << name.toStdString();
    const QDateTime when(QDate(1994, 11, 15), QTime(8, 12, 31), QTimeZone::utc());
    const QDateTime now = QDateTime::currentDateTimeUtc();
    struct Expect
    {
        const char *file;
        bool serverTime;
    };
    for (const Expect &e : {Expect{"fresh/new.html", true}, Expect{"old.html", true}, Expect{"index.html", false},
                            Expect{"plain.html", false}, Expect{"odd.html", false}, Expect{"robots.txt", false},
                            Expect{"rfc850.html", true}, Expect{"asctime.html", true}}) {
        SCOPED_TRACE(e.file);
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(sitePath() + u'/' + QLatin1String(e.file)).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        const QDateTime modified = QDateTime::fromSecsSinceEpoch(info.st_mtime, QTimeZone::utc());
        if (e.serverTime)
            EXPECT_EQ(modified.toString(Qt::ISODate).toStdString(), when.toString(Qt::ISODate).toStdString());
        else
            EXPECT_LE(qAbs(modified.secsTo(now)), 3600);
    }
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(sitePath() + QStringLiteral("/fresh")).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0750u);
}

TEST_F(CrawlTest, PagesDenseWithLinksHoldLittleMoreThanTheirSizeAndWhatWaitsIsBounded)
{
    crawl.ReadRobots = false;
    constexpr int kPages = 6;
    constexpr qsizetype kPageBytes = qsizetype(512) << 10;
    CrawlSettings s = crawl.settings();
    s.downloaders = 1;
    s.maxBytesAhead = kPageBytes;
    s.maxAddresses = 40;
    crawl.setSettings(s);
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/") {
            QByteArray links;
            for (int i = 0; i < kPages; ++i)
                links += "<a href=\"dense" + QByteArray::number(i) + ".html\"></a>";
            return html(links);
        }
        // Every link new: none of them is left out as a repeat on the page.
        QByteArray page;
        page.reserve(kPageBytes + 64);
        for (int i = 0; page.size() < kPageBytes; ++i)
            page += "<a href=\"/l" + r.target.mid(6, 1) + "/" + QByteArray::number(i) + "\"></a>";
        return html(page);
    });
    ASSERT_TRUE(run(server.url(), 60000));
    for (int i = 0; i < kPages; ++i)
        EXPECT_TRUE(exists(QStringLiteral("dense%1.html").arg(i)));
    // At most the page in hand past the bound, and that page's links no larger than its text.
    EXPECT_GT(crawl.peakBytesHeld(), 0);
    EXPECT_LE(crawl.peakBytesHeld(), s.maxBytesAhead + 2 * kPageBytes);
    EXPECT_EQ(crawl.bytesHeld(), 0);
}

// A helper working on a page of nothing but links holds its links compactly: the page and its work stay
// within about three times the page's size (as QStrings in lists they took eight).
TEST_F(CrawlTest, APageOfNothingButLinksIsWorkedOnWithinAFewTimesItsSize)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory is counted too";
#endif
    crawl.setStartAddress(QStringLiteral("http://127.0.0.1:8080/"));
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    CrawlPageJob job;
    job.url = QStringLiteral("http://127.0.0.1:8080/dir/dense.html");
    job.contentType = QStringLiteral("text/html");
    constexpr qsizetype kPageBytes = qsizetype(8) << 20;
    job.content.reserve(kPageBytes + 64);
    int named = 0;
    for (; job.content.size() < kPageBytes; ++named)
        job.content += "<a href=\"p" + QByteArray::number(named) + ".html\">x</a>\n";
    job.maxLinks = named; // more than a crawl lists by default: all are kept
    job.root = std::make_shared<const CrawlPaths::OpenFolder>(CrawlPaths::OpenFolder::ofPath(sitePath()));
    job.relativePath = QStringLiteral("dense.html");
    job.siteHost = SiteCrawl::HostOf(job.url);
    const qsizetype written = job.content.size();
    if (!resetPeak())
        GTEST_SKIP() << "no /proc/self/clear_refs";
    const qint64 before = peakKb();
    const CrawlPageResult result = SiteCrawl::workPage(job, 0);
    const qint64 peak = peakKb() - before; // above the page itself, which is held already
    ASSERT_TRUE(result.saved);
    ASSERT_EQ(result.linkCount(), named);
    EXPECT_EQ(result.link(named - 1), QStringLiteral("http://127.0.0.1:8080/dir/p%1.html").arg(named - 1));
    EXPECT_LT(peak * 1024, 2 * kPageBytes) << peak << " kB for a page of " << kPageBytes / 1024 << " kB";
    EXPECT_EQ(read(QStringLiteral("dense.html")).size(), written);
}

// A relinked page of pictures comes to twice its size: it goes to its file as it is made, never held whole
// beside the page, and the file is the relinked page.
TEST_F(CrawlTest, ARelinkedPageOfPicturesIsWrittenAsItIsMade)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory is counted too";
#endif
    crawl.setStartAddress(QStringLiteral("http://127.0.0.1:8080/"));
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    constexpr qsizetype kPageBytes = qsizetype(4) << 20;
    const auto job = [&](const QString &name) {
        CrawlPageJob j;
        j.url = QStringLiteral("http://127.0.0.1:8080/dir/pictures.html");
        j.contentType = QStringLiteral("text/html");
        j.content.reserve(kPageBytes + 64);
        for (int i = 0; j.content.size() < kPageBytes; ++i)
            j.content += "<img src=\"i/" + QByteArray::number(i) + ".png\">\n";
        j.root = std::make_shared<const CrawlPaths::OpenFolder>(CrawlPaths::OpenFolder::ofPath(sitePath()));
        j.relativePath = name;
        j.siteHost = SiteCrawl::HostOf(j.url);
        return j;
    };
    CrawlPageJob first = job(QStringLiteral("first.html")); // sets up what a first page sets up once
    QByteArray relinked = first.content;
    SiteCrawl::ReadPage(relinked, first.contentType, first.url, true, true);
    ASSERT_TRUE(SiteCrawl::workPage(first, 0).saved);
    EXPECT_EQ(read(QStringLiteral("first.html")), relinked);

    CrawlPageJob measured = job(QStringLiteral("pictures.html"));
    if (!resetPeak())
        GTEST_SKIP() << "no /proc/self/clear_refs";
    const qint64 before = peakKb();
    const CrawlPageResult result = SiteCrawl::workPage(measured, 0);
    const qint64 peak = peakKb() - before; // above the page itself, which is held already
    ASSERT_TRUE(result.saved);
    EXPECT_LT(peak * 1024, 2 * kPageBytes) << peak << " kB for a page of " << kPageBytes / 1024 << " kB";
    EXPECT_EQ(read(QStringLiteral("pictures.html")), relinked);
}

// Short relative links below a long base address each resolve to thousands of characters: what the page
// adds stays within a few times its size, its first links kept in page order, and no page adds more
// links than the crawl has addresses.
TEST_F(CrawlTest, ShortLinksBelowALongBaseAddStayWithinAFewTimesThePage)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's shadow memory is counted too";
#endif
    crawl.setStartAddress(QStringLiteral("http://127.0.0.1:8080/"));
    ASSERT_FALSE(crawl.getSiteFolderLoc().isNull());
    const QString folder = QStringLiteral("http://127.0.0.1:8080/") + QString(4000, u'd') + u'/';
    constexpr qsizetype kPageBytes = qsizetype(1) << 20;
    const auto job = [&](int maxLinks) {
        CrawlPageJob j;
        j.url = QStringLiteral("http://127.0.0.1:8080/dense.html");
        j.contentType = QStringLiteral("text/html");
        j.content.reserve(kPageBytes + 64);
        j.content = "<base href=\"" + folder.toLatin1() + "\">\n";
        for (int i = 0; j.content.size() < kPageBytes; ++i)
            j.content += "<a href=\"" + QByteArray::number(i) + "\">";
        j.root = std::make_shared<const CrawlPaths::OpenFolder>(CrawlPaths::OpenFolder::ofPath(sitePath()));
        j.relativePath = QStringLiteral("dense.html");
        j.siteHost = SiteCrawl::HostOf(j.url);
        j.maxLinks = maxLinks;
        return j;
    };
    // First no more links than the crawl's addresses; it also warms up what a first page sets up once.
    CrawlPageJob few = job(10);
    const CrawlPageResult fewer = SiteCrawl::workPage(few, 0);
    ASSERT_EQ(fewer.linkCount(), 10);
    EXPECT_EQ(fewer.link(9), folder + u'9');

    CrawlPageJob bounded = job(100000);
    if (!resetPeak())
        GTEST_SKIP() << "no /proc/self/clear_refs";
    const qint64 before = peakKb();
    const CrawlPageResult result = SiteCrawl::workPage(bounded, 0);
    const qint64 peak = peakKb() - before;
    ASSERT_TRUE(result.saved);
    ASSERT_GT(result.linkCount(), 100);
    EXPECT_EQ(result.link(0), folder + u'0');
    EXPECT_EQ(result.link(result.linkCount() - 1), folder + QString::number(result.linkCount() - 1));
    EXPECT_LE(result.links.textBytes(), 2 * kPageBytes);
    EXPECT_LT(peak * 1024, 3 * kPageBytes) << peak << " kB for a page of " << kPageBytes / 1024 << " kB";
}

TEST(CrawlPageResult, LinksComeBackAsTheyWentIn)
{
    CrawlPageResult result;
    result.origin = QStringLiteral("http://127.0.0.1:8080");
    const QStringList links{QStringLiteral("http://127.0.0.1:8080/a.html"), QStringLiteral("http://127.0.0.1:8080/"),
                            QStringLiteral("http://sub.127.0.0.1:8080/x"), QStringLiteral("http://127.0.0.1:80801/y"),
                            QStringLiteral("http://127.0.0.1:8080"), QStringLiteral("http://127.0.0.1:8080/\u00e9t\u00e9?q=\u4e2d"),
                            QStringLiteral("https://127.0.0.1:8080/s")};
    for (const QString &link : links)
        result.addLink(link);
    ASSERT_EQ(result.linkCount(), links.size());
    for (int i = 0; i < result.linkCount(); ++i)
        EXPECT_EQ(result.link(i), links.at(i));
    EXPECT_EQ(result.link(0).size(), links.at(0).size());
    // A page's own links are kept without their origin.
    CrawlPageResult own;
    own.origin = result.origin;
    for (int i = 0; i < 1000; ++i)
        own.addLink(result.origin + QStringLiteral("/p/%1").arg(i));
    own.links.squeeze();
    EXPECT_LT(own.heldBytes(), 1000 * 12);
}

} // namespace

// A robots.txt of 346 KB of rules "/*b" + 254 "a" + "*c<i>" over links of runs of "b" and 200 "a": the long
// piece's right half matches each run up to its "b", where a search by the piece's last octet compares back
// over the run at every place. Each link is decided as the plain scan decides, and the crawl's counted work
// stays within what the index at once counts for the same decisions: the scan gives way to the index.
TEST_F(CrawlTest, RobotsRulesWhoseLongPieceMatchesRunsAreDecidedWithinTheIndexsWork)
{
    QByteArray robots = "User-agent: *\n";
    for (int i = 0; robots.size() < 346 * 1000; ++i)
        robots += "Disallow: /*b" + QByteArray(254, 'a') + "*c" + QByteArray::number(i) + "\n";
    const QByteArray runs = ("b" + QByteArray(200, 'a')).repeated(9);
    std::vector<QByteArray> links;
    for (int i = 0; i < 16; ++i) {
        // Some with the piece halfway (and a "c<i>" after it), some whose "c<i>" has none before it.
        const QByteArray middle = i % 3 == 0 ? "b" + QByteArray(254, 'a') : QByteArray();
        links.push_back("/" + runs + middle + runs + "c" + QByteArray::number(i * 37));
    }
    links.push_back("/" + runs + runs);
    LocalHttpServer server([&](const HttpRequest &r) {
        if (r.target == "/robots.txt")
            return HttpResponse::ok(robots);
        if (r.target == "/") {
            QByteArray page;
            for (const QByteArray &link : links)
                page += "<a href=\"" + link + "\"></a>";
            return html(page);
        }
        return html("page");
    });
    ASSERT_TRUE(run(server.url()));
    EXPECT_EQ(view.done, view.known);

    HTTPRobots decider;
    decider.ParseRobots(QString::fromLatin1(robots));
    qint64 byTheIndex = 0;
    int excluded = 0;
    for (const QByteArray &link : links) {
        SCOPED_TRACE(link.right(40).toStdString());
        const QString path = QString::fromLatin1(link);
        decider.SetTuning({qsizetype(1) << 40, 0, 0, 0, 0, 0, false});   // the scan alone
        const bool disallowed = decider.DisallowFor(QStringLiteral("Orvanta"), path);
        HTTPRobots::DecisionCost atOnce;
        decider.SetTuning({0, qsizetype(1) << 40, 64, 0, 0, 0, false});   // the index from the first lookup
        EXPECT_EQ(decider.DisallowFor(QStringLiteral("Orvanta"), path, &atOnce), disallowed);
        byTheIndex += atOnce.work;
        excluded += disallowed ? 1 : 0;
        const int row = rowOf(server.url(path));
        ASSERT_GE(row, 0);
        EXPECT_EQ(crawl.row(row).code == CrawlRow::kExcludedByRobots, disallowed);
        EXPECT_EQ(hits(server, link), disallowed ? 0 : 1);
    }
    EXPECT_GT(excluded, 0);
    EXPECT_LT(excluded, int(links.size()));
    EXPECT_GT(crawl.robotsDecisionWork(), 0);
    EXPECT_LE(crawl.robotsDecisionWork(), 2 * byTheIndex);
}

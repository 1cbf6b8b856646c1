// The site crawl against wget2 and wget on nginx (127.0.0.1, from a generated configuration): a copy of
// the PostgreSQL manual (postgresql-doc-15), each side into a fresh folder, median of 3 rounds, pages per
// second, peak memory, and whether both sides fetched the same files. Our crawl runs with no dispatch
// interval and six downloaders, relinking off (the files as served); wget2 with six threads, wget with
// its one connection. Then generated sites of 2,000 and 4,000 pages of 50 links each (fixed seed), for
// the crawl's growth with the site.
// Last, crawls whose robots.txt decisions are the work: a start page of 100 links of 4,000 CJK characters
// under about 1 MiB of wildcard rules (16 pieces of CJK characters; "/*a<n>b"), and one of 100 links of runs of
// "b" and 200 "a" under 346 KB of rules "/*b" + 254 "a" + "*c<i>", each over the same crawl under an empty
// robots.txt, with the longest stretch the main thread was held without returning to its event loop.
//   crawl_bench [--quick | --ours | --robots]   (--quick: one round each; --ours: our crawl of the manual once,
//                                    for a profiler, with the main thread's share of the processor time: it
//                                    runs the sockets; --robots: the robots.txt crawls alone)
#include "Comparison.h"

#include <acquire/CrawlView.h>
#include <acquire/DownloadFolder.h>
#include <acquire/SiteCrawl.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/ui/Application.h>
#include <prefs/SiteProfile.h>
#include <tests/support/LoopbackPort.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>

namespace {

const QString kManual = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

long peakKilobytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return usage.ru_maxrss;
}

QStringList filesBelow(const QString &root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The site's files our crawl fetched: the mark the download leaves at the folder's top is none of them.
QStringList fetchedFiles(const QString &site)
{
    QStringList out = filesBelow(site);
    out.removeAll(QString::fromLatin1(DownloadFolder::kMarkName));
    return out;
}

// nginx in the foreground on a free port, everything it writes inside its own folder.
class Nginx
{
public:
    Nginx(const QString &root, const QString &work)
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost);
        m_port = probe.serverPort();
        probe.close();
        QFile conf(work + QStringLiteral("/nginx.conf"));
        conf.open(QIODevice::WriteOnly);
        const QByteArray w = work.toUtf8();
        conf.write("daemon off; master_process off; worker_processes 1; pid " + w + "/nginx.pid;\n"
                   "error_log " + w + "/error.log;\nevents { worker_connections 1024; }\n"
                   "http { include /etc/nginx/mime.types; access_log off; client_body_temp_path " + w + "/body;\n"
                   "proxy_temp_path " + w + "/proxy; fastcgi_temp_path " + w + "/fastcgi; uwsgi_temp_path " + w
                   + "/uwsgi; scgi_temp_path " + w + "/scgi;\n"
                   "server { listen 127.0.0.1:" + QByteArray::number(m_port) + "; root " + root.toUtf8() + "; } }\n");
        conf.close();
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("nginx"), {QStringLiteral("-c"), conf.fileName(), QStringLiteral("-p"), work});
        m_ok = m_process.waitForStarted(10000) && testsupport::waitUntilListening(m_process, m_port, 10000);
    }
    ~Nginx()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    bool ok() const { return m_ok; }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_port); }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }

private:
    QProcess m_process;
    int m_port = 0;
    bool m_ok = false;
};

struct Quiet final : CrawlView
{
    void rowAdded(int) override {}
    void rowChanged(int) override {}
    void countersChanged(int, int) override {}
    void crawlFinished(const QString &, const platform::FolderItem &) override { finished = true; }
    bool finished = false;
};

double s_lastCpu = 0;  // processor seconds of the last crawl
double s_lastMain = 0; // of those, the main thread's (which runs the sockets; helpers do the page work)
double s_lastStretch = 0; // the longest the main thread went without returning to its event loop, in seconds

double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One crawl into a fresh download folder; the wall time in seconds, and the site folder.
double crawlOnce(const QString &start, const QString &downloads, QString &site)
{
    QDir().mkpath(downloads);
    Preferences::setFolderItemValue(QString::fromLatin1(PreferenceKeys::kWebsiteDirLocation), platform::FolderItem(downloads));
    Quiet view;
    SiteCrawl crawl(view);
    CrawlSettings settings;
    settings.dispatchIntervalMs = 0;
    crawl.setSettings(settings);
    SiteProfileSettings asServed;
    asServed.relinkFiles = false;
    crawl.applyProfile(asServed);
    const double mainBefore = threadCpuSeconds();
    // A timer of a millisecond on the main thread: the longest gap between its firings is the longest stretch
    // the thread was held (to within the millisecond).
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QElapsedTimer sinceBeat;
    qint64 longestGapNs = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestGapNs = std::max(longestGapNs, sinceBeat.nsecsElapsed());
        sinceBeat.start();
    });
    sinceBeat.start();
    beat.start(1);
    const bench::Timing t = bench::timeHere([&] {
        crawl.setStartAddress(start);
        if (crawl.listStartPage(start)) {
            crawl.StartDownloadingListedWebsites();
            testsupport::waitUntil([&] { return view.finished; }, 1800000);
        }
    });
    beat.stop();
    s_lastStretch = double(longestGapNs) / 1e9;
    site = crawl.siteFolder().NativePath();
    s_lastCpu = t.cpu;
    s_lastMain = threadCpuSeconds() - mainBefore;
    return view.finished ? t.wall : -1;
}

// wget ends with 8 when the server answered an error (the manual links a few missing files): that is a
// finished mirror too.
// Under GNU time, whose -f %M reports the peer's own peak memory (the bench's children were forked from
// this process, so its rusage would count our pages as theirs); its kilobytes go to peakKb.
double peerOnce(const QString &program, const QStringList &options, const QString &start, const QString &target,
                long &peakKb)
{
    const QString report = target + QStringLiteral(".time");
    QDir().mkpath(QFileInfo(target).absolutePath());
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer timer;
    timer.start();
    process.start(QStringLiteral("/usr/bin/time"), QStringList{QStringLiteral("-f"), QStringLiteral("%M"), QStringLiteral("-o"), report,
                                                               program} + options
                                                       + QStringList{QStringLiteral("-q"), QStringLiteral("-P"), target, start});
    if (!process.waitForFinished(1800000) || process.exitStatus() != QProcess::NormalExit
        || (process.exitCode() != 0 && process.exitCode() != 8))
        return -1;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    QFile kb(report);
    if (kb.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = kb.readAll().trimmed().split('\n');
        peakKb = qMax(peakKb, lines.isEmpty() ? 0L : lines.last().trimmed().toLong());
    }
    return seconds;
}

// Pages of 50 links each to other pages of the site (fixed seed), and the start page linking the first.
void generateSite(const QString &root, int pages)
{
    QDir().mkpath(root + QStringLiteral("/p"));
    QRandomGenerator random(7);
    for (int i = 0; i < pages; ++i) {
        QByteArray page = "<html><head><title>Page " + QByteArray::number(i) + "</title></head><body><h1>Page "
            + QByteArray::number(i) + "</h1>\n";
        page += "<a href=\"/p/" + QByteArray::number((i + 1) % pages) + ".html\">next</a>\n";
        for (int l = 1; l < 50; ++l)
            page += "<a href=\"/p/" + QByteArray::number(random.bounded(pages)) + ".html\">link " + QByteArray::number(l)
                + "</a>\n";
        page += "<p>" + QByteArray(600, 'x') + "</p></body></html>\n";
        QFile f(root + QStringLiteral("/p/%1.html").arg(i));
        f.open(QIODevice::WriteOnly);
        f.write(page);
    }
    QFile index(root + QStringLiteral("/index.html"));
    index.open(QIODevice::WriteOnly);
    index.write("<html><body><a href=\"/p/0.html\">start</a></body></html>\n");
}

// A site of one start page whose 100 links (to pages that are not there) are link(i), under robots.txt.
void generateRobotsSite(const QString &root, const QByteArray &robots, const std::function<QString(int)> &link)
{
    QDir().mkpath(root);
    QFile file(root + QStringLiteral("/robots.txt"));
    file.open(QIODevice::WriteOnly);
    file.write(robots);
    file.close();
    QByteArray page = "<html><head><title>Links</title></head><body>\n";
    for (int i = 0; i < 100; ++i)
        page += "<a href=\"" + link(i).toUtf8() + "\">link " + QByteArray::number(i) + "</a>\n";
    page += "</body></html>\n";
    QFile index(root + QStringLiteral("/index.html"));
    index.open(QIODevice::WriteOnly);
    index.write(page);
}

QString repeatedTo(const QString &unit, int length)
{
    QString text;
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

// About 1 MiB of rules of 16 pieces of "日" and "本" in turn, each ending in "c<i>", found nowhere.
QByteArray cjkRunsRobots()
{
    QByteArray file = "User-agent: *\n";
    for (int i = 0; file.size() < (1 << 20); ++i) {
        QString pattern = QStringLiteral("/");
        for (int k = 0; k < 16; ++k)
            pattern += k % 2 == 0 ? QStringLiteral("*日") : QStringLiteral("*本");
        file += QStringLiteral("Disallow: %1*c%2\n").arg(pattern).arg(i).toUtf8();
    }
    return file;
}

// 65,534 rules "/*a<n>b" (about 1.3 MB; the crawl reads its first MiB).
QByteArray hostileRobots()
{
    QByteArray file = "User-agent: *\n";
    for (int i = 0; i < 65534; ++i)
        file += "Disallow: /*a" + QByteArray::number(i) + "b\n";
    return file;
}

// Shape W: 346 KB of rules "/*b" + 254 "a" + "*c<i>": the long piece's right half matches every run of
// "a" of the links below up to its "b".
QByteArray wRobots()
{
    QByteArray file = "User-agent: *\n";
    for (int i = 0; file.size() < 346 * 1000; ++i)
        file += "Disallow: /*b" + QByteArray(254, 'a') + "*c" + QByteArray::number(i) + "\n";
    return file;
}

// The crawl of the start page under robots.txt and under an empty one (or a plain one, when given): the
// medians, in seconds, of wall time and of the main thread's processor time.
void crawlUnderRobots(const char *name, const QString &work, const QByteArray &robots,
                      const std::function<QString(int)> &link, int rounds, const QByteArray &plain = {})
{
    const char *other = plain.isEmpty() ? "empty" : "plain";
    double times[2] = {};
    double mains[2] = {};
    double stretches[2] = {};
    for (int side = 0; side < 2; ++side) {
        const QString root
            = work + QStringLiteral("/robots-%1-%2-%3").arg(QLatin1String(name), QLatin1String(other)).arg(side);
        generateRobotsSite(root, side == 0 ? robots : plain, link);
        QDir().mkpath(root + QStringLiteral("-nginx"));
        Nginx nginx(root, root + QStringLiteral("-nginx"));
        std::vector<double> wall, main, stretch;
        QString site;
        for (int round = 0; round < rounds; ++round) {
            const QString base = root + QStringLiteral("-crawl%1").arg(round);
            wall.push_back(crawlOnce(nginx.url(), base, site));
            main.push_back(s_lastMain);
            stretch.push_back(s_lastStretch);
            QDir(base).removeRecursively();
        }
        times[side] = median(wall);
        mains[side] = median(main);
        stretches[side] = *std::max_element(stretch.begin(), stretch.end());
    }
    std::printf("robots %s: %.2f s (%.2f s on the main thread); under a%s %s robots.txt %.2f s (%.2f s)\n", name,
                times[0], mains[0], plain.isEmpty() ? "n" : "", other, times[1], mains[1]);
    std::printf("robots %s: longest main-thread stretch %.1f ms (of %d rounds); under the %s robots.txt %.1f ms\n", name,
                stretches[0] * 1e3, rounds, other, stretches[1] * 1e3);
    std::printf("ratio: crawl_robots_%s_vs_%s %.2f\n", name, other, times[0] / times[1]);
}

void crawlsUnderRobots(const QString &work, int rounds)
{
    // Runs of 230 "日" then 230 "本": every piece of the CJK rules has thousands of places, each run just past
    // a lookup's window; in the "/*a<n>b" rules' pieces only the digits and "b" are missing.
    const auto link = [](int i) {
        return u'/' + repeatedTo(QString(230, QChar(0x65E5)) + QString(230, QChar(0x672C)), 3996) + QString::number(1000 + i);
    };
    crawlUnderRobots("cjk_runs", work, cjkRunsRobots(), link, rounds);
    crawlUnderRobots("a_n_b", work, hostileRobots(), link, rounds);
    // Runs of "b" and 200 "a" with the long piece halfway, as long as the default longest address lets through.
    const auto wLink = [](int i) {
        const QString runs = repeatedTo(u'b' + QString(200, u'a'), 2000);
        return u'/' + runs + u'b' + QString(254, u'a') + runs.left(1786) + QString::number(1000 + i);
    };
    crawlUnderRobots("w", work, wRobots(), wLink, rounds);
    // And beside a file of as many octets of plain rules, each read by its prefix alone.
    QByteArray plain = "User-agent: *\n";
    for (int i = 0; plain.size() < 346 * 1000; ++i)
        plain += "Disallow: /" + QByteArray(254, 'a') + "/" + QByteArray::number(i) + "\n";
    crawlUnderRobots("w", work, wRobots(), wLink, rounds, plain);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    platform::Application app(argc, argv);
    const int rounds = argc > 1 && QByteArray(argv[1]) == "--quick" ? 1 : 3;
    const bool oursOnly = argc > 1 && QByteArray(argv[1]) == "--ours"; // the crawl of the manual alone, for a profiler
    QTemporaryDir work(QStringLiteral("/tmp/crawl-bench-XXXXXX"));
    if (argc > 1 && QByteArray(argv[1]) == "--robots") {
        crawlsUnderRobots(work.path(), 3);
        return 0;
    }
    const QString served = work.path() + QStringLiteral("/manual");
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-rL"), kManual, served}) != 0) {
        std::printf("postgresql-doc-15 is not installed\n");
        return 1;
    }
    const int manualFiles = int(filesBelow(served).size());
    QDir().mkpath(work.path() + QStringLiteral("/nginx"));
    double ours = -1;
    {
        Nginx nginx(served, work.path() + QStringLiteral("/nginx"));
        if (!nginx.ok()) {
            std::printf("nginx did not start\n");
            return 1;
        }
        std::vector<double> crawlTimes, wget2Times, wgetTimes;
        long wget2Kb = 0, wgetKb = 0;
        QString site;
        QStringList ourFiles, wget2Files, wgetFiles;
        for (int round = 0; round < rounds; ++round) {
            const QString base = work.path() + QStringLiteral("/round%1").arg(round);
            crawlTimes.push_back(crawlOnce(nginx.url(), base + QStringLiteral("/ours"), site));
            ourFiles = fetchedFiles(site);
            if (oursOnly) {
                std::printf("crawl: %.2f s (%.2f s of processor time, %.2f s on the main thread), %lld files\n",
                            crawlTimes.back(), s_lastCpu, s_lastMain, qsizetype(ourFiles.size()));
                return 0;
            }
            wget2Times.push_back(peerOnce(QStringLiteral("wget2"),
                                          {QStringLiteral("--mirror"), QStringLiteral("--no-parent"), QStringLiteral("--max-threads=6")},
                                          nginx.url(), base + QStringLiteral("/wget2"), wget2Kb));
            wget2Files = filesBelow(base + QStringLiteral("/wget2/127.0.0.1")); // wget2 leaves the port out
            wgetTimes.push_back(peerOnce(QStringLiteral("wget"), {QStringLiteral("--mirror"), QStringLiteral("--no-parent")},
                                         nginx.url(), base + QStringLiteral("/wget"), wgetKb));
            wgetFiles = filesBelow(base + QStringLiteral("/wget/") + nginx.host());
            QDir(base).removeRecursively();
        }
        ours = median(crawlTimes);
        const double w2 = median(wget2Times);
        const double w1 = median(wgetTimes);
        for (const QString &f : wgetFiles)
            if (!ourFiles.contains(f))
                std::printf("only wget fetched: %s\n", qPrintable(f));
        for (const QString &f : ourFiles)
            if (!wgetFiles.contains(f))
                std::printf("only ours fetched: %s\n", qPrintable(f));
        std::printf("manual: %d files served; fetched: ours %lld, wget2 %lld, wget %lld; same files as wget2: %s, as wget: %s\n",
                    manualFiles, qsizetype(ourFiles.size()), qsizetype(wget2Files.size()), qsizetype(wgetFiles.size()),
                    ourFiles == wget2Files ? "yes" : "no", ourFiles == wgetFiles ? "yes" : "no");
        std::printf("crawl: %.2f s, %.0f pages/s; wget2: %.2f s, %.0f pages/s; wget: %.2f s, %.0f pages/s\n", ours,
                    ourFiles.size() / ours, w2, wget2Files.size() / w2, w1, wgetFiles.size() / w1);
        std::printf("peak memory: ours %ld MB (the whole bench process), wget2 %ld MB, wget %ld MB\n",
                    peakKilobytes(RUSAGE_SELF) / 1024, wget2Kb / 1024, wgetKb / 1024);
        std::printf("ratio: crawl_vs_wget2 %.2f\n", ours / w2);
        std::printf("ratio: crawl_vs_wget %.2f\n", ours / w1);
    }

    std::vector<double> times;
    for (const int pages : {2000, 4000}) {
        const QString root = work.path() + QStringLiteral("/generated%1").arg(pages);
        generateSite(root, pages);
        QDir().mkpath(root + QStringLiteral("-nginx"));
        Nginx nginx(root, root + QStringLiteral("-nginx"));
        std::vector<double> t;
        QString site;
        int fetched = 0;
        for (int round = 0; round < rounds; ++round) {
            const QString base = work.path() + QStringLiteral("/g%1-%2").arg(pages).arg(round);
            t.push_back(crawlOnce(nginx.url(), base, site));
            fetched = int(fetchedFiles(site).size());
            QDir(base).removeRecursively();
        }
        times.push_back(median(t));
        std::printf("generated %d pages: %d files fetched, %.2f s, %.0f pages/s\n", pages, fetched, times.back(),
                    fetched / times.back());
    }
    std::printf("ratio: crawl_linear %.2f\n", times[1] / times[0]);
    crawlsUnderRobots(work.path(), rounds);
    return 0;
}

// The crawl's robots.txt decisions: a hostile file of about 1 MiB of short wildcard rules against a long
// address, and a typical file against typical addresses. The "ratio:" lines give the median time of one
// hostile decision at 2x and 4x the address length over the median at 1x (1 when the length does not
// count, 2 and 4 when every rule scans the address), all measured in this run.
// Build with -DORVANTA_BENCH=ON; not run by CI.
#include <analysis/HTTPRobots.h>

#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kHostileRules = 65534;

// 65,534 rules "/*a<n>b" under "*": each has the literal prefix "/" and a piece no address below holds.
const QString &hostileFile()
{
    static const QString text = [] {
        QString t = QStringLiteral("User-agent: *\n");
        for (int i = 0; i < kHostileRules; ++i)
            t += QStringLiteral("Disallow: /*a%1b\n").arg(i);
        return t;
    }();
    return text;
}

QString longAddress(int length)
{
    return u'/' + QString(length - 1, u'a');
}

const QString kTypicalFile = QStringLiteral(
    "# robots.txt for a shop\n"
    "User-agent: *\n"
    "Disallow: /wp-admin/\n"
    "Allow: /wp-admin/admin-ajax.php\n"
    "Disallow: /cgi-bin/\n"
    "Disallow: /cart/\n"
    "Disallow: /checkout/\n"
    "Disallow: /my-account/\n"
    "Disallow: /*?replytocom=\n"
    "Disallow: /*?add-to-cart=*\n"
    "Disallow: /*.pdf$\n"
    "Disallow: /search\n"
    "Allow: /search/help\n"
    "Disallow: /tmp/\n"
    "Disallow: /private/\n"
    "Disallow: /*/print$\n"
    "\n"
    "User-agent: Googlebot\n"
    "Disallow: /nogoogle/\n"
    "\n"
    "User-agent: Orvanta\n"
    "Disallow: /drafts/\n"
    "Disallow: /*.bak$\n"
    "Allow: /drafts/public/\n"
    "Disallow: /*?session=\n"
    "\n"
    "Sitemap: https://www.example.com/sitemap.xml\n");

QStringList typicalAddresses()
{
    QStringList addresses;
    for (int i = 0; i < 20; ++i) {
        addresses << QStringLiteral("/products/item-%1.html").arg(i) << QStringLiteral("/drafts/post-%1").arg(i)
                  << QStringLiteral("/blog/2024/%1/some-long-article-title-here?utm_source=news").arg(i)
                  << QStringLiteral("/files/manual-%1.pdf").arg(i) << QStringLiteral("/search?q=%1").arg(i);
    }
    return addresses;
}

void BM_HostileDecision(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(hostileFile());
    const QString address = longAddress(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_HostileDecision)->Name("robots/hostile-1MiB-decision")->Arg(4097)->Unit(benchmark::kMillisecond);

// The last rule matches at the end of the address: the decision is found, not only refused.
void BM_HostileDecisionMatching(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(hostileFile());
    const QString tail = QStringLiteral("a%1b").arg(kHostileRules - 1);
    const QString address = longAddress(4097 - int(tail.size())) + tail;
    for (auto _ : state)
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_HostileDecisionMatching)->Name("robots/hostile-1MiB-decision-matching")->Unit(benchmark::kMillisecond);

// About 1 MiB of rules of 100 pieces "b", "ba", ... "baaaaaa" each, against an address of a "b" every 31
// characters: every piece is found, most of them far from where the one before ended, and the last
// piece of each rule nowhere.
void BM_HostileFarPieces(benchmark::State &state)
{
    QString address = QStringLiteral("/");
    while (address.size() < 4097)
        address += u'b' + QString(30, u'a');
    address.truncate(4097);
    QString file = QStringLiteral("User-agent: *\n");
    for (int i = 0; file.size() < (1 << 20); ++i) {
        QString pattern = QStringLiteral("/");
        for (int k = 0; k < 100; ++k)
            pattern += QStringLiteral("*b") + QString((i + k) % 7, u'a');
        file += QStringLiteral("Disallow: %1*c%2\n").arg(pattern).arg(i);
    }
    HTTPRobots robots;
    robots.ParseRobots(file);
    for (auto _ : state)
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_HostileFarPieces)->Name("robots/hostile-1MiB-far-pieces-decision")->Unit(benchmark::kMillisecond);

void BM_HostileParse(benchmark::State &state)
{
    for (auto _ : state) {
        HTTPRobots robots;
        robots.ParseRobots(hostileFile());
        benchmark::DoNotOptimize(robots.Lines().size());
    }
}
BENCHMARK(BM_HostileParse)->Name("robots/hostile-1MiB-parse")->Unit(benchmark::kMillisecond);

// 100 decisions of a typical file for its own crawler.
void BM_TypicalDecisions(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(kTypicalFile);
    const QStringList addresses = typicalAddresses();
    for (auto _ : state)
        for (const QString &address : addresses)
            benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
}
BENCHMARK(BM_TypicalDecisions)->Name("robots/typical-100-decisions")->Unit(benchmark::kMicrosecond);

constexpr int kRuns = 5;

// Median seconds of one hostile decision on an address of the length.
double hostileDecisionSeconds(const HTTPRobots &robots, int length)
{
    const QString address = longAddress(length);
    std::vector<double> times;
    for (int run = 0; run < kRuns; ++run) {
        QElapsedTimer timer;
        timer.start();
        benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), address));
        times.push_back(double(timer.nsecsElapsed()) / 1e9);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    HTTPRobots robots;
    robots.ParseRobots(hostileFile());
    const int n = 4097;
    const double once = hostileDecisionSeconds(robots, n);
    const double twice = hostileDecisionSeconds(robots, 2 * n);
    const double fourTimes = hostileDecisionSeconds(robots, 4 * n);
    std::printf("robots-hostile-decision: n=%d %.3f ms, 2n %.3f ms, 4n %.3f ms (medians of %d runs)\n", n, once * 1e3,
                twice * 1e3, fourTimes * 1e3, kRuns);
    std::printf("ratio: robots-hostile-decision-2x %.2f\n", twice / once);
    std::printf("ratio: robots-hostile-decision-4x %.2f\n", fourTimes / once);
    benchmark::Shutdown();
    return 0;
}

// Parsers against hostile input: each runs at n, 2n and 4n, five times in turn, and two "ratio:" lines
// give the median time at 2n and at 4n over the median at n (2 and 4 when linear, 4 and 16 when
// quadratic), all measured in this run.
// Build with -DORVANTA_BENCH=ON; not run by CI.
#include <analysis/HTTPRobots.h>
#include <analysis/chtaccessReader.h>
#include <foundation/mURLs.h>

#include <benchmark/benchmark.h>

#include <QString>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <vector>

namespace {

// A robots.txt of n rules, each for a path of its own, under a few agents.
QString robotsText(int rules)
{
    QString text;
    for (int i = 0; i < rules; ++i) {
        if (i % 100 == 0)
            text += QStringLiteral("User-agent: bot%1\n").arg(i / 100);
        text += QStringLiteral("Disallow: /private/page-%1.html\n").arg(i);
    }
    return text;
}

void BM_RobotsParse(benchmark::State &state)
{
    const QString text = robotsText(int(state.range(0)));
    for (auto _ : state) {
        HTTPRobots robots;
        robots.ParseRobots(text);
        benchmark::DoNotOptimize(robots.Lines().size());
    }
}
BENCHMARK(BM_RobotsParse)->Name("robots/lines")->Arg(16000)->Arg(32000)->Arg(64000)->Unit(benchmark::kMillisecond);

// A crawl asks robots.txt once per request: 100 questions of a parsed file (the rules are built at the parse).
void BM_RobotsDecisions(benchmark::State &state)
{
    HTTPRobots robots;
    robots.ParseRobots(robotsText(int(state.range(0))) + QStringLiteral("User-agent: *\nDisallow: /cgi-bin/\n"));
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            benchmark::DoNotOptimize(robots.DisallowFor(QStringLiteral("Orvanta"), QStringLiteral("/private/page-%1.html").arg(i)));
    }
}
BENCHMARK(BM_RobotsDecisions)->Name("robots/100-decisions")->Arg(1000)->Arg(16000)->Unit(benchmark::kMillisecond);

// n "../" steps against a base n folders deep: every step climbs one folder.
std::pair<QString, QString> climbingLink(int steps)
{
    QString base = QStringLiteral("http://www.example.com/");
    for (int i = 0; i < steps; ++i)
        base += QStringLiteral("d%1/").arg(i % 10);
    base += QStringLiteral("page.html");
    QString link;
    for (int i = 0; i < steps; ++i)
        link += QStringLiteral("../");
    return {link + QStringLiteral("x.html"), base};
}

void BM_ResolveClimb(benchmark::State &state)
{
    const auto [link, base] = climbingLink(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mURLs::ResolveRelativeURL(link, base));
}
BENCHMARK(BM_ResolveClimb)->Name("resolve/climbing-steps")->Arg(3000)->Arg(6000)->Arg(12000)->Unit(benchmark::kMillisecond);

// n "./" and "../" steps that run above the root of a short base.
QString aboveRootLink(int steps)
{
    QString link;
    for (int i = 0; i < steps; ++i)
        link += i % 2 ? QStringLiteral("../") : QStringLiteral("./");
    return link + QStringLiteral("x.html");
}
const QString kShortBase = QStringLiteral("http://www.example.com/a/b/page.html");

void BM_ResolveAboveRoot(benchmark::State &state)
{
    const QString link = aboveRootLink(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(mURLs::ResolveRelativeURL(link, kShortBase));
}
BENCHMARK(BM_ResolveAboveRoot)->Name("resolve/steps-above-root")->Arg(100000)->Arg(200000)->Arg(400000)->Unit(benchmark::kMillisecond);

// A .htaccess of n lone markers and user lines.
QString loneMarkers(int markers)
{
    QString text;
    for (int i = 0; i < markers; ++i)
        text += (i % 3 ? chtaccessReader::kEndMarker : chtaccessReader::kStartMarker) + QStringLiteral("\nline %1\n").arg(i);
    return text;
}

void BM_HtaccessLoneMarkers(benchmark::State &state)
{
    const QString text = loneMarkers(int(state.range(0)));
    for (auto _ : state) {
        chtaccessReader reader;
        reader.ParseContent(text);
        benchmark::DoNotOptimize(reader.OtherContent.size());
    }
}
BENCHMARK(BM_HtaccessLoneMarkers)->Name("htaccess/markers")->Arg(20000)->Arg(40000)->Arg(80000)->Unit(benchmark::kMillisecond);

// The processor time of one call of work (steadier than wall time on a shared machine).
double cpuSeconds(const std::function<void()> &work)
{
    timespec from{}, to{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
    work();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &to);
    return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
}

// The median times at n, 2n and 4n. The sizes take turns within each run, so that a change in the
// machine's load falls on all three alike; with three sizes a cost that grows faster than the input
// shows in both steps, where one doubling on a loaded machine can mislead.
struct Scaling
{
    double once = 0, twice = 0, fourTimes = 0; // seconds per call
};

constexpr int kRuns = 5;

Scaling measureScaling(const std::function<std::function<void()>(int)> &prepare, int n)
{
    const std::function<void()> sizes[] = {prepare(n), prepare(2 * n), prepare(4 * n)};
    // Each measurement repeats the work for some 30 ms at n, which evens out the allocator and the caches.
    const int repeat = std::max(1, int(0.03 / std::max(cpuSeconds(sizes[0]), 1e-7)));
    std::vector<double> times[3];
    for (int run = 0; run < kRuns; ++run) {
        for (int k = 0; k < 3; ++k)
            times[k].push_back(cpuSeconds([&] {
                                   for (int i = 0; i < repeat; ++i)
                                       sizes[k]();
                               })
                               / repeat);
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    return {median(times[0]), median(times[1]), median(times[2])};
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const struct
    {
        const char *what;
        int n;
        std::function<std::function<void()>(int)> prepare;
    } cases[] = {
        {"robots-parse-lines", 16000,
         [](int n) {
             return [text = robotsText(n)] {
                 HTTPRobots robots;
                 robots.ParseRobots(text);
             };
         }},
        {"resolve-climbing-steps", 3000,
         [](int n) {
             return [input = climbingLink(n)] { benchmark::DoNotOptimize(mURLs::ResolveRelativeURL(input.first, input.second)); };
         }},
        {"resolve-steps-above-root", 100000,
         [](int n) { return [link = aboveRootLink(n)] { benchmark::DoNotOptimize(mURLs::ResolveRelativeURL(link, kShortBase)); }; }},
        {"htaccess-markers", 20000,
         [](int n) {
             return [text = loneMarkers(n)] {
                 chtaccessReader reader;
                 reader.ParseContent(text);
             };
         }},
    };
    // Linear: 2 and 4; quadratic: 4 and 16.
    for (const auto &c : cases) {
        const Scaling t = measureScaling(c.prepare, c.n);
        std::printf("%s: n=%d %.3f ms, 2n %.3f ms, 4n %.3f ms (medians of %d runs)\n", c.what, c.n, t.once * 1e3,
                    t.twice * 1e3, t.fourTimes * 1e3, kRuns);
        std::printf("ratio: %s-2x %.2f\n", c.what, t.twice / t.once);
        std::printf("ratio: %s-4x %.2f\n", c.what, t.fourTimes / t.once);
    }
    benchmark::Shutdown();
    return 0;
}

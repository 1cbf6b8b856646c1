// Parsers against hostile input: each runs at n and 2n, and a "ratio:" line gives the time at 2n over
// the time at n (about 2 when linear, 4 when quadratic). Build with -DORVANTA_BENCH=ON; not run by CI.
#include <analysis/HTTPRobots.h>
#include <analysis/chtaccessReader.h>
#include <foundation/mURLs.h>

#include <benchmark/benchmark.h>

#include <QString>

#include <cstdio>
#include <map>
#include <string>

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
        benchmark::DoNotOptimize(robots.dRobots.Count());
    }
}
BENCHMARK(BM_RobotsParse)->Name("robots/lines")->Arg(16000)->Arg(32000)->Unit(benchmark::kMillisecond);

// n "../" steps against a base n folders deep: every step climbs one folder.
void BM_ResolveClimb(benchmark::State &state)
{
    const int steps = int(state.range(0));
    QString base = QStringLiteral("http://www.example.com/");
    for (int i = 0; i < steps; ++i)
        base += QStringLiteral("d%1/").arg(i % 10);
    base += QStringLiteral("page.html");
    QString link;
    for (int i = 0; i < steps; ++i)
        link += QStringLiteral("../");
    link += QStringLiteral("x.html");
    for (auto _ : state)
        benchmark::DoNotOptimize(mURLs::ResolveRelativeURL(link, base));
}
BENCHMARK(BM_ResolveClimb)->Name("resolve/climbing-steps")->Arg(3000)->Arg(6000)->Unit(benchmark::kMillisecond);

// n "./" and "../" steps that run above the root of a short base.
void BM_ResolveAboveRoot(benchmark::State &state)
{
    const int steps = int(state.range(0));
    QString link;
    for (int i = 0; i < steps; ++i)
        link += i % 2 ? QStringLiteral("../") : QStringLiteral("./");
    link += QStringLiteral("x.html");
    const QString base = QStringLiteral("http://www.example.com/a/b/page.html");
    for (auto _ : state)
        benchmark::DoNotOptimize(mURLs::ResolveRelativeURL(link, base));
}
BENCHMARK(BM_ResolveAboveRoot)->Name("resolve/steps-above-root")->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);

// A .htaccess of n lone markers and user lines.
void BM_HtaccessLoneMarkers(benchmark::State &state)
{
    QString text;
    for (int i = 0; i < state.range(0); ++i)
        text += (i % 3 ? chtaccessReader::kEndMarker : chtaccessReader::kStartMarker) + QStringLiteral("\nline %1\n").arg(i);
    for (auto _ : state) {
        chtaccessReader reader;
        reader.ParseContent(text);
        benchmark::DoNotOptimize(reader.OtherContent.size());
    }
}
BENCHMARK(BM_HtaccessLoneMarkers)->Name("htaccess/markers")->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration, so that the ratios come from this same run.
class RecordingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    RecordingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct
    {
        const char *what;
        const char *once;
        const char *twice;
    } pairs[] = {
        {"robots-parse-2x-lines", "robots/lines/16000", "robots/lines/32000"},
        {"resolve-2x-climbing-steps", "resolve/climbing-steps/3000", "resolve/climbing-steps/6000"},
        {"resolve-2x-steps-above-root", "resolve/steps-above-root/100000", "resolve/steps-above-root/200000"},
        {"htaccess-2x-markers", "htaccess/markers/20000", "htaccess/markers/40000"},
    };
    for (const auto &pair : pairs) {
        const auto once = reporter.times.find(pair.once);
        const auto twice = reporter.times.find(pair.twice);
        if (once != reporter.times.end() && twice != reporter.times.end() && once->second > 0)
            std::printf("ratio: %s %.2f\n", pair.what, twice->second / once->second);
    }
    benchmark::Shutdown();
    return 0;
}

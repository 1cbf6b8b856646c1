// Page element lists and writers over a generated 1 MB page, including pages whose headings and
// anchors are never closed: the time must grow with the page's size, not with its square.
// The growth lines time n, 2n and 4n in turn, five rounds, and compare the medians.
#include <analysis/HTMLFileParser.h>
#include <analysis/HTMLParse.h>
#include <analysis/PageElements.h>

#include <platform/RegEx.h>
#include <platform/RuntimeException.h>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

// About `bytes` of page. Mode 0: every element closed; 1: every second heading is an h3 that is never
// closed (no "</h3>" anywhere); 2: no h3 heading and no anchor is ever closed.
QByteArray generatedPage(qsizetype bytes, int mode)
{
    QByteArray page = "<html><head><title>Bench</title><meta name=\"description\" content=\"d\"></head><body>\n";
    for (int i = 0; page.size() < bytes; ++i) {
        const bool unclosedHeading = (mode == 1 && i % 2 == 0) || mode == 2;
        const bool unclosedAnchor = mode == 2;
        const QByteArray n = QByteArray::number(i);
        page += unclosedHeading ? "<h3 class=\"s\">Section " + n : "<h2 class=\"s\">Section " + n + "</h2>";
        page += "\n<p>Some text and a <a href=\"page" + n + ".html\" title=\"t\">link" + (unclosedAnchor ? "" : "</a>");
        page += "</p>\n<img src=\"i" + QByteArray::number(i % 50) + ".png\" alt=\"picture\">\n";
    }
    return page + "</body></html>\n";
}

void BM_ElementLists(benchmark::State &state)
{
    // Two pages taken in turn, so that every iteration scans its page (the scan of the last page is
    // kept for the next list of the same bytes, as the indexer asks for five lists of one page).
    const QByteArray pages[] = {generatedPage(state.range(0), static_cast<int>(state.range(1))),
                                generatedPage(state.range(0), static_cast<int>(state.range(1))) + ' '};
    int turn = 0;
    for (auto _ : state) {
        const QByteArray &page = pages[turn++ % 2];
        benchmark::DoNotOptimize(PageElements::Headings(page));
        benchmark::DoNotOptimize(PageElements::Links(page));
        benchmark::DoNotOptimize(PageElements::Images(page));
        benchmark::DoNotOptimize(PageElements::MetaTags(page));
        benchmark::DoNotOptimize(PageElements::Title(page));
    }
    state.SetBytesProcessed(state.iterations() * pages[0].size());
}
// 256 KB and 1 MB in each mode.
BENCHMARK(BM_ElementLists)->Args({256 << 10, 0})->Args({1 << 20, 0})->Args({256 << 10, 1})->Args({1 << 20, 1})
    ->Args({256 << 10, 2})->Args({1 << 20, 2})
    ->Unit(benchmark::kMillisecond);

// For comparison: the heading pattern walked the plain way, each unclosed heading searching on to
// the page's end (or to the engine's match limit, which then ends the walk).
void BM_PlainHeadingPattern(benchmark::State &state)
{
    const QByteArray page = generatedPage(state.range(0), static_cast<int>(state.range(1)));
    platform::RegEx re(QStringLiteral("<(h[1-6])[^>]*?>(.*?)</\\1>"));
    re.Options().DotMatchAll = true;
    re.Options().Utf8 = false;
    int found = 0;
    for (auto _ : state) {
        try {
            for (platform::RegExMatch m = re.Search(page, 0); m; m = re.Search())
                ++found;
        } catch (const platform::RegExException &) {
            state.counters["limit_hit"] = 1;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_PlainHeadingPattern)->Args({1 << 20, 0})->Args({64 << 10, 1})->Args({256 << 10, 1})->Args({1 << 20, 1})
    ->Unit(benchmark::kMillisecond);

void BM_WriteAllImagesAndHeadings(benchmark::State &state)
{
    const QByteArray page = generatedPage(state.range(0), 0);
    HTMLFileParser reader;
    reader.LoadContent(page);
    const size_t headings = PageElements::Headings(page).size();
    const size_t images = PageElements::Images(page).size();
    QStringList texts;
    for (size_t i = 0; i < headings; ++i)
        texts << QStringLiteral("New heading %1").arg(i);
    QStringList alts;
    for (size_t i = 0; i < images; ++i)
        alts << QStringLiteral("New alt & more %1").arg(i);
    for (auto _ : state) {
        HTMLFileParser parser;
        parser.LoadContent(page);
        parser.SetHeaders(texts);
        parser.SetImages(alts);
        benchmark::DoNotOptimize(parser.Content());
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_WriteAllImagesAndHeadings)->Arg(256 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_ParseTag(benchmark::State &state)
{
    const QString tag = QStringLiteral("<a href=\"page.html\" class='x y' title=\"A title\" rel=nofollow download>");
    for (auto _ : state) {
        HTMLParse parser;
        benchmark::DoNotOptimize(parser.RecreateTag(parser.ParseTag(tag)));
    }
}
BENCHMARK(BM_ParseTag);

void BM_ParseTagOnly(benchmark::State &state)
{
    const QString tag = QStringLiteral("<a href=\"page.html\" class='x y' title=\"A title\" rel=nofollow download>");
    for (auto _ : state) {
        HTMLParse parser;
        benchmark::DoNotOptimize(parser.ParseTag(tag));
    }
}
BENCHMARK(BM_ParseTagOnly);

// Hostile pages for the growth checks: `count` stray end markers of both code blocks (no start
// marker before them), and tags whose quoted values hold ">" and end in a quote that never closes.
QByteArray strayMarkers(int count)
{
    QByteArray page = "<html><head>";
    for (int i = 0; i < count; ++i)
        page += "<!--/head_code_set--><!--/code_set--><p>text</p>\n";
    return page + "</head><body><p>body</p></body></html>\n";
}

QByteArray unclosedQuotes(int count)
{
    QByteArray page;
    for (int i = 0; i < count; ++i)
        page += "<a t=\">\" <h2 x=\">\" ";
    return page + "<img src=\"never closes>";
}

// One run of work(input) after its own untimed prepare(input), in seconds.
template <typename Prepared>
double runSeconds(const QByteArray &input, const std::function<Prepared(const QByteArray &)> &prepare,
                  const std::function<void(Prepared &)> &work)
{
    Prepared prepared = prepare(input);
    QElapsedTimer timer;
    timer.start();
    work(prepared);
    return static_cast<double>(timer.nsecsElapsed()) / 1e9;
}

// The input at n, 2n and 4n, five rounds in turn (n, 2n, 4n, n, ...), and the medians: linear work gives
// 2 and 4, quadratic 4 and 16, so a cost that grows faster than the page shows as such on a loaded machine.
template <typename Prepared>
void printGrowth(const char *what, QByteArray (*make)(int), int count,
                 const std::function<Prepared(const QByteArray &)> &prepare, const std::function<void(Prepared &)> &work)
{
    const QByteArray inputs[3] = {make(count), make(2 * count), make(4 * count)};
    std::vector<double> times[3];
    for (int round = 0; round < 5; ++round)
        for (int i = 0; i < 3; ++i)
            times[i].push_back(runSeconds(inputs[i], prepare, work));
    double medians[3];
    for (int i = 0; i < 3; ++i) {
        std::sort(times[i].begin(), times[i].end());
        medians[i] = times[i][2];
    }
    std::printf("%s: n %.3f ms, 2n %.3f ms, 4n %.3f ms (medians of 5 runs)\n", what, medians[0] * 1e3,
                medians[1] * 1e3, medians[2] * 1e3);
    std::printf("ratio: %s-2x-input %.2f\n", what, medians[1] / medians[0]);
    std::printf("ratio: %s-4x-input %.2f\n", what, medians[2] / medians[0]);
}

std::unique_ptr<HTMLFileParser> loaded(const QByteArray &page)
{
    auto parser = std::make_unique<HTMLFileParser>();
    parser->LoadContent(page);
    return parser;
}

void setCodeBlocks(std::unique_ptr<HTMLFileParser> &parser)
{
    parser->SetHeadCode(QStringLiteral("<script>x()</script>"));
    parser->SetFooterCode(QStringLiteral("<p>footer</p>"));
    benchmark::DoNotOptimize(parser->Content());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printGrowth<std::unique_ptr<HTMLFileParser>>("code-block-finder-stray-markers", strayMarkers, 20000,
                                                 loaded, setCodeBlocks);
    printGrowth<QByteArray>(
        "tag-scan-unclosed-quotes", unclosedQuotes, 50000,
        [](const QByteArray &page) {
            static int run = 0; // other bytes each run: the last page's scan is kept per thread
            return page + QByteArray::number(++run);
        },
        [](QByteArray &page) { benchmark::DoNotOptimize(PageElements::Tags(page)); });
    return 0;
}

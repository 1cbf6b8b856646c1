// The advisor's per-page measures over generated pages: the reading grade, the page analyser and
// the keyword figures of a long text. Build with -DORVANTA_BENCH=ON; not run by CI.
#include <analysis/HTMLPageParser.h>
#include <analysis/SEOString.h>
#include <analysis/TextStatistics.h>

#include <benchmark/benchmark.h>

namespace {

// Whole blocks are appended until the page holds at least size UTF-16 units, so it overshoots by
// less than one block plus the closing tags. Each block has the phrase "blue widgets" four times,
// so matches grow in step with the length.
QString generatedPage(qsizetype size)
{
    QString page = QStringLiteral("<html><head><title>Blue widgets for every home</title>"
                                  "<meta name=\"description\" content=\"Blue widgets and more\"></head><body>");
    const QString block = QStringLiteral(
        "<h2>Choosing blue widgets</h2><p>Search engine optimisation helps site owners rank their pages. "
        "<a href=\"/page.html\" title=\"A page\">Read about blue widgets</a>, the <b>blue widgets</b> "
        "buyers' guide, and carefully written unbelievable paragraphs.</p>"
        "<img src=\"a.png\" alt=\"blue widgets on a shelf\">\n");
    while (page.size() < size)
        page += block;
    return page + QStringLiteral("</body></html>");
}

void BM_ReadingGrade(benchmark::State &state)
{
    const QString page = generatedPage(state.range(0));
    for (auto _ : state) {
        // Built inside the loop so no iteration starts from another's state; its construction is
        // therefore timed too.
        TextStatistics statistics;
        benchmark::DoNotOptimize(statistics.flesch_kincaid_grade_level(page));
    }
    // size() counts UTF-16 units of two bytes each, hence the factor 2: an argument of 128 << 10
    // is reported as just over 256 KiB an iteration.
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
// The second size is eight times the first; if the cost is linear, both show about the same bytes
// per second.
BENCHMARK(BM_ReadingGrade)->Arg(16 << 10)->Arg(128 << 10)->Unit(benchmark::kMillisecond);

void BM_AnalyzePage(benchmark::State &state)
{
    const QString page = generatedPage(state.range(0));
    for (auto _ : state) {
        HTMLPageParser parser;
        parser.Content = page;
        parser.KeywordPhrase = QStringLiteral("blue widgets");
        parser.AnalyzePage();
        // Using the link count keeps the parse's result observable to the optimiser.
        benchmark::DoNotOptimize(parser.links.size());
    }
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_AnalyzePage)->Arg(128 << 10)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

void BM_KeywordDensity(benchmark::State &state)
{
    // The text keeps its markup, so the phrase is also met inside attributes.
    const QString text = generatedPage(state.range(0));
    for (auto _ : state) {
        int count = 0;
        double density = 0, prominence = 0;
        SEOString::GetKeywordDensity(QStringLiteral("blue widgets"), text, count, density, prominence);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_KeywordDensity)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

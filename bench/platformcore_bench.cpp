// Speed of the platform text core on page-sized input: the tag walk the indexer does over page
// bytes and over QString, case-insensitive search, and decoding a byte charset.
#include <platform/RegEx.h>
#include <platform/TextEncoding.h>
#include <platform/text.h>

#include <benchmark/benchmark.h>

namespace {

// Each paragraph adds exactly one anchor, so a tag walk over the page finds `paragraphs` matches.
// The é is written as its two UTF-8 bytes, which the text benchmarks decode and the charset
// benchmark swaps out.
QByteArray syntheticPage(int paragraphs)
{
    QByteArray page = "<html><head><title>Bench</title></head><body>\n";
    for (int i = 0; i < paragraphs; ++i)
        page += "<p class=\"x\">Some text with <a href=\"page" + QByteArray::number(i)
            + ".html\">a link</a> and caf\xc3\xa9 words.</p>\n";
    return page + "</body></html>\n";
}

void BM_RegExTagWalkBytes(benchmark::State &state)
{
    const QByteArray page = syntheticPage(int(state.range(0)));
    platform::RegEx re(QStringLiteral("<a\\s.*?>"));
    re.Options().DotMatchAll = true;
    for (auto _ : state) {
        int count = 0;
        // Search(page) starts the walk and the bare Search() goes on from the last match; re
        // carries that position, so each pass has to begin with the page again.
        for (platform::RegExMatch m = re.Search(page); m; m = re.Search())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_RegExTagWalkBytes)->Arg(1000)->Arg(20000);

void BM_RegExTagWalkText(benchmark::State &state)
{
    // Converted before the loop, so the timing covers the walk alone.
    const QString page = QString::fromUtf8(syntheticPage(int(state.range(0))));
    platform::RegEx re(QStringLiteral("<a\\s.*?>"));
    re.Options().DotMatchAll = true;
    for (auto _ : state) {
        int count = 0;
        for (platform::RegExMatch m = re.Search(page); m; m = re.Search())
            ++count;
        benchmark::DoNotOptimize(count);
    }
    // size() counts UTF-16 units of two bytes each, so the rate is in bytes of QString storage,
    // about twice the page's UTF-8 length.
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_RegExTagWalkText)->Arg(1000)->Arg(20000);

void BM_InStrCaseInsensitive(benchmark::State &state)
{
    const QString page = QString::fromUtf8(syntheticPage(int(state.range(0))));
    // The page has the tag only in lower case and at its very end, so a hit needs case folding and
    // a scan of nearly all the text.
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::InStr(page, QStringLiteral("</BODY>")));
    state.SetBytesProcessed(state.iterations() * page.size() * 2);
}
BENCHMARK(BM_InStrCaseInsensitive)->Arg(20000);

void BM_DecodeWindows1252(benchmark::State &state)
{
    QByteArray page = syntheticPage(int(state.range(0)));
    // In windows-1252 é is the single byte E9; left as UTF-8, each would decode to two characters.
    // This shortens the page by one byte per paragraph, before its size is counted.
    page.replace("\xc3\xa9", "\xe9");
    const platform::TextEncoding encoding(QStringLiteral("windows-1252"));
    for (auto _ : state)
        benchmark::DoNotOptimize(encoding.Decode(page));
    state.SetBytesProcessed(state.iterations() * page.size());
}
BENCHMARK(BM_DecodeWindows1252)->Arg(20000);

} // namespace

BENCHMARK_MAIN();

// Word counts and HTML-to-text over a generated 1 MB page, as the advisor runs them per page.
// Build with -DORVANTA_BENCH=ON; not run by CI.
#include <foundation/StringFunctions.h>

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QRegularExpression>

namespace {

constexpr qsizetype kPageSize = 1 << 20;

// A plausible page: head with title, style and script, then paragraphs with links, entities,
// comments and line ends, repeated to 1 MB.
QString generatedPage()
{
    QString page = QStringLiteral("<!DOCTYPE html>\r\n<html><head><title>Generated page</title>\r\n"
                                  "<style type=\"text/css\">p { margin: 0 }</style>\r\n"
                                  "<script>var x = 1 < 2 && 3 > 1;</script></head>\r\n<body>\r\n");
    const QString block = QStringLiteral(
        "<div class=\"c\"><h2>Section heading</h2>\r\n<p>Search engine optimisation helps site owners&nbsp;"
        "rank their pages. <a href=\"/page.html\" title=\"A page\">Read more</a> about keywords, "
        "don't stop &amp; keep writing caf\u00e9 M\u00fcller 2015.</p>\r\n<!-- a comment -->\t"
        "<script type=\"text/javascript\">document.write('<b>x</b>');</script>"
        "<img src=\"a.png\" alt=\"picture\"></div>\n");
    while (page.size() < kPageSize)
        page += block;
    page += QStringLiteral("</body></html>");
    return page;
}

// A broken 1 MB page: an unclosed title and script and many stray "<", the cases that make the lazy
// dot-all patterns scan to the end once per tag.
QString brokenPage()
{
    QString page = QStringLiteral("<title>never closed <body><script>never closed ");
    const QString block = QStringLiteral("<p>text a < b and c < d</p>\n");
    while (page.size() < kPageSize)
        page += block;
    return page;
}

const QString &page()
{
    static const QString text = generatedPage();
    return text;
}

void setBytes(benchmark::State &state, const QString &text)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * text.size() * qsizetype(sizeof(QChar)));
}

void BM_GetWordCount(benchmark::State &state)
{
    const QString text = StringFunctions::StripHTMLTags(page(), false);
    for (auto _ : state)
        benchmark::DoNotOptimize(StringFunctions::GetWordCount(text));
    setBytes(state, text);
}
BENCHMARK(BM_GetWordCount)->Unit(benchmark::kMillisecond);

void BM_WordDensity(benchmark::State &state)
{
    const QString text = StringFunctions::StripHTMLTags(page(), false);
    StringFunctions::Stopwords = std::make_shared<platform::Dictionary>();
    for (const char *word : {"the", "and", "a", "about", "their"})
        StringFunctions::Stopwords->Value(QString::fromLatin1(word), 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(StringFunctions::WordDensity(text, true));
    setBytes(state, text);
}
BENCHMARK(BM_WordDensity)->Unit(benchmark::kMillisecond);

void BM_CountWordsInString(benchmark::State &state)
{
    const QString text = StringFunctions::StripHTMLTags(page(), false);
    platform::Dictionary list;
    for (const char *word : {"the", "and", "keywords", "pages"})
        list.Value(QString::fromLatin1(word), 0);
    QStringList found;
    for (auto _ : state)
        benchmark::DoNotOptimize(StringFunctions::CountWordsInString(text, &list, found));
    setBytes(state, text);
}
BENCHMARK(BM_CountWordsInString)->Unit(benchmark::kMillisecond);

void BM_StripHTMLTags(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StringFunctions::StripHTMLTags(page(), state.range(0) != 0));
    setBytes(state, page());
}
BENCHMARK(BM_StripHTMLTags)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_StripHTMLTags_BrokenPage(benchmark::State &state)
{
    const QString text = brokenPage();
    for (auto _ : state)
        benchmark::DoNotOptimize(StringFunctions::StripHTMLTags(text, false));
    setBytes(state, text);
}
BENCHMARK(BM_StripHTMLTags_BrokenPage)->Unit(benchmark::kMillisecond);

// The tag step as the lazy pattern, for comparison on a well-formed page (on the broken page it
// does not finish in reasonable time).
void BM_TagPattern_Reference(benchmark::State &state)
{
    const QRegularExpression tag(QStringLiteral("<.*?>"), QRegularExpression::CaseInsensitiveOption
                                                             | QRegularExpression::DotMatchesEverythingOption);
    for (auto _ : state) {
        QString text = page();
        benchmark::DoNotOptimize(text.replace(tag, QStringLiteral(" ")));
    }
    setBytes(state, page());
}
BENCHMARK(BM_TagPattern_Reference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

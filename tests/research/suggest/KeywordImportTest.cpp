#include <research/suggest/KeywordSuggest.h>

#include <support/csv/CSVParser.h>

#include <gtest/gtest.h>

namespace {

TEST(KeywordImport, TextListsSplitAtCommasTabsOrLinesAndNeverKeepALineEnd)
{
    struct Case { const char *name; QByteArray bytes; QStringList keywords; };
    const Case cases[] = {
        {"comma", "seo tools, rank,keyword", {"seo tools", " rank", "keyword"}},
        // A comma in the first line splits the whole file; line ends still end a keyword.
        {"comma over lines", "a,b\nc,d\n", {"a", "b", "c", "d"}},
        {"tab", "one\ttwo\tthree", {"one", "two", "three"}},
        {"LF", "alpha\nbeta\n", {"alpha", "beta"}},
        {"CRLF", "alpha\r\nbeta\r\n\r\n", {"alpha", "beta"}},
        {"CR only", "alpha\rbeta\r", {"alpha", "beta"}},
        {"BOM", "\xEF\xBB\xBFkaffee, caf\xC3\xA9", {"kaffee", " caf\u00e9"}},
        {"windows-1252", "caf\xE9\nth\xE9", {"caf\u00e9", "th\u00e9"}},
        {"empty", "", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeywordSuggest::SplitKeywordText(c.bytes), c.keywords) << c.name;
}

TEST(KeywordImport, CSVRecordsGiveTheirTrimmedMappedFieldAndSkipBlanks)
{
    CSVParser reader(QStringLiteral("keyword,volume\n seo tools ,10\n,5\n   ,1\nrank checker,3\nseo tools,2\n"), false);
    reader.MoveNext(); // past the header, as "First Line Is Header" does
    EXPECT_EQ(KeywordSuggest::ReadCSVKeywords(reader, {QStringLiteral("field1")}),
              (QStringList{"seo tools", "rank checker", "seo tools"}));

    CSVParser none(QStringLiteral("a,b\n"), false);
    EXPECT_TRUE(KeywordSuggest::ReadCSVKeywords(none, {}).isEmpty());
}

} // namespace

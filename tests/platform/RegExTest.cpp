/*
 * Runs RegEx searches, replacements and pattern checks against fixed inputs, mostly through both
 * the QString and the QByteArray forms. A RegEx holds its pattern, options, target and search
 * position between calls, so several tests change one of these on a live object and look at the
 * next result. Search hands back a RegExMatch that tests as false when nothing matched, while
 * SearchView leaves its group positions in the RegEx itself. A bad pattern or an exceeded match
 * limit arrives as a RegExException, never as a plain "no match".
 */
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform;

namespace {

// Every whole match of pattern in target, walking with the continuation form.
QStringList allMatches(RegEx &re, const QString &target)
{
    QStringList found;
    // Only the first call passes the target; the later ones go on from the position kept in re.
    // The loop ends at the first false match, so it relies on re moving past empty matches.
    for (RegExMatch m = re.Search(target); m; m = re.Search())
        found << m.SubExpressionString(0);
    return found;
}

} // namespace

TEST(RegEx, OptionsChangeWhatMatches)
{
    struct Row
    {
        const char *name;
        QString pattern, target;
        RegExOptions options;
        QString expected; // whole match, "<none>" for no match
    };
    RegExOptions caseSensitive;
    caseSensitive.CaseSensitive = true;
    RegExOptions lazy;
    lazy.Greedy = false;
    RegExOptions dotAll;
    dotAll.DotMatchAll = true;
    RegExOptions oneLine;
    oneLine.TreatTargetAsOneLine = true;
    const Row rows[] = {
        {"case ignored by default", "<TITLE>", "<title>", {}, "<title>"},
        {"case sensitive", "<TITLE>", "<title>", caseSensitive, "<none>"},
        {"greedy by default", "<.+>", "<a><b>", {}, "<a><b>"},
        {"not greedy", "<.+>", "<a><b>", lazy, "<a>"},
        {"dot stops at LF", "a.b", "a\nb", {}, "<none>"},
        {"dot stops at CR", "a.b", "a\rb", {}, "<none>"},
        {"dot matches all", "a.b", "a\nb", dotAll, "a\nb"},
        {"^ at a line start after CR", "^two", "one\rtwo", {}, "two"},
        {"$ before CR LF", "one$", "one\r\ntwo", {}, "one"},
        {"one line", "^two", "one\ntwo", oneLine, "<none>"},
        {"non-ASCII case", "ÉCOLE", "école", {}, "école"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        RegEx re(r.pattern);
        // The whole options object is replaced after construction and before the first search, so
        // a row with {} runs on the defaults.
        re.Options() = r.options;
        const RegExMatch m = re.Search(r.target);
        EXPECT_EQ(m ? m.SubExpressionString(0) : QStringLiteral("<none>"), r.expected);
        // The byte engine agrees with the QString engine.
        const RegExMatch b = re.Search(r.target.toUtf8());
        EXPECT_EQ(b ? b.SubExpressionString(0) : QStringLiteral("<none>"), r.expected);
    }
}

TEST(RegEx, ChangingOptionsOrPatternRecompiles)
{
    RegEx re("abc");
    EXPECT_TRUE(re.Search(QStringLiteral("ABC")));
    // The pattern was already searched with case ignored, so a compiled form kept from that search
    // would still match "ABC" here.
    re.Options().CaseSensitive = true;
    EXPECT_FALSE(re.Search(QStringLiteral("ABC")));
    re.SetSearchPattern("ABC");
    EXPECT_TRUE(re.Search(QStringLiteral("ABC")));
    EXPECT_TRUE(re.Search(QByteArray("ABC")));
}

TEST(RegEx, GroupsCountIncludeUnsetOnesAndReportPositions)
{
    RegEx re(R"re(<(a)\s+href="([^"]*)"(\s+title="([^"]*)")?>)re");
    const RegExMatch m = re.Search(QStringLiteral("xx <a href=\"p.html\">"));
    ASSERT_TRUE(m);
    // The count is the whole match plus the four groups of the pattern, even though the optional
    // title groups 3 and 4 matched nothing.
    EXPECT_EQ(m.SubExpressionCount(), 5);
    EXPECT_EQ(m.SubExpressionString(2), "p.html");
    EXPECT_EQ(m.SubExpressionStartB(0), 3);
    EXPECT_EQ(m.SubExpressionLength(0), 17);
    // Positions count from the start of the target, not of the match: "<" is at 3, so p.html
    // begins at 3 + 9 = 12.
    EXPECT_EQ(m.SubExpressionStartB(2), 12);
    EXPECT_EQ(m.SubExpressionString(4), "");     // took no part
    EXPECT_EQ(m.SubExpressionStartB(4), -1);
    EXPECT_EQ(m.SubExpressionLength(4), 0);
    // Valid indexes run from 0 to 4. A group that took no part is still valid and gives an empty
    // string and -1, while an index outside the range throws.
    EXPECT_THROW((void)m.SubExpressionString(5), OutOfBoundsException);
    EXPECT_THROW((void)m.SubExpressionStartB(-1), OutOfBoundsException);
    EXPECT_EQ(m.Replace("[$2|\\1]"), "[p.html|a]");
    EXPECT_FALSE(RegExMatch());
}

TEST(RegEx, ByteOffsetsStayByteOffsetsAroundInvalidUtf8)
{
    // 0xFF and a cut-off sequence are not UTF-8; "é" is two bytes.
    const QByteArray page("\xff<p>\xc3\xa9</p>\xe2\x82<b>x</b>");
    RegEx re("<b>(.)</b>");
    const RegExMatch m = re.Search(page);
    ASSERT_TRUE(m);
    // Each invalid byte counts as one: 0xFF at 0, "<p>é</p>" at 1 to 9, the cut-off pair at 10 and
    // 11, so "<b>" starts at 12 and the match ends before 20.
    EXPECT_EQ(m.SubExpressionStartB(0), 12);
    EXPECT_EQ(m.SubExpressionStartB(1), 15);
    EXPECT_EQ(m.SubExpressionString(1), "x");
    EXPECT_EQ(re.SearchStartPosition(), 20);

    RegEx any("<p>(.)</p>");
    const RegExMatch p = any.Search(page);
    ASSERT_TRUE(p);
    // The dot takes one character, but the length is given in bytes, so "é" counts 2.
    EXPECT_EQ(p.SubExpressionLength(1), 2);
    EXPECT_EQ(p.SubExpressionString(1), "é");
    // An invalid byte never matches "." in UTF-8 mode ...
    EXPECT_FALSE(RegEx("^.<p>").Search(page));
    // ... but is one character when the page is in a byte charset (Windows-1252 "é" is E9).
    RegEx bytes("<i>(.)</i>");
    bytes.Options().Utf8 = false;
    const RegExMatch w = bytes.Search(QByteArray("\x93<i>\xe9</i>"));
    ASSERT_TRUE(w);
    // The raw bytes are compared because a lone E9 is not valid UTF-8 text.
    EXPECT_EQ(w.SubExpressionBytes(1), QByteArray("\xe9"));
    EXPECT_EQ(w.SubExpressionStartB(1), 4);
}

TEST(RegEx, ContinuationWalksEveryMatchAndEndsOnEmptyMatches)
{
    RegEx re("<h(\\d)>");
    EXPECT_EQ(allMatches(re, "<h1>a<H2>b<h3>"), QStringList({"<h1>", "<H2>", "<h3>"}));

    RegEx empty("x*");
    // In "axxb" the matches are empty at 0, "xx" from 1 to 3, empty before "b" at 3 and empty at
    // the end, 4.
    EXPECT_EQ(allMatches(empty, "axxb"), QStringList({"", "xx", "", ""}));

    RegEx from("\\d");
    // The start position 1 skips the digit "1"; "2" is found at 2, which leaves the position at 3,
    // just after it.
    RegExMatch m = from.Search(QStringLiteral("1a2b3"), 1);
    ASSERT_TRUE(m);
    EXPECT_EQ(m.SubExpressionString(0), "2");
    EXPECT_EQ(from.SearchStartPosition(), 3);
    // A new pattern keeps the target and the position.
    from.SetSearchPattern("[a-z]");
    m = from.Search();
    ASSERT_TRUE(m);
    EXPECT_EQ(m.SubExpressionString(0), "b");
    from.SetSearchStartPosition(0);
    EXPECT_EQ(from.Search().SubExpressionString(0), "a");
    // A start beyond the end of the target is no match, not an error.
    EXPECT_FALSE(from.Search(QStringLiteral("abc"), 99));

    RegEx noEmpty("x*");
    noEmpty.Options().MatchEmpty = false;
    EXPECT_EQ(allMatches(noEmpty, "axxbx"), QStringList({"xx", "x"}));
}

TEST(RegEx, ReplaceFirstOrAllWithGroupReferences)
{
    struct Row
    {
        QString pattern, replacement;
        bool all;
        QString target, expected;
    };
    // With "x*" on "abc" there is an empty match at 0, 1, 2 and 3, which gives "-a-b-c-". In the
    // last row the doubled backslash yields one literal backslash, so the 1 after it is plain
    // text, and $9, a group the pattern lacks, yields nothing.
    const Row rows[] = {
        {"(\\w+)@(\\w+)", "\\2 at $1", false, "a@b c@d", "b at a c@d"},
        {"(\\w+)@(\\w+)", "\\2 at $1", true, "a@b c@d", "b at a d at c"},
        {"cat", "dog", true, "Cat CAT", "dog dog"},
        {"x*", "-", true, "abc", "-a-b-c-"},
        {"z", "y", true, "abc", "abc"},
        {"(a)", "\\\\1 $9", false, "a", "\\1 "},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.pattern.toStdString() + " -> " + r.replacement.toStdString());
        RegEx re(r.pattern);
        re.SetReplacementPattern(r.replacement);
        re.Options().ReplaceAllMatches = r.all;
        EXPECT_EQ(re.Replace(r.target), r.expected);
        EXPECT_EQ(re.Replace(r.target.toUtf8()), r.expected.toUtf8());
    }
    // Bytes outside the matches are never touched, invalid UTF-8 included.
    RegEx re("<title>.*?</title>");
    re.SetReplacementPattern("<title>Neu é</title>");
    EXPECT_EQ(re.Replace(QByteArray("\xff<title>old</title>\xfe")),
              QByteArray("\xff<title>Neu \xc3\xa9</title>\xfe"));
}

TEST(RegEx, BadPatternsAndRunawayBacktrackingThrow)
{
    // Construction accepts the broken pattern; the exception comes from the first search, which is
    // why only that call is inside the try.
    RegEx bad("(unclosed");
    try {
        (void)bad.Search(QStringLiteral("x"));
        FAIL() << "no exception";
    } catch (const RegExException &e) {
        EXPECT_NE(e.errorNumber(), 0);
        EXPECT_TRUE(e.message().contains("offset"));
    }
    EXPECT_THROW((void)bad.Search(QByteArray("x")), RegExException);

    // Exponential backtracking: must stop at the match limit, not run for hours.
    const QString target = QString(40, u'a') + u'!';
    // Forty letters can be divided into runs in 2^39 ways, and the final "!" makes every one of
    // them fail.
    RegEx runaway("^(a+)+$");
    try {
        (void)runaway.Search(target);
        FAIL() << "no exception";
    } catch (const RegExException &e) {
        EXPECT_LT(e.errorNumber(), 0);
        EXPECT_EQ(runaway.LastErrorCode(), e.errorNumber());
        EXPECT_FALSE(runaway.LastErrorMessage().isEmpty());
    }
    EXPECT_THROW((void)runaway.Search(target.toUtf8()), RegExException);
    // A lower limit stops a still-finite search too; then the object works again.
    RegEx limited("^(a|b)*$");
    limited.SetMatchLimit(10);
    EXPECT_THROW((void)limited.Search(QStringLiteral("ababababababababab!")), RegExException);
    limited.SetMatchLimit(RegEx::DefaultMatchLimit);
    EXPECT_TRUE(limited.Search(QStringLiteral("abab")));
    // A successful search clears the error left by the stopped one.
    EXPECT_EQ(limited.LastErrorCode(), 0);
}

TEST(RegEx, EscapeMakesAnyTextLiteral)
{
    const QString text = QStringLiteral("a.b*c+(d)[e]{f}?^$|\\ /-#é");
    RegEx re(RegEx::Escape(text));
    re.Options().CaseSensitive = true;
    const RegExMatch m = re.Search(QStringLiteral("xx") + text + QStringLiteral("yy"));
    ASSERT_TRUE(m);
    EXPECT_EQ(m.SubExpressionString(0), text);
    // Unescaped, "a.c" would match "abc", so the missing match shows that the dot became literal.
    EXPECT_FALSE(RegEx(RegEx::Escape("a.c")).Search(QStringLiteral("abc")));
}

TEST(RegEx, CaptureCountComesFromTheCompiledPattern)
{
    // Only capturing parentheses count: "(a)(?:b)(c(d))" has a, cd and d, which makes 3. Escaped
    // ones, those inside a class and lookaheads add nothing, but a named group does.
    const struct {
        const char *pattern;
        int groups;
    } cases[] = {
        {"abc", 0},
        {"(a)(?:b)(c(d))", 3},
        {"\\(a\\)[(]", 0},
        {"(?=x)(?<name>y)", 1},
        {"\\\\(a)", 1}, // an escaped backslash does not escape the parenthesis after it
        {"[\\]](b)", 1},
    };
    for (const auto &c : cases) {
        RegEx re(QString::fromUtf8(c.pattern));
        EXPECT_EQ(re.CaptureCount(), c.groups) << c.pattern;
    }
    RegEx bad(QStringLiteral("(unclosed"));
    // No search has run yet; asking for the count is enough to make the bad pattern throw.
    EXPECT_THROW(bad.CaptureCount(), RegExException);
}

TEST(RegEx, SearchViewReadsGroupsWithoutCopying)
{
    RegEx re(QStringLiteral("(b+)|(x)"));
    const QString text = QStringLiteral("aabbbc bb");
    const QStringView middle = QStringView(text).mid(1, 5); // "abbbc": positions count from the view's start
    ASSERT_TRUE(re.SearchView(middle, 0));
    EXPECT_EQ(re.GroupStart(0), 1);
    EXPECT_EQ(re.GroupLength(0), 3);
    EXPECT_EQ(re.GroupStart(1), 1);
    EXPECT_EQ(re.GroupStart(2), -1); // took no part
    // An index past the last group gives -1 here, unlike RegExMatch, which throws.
    EXPECT_EQ(re.GroupStart(9), -1);
    EXPECT_EQ(re.SearchStartPosition(), 4);
    EXPECT_FALSE(re.SearchView(middle, 4)); // the view ends before " bb"
    // A failed search clears the groups, so positions from the previous match cannot be read by
    // mistake.
    EXPECT_EQ(re.GroupStart(0), -1);
    EXPECT_FALSE(re.SearchView(QStringView(), 0));
    RegEx bad(QStringLiteral("(x+x+)+y"));
    bad.SetMatchLimit(1000);
    EXPECT_THROW(bad.SearchView(QString(30, u'x') + QStringLiteral("ay"), 0), RegExException);
}

// The check without a JIT compile agrees with the compiled pattern: group counts, and refusals.
TEST(RegEx, CheckPatternAgreesWithTheCompiledPattern)
{
    RegExOptions options;
    options.DotMatchAll = true;
    for (const QString &pattern : {QStringLiteral("<a href=\"([^\"]+)\">(.*?)</a>"), QStringLiteral("(?<url>x)(?:y)(z)"),
                                  QStringLiteral("\\p{L}+ü"), QStringLiteral("")}) {
        SCOPED_TRACE(pattern.toStdString());
        RegEx compiled(pattern);
        // Both sides must use the same options for the counts to be comparable; the expected
        // counts are 2, 2, 0 and 0.
        compiled.Options() = options;
        EXPECT_EQ(RegEx::CheckPattern(pattern, options), compiled.CaptureCount());
    }
    EXPECT_THROW(RegEx::CheckPattern(QStringLiteral("(unclosed"), options), RegExException);
    // The braces are well formed, but the minimum 2 exceeds the maximum 1, so the pattern is
    // refused.
    EXPECT_THROW(RegEx::CheckPattern(QStringLiteral("a{2,1}"), options), RegExException);
}

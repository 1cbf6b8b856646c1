/*
 * Tests how a highlight definition splits a line into coloured runs, and how it finds block marks
 * and symbols. Contexts are added to a definition, compile() joins their patterns into one, and
 * highlight() walks a line with it, taking the context left open by the line before and returning
 * the one open at the end. The tests pin the joined patterns and their group numbers, since a
 * wrong number would give a match to the wrong context. Others cover empty matches, the engine's
 * match limit and the shipped syntax files.
 */
#include "EditorTestSupport.h"

#include <editor/model/GapBuffer.h>
#include <editor/model/TextLine.h>

#include <platform/RegEx.h>

#include <gtest/gtest.h>

namespace {

constexpr EditorColor Green = 0x236E25;
constexpr EditorColor Purple = 0x881280;
constexpr EditorColor Red = 0xFF0000;
constexpr EditorColor Yellow = 0xFFFF00;

// The two contexts of the worked example: a comment region holding the keywords TODO and HACK, and tags.
struct WorkedExample : ::testing::Test
{
    HighlightDefinition def;
    HighlightContextPtr comment = std::make_shared<HighlightContext>(false, true);
    void SetUp() override
    {
        comment->setName(QStringLiteral("Comment"));
        comment->setStartRegEx(QStringLiteral("<!--"));
        comment->setEndRegEx(QStringLiteral("-->"));
        comment->setHighlightColor(Green);
        auto todos = std::make_shared<HighlightContext>(false, true);
        todos->setName(QStringLiteral("todos"));
        todos->addKeyword(QStringLiteral("TODO"));
        todos->addKeyword(QStringLiteral("HACK"));
        todos->setHighlightColor(Red);
        todos->setBackgroundColor(Yellow);
        comment->addSubContext(todos);
        // Comment is added before Tags and so comes first in the joined pattern. "<!-- a -->" also
        // matches the tag pattern, and at the same place the earlier alternative wins.
        def.addContext(comment);
        auto tags = std::make_shared<HighlightContext>(false, true);
        tags->setName(QStringLiteral("Tags"));
        tags->setEntryRegEx(QStringLiteral("(<[^>]*>)"));
        tags->setHighlightColor(Purple);
        def.addContext(tags);
        // Compiled once both contexts are in, so that the joined pattern holds them both.
        def.compile();
    }
    // Highlights one line. Pass the context the line before left open, or null for none; *result
    // receives the context still open at the end of this one.
    std::vector<SegRun> run(const QString &text, HighlightContextPtr open, HighlightContextPtr *result)
    {
        SegmentList words;
        PlaceholderList placeholders;
        *result = def.highlight(text, words, placeholders, open);
        return runsOf(words);
    }
};

} // namespace

TEST_F(WorkedExample, PatternsAndGroupNumbers)
{
    EXPECT_EQ(def.searchPattern(), QStringLiteral("(([ ]|\\t|\\x0A|(?:\\x0D\\x0A?)))|(<!--)|((<[^>]*>))"));
    // Each context is wrapped in a group of its own. Whitespace takes group 1 and has group 2
    // inside, so Comment is 3 and Tags is 4; the tag pattern's own brackets make group 5, hence
    // the count of 5.
    EXPECT_EQ(def.subExpressionIndex(), (std::vector<int>{1, 3, 4}));
    EXPECT_EQ(def.subExpressionCount(), 5);
    EXPECT_EQ(comment->searchPattern(), QStringLiteral("(([ ]|\\t|\\x0A|(?:\\x0D\\x0A?)))|(\\b(TODO|HACK)\\b)"));
    // Whitespace again takes 1 and 2, so the keyword context is 3 and its inner word list is 4.
    EXPECT_EQ(comment->subExpressionIndex(), (std::vector<int>{1, 3}));
    EXPECT_EQ(comment->subExpressionCount(), 4);
}

TEST_F(WorkedExample, RunForRunAcrossTwoLines)
{
    HighlightContextPtr open;
    const auto first = run(QStringLiteral("<b>hi</b> <!-- TODO\r"), nullptr, &open);
    EXPECT_EQ(first, (std::vector<SegRun>{{0, 3, 0, Purple, 0},
                                       {3, 2, 0, 0, 0},
                                       {5, 4, 0, Purple, 0},
                                       {9, 1, 1, 0, 0},
                                       {10, 4, 0, Green, 0},
                                       {14, 1, 1, 0, 0},
                                       {15, 4, 0, Red, Yellow},
                                       {19, 1, 3, 0, 0}}));
    EXPECT_EQ(open, comment);
    // Set to a context beforehand, so that the null checked below must come from this run.
    HighlightContextPtr closed = comment;
    const auto second = run(QStringLiteral("x --> <i>\r"), open, &closed);
    // The line starts inside the comment, so "x" is green. The end mark at 2 still belongs to the
    // region, and the tag after it is matched by the outer pattern again.
    EXPECT_EQ(second, (std::vector<SegRun>{{0, 1, 0, Green, 0},
                                        {1, 1, 1, 0, 0},
                                        {2, 3, 0, Green, 0},
                                        {5, 1, 1, 0, 0},
                                        {6, 3, 0, Purple, 0},
                                        {9, 1, 3, 0, 0}}));
    EXPECT_EQ(closed, nullptr);
}

TEST_F(WorkedExample, KeywordsWholeWordsCaseAndPlainLines)
{
    HighlightContextPtr open;
    EXPECT_EQ(run(QStringLiteral("plain"), nullptr, &open), (std::vector<SegRun>{{0, 5, 0, 0, 0}}));
    const auto todos = run(QStringLiteral("<!-- TODOS todo -->"), nullptr, &open);
    EXPECT_EQ(open, nullptr);
    // TODOS is no keyword; todo is (matching ignores case); the region ends on the line.
    EXPECT_NE(std::find(todos.begin(), todos.end(), SegRun{11, 4, 0, Red, Yellow}), todos.end());
    EXPECT_EQ(std::count_if(todos.begin(), todos.end(), [](const SegRun &r) { return std::get<3>(r) == Red; }), 1);
    // "<!-->" does not close itself: the end is sought after the whole start match.
    run(QStringLiteral("<!-->"), nullptr, &open);
    // The start match takes four characters and leaves just ">", which cannot match "-->", so the
    // region stays open.
    EXPECT_EQ(open, comment);
}

TEST(HighlightEngine, EmptyMatchesNeverRepeatAtOnePlace)
{
    HighlightDefinition def;
    auto maybe = std::make_shared<HighlightContext>(false, true);
    // "a*" also matches nothing at all, for example before each "b". The search must still move
    // on, or it would stay at that place.
    maybe->setEntryRegEx(QStringLiteral("a*"));
    maybe->setHighlightColor(Red);
    def.addContext(maybe);
    def.compile();
    SegmentList words;
    PlaceholderList placeholders;
    def.highlight(QStringLiteral("baab b\r"), words, placeholders, nullptr);
    int covered = 0;
    for (const auto &w : words) {
        // Each run must begin where the last one ended, so a doubled, missing or overlapping run
        // fails here. The total of 7 includes the line end.
        EXPECT_EQ(w->offset(), covered);
        covered = w->EndOffset();
    }
    EXPECT_EQ(covered, 7);
}

TEST(HighlightEngine, GroupCountingRuleAgreesWithPcre2)
{
    // The cases cover escapes, character classes, where a leading "]" is literal, and groups that
    // capture nothing. In the regex \(a\) the brackets are text and the count is 0; in \\(a) the
    // backslash itself is escaped and the count is 1.
    const char *patterns[] = {
        "(a)", "(?:a)(b)", "\\(a\\)", "[(]", "[](]", "[]](a)", "(?=a)(b)", "((a)(b))", "\\\\(a)", "[\\]](b)",
        "(a|(b))*", "[a\\[(]", "(",
    };
    for (const char *p : patterns) {
        const QString pattern = QString::fromUtf8(p);
        platform::RegEx re(pattern);
        int engine = -1;
        try {
            // The constructor stands outside the try, so a bad pattern has to throw here, on first
            // use, to be skipped.
            engine = re.CaptureCount();
        } catch (...) {
            continue; // not a pattern
        }
        EXPECT_EQ(countCapturingGroups(pattern), engine) << p;
    }
    for (const char *file : {"html.xml", "css.xml", "javascript.xml"}) {
        const HighlightDefinitionPtr def = loadSyntax(QString::fromUtf8(file));
        ASSERT_TRUE(def) << file;
        // A copy of the top-level list, used as a stack: popping leaves the definition as it was,
        // and pushing the children reaches nested contexts of any depth.
        std::vector<HighlightContextPtr> todo = def->Contexts();
        while (!todo.empty()) {
            HighlightContextPtr c = todo.back();
            todo.pop_back();
            const QString pattern = c->contextRegEx();
            platform::RegEx re(pattern);
            EXPECT_EQ(countCapturingGroups(pattern), re.CaptureCount()) << file << " " << c->Name().toStdString();
            for (const auto &sub : c->Contexts())
                todo.push_back(sub);
        }
    }
}

// A named group is where the counting rule goes wrong; the engine's count keeps the contexts after it right.
TEST(HighlightEngine, GroupNumbersComeFromTheEngine)
{
    EXPECT_EQ(countCapturingGroups(QStringLiteral("(?<n>a)")), 0);
    HighlightDefinition def;
    auto named = std::make_shared<HighlightContext>(false, true);
    named->setEntryRegEx(QStringLiteral("(?<n>a)"));
    named->setHighlightColor(Red);
    auto after = std::make_shared<HighlightContext>(false, true);
    after->setEntryRegEx(QStringLiteral("b"));
    after->setHighlightColor(Green);
    def.addContext(named);
    def.addContext(after);
    def.compile();
    SegmentList words;
    PlaceholderList placeholders;
    def.highlight(QStringLiteral("ab"), words, placeholders, nullptr);
    // Whitespace holds groups 1 and 2, the first context 3 and its named group 4, so "b" is group
    // 5. Counting the named group as 0 would put "b" at 4, and its run would lose its green.
    EXPECT_EQ(runsOf(words), (std::vector<SegRun>{{0, 1, 0, Red, 0}, {1, 1, 0, Green, 0}}));
}

TEST(HighlightEngine, BackgroundReachesTheWhitespaceContext)
{
    HighlightContext c(false, true);
    c.setBackgroundColor(Yellow);
    EXPECT_TRUE(c.HasBackgroundColor());
    // A new context already has a whitespace sub-context in front. It must take the background
    // too, or spaces would show as holes in the coloured area.
    EXPECT_EQ(c.subContexts().front()->BackgroundColor(), Yellow);
    c.setBackgroundColor(0);
    EXPECT_FALSE(c.HasBackgroundColor());
}

TEST(HighlightEngine, LineHittingTheEngineLimitIsLeftPlain)
{
    auto def = std::make_shared<HighlightDefinition>();
    auto bad = std::make_shared<HighlightContext>(false, true);
    // With 40 x's and no y, the nested repeats can be split in a huge number of ways, so the match
    // runs into the engine's limit instead of just failing.
    bad->setEntryRegEx(QStringLiteral("(x+x+)+y"));
    def->addContext(bad);
    def->compile();
    GapBuffer buffer;
    buffer.setText(QString(40, u'x') + QStringLiteral(" z"));
    TextLine line(0, buffer.Length(), 0, 4);
    EXPECT_EQ(line.Highlight(def.get(), buffer, nullptr, 0), nullptr);
    EXPECT_FALSE(line.isHighlighted());
    // The fallback still splits text from whitespace: 40 x's, the space at 40 and "z" at 41, all
    // without colour.
    EXPECT_EQ(runsOf(line.words()), (std::vector<SegRun>{{0, 40, 0, 0, 0}, {40, 1, 1, 0, 0}, {41, 1, 0, 0, 0}}));
}

TEST(HighlightEngine, BlocksAndSymbols)
{
    const HighlightDefinitionPtr html = loadSyntax(QStringLiteral("html.xml"));
    ASSERT_TRUE(html);
    EXPECT_TRUE(html->SupportsCodeBlocks());
    EXPECT_EQ(html->isBlockStart(QStringLiteral("  <div class=\"a\">")), 1);
    EXPECT_TRUE(html->isBlockEnd(QStringLiteral("  </DIV>")));
    EXPECT_EQ(html->isBlockStart(QStringLiteral("<!-- done -->")), 0);
    EXPECT_FALSE(html->isBlockEnd(QStringLiteral("<!-- done -->")));

    HighlightDefinition none;
    EXPECT_EQ(none.isBlockStart(QStringLiteral("{")), 0);
    EXPECT_FALSE(none.SupportsCodeBlocks());
    none.addBlockStartMarker(QStringLiteral("\\}\\s*$"), -1);
    none.compile();
    // The result is the number given with the marker, here -1, and 0 means no marker matched. A
    // negative marker alone does not make SupportsCodeBlocks() true.
    EXPECT_EQ(none.isBlockStart(QStringLiteral("x }")), -1);
    EXPECT_FALSE(none.SupportsCodeBlocks());

    HighlightDefinition sym;
    auto plain = std::make_shared<SymbolsDefinition>();
    plain->setType(QStringLiteral("section"));
    plain->setEntryRegex(QStringLiteral("\\bsec\\w*"));
    auto grouped = std::make_shared<SymbolsDefinition>();
    grouped->setType(QStringLiteral("id"));
    grouped->setEntryRegex(QStringLiteral("#(\\w+)"));
    sym.addSymbol(plain);
    sym.addSymbol(grouped);
    sym.compile();
    EXPECT_EQ(sym.symbolPattern(), QStringLiteral("(\\bsec\\w*)|(#(\\w+))"));
    // The first symbol has no brackets of its own and takes group 1; the second takes 2 and its
    // inner group 3, which makes the count 3.
    EXPECT_EQ(sym.symbolIndex(), (std::vector<int>{1, 2}));
    EXPECT_EQ(sym.symbolCount(), 3);
    // Each of the two leading letters is two bytes in UTF-8 but one character, so "#top" is at 11,
    // not 13. Its name is the whole match, with the "#".
    const SymbolTablePtr found = sym.ScanSymbols(QString::fromUtf8("\xC3\xA9\xC3\xA9 section #top SECTION"));
    ASSERT_TRUE(found);
    // The later "SECTION" replaces "section" (names ignore case); offsets count characters.
    EXPECT_EQ(*found, (SymbolTable{{QStringLiteral("SECTION"), 16, QStringLiteral("section")},
                                   {QStringLiteral("#top"), 11, QStringLiteral("id")}}));
    // No match gives a null table, not an empty one, so callers must test the pointer.
    EXPECT_EQ(sym.ScanSymbols(QStringLiteral("nothing here")), nullptr);
}

TEST(HighlightEngine, JavaScriptFunctionsAndClassesAreSymbols)
{
    const HighlightDefinitionPtr js = loadSyntax(QStringLiteral("javascript.xml"));
    ASSERT_TRUE(js);
    const SymbolTablePtr found =
        js->ScanSymbols(QStringLiteral("class Shape { } function area(r) { } const perimeter = (r) => r;"));
    ASSERT_TRUE(found);
    QStringList names;
    for (const auto &s : *found)
        names << s.Name + u':' + s.Type;
    // Names come without their keyword and in text order; an arrow function assigned to a const
    // counts as a function.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Shape:class"), QStringLiteral("area:function"),
                                  QStringLiteral("perimeter:function")}));
}

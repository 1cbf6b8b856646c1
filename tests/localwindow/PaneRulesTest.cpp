// The detail panes' widget-free rules, the language rows and the page-source definition.
#include <editor/model/TextSegment.h>
#include <foundation/FileCommands.h>
#include <local/window/MetaLanguages.h>
#include <local/window/PageSourceDefinition.h>
#include <local/window/PaneRules.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <tuple>
#include <vector>

namespace {

TEST(PaneRules, CounterText)
{
    // The spaces between the two figures are part of the text: four blanks, compared exactly.
    EXPECT_EQ(PaneRules::CounterText(11, 2), QStringLiteral("Characters: 11    Word Count: 2"));
    EXPECT_EQ(PaneRules::CounterText(0, 0), QStringLiteral("Characters: 0    Word Count: 0"));
}

TEST(PaneRules, TitleBecomesOneLine)
{
    // CR LF counts as a single break, so "Home\r\nPage" gets one blank and not two. In the next
    // case a bare LF and a CR LF in the same title turn into one blank apiece.
    EXPECT_EQ(PaneRules::TitleWithoutLineBreaks(QStringLiteral("Home\r\nPage")), QStringLiteral("Home Page"));
    EXPECT_EQ(PaneRules::TitleWithoutLineBreaks(QStringLiteral("a\nb\r\nc")), QStringLiteral("a b c"));
    // A carriage return on its own is not taken for a break and stays in the title.
    EXPECT_EQ(PaneRules::TitleWithoutLineBreaks(QStringLiteral("a\rb")), QStringLiteral("a\rb"));
}

// AnchorRowTag picks the tag a link row has after its anchor cell was edited. The edited text
// becomes the tag unless it contains the exact characters "<img >", in which case the tag handed
// in comes back.
TEST(PaneRules, AnchorRule)
{
    // The tag the row has before the edit. Of the cases below, just "<img > Home" hands it back;
    // an empty edit gives an empty tag, not this one.
    const QVariant shown(QStringLiteral("<image>"));
    struct Case
    {
        const char *edited;
        const char *tag;
    } cases[] = {
        {"Home", "Home"},
        {"<img > Home", "<image>"},           // the exact "<img >" keeps the shown text
        {"<img src=\"a.png\">", "<img src=\"a.png\">"}, // "<img" alone does not
        {"<IMG >", "<IMG >"},                 // the test is exact
        {"", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PaneRules::AnchorRowTag(shown, QString::fromLatin1(c.edited)).toString(), QString::fromLatin1(c.tag))
            << c.edited;
}

// The arrow strip is measured from the right edge of column 1: 150 + 200 = 350, less 22 gives 328.
// Both bounds are exclusive, so x = 329 hits while 328 and 350 do not. Vertically y has to be
// greater than 22.
TEST(PaneRules, GoToArrowHitTest)
{
    // Column 1 from 150, 200 wide: the strip is x in (328, 350).
    struct Case
    {
        // scrollX moves the strip left by its own amount: with 40 it becomes (288, 310), so x =
        // 300 turns from a miss into a hit and x = 340 from a hit into a miss.
        int x, y, row, column, scrollX;
        bool hit;
    } cases[] = {
        {340, 40, 0, 1, 0, true},
        {329, 40, 0, 1, 0, true},
        {328, 40, 0, 1, 0, false}, // strictly inside
        {350, 40, 0, 1, 0, false},
        {300, 40, 0, 1, 0, false}, // column 1 left of the strip
        {340, 22, 0, 1, 0, false}, // the top 22 points never jump
        {340, 23, 0, 1, 0, true},
        {340, 40, -1, 1, 0, false}, // no row
        {340, 40, 0, 2, 0, false},
        {300, 40, 0, 1, 40, true}, // scrolled 40 to the right: strip (288, 310)
        {340, 40, 0, 1, 40, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PaneRules::OnGoToArrow(c.x, c.y, c.row, c.column, 150, 200, c.scrollX), c.hit)
            << c.x << "," << c.y << " scroll " << c.scrollX;
}

TEST(PaneRules, ImageSourcesResolveFromThePagesFolder)
{
    QTemporaryDir dir;
    const QString site = dir.filePath(QStringLiteral("site"));
    // Just the folders are created, no picture files. The non-null results below therefore show
    // that a source is resolved from its path alone, whether or not the picture exists.
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/sub/images")));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/images")));
    const platform::FolderItem siteFolder(site);
    const platform::FolderItem subPage(site + QStringLiteral("/sub/page.html"));
    const platform::FolderItem topPage(site + QStringLiteral("/index.html"));
    struct Case
    {
        // A null pointer is turned into a default FolderItem in the loop. With no page to start
        // from, a relative source resolves from the site folder, as it does for a page at the top
        // of the site.
        const platform::FolderItem *page;
        const char *source;
        const char *expected; // relative to the site folder; "" for nil
    } cases[] = {
        {&subPage, "images/a.png", "sub/images/a.png"},
        {&subPage, "../images/a.png", "images/a.png"},
        {&subPage, "/images/a.png", "images/a.png"},
        {&subPage, "./images//a.png", "sub/images/a.png"},
        {&topPage, "images/a.png", "images/a.png"},
        {nullptr, "images/a.png", "images/a.png"},
    };
    // A plain source starts at the page's own folder, "../" climbs out of it, and a leading slash
    // starts at the site folder. From sub/page.html, "images/a.png" gives sub/images/a.png but
    // "/images/a.png" gives images/a.png. The "./" and the doubled slash must be gone from the
    // path, because it is compared as text.
    for (const Case &c : cases) {
        const platform::FolderItem file
            = PaneRules::ImageFile(siteFolder, c.page ? *c.page : platform::FolderItem(), QString::fromLatin1(c.source));
        ASSERT_FALSE(file.isNull()) << c.source;
        EXPECT_EQ(file.NativePath(), site + u'/' + QString::fromLatin1(c.expected)) << c.source;
    }
}

// The stored robots text is read without regard to case or to blanks after the comma. When it is
// empty, index and follow are both on. "7 days" is cut down to "7", and an empty revisit value
// switches that option off.
TEST(PaneRules, MetaOptionsFromStoredValues)
{
    struct Case
    {
        const char *robots, *revisit, *language;
        bool index, follow, revisitOn;
        const char *days;
        // With no stored language the option is off but the tag is still "en", so a language list
        // has a row to show. A stored code keeps its case: "DE" comes back as "DE".
        bool languageOn;
        const char *tag;
    } cases[] = {
        {"NOINDEX, FOLLOW", "7 days", "", false, true, true, "7", false, "en"},
        {"", "", "", true, true, false, "", false, "en"},
        {"index,nofollow", "14", "DE", true, false, true, "14", true, "DE"},
        {"noindex,nofollow", "", "fr", false, false, false, "", true, "fr"},
    };
    for (const Case &c : cases) {
        const PaneRules::MetaOptions o = PaneRules::ReadMetaOptions(
            QString::fromLatin1(c.robots), QString::fromLatin1(c.revisit), QString::fromLatin1(c.language));
        // The six fields are compared as one tuple, so a failure prints them together with the
        // three stored texts that produced them.
        EXPECT_EQ(std::tuple(o.index, o.follow, o.revisit, o.revisitDays, o.language, o.languageTag),
                  std::tuple(c.index, c.follow, c.revisitOn, QString::fromLatin1(c.days), c.languageOn,
                             QString::fromLatin1(c.tag)))
            << c.robots << "|" << c.revisit << "|" << c.language;
    }
}

TEST(PaneRules, KeywordsSplitAndTrimmed)
{
    EXPECT_EQ(PaneRules::SplitKeywords(QStringLiteral("a, b,c")), (QStringList{"a", "b", "c"}));
    // A null string has to give an empty list. Splitting an empty QString with Qt's default
    // behaviour would give one empty entry, which would show up as a blank keyword.
    EXPECT_EQ(PaneRules::SplitKeywords(QString()), QStringList());
}

TEST(PaneRules, ReportFilterScripts)
{
    // The order of the list matters to the caller: the call that hides the tables comes before the
    // one that shows the chosen table.
    EXPECT_EQ(PaneRules::ReportFilterScripts(QStringLiteral("Meta Tags")),
              (QStringList{"hideAllTables()", "showTable('metatags')"}));
    EXPECT_EQ(PaneRules::ReportFilterScripts(QStringLiteral("Results")), QStringList{"showAllMainTables()"});
    // A null caption, as when no button is selected, is treated like "Results".
    EXPECT_EQ(PaneRules::ReportFilterScripts(QString()), QStringList{"showAllMainTables()"});
}

TEST(PaneRules, FileSizesOfTheResultsList)
{
    // 20480 / 1024 = 20, shown in K; 3145728 / 1048576 = 3, shown in MB.
    EXPECT_EQ(FileCommands::FormatFileSize(20480), QStringLiteral("20 K"));
    EXPECT_EQ(FileCommands::FormatFileSize(3145728), QStringLiteral("3 MB"));
}

TEST(MetaLanguageRows, EnglishFirstThenByCode)
{
    const auto rows = MetaLanguages();
    // 138 counts the popup's rows, so the table itself has 136 entries.
    ASSERT_EQ(rows.size() + 2, 138u); // below the prompt and the separator
    EXPECT_STREQ(rows.front().name, "English");
    EXPECT_STREQ(rows.front().code, "EN");
    EXPECT_STREQ(rows[rows.size() - 2].name, "Chinese");
    EXPECT_STREQ(rows.back().name, "Zulu");
    EXPECT_STREQ(rows.back().code, "ZU");
    // The loop starts at 2 because English at row 0 stands outside the code order; the first pair
    // compared is rows 1 and 2. The strict comparison also rules out two neighbouring rows with
    // the same code.
    for (size_t i = 2; i < rows.size(); ++i) {
        EXPECT_LT(QString::fromLatin1(rows[i - 1].code), QString::fromLatin1(rows[i].code)) << rows[i].code;
        EXPECT_STRNE(rows[i].code, "EN");
    }
    // Name and code are matched together and exactly, so changing the spelling or the code of one
    // of these rows fails here.
    for (const auto &[name, code] : {std::pair{"Sangro", "SG"}, {"Tegulu", "TE"}, {"Hebrew", "IW"}, {"Moldavian", "MO"}}) {
        const bool found = std::any_of(rows.begin(), rows.end(), [&](const MetaLanguage &l) {
            return QLatin1String(l.name) == QLatin1String(name) && QLatin1String(l.code) == QLatin1String(code);
        });
        EXPECT_TRUE(found) << name;
    }
}

// (text, colour, background) of the runs one line gives, spaces left out.
std::vector<std::tuple<QString, EditorColor, EditorColor>> colourRuns(HighlightDefinition &def, const QString &line)
{
    SegmentList words;
    PlaceholderList placeholders;
    // The line is highlighted with a closing carriage return, the line end this editor text uses.
    // The run texts are cut from the line without it, so the extra character never appears in a
    // result.
    def.highlight(line + u'\r', words, placeholders, nullptr);
    std::vector<std::tuple<QString, EditorColor, EditorColor>> runs;
    for (const auto &s : words) {
        // Segments of other types, such as the blanks between words, are dropped so that the tests
        // can look runs up by their text.
        if (s->Type != TextSegment::Word)
            continue;
        // A run without a background is reported as 0xFFFFFFFF. That lies outside the 24-bit
        // colours used here, so it cannot be mistaken for a white background of 0xFFFFFF.
        runs.emplace_back(line.mid(s->offset(), s->length()), s->textColor,
                          s->hasBackgroundColor ? s->backgroundColor : EditorColor(0xFFFFFFFF));
    }
    return runs;
}

TEST(PageSourceDefinition, LoadsAsHtml11WithCarriageReturns)
{
    const QString text = PageSourceDefinitionText();
    ASSERT_FALSE(text.isEmpty());
    EXPECT_TRUE(text.contains(QLatin1String("version=\"1.1\"")));
    EXPECT_FALSE(text.contains(u'\n'));
    const HighlightDefinitionPtr def = LoadPageSourceDefinition();
    ASSERT_TRUE(def);
    EXPECT_EQ(def->Name(), QStringLiteral("HTML"));
    EXPECT_FALSE(def->CaseSensitive());
    EXPECT_EQ(def->DefaultColor(), EditorColor(0));
    QStringList names;
    for (const auto &c : def->Contexts())
        names << c->Name();
    // Just the last six contexts are compared, in their order, so contexts defined before them are
    // free to change.
    EXPECT_EQ(names.mid(names.size() - 6),
              (QStringList{"Comment", "CDATA", "Doctype", "Escape", "Tags", "Entities"}));
    EXPECT_TRUE(def->SupportsCodeBlocks());
    // The upper-case tag has to open a block as well, in line with the definition ignoring case.
    EXPECT_GT(def->isBlockStart(u"<DIV class=\"a\">"), 0);
    EXPECT_TRUE(def->isBlockEnd(u"</div>"));
}

TEST(PageSourceDefinition, SnippetsGiveTheColourRuns)
{
    const HighlightDefinitionPtr def = LoadPageSourceDefinition();
    ASSERT_TRUE(def);
    // Must match the value colourRuns reports for a run without a background.
    constexpr EditorColor none = 0xFFFFFFFF;
    constexpr EditorColor comment = 0x236E25, red = 0xFF0000, yellow = 0xFFFF00, tag = 0x881280, string = 0x1A1AA6,
                          attribute = 0x994500;
    using Runs = std::vector<std::tuple<QString, EditorColor, EditorColor>>;
    // Returns the colours of the first run whose text equals the word. If there is none, the
    // 0xDEAD pair matches no expected colour, so a missing run fails the comparison.
    auto colourOf = [](const Runs &runs, const QString &word) {
        for (const auto &[text, colour, back] : runs)
            if (text == word)
                return std::pair(colour, back);
        return std::pair(EditorColor(0xDEAD), EditorColor(0xDEAD));
    };
    // The marked words are found inside a comment and in either case, while "fix" between them
    // keeps the plain comment colour with no background.
    const Runs todo = colourRuns(*def, QStringLiteral("<!-- TODO fix HACK todo -->"));
    EXPECT_EQ(colourOf(todo, QStringLiteral("TODO")), std::pair(red, yellow));
    EXPECT_EQ(colourOf(todo, QStringLiteral("HACK")), std::pair(red, yellow));
    EXPECT_EQ(colourOf(todo, QStringLiteral("todo")), std::pair(red, yellow));
    EXPECT_EQ(colourOf(todo, QStringLiteral("fix")), std::pair(comment, none));

    const Runs entities = colourRuns(*def, QStringLiteral("a&nbsp;b &abcdefghi;"));
    EXPECT_EQ(colourOf(entities, QStringLiteral("&nbsp;")), std::pair(tag, yellow));
    // Nine letters after the ampersand are not to be shown as an entity. How the text is divided
    // into runs is left open, so the check asks whether a run containing the letters has the
    // yellow background.
    for (const auto &[text, colour, back] : entities)
        EXPECT_FALSE(text.contains(QLatin1String("abcdefghi")) && back == yellow) << text.toStdString();

    const Runs tags = colourRuns(*def, QStringLiteral("<a href=\"x.html\" title='t'>"));
    bool sawAttribute = false, sawDouble = false, sawSingle = false;
    for (const auto &[text, colour, back] : tags) {
        // The attribute run may carry more than the name, hence the prefix test. The two strings
        // are matched whole, with their quotes, because the quotes take the string colour too.
        sawAttribute |= text.startsWith(QLatin1String("href")) && colour == attribute;
        sawDouble |= text == QLatin1String("\"x.html\"") && colour == string;
        sawSingle |= text == QLatin1String("'t'") && colour == string;
        if (text == QLatin1String("<a")) {
            EXPECT_EQ(colour, tag);
        }
    }
    EXPECT_TRUE(sawAttribute);
    EXPECT_TRUE(sawDouble);
    EXPECT_TRUE(sawSingle);
}

} // namespace

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/RuntimeException.h>

namespace {

TEST(PaneRules, GuardedStepLogsWhatItCaught)
{
    // The debug log is shared by the whole process, so it is emptied first; otherwise entries of
    // earlier tests would break the exact comparisons.
    RuntimeExceptionPlus::ClearDebugLog();
    EXPECT_TRUE(PaneRules::RunLogged(QStringLiteral("Step"), [] {}));
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().isEmpty());
    int reached = 0;
    // The exception must not leave RunLogged: the caller gets false and the log gets the step
    // name, the exception's type and its message.
    EXPECT_FALSE(PaneRules::RunLogged(QStringLiteral("Loader: incoming links"), [&] {
        ++reached;
        throw platform::NilObjectException(QStringLiteral("no record set"));
    }));
    // The step ran once up to its throw and was not tried again.
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(RuntimeExceptionPlus::GetDebugLog(),
              QStringLiteral("Loader: incoming links: NilObjectException: no record set"));
    EXPECT_FALSE(PaneRules::RunLogged(QStringLiteral("Other"), [] { throw std::runtime_error("disk"); }));
    // The log was not cleared in between, so this also shows that the latest entry stands at the
    // front. More text may follow the message.
    EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().startsWith(QLatin1String("Other: disk")));
    RuntimeExceptionPlus::ClearDebugLog();
}

} // namespace

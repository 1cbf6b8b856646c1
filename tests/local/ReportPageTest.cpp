// The SEO report page, piece by piece, and the page analysis with its competitor cache.
#include "LocalFixture.h"

#include <analysis/SiteSuggestion.h>
#include <analysis/cMultiPageAnalysis.h>
#include <analysis/cSuggestionCollection.h>
#include <local/ReportPage.h>

namespace {

constexpr int kError = SiteSuggestion::SuggestionTypeError;
constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
constexpr int kTip = SiteSuggestion::SuggestionTypeTip;
constexpr int kOK = SiteSuggestion::SuggestionTypeOK;

// Builds one suggestion with the given number of details, all of type childType and numbered from
// 0: children = 2 gives "detail 0" and "detail 1". With the default of 0, Items stays empty, and
// the expected pages below then show a plain row without onclick or a nested table.
cSuggestion suggestion(int type, const QString &message, int children = 0, int childType = kTip)
{
    cSuggestion s;
    s.Type = type;
    s.Message = message;
    for (int i = 0; i < children; ++i) {
        cSuggestion c;
        c.Type = childType;
        c.Message = QStringLiteral("detail %1").arg(i);
        s.Items.push_back(c);
    }
    return s;
}

// Takes the items by value and moves them in, so a test can pass a braced list directly. The
// heading also feeds the ids the page writes, so changing a heading in a test changes its expected
// ids too.
cSuggestionHeading section(const QString &heading, std::vector<cSuggestion> items)
{
    cSuggestionHeading h;
    h.Heading = heading;
    h.Items = std::move(items);
    return h;
}

// Returns only what a collection adds between the fixed head and the closing tags. The head is
// taken from an empty report at scale 1.0 and compared with pages of any scale, so the scale 2
// case also requires that the head does not change with the scale. The checks do not stop the
// test: if the head differs, the cut falls in the wrong place and the caller's comparison means
// little.
QString body(const cSuggestionCollection &c, double scale = 1.0)
{
    // Chops the 14 characters of the closing tags, which leaves everything up to and including the
    // opening body tag. Being static, it is built on the first call and reused by later ones.
    static const QString head = ReportPage::Build(cSuggestionCollection(), 1.0).chopped(int(strlen("</body></html>")));
    const QString page = ReportPage::Build(c, scale);
    EXPECT_TRUE(page.startsWith(head));
    EXPECT_TRUE(page.endsWith(QLatin1String("</body></html>")));
    return page.mid(head.size()).chopped(int(strlen("</body></html>")));
}

// Stops in the middle of the src value, so each expected row goes on with its own picture name. It
// is a plain char pointer, so the left side of the + must already be a QString; two char pointers
// cannot be added.
const char *const kIcon = "<td class='icon' width='32' valign='top'><img src='reportimages/";

TEST(ReportPage, HeadHoldsTheStyleAndTheScriptFunctions)
{
    // With no sections nothing stands between the opening and closing body tags, which is why a
    // single endsWith can span from the script's end to the end of the page.
    const QString page = ReportPage::Build(cSuggestionCollection(), 1.0);
    EXPECT_TRUE(page.startsWith(QLatin1String("<html><head><title>Orvanta SEO Report</title><style type='text/css'>body{")));
    EXPECT_TRUE(page.endsWith(QLatin1String("</script></head><body margintop='0' marginleft='0'></body></html>")));
    // Each name is searched with its parameter list and after "function ", so a mere call does not
    // satisfy the check and a changed parameter name fails it.
    for (const char *function : {"hideTable(eId)", "showTable(eId)", "hideAllTables()", "showAllTables()",
                                 "showAllMainTables()", "hideCautions(eId)", "hideOKs(eId)", "hideTips(eId)",
                                 "showCautions(eId)", "showOKs(eId)", "showTips(eId)", "showSubItem(eId)"})
        EXPECT_TRUE(page.contains(QLatin1String("function ") + QLatin1String(function))) << function;
    EXPECT_TRUE(page.contains(QLatin1String("table tr.row2{background-color:#f7faff}")));
}

TEST(ReportPage, SectionsRowsAndDetailsAreWrittenExactly)
{
    // One row of the table: what names the case in a failure message, and expected is the body
    // alone, without head and closing tags.
    struct Case
    {
        const char *what;
        cSuggestionCollection suggestions;
        double scale;
        QString expected;
    };
    cSuggestionCollection two;
    // The rows come out as row2, row1, row2: the alternation runs on from Title into Meta Tags,
    // and the empty section between them neither writes a table nor uses up a turn. The table id
    // is the heading in lower case without spaces ("metatags"), while a detail table's id keeps
    // the heading as it is and adds the row's index from 0 ("Meta Tags_1").
    two.Headings = {section(QStringLiteral("Title"), {suggestion(kOK, QStringLiteral("Good title"))}),
                    section(QStringLiteral("Empty"), {}),
                    section(QStringLiteral("Meta Tags"), {suggestion(kWarning, QStringLiteral("No keywords")),
                                                          suggestion(kError, QStringLiteral("Two"), 2, kOK)})};
    cSuggestionCollection hostile;
    // Covers markup in both places a text can appear. The heading is escaped in the id as well as
    // in the visible cell, the apostrophe becomes &#39;, and the accented letter becomes its
    // decimal code, 0xe9 = 233.
    hostile.Headings = {section(QStringLiteral("<b>Links</b>"),
                                {suggestion(kTip, QStringLiteral("<script>alert('x')</script> & caf\u00e9"))})};
    cSuggestionCollection scaled;
    // Parent and detail have different types on purpose: the detail row takes row2 from its parent
    // but the class error from its own type.
    scaled.Headings = {section(QStringLiteral("Images"), {suggestion(kTip, QStringLiteral("Alt"), 1, kError)})};
    const Case cases[] = {
        {"rows alternate across sections; an empty section is left out; details carry their row's class", two, 1.0,
         QStringLiteral("<table class='parent' cellpadding='5' cellspacing='0' width='100%' id='title'>"
                        "<tr><th colspan='2' align='left'>Title</th></tr>"
                        "<tr class='row2 ok'>") + kIcon + "smiley32.png' alt='' height='32' width='32' /></td>"
                        "<td>Good title</td></tr></table>"
                        "<table class='parent' cellpadding='5' cellspacing='0' width='100%' id='metatags'>"
                        "<tr><th colspan='2' align='left'>Meta Tags</th></tr>"
                        "<tr class='row1 ccaution'>" + kIcon + "caution32.png' alt='' height='32' width='32' /></td>"
                        "<td>No keywords</td></tr>"
                        "<tr class='row2 error' onclick=\"javascript:showSubItem('Meta Tags_1');\">" + kIcon +
                        "stop32.png' alt='' height='32' width='32' /></td><td>Two<div style='padding-left:15px;"
                        "float:right;'><img style='float:right;vertical-align:middle;padding-left:6px' align='right' "
                        "src='reportimages/DirArrowOpened.png' alt='' width='10' height='8' /></div></td></tr>"
                        "<tr><td colspan='10'><table class='child' cellspacing='2' width='100%' style='display:none' "
                        "id='Meta Tags_1'><tr class='row2 ok'><td style='padding-left:50px'>detail 0</td></tr>"
                        "<tr class='row2 ok'><td style='padding-left:50px'>detail 1</td></tr></table></td></tr>"
                        "</table>"},
        {"every text is escaped, the heading too", hostile, 1.0,
         QStringLiteral("<table class='parent' cellpadding='5' cellspacing='0' width='100%' id='&lt;b&gt;links&lt;/b&gt;'>"
                        "<tr><th colspan='2' align='left'>&lt;b&gt;Links&lt;/b&gt;</th></tr>"
                        "<tr class='row2 tip'>") + kIcon + "tip32.png' alt='' height='32' width='32' /></td>"
                        "<td>&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; caf&#233;</td></tr></table>"},
        {"scale 2 takes the double-size pictures at the same shown sizes", scaled, 2.0,
         QStringLiteral("<table class='parent' cellpadding='5' cellspacing='0' width='100%' id='images'>"
                        "<tr><th colspan='2' align='left'>Images</th></tr>"
                        "<tr class='row2 tip' onclick=\"javascript:showSubItem('Images_0');\">") + kIcon +
                        "tip64.png' alt='' height='32' width='32' /></td><td>Alt<div style='padding-left:15px;"
                        "float:right;'><img style='float:right;vertical-align:middle;padding-left:6px' align='right' "
                        "src='reportimages/DirArrowOpened-r.png' alt='' width='10' height='8' /></div></td></tr>"
                        "<tr><td colspan='10'><table class='child' cellspacing='2' width='100%' style='display:none' "
                        "id='Images_0'><tr class='row2 error'><td style='padding-left:50px'>detail 0</td></tr>"
                        "</table></td></tr></table>"},
    };
    // Compared as std::string so that a mismatch is printed as readable text. EXPECT lets the
    // remaining cases run after one fails.
    for (const Case &c : cases)
        EXPECT_EQ(body(c.suggestions, c.scale).toStdString(), c.expected.toStdString()) << c.what;
}

TEST(ReportPage, AtMost101DetailRowsAreShown)
{
    cSuggestionCollection many;
    // 150 details are well over the limit; those with index 0 to 100 are written, which makes 101
    // rows, and the other 49 are dropped. The angle brackets in the searches below keep a number
    // from matching as part of a longer one.
    many.Headings = {section(QStringLiteral("Links"), {suggestion(kTip, QStringLiteral("Many"), 150)})};
    const QString page = ReportPage::Build(many, 1.0);
    EXPECT_EQ(page.count(QLatin1String("<td style='padding-left:50px'>")), 101);
    EXPECT_TRUE(page.contains(QLatin1String(">detail 100<")));
    EXPECT_FALSE(page.contains(QLatin1String(">detail 101<")));
}

class PageAnalysis : public LocalFixture
{
protected:
    // The page is written before the project is made and loaded, so that the load finds it and
    // pageId can look it up. If the load fails, the ASSERT ends SetUp and gtest skips the test
    // body.
    void SetUp() override
    {
        LocalFixture::SetUp();
        writeFile(QStringLiteral("index.html"), page("Spades and rakes", "<h1>Spades</h1><p>Garden spades.</p>"));
        makeProject(siteFolder());
        ASSERT_TRUE(openAndLoad());
        id = pageId(QStringLiteral("index.html"));
        window.keywords = {QStringLiteral("spades"), QStringLiteral("rakes")};
        window.engineText = QStringLiteral("Google");
    }
    qint64 id = -1;
};

TEST_F(PageAnalysis, ReportIsLoadedWithTheResourcesAsBase)
{
    // An empty keyword asks for the page's own report. The size check that follows must stay an
    // ASSERT, because pages[0] is read next.
    project.AnalyzePage(QStringLiteral("index.html"), QString(), id);
    ASSERT_EQ(window.report.pages.size(), 1);
    EXPECT_TRUE(window.report.pages[0].contains(QLatin1String("id='title'")));
    // The report names its pictures by the relative path reportimages/..., so they can only be
    // found if the base folder holds that directory.
    EXPECT_TRUE(window.report.lastBase.Child(QStringLiteral("reportimages")).Exists());
}

// Tells a cache hit from a rebuild by comparing the advisor's multiParser after each call: equal
// means reused, different means built or fetched anew. The steps depend on each other, as the
// cache fills up along the way.
TEST_F(PageAnalysis, CompetitorAnalysisIsCachedPerKeywordRowAndEngine)
{
    window.keywordRow = 0;
    project.AnalyzePage(QString(), QStringLiteral("spades"), id);
    const auto first = project.Advisor().multiParser;
    // Without this, two null results would count as a hit in the comparison below.
    ASSERT_TRUE(first);
    project.AnalyzePage(QString(), QStringLiteral("spades"), id); // a hit: the same analysis
    EXPECT_EQ(project.Advisor().multiParser, first);
    window.engineText = QStringLiteral("Bing"); // another engine: its own entry
    project.AnalyzePage(QString(), QStringLiteral("spades"), id);
    EXPECT_NE(project.Advisor().multiParser, first);
    // The row is still 0, so the two entries differ only by engine: row 0 with Google and row 0
    // with Bing.
    EXPECT_EQ(window.cache.size(), 2u);
    window.keywordRow = -1; // no row: built every time, never cached
    project.AnalyzePage(QString(), QStringLiteral("spades"), id);
    const auto unrowed = project.Advisor().multiParser;
    project.AnalyzePage(QString(), QStringLiteral("spades"), id);
    EXPECT_NE(project.Advisor().multiParser, unrowed);
    EXPECT_EQ(window.cache.size(), 2u);
    // An empty keyword keeps the analysis the advisor has.
    const auto kept = project.Advisor().multiParser;
    project.AnalyzePage(QString(), QString(), id);
    EXPECT_EQ(project.Advisor().multiParser, kept);
}

TEST_F(PageAnalysis, SiteAnalysisGivesOnlyTheSiteSections)
{
    // The same index.html gives an id='title' section in a page report, so its absence here shows
    // that page sections are left out, not that the site has none to give.
    project.AnalyzeSiteFolder();
    ASSERT_EQ(window.report.pages.size(), 1);
    EXPECT_TRUE(window.report.pages[0].contains(QLatin1String("id='siteoverview'")));
    EXPECT_FALSE(window.report.pages[0].contains(QLatin1String("id='title'")));
}

} // namespace

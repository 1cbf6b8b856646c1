// The Reports window's page, piece by piece: prominence tables, sections, shading, caps and escaping.
#include <local/reports/SiteReportPage.h>

#include <QRegularExpression>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Counts fall from 1000 by one per page, so a page's number is also its zero-based rank:
// /page0.html has the most links.
platform::Dictionary links(int count)
{
    platform::Dictionary d;
    for (int i = 0; i < count; ++i)
        d.Value(QStringLiteral("/page%1.html").arg(i), 1000 - i);
    return d;
}

cSuggestionHeading heading(const QString &title, std::initializer_list<cSuggestion> items)
{
    cSuggestionHeading h;
    h.Heading = title;
    for (const cSuggestion &item : items)
        h.Add(item);
    return h;
}

// Lists the table rows as "shade:class" in page order, for example "row1:tip". The class may be
// empty: `<tr class='row2 '>` gives "row2:". Rows without a class attribute, such as table
// headings, are passed over.
QStringList rowClasses(const QString &page)
{
    QStringList found;
    const QRegularExpression row(QStringLiteral("<tr class='(row\\d) ?([a-z]*)'>"));
    for (auto it = row.globalMatch(page); it.hasNext();) {
        const auto m = it.next();
        found << m.captured(1) + QLatin1Char(':') + m.captured(2);
    }
    return found;
}

} // namespace

TEST(SiteReportPage, AnEmptyAnalysisHasTheHeadAndTheFirstTableOnly)
{
    cSuggestionCollection empty;
    empty.AddItem(heading(QStringLiteral("Site Overview"), {}));
    const QString page = BuildSiteReportPage(empty, {}, {});
    EXPECT_TRUE(page.startsWith(QStringLiteral("<html><head><title>Orvanta SEO Report</title>\n<style type='text/css'>\nbody {")));
    EXPECT_TRUE(page.contains(QStringLiteral(".contentContainer {margin:0px auto;width:600px;}.regular {margin-bottom:10px;}</style>\n\n<script")));
    EXPECT_TRUE(page.contains(QStringLiteral("</script></head><body>\n\n\n<div class='contentContainer'>")));
    // Compared byte for byte, tabs and line breaks included, and anchored at the end of the page.
    // This also shows that no second table or section follows.
    const QString table = QStringLiteral(
        "<table class='parent regular' cellpadding='5' cellspacing='0' width='500'>\n"
        "\t<tr>\n\t\t<th colspan='1' align='left'>\n\t\tMost Prominent Web Pages\t\t\t</th>\n"
        "\t\t<th colspan='1' align='left'>\n\t\t# of Links\t\t\t</th>\n\t</tr>\n"
        "\t<tr>\n\t\t<td colspan='2' align='left'>\n\t\tThe following pages are considered your most important pages based "
        "on the number of incoming links.\t\t\t</td>\n\t</tr>\n</table><br></div></body></html>");
    EXPECT_TRUE(page.endsWith(table)) << page.right(600).toStdString();
    // Section tables carry an id and the prominence table does not, so the absence of any id
    // proves that the empty section was left out.
    EXPECT_FALSE(page.contains(QStringLiteral("id='")));
    // These names are looked up as text in the page's script; the functions are not run here.
    for (const char *function : {"hideTable(eId)", "showTable(eId)", "hideAllTables()", "showAllTables()", "showAllMainTables()",
                                 "hideCautions(eId)", "hideOKs(eId)", "hideTips(eId)", "showCautions(eId)", "showOKs(eId)",
                                 "showTips(eId)", "showSubItem(eId)"})
        EXPECT_TRUE(page.contains(QStringLiteral("function ") + QString::fromLatin1(function))) << function;
}

TEST(SiteReportPage, ProminenceTablesByLinkCount)
{
    struct Case
    {
        int entries;
        int mostRows;
        int leastRows;
    };
    // The second table starts at 22 entries, when ten leading and eleven trailing positions fit
    // with one between them. With 21 entries the last eleven are not shown at all. At 40 both
    // tables stay at their limits, 10 and 11 rows.
    for (const Case &c : {Case{0, 0, 0}, Case{3, 3, 0}, Case{21, 10, 0}, Case{22, 10, 11}, Case{40, 10, 11}}) {
        const QString page = BuildSiteReportPage({}, links(c.entries), {});
        EXPECT_EQ(page.count(QStringLiteral("<td>/page")), c.mostRows + c.leastRows) << c.entries;
        EXPECT_EQ(page.contains(QStringLiteral("Least Prominent Web Pages")), c.leastRows > 0) << c.entries;
        if (c.entries == 22) {
            // Zero-based positions 0 to 9 fill the first table and 11 to 21 the second, which runs
            // upwards from the fewest links: page21 (979) comes before page11 (989).
            const qsizetype least = page.indexOf(QStringLiteral("Least Prominent"));
            EXPECT_LT(page.indexOf(QStringLiteral("/page9.html")), least);
            EXPECT_EQ(page.indexOf(QStringLiteral("/page10.html")), -1) << "position 10 is in neither table";
            EXPECT_LT(least, page.indexOf(QStringLiteral("/page21.html")));
            EXPECT_LT(page.indexOf(QStringLiteral("/page21.html")), page.indexOf(QStringLiteral("/page11.html"))) << "fewest links first";
        }
    }
    const QString three = BuildSiteReportPage({}, links(3), {});
    // The first data row is shaded row2. The space after it is what remains when a row has no
    // further class, and it is part of the expected text.
    EXPECT_TRUE(three.contains(QStringLiteral("\t<tr class='row2 '><td>/page0.html</td><td>1000</td></tr>")));
}

// The pages go by their number of links, not by the mapping's order nor as texts (90 is fewer than 143); equal
// counts keep the mapping's order.
TEST(SiteReportPage, TheRootPageIsNamedByItsFileNameAndThePagesGoByTheirCount)
{
    platform::Dictionary d;
    d.Value(QStringLiteral("faq.html"), 90);
    // This page and shop.html share the count 119, so their order in the result rests on the order
    // of insertion alone.
    d.Value(QStringLiteral("sql-commands.html"), 119);
    d.Value(QString(), 197); // the root page, its "index.html" cut off by the mapping
    d.Value(QStringLiteral("news.html"), 143);
    d.Value(QStringLiteral("shop.html"), 119);
    const QString page = BuildSiteReportPage({}, d, {});
    EXPECT_TRUE(page.contains(QStringLiteral("<td>index.html</td><td>197</td>"))) << page.right(400).toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("<td></td>")));
    QList<qsizetype> at;
    for (const char *name : {"index.html", "news.html", "sql-commands.html", "shop.html", "faq.html"})
        at << page.indexOf(QStringLiteral("<td>") + QLatin1String(name));
    // A name that is missing gives -1. Behind a found name it breaks the ascending order, and in
    // first place it fails the second condition, so one check covers presence and order.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()) && at.first() > 0) << page.right(700).toStdString();
}

TEST(SiteReportPage, SectionsRowsAndShading)
{
    cSuggestionCollection analysis;
    // The number selects the row's class: 1 is error, 2 ccaution, 3 tip and 4 ok. An item with 0
    // is shown as ccaution too.
    cSuggestion withChildren(3, QStringLiteral("Pages without a description"));
    // More children than the list may hold, so that the cap takes effect: 150 go in and 101 list
    // entries are expected below.
    for (int i = 0; i < 150; ++i)
        withChildren.Items.emplace_back(0, QStringLiteral("/p%1.html").arg(i));
    analysis.AddItem(heading(QStringLiteral("Site Overview"),
                             {cSuggestion(2, QStringLiteral("Few pages link home")), cSuggestion(2, QStringLiteral("Slow pages")),
                              cSuggestion(0, QStringLiteral("Untyped")), withChildren}));
    analysis.AddItem(heading(QStringLiteral("Keywords Overview"), {}));
    analysis.AddItem(heading(QStringLiteral("Meta Tags"), {cSuggestion(4, QStringLiteral("Fine")), cSuggestion(1, QStringLiteral("Broken"))}));
    const QString page = BuildSiteReportPage(analysis, links(3), {});

    // The id is the heading in lower case without its spaces, so "Site Overview" becomes
    // siteoverview.
    EXPECT_TRUE(page.contains(QStringLiteral("width='500' id='siteoverview'>\n\t<tr>\n\t\t<th colspan='2' align='left'>\n\t\tSite Overview\n\t\t\t</th>\n\t</tr>\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("id='metatags'")));
    EXPECT_FALSE(page.contains(QStringLiteral("id='keywordsoverview'"))) << "an empty section is skipped";
    // Shading alternates across table borders instead of restarting. The three link rows take 2,
    // 1, 2; the overview goes on with 1, 2, 1, 2; Meta Tags ends with 1, 2. The second tip row
    // holds the children and repeats its parent's shade, so it does not advance the alternation.
    EXPECT_EQ(rowClasses(page), (QStringList{"row2:", "row1:", "row2:", "row1:ccaution", "row2:ccaution", "row1:ccaution", "row2:tip",
                                             "row2:tip", "row1:ok", "row2:error"}));
    EXPECT_TRUE(page.contains(QStringLiteral("\t<tr class='row1 ccaution'>\n\t\t<td class='icon' width='32' valign='top'>\n"
                                             "\t\t<img src='reportimages/caution32.png' alt='' />\n\t\t</td>\n"
                                             "\t\t<td>Few pages link home</td>\n\t</tr>\n")));
    EXPECT_EQ(page.count(QStringLiteral("<li>")), 101);
    // The children sit in one row of their own, in a single cell across the table, with the
    // parent's class, so both can be styled alike.
    EXPECT_TRUE(page.contains(QStringLiteral("\t<tr class='row2 tip'><td colspan='10'>\n<ul><li>\n/p0.html</li>\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("</li>\n</ul>\t</td></tr>\n")));
    EXPECT_TRUE(page.contains(QStringLiteral("</table>\n\n\n<br>")));
}

TEST(SiteReportPage, CoverAndEscaping)
{
    // The switch decides, not the texts: a title and a domain are given, yet no cover appears.
    SiteReportOptions off{false, QStringLiteral("My Report"), QStringLiteral("example.com")};
    EXPECT_FALSE(BuildSiteReportPage({}, {}, off).contains(QStringLiteral("<h1>")));
    SiteReportOptions emptyCover{true, {}, {}};
    // With the cover on, empty texts leave an empty heading and a bare "For: " rather than
    // dropping the cover.
    EXPECT_TRUE(BuildSiteReportPage({}, {}, emptyCover).contains(QStringLiteral("<div class='contentContainer'><h1></h1><p>For: </p><table")));

    // Whatever comes from the site or the user shows as text, never as markup.
    platform::Dictionary hostile;
    // Page names, headings, suggestions, the report title and the domain reach the page by
    // different routes, so each gets its own special characters.
    hostile.Value(QStringLiteral("/a<script>alert(1)</script>.html"), 4);
    hostile.Value(QStringLiteral("/it's.html"), 2);
    cSuggestionCollection analysis;
    analysis.AddItem(heading(QStringLiteral("Title <b>"), {cSuggestion(2, QStringLiteral("Use < and & sparingly"))}));
    const QString page = BuildSiteReportPage(analysis, hostile, {true, QStringLiteral("R&D <i>"), QStringLiteral("<x>.com")});
    // The page has a script element of its own, so the search includes the start of the injected
    // code and not just the tag.
    EXPECT_FALSE(page.contains(QStringLiteral("<script>alert")));
    EXPECT_TRUE(page.contains(QStringLiteral("/a&lt;script&gt;alert(1)&lt;/script&gt;.html")));
    // The apostrophe matters because the page writes its attributes in single quotes.
    EXPECT_TRUE(page.contains(QStringLiteral("/it&#39;s.html")));
    EXPECT_TRUE(page.contains(QStringLiteral("Use &lt; and &amp; sparingly")));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>R&amp;D &lt;i&gt;</h1><p>For: &lt;x&gt;.com</p>")));
    EXPECT_TRUE(page.contains(QStringLiteral("Title &lt;b&gt;")));
    // The closing bracket keeps this search from matching the page's own `<body>` and `<br>`.
    EXPECT_FALSE(page.contains(QStringLiteral("<b>")));
}

/*
 * Builds the whole report page as one HTML string, working strictly from top to bottom.
 * BuildSiteReportPage sorts the link mapping once with byLinkCount, then writes the head, the
 * optional cover, the prominence tables and a table for each section with findings. The pieces
 * collect in a Page, which also remembers the row shading, so the order of calls decides both the
 * markup and the colours. Page adds text exactly as given, so outside text has to pass through
 * escaped() first.
 */
#include "SiteReportPage.h"

#include <platform/Thread.h>

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

const QString kLineEnd = QStringLiteral("\n");

// Holds rules only, with no style element around them: BuildSiteReportPage opens the element,
// appends two more rules and closes it. The names row1 and row2 are the ones Page::rowClass
// returns, so both places have to change together.
const char kStyleSheet[] = "body {font-family:arial;margin:0px;padding:0px;}\r"
                           "th {background-color:#cddcf3;font-size:1.0em;text-shadow:#ffffff 0px 1px 0px;}\r"
                           "table {font-family:arial;font-size:.8em;}\r"
                           "table tr.row1 {background-color:#EDF3FE;}\r"
                           "table tr.row2 {background-color:#f7faff;}\r";

// Brings its own script element, so it goes into the head after the style element is closed. The
// functions find elements by the classes parent, ccaution, ok and tip, which must match the names
// written into the tables below. Rows of class error have no function here that hides them by
// class.
const char kScript[] =
    "<script language=javascript type='text/javascript'>\r"
    "function hideTable(eId) { if (document.getElementById) { document.getElementById(eId).style.display = 'none'; } }\r"
    "function showTable(eId) { if (document.getElementById) { document.getElementById(eId).style.display = 'block'; } }\r"
    "function setTables(display) { var t = document.getElementsByTagName('table'); for (var i = 0; i < t.length; i++) { t[i].style.display = display; } }\r"
    "function hideAllTables() { setTables('none'); }\r"
    "function showAllTables() { setTables('block'); }\r"
    "function setClass(name, display) { var e = document.getElementsByClassName(name); for (var i = 0; i < e.length; i++) { e[i].style.display = display; } }\r"
    "function showAllMainTables() { setClass('parent', 'block'); }\r"
    "function hideCautions(eId) { setClass('ccaution', 'none'); }\r"
    "function hideOKs(eId) { setClass('ok', 'none'); }\r"
    "function hideTips(eId) { setClass('tip', 'none'); }\r"
    "function showCautions(eId) { setClass('ccaution', 'block'); }\r"
    "function showOKs(eId) { setClass('ok', 'block'); }\r"
    "function showTips(eId) { setClass('tip', 'block'); }\r"
    "function showSubItem(eId) { var e = document.getElementById(eId); if (e) { e.style.display = e.style.display == 'none' ? 'block' : 'none'; } }\r"
    "</script>";

// Markup characters and both quotes: the page puts texts into elements and into single-quoted attributes.
QString escaped(const QString &text)
{
    // toHtmlEscaped leaves the single quote alone, so it is replaced separately, and afterwards:
    // done first, the ampersand of its entity would itself be escaped and the reader would see the
    // entity's text instead of a quote.
    return text.toHtmlEscaped().replace(QLatin1Char('\''), QStringLiteral("&#39;"));
}

// The pieces of the page, joined once at the end.
class Page
{
public:
    // Tabs go before the piece and line ends after it: an indent of 2 with 1 end gives two tabs,
    // the piece and one line end. With the defaults, the next piece continues on the same line.
    void add(const QString &piece, int indent = 0, int ends = 0)
    {
        if (indent > 0)
            m_pieces << QString(indent, QLatin1Char('\t'));
        m_pieces << piece;
        for (int i = 0; i < ends; ++i)
            m_pieces << kLineEnd;
    }
    // The row class of the next row; the shading runs on across every table of the page.
    QString rowClass() const { return m_shaded ? QStringLiteral("row1") : QStringLiteral("row2"); }
    // Called after a row is complete; rowClass itself changes nothing, so it can be read more than
    // once for the same row.
    void flip() { m_shaded = !m_shaded; }
    QString joined() const { return m_pieces.join(QString()); }

private:
    QStringList m_pieces;
    // Starts unshaded, so the first row of the page is row2, the second row1, and so on.
    bool m_shaded = false;
};

// Opens a table and leaves it open: the caller adds the rows and then the closing tag. Title and
// explanation go in unescaped, so they must be fixed texts or ready markup.
void prominenceTable(Page &page, const QString &title, const QString &explanation)
{
    page.add(QStringLiteral("<table class='parent regular' cellpadding='5' cellspacing='0' width='500'>"), 0, 1);
    page.add(QStringLiteral("<tr>"), 1, 1);
    page.add(QStringLiteral("<th colspan='1' align='left'>"), 2, 1);
    page.add(title, 2, 0);
    page.add(QStringLiteral("</th>"), 3, 1);
    page.add(QStringLiteral("<th colspan='1' align='left'>"), 2, 1);
    page.add(QStringLiteral("# of Links"), 2, 0);
    page.add(QStringLiteral("</th>"), 3, 1);
    page.add(QStringLiteral("</tr>"), 1, 1);
    page.add(QStringLiteral("<tr>"), 1, 1);
    page.add(QStringLiteral("<td colspan='2' align='left'>"), 2, 1);
    page.add(explanation, 2, 0);
    page.add(QStringLiteral("</td>"), 3, 1);
    page.add(QStringLiteral("</tr>"), 1, 1);
}

// A page and the number of links to it.
struct Prominence
{
    QString page;
    qint64 links = 0;
};

// The mapping's pages, most linked first by their numbers; pages of equal count keep the mapping's order.
std::vector<Prominence> byLinkCount(const platform::Dictionary &links)
{
    std::vector<Prominence> pages;
    pages.reserve(size_t(links.Count()));
    // The counts are turned into numbers before sorting; compared as text, 9 would rank above 10.
    for (int position = 0; position < links.Count(); ++position)
        pages.push_back({links.KeyRef(position), links.ValueRef(position).toLongLong()});
    // The comparison has to be strict: it answers false for equal counts, which the sort requires
    // and which keeps their order. Pages a, b and c with 3, 10 and 3 links come out as b, a, c.
    std::stable_sort(pages.begin(), pages.end(), [](const Prominence &a, const Prominence &b) { return a.links > b.links; });
    return pages;
}

// Writes one complete row into the table prominenceTable opened, then flips the shading for the
// row that follows, whichever table that is in.
void prominenceRow(Page &page, const Prominence &entry, const QString &typeClass)
{
    page.add(QStringLiteral("<tr class='") + page.rowClass() + QLatin1Char(' ') + typeClass + QStringLiteral("'>"), 1, 0);
    page.add(QStringLiteral("<td>"));
    // The site's root page comes out of the mapping with its default file name cut off, as an empty path; a
    // row without a name tells the user nothing, so it shows that file name.
    page.add(escaped(entry.page.isEmpty() ? QString::fromLatin1(kRootPageName) : entry.page));
    page.add(QStringLiteral("</td>"));
    page.add(QStringLiteral("<td>"));
    page.add(QString::number(entry.links));
    page.add(QStringLiteral("</td>"));
    page.add(QStringLiteral("</tr>"));
    page.flip();
    platform::Thread::YieldToNext();
}

} // namespace

// Only reads its arguments and returns the text; loading it is the caller's job. With an empty
// mapping the first table still appears, with its title and explanation but no link rows.
QString BuildSiteReportPage(const cSuggestionCollection &suggestions, const platform::Dictionary &pageLinks,
                            const SiteReportOptions &options)
{
    Page page;
    page.add(QStringLiteral("<html><head><title>Orvanta SEO Report</title>"), 0, 1);
    page.add(QStringLiteral("<style type='text/css'>"), 0, 1);
    page.add(QString::fromLatin1(kStyleSheet));
    page.add(QStringLiteral(".contentContainer {margin:0px auto;width:600px;}"));
    page.add(QStringLiteral(".regular {margin-bottom:10px;}"));
    page.add(QStringLiteral("</style>"), 0, 2);
    page.add(QString::fromLatin1(kScript));
    page.add(QStringLiteral("</head><body>"), 0, 3);
    page.add(QStringLiteral("<div class='contentContainer'>"));

    if (options.includeCoverPage) {
        page.add(QStringLiteral("<h1>") + escaped(options.reportTitle) + QStringLiteral("</h1>"));
        page.add(QStringLiteral("<p>"));
        page.add(QStringLiteral("For: "));
        page.add(escaped(options.domain));
        page.add(QStringLiteral("</p>"));
    }

    // The type class is set only by the suggestion rows below, so the link rows carry an empty one.
    QString picture;
    // Declared with the picture outside the section loop, because a suggestion of an unlisted type
    // reuses the values of the row before it, even when that row belongs to an earlier section.
    QString typeClass;
    const std::vector<Prominence> prominence = byLinkCount(pageLinks);
    // Signed on purpose: for no pages, count - 1 is -1 and the loop below does not run, where an
    // unsigned size would wrap to a huge number.
    const int count = int(prominence.size());
    prominenceTable(page, QStringLiteral("Most Prominent Web Pages"),
                    QStringLiteral("The following pages are considered your most important pages based on the number of "
                                   "incoming links."));
    // Shows positions 0 to 9, at most ten pages; with four pages the bound is 3 and all four
    // appear.
    for (int position = 0; position <= std::min(9, count - 1); ++position)
        prominenceRow(page, prominence[size_t(position)], typeClass);
    page.add(QStringLiteral("</table>"));
    page.add(QStringLiteral("<br>"));
    // Needs at least 22 pages, so that the two tables cannot share a page: with 22, the first
    // shows positions 0 to 9 and this one 21 down to 11.
    if (count - 1 > 20) {
        prominenceTable(page, QStringLiteral("Least Prominent Web Pages"),
                        QStringLiteral("The following pages are considered your least important pages based on the number "
                                       "of incoming links."));
        // Walks the sorted list from its end, so the least linked page comes first and pages of
        // equal count appear in reverse of the mapping's order. Both ends are included, which
        // makes eleven rows.
        for (int position = count - 1; position >= count - 11; --position)
            prominenceRow(page, prominence[size_t(position)], typeClass);
        page.add(QStringLiteral("</table>"));
        page.add(QStringLiteral("<br>"));
    }

    for (const cSuggestionHeading &heading : suggestions.Headings) {
        // An empty section leaves no trace: no table, no title and no change of shading.
        if (heading.Items.empty())
            continue;
        // The id is the heading in lower case without spaces, so "Page Titles" becomes
        // "pagetitles". Headings that differ only in case or spaces get the same id. It is escaped
        // where it is written, as other characters stay in.
        const QString id = heading.Heading.toLower().remove(QLatin1Char(' '));
        page.add(QStringLiteral("<table class='parent regular' cellpadding='5' cellspacing='0' width='500' id='") + escaped(id) +
                     QStringLiteral("'>"),
                 0, 1);
        page.add(QStringLiteral("<tr>"), 1, 1);
        page.add(QStringLiteral("<th colspan='2' align='left'>"), 2, 1);
        page.add(escaped(heading.Heading), 2, 1);
        page.add(QStringLiteral("</th>"), 3, 1);
        page.add(QStringLiteral("</tr>"), 1, 1);
        for (const cSuggestion &item : heading.Items) {
            // The class does more than style the row: ccaution, tip and ok are the names the
            // page's script looks up to hide or show rows of that kind.
            switch (item.Type) {
            case 2: picture = QStringLiteral("reportimages/caution32.png"); typeClass = QStringLiteral("ccaution"); break;
            case 3: picture = QStringLiteral("reportimages/tip32.png"); typeClass = QStringLiteral("tip"); break;
            case 4: picture = QStringLiteral("reportimages/smiley32.png"); typeClass = QStringLiteral("ok"); break;
            case 1: picture = QStringLiteral("reportimages/stop32.png"); typeClass = QStringLiteral("error"); break;
            default: break; // keeps the previous row's picture and class
            }
            // Kept in a variable because the row with the children opens with the same tag: both
            // share shading and type class, so hiding a type hides a suggestion together with its
            // children.
            const QString rowOpen = QStringLiteral("<tr class='") + page.rowClass() + QLatin1Char(' ') + typeClass + QStringLiteral("'>");
            page.add(rowOpen, 1, 1);
            page.add(QStringLiteral("<td class='icon' width='32' valign='top'>"), 2, 1);
            page.add(QStringLiteral("<img src='") + picture + QStringLiteral("' alt='' />"), 2, 1);
            page.add(QStringLiteral("</td>"), 2, 1);
            page.add(QStringLiteral("<td>") + escaped(item.Message), 2, 0);
            page.add(QStringLiteral("</td>"), 0, 1);
            page.add(QStringLiteral("</tr>"), 1, 1);
            if (item.HasChildren()) {
                page.add(rowOpen, 1, 0);
                page.add(QStringLiteral("<td colspan='10'>"), 0, 1);
                page.add(QStringLiteral("<ul>"));
                // The last index, not a count: 150 children give 100, so 101 are listed, while 5
                // give 4 and all are listed.
                const int last = std::min<int>(100, static_cast<int>(item.Items.size()) - 1);
                for (int child = 0; child <= last; ++child) {
                    page.add(QStringLiteral("<li>"), 0, 1);
                    // Just the child's message is shown; its own type and any children below it
                    // are not used.
                    page.add(escaped(item.Items[static_cast<size_t>(child)].Message));
                    page.add(QStringLiteral("</li>"), 0, 1);
                    platform::Thread::YieldToNext();
                }
                page.add(QStringLiteral("</ul>"));
                page.add(QStringLiteral("</td></tr>"), 1, 1);
            }
            // One flip per suggestion, after its children, so the two rows of one suggestion keep
            // the same colour.
            page.flip();
            platform::Thread::YieldToNext();
        }
        page.add(QStringLiteral("</table>"), 0, 3);
        page.add(QStringLiteral("<br>"));
        platform::Thread::YieldToNext();
    }
    page.add(QStringLiteral("</div>"));
    page.add(QStringLiteral("</body></html>"));
    return page.joined();
}

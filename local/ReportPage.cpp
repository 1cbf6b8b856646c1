/*
 * Turns a collection of suggestions into one complete HTML page, returned as a string, with the
 * style sheet and the script embedded and only the icons referenced by relative path. Build walks
 * headings, their items and the items' own children, and look() picks the row class and icon for
 * an item's type. Text from the suggestions passes through EncodingToHTML, or through scriptString
 * where it lands inside a script call. The class names and element ids written by Build must agree
 * with those the script looks up. Nothing is kept between calls.
 */
#include "ReportPage.h"

#include <analysis/SiteSuggestion.h>
#include <analysis/cSuggestionCollection.h>

namespace ReportPage {

namespace {

// Goes into the style element unescaped, as one string: adjacent literals join with no separator,
// so a selector or value split across two of them needs its own space. Row striping depends on the
// names row1 and row2, which Build writes.
const char *const kStyle =
    "body{font-family:arial; margin:0px; padding:0px}"
    "th{background-color:#cddcf3; font-size:1.0em; text-shadow: #ffffff 0px 1px 0px}"
    "table{font-family: arial; font-size: .8em}"
    "table tr.row1{background-color:#EDF3FE}"
    "table tr.row2{background-color:#f7faff}"
    "nav{clear:both; float:left}"
    "nav#css3segmentedcontrol{background:-webkit-gradient(linear, left top, left bottom, from(#FFF), to(#BBB)); "
    "float: left; border-radius:12px; border: 1px solid #999; -webkit-box-shadow: 1px 1px 1px #FFF}"
    "nav#css3segmentedcontrol ul{list-style: none; margin: 0; padding: 0}"
    "nav#css3segmentedcontrol li{float: left; margin:0; padding:0}"
    "nav#css3segmentedcontrol li a{height: 18px; font: bold 10pt/16px Helvetica; color: #666; text-shadow: 1px 1px "
    "1px #FFF; text-decoration: none; display: block; padding: 2px 10px 0 10px; border-right: 1px solid #666; "
    "border-left: 1px solid #DDD}"
    "nav#css3segmentedcontrol li:first-child a{border-left: none}"
    "nav#css3segmentedcontrol li:last-child a{border-right: none}"
    "nav#css3segmentedcontrol li a:hover{background: #126EE4; background: -webkit-gradient(linear, left top, left "
    "bottom, from(#126EE4), to(#4F99FA)); -webkit-box-shadow: inset 2px 2px 2px rgba(7,52,112,.6); color: #FFF; "
    "text-shadow: none; border-left: 1px solid rgba(0,0,0,.5)}"
    "nav#css3segmentedcontrol li:first-child a{border-left: none}"
    "nav#css3segmentedcontrol li:last-child a{-webkit-border-top-right-radius:12px; "
    "-webkit-border-bottom-right-radius:12px}"
    "nav#css3segmentedcontrol li:first-child a{-webkit-border-top-left-radius:12px; "
    "-webkit-border-bottom-left-radius:12px}";

// A table is shown as a table and a row as a row, never as a block: a table made a block lays its rows out
// in a box as wide as their text, so they no longer follow the view's width (width='100%').
const char *const kScript =
    "function hideTable(eId){if(document.getElementById){document.getElementById(eId).style.display='none';}}"
    "function showTable(eId){if(document.getElementById){document.getElementById(eId).style.display='table';}}"
    "function setAll(tag,value){var t=document.getElementsByTagName(tag);for(var i=0;i<t.length;i++){"
    "t[i].style.display=value;}}"
    "function setClass(name,value){var t=document.getElementsByClassName(name);for(var i=0;i<t.length;i++){"
    "t[i].style.display=value;}}"
    "function hideAllTables(){setAll('table','none');}"
    "function showAllTables(){setAll('table','table');}"
    "function showAllMainTables(){setClass('parent','table');}"
    "function hideCautions(eId){setClass('ccaution','none');}"
    "function hideOKs(eId){setClass('ok','none');}"
    "function hideTips(eId){setClass('tip','none');}"
    "function showCautions(eId){setClass('ccaution','table-row');}"
    "function showOKs(eId){setClass('ok','table-row');}"
    "function showTips(eId){setClass('tip','table-row');}"
    "function showSubItem(eId){var e=document.getElementById(eId);"
    "e.style.display=(e.style.display=='none')?'table':'none';}";

// Both pointers refer to string literals, so a TypeLook can be copied and kept freely.
struct TypeLook
{
    // Must match the names that kScript passes to setClass, or the hide and show functions no
    // longer find the rows.
    const char *rowClass;
    // Path without size and extension; Build appends both, so "reportimages/tip" becomes
    // "reportimages/tip32.png" or "reportimages/tip64.png".
    const char *icon;
};

// Any type without a case of its own is shown as an error, so a newly added type appears with the
// stop icon until it gets a case here.
TypeLook look(int type)
{
    switch (type) {
    case SiteSuggestion::SuggestionTypeWarning:
        return {"ccaution", "reportimages/caution"};
    case SiteSuggestion::SuggestionTypeTip:
        return {"tip", "reportimages/tip"};
    case SiteSuggestion::SuggestionTypeOK:
        return {"ok", "reportimages/smiley"};
    default:
        return {"error", "reportimages/stop"};
    }
}

// A text inside a single-quoted JavaScript string that is itself inside an HTML attribute.
QString scriptString(const QString &text)
{
    // Two layers are escaped in the reverse of the order the browser undoes them: it decodes the
    // attribute's entities first, then parses the script string. For example, Bob's becomes Bob\'s
    // and then Bob\&#39;s; the script ends up with Bob's again.
    QString escaped;
    for (QChar c : text) {
        if (c == u'\\' || c == u'\'')
            escaped += u'\\';
        escaped += c;
    }
    return EncodingToHTML(escaped);
}

} // namespace

// Output is pure ASCII, so the page reads the same whatever charset the viewer assumes, and quotes
// are escaped too, so it fits in attributes of either quote style. Apply it once per text: a
// second pass would turn &lt; into &amp;lt;.
QString EncodingToHTML(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / 8);
    // Whole code points rather than UTF-16 units: a character beyond U+FFFF is two QChars but
    // needs a single reference, so U+1F600 gives &#128512; and not two surrogate numbers.
    const QList<uint> codePoints = text.toUcs4();
    for (uint c : codePoints) {
        switch (c) {
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '&': out += QLatin1String("&amp;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#39;"); break;
        default:
            if (c < 0x80)
                out += QChar(char16_t(c));
            else
                out += QLatin1String("&#") + QString::number(c) + u';';
        }
    }
    return out;
}

// "Page Title" gives "pagetitle". Headings that differ only in case or in spaces share an id, and
// only the space character is removed, not tabs or other whitespace.
QString SectionId(const QString &heading)
{
    return heading.toLower().remove(u' ');
}

QString Build(const cSuggestionCollection &suggestions, double scaleFactor)
{
    // Only the image files change with the scale: the img tags keep a fixed width and height, so a
    // 64 pixel icon is drawn at 32 and looks sharp on a dense display.
    const bool highDensity = scaleFactor > 1.0;
    const QString size = highDensity ? QStringLiteral("64") : QStringLiteral("32");
    const QString arrow = highDensity ? QStringLiteral("reportimages/DirArrowOpened-r.png")
                                      : QStringLiteral("reportimages/DirArrowOpened.png");
    QString page;
    page += QLatin1String("<html><head><title>Orvanta SEO Report</title>");
    page += QLatin1String("<style type='text/css'>") + QLatin1String(kStyle) + QLatin1String("</style>");
    page += QLatin1String("<script language=javascript type='text/javascript'>") + QLatin1String(kScript)
        + QLatin1String("</script>");
    page += QLatin1String("</head><body margintop='0' marginleft='0'>");
    // Declared outside the section loop, so striping runs on from one table to the next: after a
    // section of three items (row2, row1, row2) the next one starts with row1.
    bool row2 = true;
    for (const cSuggestionHeading &section : suggestions.Headings) {
        if (section.Items.empty())
            continue;
        // The class parent sets section tables apart from the child tables, so showAllMainTables
        // can bring back the sections while the details stay collapsed.
        page += QLatin1String("<table class='parent' cellpadding='5' cellspacing='0' width='100%' id='")
            + EncodingToHTML(SectionId(section.Heading)) + QLatin1String("'>");
        page += QLatin1String("<tr><th colspan='2' align='left'>") + EncodingToHTML(section.Heading)
            + QLatin1String("</th></tr>");
        for (size_t j = 0; j < section.Items.size(); ++j) {
            const cSuggestion &item = section.Items[j];
            // The trailing space separates this class from the type class appended to it, as in
            // "row2 tip".
            const QString rowClass = row2 ? QStringLiteral("row2 ") : QStringLiteral("row1 ");
            const TypeLook itemLook = look(item.Type);
            // The position within the section keeps ids apart when messages repeat. The same raw
            // id goes into the onclick call and the child table's id, each with the escaping its
            // place needs; both decode to the same text, which the lookup relies on.
            const QString toggleId = section.Heading + u'_' + QString::number(j);
            page += QLatin1String("<tr class='") + rowClass + QLatin1String(itemLook.rowClass) + u'\'';
            if (item.HasChildren())
                page += QLatin1String(" onclick=\"javascript:showSubItem('") + scriptString(toggleId)
                    + QLatin1String("');\"");
            page += u'>';
            page += QLatin1String("<td class='icon' width='32' valign='top'><img src='") + QLatin1String(itemLook.icon)
                + size + QLatin1String(".png' alt='' height='32' width='32' /></td>");
            page += QLatin1String("<td>") + EncodingToHTML(item.Message);
            if (item.HasChildren())
                page += QLatin1String("<div style='padding-left:15px;float:right;'><img style='float:right;"
                                      "vertical-align:middle;padding-left:6px' align='right' src='")
                    + arrow + QLatin1String("' alt='' width='10' height='8' /></div>");
            page += QLatin1String("</td></tr>");
            if (item.HasChildren()) {
                // The inline display:none is needed, not just a style rule: showSubItem reads the
                // element's own style, and with that empty the first click would hide the table
                // instead of opening it.
                page += QLatin1String("<tr><td colspan='10'><table class='child' cellspacing='2' width='100%' "
                                      "style='display:none' id='")
                    + EncodingToHTML(toggleId) + QLatin1String("'>");
                // At most 101 details get a row; with 150 children, those from index 101 on are
                // left out of the page. The explicit size_t lets the int literal and the
                // container's size share one type.
                const size_t shown = std::min<size_t>(item.Items.size(), 101);
                for (size_t k = 0; k < shown; ++k) {
                    const cSuggestion &detail = item.Items[k];
                    // Details take their item's stripe but their own type's class, so hideTips
                    // also hides a tip listed under an item of another type.
                    page += QLatin1String("<tr class='") + rowClass + QLatin1String(look(detail.Type).rowClass)
                        + QLatin1String("'><td style='padding-left:50px'>") + EncodingToHTML(detail.Message)
                        + QLatin1String("</td></tr>");
                }
                page += QLatin1String("</table></td></tr>");
            }
            row2 = !row2;
        }
        page += QLatin1String("</table>");
    }
    page += QLatin1String("</body></html>");
    return page;
}

} // namespace ReportPage

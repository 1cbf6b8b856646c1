/*
 * Paints a list of search results and handles clicks on its arrows, deciding each cell's look at
 * drawing time. The cell tag in column 0 tells heading rows from results, and ruleOf turns the
 * column's heading text into a drawing rule, so renaming a column changes both its look and its
 * clicks. CellBackgroundPaint lays the colours, and CellTextPaint draws text and arrows and hands
 * ranks to drawBadge. MouseDown claims a press on an arrow and MouseUp acts on a claimed press
 * alone, which ties the two together through m_claimed.
 */
#include "ListSEResults.h"

#include <foundation/mLocalization.h>
#include <platform/Desktop.h>
#include <platform/ui/Graphics.h>
#include <ui/WindowHelpers.h>

#include <QFontMetrics>
#include <QUrl>

#include <cmath>

namespace {

const QString kHeadingTag = QStringLiteral("<h>");
constexpr int kStripWidth = 20;
constexpr int kBadgeHeight = 16;

bool same(const QString &a, QLatin1String b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

QString condensed(const platform::Graphics &g, const QString &text, int width)
{
    // A narrow column can make the width negative: 20 wide less an indent of 22 and 26 for the
    // arrow gives -28, which is raised to 0.
    return QFontMetrics(g.font()).elidedText(text, Qt::ElideRight, qMax(0, width));
}

// The framework's Val: the leading number of the text, 0 without one.
double val(const QString &text)
{
    const QString t = text.trimmed();
    int end = 0;
    if (end < t.size() && (t.at(end) == u'-' || t.at(end) == u'+'))
        ++end;
    // "-3 places" stops at the blank and gives -3. Text that starts with a letter leaves an empty
    // string here, which fails to convert and yields 0.
    while (end < t.size() && (t.at(end).isDigit() || t.at(end) == u'.'))
        ++end;
    bool ok = false;
    const double value = t.left(end).toDouble(&ok);
    return ok ? value : 0.0;
}

} // namespace

const QColor ListSEResults::kResultBack(0xE8, 0xEF, 0xFA);
const QColor ListSEResults::kHeadingBack(0xCD, 0xDC, 0xF3);
const QColor ListSEResults::kColumnLine(0xD9, 0xD9, 0xD9);
const QColor ListSEResults::kNoValue(0xC0, 0xC0, 0xC0);
const QColor ListSEResults::kEmptyInactive(0xC5, 0xC5, 0xC5);
const QColor ListSEResults::kBadgeDark(0x4D, 0x4D, 0x4D);
const QColor ListSEResults::kBadgeRise(0x66, 0xFF, 0x33);
const QColor ListSEResults::kBadgeFall(0xB8, 0x2E, 0x00);

ListSEResults::ListSEResults(QWidget *parent) : MegaListbox(parent) {}

void ListSEResults::Open()
{
    AutoHideScrollBarLion = true;
    MegaListbox::Open();
}

void ListSEResults::AddResult(const QString &text)
{
    if (NoRows)
        DeleteAllRows();
    // Cleared at once, so the next results are added below this one instead of replacing it.
    NoRows = false;
    AddRow(text);
    // The indent lives in the row tag, apart from the cell tag that marks headings;
    // CellAlignmentOffset reads it back for drawing.
    setRowTag(LastIndex(), kResultIndent);
}

bool ListSEResults::isHeadingRow(int row) const
{
    return row >= 0 && row < ListCount() && CellTag(row, 0).toString().compare(kHeadingTag, Qt::CaseInsensitive) == 0;
}

int ListSEResults::CellAlignmentOffset(int row, int column) const
{
    if (column != 0 || row < 0 || row >= ListCount())
        return 0;
    return RowTag(row).toInt();
}

int ListSEResults::urlColumn() const
{
    for (int c = 0; c < ColumnCount(); ++c) {
        if (same(Heading(c), QLatin1String("URL")))
            return c;
    }
    return -1;
}

ListSEResults::Rule ListSEResults::ruleOf(int column) const
{
    const QString heading = Heading(column);
    if (same(heading, QLatin1String("URL")) || same(heading, QLatin1String("Keyword")))
        return Rule::GoTo;
    if (same(heading, QLatin1String("Rank")) || same(heading, QLatin1String("Last Rank")) || same(heading, QLatin1String("Change")))
        return Rule::Badge;
    return Rule::Plain;
}

bool ListSEResults::inArrowZone(int column, int x) const
{
    // Turns the column's right edge into list coordinates. With left 100, width 200 and a scroll
    // of 30 the edge is 270, and x from 249 to 269 counts as the arrow; both ends are exclusive.
    const int right = ColumnLeft(column) + ColumnWidthActual(column) - ScrollPositionX();
    return right - kArrowStrip < x && x < right;
}

int ListSEResults::ArrowRowAt(int x, int y) const
{
    // The arrow's width also serves as the height of the heading band here, so y up to 22 never
    // hits an arrow. Changing kArrowStrip moves this limit too.
    if (y <= kArrowStrip)
        return -1;
    const int column = ColumnFromXY(x, y);
    const int row = RowFromXY(x, y);
    if (column < 0 || row < 0 || row >= ListCount() || isHeadingRow(row) || ruleOf(column) != Rule::GoTo)
        return -1;
    return inArrowZone(column, x) ? row : -1;
}

bool ListSEResults::CellBackgroundPaint(platform::Graphics &g, int row, int column)
{
    const int w = g.Width();
    const int h = g.Height();
    // The list also asks for rows below the last one. They get the plain result colour, and this
    // test comes first so that no tag or selection is read for a row that does not exist.
    if (row >= ListCount()) {
        g.setForeColor(kResultBack);
        g.FillRect(0, 0, w, h);
    } else if (Selected(row)) {
        // With several rows selected in a focused list, each keeps a white line at its top, so
        // neighbouring rows stay apart. Other selected rows get no fill here and go on to the
        // column line.
        if (HasFocus && SelCount() > 1) {
            g.setForeColor(Qt::white);
            g.FillRect(0, 0, w, h);
            g.setForeColor(GLobals::DarkHighLightColor);
            g.FillRect(0, 1, w, h - 1);
            return true;
        }
    } else if (isHeadingRow(row)) {
        g.setForeColor(kHeadingBack);
        g.FillRect(column == 0 ? 1 : 0, row == 0 ? 0 : 1, w, h);
    } else {
        g.setForeColor(kResultBack);
        g.FillRect(1, 0, w, h);
        // The strip covers x 1 to 20, and kResultIndent of 22 starts the text just past it. Keep
        // the indent larger than the strip when changing either.
        if (column == 0) {
            g.setForeColor(kHeadingBack);
            g.FillRect(1, 0, kStripWidth, h);
        }
    }
    // An empty list still paints row 0, so its first cell carries the message, once, after the
    // background has been laid.
    if (ListCount() == 0 && row == 0 && column == 0)
        drawEmptyMessage(g);
    if (ListCount() > 0) {
        g.setForeColor(kColumnLine);
        g.DrawLine(w - 1, 0, w - 1, h);
    }
    return false;
}

void ListSEResults::drawEmptyMessage(platform::Graphics &g)
{
    const QString message = mLocalization::kSelectKeywordForRankData();
    g.setTextFont(QStringLiteral("System"));
    g.setTextSize(0);
    // The white copy goes first and one pixel lower; the dark copy then covers all but its lower
    // edge, which looks engraved. Swapping the two would leave the white on top.
    g.setForeColor(Qt::white);
    g.DrawString(message, 5, g.TextAscent() + 6);
    const QWidget *parent = parentWidget();
    const bool inactive = !isEnabled() || !Active() || (parent != nullptr && !parent->isEnabled());
    g.setForeColor(inactive ? kEmptyInactive : QColor(Qt::black));
    g.DrawString(message, 5, g.TextAscent() + 5);
}

// Works in a fixed order: the tag sets the style, an empty cell gets its substitute text, then
// come arrow cells, badges and plain text. Rows past the end and heading cells with ordinary text
// return false; the cells drawn completely here return true.
bool ListSEResults::CellTextPaint(platform::Graphics &g, int row, int column, int x, int y)
{
    if (row >= ListCount())
        return false;
    MegaListbox::CellTextPaint(g, row, column, x, y);
    const int W = ColumnWidthActual(column);
    const int RH = RowHeight(); // the default height, or the font's when none is set
    const bool selected = Selected(row);
    const QString text = Cell(row, column);
    bool headingCell = false;

    const QString tag = CellTag(row, column).toString();
    if (same(tag, QLatin1String("<h>"))) {
        g.setBold(true);
        g.setTextSize(0);
        g.setTextFont(QStringLiteral("System"));
        g.setForeColor(selected ? QColor(Qt::black) : QColor(Qt::white));
        // At the list's own text left, one point lower than the list draws it: the embossed heading.
        g.DrawString(condensed(g, text, ColumnWidthActual(0) - 4 - x), x, (RH - g.TextHeight()) / 2 + g.TextAscent() + 1);
        g.setForeColor(selected ? QColor(Qt::white) : QColor(Qt::black));
        headingCell = true;
    } else if (same(tag, QLatin1String("<b>"))) {
        g.setBold(true);
    } else if (same(tag, QLatin1String("<i>"))) {
        g.setItalic(true);
    }

    const Rule rule = ruleOf(column);
    if (text.isEmpty()) {
        const QColor before = g.ForeColor();
        g.setForeColor(kNoValue);
        if (rule == Rule::Badge) {
            // A badge column says "N/A" in place of "no value".
            const QString na = QStringLiteral("N/A");
            g.DrawString(condensed(g, na, W - 4), (W - int(g.StringWidth(na))) / 2,
                         (RH - g.TextHeight()) / 2 + g.TextAscent() + 1);
            return true;
        }
        const QString noValue = mLocalization::knoValue();
        g.DrawString(condensed(g, noValue, W), (W - int(std::ceil(g.StringWidth(noValue)))) / 2,
                     (RowHeight() - g.TextHeight()) / 2 + g.TextAscent());
        // An empty "URL" or "Keyword" cell outside a heading goes on to receive its arrow as well;
        // the others are finished here.
        if (rule != Rule::GoTo || headingCell) {
            g.setForeColor(before);
            return true;
        }
        g.setForeColor(before);
    }

    if (rule == Rule::GoTo && !headingCell) {
        // The arrow starts 22 from the right edge, the zone inArrowZone tests, so picture and
        // click area must move together. In a cell 200 wide with an indent of 22 the text may take
        // 152 and ends at 174, 4 short of the arrow at 178.
        const platform::Picture &arrow = selected ? GLobals::GoToSelected : GLobals::GoToNormal;
        if (!arrow.isNull())
            g.DrawPicture(arrow, W - 22, (RH - 12) / 2);
        const int offset = CellAlignmentOffset(row, column);
        if (!text.isEmpty())
            g.DrawString(condensed(g, text, W - offset - 26), offset, (RH - g.TextHeight()) / 2 + g.TextAscent() + 1);
        return true;
    }
    if (rule == Rule::Badge && !text.isEmpty()) {
        drawBadge(g, row, column);
        return true;
    }
    // Returning false leaves the heading's text to the list, which draws it in the colour just set
    // over the copy one point lower. Returning true would leave only that lower copy.
    if (headingCell)
        return false;
    // The list's own drawing, moved past the indent of a result row's first cell.
    const int offset = CellAlignmentOffset(row, column);
    g.DrawString(condensed(g, text, W - x - offset - 4), x + offset, y);
    return true;
}

// For "Change", "3" becomes "+3" in the rise colour, "-2" keeps its text in the fall colour, and
// "0" becomes "-" in the dark one. Text without a leading number counts as 0 for the colour but
// keeps its wording.
ListSEResults::Badge ListSEResults::BadgeFor(const QString &heading, const QString &text, bool selected)
{
    Badge badge{text, kBadgeDark, selected ? kBadgeDark : QColor(Qt::white)};
    const bool change = same(heading, QLatin1String("Change"));
    if (change) {
        if (text == QLatin1String("0"))
            badge.text = QStringLiteral("-");
        else if (val(text) > 0)
            badge.text = u'+' + text;
    }
    // Selection overrides rise and fall: the capsule turns white and its text dark.
    if (selected)
        badge.color = Qt::white;
    else if (change)
        badge.color = val(text) > 0 ? kBadgeRise : val(text) < 0 ? kBadgeFall : kBadgeDark;
    return badge;
}

// Paints the badge into a picture s times its final size and draws it scaled down, which keeps it
// sharp on dense screens. Text 20 wide at s = 2 gives a picture of 72 by 32, drawn as 36 by 16. In
// a column 80 wide with rows 24 high it lands at x = 44 / 2 - 4 = 18 and y = 4.
void ListSEResults::drawBadge(platform::Graphics &g, int row, int column)
{
    const int W = ColumnWidthActual(column);
    const int RH = RowHeight(); // the default height, or the font's when none is set
    // Bold has to be on before StringWidth is called, or the capsule would be measured for
    // narrower text.
    g.setBold(true);
    const Badge badge = BadgeFor(Heading(column), Cell(row, column), Selected(row));
    // A scale factor of 0 falls back to 1, as the sizes below are divided by s.
    const double s = retinaScaleFactor > 0 ? retinaScaleFactor : 1.0;
    platform::Picture picture(int((g.StringWidth(badge.text) + 16) * s), int(kBadgeHeight * s));
    const int pw = picture.Width();
    const int ph = picture.Height();
    {
        auto pg = picture.graphics();
        pg->setTextFont(QStringLiteral("SmallSystem"));
        pg->setTextSize(isRetinaDisplay() ? 22 : 0);
        pg->setBold(true);
        pg->setForeColor(badge.color);
        pg->FillRect(0, 0, pw, ph);
    }
    {
        // The mask cuts the filled rectangle down to a capsule: the black shape is the part that
        // shows, and corners as large as the height round off both ends.
        auto mg = picture.Mask().graphics();
        mg->setForeColor(Qt::white);
        mg->FillRect(0, 0, pw, ph);
        mg->setForeColor(Qt::black);
        mg->FillRoundRect(0, 0, pw, ph, ph, ph);
    }
    {
        // The text follows the colour fill, which would otherwise cover it. This is a separate
        // graphics object, so the font is set again before measuring.
        auto pg = picture.graphics();
        pg->setTextFont(QStringLiteral("SmallSystem"));
        pg->setTextSize(isRetinaDisplay() ? 22 : 0);
        pg->setBold(true);
        pg->setForeColor(badge.textColor);
        pg->DrawString(badge.text, std::round((pw - pg->StringWidth(badge.text)) / 2.0),
                       (ph - pg->TextHeight()) / 2 + pg->TextAscent());
    }
    const int w = int(pw / s);
    const int d = int(W - pw / s);
    g.DrawImage(picture.composed(), d / 2 - 4, (RH - kBadgeHeight) / 2, w, kBadgeHeight);
    g.setBold(false);
}

bool ListSEResults::MouseDown(int x, int y)
{
    // A press on an arrow is kept from the list's own MouseDown. "Keyword" arrows are claimed too,
    // although MouseUp opens nothing for them.
    m_claimed = ArrowRowAt(x, y) >= 0;
    if (m_claimed)
        return true;
    return MegaListbox::MouseDown(x, y);
}

void ListSEResults::MouseUp(int x, int y)
{
    // Copied and cleared first, so the claim ends with this release whichever way the method
    // returns.
    const bool claimed = m_claimed;
    m_claimed = false;
    MegaListbox::MouseUp(x, y);
    if (!claimed)
        return;
    // The position is that of the release, not the press: letting go outside an arrow zone cancels
    // the click, and the row under the pointer now is the one opened.
    const int column = ColumnFromXY(x, y);
    const int row = RowFromXY(x, y);
    if (column < 0 || row < 0 || row >= ListCount() || !inArrowZone(column, x) || !same(Heading(column), QLatin1String("URL")))
        return;
    // Addresses come from search-engine pages: only web addresses go to the browser.
    const QUrl address(Cell(row, column).trimmed());
    // QUrl lowercases the scheme, so "HTTP" passes as well. A bare host name has an empty scheme
    // and opens nothing.
    if (address.isValid() && (address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https")))
        platform::Desktop::OpenURL(address.toString());
}

/*
 * Draws the status column of the crawl list: a progress bar for a row being fetched or done,
 * shortened words for a failed one, and the base class's drawing for the rest. The tag of column 1
 * chooses the form and the text of column 2 supplies its numbers or words, so the two must be set
 * together.
 */
#include "cLSTWebsiteList.h"

#include <platform/ui/Graphics.h>

namespace {

const QColor kInk(102, 102, 102);
constexpr int kBarHeight = 14;

} // namespace

cLSTWebsiteList::cLSTWebsiteList(QWidget *parent)
    : MegaListbox(parent)
{
}

int cLSTWebsiteList::GetRowStatus(int row) const
{
    return CellTag(row, 1).toInt();
}

bool cLSTWebsiteList::CellTextPaint(platform::Graphics &g, int row, int column, int x, int y)
{
    const int state = column == 2 ? GetRowStatus(row) : 0;
    if (state < 1 || state > 3)
        return MegaListbox::CellTextPaint(g, row, column, x, y);
    const int h = g.Height();
    const int w = g.Width();
    g.setForeColor(kInk);
    const int top = (h - kBarHeight) / 2;
    if (state == 3) {
        const QString words = Cell(row, 2);
        g.setTextFont(QStringLiteral("SmallSystem"));
        QString shown = words;
        while (!shown.isEmpty() && g.StringWidth(shown) > w - 8)
            shown.chop(1);
        if (shown.size() < words.size() && shown.size() > 1)
            shown = shown.left(shown.size() - 1) + QChar(0x2026);
        g.DrawString(shown, 5, (h - g.TextHeight()) / 2 + g.TextAscent());
        return true;
    }
    g.DrawRect(2, top, w - 4, kBarHeight);
    double fraction = 1;
    // The cell text is read as "received/total": "50/200" gives 0.25, which in a column 108 wide
    // fills 25 of 100 pixels. Text without a slash, or a total of 0, leaves the frame empty.
    if (state == 1) {
        const QString text = Cell(row, 2);
        const int slash = text.indexOf(u'/');
        const double received = slash < 0 ? 0 : text.left(slash).toDouble();
        const double total = slash < 0 ? 0 : text.mid(slash + 1).toDouble();
        fraction = total > 0 ? qBound(0.0, received / total, 1.0) : 0;
    }
    const int bar = int(fraction * (w - 8));
    if (bar > 0)
        g.FillRect(4, top + 2, bar, kBarHeight - 4);
    return true;
}

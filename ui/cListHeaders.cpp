/*
 * Mirrors a listbox's columns in a bar and turns mouse gestures into resizing, sorting or heading
 * drags. Column positions are in the list's content coordinates, so the handlers add the
 * horizontal scroll to the mouse x and drawing subtracts it. MouseMove finds the edge that a press
 * would resize, MouseDown notes the heading to move or sort, MouseDrag decides between the
 * gestures and MouseUp completes them. Resizing goes first, then moving, then sorting. The list is
 * held by a QPointer, which turns null when the list is destroyed.
 */
#include "cListHeaders.h"

#include <foundation/Resources.h>
#include <foundation/StringFunctions.h>
#include <platform/ui/Events.h>

#include <cmath>

using platform::fire;
using platform::Graphics;

cListHeaders::cListHeaders(QWidget *parent) : Canvas(parent) {}

// These three only raise the owner's events; the bar itself doesn't reorder the columns.
void cListHeaders::ColumnStartDrag(int column) { fire(onColumnStartDrag, column); }
void cListHeaders::ColumnEndDrag(int column) { fire(onColumnEndDrag, column); }
void cListHeaders::ColumnDragging(int x, int newLeft, int column, int startLeft) { fire(onColumnDragging, x, newLeft, column, startLeft); }

void cListHeaders::SetList(platform::Listbox *list)
{
    m_list = list;
    // Copied when the list is bound, so a later change in the list needs another SetList. The flag
    // also gates sorting and heading drags, not just resizing.
    ColumnsResizable = list != nullptr && list->ColumnsResizable();
    Invalidate();
}

void cListHeaders::Open()
{
    picSortArrowUp = Resources::GetPNGPicture(QStringLiteral("header-sort-up.png"));
    picSortArrowDown = Resources::GetPNGPicture(QStringLiteral("header-sort-down.png"));
    Canvas::Open();
}

// Sums the widths before the column: with widths 100, 80 and 60, column 2 starts at 180. The
// caller makes sure there is a list.
int cListHeaders::columnLeft(int column) const
{
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += m_list->ColumnWidthActual(c);
    return left;
}

bool cListHeaders::inBar(int x, int y) const
{
    return x >= 0 && x < width() && y >= 0 && y <= height();
}

// Draws a vertical gradient one line per pixel row, weighting the two colours by distance: halfway
// between 218 and 236 the channel is 227. A bar of no height uses the top colour and avoids
// dividing by zero.
void cListHeaders::band(Graphics &g, const QColor &top, const QColor &bottom, int left, int right)
{
    const int h = height();
    for (int y = 0; y <= h; ++y) {
        const double t = h > 0 ? double(h - y) / h : 1;
        const double b = h > 0 ? double(y) / h : 0;
        g.setForeColor(QColor(int(top.red() * t + bottom.red() * b), int(top.green() * t + bottom.green() * b),
                              int(top.blue() * t + bottom.blue() * b)));
        g.DrawLine(left, y, right, y);
    }
}

int cListHeaders::HeadingWidth(int column) const
{
    if (!m_list || column < 0 || column >= m_list->ColumnCount())
        return 0;
    // As DrawHeaders lays it out: 5 before the text, 5 after, the arrow's 12 and the cell's offset. Measured
    // bold, as drawn (the cut measures plain, which is narrower).
    const double text = StringFunctions::GetStringWidth(m_list->Heading(column), QStringLiteral("SmallSystem"), 0, true, false);
    // A text 60.2 wide with no offset needs 61 + 10 + 12 = 83. No list or a column out of range
    // gives 0.
    return int(std::ceil(text)) + 10 + 12 + m_list->ColumnAlignmentOffset(column);
}

void cListHeaders::DrawHeaders(Graphics &g)
{
    if (!m_list)
        return;
    const int sx = m_list->ScrollPositionX();
    // The background covers the whole bar first, so the part beyond the last column is filled too.
    band(g, QColor(0xDA, 0xDA, 0xDA), QColor(0xEC, 0xEC, 0xEC), 0, g.Width());
    for (int i = 0; i < m_list->ColumnCount(); ++i) {
        const int left = columnLeft(i);
        const int w = m_list->ColumnWidthActual(i);
        const int right = left + w;
        int room = 0;
        const bool sorted = i == m_list->HeadingIndex();
        if (sorted) {
            if (i == HeaderDown)
                band(g, QColor(0x8F, 0x8F, 0x8F), QColor(0xBD, 0xBD, 0xBD), left - sx, right - sx - 1);
            else
                band(g, QColor(0xB3, 0xB3, 0xB3), QColor(0xD9, 0xD9, 0xD9), left - sx, right - sx - 1);
            if (!HideSortArrows) {
                // Direction 1 shows the up arrow, any other value the down arrow. The text gives
                // up 12 pixels for it.
                g.DrawImage(m_list->ColumnSortDirection(i) == 1 ? picSortArrowUp : picSortArrowDown, right - sx - 15, 1);
                room = 12;
            }
        } else if (i == HeaderDown) {
            band(g, QColor(0xDA, 0xDA, 0xDA), QColor(0xEC, 0xEC, 0xEC), left - sx, right - sx - 1);
        }
        g.setForeColor(QColor(0xBA, 0xBA, 0xBA));
        g.DrawLine(right - sx - 1, 0, right - sx - 1, g.Height());
        g.setTextFont(QStringLiteral("SmallSystem"));
        g.setTextSize(0);
        g.setBold(true);
        QString text;
        int tx;
        const int offset = m_list->ColumnAlignmentOffset(i);
        // A column cut by the left edge keeps its heading in view: the text is pinned at 5 and
        // shortened to the visible part. With left 100, right 220 and scroll 150, 70 pixels show
        // and the text gets 60 of them, without arrow or offset.
        if (sx > 0 && left < sx && sx < right) {
            text = StringFunctions::TruncString(m_list->Heading(i), right - room - sx - offset - 10, false,
                                                QStringLiteral("SmallSystem"), 0);
            tx = 5;
        } else {
            text = StringFunctions::TruncString(m_list->Heading(i), w - room - offset - 10, false,
                                                QStringLiteral("SmallSystem"), 0);
            tx = left - sx + 5;
        }
        const int base = (g.Height() - g.TextHeight()) / 2 + g.TextAscent();
        g.setForeColor(QColor(0xE6, 0xE6, 0xE6));
        // The light copy goes one pixel lower and first, so the dark text lies over it.
        g.DrawString(text, tx, base + 1);
        g.setForeColor(sorted ? (i == HeaderDown ? QColor(0x0C, 0x0C, 0x0C) : QColor(0x20, 0x20, 0x20))
                              : QColor(0x44, 0x44, 0x44));
        g.DrawString(text, tx, base);
    }
    g.setForeColor(QColor(0xD5, 0xD5, 0xD5));
    g.DrawLine(0, g.Height() - 1, g.Width(), g.Height() - 1);
    if (!noDrawTopLine)
        g.DrawLine(0, 0, g.Width(), 0);
}

void cListHeaders::Paint(Graphics &g)
{
    if (m_list)
        DrawHeaders(g);
    Canvas::Paint(g);
}

void cListHeaders::MouseMove(int x, int y)
{
    if (m_list) {
        // Both targets are found afresh on each move, so none is left from an earlier position.
        ColumnToResize = -1;
        ColumnToMove = -1;
        if (ColumnsResizable && inBar(x, y)) {
            const int sx = m_list->ScrollPositionX();
            bool found = false;
            for (int c = 0; c < m_list->ColumnCount(); ++c) {
                const int r = columnLeft(c) + m_list->ColumnWidthActual(c);
                // An edge reaches 3 whole pixels to each side: one at 180 answers from 177 to 183.
                // The leftmost edge in reach wins.
                if (r - 4 < x + sx && x + sx < r + 4) {
                    setMouseCursor(Qt::SplitHCursor);
                    ColumnToResize = c;
                    // The edge's place, not the pointer's, so during the drag the edge goes
                    // exactly to the pointer.
                    DragStartX = r - sx;
                    DragColumnOriginalWidth = m_list->ColumnWidthActual(c);
                    found = true;
                    break;
                }
            }
            if (!found) {
                Invalidate();
                // Resets only the bar's own resize cursor; another cursor stays.
                if (MouseCursor() == Qt::SplitHCursor)
                    setMouseCursor(Qt::ArrowCursor);
            }
        }
    }
    Canvas::MouseMove(x, y);
}

bool cListHeaders::MouseDown(int x, int y)
{
    if (isContextualClick())
        return Canvas::MouseDown(x, y);
    ColumnDragStarted = false;
    if (m_list && AllowColumnReorder) {
        const int sx = m_list->ScrollPositionX();
        for (int c = 0; c < m_list->ColumnCount(); ++c) {
            const int left = columnLeft(c);
            const int right = left + m_list->ColumnWidthActual(c);
            if (left < x + sx && x + sx < right) {
                ColumnToMove = c;
                OriginalMovingColumnLeft = left - sx - 1;
                // Where inside the heading it was grabbed; MouseDrag subtracts it to get the
                // heading's new left.
                ClickX = x + sx - left;
                break;
            }
        }
    }
    // A press on a heading (not on a column's edge, which resizes) sorts by it when released in the bar
    // without a drag; moving while pressed retargets it (MouseDrag).
    HeaderDown = -1;
    if (m_list && ColumnsResizable && AllowSort && ColumnToResize < 0 && inBar(x, y))
        HeaderDown = columnAt(x);
    Canvas::MouseDown(x, y);
    return true;
}

// Finds the first column whose right edge lies beyond x, which skips columns of zero width. An x
// left of the bar would also match a column, so callers test inBar first.
int cListHeaders::columnAt(int x) const
{
    const int sx = m_list->ScrollPositionX();
    for (int c = 0; c < m_list->ColumnCount(); ++c)
        if (columnLeft(c) + m_list->ColumnWidthActual(c) > x + sx)
            return c;
    return -1;
}

void cListHeaders::MouseDrag(int x, int y)
{
    if (!m_list || !ColumnsResizable)
        return;
    if (ColumnToResize >= 0) {
        // An 80 wide column with its edge at 180, dragged to 200, becomes 100 wide. A maximum
        // below 1 means no upper limit.
        int width = DragColumnOriginalWidth + x - DragStartX;
        const int minimum = m_list->MinWidthActual(ColumnToResize);
        const int maximum = m_list->MaxWidthActual(ColumnToResize);
        if (width < minimum)
            width = minimum;
        else if (maximum >= 1 && maximum < width)
            width = maximum;
        m_list->setColumnWidthActual(ColumnToResize, width);
        m_list->setScrollBarHorizontal(true);
        Invalidate();
        return;
    }
    // Small movements still count as a click: a press at 50 becomes a drag at 55 or at 43, because
    // the stored left is one less than the heading's. Once started, it stays a drag even back near
    // the press.
    if (ColumnToMove >= 0 && (ColumnDragStarted || qAbs(double(x) - OriginalMovingColumnLeft - ClickX) > 5)) {
        if (!ColumnDragStarted) {
            ColumnStartDrag(ColumnToMove);
            ColumnDragStarted = true;
        }
        ColumnDragging(x, x - ClickX, ColumnToMove, OriginalMovingColumnLeft);
        return;
    }
    if (inBar(x, y)) {
        if (AllowSort) {
            // Past the last column the former target is kept.
            if (const int c = columnAt(x); c >= 0)
                HeaderDown = c;
            Invalidate();
        }
    } else if (HeaderDown >= 0) {
        // Releasing outside sorts nothing; coming back into the bar picks a heading again.
        HeaderDown = -1;
        Invalidate();
    }
}

void cListHeaders::MouseUp(int x, int y)
{
    ColumnToResize = -1;
    DragStartX = -1;
    // Checked before sorting, so dropping a dragged heading doesn't also sort by it.
    if (ColumnDragStarted) {
        ColumnDragStarted = false;
        ColumnEndDrag(ColumnToMove);
        ColumnToMove = -1;
        HeaderDown = -1;
        Invalidate();
    } else if (HeaderDown >= 0 && m_list) {
        if (inBar(x, y)) {
            // Pressing the current sort column flips 1 to -1 and back, before PressHeader so that
            // it finds the new direction. Another column keeps its own stored direction.
            if (HeaderDown == m_list->HeadingIndex())
                m_list->setColumnSortDirection(HeaderDown, -m_list->ColumnSortDirection(HeaderDown));
            m_list->PressHeader(HeaderDown);
        }
        HeaderDown = -1;
        Invalidate();
    }
    if (m_list)
        m_list->setScrollBarHorizontal(true);
    Canvas::MouseUp(x, y);
}

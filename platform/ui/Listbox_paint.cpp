// The list box: painting the heading band, the rows and a single column.
#include "Listbox.h"
#include "ListboxParts.h"

#include "Events.h"
#include "Keys.h"

#include <platform/Fonts.h>
#include <platform/RuntimeException.h>

#include <QApplication>
#include <QDrag>
#include <QPixmap>
#include <QFontMetricsF>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <numeric>

namespace platform {

using namespace listboxparts;

// ----- painting -----

void Listbox::paintHeading(QPainter &painter, int width)
{
    const int h = HeadingHeight;
    QLinearGradient band(0, 0, 0, h);
    band.setColorAt(0, QColor(0xF4, 0xF4, 0xF4));
    band.setColorAt(1, QColor(0xE2, 0xE2, 0xE2));
    painter.fillRect(0, 0, width, h, band);
    QFont font = Font(QStringLiteral("SmallSystem"), 0, true);
    painter.setFont(font);
    const QFontMetricsF metrics(font);
    // The heading starts at the same scrolled offset as the cells in paintList(), so titles stay
    // above their columns.
    int left = -m_scrollX;
    for (int c = 0; c < ColumnCount(); ++c) {
        const Column &col = m_columns[static_cast<size_t>(c)];
        // The sorted column gives up 14 pixels for its arrow. At width 100 the text gets 76
        // pixels, from 5 to 81, and the arrow spans 85 to 93.
        const int room = c == m_sortedColumn ? 14 : 0;
        // The pen is set again for each column because drawing the arrow leaves it at NoPen.
        painter.setPen(QColor(0x33, 0x33, 0x33));
        const QString text = metrics.elidedText(col.heading, Qt::ElideRight, col.width - 10 - room);
        painter.drawText(QRectF(left + 5, 0, col.width - 10 - room, h), Qt::AlignVCenter | Qt::AlignLeft, text);
        if (c == m_sortedColumn) {
            const int cx = left + col.width - 11;
            const int cy = h / 2;
            QPolygon arrow;
            // Zero counts as ascending, so the arrow points up for it as well.
            if (col.sortDirection >= 0)
                arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
            else
                arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x55, 0x55, 0x55));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.drawPolygon(arrow);
            // Switched off again so that antialiasing stays limited to the arrow.
            painter.setRenderHint(QPainter::Antialiasing, false);
        }
        painter.fillRect(left + col.width - 1, 3, 1, h - 6, QColor(0xC4, 0xC4, 0xC4));
        left += col.width;
    }
    painter.fillRect(0, h - 1, width, 1, QColor(0xB8, 0xB8, 0xB8));
}

void Listbox::paintList(QPainter &painter, QRect area)
{
    const int width = viewport()->width();
    const int height = viewport()->height();
    // At least 1, since the height is a divisor below and also the step that ends the row loop.
    const int rh = qMax(1, RowHeight());
    const int top = HeaderHeight();
    painter.fillRect(area, palette().color(QPalette::Base));
    const QFont font = Font(m_fontName, m_fontSize);
    const QFontMetricsF metrics(font);
    // An open cell editor takes the focus from the list, but the selection should keep its active
    // colour while a cell is edited.
    const bool focused = hasFocus() || (m_editor && m_editor->hasFocus());
    const QPalette::ColorGroup group = focused && isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightedText = palette().color(group, QPalette::HighlightedText);
    const QColor text = palette().color(QPalette::Text);

    // Rows above the dirty area are skipped: with top 20, row height 18 and an area starting at
    // 60, (60 - 20) / 18 = 2. An area that starts inside the heading is held at 0.
    const int firstVisible = qMax(0, (area.top() - top) / rh);
    // The loop is bounded by height, not by ListCount(), so the empty space below the last row is
    // walked too. QRect::bottom() is inclusive, hence the + 1.
    for (int i = firstVisible; top + i * rh < qMin(height, area.bottom() + 1); ++i) {
        const int row = m_scrollPosition + i;
        const int y = top + i * rh;
        const bool exists = row < ListCount();
        // The exists test must come first, as it guards the index into m_rows.
        const bool selected = exists && m_rows[static_cast<size_t>(row)].selected;
        int left = -m_scrollX;
        for (int c = 0; c < ColumnCount(); ++c) {
            const int w = m_columns[static_cast<size_t>(c)].width;
            const int cellLeft = left;
            // Advanced before the skip below, so columns outside the area still push the later
            // ones to the right.
            left += w;
            if (cellLeft + w <= area.left() || cellLeft > area.right() || w <= 0)
                continue;
            painter.save();
            // The clip is set in list coordinates, before the origin moves to the cell. It cuts at
            // the column edges and at the heading, so neither a hook nor long text can spill over.
            painter.setClipRect(QRect(cellLeft, y, w, rh).intersected(QRect(0, top, width, height - top)));
            painter.translate(cellLeft, y);
            Graphics g(painter, w, rh, nullptr, m_fontName, m_fontSize, font);
            // The hook is called for every cell drawn, selected or not, and also for rows past the
            // end, so its row can be ListCount() or more. A true result replaces the highlight.
            if (!CellBackgroundPaint(g, row, c) && selected)
                painter.fillRect(0, 0, w, rh, highlight);
            if (exists) {
                int x = TextInset;
                if (c == 0 && m_hierarchical) {
                    const Row &r = m_rows[static_cast<size_t>(row)];
                    // The strip for the triangle is entered here and left again by the
                    // FolderIndent - 2 below. The two steps add up to the indent, so the text
                    // starts at TextInset + indent with or without a folder, where handlePress()
                    // looks for the check box.
                    x += indentOf(row) - FolderIndent + 2;
                    if (r.folder) {
                        const int cx = x + 5;
                        const int cy = rh / 2;
                        QPolygon triangle;
                        // Expanded folders point down, collapsed ones to the right.
                        if (r.expanded)
                            triangle << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
                        else
                            triangle << QPoint(cx - 2, cy - 4) << QPoint(cx - 2, cy + 4) << QPoint(cx + 3, cy);
                        painter.setPen(Qt::NoPen);
                        painter.setBrush(selected ? highlightedText : QColor(0x70, 0x70, 0x70));
                        painter.drawPolygon(triangle);
                    }
                    x += FolderIndent - 2;
                }
                // The same fallback as in handlePress(), so what is drawn as a check box also
                // reacts as one.
                const int type = CellType(row, c) != TypeDefault ? CellType(row, c) : m_columns[static_cast<size_t>(c)].type;
                if (type == TypeCheckbox) {
                    // The style's own check box, so a list's boxes look like the window's check boxes.
                    QStyleOptionButton option;
                    option.initFrom(this);
                    option.rect = QRect(x, (rh - CheckboxSize) / 2, CheckboxSize, CheckboxSize);
                    const int state = CellState(row, c);
                    option.state |= state == 1 ? QStyle::State_On : state == 2 ? QStyle::State_NoChange : QStyle::State_Off;
                    // initFrom() copies the list's focus state; without this line, each box would
                    // be drawn as if it had the focus itself.
                    option.state &= ~QStyle::State_HasFocus;
                    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
                    x += CheckboxSize + 4;
                }
                // Set before the hook runs, so the hook starts from the right colour. The default
                // drawing reads the colour and font back from g, so changes made by a hook that
                // returns false still apply.
                g.setForeColor(selected ? highlightedText : text);
                // Centres the line of text: with a row height of 20, a text height of 14 and an
                // ascent of 11, the baseline is at 3 + 11 = 14.
                const int baseline = qRound((rh - metrics.height()) / 2 + metrics.ascent());
                if (!CellTextPaint(g, row, c, x, baseline)) {
                    painter.setFont(g.font());
                    painter.setPen(g.ForeColor());
                    const QString shown = metrics.elidedText(Cell(row, c), m_columns[static_cast<size_t>(c)].elide, qMax(0, w - x - TextInset));
                    painter.drawText(QPointF(x, baseline), shown);
                }
            }
            // Drops the clip, origin, pen and brush of this cell. Skipped columns leave the loop
            // before save(), so the pairs stay balanced.
            painter.restore();
        }
    }
    // Drawn last, because the background fill at the top may have covered the heading band.
    if (m_hasHeading)
        paintHeading(painter, width);
}

void Listbox::paintColumn(QPainter &painter, int column, int headerHeight)
{
    // Has to come first: the column is used below as an unchecked index into m_columns.
    checkColumn(column);
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += m_columns[static_cast<size_t>(c)].width;
    painter.save();
    // Moves the column's left edge to x 0. With widths 100 and 80 and a scroll of 30, column 1
    // starts at 70, so the painter shifts by -70.
    painter.translate(-(left - m_scrollX), headerHeight);
    // The area is given in unshifted list coordinates and is exactly one column wide, so the
    // overlap test in paintList() skips the cells of the other columns.
    paintList(painter, QRect(left - m_scrollX, 0, m_columns[static_cast<size_t>(column)].width, viewport()->height()));
    painter.restore();
}

void Listbox::paintEvent(QPaintEvent *event)
{
    // Done before the scroll offsets are read for drawing.
    applyScrollBars();
    QPainter painter(viewport());
    paintList(painter, event->rect());
}

} // namespace platform

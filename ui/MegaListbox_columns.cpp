// The list control: column widths, their saving, swapping columns and a column as a picture.
#include "MegaListbox.h"
#include "MegaListboxParts.h"

#include "SystemInfo.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/StringUtils.h>
#include <platform/Desktop.h>
#include <platform/Dialogs.h>
#include <platform/Fonts.h>
#include <platform/RuntimeException.h>
#include <platform/Ticks.h>
#include <platform/ui/Events.h>
#include <platform/ui/Keys.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Window.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStyleHints>

#include <algorithm>
#include <numeric>

using platform::fire;
using platform::Graphics;
using namespace megalistboxparts;

// ----- column layout -----

int MegaListbox::GetActualColumnWidths() const
{
    int total = 0;
    for (int c = 0; c < ColumnCount(); ++c)
        total += ColumnWidthActual(c);
    return total;
}

int MegaListbox::ColumnLeft(int column) const
{
    if (column < 0 || column >= ColumnCount())
        return 0;
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += ColumnWidthActual(c);
    return left;
}

int MegaListbox::GetColumnFromHeader(const QString &heading) const
{
    for (int c = 0; c < ColumnCount(); ++c)
        if (Heading(c).compare(heading, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

int MegaListbox::isWithinColumn(int x, int, bool movingLeft) const
{
    for (int c = 0; c < ColumnCount(); ++c) {
        const double left = ColumnLeft(c);
        const double w = ColumnWidthActual(c);
        if (movingLeft ? (left < x && x < left + w / 2) : (left + w / 2 < x && x < left + w))
            return c;
    }
    return -1;
}

void MegaListbox::ColumnWidthsSave()
{
    if (!savedColumnWidths)
        savedColumnWidths.emplace();
    for (int c = 0; c < ColumnCount(); ++c)
        if (ColumnWidthActual(c) > 0)
            savedColumnWidths->insert(Heading(c).toCaseFolded(), {Heading(c), ColumnWidthActual(c)});
}

void MegaListbox::ColumnWidthsApply(int defaultWidth)
{
    if (!savedColumnWidths)
        return;
    QStringList texts;
    for (int c = 0; c < ColumnCount(); ++c) {
        const auto found = savedColumnWidths->constFind(Heading(c).toCaseFolded());
        const int width = found == savedColumnWidths->constEnd() ? defaultWidth : found->second;
        if (width >= 0)
            setColumnWidthActual(c, width);
        texts << QString::number(width);
    }
    setColumnWidths(texts.join(QLatin1Char(',')));
}

void MegaListbox::SwapColumn(int a, int b)
{
    if (a == b)
        return;
    const int widthA = ColumnWidthActual(a);
    setColumnWidthActual(a, ColumnWidthActual(b));
    setColumnWidthActual(b, widthA);
    // The limits belong to the column, as its width does.
    const int minimumA = MinWidthActual(a);
    setMinWidthActual(a, MinWidthActual(b));
    setMinWidthActual(b, minimumA);
    const int maximumA = MaxWidthActual(a);
    setMaxWidthActual(a, MaxWidthActual(b));
    setMaxWidthActual(b, maximumA);
    const QString headingA = Heading(a);
    setHeading(a, Heading(b));
    setHeading(b, headingA);
    if (mDraggingcolumn == a)
        mDraggingcolumn = b;
    else if (mDraggingcolumn == b)
        mDraggingcolumn = a;
    for (int r = 0; r < ListCount(); ++r) {
        const QString textA = Cell(r, a);
        setCell(r, a, Cell(r, b));
        setCell(r, b, textA);
        const QVariant tagA = CellTag(r, a);
        setCellTag(r, a, CellTag(r, b));
        setCellTag(r, b, tagA);
    }
    const int sorted = SortedColumn();
    if (sorted >= 0) {
        const int direction = ColumnSortDirection(sorted);
        if (sorted == a) {
            setSortedColumn(b);
            setColumnSortDirection(b, direction);
        } else if (sorted == b) {
            setSortedColumn(a);
            setColumnSortDirection(a, direction);
        }
    }
}

bool MegaListbox::HorizontalScrollBarVisible() const
{
    const int last = ColumnCount() - 1;
    return ScrollBarHorizontal() && Width() < ColumnLeft(last) + ColumnWidthActual(last);
}

platform::Picture MegaListbox::GetColumnAsPicture(int column, int headerHeight)
{
    // Drawn, not captured: the column's heading band and its visible cells, exactly its width.
    const int hs = HorizontalScrollBarVisible() ? 14 : 0;
    const int w = ColumnWidthActual(column);
    const int h = headerHeight + viewport()->height() - hs;
    const double scale = isRetina ? 2.0 : 1.0;
    platform::Picture picture(int(w * scale), int(h * scale));
    QPainter painter(&picture.image());
    painter.scale(scale, scale);
    if (headerHeight > 0) {
        QLinearGradient band(0, 0, 0, headerHeight);
        band.setColorAt(0, QColor(0xDA, 0xDA, 0xDA));
        band.setColorAt(1, QColor(0xEC, 0xEC, 0xEC));
        painter.fillRect(0, 0, w, headerHeight, band);
        painter.setPen(QColor(0x44, 0x44, 0x44));
        painter.setFont(platform::Font(QStringLiteral("SmallSystem"), 0, true));
        painter.drawText(QRect(5, 0, w - 10, headerHeight), Qt::AlignVCenter | Qt::AlignLeft, Heading(column));
        painter.fillRect(w - 1, 0, 1, headerHeight, QColor(0xBA, 0xBA, 0xBA));
    }
    const int savedDragging = mDraggingcolumn;
    mDraggingcolumn = -1; // the picture shows the column itself, not its grey gap
    paintColumn(painter, column, headerHeight);
    mDraggingcolumn = savedDragging;
    return picture;
}

void MegaListbox::setDraggingColumn(int column)
{
    mDraggingcolumn = column;
    InvalidateCell(-1, column);
    Refresh();
}

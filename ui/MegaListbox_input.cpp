// The list control: mouse, keys, drag and drop and the wheel.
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

// ----- mouse -----

int MegaListbox::GetRowFromY(int y) const
{
    const int rh = GetRowHeight();
    if (rh == 0)
        return ScrollPosition();
    return (HasHeading() ? y - HeadingHeight : y) / rh + ScrollPosition();
}

bool MegaListbox::IsMouseInScrollbar(int x, int y)
{
    MouseInScrollBar = false;
    if ((ScrollBarVertical() && Width() - ScrollStrip <= x && x < Width())
        || (ScrollBarHorizontal() && Height() - ScrollStrip <= y && y < Height())) {
        MouseInScrollBar = true;
        return true;
    }
    return false;
}

void MegaListbox::HideScrollBars(platform::Timer &timer)
{
    if (!m_tmrHideScrollbars)
        return;
    if (QGuiApplication::mouseButtons() == Qt::NoButton && !MouseInScrollBar) {
        setScrollBarHorizontal(false);
        setScrollBarVertical(false);
        Invalidate();
    } else {
        timer.Reset();
    }
}

void MegaListbox::MouseEnter()
{
    curRow = -1;
    curCol = -1;
    Listbox::MouseEnter();
}

void MegaListbox::MouseExit()
{
    curRow = -1;
    curCol = -1;
    CellMouseOut();
    HelpTags::HideTag();
    if (m_tmrHideScrollbars) {
        MouseInScrollBar = false;
        m_tmrHideScrollbars->Reset();
    }
    Listbox::MouseExit();
}

void MegaListbox::MouseMove(int x, int y)
{
    Listbox::MouseMove(x, y);
    curRow = RowFromXY(x, y);
    curCol = ColumnFromXY(x, y);
    if (m_tmrHideScrollbars && MouseInScrollBar)
        m_tmrHideScrollbars->Reset();
    MouseInScrollBar = false;
    if ((ScrollBarVertical() && x >= Width() - ScrollStrip) || (ScrollBarHorizontal() && y >= Height() - ScrollStrip)) {
        MouseInScrollBar = true;
        return;
    }
    if (curRow >= 0 && curCol >= 0)
        CellMouseOver(curRow, curCol);
    if (HasHeading() && y < HeaderHeight())
        return;
    const int rh = GetRowHeight();
    const int r = RowFromXY(x, y);
    if (r > ListCount() - 1)
        return;
    int col = 0;
    int left = 0;
    int sum = 0;
    bool found = false;
    for (int i = 0; i < ColumnCount(); ++i) {
        if (x + ScrollPositionX() < sum + ColumnWidthActual(i)) {
            col = i;
            left = sum;
            found = true;
            break;
        }
        sum += ColumnWidthActual(i);
    }
    CellMouseOver(curRow, curCol);
    if (ShowHelpTag && r >= 0) {
        const QString text = Cell(r, col);
        const double width = QFontMetricsF(platform::Font(TextFont(), TextSize())).horizontalAdvance(text);
        // Right of the last column no column is measured: no tag there.
        if (found && ColumnWidthActual(col) < width) {
            const QPoint at = mapToGlobal(QPoint(left - ScrollPositionX(), rh * (r - ScrollPosition() + 2)));
            HelpTags::ShowTag(at.x(), at.y(), text);
        } else {
            HelpTags::HideTag();
        }
    }
    if (r != curRow || col != curCol) {
        CellMouseEnter(r, col);
        curRow = r;
        curCol = col;
    }
    if (WasInColumn)
        CellMouseExit(curRow, curCol);
}

bool MegaListbox::MouseDown(int x, int y)
{
    if (m_tmrHideScrollbars && IsMouseInScrollbar(x, y))
        m_tmrHideScrollbars->Reset();
    draggingFromSelf = true;
    if (!Buts.empty() && InButton(x, y)) {
        LastClickX = x;
        LastClickY = y;
        return true;
    }
    return Listbox::MouseDown(x, y);
}

void MegaListbox::MouseUp(int x, int y)
{
    if (m_tmrHideScrollbars && !IsMouseInScrollbar(x, y))
        m_tmrHideScrollbars->Reset();
    draggingFromSelf = false;
    const int r = GetRowFromY(y);
    if (r < ListCount() && qAbs(x - LastClickX) < 6 && qAbs(y - LastClickY) < 6)
        if (std::shared_ptr<cListButton> button = InButton(x, y))
            ListButtonAction(*button, r);
    Listbox::MouseUp(x, y);
}

bool MegaListbox::CellClick(int row, int column, int x, int y)
{
    if (hasOptions(column) && !ShowMenuHere(row, column, x, y)) {
        const bool arrows = x > ColumnWidthActual(column) - 20;
        if ((!isEditable(row, column) && !OnlyAllowMenuFromArrows) || arrows) {
            DisplayOptionsMenu(row, column);
            return true;
        }
    }
    const int now = platform::Ticks();
    if (UseDoubleClick && now - mLastClickTicks <= DoubleClickTime() && row == mLastClickRow && column == mLastClickColumn)
        return CellDoubleClick(row, column);
    mLastClickTicks = now;
    mLastClickRow = row;
    mLastClickColumn = column;
    return Listbox::CellClick(row, column, x, y);
}

void MegaListbox::DoubleClick()
{
    if (Hierarchical() && !PreventExpandingOnDBClick && ListIndex() >= 0)
        setExpanded(ListIndex(), !Expanded(ListIndex()));
    Listbox::DoubleClick();
    DoubleClickRow(ListIndex());
}

bool MegaListbox::SortColumn(int column)
{
    if (disableHeaders)
        return true;
    return Listbox::SortColumn(column);
}

void MegaListbox::CellAction(int row, int column)
{
    if (!preventCellAction)
        Listbox::CellAction(row, column);
}

// ----- keys -----

bool MegaListbox::KeyDown(const QString &key)
{
    const int code = key.isEmpty() ? 0 : key.at(0).unicode();
    if (Hierarchical() && ListIndex() >= 0 && (code == platform::Key::Left || code == platform::Key::Right)) {
        setExpanded(ListIndex(), code == platform::Key::Right);
        return true;
    }
    if ((code == platform::Key::Backspace || code == platform::Key::Delete) && DeleteKey())
        return true;
    if (EnableTabColumns && code == platform::Key::Tab && DoTabKey(-1, 0))
        return true;
    if (Listbox::KeyDown(key))
        return true;
    if (!EnableTypeSelection)
        return false;
    const int now = platform::Ticks();
    const bool typeKey = code >= 32 && code <= 126 && !platform::optionKey() && !platform::commandKey()
                         && !platform::controlKey();
    if (!typeKey) {
        mTypeBuffer = key;
        mLastTypeTime = now;
        return false;
    }
    if (now < mLastTypeTime + 30)
        mTypeBuffer += key;
    else
        mTypeBuffer = key;
    mLastTypeTime = now;
    // The row chosen is the first, in the texts' case-insensitive order (equal texts in row order), whose
    // start is at or after the typed characters: the least such text, found in one pass over the rows.
    const qsizetype n = mTypeBuffer.size();
    int best = -1;
    QStringView bestText;
    for (int r = 0; r < ListCount(); ++r) {
        const QStringView text(cellText(r, TypeSelectColumn));
        if (text.left(n).compare(mTypeBuffer, Qt::CaseInsensitive) < 0)
            continue;
        if (best < 0 || text.compare(bestText, Qt::CaseInsensitive) < 0) {
            best = r;
            bestText = text;
        }
    }
    if (best >= 0)
        setListIndex(best);
    return true;
}

bool MegaListbox::CellKeyDown(int row, int column, const QString &key)
{
    if (Listbox::CellKeyDown(row, column, key))
        return false;
    if (EnableTabColumns && key == QString(QChar(platform::Key::Tab)))
        return DoTabKey(row, column);
    return false;
}

bool MegaListbox::DoTabKey(int row, int column)
{
    const int last = ColumnCount() - 1;
    auto open = [this](int r, int c) {
        EditCell(r, c);
        if (platform::TextField *editor = ActiveCell()) {
            editor->setSelStart(0);
            editor->setSelLength(1000000);
        }
        return true;
    };
    if (platform::shiftKey()) {
        if (row == -1)
            row = ListCount();
        for (int r = row; r >= 0; --r) {
            const int from = r == row ? column - 1 : last;
            for (int c = from; c >= 0; --c)
                if (r < ListCount() && isEditable(r, c))
                    return open(r, c);
        }
    } else {
        if (row == -1 && last > 0)
            row = 0;
        if (row == -1)
            row = 0, column = -1;
        for (int r = row; r < ListCount(); ++r) {
            const int from = r == row ? column + 1 : 0;
            for (int c = from; c <= last; ++c)
                if (isEditable(r, c))
                    return open(r, c);
        }
    }
    setListIndex(-1);
    return false;
}

// ----- drag and drop -----

bool MegaListbox::DragOver(int x, int y, platform::DragItem &item, int action)
{
    if (!EnableDragFeedback)
        return Listbox::DragOver(x, y, item, action);
    const int rh = GetRowHeight();
    int r = GetRowFromY(y);
    if (r < 0 || r > ListCount() - 1) {
        droppedOnRow = -1;
        dragOverRow = -1;
        InvalidateCell(r, -1);
        r = -1;
    }
    if (PreventHighlightOnDragOver(r, item)) {
        droppedOnRow = -1;
        InvalidateCell(r, -1);
        InvalidateCell(dragOverRow, -1);
        dragOverRow = -1;
        return !(EnableDragReorder() && draggingFromSelf);
    }
    droppedOnRow = r;
    if (r != dragOverRow)
        InvalidateCell(dragOverRow, -1);
    // One row per step: the pointer in the bottom strip (or above the rows) scrolls by one row.
    if (y > Height() - rh)
        setScrollPosition(ScrollPosition() + 1);
    else if (y < HeaderHeight())
        setScrollPosition(ScrollPosition() - 1);
    DraggingOverRow(r);
    InvalidateCell(r, -1);
    dragOverRow = r;
    return false;
}

void MegaListbox::DragExit(platform::DragItem &item, int action)
{
    const int was = dragOverRow;
    dragOverRow = -1;
    Refresh();
    InvalidateCell(was, -1);
    Listbox::DragExit(item, action);
}

void MegaListbox::DropObject(platform::DragItem &item, int action)
{
    do {
        DroppedOnRow(droppedOnRow, item);
    } while (item.NextItem());
    droppedOnRow = -1;
    dragOverRow = -1;
    Invalidate();
    Listbox::DropObject(item, action);
}

// ----- wheel -----

bool MegaListbox::MouseWheel(int x, int y, int deltaX, int deltaY)
{
    MouseInScrollBar = IsMouseInScrollbar(x, y);
    if (!ScrollBarHorizontal())
        setScrollBarHorizontal(true);
    if (!ScrollBarVertical())
        setScrollBarVertical(true);
    if (m_tmrHideScrollbars) {
        m_tmrHideScrollbars->Reset();
        m_tmrHideScrollbars->setPeriod(1000);
        m_tmrHideScrollbars->setMode(platform::Timer::ModeSingle);
    }
    const int rh = qMax(1, RowHeight());
    const int last = (ListCount() * rh - Height() + 20) / rh;
    if (last < 1 || (ScrollPosition() == 0 && deltaY < 0) || (last <= ScrollPosition() + 1 && deltaY > 0)) {
        PassToWindowMouseWheel(x, y, deltaX, deltaY);
        return false;
    }
    return Listbox::MouseWheel(x, y, deltaX, deltaY);
}

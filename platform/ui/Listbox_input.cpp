// The list box: mouse, wheel, keyboard, focus and drag-and-drop input.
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

// ----- input -----

void Listbox::handlePress(QMouseEvent *event)
{
    // This lives until the handler returns, so it spans every hook called below. As an unnamed
    // temporary it would be gone at the end of this statement.
    const EventModifiers held(event->modifiers());
    const QPoint at = event->position().toPoint();
    const int x = at.x();
    const int y = at.y();
    m_pressed = true;
    m_pressAt = at;
    // With no row recorded, a press that returns early below can start neither a drag nor a
    // reorder, since mouseMoveEvent() needs m_pressRow >= 0.
    m_pressRow = -1;
    if (m_editor)
        finishEditing(true);
    setFocus(Qt::MouseFocusReason);
    // A true result hands the whole gesture to the hook: selection, editing and dragging are
    // skipped, and moves go to MouseDrag() until the release clears m_tracking.
    m_tracking = MouseDown(x, y);
    if (m_tracking)
        return;
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton)
        return;
    if (y < HeaderHeight()) {
        const int column = ColumnFromXY(x, y);
        if (column >= 0 && event->button() == Qt::LeftButton)
            headerClicked(column);
        return;
    }
    const int row = RowFromXY(x, y);
    const int column = ColumnFromXY(x, y);
    if (row < 0 || column < 0) {
        // A press that hits no row drops the selection unless a modifier is down. One that hits a
        // row but no column changes nothing.
        if (row < 0 && m_selCount > 0 && !commandKey() && !shiftKey()) {
            clearSelection();
            Invalidate();
            selectionChanged();
        }
        return;
    }
    // Cell positions are in viewport pixels, so the sum starts at minus the scroll offset. With
    // widths 100 and 80 and a scroll of 30, column 1 starts at 70, and a press at x 95 gives cx
    // 25.
    int cellLeft = -m_scrollX;
    for (int c = 0; c < column; ++c)
        cellLeft += m_columns[static_cast<size_t>(c)].width;
    const int cx = x - cellLeft;
    const int cy = y - HeaderHeight() - (row - m_scrollPosition) * RowHeight();
    const int indent = column == 0 ? indentOf(row) : 0;
    // The folder triangle owns the strip FolderIndent wide just left of the indent. A press there
    // only toggles the folder; the selection stays and m_pressRow remains -1.
    if (column == 0 && m_hierarchical && RowIsFolder(row) && cx >= indent - FolderIndent && cx < indent) {
        setExpanded(row, !Expanded(row));
        return;
    }
    // The hook runs before any selection change, so a true result leaves the selection as it was.
    if (CellClick(row, column, cx, cy))
        return;
    // Both flags must be read before the selection changes below. They tell a press on a row that
    // was already selected from the press that selects it.
    const bool wasSelected = Selected(row);
    const bool wasOnlySelection = wasSelected && m_selCount == 1;
    if (m_selectionType == 1 && commandKey()) {
        setSelected(row, !wasSelected);
        // The toggled row becomes the fixed end of a later shift range. The shift branch leaves
        // the anchor alone, so repeated shift presses all span from the same row.
        m_anchor = row;
    } else if (m_selectionType == 1 && shiftKey() && m_anchor >= 0 && m_anchor < ListCount()) {
        const int from = qMin(m_anchor, row);
        const int to = qMax(m_anchor, row);
        clearSelection();
        for (int r = from; r <= to; ++r)
            m_rows[static_cast<size_t>(r)].selected = true;
        // The loop sets the row flags directly, so the count, repaint and notification have to be
        // done here. With anchor 5 and a press on row 2, rows 2 to 5 are selected and the count is
        // 5 - 2 + 1 = 4.
        m_selCount = to - from + 1;
        Invalidate();
        selectionChanged();
    } else if (!wasOnlySelection && !(wasSelected && m_enableDrag)) {
        // Skipped when the row is already the only selection. It is also skipped for any selected
        // row while m_enableDrag is on, as reducing the selection to one row would stop several
        // rows from being dragged together.
        setListIndex(row);
    }
    m_pressRow = row;
    // A cell's own type wins; TypeDefault falls back to the type of its column.
    const int type = CellType(row, column) != TypeDefault ? CellType(row, column) : ColumnType(column);
    // The hit area is the box that paintList() draws at indent + TextInset, widened by 2 pixels on
    // either side.
    if (type == TypeCheckbox && cx >= indent + TextInset - 2 && cx < indent + TextInset + CheckboxSize + 2) {
        // State 1 becomes 0, and any other state, including 2, becomes 1. The new state is stored
        // before CellAction() so that the hook can read it.
        setCellState(row, column, CellState(row, column) == 1 ? 0 : 1);
        CellAction(row, column);
    } else if (type == TypeEditable && wasOnlySelection && event->type() != QEvent::MouseButtonDblClick) {
        // Editing takes a press on a row that was already the sole selection: the first click
        // selects, a later one edits. The second press of a double click is excluded.
        EditCell(row, column);
    }
}

void Listbox::mousePressEvent(QMouseEvent *event)
{
    handlePress(event);
}

void Listbox::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a double click is a press like the first, then the double click.
    handlePress(event);
    // m_tracking was just set by handlePress(), so a press claimed by MouseDown() gives no
    // DoubleClick(). Below the heading no row is required: a double click on the empty area counts
    // too.
    if (!m_tracking && event->button() == Qt::LeftButton && event->position().y() >= HeaderHeight())
        DoubleClick();
}

void Listbox::mouseMoveEvent(QMouseEvent *event)
{
    const EventModifiers held(event->modifiers());
    const QPoint at = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        MouseMove(at.x(), at.y());
        return;
    }
    if (m_tracking) {
        MouseDrag(at.x(), at.y());
        return;
    }
    // Reordering moves the row inside the list itself, with no drag data: the release places it.
    if (m_pressed && m_enableDragReorder && !m_enableDrag && m_pressRow >= 0 && !m_reordering
        && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_reordering = true;
        return;
    }
    if (m_pressed && m_enableDrag && m_pressRow >= 0
        && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        // Clearing the flag allows one drag per press; further moves with the button still down do
        // not start another.
        m_pressed = false;
        DragItem item;
        QStringList texts;
        for (int r = 0; r < ListCount(); ++r)
            if (m_rows[static_cast<size_t>(r)].selected) {
                // The text of column 0 of every selected row goes into the drag, in list order,
                // not just that of the pressed row.
                item.addText(Cell(r, 0));
                texts << Cell(r, 0);
            }
        // The owner can add to the item here or refuse the drag. This comes before the mime data
        // is allocated, so a refusal leaves nothing to free.
        if (!DragRow(item, m_pressRow))
            return;
        auto *data = new QMimeData;
        data->setText(texts.join(QLatin1Char('\n')));
        item.writeRawData(*data); // the owner's private data (the spy result rows' "QDRG")
        QDrag drag(this); // QDrag takes the mime data
        drag.setMimeData(data);
        if (!item.dragPicture().isNull()) {
            drag.setPixmap(QPixmap::fromImage(item.dragPicture()));
            drag.setHotSpot(item.dragHotSpot());
        }
        // exec() returns only when the drag has ended, so the local drag object lasts for the
        // whole operation.
        drag.exec(Qt::CopyAction | Qt::MoveAction);
    }
}

void Listbox::mouseReleaseEvent(QMouseEvent *event)
{
    const EventModifiers held(event->modifiers());
    const QPoint at = event->position().toPoint();
    m_tracking = false;
    m_pressed = false;
    if (m_reordering) {
        m_reordering = false;
        const int from = m_pressRow;
        // The x is clamped into the viewport so that a release beside the list still finds the row
        // at that height: with a width of 300, -15 becomes 0 and 340 becomes 299.
        const int x = qBound(0, at.x(), qMax(0, viewport()->width() - 1));
        // A release over the heading means the first row in view; one that hits no row means the
        // last row.
        int to = at.y() < HeaderHeight() ? m_scrollPosition : RowFromXY(x, at.y());
        if (to < 0)
            to = ListCount() - 1;
        // A true result from DragReorderRows() suppresses the built-in move. Hierarchical lists
        // never reach that call and keep their order.
        if (from >= 0 && from < ListCount() && to != from && !m_hierarchical && !DragReorderRows(to, -1)) {
            Row moved = std::move(m_rows[static_cast<size_t>(from)]);
            m_rows.erase(m_rows.begin() + from);
            // The target index applies after the removal, so the row ends up exactly at it: moving
            // A from 0 to 2 in A B C D gives B C D, then B C A D. The selected flag travels inside
            // the Row, which keeps m_selCount right.
            m_rows.insert(m_rows.begin() + to, std::move(moved));
            Invalidate();
            selectionChanged();
        }
    }
    // Unlike a canvas, a list hears every release, so that its own press state always ends.
    MouseUp(at.x(), at.y());
}

void Listbox::enterEvent(QEnterEvent *)
{
    MouseEnter();
}

void Listbox::leaveEvent(QEvent *)
{
    MouseExit();
}

bool Listbox::viewportEvent(QEvent *event)
{
    switch (event->type()) {
    case QEvent::Enter:
        MouseEnter();
        break;
    case QEvent::Leave:
        MouseExit();
        break;
    default:
        break;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void Listbox::wheelEvent(QWheelEvent *event)
{
    const EventModifiers held(event->modifiers());
    const QPoint at = event->position().toPoint();
    // The framework's deltas count rows, positive downwards and to the right.
    auto rows = [](int angle) { return angle == 0 ? 0 : (qAbs(angle) >= 120 ? -angle / 40 : (angle > 0 ? -1 : 1)); };
    // A full notch of 120 gives -120 / 40 = -3 rows. Smaller non-zero angles, as from a touchpad,
    // still give one row.
    const int dx = rows(event->angleDelta().x());
    const int dy = rows(event->angleDelta().y());
    if (MouseWheel(at.x(), at.y(), dx, dy)) {
        event->accept();
        return;
    }
    if (dy != 0)
        setScrollPosition(m_scrollPosition + dy);
    // Horizontal scrolling is in pixels, so each step is scaled by the row height.
    if (dx != 0)
        setScrollPositionX(m_scrollX + dx * RowHeight());
    event->accept();
}

void Listbox::moveSelection(int to, bool extend)
{
    if (ListCount() == 0)
        return;
    // Callers may pass an index outside the list: Up on row 0 asks for -1 and stays on row 0.
    to = qBound(0, to, ListCount() - 1);
    if (extend && m_selectionType == 1 && m_anchor >= 0 && m_anchor < ListCount()) {
        clearSelection();
        for (int r = qMin(m_anchor, to); r <= qMax(m_anchor, to); ++r)
            m_rows[static_cast<size_t>(r)].selected = true;
        m_selCount = qAbs(to - m_anchor) + 1;
        // Scrolls just far enough to show the moving end. With 10 visible rows at position 0,
        // going to row 9 scrolls to 9 - 9 + 1 = 1, which leaves out the last, possibly cut-off
        // row.
        if (to < m_scrollPosition)
            setScrollPosition(to);
        else if (to >= m_scrollPosition + qMax(1, visibleRows() - 1))
            setScrollPosition(to - qMax(1, visibleRows() - 1) + 1);
        Invalidate();
        selectionChanged();
        return;
    }
    setListIndex(to);
}

void Listbox::keyPressEvent(QKeyEvent *event)
{
    const EventModifiers held(event->modifiers());
    // The hook sees every key before the built-in navigation and can consume it.
    if (KeyDown(keyText(*event)))
        return;
    const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
    int current = ListIndex();
    if (extend && m_selCount > 0) {
        // Extending moves the end away from the anchor.
        int last = -1;
        for (int r = ListCount() - 1; r >= 0; --r)
            if (m_rows[static_cast<size_t>(r)].selected) {
                last = r;
                break;
            }
        // The moving end is the one that is not the anchor. With rows 3 to 6 selected, ListIndex()
        // giving 3 and the anchor at 3, Down extends from 6 to 7; with the anchor at 6, Up extends
        // from 3 to 2.
        current = m_anchor == current ? last : current;
    }
    // A page is one row short of the visible count, so a row of context remains.
    const int page = qMax(1, visibleRows() - 1);
    switch (event->key()) {
    case Qt::Key_Up:
        moveSelection(current < 0 ? ListCount() - 1 : current - 1, extend);
        return;
    case Qt::Key_Down:
        moveSelection(current < 0 ? 0 : current + 1, extend);
        return;
    case Qt::Key_Home:
        moveSelection(0, extend);
        return;
    case Qt::Key_End:
        moveSelection(ListCount() - 1, extend);
        return;
    case Qt::Key_PageUp:
        moveSelection(qMax(0, current - page), extend);
        return;
    case Qt::Key_PageDown:
        moveSelection(current + page, extend);
        return;
    default:
        break;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

bool Listbox::event(QEvent *event)
{
    // Tab reaches KeyDown first; unconsumed, it moves the focus as usual.
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Qt uses Tab for focus changes inside event(), before keyPressEvent(), so it has to be
        // caught here.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            const EventModifiers held(key->modifiers());
            if (KeyDown(keyText(*key)))
                return true;
        }
    }
    return QAbstractScrollArea::event(event);
}

void Listbox::focusInEvent(QFocusEvent *event)
{
    GotFocus();
    // The highlight colour depends on focus, so selected rows need a repaint.
    Invalidate();
    QAbstractScrollArea::focusInEvent(event);
}

void Listbox::focusOutEvent(QFocusEvent *event)
{
    LostFocus();
    Invalidate();
    QAbstractScrollArea::focusOutEvent(event);
}

void Listbox::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    layoutColumns();
    applyScrollBars();
    // The editor is a separate widget and has to be moved by hand, after the columns and scroll
    // bars have settled.
    if (m_editor)
        m_editor->setGeometry(editorGeometry());
}

void Listbox::showEvent(QShowEvent *event)
{
    runOpen();
    QAbstractScrollArea::showEvent(event);
}

void Listbox::dragEnterEvent(QDragEnterEvent *event)
{
    // Kept for the whole drag, because a leave event carries no mime data for DragExit().
    m_dragItem = DragItem(*event->mimeData());
    event->acceptProposedAction();
}

void Listbox::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint at = event->position().toPoint();
    // True means refuse here, so the branches are the reverse of what the name may suggest.
    if (DragOver(at.x(), at.y(), m_dragItem, static_cast<int>(event->proposedAction())))
        event->ignore();
    else
        event->acceptProposedAction();
}

void Listbox::dragLeaveEvent(QDragLeaveEvent *)
{
    DragExit(m_dragItem, 0);
}

void Listbox::dropEvent(QDropEvent *event)
{
    DragItem item(*event->mimeData());
    // The item is built from the drop's own mime data, not from m_dragItem.
    DropObject(item, static_cast<int>(event->proposedAction()));
    event->acceptProposedAction();
}

} // namespace platform

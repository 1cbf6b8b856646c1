// The list box: in-place cell editing, sorting, and the events it raises for its owner.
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

// ----- editing -----

void Listbox::EditCell(int row, int column)
{
    checkCell(row, column);
    finishEditing(true);
    if (row < m_scrollPosition || row >= m_scrollPosition + qMax(1, visibleRows() - 1))
        setScrollPosition(row);
    auto *editor = new TextField(viewport());
    editor->setFrame(false);
    editor->setFont(Font(m_fontName, m_fontSize));
    m_editRow = row;
    m_editColumn = column;
    editor->setGeometry(editorGeometry());
    editor->setText(Cell(row, column));
    m_editor = editor;
    editor->onKeyDown = [this](const QString &key) {
        const int editRow = m_editRow;
        const int editColumn = m_editColumn;
        if (CellKeyDown(editRow, editColumn, key))
            return true;
        if (key == QString(QChar(Key::Return)) || key == QString(QChar(Key::Enter))) {
            finishEditing(true);
            return true;
        }
        if (key == QString(QChar(Key::Escape))) {
            finishEditing(false);
            return true;
        }
        if (key == QString(QChar(Key::Tab))) {
            if (m_editor && m_editRow == editRow && m_editColumn == editColumn)
                finishEditing(true);
            return true;
        }
        return false;
    };
    connect(editor, &QLineEdit::editingFinished, this, [this, editor] {
        if (m_editor == editor && !editor->hasFocus())
            finishEditing(true);
    });
    editor->show();
    editor->setFocus();
    editor->selectAll();
}

QRect Listbox::editorGeometry() const
{
    int left = -m_scrollX;
    for (int c = 0; c < m_editColumn; ++c)
        left += m_columns[static_cast<size_t>(c)].width;
    const int rh = RowHeight();
    const int indent = m_editColumn == 0 ? indentOf(m_editRow) : 0;
    return QRect(left + indent, HeaderHeight() + (m_editRow - m_scrollPosition) * rh,
                 m_columns[static_cast<size_t>(m_editColumn)].width - indent, rh);
}

void Listbox::finishEditing(bool keep)
{
    if (!m_editor)
        return;
    TextField *editor = m_editor;
    m_editor = nullptr;
    const int row = m_editRow;
    const int column = m_editColumn;
    m_editRow = m_editColumn = -1;
    const QString text = editor->text();
    const bool hadFocus = editor->hasFocus();
    editor->hide();
    editor->deleteLater();
    if (hadFocus)
        setFocus();
    if (keep && row >= 0 && row < ListCount() && column < ColumnCount()) {
        setCell(row, column, text);
        CellAction(row, column);
    }
}

// ----- sorting -----

void Listbox::Sort()
{
    if (m_sortedColumn < 0 || m_sortedColumn >= ColumnCount() || m_rows.size() < 2)
        return;
    finishEditing(true);
    const int column = m_sortedColumn;
    const int direction = m_columns[static_cast<size_t>(column)].sortDirection;
    // Sort groups: a top-level row with the rows beneath it.
    std::vector<std::pair<int, int>> groups; // first row, count
    for (int r = 0; r < ListCount();) {
        int count = 1;
        while (r + count < ListCount() && m_rows[static_cast<size_t>(r + count)].depth > m_rows[static_cast<size_t>(r)].depth)
            ++count;
        groups.emplace_back(r, count);
        r += count;
    }
    const bool ownCompare = static_cast<bool>(onCompareRows);
    // Case-folded keys once per row: comparing them is the case-insensitive order, many times faster.
    std::vector<QString> keys(m_rows.size());
    for (const auto &[first, count] : groups) {
        const auto &cells = m_rows[static_cast<size_t>(first)].cells;
        if (static_cast<size_t>(column) < cells.size())
            keys[static_cast<size_t>(first)] = cells[static_cast<size_t>(column)].text.toCaseFolded();
    }
    auto less = [&](const std::pair<int, int> &a, const std::pair<int, int> &b) {
        int result = 0;
        if (!ownCompare || !CompareRows(a.first, b.first, column, result)) {
            const QString &ka = keys[static_cast<size_t>(a.first)];
            const QString &kb = keys[static_cast<size_t>(b.first)];
            result = ka < kb ? -1 : (kb < ka ? 1 : 0);
        }
        return direction < 0 ? result > 0 : result < 0;
    };
    std::stable_sort(groups.begin(), groups.end(), less);
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const auto &[first, count] : groups)
        for (int i = 0; i < count; ++i)
            sorted.push_back(std::move(m_rows[static_cast<size_t>(first + i)]));
    m_rows = std::move(sorted);
    Invalidate();
}

void Listbox::PressHeader(int column)
{
    checkColumn(column);
    if (SortColumn(column))
        return;
    m_sortedColumn = column;
    Sort();
}

void Listbox::headerClicked(int column)
{
    // A click on the sorted column's heading reverses it; another column sorts as it last did.
    if (SortColumn(column))
        return;
    if (m_sortedColumn == column)
        m_columns[static_cast<size_t>(column)].sortDirection = -m_columns[static_cast<size_t>(column)].sortDirection;
    m_sortedColumn = column;
    Sort();
}

// ----- notifications -----

bool Listbox::CellBackgroundPaint(Graphics &g, int row, int column)
{
    return fire(onCellBackgroundPaint, g, row, column);
}

bool Listbox::CellTextPaint(Graphics &g, int row, int column, int x, int y)
{
    return fire(onCellTextPaint, g, row, column, x, y);
}

bool Listbox::CellClick(int row, int column, int x, int y)
{
    return fire(onCellClick, row, column, x, y);
}

void Listbox::CellAction(int row, int column)
{
    fire(onCellAction, row, column);
}

bool Listbox::CellKeyDown(int row, int column, const QString &key)
{
    return fire(onCellKeyDown, row, column, key);
}

void Listbox::Change()
{
    fire(onChange);
}

void Listbox::DoubleClick()
{
    fire(onDoubleClick);
}

bool Listbox::SortColumn(int column)
{
    return fire(onSortColumn, column);
}

bool Listbox::CompareRows(int row1, int row2, int column, int &result)
{
    return onCompareRows ? onCompareRows(row1, row2, column, result) : false;
}

void Listbox::ExpandRow(int row)
{
    fire(onExpandRow, row);
}

void Listbox::CollapseRow(int row)
{
    fire(onCollapseRow, row);
}

bool Listbox::MouseDown(int x, int y)
{
    return fire(onMouseDown, x, y);
}

void Listbox::MouseDrag(int x, int y)
{
    fire(onMouseDrag, x, y);
}

void Listbox::MouseUp(int x, int y)
{
    fire(onMouseUp, x, y);
}

void Listbox::MouseMove(int x, int y)
{
    fire(onMouseMove, x, y);
}

void Listbox::MouseEnter()
{
    fire(onMouseEnter);
}

void Listbox::MouseExit()
{
    fire(onMouseExit);
}

bool Listbox::MouseWheel(int x, int y, int deltaX, int deltaY)
{
    return fire(onMouseWheel, x, y, deltaX, deltaY);
}

bool Listbox::KeyDown(const QString &key)
{
    return fire(onKeyDown, key);
}

void Listbox::GotFocus()
{
    fire(onGotFocus);
}

void Listbox::LostFocus()
{
    fire(onLostFocus);
}

bool Listbox::DragOver(int x, int y, DragItem &item, int action)
{
    return fire(onDragOver, x, y, item, action);
}

void Listbox::DragExit(DragItem &item, int action)
{
    fire(onDragExit, item, action);
}

void Listbox::DropObject(DragItem &item, int action)
{
    fire(onDropObject, item, action);
}

bool Listbox::DragRow(DragItem &item, int row)
{
    return fire(onDragRow, item, row);
}

bool Listbox::DragReorderRows(int newPosition, int parentRow)
{
    return fire(onDragReorderRows, newPosition, parentRow);
}

} // namespace platform

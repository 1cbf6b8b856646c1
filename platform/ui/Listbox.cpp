#include "Listbox.h"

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

namespace {

constexpr int TextInset = 4;
constexpr int CheckboxSize = 12;
constexpr int FolderIndent = 16;

[[noreturn]] void outOfBounds(const char *what, int index)
{
    throw OutOfBoundsException(QStringLiteral("%1 %2 is out of bounds").arg(QLatin1String(what)).arg(index));
}

} // namespace

Listbox::Listbox(QWidget *parent) : QAbstractScrollArea(parent), Control(this)
{
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::StyledPanel);
    setColumnCount(1);
    updateScrollBars();
}

Listbox::~Listbox() = default;

// ----- checks -----

void Listbox::checkRow(int row) const
{
    if (row < 0 || row >= ListCount())
        outOfBounds("Row", row);
}

void Listbox::checkColumn(int column) const
{
    if (column < 0 || column >= ColumnCount())
        outOfBounds("Column", column);
}

void Listbox::checkCell(int row, int column) const
{
    checkRow(row);
    checkColumn(column);
}

Listbox::CellData &Listbox::cell(int row, int column)
{
    checkCell(row, column);
    auto &cells = m_rows[static_cast<size_t>(row)].cells;
    if (cells.size() <= static_cast<size_t>(column))
        cells.resize(static_cast<size_t>(column) + 1);
    return cells[static_cast<size_t>(column)];
}

const Listbox::CellData *Listbox::cellIfAny(int row, int column) const
{
    checkCell(row, column);
    const auto &cells = m_rows[static_cast<size_t>(row)].cells;
    return static_cast<size_t>(column) < cells.size() ? &cells[static_cast<size_t>(column)] : nullptr;
}

// ----- columns -----

void Listbox::setColumnCount(int count)
{
    m_columns.resize(static_cast<size_t>(qMax(1, count)));
    layoutColumns();
    Invalidate();
}

QString Listbox::Heading(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<size_t>(column)].heading;
}

void Listbox::setHeading(int column, const QString &text)
{
    checkColumn(column);
    m_columns[static_cast<size_t>(column)].heading = text;
    Invalidate();
}

int Listbox::ColumnWidthActual(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<size_t>(column)].width;
}

void Listbox::setColumnWidthActual(int column, int width)
{
    checkColumn(column);
    Column &c = m_columns[static_cast<size_t>(column)];
    c.width = qMax(0, width);
    c.widthSpec = QString::number(c.width);
    updateScrollBars();
    Invalidate();
}

void Listbox::setColumnElide(int column, Qt::TextElideMode mode)
{
    checkColumn(column);
    m_columns[static_cast<size_t>(column)].elide = mode;
    Invalidate();
}

int Listbox::MinWidthActual(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<size_t>(column)].minWidth;
}

void Listbox::setMinWidthActual(int column, int width)
{
    checkColumn(column);
    m_columns[static_cast<size_t>(column)].minWidth = qMax(0, width);
}

int Listbox::MaxWidthActual(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<size_t>(column)].maxWidth;
}

void Listbox::setMaxWidthActual(int column, int width)
{
    checkColumn(column);
    m_columns[static_cast<size_t>(column)].maxWidth = qMax(0, width);
}

void Listbox::setColumnWidths(const QString &widths)
{
    m_columnWidths = widths;
    const QStringList parts = widths.split(QLatin1Char(','));
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].widthSpec = i < static_cast<size_t>(parts.size()) ? parts[static_cast<qsizetype>(i)].trimmed() : QString();
    layoutColumns();
    Invalidate();
}

void Listbox::layoutColumns()
{
    // Fixed widths first ("80", "25%"), then the room left shared by the others ("", "*", "-1").
    const int room = qMax(0, viewport()->width());
    int used = 0;
    std::vector<size_t> sharing;
    for (size_t i = 0; i < m_columns.size(); ++i) {
        Column &c = m_columns[i];
        bool ok = false;
        if (c.widthSpec.endsWith(QLatin1Char('%'))) {
            const double percent = c.widthSpec.chopped(1).toDouble(&ok);
            if (ok)
                c.width = qRound(room * percent / 100.0);
        } else {
            const int width = c.widthSpec.toInt(&ok);
            ok = ok && width >= 0;
            if (ok)
                c.width = width;
        }
        if (!ok)
            sharing.push_back(i);
        else
            used += c.width;
    }
    if (!sharing.empty()) {
        const int share = qMax(16, (room - used) / static_cast<int>(sharing.size()));
        for (size_t i : sharing)
            m_columns[i].width = share;
    }
    for (Column &c : m_columns) {
        c.width = qMax(c.width, c.minWidth);
        if (c.maxWidth > 0)
            c.width = qMin(c.width, c.maxWidth);
    }
    updateScrollBars();
}

int Listbox::ColumnType(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<size_t>(column)].type;
}

void Listbox::setColumnType(int column, int type)
{
    checkColumn(column);
    m_columns[static_cast<size_t>(column)].type = type;
    Invalidate();
}

int Listbox::ColumnAlignmentOffset(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<size_t>(column)].alignmentOffset;
}

void Listbox::setColumnAlignmentOffset(int column, int offset)
{
    checkColumn(column);
    m_columns[static_cast<size_t>(column)].alignmentOffset = offset;
}

int Listbox::ColumnSortDirection(int column) const
{
    checkColumn(column);
    return m_columns[static_cast<size_t>(column)].sortDirection;
}

void Listbox::setColumnSortDirection(int column, int direction)
{
    checkColumn(column);
    m_columns[static_cast<size_t>(column)].sortDirection = direction;
    Invalidate();
}

void Listbox::setSortedColumn(int column)
{
    if (column >= ColumnCount())
        outOfBounds("Column", column);
    m_sortedColumn = column < 0 ? -1 : column;
    Invalidate();
}

void Listbox::setHasHeading(bool shown)
{
    m_hasHeading = shown;
    updateScrollBars();
    Invalidate();
}

// ----- rows -----

int Listbox::insertRow(int at, const QStringList &texts, bool folder, int depth)
{
    Row row;
    row.folder = folder;
    row.depth = depth;
    row.cells.resize(static_cast<size_t>(qMax<qsizetype>(1, texts.size())));
    for (qsizetype i = 0; i < texts.size(); ++i)
        row.cells[static_cast<size_t>(i)].text = texts[i];
    at = qBound(0, at, ListCount());
    m_rows.insert(m_rows.begin() + at, std::move(row));
    m_lastIndex = at;
    return at;
}

void Listbox::AddRow(const QStringList &texts)
{
    if (m_insertAt >= 0) {
        insertRow(m_insertAt++, texts, false, m_insertDepth);
    } else {
        insertRow(ListCount(), texts, false, 0);
    }
    updateScrollBars();
    Invalidate();
}

void Listbox::AddRows(std::vector<QStringList> rows)
{
    m_rows.reserve(m_rows.size() + rows.size());
    for (QStringList &texts : rows) {
        Row row;
        row.cells.resize(static_cast<size_t>(qMax<qsizetype>(1, texts.size())));
        for (qsizetype i = 0; i < texts.size(); ++i)
            row.cells[static_cast<size_t>(i)].text = std::move(texts[i]);
        m_rows.push_back(std::move(row));
    }
    m_lastIndex = ListCount() - 1;
    updateScrollBars();
    Invalidate();
}

void Listbox::AddFolder(const QStringList &texts)
{
    if (m_insertAt >= 0)
        insertRow(m_insertAt++, texts, true, m_insertDepth);
    else
        insertRow(ListCount(), texts, true, 0);
    updateScrollBars();
    Invalidate();
}

void Listbox::InsertRow(int row, const QString &text, int indentation)
{
    if (row < 0 || row > ListCount())
        outOfBounds("Row", row);
    insertRow(row, {text}, false, qMax(0, indentation));
    if (m_anchor >= row)
        ++m_anchor;
    updateScrollBars();
    Invalidate();
}

void Listbox::removeRows(int from, int count)
{
    if (count <= 0)
        return;
    bool hadSelected = false;
    for (int i = from; i < from + count; ++i)
        if (m_rows[static_cast<size_t>(i)].selected) {
            hadSelected = true;
            --m_selCount;
        }
    m_rows.erase(m_rows.begin() + from, m_rows.begin() + from + count);
    if (m_editRow >= from)
        finishEditing(false);
    m_lastIndex = qMin(m_lastIndex, ListCount() - 1);
    updateScrollBars();
    Invalidate();
    if (hadSelected)
        selectionChanged();
}

void Listbox::RemoveRow(int row)
{
    checkRow(row);
    int count = 1;
    const int depth = m_rows[static_cast<size_t>(row)].depth;
    while (row + count < ListCount() && m_rows[static_cast<size_t>(row + count)].depth > depth)
        ++count;
    removeRows(row, count);
}

void Listbox::DeleteAllRows()
{
    finishEditing(false);
    const bool hadSelected = m_selCount > 0;
    m_rows.clear();
    m_selCount = 0;
    m_lastIndex = -1;
    m_scrollPosition = 0;
    updateScrollBars();
    Invalidate();
    if (hadSelected)
        selectionChanged();
}

QString Listbox::Cell(int row, int column) const
{
    if (row == -1 && column == -1) {
        QStringList lines;
        lines.reserve(ListCount());
        for (int r = 0; r < ListCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < ColumnCount(); ++c)
                cells << Cell(r, c);
            lines << cells.join(QLatin1Char('\t'));
        }
        return lines.join(QLatin1Char('\n'));
    }
    const CellData *data = cellIfAny(row, column);
    return data ? data->text : QString();
}

const QString &Listbox::cellText(int row, int column) const
{
    static const QString empty;
    const CellData *data = cellIfAny(row, column);
    return data ? data->text : empty;
}

void Listbox::setCell(int row, int column, const QString &text)
{
    cell(row, column).text = text;
    InvalidateCell(row, column);
}

QVariant Listbox::CellTag(int row, int column) const
{
    const CellData *data = cellIfAny(row, column);
    return data ? data->tag : QVariant();
}

void Listbox::setCellTag(int row, int column, const QVariant &tag)
{
    cell(row, column).tag = tag;
}

bool Listbox::CellCheck(int row, int column) const
{
    return CellState(row, column) == 1;
}

void Listbox::setCellCheck(int row, int column, bool checked)
{
    setCellState(row, column, checked ? 1 : 0);
}

int Listbox::CellState(int row, int column) const
{
    const CellData *data = cellIfAny(row, column);
    return data ? data->state : 0;
}

void Listbox::setCellState(int row, int column, int state)
{
    cell(row, column).state = state;
    InvalidateCell(row, column);
}

int Listbox::CellType(int row, int column) const
{
    const CellData *data = cellIfAny(row, column);
    return data ? data->type : TypeDefault;
}

void Listbox::setCellType(int row, int column, int type)
{
    cell(row, column).type = type;
    InvalidateCell(row, column);
}

QVariant Listbox::RowTag(int row) const
{
    checkRow(row);
    return m_rows[static_cast<size_t>(row)].tag;
}

void Listbox::setRowTag(int row, const QVariant &tag)
{
    checkRow(row);
    m_rows[static_cast<size_t>(row)].tag = tag;
}

// ----- selection -----

int Listbox::ListIndex() const
{
    if (m_selCount == 0)
        return -1;
    for (int r = 0; r < ListCount(); ++r)
        if (m_rows[static_cast<size_t>(r)].selected)
            return r;
    return -1;
}

void Listbox::clearSelection()
{
    for (Row &row : m_rows)
        row.selected = false;
    m_selCount = 0;
}

void Listbox::setListIndex(int row)
{
    if (row < -1 || row >= ListCount())
        outOfBounds("Row", row);
    if (row == ListIndex() && m_selCount == (row < 0 ? 0 : 1))
        return;
    clearSelection();
    if (row >= 0) {
        m_rows[static_cast<size_t>(row)].selected = true;
        m_selCount = 1;
        m_anchor = row;
        // Keep the new selection in view.
        if (row < m_scrollPosition)
            setScrollPosition(row);
        else if (row >= m_scrollPosition + qMax(1, visibleRows() - 1))
            setScrollPosition(row - qMax(1, visibleRows() - 1) + 1);
    }
    Invalidate();
    selectionChanged();
}

bool Listbox::Selected(int row) const
{
    checkRow(row);
    return m_rows[static_cast<size_t>(row)].selected;
}

void Listbox::setSelected(int row, bool selected)
{
    checkRow(row);
    Row &r = m_rows[static_cast<size_t>(row)];
    if (r.selected == selected)
        return;
    if (selected && m_selectionType == 0)
        clearSelection();
    r.selected = selected;
    m_selCount += selected ? 1 : -1;
    Invalidate();
    selectionChanged();
}

void Listbox::selectionChanged()
{
    Change();
}

// ----- folders -----

bool Listbox::RowIsFolder(int row) const
{
    checkRow(row);
    return m_rows[static_cast<size_t>(row)].folder;
}

bool Listbox::Expanded(int row) const
{
    checkRow(row);
    return m_rows[static_cast<size_t>(row)].expanded;
}

int Listbox::RowDepth(int row) const
{
    checkRow(row);
    return m_rows[static_cast<size_t>(row)].depth;
}

void Listbox::setExpanded(int row, bool expanded)
{
    checkRow(row);
    Row &r = m_rows[static_cast<size_t>(row)];
    if (!r.folder || r.expanded == expanded)
        return;
    r.expanded = expanded;
    if (expanded) {
        // Rows added while the folder expands go beneath it, one level deeper.
        const int savedAt = m_insertAt;
        const int savedDepth = m_insertDepth;
        m_insertAt = row + 1;
        m_insertDepth = r.depth + 1;
        ExpandRow(row);
        m_insertAt = savedAt;
        m_insertDepth = savedDepth;
    } else {
        const int depth = r.depth;
        int count = 0;
        while (row + 1 + count < ListCount() && m_rows[static_cast<size_t>(row + 1 + count)].depth > depth)
            ++count;
        CollapseRow(row);
        removeRows(row + 1, count);
    }
    updateScrollBars();
    Invalidate();
}

int Listbox::indentOf(int row) const
{
    if (!m_hierarchical || row < 0 || row >= ListCount())
        return 0;
    return (m_rows[static_cast<size_t>(row)].depth + 1) * FolderIndent;
}

// ----- geometry -----

void Listbox::setDefaultRowHeight(int height)
{
    m_defaultRowHeight = height;
    updateScrollBars();
    Invalidate();
}

int Listbox::RowHeight() const
{
    if (m_defaultRowHeight > 0)
        return m_defaultRowHeight;
    return qMax(18, qCeil(QFontMetricsF(Font(m_fontName, m_fontSize)).height()) + 4);
}

int Listbox::visibleRows() const
{
    const int rh = RowHeight();
    return rh > 0 ? qMax(0, (viewport()->height() - HeaderHeight() + rh - 1) / rh) : 0;
}

void Listbox::setScrollPosition(int row)
{
    const int last = qMax(0, ListCount() - qMax(1, (viewport()->height() - HeaderHeight()) / qMax(1, RowHeight())));
    row = qBound(0, row, last);
    if (row == m_scrollPosition)
        return;
    m_scrollPosition = row;
    m_updatingScrollBars = true;
    verticalScrollBar()->setValue(row);
    m_updatingScrollBars = false;
    if (m_editor)
        finishEditing(true);
    Invalidate();
}

void Listbox::setScrollPositionX(int x)
{
    int total = 0;
    for (const Column &c : m_columns)
        total += c.width;
    x = qBound(0, x, qMax(0, total - viewport()->width()));
    if (x == m_scrollX)
        return;
    m_scrollX = x;
    m_updatingScrollBars = true;
    horizontalScrollBar()->setValue(x);
    m_updatingScrollBars = false;
    Invalidate();
}

void Listbox::setScrollBarVertical(bool on)
{
    m_scrollBarVertical = on;
    updateScrollBars();
}

void Listbox::setScrollBarHorizontal(bool on)
{
    m_scrollBarHorizontal = on;
    updateScrollBars();
}

void Listbox::updateScrollBars()
{
    // Coalesced: a fill of many rows sets the bars up once, before the next paint at the latest.
    m_scrollBarsDirty = true;
    if (m_scrollBarsQueued)
        return;
    m_scrollBarsQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        m_scrollBarsQueued = false;
        applyScrollBars();
    }, Qt::QueuedConnection);
}

void Listbox::applyScrollBars()
{
    if (!m_scrollBarsDirty)
        return;
    m_scrollBarsDirty = false;
    m_updatingScrollBars = true;
    setVerticalScrollBarPolicy(m_scrollBarVertical ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(m_scrollBarHorizontal ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int rh = qMax(1, RowHeight());
    const int fullRows = qMax(1, (viewport()->height() - HeaderHeight()) / rh);
    verticalScrollBar()->setRange(0, qMax(0, ListCount() - fullRows));
    verticalScrollBar()->setPageStep(fullRows);
    verticalScrollBar()->setSingleStep(1);
    int total = 0;
    for (const Column &c : m_columns)
        total += c.width;
    horizontalScrollBar()->setRange(0, qMax(0, total - viewport()->width()));
    horizontalScrollBar()->setPageStep(qMax(1, viewport()->width()));
    horizontalScrollBar()->setSingleStep(rh);
    m_scrollPosition = qBound(0, m_scrollPosition, verticalScrollBar()->maximum());
    m_scrollX = qBound(0, m_scrollX, horizontalScrollBar()->maximum());
    verticalScrollBar()->setValue(m_scrollPosition);
    horizontalScrollBar()->setValue(m_scrollX);
    m_updatingScrollBars = false;
}

void Listbox::scrollContentsBy(int, int)
{
    if (m_updatingScrollBars)
        return;
    m_scrollPosition = verticalScrollBar()->value();
    m_scrollX = horizontalScrollBar()->value();
    if (m_editor)
        finishEditing(true);
    Invalidate();
}

int Listbox::RowFromXY(int x, int y) const
{
    if (y < HeaderHeight() || x < 0 || x >= viewport()->width() || y >= viewport()->height())
        return -1;
    const int row = (y - HeaderHeight()) / qMax(1, RowHeight()) + m_scrollPosition;
    return row < ListCount() ? row : -1;
}

int Listbox::ColumnFromXY(int x, int y) const
{
    if (x < 0 || y < 0 || x >= viewport()->width() || y >= viewport()->height())
        return -1;
    int left = -m_scrollX;
    for (int c = 0; c < ColumnCount(); ++c) {
        const int width = m_columns[static_cast<size_t>(c)].width;
        if (x >= left && x < left + width)
            return c;
        left += width;
    }
    return -1;
}

void Listbox::InvalidateCell(int row, int column)
{
    // Rows and columns outside are harmless here: a repaint of nothing.
    if (row >= 0 && (row < m_scrollPosition || row > m_scrollPosition + visibleRows()))
        return;
    const int rh = RowHeight();
    QRect area = viewport()->rect();
    if (row >= 0)
        area = QRect(0, HeaderHeight() + (row - m_scrollPosition) * rh, viewport()->width(), rh);
    if (column >= 0 && column < ColumnCount()) {
        int left = -m_scrollX;
        for (int c = 0; c < column; ++c)
            left += m_columns[static_cast<size_t>(c)].width;
        area.setLeft(left);
        area.setWidth(m_columns[static_cast<size_t>(column)].width);
    }
    viewport()->update(area);
}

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
    int left = -m_scrollX;
    for (int c = 0; c < ColumnCount(); ++c) {
        const Column &col = m_columns[static_cast<size_t>(c)];
        const int room = c == m_sortedColumn ? 14 : 0;
        painter.setPen(QColor(0x33, 0x33, 0x33));
        const QString text = metrics.elidedText(col.heading, Qt::ElideRight, col.width - 10 - room);
        painter.drawText(QRectF(left + 5, 0, col.width - 10 - room, h), Qt::AlignVCenter | Qt::AlignLeft, text);
        if (c == m_sortedColumn) {
            const int cx = left + col.width - 11;
            const int cy = h / 2;
            QPolygon arrow;
            if (col.sortDirection >= 0)
                arrow << QPoint(cx - 4, cy + 2) << QPoint(cx + 4, cy + 2) << QPoint(cx, cy - 3);
            else
                arrow << QPoint(cx - 4, cy - 2) << QPoint(cx + 4, cy - 2) << QPoint(cx, cy + 3);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0x55, 0x55, 0x55));
            painter.setRenderHint(QPainter::Antialiasing);
            painter.drawPolygon(arrow);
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
    const int rh = qMax(1, RowHeight());
    const int top = HeaderHeight();
    painter.fillRect(area, palette().color(QPalette::Base));
    const QFont font = Font(m_fontName, m_fontSize);
    const QFontMetricsF metrics(font);
    const bool focused = hasFocus() || (m_editor && m_editor->hasFocus());
    const QPalette::ColorGroup group = focused && isActiveWindow() ? QPalette::Active : QPalette::Inactive;
    const QColor highlight = palette().color(group, QPalette::Highlight);
    const QColor highlightedText = palette().color(group, QPalette::HighlightedText);
    const QColor text = palette().color(QPalette::Text);

    const int firstVisible = qMax(0, (area.top() - top) / rh);
    for (int i = firstVisible; top + i * rh < qMin(height, area.bottom() + 1); ++i) {
        const int row = m_scrollPosition + i;
        const int y = top + i * rh;
        const bool exists = row < ListCount();
        const bool selected = exists && m_rows[static_cast<size_t>(row)].selected;
        int left = -m_scrollX;
        for (int c = 0; c < ColumnCount(); ++c) {
            const int w = m_columns[static_cast<size_t>(c)].width;
            const int cellLeft = left;
            left += w;
            if (cellLeft + w <= area.left() || cellLeft > area.right() || w <= 0)
                continue;
            painter.save();
            painter.setClipRect(QRect(cellLeft, y, w, rh).intersected(QRect(0, top, width, height - top)));
            painter.translate(cellLeft, y);
            Graphics g(painter, w, rh, nullptr, m_fontName, m_fontSize, font);
            if (!CellBackgroundPaint(g, row, c) && selected)
                painter.fillRect(0, 0, w, rh, highlight);
            if (exists) {
                int x = TextInset;
                if (c == 0 && m_hierarchical) {
                    const Row &r = m_rows[static_cast<size_t>(row)];
                    x += indentOf(row) - FolderIndent + 2;
                    if (r.folder) {
                        const int cx = x + 5;
                        const int cy = rh / 2;
                        QPolygon triangle;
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
                const int type = CellType(row, c) != TypeDefault ? CellType(row, c) : m_columns[static_cast<size_t>(c)].type;
                if (type == TypeCheckbox) {
                    // The style's own check box, so a list's boxes look like the window's check boxes.
                    QStyleOptionButton option;
                    option.initFrom(this);
                    option.rect = QRect(x, (rh - CheckboxSize) / 2, CheckboxSize, CheckboxSize);
                    const int state = CellState(row, c);
                    option.state |= state == 1 ? QStyle::State_On : state == 2 ? QStyle::State_NoChange : QStyle::State_Off;
                    option.state &= ~QStyle::State_HasFocus;
                    style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, this);
                    x += CheckboxSize + 4;
                }
                g.setForeColor(selected ? highlightedText : text);
                const int baseline = qRound((rh - metrics.height()) / 2 + metrics.ascent());
                if (!CellTextPaint(g, row, c, x, baseline)) {
                    painter.setFont(g.font());
                    painter.setPen(g.ForeColor());
                    const QString shown = metrics.elidedText(Cell(row, c), m_columns[static_cast<size_t>(c)].elide, qMax(0, w - x - TextInset));
                    painter.drawText(QPointF(x, baseline), shown);
                }
            }
            painter.restore();
        }
    }
    if (m_hasHeading)
        paintHeading(painter, width);
}

void Listbox::paintColumn(QPainter &painter, int column, int headerHeight)
{
    checkColumn(column);
    int left = 0;
    for (int c = 0; c < column; ++c)
        left += m_columns[static_cast<size_t>(c)].width;
    painter.save();
    painter.translate(-(left - m_scrollX), headerHeight);
    paintList(painter, QRect(left - m_scrollX, 0, m_columns[static_cast<size_t>(column)].width, viewport()->height()));
    painter.restore();
}

void Listbox::paintEvent(QPaintEvent *event)
{
    applyScrollBars();
    QPainter painter(viewport());
    paintList(painter, event->rect());
}

// ----- input -----

void Listbox::handlePress(QMouseEvent *event)
{
    const EventModifiers held(event->modifiers());
    const QPoint at = event->position().toPoint();
    const int x = at.x();
    const int y = at.y();
    m_pressed = true;
    m_pressAt = at;
    m_pressRow = -1;
    if (m_editor)
        finishEditing(true);
    setFocus(Qt::MouseFocusReason);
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
        if (row < 0 && m_selCount > 0 && !commandKey() && !shiftKey()) {
            clearSelection();
            Invalidate();
            selectionChanged();
        }
        return;
    }
    int cellLeft = -m_scrollX;
    for (int c = 0; c < column; ++c)
        cellLeft += m_columns[static_cast<size_t>(c)].width;
    const int cx = x - cellLeft;
    const int cy = y - HeaderHeight() - (row - m_scrollPosition) * RowHeight();
    const int indent = column == 0 ? indentOf(row) : 0;
    if (column == 0 && m_hierarchical && RowIsFolder(row) && cx >= indent - FolderIndent && cx < indent) {
        setExpanded(row, !Expanded(row));
        return;
    }
    if (CellClick(row, column, cx, cy))
        return;
    const bool wasSelected = Selected(row);
    const bool wasOnlySelection = wasSelected && m_selCount == 1;
    if (m_selectionType == 1 && commandKey()) {
        setSelected(row, !wasSelected);
        m_anchor = row;
    } else if (m_selectionType == 1 && shiftKey() && m_anchor >= 0 && m_anchor < ListCount()) {
        const int from = qMin(m_anchor, row);
        const int to = qMax(m_anchor, row);
        clearSelection();
        for (int r = from; r <= to; ++r)
            m_rows[static_cast<size_t>(r)].selected = true;
        m_selCount = to - from + 1;
        Invalidate();
        selectionChanged();
    } else if (!wasOnlySelection && !(wasSelected && m_enableDrag)) {
        setListIndex(row);
    }
    m_pressRow = row;
    const int type = CellType(row, column) != TypeDefault ? CellType(row, column) : ColumnType(column);
    if (type == TypeCheckbox && cx >= indent + TextInset - 2 && cx < indent + TextInset + CheckboxSize + 2) {
        setCellState(row, column, CellState(row, column) == 1 ? 0 : 1);
        CellAction(row, column);
    } else if (type == TypeEditable && wasOnlySelection && event->type() != QEvent::MouseButtonDblClick) {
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
    if (m_pressed && m_enableDrag && m_pressRow >= 0
        && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance()) {
        m_pressed = false;
        DragItem item;
        QStringList texts;
        for (int r = 0; r < ListCount(); ++r)
            if (m_rows[static_cast<size_t>(r)].selected) {
                item.addText(Cell(r, 0));
                texts << Cell(r, 0);
            }
        if (!DragRow(item, m_pressRow))
            return;
        auto *data = new QMimeData;
        data->setText(texts.join(QLatin1Char('\n')));
        QDrag drag(this); // QDrag takes the mime data
        drag.setMimeData(data);
        if (!item.dragPicture().isNull()) {
            drag.setPixmap(QPixmap::fromImage(item.dragPicture()));
            drag.setHotSpot(item.dragHotSpot());
        }
        drag.exec(Qt::CopyAction | Qt::MoveAction);
    }
}

void Listbox::mouseReleaseEvent(QMouseEvent *event)
{
    const EventModifiers held(event->modifiers());
    const QPoint at = event->position().toPoint();
    m_tracking = false;
    m_pressed = false;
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
    const int dx = rows(event->angleDelta().x());
    const int dy = rows(event->angleDelta().y());
    if (MouseWheel(at.x(), at.y(), dx, dy)) {
        event->accept();
        return;
    }
    if (dy != 0)
        setScrollPosition(m_scrollPosition + dy);
    if (dx != 0)
        setScrollPositionX(m_scrollX + dx * RowHeight());
    event->accept();
}

void Listbox::moveSelection(int to, bool extend)
{
    if (ListCount() == 0)
        return;
    to = qBound(0, to, ListCount() - 1);
    if (extend && m_selectionType == 1 && m_anchor >= 0 && m_anchor < ListCount()) {
        clearSelection();
        for (int r = qMin(m_anchor, to); r <= qMax(m_anchor, to); ++r)
            m_rows[static_cast<size_t>(r)].selected = true;
        m_selCount = qAbs(to - m_anchor) + 1;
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
        current = m_anchor == current ? last : current;
    }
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
    m_dragItem = DragItem(*event->mimeData());
    event->acceptProposedAction();
}

void Listbox::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint at = event->position().toPoint();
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
    DropObject(item, static_cast<int>(event->proposedAction()));
    event->acceptProposedAction();
}

} // namespace platform

// The list box: its columns, rows and cells, selection, folders and scrolling geometry.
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

Listbox::Listbox(QWidget *parent) : QAbstractScrollArea(parent), Control(this)
{
    setFocusPolicy(Qt::StrongFocus);
    // Move events then arrive with no button held as well.
    viewport()->setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setFrameShape(QFrame::StyledPanel);
    // A list has at least one column from the start; setColumnCount keeps it so.
    setColumnCount(1);
    updateScrollBars();
}

Listbox::~Listbox() = default;

// ----- checks -----

void Listbox::checkRow(int row) const
{
    // Callers index m_rows straight after this check, so outOfBounds must not return. The same
    // holds for checkColumn.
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
    // A row may hold fewer cells than the list has columns; it grows when a cell further right is
    // first written. The reference returned lasts only until the row's cells or m_rows change
    // size.
    if (cells.size() <= static_cast<size_t>(column))
        cells.resize(static_cast<size_t>(column) + 1);
    return cells[static_cast<size_t>(column)];
}

const Listbox::CellData *Listbox::cellIfAny(int row, int column) const
{
    checkCell(row, column);
    const auto &cells = m_rows[static_cast<size_t>(row)].cells;
    // Null stands for a cell that was not yet stored. The readers turn it into a default value, so
    // reading does not make rows grow.
    return static_cast<size_t>(column) < cells.size() ? &cells[static_cast<size_t>(column)] : nullptr;
}

// ----- columns -----

void Listbox::setColumnCount(int count)
{
    // Rows are not touched: the cells of a dropped column stay stored and show again if the count
    // grows back.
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
    // The width is also written as the column's spec, so the next layoutColumns keeps it instead
    // of going back to the old percentage or share. The minimum and maximum are not applied here.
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
    // The present width stays as it is; layoutColumns applies the limit when it next runs.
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
    // Parts are matched to columns by position. With "80,25%" and three columns the third gets an
    // empty spec and so shares the room left; parts beyond the last column are ignored.
    const QStringList parts = widths.split(QLatin1Char(','));
    for (size_t i = 0; i < m_columns.size(); ++i)
        m_columns[i].widthSpec = i < static_cast<size_t>(parts.size()) ? parts[static_cast<qsizetype>(i)].trimmed() : QString();
    layoutColumns();
    Invalidate();
}

// Turns the width specs into points. With 400 points of room, "80,25%,*" gives 80 and 100, and the
// third column takes the 220 left. Specs are kept as they are, so the layout can be worked out
// again for another viewport width.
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
            // A negative number parses well but is not a width, so "-1" is sent to the sharing
            // columns.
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
        // Sharing columns get at least 16 points even when the fixed ones have used up the room,
        // so the total can exceed the viewport and the list then scrolls sideways. The division
        // drops the remainder: 100 points over three columns give 33 each.
        const int share = qMax(16, (room - used) / static_cast<int>(sharing.size()));
        for (size_t i : sharing)
            m_columns[i].width = share;
    }
    // Limits come after the sharing and what they add or take is not shared out again. The maximum
    // is applied last, so it wins over a larger minimum; a maximum of 0 means no limit.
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
    // Any negative column means that no column is sorted, stored as -1.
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
    // Only stores the row and notes its index in m_lastIndex; the callers bring scroll bars,
    // repaint and anchor up to date. A row gets at least one cell, even from an empty list of
    // texts.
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
    // While setExpanded runs ExpandRow, m_insertAt holds the place for new rows. Stepping it after
    // each row keeps them in the order added: under a folder at row 4 the first goes to 5, the
    // second to 6.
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
    // Meant for large fills: room is reserved once, the texts are moved out of the list passed in,
    // and bars and repaint are asked for once at the end. The rows go to the end of the list,
    // whatever m_insertAt says.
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
    // A row equal to ListCount() is allowed and appends.
    if (row < 0 || row > ListCount())
        outOfBounds("Row", row);
    insertRow(row, {text}, false, qMax(0, indentation));
    // The anchor's row moved down by one, so its number follows it.
    if (m_anchor >= row)
        ++m_anchor;
    updateScrollBars();
    Invalidate();
}

// Removes a run of rows, which the caller has already checked to lie within the list.
void Listbox::removeRows(int from, int count)
{
    if (count <= 0)
        return;
    bool hadSelected = false;
    // Selected rows are taken off m_selCount while they still exist; ListIndex relies on that
    // count to know whether anything is selected.
    for (int i = from; i < from + count; ++i)
        if (m_rows[static_cast<size_t>(i)].selected) {
            hadSelected = true;
            --m_selCount;
        }
    m_rows.erase(m_rows.begin() + from, m_rows.begin() + from + count);
    // Rows from here on are gone or have a new number, so an editor on one of them has lost its
    // row.
    if (m_editRow >= from)
        finishEditing(false);
    m_lastIndex = qMin(m_lastIndex, ListCount() - 1);
    updateScrollBars();
    Invalidate();
    // Change is raised last, once the rows are gone and the count is right, because a handler may
    // read the list.
    if (hadSelected)
        selectionChanged();
}

void Listbox::RemoveRow(int row)
{
    checkRow(row);
    int count = 1;
    const int depth = m_rows[static_cast<size_t>(row)].depth;
    // The rows beneath a folder are those that follow it with a greater depth. For depths 0, 1, 2,
    // 1, 0, removing the first row takes four and leaves the last.
    while (row + count < ListCount() && m_rows[static_cast<size_t>(row + count)].depth > depth)
        ++count;
    removeRows(row, count);
}

void Listbox::DeleteAllRows()
{
    // Editing ends while the edited row still exists.
    finishEditing(false);
    // Read before the count is reset, so that Change is raised only if a selection was really
    // lost.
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
    // Row and column both -1 ask for the whole list: cells joined by tabs, rows by line feeds,
    // with none after the last row. A single -1 falls through to the range check.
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
    // Lets a reference be returned for a cell not stored. The reference spares a copy, but must
    // not be kept across a change to the rows.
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
    // Only state 1 counts as checked; any other state, such as 2, reads as unchecked.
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
    // The count spares a scan of the rows when nothing is selected. With several rows selected the
    // topmost is the answer.
    if (m_selCount == 0)
        return -1;
    for (int r = 0; r < ListCount(); ++r)
        if (m_rows[static_cast<size_t>(r)].selected)
            return r;
    return -1;
}

void Listbox::clearSelection()
{
    // Neither repaints nor raises Change; that is left to the caller, which may go on to select
    // another row.
    for (Row &row : m_rows)
        row.selected = false;
    m_selCount = 0;
}

void Listbox::setListIndex(int row)
{
    if (row < -1 || row >= ListCount())
        outOfBounds("Row", row);
    // The count is compared too: with rows 2 and 5 selected ListIndex is already 2, yet setting 2
    // must still deselect row 5.
    if (row == ListIndex() && m_selCount == (row < 0 ? 0 : 1))
        return;
    clearSelection();
    // Scrolling moves just far enough. With visibleRows() at 10 and the list at the top, row 9
    // scrolls to 1, so rows 1 to 9 fill the nine places counted as fully in view.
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
    // No change means no Change event, and it keeps m_selCount from counting a row twice.
    if (r.selected == selected)
        return;
    // With selection type 0 one row at most stays selected. This must come before the count is
    // changed below, since clearSelection sets it to 0.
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
    // Set before ExpandRow or CollapseRow runs, so that Expanded already gives the new answer
    // there.
    r.expanded = expanded;
    if (expanded) {
        // Rows added while the folder expands go beneath it, one level deeper.
        const int savedAt = m_insertAt;
        // Saved and put back, so a folder expanded while another one is being filled does not
        // disturb the outer one's place.
        const int savedDepth = m_insertDepth;
        m_insertAt = row + 1;
        // The depth is read before ExpandRow: rows added there can move the storage of m_rows,
        // after which r must not be used.
        m_insertDepth = r.depth + 1;
        ExpandRow(row);
        m_insertAt = savedAt;
        m_insertDepth = savedDepth;
    } else {
        const int depth = r.depth;
        int count = 0;
        while (row + 1 + count < ListCount() && m_rows[static_cast<size_t>(row + 1 + count)].depth > depth)
            ++count;
        // Runs while the rows beneath are still in the list. They are then deleted, not hidden, so
        // expanding the folder again has to add them anew; if one was selected, removeRows raises
        // Change.
        CollapseRow(row);
        removeRows(row + 1, count);
    }
    updateScrollBars();
    Invalidate();
}

int Listbox::indentOf(int row) const
{
    // A row outside the list has no indent here, instead of being an error.
    if (!m_hierarchical || row < 0 || row >= ListCount())
        return 0;
    // Depth 0 is indented by one step as well, so each row of a hierarchical list starts at least
    // one FolderIndent in.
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
    // Without a set height the font decides, with 4 points added and 18 as the least: a font 15.2
    // high gives 16 + 4 = 20, one 12 high gives 18.
    return qMax(18, qCeil(QFontMetricsF(Font(m_fontName, m_fontSize)).height()) + 4);
}

int Listbox::visibleRows() const
{
    const int rh = RowHeight();
    // Rounds up, so a row cut off at the bottom counts: 185 points below the heading with rows of
    // 20 give 10. Scroll limits use the rows that fit whole, here 9.
    return rh > 0 ? qMax(0, (viewport()->height() - HeaderHeight() + rh - 1) / rh) : 0;
}

void Listbox::setScrollPosition(int row)
{
    // The list stops scrolling when its last row is fully in view: 100 rows with 9 fitting give 91
    // as the last position.
    const int last = qMax(0, ListCount() - qMax(1, (viewport()->height() - HeaderHeight()) / qMax(1, RowHeight())));
    row = qBound(0, row, last);
    if (row == m_scrollPosition)
        return;
    m_scrollPosition = row;
    // Setting the bar calls scrollContentsBy, which this flag turns back; otherwise it would copy
    // the bar's value over m_scrollPosition, and the bar's range may still be waiting for
    // applyScrollBars.
    m_updatingScrollBars = true;
    verticalScrollBar()->setValue(row);
    m_updatingScrollBars = false;
    // The editor was placed for the old position, so editing ends once the rows move.
    if (m_editor)
        finishEditing(true);
    Invalidate();
}

void Listbox::setScrollPositionX(int x)
{
    int total = 0;
    for (const Column &c : m_columns)
        total += c.width;
    // When the columns fit the viewport the upper limit is 0, so the list stays at the left edge.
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
    // A call already waiting will do the work; marking the bars dirty is enough.
    if (m_scrollBarsQueued)
        return;
    m_scrollBarsQueued = true;
    // With this list as the call's context, Qt drops the call if the list is destroyed first.
    QMetaObject::invokeMethod(this, [this] {
        m_scrollBarsQueued = false;
        applyScrollBars();
    }, Qt::QueuedConnection);
}

void Listbox::applyScrollBars()
{
    // The queued call may come after the bars were already set up, and then has nothing to do.
    if (!m_scrollBarsDirty)
        return;
    m_scrollBarsDirty = false;
    // Changing a range or value below can call scrollContentsBy, which must not take over
    // half-updated bar values.
    m_updatingScrollBars = true;
    // The policies are set before the viewport is measured, since showing or hiding a bar can
    // change its size.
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
    // Ranges are set first, then the positions are fitted into them: after rows were removed,
    // position 91 with a new maximum of 40 becomes 40.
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
    // Reached when the bars were moved from outside these methods, so here the bars lead and the
    // stored positions follow. The contents are repainted, not shifted.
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
    // With a heading of 20, rows of 18 and row 5 at the top, y 60 gives 40 / 18 = 2, so row 7.
    const int row = (y - HeaderHeight()) / qMax(1, RowHeight()) + m_scrollPosition;
    // The empty space below the last row belongs to no row.
    return row < ListCount() ? row : -1;
}

int Listbox::ColumnFromXY(int x, int y) const
{
    if (x < 0 || y < 0 || x >= viewport()->width() || y >= viewport()->height())
        return -1;
    // Columns are walked from the scrolled left edge. Scrolled by 30, widths of 80 and 100 span
    // -30 to 50 and 50 to 150, so x 60 is in column 1. Points in the heading get a column too,
    // unlike in RowFromXY.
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
    // A negative row leaves the area at full height, heading included, so (-1, column) repaints a
    // whole column; a negative column keeps the full width of the row.
    QRect area = viewport()->rect();
    if (row >= 0)
        area = QRect(0, HeaderHeight() + (row - m_scrollPosition) * rh, viewport()->width(), rh);
    if (column >= 0 && column < ColumnCount()) {
        int left = -m_scrollX;
        for (int c = 0; c < column; ++c)
            left += m_columns[static_cast<size_t>(c)].width;
        // setLeft keeps the right edge and so changes the width; the width has to be set after it.
        area.setLeft(left);
        area.setWidth(m_columns[static_cast<size_t>(column)].width);
    }
    viewport()->update(area);
}

} // namespace platform

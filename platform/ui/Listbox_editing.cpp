// The list box: in-place cell editing, sorting, and the events it raises for its owner.
#include "Listbox.h"
#include "ListboxParts.h"

#include "Events.h"
#include "Keys.h"

#include <platform/Fonts.h>
#include <platform/RuntimeException.h>

#include <QApplication>
#include <QHash>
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

namespace {

// Each text's place among the distinct case-folded texts (0 the first): equal ranks are equal texts
// ignoring case, and ranks order as the folded texts do. The folded texts share one buffer and are
// sorted once each, so a sort of many rows with few distinct texts compares numbers only.
std::vector<quint32> foldedRanks(const std::vector<const QString *> &texts)
{
    QString pool;
    pool.reserve(qsizetype(texts.size()) * 16);
    std::vector<std::pair<qsizetype, qsizetype>> spans(texts.size()); // start, length in pool
    for (size_t i = 0; i < texts.size(); ++i) {
        const QString &text = *texts[i];
        const qsizetype start = pool.size();
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            // The same as toCaseFolded for ASCII, without a string per row.
            for (const QChar c : text)
                pool.append(c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + 32) : c);
        } else {
            pool.append(text.toCaseFolded());
        }
        spans[i] = {start, pool.size() - start};
    }
    const QStringView all(pool);
    auto view = [&](size_t i) { return all.mid(spans[i].first, spans[i].second); };
    QHash<QStringView, quint32> distinctIndex;
    distinctIndex.reserve(qsizetype(std::min<size_t>(texts.size(), 1 << 16)));
    std::vector<size_t> distinct; // the first text of each distinct value
    std::vector<quint32> ranks(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        const QStringView key = view(i);
        const auto found = distinctIndex.constFind(key);
        if (found != distinctIndex.constEnd()) {
            ranks[i] = found.value();
        } else {
            ranks[i] = quint32(distinct.size());
            distinctIndex.insert(key, ranks[i]);
            distinct.push_back(i);
        }
    }
    std::vector<quint32> byText(distinct.size());
    std::iota(byText.begin(), byText.end(), 0u);
    std::sort(byText.begin(), byText.end(),
              [&](quint32 a, quint32 b) { return view(distinct[a]).compare(view(distinct[b]), Qt::CaseSensitive) < 0; });
    std::vector<quint32> rankOf(distinct.size());
    for (size_t r = 0; r < byText.size(); ++r)
        rankOf[byText[r]] = quint32(r);
    for (quint32 &rank : ranks)
        rank = rankOf[rank];
    return ranks;
}

} // namespace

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
    // The keys are made once per sort; the comparisons then touch only them. A descending sort keeps
    // equal rows in their order too, so it reverses the comparison, not the result.
    std::vector<int> order(groups.size());
    std::iota(order.begin(), order.end(), 0);
    std::vector<double> numbers(m_rows.size(), 0.0);
    if (ColumnSortKeys(column, numbers) && numbers.size() == m_rows.size()) {
        std::vector<double> keys(groups.size());
        for (size_t g = 0; g < groups.size(); ++g)
            keys[g] = numbers[static_cast<size_t>(groups[g].first)];
        if (direction < 0)
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(b)] < keys[size_t(a)]; });
        else
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    } else {
        // By the texts ignoring case: their ranks among the distinct folded texts.
        std::vector<const QString *> texts(groups.size());
        for (size_t g = 0; g < groups.size(); ++g)
            texts[g] = &cellText(groups[g].first, column);
        const std::vector<quint32> ranks = foldedRanks(texts);
        auto textOrder = [&](int a, int b) {
            const quint32 ra = ranks[size_t(a)];
            const quint32 rb = ranks[size_t(b)];
            return ra < rb ? -1 : (rb < ra ? 1 : 0);
        };
        if (onCompareRows) {
            // The owner may decide any pair: asked for each comparison.
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                int result = 0;
                if (!CompareRows(groups[size_t(a)].first, groups[size_t(b)].first, column, result))
                    result = textOrder(a, b);
                return direction < 0 ? result > 0 : result < 0;
            });
        } else if (direction < 0) {
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ranks[size_t(b)] < ranks[size_t(a)]; });
        } else {
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return ranks[size_t(a)] < ranks[size_t(b)]; });
        }
    }
    std::vector<Row> sorted;
    sorted.reserve(m_rows.size());
    for (const int g : order) {
        const auto &[first, count] = groups[size_t(g)];
        for (int i = 0; i < count; ++i)
            sorted.push_back(std::move(m_rows[static_cast<size_t>(first + i)]));
    }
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

bool Listbox::ColumnSortKeys(int, std::vector<double> &)
{
    return false;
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

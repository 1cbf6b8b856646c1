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
#include <array>
#include <bit>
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
// ignoring case, and ranks order as the folded texts do. The folded texts share one buffer and each
// distinct one is sorted once, so rows with few distinct texts are then ordered by number alone.
// textAt(i) gives the i-th text; prefetch(i) asks for the texts a little ahead of it.
template <class TextAt, class Prefetch>
std::vector<quint32> foldedRanks(size_t count, TextAt textAt, Prefetch prefetch, quint32 &distinctCount)
{
    QString pool;
    pool.reserve(qsizetype(count) * 16);
    std::vector<std::pair<qsizetype, qsizetype>> spans(count); // start, length in pool
    for (size_t i = 0; i < count; ++i) {
        prefetch(i);
        const QString &text = textAt(i);
        const qsizetype start = pool.size();
        const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (ascii) {
            // What toCaseFolded gives for ASCII, without a string per row.
            pool.resize(start + text.size());
            QChar *out = pool.data() + start;
            for (const QChar c : text)
                *out++ = c.unicode() >= u'A' && c.unicode() <= u'Z' ? QChar(c.unicode() + 32) : c;
        } else {
            pool.append(text.toCaseFolded());
        }
        spans[i] = {start, pool.size() - start};
    }
    const QStringView all(pool);
    auto view = [&](size_t i) { return all.mid(spans[i].first, spans[i].second); };
    QHash<QStringView, quint32> distinctIndex;
    std::vector<size_t> distinct; // the first text of each distinct value
    std::vector<quint32> ranks(count);
    for (size_t i = 0; i < count; ++i) {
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
    distinctCount = quint32(distinct.size());
    return ranks;
}

// The indexes ordered by rank, equal ranks in index order: a counting sort.
std::vector<int> orderByRank(const std::vector<quint32> &ranks, quint32 distinctCount, bool descending)
{
    auto key = [&](quint32 rank) { return descending ? distinctCount - 1 - rank : rank; };
    std::vector<size_t> next(size_t(distinctCount) + 1, 0);
    for (const quint32 rank : ranks)
        ++next[key(rank) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    std::vector<int> order(ranks.size());
    for (size_t i = 0; i < ranks.size(); ++i)
        order[next[key(ranks[i])]++] = int(i);
    return order;
}

// The indexes ordered by key, equal keys in index order: an LSD radix sort over the keys' bits made
// to order as unsigned numbers, a byte a pass, passes in which every key has the same byte skipped.
std::vector<int> orderByNumber(const std::vector<double> &keys, bool descending)
{
    const size_t n = keys.size();
    std::vector<std::pair<quint64, int>> items(n), spare(n);
    for (size_t i = 0; i < n; ++i) {
        const double key = keys[i] == 0 ? 0.0 : keys[i]; // -0 and 0 are one value
        quint64 bits = std::bit_cast<quint64>(key);
        bits = (bits >> 63) != 0 ? ~bits : bits | (quint64(1) << 63);
        items[i] = {descending ? ~bits : bits, int(i)};
    }
    for (int shift = 0; shift < 64; shift += 8) {
        std::array<size_t, 257> next{};
        for (const auto &item : items)
            ++next[((item.first >> shift) & 0xFF) + 1];
        if (std::any_of(next.cbegin() + 1, next.cend(), [n](size_t count) { return count == n; }))
            continue; // every key has this byte: the order stands
        std::partial_sum(next.begin(), next.end(), next.begin());
        for (const auto &item : items)
            spare[next[(item.first >> shift) & 0xFF]++] = item;
        items.swap(spare);
    }
    std::vector<int> order(n);
    for (size_t i = 0; i < n; ++i)
        order[i] = items[i].second;
    return order;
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
    std::vector<double> numbers(m_rows.size(), 0.0);
    if (ColumnSortKeys(column, numbers) && numbers.size() == m_rows.size()) {
        std::vector<double> keys(groups.size());
        for (size_t g = 0; g < groups.size(); ++g)
            keys[g] = numbers[static_cast<size_t>(groups[g].first)];
        order = orderByNumber(keys, direction < 0);
    } else {
        // By the texts ignoring case: their ranks among the distinct folded texts.
        quint32 distinctCount = 0;
        const std::vector<quint32> ranks = foldedRanks(
            groups.size(), [&](size_t g) -> const QString & { return cellText(groups[g].first, column); },
            [&](size_t g) { prefetchCellText(groups[g].first, column); }, distinctCount);
        if (onCompareRows) {
            // The owner may decide any pair: asked for each comparison.
            std::iota(order.begin(), order.end(), 0);
            std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
                int result = 0;
                if (!CompareRows(groups[size_t(a)].first, groups[size_t(b)].first, column, result)) {
                    const quint32 ra = ranks[size_t(a)];
                    const quint32 rb = ranks[size_t(b)];
                    result = ra < rb ? -1 : (rb < ra ? 1 : 0);
                }
                return direction < 0 ? result > 0 : result < 0;
            });
        } else {
            order = orderByRank(ranks, distinctCount, direction < 0);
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

void Listbox::prefetchCellText(int row, int column) const
{
    // Two steps: a text's header well ahead, then its characters (read through that header) nearer.
    constexpr int far = 16;
    constexpr int near = 8;
    if (row + far < ListCount())
        if (const CellData *data = cellIfAny(row + far, column))
            __builtin_prefetch(data);
    if (row + near < ListCount())
        if (const CellData *data = cellIfAny(row + near, column))
            __builtin_prefetch(data->text.constData());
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

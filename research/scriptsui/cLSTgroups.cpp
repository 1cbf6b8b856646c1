#include "cLSTgroups.h"

#include <platform/Thread.h>
#include <platform/ui/Graphics.h>

#include <QFontMetrics>

namespace {

const QString kGroupTag = QStringLiteral("<group>");

} // namespace

const QColor cLSTgroups::kBelowRows{0xE8, 0xEF, 0xFA};
const QColor cLSTgroups::kGroupRow{0xCD, 0xDC, 0xF3};
const QColor cLSTgroups::kMultiSelection{0x38, 0x75, 0xD7};
const QColor cLSTgroups::kColumnLine{0xD9, 0xD9, 0xD9};

void cSelectedGroups::AddRowInfo(const QVariant &value)
{
    RowInfo.append(value.toLongLong());
    ++MyCount;
}

cLSTgroups::cLSTgroups(QWidget *parent) : MegaListbox(parent)
{
    setColumnCount(1);
    setHierarchical(true);
    setDefaultRowHeight(kDefaultRowHeight);
    setSelectionType(0);
    setUp();
}

void cLSTgroups::setUp()
{
    if (m_setUp)
        return;
    m_setUp = true;
    CheckedRows.clear();
    setTextSize(0);
    setTextFont(QStringLiteral("smallSystem"));
    setColumnType(0, TypeCheckbox);
}

void cLSTgroups::Open()
{
    setUp();
    MegaListbox::Open();
}

void cLSTgroups::AddGroup(const QString &name)
{
    AddFolder({name});
    setCellTag(LastIndex(), 0, kGroupTag);
}

bool cLSTgroups::IsGroup(int row) const
{
    return row >= 0 && row < ListCount() && CellTag(row, 0).toString() == kGroupTag;
}

int cLSTgroups::GetGroupForRow(int row) const
{
    for (int r = qMin(row, ListCount() - 1); r >= 0; --r) {
        if (IsGroup(r))
            return r;
    }
    return -1;
}

qint64 cLSTgroups::idOf(int row) const
{
    return CellTag(row, 0).toLongLong();
}

bool cLSTgroups::isChecked(qint64 id) const
{
    for (const cSelectedGroups &record : CheckedRows) {
        if (record.HasValue(id))
            return true;
    }
    return false;
}

bool cLSTgroups::preventClick(int row, int column)
{
    return onPreventClick && onPreventClick(row, column);
}

void cLSTgroups::CellAction(int row, int column)
{
    if (preventClick(row, column)) {
        setCellState(row, column, 0);
        return;
    }
    DoCellAction(row);
    MegaListbox::CellAction(row, column);
}

void cLSTgroups::DoubleClick()
{
    MegaListbox::DoubleClick();
    const int row = ListIndex();
    if (row < 0)
        return;
    if (preventClick(row, 0)) {
        setCellState(row, 0, 0);
        return;
    }
    setCellState(row, 0, CellState(row, 0) == 1 ? 0 : 1);
    DoCellAction(row);
    MegaListbox::CellAction(row, 0);
}

void cLSTgroups::DoCellAction(int row)
{
    if (IsGroup(row)) {
        const bool checked = CellState(row, 0) == 1;
        if (checked)
            setExpanded(row, true);
        else
            CheckedRows.remove(Cell(row, 0));
        for (int r = row + 1; r < ListCount() && !IsGroup(r); ++r)
            setCellState(r, 0, checked ? 1 : 0);
        TrackSelectedRows(row);
        return;
    }
    const int group = GetGroupForRow(row);
    if (group >= 0)
        TrackSelectedRows(group);
}

void cLSTgroups::TrackSelectedRows(int groupRow)
{
    cSelectedGroups record;
    bool uncheckedSeen = false;
    for (int r = groupRow + 1; r < ListCount() && !IsGroup(r); ++r) {
        if (CellState(r, 0) == 1)
            record.AddRowInfo(CellTag(r, 0));
        else
            uncheckedSeen = true;
    }
    setCellState(groupRow, 0, record.Count() < 0 ? 0 : (uncheckedSeen ? 2 : 1));
    CheckedRows.insert(Cell(groupRow, 0), record);
}

void cLSTgroups::TrackAllSelectedRows()
{
    for (int r = ListCount() - 1; r >= 0; --r) {
        if (IsGroup(r))
            TrackSelectedRows(r);
    }
}

QList<qint64> cLSTgroups::GetAllSelectedIds() const
{
    QList<qint64> ids;
    for (const cSelectedGroups &record : CheckedRows) {
        for (int i = 0; i <= record.Count(); ++i)
            ids << record.GetRowInfo(i);
    }
    return ids;
}

void cLSTgroups::SelectRows(const QList<qint64> &ids)
{
    for (const qint64 id : ids) {
        for (int r = 0; r < ListCount(); ++r) {
            if (IsGroup(r) || idOf(r) != id)
                continue;
            setCellState(r, 0, 1);
            const int group = GetGroupForRow(r);
            if (group >= 0 && CellState(group, 0) == 0)
                setCellState(group, 0, 1);
        }
    }
    // Every group is counted again; a collapsed one has no rows, so its record becomes empty.
    TrackAllSelectedRows();
}

void cLSTgroups::SelectSearchEngine(const QString &name)
{
    SelectAll(0, false);
    CheckedRows.clear();
    for (int r = 0; r < ListCount(); ++r) {
        if (IsGroup(r) && Cell(r, 0) == name) {
            setCellState(r, 0, 1);
            DoCellAction(r);
            break;
        }
    }
    TrackAllSelectedRows();
}

int cLSTgroups::CountSelected() const
{
    int count = 0;
    for (int r = 0; r < ListCount(); ++r) {
        if (!IsGroup(r) && CellState(r, 0) == 1)
            ++count;
    }
    return count;
}

void cLSTgroups::ExpandRow(int row)
{
    if (onExpandRow)
        onExpandRow(row, CellState(row, 0) == 1);
    MegaListbox::ExpandRow(row);
    const auto found = CheckedRows.constFind(Cell(row, 0));
    if (found != CheckedRows.constEnd()) {
        for (int r = row + 1; r < ListCount() && !IsGroup(r); ++r) {
            if (found->HasValue(idOf(r)))
                setCellState(r, 0, 1);
        }
    }
    setScrollBarVertical(ScrollBarVertical());
}

void cLSTgroups::CollapseRow(int row)
{
    MegaListbox::CollapseRow(row);
    setScrollBarVertical(ScrollBarVertical());
}

bool cLSTgroups::CellBackgroundPaint(platform::Graphics &g, int row, int column)
{
    MegaListbox::CellBackgroundPaint(g, row, column);
    const int w = g.Width();
    const int h = g.Height();
    if (row >= ListCount()) {
        g.setForeColor(kBelowRows);
        g.FillRect(0, 0, w, h);
    } else if (Selected(row)) {
        if (HasFocus && SelCount() > 1) {
            g.setForeColor(Qt::white);
            g.FillRect(0, 0, w, h);
            g.setForeColor(kMultiSelection);
            g.FillRect(0, 1, w, h - 1);
            return true;
        }
    } else if (IsGroup(row)) {
        g.setForeColor(kGroupRow);
        const int x = column == 0 ? 1 : 0;
        const int y = row == 0 ? 0 : 1;
        g.FillRect(x, y, w - x, h - y);
    } else {
        g.setForeColor(kBelowRows);
        g.FillRect(1, 0, w - 1, h);
        if (column == 0) {
            g.setForeColor(kGroupRow);
            g.FillRect(1, 0, 20, h);
        }
    }
    if (ListCount() > 0) {
        g.setForeColor(kColumnLine);
        const int x = ColumnWidthActual(column) - 1;
        g.DrawLine(x, 0, x, h);
    }
    return false;
}

bool cLSTgroups::CellTextPaint(platform::Graphics &g, int row, int column, int x, int y)
{
    if (row < ListCount() && IsGroup(row)) {
        // A light copy of the group's name one pixel below the list's own drawing of it: an engraved look.
        g.setBold(true);
        g.setTextSize(13);
        g.setForeColor(Selected(row) ? QColor(Qt::black) : QColor(Qt::white));
        const int baseline = (DefaultRowHeight() - g.TextHeight()) / 2 + g.TextAscent() + 1;
        QString text = Cell(row, 0);
        const int room = ColumnWidthActual(0) - 4 - x;
        text = g.painter().fontMetrics().elidedText(text, Qt::ElideRight, qMax(0, room));
        g.DrawString(text, x, baseline);
        g.setForeColor(Selected(row) ? QColor(Qt::white) : QColor(Qt::black));
    }
    return MegaListbox::CellTextPaint(g, row, column, x, y);
}

#pragma once

#include <platform/Dictionary.h>
#include <ui/MegaListbox.h>

#include <QList>
#include <QMap>

#include <functional>

// The checked engine ids of one group, in row order.
class cSelectedGroups
{
public:
    void AddRowInfo(const QVariant &value);
    qint64 GetRowInfo(int index) const { return RowInfo.value(index); }
    // The index of the last id, -1 when there is none (not the number of ids).
    int Count() const { return MyCount; }
    bool HasValue(qint64 id) const { return RowInfo.contains(id); }

private:
    QList<qint64> RowInfo;
    int MyCount = -1;
};

// The engine selection list: one collapsible group row per country (cell tag "<group>") with its
// engines as child rows (cell tag: the engine id), a check box in front of every row. A group's box
// checks or unchecks its engines and shows checked, unchecked or mixed. The list remembers each
// group's checked engines also while it is collapsed.
//
// The owner fills it: AddGroup for each country, and the engine rows of a group in onExpandRow. The
// seam for the keyword-research and backlink windows: AddGroup, onExpandRow, onPreventClick,
// onCellAction (after a change was applied), GetAllSelectedIds, SelectRows, SelectSearchEngine.
class cLSTgroups : public MegaListbox
{
    Q_OBJECT

public:
    static constexpr int kDefaultRowHeight = 22;
    static const QColor kBelowRows;    // #E8EFFA, also the engine rows
    static const QColor kGroupRow;     // #CDDCF3, also the engine rows' strip
    static const QColor kMultiSelection; // #3875D7
    static const QColor kColumnLine;   // #D9D9D9

    explicit cLSTgroups(QWidget *parent = nullptr);

    void AddGroup(const QString &name);
    bool IsGroup(int row) const;
    int GetGroupForRow(int row) const;
    int CheckboxValue(int row, int column) const { return CellState(row, column); }
    void setCheckboxValue(int row, int column, int state) { setCellState(row, column, state); }
    bool isChecked(qint64 id) const;
    void TrackSelectedRows(int groupRow);
    void TrackAllSelectedRows();
    // Group by group in the groups' text order, within a group in row order; collapsed groups give
    // their remembered ids.
    QList<qint64> GetAllSelectedIds() const;
    void SelectRows(const QList<qint64> &ids);
    void SelectSearchEngine(const QString &name);
    int CountSelected() const;

    // Owner events. onExpandRow(row, group checked) adds the group's engine rows; onPreventClick
    // answering true undoes a user's change; the base's onCellAction follows an applied change; the
    // base's onOpen follows the list's own set-up.
    std::function<void(int row, bool groupChecked)> onExpandRow;
    std::function<bool(int row, int column)> onPreventClick;

protected:
    void DoCellAction(int row);
    void Open() override;
    void CellAction(int row, int column) override;
    void DoubleClick() override;
    void ExpandRow(int row) override;
    void CollapseRow(int row) override;
    bool CellBackgroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;

private:
    void setUp();
    bool preventClick(int row, int column);
    qint64 idOf(int row) const;

    QMap<QString, cSelectedGroups> CheckedRows; // group text -> its record; ordered, so the ids are too
    bool m_setUp = false;
};

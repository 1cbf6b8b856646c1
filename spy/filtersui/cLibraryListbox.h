#pragma once

#include <db/records/FilterDetails.h>
#include <ui/MegaListbox.h>

#include <QHash>
#include <QImage>

#include <functional>
#include <memory>

class DBAnalyze;
class SpyQuery;

using FilterDetailsPtr = std::shared_ptr<FilterDetails>;
Q_DECLARE_METATYPE(FilterDetailsPtr)

// The source list of a spy project: row 0 "Library" (every URL), then the saved plain and smart groups
// in their saved order, each with its icon, its name and a badge with its count. A group row's cell
// tag is its FilterDetails, the one object for that group. Counts run through SpyQuery (bound) when the
// list opens, a group is added or its condition changes, and at GroupCountNeedsUpdate, never in a paint:
// the paint shows the figures held. A count that fails shows "?" and is told once the loop is back.
class cLibraryListbox : public MegaListbox
{
    Q_OBJECT

public:
    explicit cLibraryListbox(QWidget *parent = nullptr);
    ~cLibraryListbox() override;

    // Events to the owner.
    std::function<void(FilterDetailsPtr group)> onGroupSelected; // null: the Library, or nothing
    std::function<DBAnalyze *()> onGetDb;

    // Adds a row for the group; with save, only once the database has stored it (its ID set).
    bool AddGroup(const FilterDetailsPtr &group, bool save);
    void RemoveGroup(int row);
    void RemoveSelectedGroup();
    FilterDetailsPtr GetGroup(int row) const;
    FilterDetailsPtr GetSelectedGroup() const;
    qint64 GetGroupID(int row) const; // -1 when the row holds no group
    qint64 GetSelectedGroupID() const;
    bool isSmartGroup(int row) const;
    bool SmartGroupSelected() const;
    bool isHeader(int row) const;
    void AddHeader(const QString &title);
    void setEditCurrentGroupSQL(const QString &condition);

    // The query of a group's URLs: the builder for the run, and the texts files carry.
    SpyQuery QueryForGroup(const FilterDetails *group) const;
    QString GetSQLForGroup(const FilterDetails *group) const;
    QString GroupGetSQLGroup(qint64 id, bool withoutColumns) const;
    QString GetGroupCountSQL(int row) const;

    void RenameRow(int row);
    void UpdateName(int row);
    void EditFilter(int row);
    void UpdateGroup(const FilterDetailsPtr &group, int row, const QString &condition, const QString &columns,
                     const QString &name);
    void GroupCountNeedsUpdate();
    // Only this group's count changed (rows dropped onto a plain group): the other counts are kept.
    void GroupCountNeedsUpdate(qint64 groupId);
    void RelistSelectedGroup();
    // Moves a group row, as dragging it does; refused (false) for row 0 and to position 0.
    bool MoveRow(int from, int to);
    // The count shown in a row's badge, as held: "?" when it could not be counted.
    QString GetCountForGroup(int row) const;

    DBAnalyze *database() const { return m_db; }

    // A drag highlights plain groups only, and only with result rows ("QDRG") in it.
    bool PreventHighlightOnDragOver(int row, platform::DragItem &item) override;

protected:
    void Open() override;
    void Close() override;
    void Change() override;
    bool LastSelectedRow(int row) override;
    void PreBackGroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellBackgroundPaint(platform::Graphics &g, int row, int column) override;
    bool CellTextPaint(platform::Graphics &g, int row, int column, int x, int y) override;
    QString GetButtonCaption(int row) override;
    bool MouseDown(int x, int y) override;
    bool KeyDown(const QString &key) override;
    void DoubleClick() override;
    void CellAction(int row, int column) override;
    bool ShowMenuHere(int row, int column, int x, int y) override;
    bool DragReorderRows(int newPosition, int parentRow) override;

private:
    int indentOf(int row) const;
    // Runs the row's count and holds it; a failure is held as unknown and told later.
    void countRow(int row);
    void countAllRows();
    void tellFailedCounts();

    QImage m_smartPic, m_groupPic, m_libraryPic;
    QHash<qint64, qint64> m_groupCounts; // by group id (the Library: -1); a missing id shows unknown
    // Smart groups whose count failed, with the condition it failed on: not run again until it changes
    // (a condition past its time limit would hold the list up at every recount).
    QHash<qint64, QString> m_failedConditions;
    QStringList m_untoldGroups, m_untoldReasons; // failed counts waiting to be told
    DBAnalyze *m_db = nullptr;
    bool m_opened = false;
};

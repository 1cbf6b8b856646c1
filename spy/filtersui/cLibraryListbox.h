#pragma once

#include <db/records/FilterDetails.h>
#include <spy/filters/GroupCountRun.h>
#include <ui/MegaListbox.h>

#include <QHash>
#include <QImage>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class DBAnalyze;
class SpyQuery;

using FilterDetailsPtr = std::shared_ptr<FilterDetails>;
Q_DECLARE_METATYPE(FilterDetailsPtr)

// The source list of a spy project: row 0 "Library" (every URL), then the saved plain and smart groups
// in their saved order, each with its icon, its name and a badge with its count. A group row's cell
// tag is its FilterDetails, the one object for that group. Counts run through SpyQuery (bound) off the main
// thread (GroupCountRun) when the list opens, a group is added or its condition changes, and at
// GroupCountNeedsUpdate, never in a paint: the badge shows "…" until its count is known. A count that fails
// shows "?" and is told once the counts asked for are known. A smart group that failed by its condition is
// remembered with its condition and columns in the project's options, and is not run again until either
// changes; one stopped at its limit is remembered with that limit, and runs again under another limit or at
// a recount (GroupCountNeedsUpdate). A commit of the project meanwhile stops the running count and counts again.
// A count stopped because the project's other queries held the memory is not the group's failure: told, never
// remembered, and counted again at the next open or once the window's reads end (CountHeldBackAgain).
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
    // Both count again what was asked for, groups stopped at their limit included.
    void GroupCountNeedsUpdate();
    // Only this group's count changed (rows dropped onto a plain group): the other counts are kept.
    void GroupCountNeedsUpdate(qint64 groupId);
    void RelistSelectedGroup();
    // Moves a group row, as dragging it does; refused (false) for row 0 and to position 0.
    bool MoveRow(int from, int to);
    // The count shown in a row's badge, as held: "…" while it is being counted, "?" when it could not be.
    QString GetCountForGroup(int row) const;
    // Whether a count asked for is not yet known.
    bool CountsPending() const;

    // The cause of the group's failure in words while it is known to fail (its condition and columns have not
    // changed since it failed and, for a stop at its limit, the limit has not changed); empty otherwise.
    QString KnownFailure(const FilterDetails *group) const;
    // A statement of the group failed elsewhere (the result list, the count list) with SQLite's code and message,
    // under the present time limit; its cause in words. A failure of its condition or a stop at its limit is
    // remembered as a failed count is, and told by the caller.
    QString GroupFailed(const FilterDetails *group, int code, const QString &message);
    // A statement of the group ran elsewhere: a failure remembered for it no longer holds, and its count is asked again.
    void GroupRan(const FilterDetails *group);
    // The window's other queries of the project have ended: the counts they held back for memory are asked again.
    void CountHeldBackAgain();

    DBAnalyze *database() const { return m_db; }
    // Writes the rows' order and the remembered failures into the project, as the list's close does (the order
    // only when it changed since it was last written). False when either could not be written.
    bool SaveToProject();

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
    struct Failure
    {
        QString condition, columns; // what it failed on
        QString cause;              // in words
        // A stop at its limit: the time limit it ran under (ms; -1 when an earlier version kept it without). It
        // holds only under that limit, and a recount runs it again. None: the condition's own failure.
        std::optional<qint64> timeLimit;
    };

    int indentOf(int row) const;
    int rowOfGroup(qint64 id) const;
    // Asks for the row's count; a group known to fail is not run, and shows "?", unless it was stopped at its
    // limit and the count is a recount (retryLimit).
    void countRow(int row, bool retryLimit = false);
    void countAllRows(bool retryLimit);
    void counted(qint64 key, const GroupCountRun::Outcome &outcome);
    void tellFailedCounts();
    // The failures of smart groups, kept in the project's options as long as the condition is the group's.
    void loadFailures();
    // Remembers a failure of the condition's own (SQLite's code), or a stop at the limit; nothing for another, nor
    // once the application quits.
    void rememberFailure(const FilterDetails &group, int code, const QString &message, qint64 timeLimit);
    void forgetFailure(qint64 id);
    const Failure *failureOf(const FilterDetails *group) const;

    QImage m_smartPic, m_groupPic, m_libraryPic;
    QHash<qint64, qint64> m_groupCounts; // by group id (the Library: -1); a missing id shows unknown
    // Smart groups whose statements failed, by id: not run again until the condition or the columns change (a
    // condition past its time limit would take that time at every recount and open).
    QHash<qint64, Failure> m_failures;
    QList<qint64> m_savedOrder; // the order last written
    bool m_failuresChanged = false; // the options hold other failures than m_failures
    QStringList m_untoldGroups, m_untoldReasons; // failed counts waiting to be told
    QSet<qint64> m_heldBack; // groups whose last count was stopped while the project's other queries held the memory
    bool m_telling = false;
    std::unique_ptr<GroupCountRun> m_counter;
    // Kept while the list is open: the project's commits stop the running count and count it again.
    std::shared_ptr<std::function<void(bool before)>> m_commitObserver;
    DBAnalyze *m_db = nullptr;
    bool m_opened = false;
};

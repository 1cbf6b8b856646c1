// The spy projects list of the application database (table projects), and the superseded spy
// groups of the application database (table groups), kept for older callers.
#include "DBInternal.h"

#include "GroupTable.h"
#include "SavedReference.h"

#include <foundation/FileCommands.h>
#include <platform/DatabaseRecord.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>
#include <platform/Thread.h>

// Keeps the list of project files, each row holding a name, an encoded reference to the file and a
// sort position, and serves the older groups table mostly by handing calls on to GroupTable with
// this object as the database. A location is encoded when a project is added and resolved again
// when the list is loaded. The project methods that change a single row commit at once and then
// look at LastErrorCode, so a failed commit counts as a failed change.
qint64 DBInternal::ProjectsAddNew(const QString &name, const platform::FolderItem &file, qint32 sortOrder)
{
    if (!FileCommands::FileIsOK(file) || !LinksDb())
        return -1;
    platform::DatabaseRecord record;
    record.Column(QStringLiteral("projectName"), name);
    record.Column(QStringLiteral("projectLocation"), SavedReference::Encode(file));
    record.IntegerColumn(QStringLiteral("sortOrder"), sortOrder);
    // Straight through the connection: no message box. A failed insert must not answer the id of an
    // older row (LastRowID keeps the last successful insert).
    if (!LinksDb()->InsertRecord(QStringLiteral("projects"), record)) {
        // The insert bypassed SQLExecute, so its error code is copied here for callers that ask
        // LastErrorCode.
        setLastErrorCode(LinksDb()->ErrorCode());
        return -1;
    }
    // Taken right after the insert, before anything else can add a row on this connection and
    // change it.
    const qint64 id = LastRowID();
    CommitDB();
    if (LastErrorCode() != 0)
        return -1;
    return id;
}

bool DBInternal::ProjectsDelete(qint64 projectId)
{
    // Deleting an id that does not exist is no SQL error, so that case also answers true.
    if (!SQLExecute(QStringLiteral("DELETE from projects WHERE projectid =?"), {projectId}))
        return false;
    CommitDB();
    return LastErrorCode() == 0;
}

QString DBInternal::ProjectsGetName(qint64 projectId)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("Select projectName from projects WHERE projectid =? LIMIT 1"), {projectId});
    if (!rs || rs->Eof())
        return {};
    return rs->IdxField(1).StringValue();
}

void DBInternal::ProjectsLoad(QStringList &names, QList<platform::FolderItem> &files, QList<qint64> &ids)
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("Select * from projects ORDER BY sortOrder"));
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        platform::Thread::YieldToNext();
        const QString location = rs->Field(QStringLiteral("projectLocation")).StringValue();
        // Skipped before anything is appended, so the three lists stay in step: if the second of
        // three projects has no location, each list gets two entries, for the first and the third.
        if (location.isEmpty())
            continue;
        names << rs->Field(QStringLiteral("projectName")).StringValue();
        // A row is kept whatever its location resolves to, so callers have to check the file
        // before using it.
        files << SavedReference::Resolve(location);
        ids << rs->Field(QStringLiteral("projectid")).Int64Value();
    }
}

bool DBInternal::ProjectsSaveSortOrders(const QList<qint64> &ids)
{
    // BeginTransaction fails while a change is pending, so earlier work is committed first. That
    // work therefore stays even if saving the order fails.
    CommitDB();
    if (!BeginTransaction())
        return false;
    return saveSortOrders(QStringLiteral("projects"), QStringLiteral("projectid"), ids);
}

bool DBInternal::ProjectsChangeName(qint64 projectId, const QString &name)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("Select projectName from projects WHERE projectid =? LIMIT 1"), {projectId});
    // Unlike ProjectsDelete, an unknown id answers false here.
    if (!rs || rs->Eof())
        return false;
    // The row has to be put into edit mode before the field is set, and nothing is stored until
    // Update.
    if (!rs->Edit()) {
        DisplayError();
        return false;
    }
    rs->Field(QStringLiteral("projectName")).SetStringValue(name);
    if (!rs->Update()) {
        DisplayError();
        return false;
    }
    CommitDB();
    return LastErrorCode() == 0;
}

// --- Superseded groups of the application database ---

bool DBInternal::DEP_GroupInsert(const QString &name, const QString &sql)
{
    // 10000 places a new group behind those whose sortOrder is a list position, until the order is
    // next saved.
    if (!SQLExecute(QStringLiteral("INSERT INTO groups (groupName, groupSql, sortOrder) VALUES(?,?,10000)"), {name, sql}))
        return false;
    CommitDB();
    return LastErrorCode() == 0;
}

void DBInternal::DEP_GroupUpdateSQL(qint64 groupId, const QString &sql)
{
    GroupTable::UpdateSQL(*this, groupId, sql);
}

QString DBInternal::DEP_GroupGetSQLLibrary()
{
    return GroupTable::SQLLibrary();
}

bool DBInternal::DEP_GroupDelete(qint64 groupId)
{
    // A negative id is refused before a transaction is opened. With a change still pending,
    // BeginTransaction fails and nothing is deleted.
    if (groupId < 0 || !BeginTransaction())
        return false;
    return GroupTable::Delete(*this, groupId);
}

bool DBInternal::DEP_GroupRename(qint64 groupId, const QString &name)
{
    return GroupTable::Rename(*this, groupId, name);
}

QList<FilterDetails> DBInternal::DEP_GroupLoadGroups()
{
    return GroupTable::Load(*this);
}

void DBInternal::DEP_GroupUpdateAll(const FilterDetails &group)
{
    GroupTable::UpdateAll(*this, group);
}

bool DBInternal::DEP_GroupsSaveSortOrders(const QList<qint64> &ids)
{
    if (!BeginTransaction())
        return false;
    // With ids 7 and 3 in that order, group 7 sorts before group 3.
    return saveSortOrders(QStringLiteral("groups"), QStringLiteral("groupid"), ids);
}

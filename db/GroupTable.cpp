#include "GroupTable.h"

#include "cDB.h"
#include "records/mSPY.h"

#include <foundation/Preferences.h>
#include <platform/RecordSet.h>
#include <platform/Thread.h>
#include <platform/sqlnames.h>

namespace GroupTable {

QList<FilterDetails> Load(cDB &db)
{
    QList<FilterDetails> groups;
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT * FROM groups ORDER BY sortOrder"));
    for (; rs && !rs->Eof(); rs->MoveNext()) {
        FilterDetails group(rs->Field(QStringLiteral("groupName")).StringValue(), false,
                            rs->Field(QStringLiteral("columns")).StringValue().split(QLatin1Char(',')),
                            rs->Field(QStringLiteral("groupSql")).StringValue());
        group.ID = rs->Field(QStringLiteral("groupid")).Int64Value();
        groups << group;
        platform::Thread::YieldToNext();
    }
    return groups;
}

bool Rename(cDB &db, qint64 groupId, const QString &name)
{
    if (!db.SQLExecute(QStringLiteral("UPDATE groups SET groupName=? WHERE groupid=?"), {name, groupId}))
        return false;
    db.CommitDB();
    return db.LastErrorCode() == 0;
}

void UpdateSQL(cDB &db, qint64 groupId, const QString &sql)
{
    // A failure stays uncommitted, for the connection's next commit or rollback.
    if (db.SQLExecute(QStringLiteral("UPDATE groups SET groupSql=? WHERE groupid=?"), {sql, groupId}))
        db.CommitDB();
}

void UpdateAll(cDB &db, const FilterDetails &group)
{
    if (db.SQLExecute(QStringLiteral("UPDATE groups SET groupSql=?, columns=?, groupName=? WHERE groupid=?"),
                      {group.SQL, group.myColumns, group.Name, group.ID}))
        db.CommitDB();
}

bool Delete(cDB &db, qint64 groupId)
{
    if (groupId < 0)
        return false;
    if (!db.SQLExecute(QStringLiteral("DELETE FROM groups WHERE groupid=?"), {groupId})) {
        db.RollBackDB(); // keeps LastErrorCode
        return false;
    }
    db.CommitDB();
    return db.LastErrorCode() == 0;
}

QString DefaultColumns()
{
    return Preferences::StringValue(QStringLiteral("Default_Columns"), mSPY::DefaultColumns());
}

QString SQLLibrary()
{
    // The setting is text anyone can edit: a name in it that is no plain column name is quoted.
    return QStringLiteral("SELECT urlid,") + platform::sqlNameList(DefaultColumns()) + QStringLiteral(" FROM urls");
}

} // namespace GroupTable

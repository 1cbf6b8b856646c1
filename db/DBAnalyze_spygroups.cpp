// The groups of a spy project's source list (table groups; memberships of plain groups in
// groupRelations), the previous values behind the change arrows, and the backlink check dates.
#include "DBAnalyze.h"

#include "GroupTable.h"
#include "records/mSPY.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/Date.h>
#include <platform/Desktop.h>
#include <platform/RecordSet.h>
#include <platform/QueryProcess.h>
#include <platform/SQLiteDatabase.h>
#include <platform/sqlnames.h>

namespace {

void beep()
{
    platform::Desktop::Beep();
}

} // namespace

QList<FilterDetails> DBAnalyze::GroupLoadGroups()
{
    return GroupTable::Load(*this);
}

bool DBAnalyze::GroupInsert(const QString &name, const QString &sql, const QString &columns)
{
    SQLExecute(QStringLiteral("INSERT INTO groups (groupName, groupSql,columns,sortOrder) VALUES(?,?,?,10000)"),
               {name, sql, columns});
    if (LastErrorCode() != 0)
        return false;
    CommitDB();
    return LastErrorCode() == 0;
}

bool DBAnalyze::GroupRename(qint64 groupId, const QString &name)
{
    return GroupTable::Rename(*this, groupId, name);
}

void DBAnalyze::GroupUpdateSQL(qint64 groupId, const QString &sql)
{
    GroupTable::UpdateSQL(*this, groupId, sql);
}

void DBAnalyze::GroupUpdateAll(const FilterDetails &group)
{
    GroupTable::UpdateAll(*this, group);
}

QString DBAnalyze::GroupsGetColumns(qint64 groupId)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT columns FROM groups WHERE groupid=?"), {groupId});
    if (rs && !rs->Eof()) {
        QString columns = rs->IdxField(1).StringValue().trimmed();
        if (!columns.startsWith(QLatin1Char(',')))
            columns.prepend(QLatin1Char(','));
        // Four bytes or fewer hold no real column list (at most one short name).
        // The list goes into the group's query: a name that is no plain column name is quoted.
        if (columns.toUtf8().size() > 4)
            return platform::sqlNameList(columns);
    }
    return QLatin1Char(',') + platform::sqlNameList(GroupTable::DefaultColumns());
}

void DBAnalyze::GroupsSetColumns(qint64 groupId, const QString &columns)
{
    if (SQLExecute(QStringLiteral("UPDATE groups SET columns=? WHERE groupid=?"), {columns, groupId}))
        CommitDB();
    else
        RollBackDB();
}

bool DBAnalyze::GroupsSaveSortOrders(const QList<qint64> &groupIds)
{
    return saveSortOrders(QStringLiteral("groups"), QStringLiteral("groupid"), groupIds);
}

bool DBAnalyze::GroupDelete(qint64 groupId)
{
    return GroupTable::Delete(*this, groupId);
}

bool DBAnalyze::GroupRelationsDelete(qint64 groupId)
{
    if (!SQLExecute(QStringLiteral("DELETE FROM groupRelations WHERE groupid=?"), {groupId}))
        return false;
    CommitDB();
    return LastErrorCode() == 0;
}

void DBAnalyze::GroupAddDomainToGroup(qint64 urlId, qint64 groupId)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT  id FROM groupRelations WHERE urlid=? AND groupId=?"), {urlId, groupId});
    // A failed look-up adds nothing: a second membership row must not follow from a read error.
    if (rs && rs->RecordCount() == 0)
        SQLExecute(QStringLiteral("INSERT INTO groupRelations (groupId,urlid) VALUES(?,?)"), {groupId, urlId});
    if (LastErrorCode() != 0)
        beep(); // the failure has been reported already
    else
        CommitDB();
}

QString DBAnalyze::GroupGetSQLLibrary()
{
    return GroupTable::SQLLibrary();
}

std::unique_ptr<platform::RecordSet> DBAnalyze::GroupSelect(const QString &query)
{
    return GroupSelect(query, {});
}

std::unique_ptr<platform::RecordSet> DBAnalyze::GroupSelect(const QString &query, const QVariantList &binds,
                                                        platform::ConditionSpan condition)
{
    // The query holds a condition or column list from the project file: it may read, nothing more, for a
    // bounded time, in a process whose limits hold whatever it does.
    const QString file = DataBaseFile().NativePath();
    if (!LinksDb() || file.isEmpty()) {
        reportFailure(21, QStringLiteral("The database is not open"), query); // SQLITE_MISUSE
        return {};
    }
    // The process reads what the file holds: the changes made here go in first, so it answers as this connection would.
    if (LinksDb()->InTransaction() && !CommitDB())
        return {};
    if (!m_groupQueries || m_groupQueries->file() != file)
        m_groupQueries = std::make_unique<platform::QueryProcess>(file);
    platform::QueryProcess::Result result = m_groupQueries->Select(query, binds, GroupConditionTimeLimit(), nullptr, -1, condition);
    reportFailure(result.ok ? 0 : result.code, result.message, query);
    return std::move(result.rows);
}

qint64 DBAnalyze::GroupConditionTimeLimit()
{
    // Read strictly: the lenient reading makes "abc", "0x10" or an empty value 0, which is no limit at all.
    const qint32 stored = Preferences::WholeIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit),
                                                         PreferenceKeys::kSpyConditionTimeLimitDefault);
    if (stored < 0)
        return PreferenceKeys::kSpyConditionTimeLimitDefault;
    return qMin<qint64>(stored, PreferenceKeys::kSpyConditionTimeLimitMax);
}

bool DBAnalyze::GroupDeleteWithRelations(qint64 groupId)
{
    if (groupId < 0 || !beginSavepoint(QStringLiteral("group_delete")))
        return false;
    const bool done = SQLExecute(QStringLiteral("DELETE FROM groupRelations WHERE groupid=?"), {groupId})
                      && SQLExecute(QStringLiteral("DELETE FROM groups WHERE groupid=?"), {groupId});
    endSavepoint(QStringLiteral("group_delete"), done);
    if (!done)
        return false;
    CommitDB();
    return LastErrorCode() == 0;
}

qint32 DBAnalyze::GetPreDataFromURLs(qint64 urlId, const QString &column)
{
    // The name is written into the statement: only the columns that have a previous-value twin.
    if (!mSPY::isHistoryColumn(column))
        return 0;
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT pre_") + column + QStringLiteral(" FROM urls WHERE urlid = ? LIMIT 1"), {urlId});
    if (!rs || rs->Eof())
        return 0;
    return rs->IdxField(1).IntegerValue();
}

void DBAnalyze::SetLastCheckedDateForURLId(qint64 urlId, const platform::Date &date)
{
    SQLExecute(QStringLiteral("UPDATE urls SET dateChecked = ? WHERE urlid=?"), {date.SQLDateTime(), urlId});
}

qint32 DBAnalyze::GetBacklinkUrlCount()
{
    std::unique_ptr<platform::RecordSet> rs = SQLSelect(QStringLiteral("SELECT COUNT(*) FROM urls"));
    if (!rs || rs->Eof())
        return 0;
    return rs->IdxField(1).IntegerValue();
}

bool DBAnalyze::HasBacklinkURLForSEatDate(const QString &url, const QString &engineName, const platform::Date &date)
{
    std::unique_ptr<platform::RecordSet> rs
        = SQLSelect(QStringLiteral("SELECT urlid FROM urls WHERE url=? AND seName=? AND dateChecked=? LIMIT 1"),
                    {url, engineName, date.SQLDateTime()});
    return rs && rs->RecordCount() > 0;
}

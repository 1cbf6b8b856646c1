#pragma once

#include "records/FilterDetails.h"

#include <QList>
#include <QString>

class cDB;

// The rows of a table "groups" (groupid, groupName, groupSql, columns, sortOrder): the spy groups of
// a project database and the superseded groups of the application database share its statements.
// Values are bound; failures are reported by the database object and left in its LastErrorCode.
namespace GroupTable {

// Every row as a FilterDetails, by sortOrder; empty when the query fails.
QList<FilterDetails> Load(cDB &db);
// Each returns whether LastErrorCode is 0 at the end and commits only then.
bool Rename(cDB &db, qint64 groupId, const QString &name);
void UpdateSQL(cDB &db, qint64 groupId, const QString &sql);
void UpdateAll(cDB &db, const FilterDetails &group);
// False for a negative id; a failed delete is rolled back.
bool Delete(cDB &db, qint64 groupId);
// "SELECT urlid," + the setting "Default_Columns" (default: every spy column) + " FROM urls".
QString SQLLibrary();
// The columns a group shows unless it stores a list of its own.
QString DefaultColumns();

} // namespace GroupTable

#pragma once

#include <QString>

// The spy column catalogue, as far as the project database needs it.
namespace mSPY {

// True exactly for the spy columns whose values the table "history" also keeps (and which have a
// "pre_" twin in "urls"). The match is exact, letter case included.
bool isHistoryColumn(const QString &column);

// The database names of all spy columns joined with ","; empty until the spy subsystem fills it at
// start (SetDefaultColumns).
QString DefaultColumns();
void SetDefaultColumns(const QString &columns);

} // namespace mSPY

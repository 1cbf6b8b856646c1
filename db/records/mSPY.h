#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

// The spy column catalogue, as far as the project database needs it.
namespace mSPY {

// True exactly for the spy columns whose values the table "history" also keeps (and which have a
// "pre_" twin in "urls"). The match is exact, letter case included.
bool isHistoryColumn(const QString &column);

// The database names of all spy columns joined with ","; empty until the spy subsystem fills it at
// start (SetDefaultColumns).
QString DefaultColumns();
void SetDefaultColumns(const QString &columns);

// The spy column catalogue: database column names and their headings, aligned by index (28 each,
// in the order of the View > Columns menu). Empty until CreateHeadingMaps, which refills both and sets
// DefaultColumns to all names joined by ",". Main thread, at application open.
void CreateHeadingMaps();
const QStringList &DBColumns();
const QStringList &HeaderNames();

// The small arrows spy lists show beside changed values: down and up 10 x 5 pixels, no change 10 x 3.
// Null pictures until CreateListBoxChangeArrows.
void CreateListBoxChangeArrows();
const QImage &picDownArrow();
const QImage &picUpArrow();
const QImage &picNoChangeArrow();

} // namespace mSPY

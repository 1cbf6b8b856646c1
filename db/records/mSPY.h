#pragma once

#include <QImage>
#include <QList>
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
// Default list widths in pixels, aligned with DBColumns.
const QList<int> &ColumnWidths();

// Lookups in both directions, letter case ignored; "" for a name or heading outside the catalogue.
QString GetColumnHeaderForDBHeader(const QString &name);
QString GetDBHeaderForColumnHeader(const QString &heading);

// Kind tests by fixed name sets: the boolean set ignores letter case (and also names yahooDirectory
// and wikipedia, which are no catalogue columns), the integer and date sets are exact.
bool isBooleanColumn(const QString &column);
bool isIntegerColumn(const QString &column);
bool isDateColumn(const QString &column);
// The single kind of a column, tests in the order boolean, integer, date: "boolean", "integer",
// "date", or "string" for the rest.
QString KindTag(const QString &column);

// The small arrows spy lists show beside changed values: down (#EE1111) and up (#11EE11) triangles of
// 10 x 5 pixels, transparent outside the triangle; no change a solid black 10 x 3 bar.
// Null pictures until CreateListBoxChangeArrows.
void CreateListBoxChangeArrows();
const QImage &picDownArrow();
const QImage &picUpArrow();
const QImage &picNoChangeArrow();

} // namespace mSPY

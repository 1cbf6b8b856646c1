#pragma once

#include <spy/filters/SpyQuery.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <vector>

class DBAnalyze;
class FilterDetails;
namespace platform {
class FolderItem;
class RecordSet;
}

// The count list's picks that narrow a group's results: the analysed column's database name and the
// stored values of the picked rows. Empty: no narrowing.
struct AnalysisPick
{
    QString column;
    QVariantList values;
    bool isEmpty() const { return column.isEmpty() || values.isEmpty(); }
};

// What the spy window's results list is filled from: one statement over table urls for the selected
// group, the count list's picks and the search text, every value bound (SpyQuery).
namespace SpyResults {

// The search field's text as a criterion: url contains it ("%" and "_" stay LIKE wildcards; NUL
// characters are dropped). Empty criteria for an empty text.
spyfilters::FilterCriteria searchCriteria(const QString &text);

// The query of the group (null: the Library), narrowed by the picks and then by the search text.
SpyQuery query(const FilterDetails *group, const AnalysisPick &pick, const QString &search,
               const QDate &today = QDate::currentDate());

// The rows of a results statement: the database names of the shown columns (the fields after the
// id) and, per record in database order, its urlid and cell texts (NULL gives "").
struct Rows
{
    bool ok = false;
    QStringList columns;
    std::vector<qint64> ids;
    std::vector<QStringList> cells;
};
Rows load(DBAnalyze &db, const SpyQuery::Statement &statement);
// The rows of a results statement that ran; touches nothing but the record set (a read off the main thread
// calls it).
Rows read(platform::RecordSet &rs);

// The urlids of drag data "QDRG": decimal ids each followed by ","; anything else is skipped.
QList<qint64> parseDragIds(const QString &text);
// Adds the URLs to a plain group, each pair once, in one transaction; the number of rows added, or -1
// when the database failed (nothing of the call stays then).
int addToGroup(DBAnalyze &db, qint64 groupId, const QList<qint64> &ids);

// "New Group" and the number of rows the groups list holds (the Library included).
QString newGroupName(int groupRows);

// True when both names reach the same existing file (device and inode), so letter case tells two
// projects apart where the file system does.
bool sameFile(const platform::FolderItem &a, const platform::FolderItem &b);

// The url of each id, read from table urls (for a list whose URL column is hidden).
QHash<qint64, QString> urlsForIds(DBAnalyze &db, const QList<qint64> &ids);

// Whether a cell's text may be handed to the browser: an absolute http or https address only.
bool isOpenableLink(const QString &text);

// ----- display texts of the results list's cells -----

// The leading decimal number of a text (0 when there is none).
double leadingNumber(const QString &text);
// Digits grouped in thousands with ",": 1234567 -> "1,234,567".
QString thousands(qint64 value);
// A relative date for a cell of the given width: "Never", "Today[, time]", "Yesterday[, time]", or the
// date in a short, abbreviated or long form by width.
QString relativeDate(const QString &sqlDateTime, int cellWidth, const QDateTime &now);
// A domain's age from its creation moment (seconds since 1904, local time): "1 Day" or "N days";
// empty when the text holds no positive number (the list then draws the raw text).
QString domainAge(const QString &text, const QDateTime &now);

} // namespace SpyResults

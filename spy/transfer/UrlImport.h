#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class CSVParser;
class DBAnalyze;
namespace platform {
class Date;
}

// URL imports into a spy project: a CSV file through a field mapping (plain rows, only the URL
// stored) and a text file of one URL per line (through DBAnalyze::AddFoundURLToDB, with its duplicate
// rules and history rows). Each import runs in a savepoint: a failure takes back the import's own rows
// and nothing else. Lines that are not addresses are counted and the first of them named.
namespace spytransfer {

// The mapping sheet's targets: "Do not Import" first, then each catalogued column of the table in
// the table's own order; headings (shown) and column names (stored) aligned by index.
struct ImportTargets
{
    QStringList headings;
    QStringList columns;
    // K: the catalogued columns (entries after "Do not Import").
    int catalogued() const { return int(headings.size()) - 1; }
};
ImportTargets importTargets(DBAnalyze &db, const QString &table);

// The sheet's preset rows for a first record of fieldCount fields: field i (from 1) takes the target
// at i mod K, and there are at most K rows; the entries are indexes into the targets.
QList<int> defaultMapping(int fieldCount, const ImportTargets &targets);

struct RefusedLine
{
    qint64 line = 0; // from 1 (a CSV file's record number)
    QString reason;
};

struct ImportResult
{
    qint64 imported = 0;
    qint64 refused = 0;               // lines that are not addresses (blank lines are not counted)
    QList<RefusedLine> firstRefused;  // at most kNamedRefusals
    qint64 keptAsScanned = 0;         // text import: URLs a scan found under an engine, left alone
    bool failed = false;              // a database error: nothing of the file stayed
    QString error;                    // the database's reason
};

constexpr int kNamedRefusals = 20;
// Longest line the text import reads as an address; a longer one is refused unread.
constexpr qsizetype kMaxLineBytes = 64 * 1024;

// Why a line is no address to import; empty when it is one (mURLs::isFullURL, and no control
// character or NUL).
QString refusal(const QString &line);

// The CSV import: mapping is CSV field name ("field1") -> target heading. The reader stands on the
// first record to import; firstRecord is its number (2 after a skipped heading line).
ImportResult importCSV(DBAnalyze &db, CSVParser &records, const QHash<QString, QString> &mapping,
                       const QString &table, qint64 firstRecord = 1);
// True when some field maps to the URL column.
bool mapsURL(const QHash<QString, QString> &mapping);

// The text import; lines end at LF, CR LF or CR. unreadable is set (and nothing done) when the file
// cannot be opened.
ImportResult importText(DBAnalyze &db, const QString &path, const platform::Date &found, bool *unreadable = nullptr);

// The one message at the end: headline and explanation.
struct ImportMessage
{
    QString headline;
    QString explanation;
};
ImportMessage importMessage(const ImportResult &result);

} // namespace spytransfer

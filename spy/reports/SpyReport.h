#pragma once

#include <db/records/FilterDetails.h>
#include <spy/filters/SpyQuery.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class DBAnalyze;
namespace platform {
class RecordSet;
}

// The HTML page of the spy report window: one heading and table per section whose condition matches
// at least one URL, in section order, styled by the window's style sheet. Built in memory as a list
// of lines (every tag and every text a line of its own) and joined once.
namespace SpyReport {

// The style sheet a new report window starts with: 22 lines joined by carriage returns, no line end
// after the last (278 bytes).
QString DefaultStyleSheet();

struct Section
{
    QString title;                                // the list's text of the row
    std::shared_ptr<const FilterDetails> filter;  // null: no section (the row is skipped)
};

// The page's lines. Each section runs one statement built by SpyQuery (values bound; a stored condition
// that does not rebuild to itself runs under the read-only authorizer); one that fails or matches
// nothing adds nothing. Titles, headings and values are written HTML-escaped, and the style sheet
// cannot end its own element, so nothing a user typed or a project holds adds markup. The stripe
// class (row1, row2) runs on across all tables of the page.
QStringList BuildLines(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet,
                       const QDate &today = QDate::currentDate());
// The lines joined with the platform's line end.
QString Join(const QStringList &lines);
// The same page as Join(BuildLines(...)), written straight into one text.
QString BuildPage(DBAnalyze *db, const QList<Section> &sections, const QString &styleSheet,
                  const QDate &today = QDate::currentDate());

// The statement a section runs (SpyQuery::section over its own columns); none for a section without a condition
// or a damaged one, which adds nothing to the page.
std::optional<SpyQuery::Statement> sectionStatement(const Section &section, const QDate &today = QDate::currentDate());

// One section's rows as the page writes them, for a page built from rows read elsewhere (off the main thread).
struct Table
{
    QString title;         // escaped
    QStringList names;     // the fields' names as the statement gives them; the page writes their headings
    QStringList cells;     // escaped, row by row: the fields after the first (which the page numbers)
    qint64 rows = 0;       // none: the section adds nothing
};
// Reads the record set to its end. Touches nothing but the record set, so it may run on any thread.
Table ReadTable(const QString &title, platform::RecordSet &rows);
// The page of the tables in order: the same text as BuildPage's for the same rows.
QString PageOf(const QString &styleSheet, const std::vector<Table> &tables);

// "&", "<", ">", '"' and "'" as character references.
QString EscapeHTML(const QString &text);
// The style-sheet text as it may stand inside <style>: every "</" written "<\/", which CSS reads as
// the same characters and HTML never as an end tag.
QString EscapeStyleSheet(const QString &text);

} // namespace SpyReport

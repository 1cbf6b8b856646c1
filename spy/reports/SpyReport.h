#pragma once

#include <db/records/FilterDetails.h>

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class DBAnalyze;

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

// "&", "<", ">", '"' and "'" as character references.
QString EscapeHTML(const QString &text);
// The style-sheet text as it may stand inside <style>: every "</" written "<\/", which CSS reads as
// the same characters and HTML never as an end tag.
QString EscapeStyleSheet(const QString &text);

} // namespace SpyReport

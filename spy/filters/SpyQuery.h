#pragma once

#include "FilterCondition.h"

#include <platform/QueryProcess.h>

#include <QDate>
#include <QString>
#include <QVariantList>

#include <initializer_list>
#include <memory>

class DBAnalyze;
class FilterDetails;
namespace platform {
class RecordSet;
}

// The one builder of the statements over a spy project's URLs: a group's results, its count, the
// count of one column's values, the report rows. The SQL text comes from constants and catalogue
// names; every value is bound. A smart group whose stored condition does not rebuild to itself
// (hand-edited, foreign) is the one exception: its text runs as stored, and still takes the bound
// narrowing terms. Every query over a smart group, bound or as stored, runs under the read-only
// authorizer and its limits (DBAnalyze::GroupSelect). A stored text that is not one expression
// (whyNotOneExpression) never runs: its statements carry the refusal, which every runner tells as the
// condition's own failure. A column list from a file names catalogue columns only, each once.
class SpyQuery
{
public:
    struct Statement
    {
        QString sql;
        QVariantList binds;
        bool stored = false;   // holds a smart group's condition, in either form: run under the read-only limits
        bool runnable = true;  // false for a damaged saved filter: never run
        // Why it may not run (a stored condition that is not one expression, a section left without a
        // column): never run, told as a failure with SQLITE_ERROR and this message, so that it is
        // remembered as a syntax error is. Braced: a brace list of the fields before it stays complete.
        QString refusal{};
        // Where a condition run as stored stands in sql, for the query process's own reading of it.
        platform::ConditionSpan condition{};
        bool refused() const { return !refusal.isEmpty(); }
    };

    // group null: the Library (every URL). today: the date the date criteria count from.
    explicit SpyQuery(const FilterDetails *group, const QDate &today = QDate::currentDate());

    // Narrows to rows whose column holds one of the values (the count list's picks; text compares
    // without regard to ASCII letter case, as the count list groups). A column outside the
    // catalogue narrows to nothing.
    void narrow(const QString &column, const QVariantList &values);
    // Narrows by more criteria (a search), every one of them having to hold; a column outside the
    // catalogue narrows to nothing.
    void narrow(const spyfilters::FilterCriteria &criteria);

    // "urls.urlid" and the columns (names joined with ","; empty: the group's own, else the setting
    // "Default_Columns"), each a catalogue column once, in the catalogue's spelling; a list that keeps
    // none shows the default columns.
    Statement results(const QString &columns = {}) const;
    Statement count() const;
    // A report section's rows: "urls.urlid" and exactly the listed columns that are catalogue columns,
    // each once, no default list, no order. A list that keeps none gives "urls.urlid" alone.
    Statement section(const QString &columns) const;
    // One row per value of a catalogue column: the value and its count, grouped ignoring case.
    Statement analysis(const QString &column) const;

    bool isStored() const { return m_stored; }
    bool isRunnable() const { return m_runnable; }
    // The condition part (" FROM urls ..." without SELECT), for a caller's own display.
    QString from() const { return m_from; }

    // Runs a statement the way it must run; null when it failed or may not run. A refused statement is
    // reported on db as a failure (SQLITE_ERROR, the refusal) without running.
    static std::unique_ptr<platform::RecordSet> run(DBAnalyze &db, const Statement &statement);

    // The group texts as project files and templates have always had them: the query of a group's
    // URLs (null: the Library), of a plain group (the id written into the text), and of a row's count.
    static QString groupText(DBAnalyze &db, const FilterDetails *group);
    static QString plainGroupText(DBAnalyze &db, qint64 id, bool withoutColumns);
    static QString countText(DBAnalyze &db, const FilterDetails *group);

private:
    // head, the FROM clause, the terms as WHERE … AND …, then tail.
    QString text(const QString &head, QLatin1StringView tail = {}) const;
    QString columnsFor(const QString &columns) const;
    // The span of a condition run as stored in head + from + where: always the first term.
    platform::ConditionSpan conditionAfter(const QString &head) const;

    QString m_from = QStringLiteral(" FROM urls");
    QString m_columns;           // the group's own list; empty: the default
    QStringList m_terms;         // joined with " AND "
    QVariantList m_binds;
    bool m_stored = false;
    bool m_runnable = true;
    QString m_refusal;           // why the stored condition may not run; empty: it may
    qsizetype m_asStored = -1;   // the length of a condition run as stored (the first term); -1: none
    QDate m_today;
};

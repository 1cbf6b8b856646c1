/*
 * Assembles SELECT statements over the urls table from a FROM clause, a list of WHERE terms and a
 * list of bound values, and runs them through DBAnalyze. The constructor takes the FROM clause and
 * first term from the group, a narrow call adds at most one more term, and results, section, count
 * and analysis put different heads and tails around these same parts without changing them.
 * Placeholders are matched by position, so a term and its values must be added together and in the
 * same order. The static text functions stand apart: they write the id or condition into plain
 * text and bind nothing.
 */
#include "SpyQuery.h"

#include "ConditionShape.h"

#include <db/DBAnalyze.h>
#include <db/GroupTable.h>
#include <db/records/FilterDetails.h>
#include <db/records/mSPY.h>
#include <platform/RecordSet.h>

#include <algorithm>
#include <optional>

#include <sqlite3.h>

namespace {

// The names of a column list (as a file carries it, joined with ",") that are catalogue columns, each once, in the
// catalogue's spelling and the list's order: the rest is left out, never written into a statement.
QStringList catalogueColumns(const QString &list)
{
    const QStringList &catalogue = mSPY::DBColumns();
    QStringList kept;
    for (const QStringView item : QStringView(list).split(QLatin1Char(','))) {
        const QStringView name = item.trimmed();
        const auto known = std::find_if(catalogue.cbegin(), catalogue.cend(), [name](const QString &column) {
            return name.compare(column, Qt::CaseInsensitive) == 0;
        });
        // What is kept is the catalogue's own string, so a name listed twice in different letter
        // case is caught by this exact comparison.
        if (known != catalogue.cend() && !kept.contains(*known))
            kept << *known;
    }
    return kept;
}

// The names go into the SQL as they are, so they must have passed through catalogueColumns first.
QString selectList(const QStringList &columns)
{
    return columns.isEmpty() ? QStringLiteral("SELECT urls.urlid")
                             : QStringLiteral("SELECT urls.urlid,") + columns.join(QLatin1Char(','));
}

} // namespace

SpyQuery::SpyQuery(const FilterDetails *group, const QDate &today) : m_today(today)
{
    // The Library keeps the plain FROM clause and has no term, so its statements get no WHERE
    // until something narrows them.
    if (!group)
        return;
    m_columns = group->myColumns;
    // No term is added here, so the statement text would cover every URL; m_runnable is what makes
    // run return null instead.
    if (group->Damaged) {
        m_runnable = false;
        return;
    }
    // A plain group is a list of relations. URLs without a relation come out of the LEFT JOIN with
    // a NULL groupID and fail the term.
    if (group->SQL.isEmpty()) {
        m_from = QStringLiteral(" FROM urls LEFT JOIN groupRelations ON urls.urlid = groupRelations.urlid");
        m_terms << QStringLiteral("groupRelations.groupID = ?");
        m_binds << group->ID;
        return;
    }
    // The condition comes from the project file in either spelling: bound or as stored, the whole query
    // (with any narrowing) runs under the read-only limits, so a costly one ends instead of freezing a window.
    m_stored = true;
    const spyfilters::ParsedCondition parsed = spyfilters::parseCondition(group->SQL);
    if (spyfilters::rebuildsToItself(group->SQL, parsed)) {
        const spyfilters::BoundCondition bound = spyfilters::bindCondition(parsed.criteria, m_today);
        // A refused binding makes the whole query not runnable, which run answers with null and
        // without a report.
        m_runnable = !bound.refused();
        m_terms << QLatin1Char('(') + bound.sql + QLatin1Char(')');
        m_binds << bound.binds;
    } else if (const std::optional<QString> why = spyfilters::whyNotOneExpression(group->SQL)) {
        // Pasted into the statement it would change the statement's shape (rows of its own, the rest cut off).
        m_refusal = spyfilters::notOneExpressionMessage(*why);
        // run stops at the refusal; the constant 0 also keeps the text itself from matching a row.
        m_terms << QStringLiteral("0");
    } else {
        // The parentheses keep an OR inside the condition together: without them "a OR b" narrowed
        // by c would read as a OR (b AND c).
        m_terms << QLatin1Char('(') + group->SQL + QLatin1Char(')');
    }
}

// The column is looked up by way of its heading, so only a catalogue spelling reaches the SQL. Two
// values on a text column give "(name = ? COLLATE NOCASE OR name = ? COLLATE NOCASE)" and two
// binds. An empty list of values matches nothing, rather than leaving the query as it was.
void SpyQuery::narrow(const QString &column, const QVariantList &values)
{
    const QString name = mSPY::GetDBHeaderForColumnHeader(mSPY::GetColumnHeaderForDBHeader(column));
    if (name.isEmpty() || values.isEmpty()) {
        m_terms << QStringLiteral("0");
        return;
    }
    const bool text = spyfilters::kindOf(name) == spyfilters::Kind::String;
    QStringList picks;
    for (const QVariant &value : values) {
        picks << name + (text ? QStringLiteral(" = ? COLLATE NOCASE") : QStringLiteral(" = ?"));
        m_binds << value;
    }
    m_terms << QLatin1Char('(') + picks.join(QStringLiteral(" OR ")) + QLatin1Char(')');
}

void SpyQuery::narrow(const spyfilters::FilterCriteria &criteria)
{
    spyfilters::FilterCriteria all = criteria;
    all.all = true;
    const spyfilters::BoundCondition bound = spyfilters::bindCondition(all, m_today);
    // Refused and empty criteria differ: refused ones match nothing, empty ones leave the query as
    // it is.
    if (bound.refused()) {
        m_terms << QStringLiteral("0");
        return;
    }
    if (bound.isEmpty())
        return;
    m_terms << QLatin1Char('(') + bound.sql + QLatin1Char(')');
    m_binds << bound.binds;
}

// Measures all parts first so that the text is allocated once. With two terms the joining words
// take 7 + 1 * 5 = 12 characters, " WHERE " and one " AND ". The views must stay valid for the
// whole call; temporaries made in the caller's argument list do.
QString SpyQuery::statementText(std::initializer_list<QStringView> head, std::initializer_list<QStringView> tail) const
{
    const QLatin1String whereWord(" WHERE "), andWord(" AND ");
    qsizetype length = m_from.size() + (m_terms.isEmpty() ? 0 : whereWord.size() + (m_terms.size() - 1) * andWord.size());
    for (const QStringView part : head)
        length += part.size();
    for (const QString &term : m_terms)
        length += term.size();
    for (const QStringView part : tail)
        length += part.size();
    QString text;
    text.reserve(length);
    for (const QStringView part : head)
        text += part;
    text += m_from;
    for (qsizetype i = 0; i < m_terms.size(); ++i) {
        text += i == 0 ? whereWord : andWord;
        text += m_terms.at(i);
    }
    for (const QStringView part : tail)
        text += part;
    return text;
}

QString SpyQuery::columnsFor(const QString &columns) const
{
    const QString list = columns.isEmpty() ? m_columns : columns;
    // Four bytes or fewer hold no real column list, as the stored lists have always been read.
    QStringList kept;
    if (list.trimmed().toUtf8().size() > 4)
        kept = catalogueColumns(list);
    if (kept.isEmpty())
        kept = catalogueColumns(GroupTable::DefaultColumns());
    return selectList(kept);
}

SpyQuery::Statement SpyQuery::results(const QString &columns) const
{
    return {statementText({columnsFor(columns)}), m_binds, m_stored, m_runnable, m_refusal};
}

SpyQuery::Statement SpyQuery::section(const QString &columns) const
{
    const QStringList kept = catalogueColumns(columns);
    // A section shows exactly its columns: one that keeps none fails alone, as it did when they went into SQL.
    QString refusal = m_refusal;
    // A refusal of the condition goes first, so that its message is not replaced by the one about
    // columns.
    if (refusal.isEmpty() && kept.isEmpty())
        refusal = QStringLiteral("Its column list names no column of the links table.");
    return {statementText({selectList(kept)}), m_binds, m_stored, m_runnable, refusal};
}

SpyQuery::Statement SpyQuery::count() const
{
    return {statementText({u"SELECT count(urls.urlid)"}), m_binds, m_stored, m_runnable, m_refusal};
}

SpyQuery::Statement SpyQuery::analysis(const QString &column) const
{
    const QString name = mSPY::GetDBHeaderForColumnHeader(mSPY::GetColumnHeaderForDBHeader(column));
    // Empty text and runnable false: run returns null and reports no failure.
    if (name.isEmpty())
        return {{}, {}, m_stored, false};
    // The column is qualified because a plain group's FROM clause joins a second table.
    const QString c = QStringLiteral("urls.") + name;
    return {statementText({u"SELECT ", c, u", count(", c, u") as num"}, {u" GROUP BY ", c, u" collate NOCASE"}), m_binds,
            m_stored, m_runnable, m_refusal};
}

std::unique_ptr<platform::RecordSet> SpyQuery::run(DBAnalyze &db, const Statement &statement)
{
    // These cases end quietly; only a refusal, tested next, is reported on db. A statement both
    // refused and not runnable is therefore not reported.
    if (!statement.runnable || statement.sql.isEmpty())
        return nullptr;
    if (statement.refused()) {
        db.reportFailure(SQLITE_ERROR, statement.refusal, statement.sql);
        return nullptr;
    }
    return statement.stored ? db.GroupSelect(statement.sql, statement.binds) : db.SQLSelect(statement.sql, statement.binds);
}

QString SpyQuery::groupText(DBAnalyze &db, const FilterDetails *group)
{
    if (!group)
        return db.GroupGetSQLLibrary();
    if (!group->SQL.isEmpty())
        return QStringLiteral("SELECT urlid,") + group->myColumns + QStringLiteral(" FROM urls WHERE (") + group->SQL
               + QLatin1Char(')');
    return plainGroupText(db, group->ID, false);
}

QString SpyQuery::plainGroupText(DBAnalyze &db, qint64 id, bool withoutColumns)
{
    // No comma is added before the group's columns, so GroupsGetColumns is expected to bring its
    // own. countText replaces part of this opening by position, so the two must change together.
    return QStringLiteral("SELECT urls.urlid") + (withoutColumns ? QString() : db.GroupsGetColumns(id))
           + QStringLiteral(" from urls LEFT JOIN groupRelations ON urls.urlid = groupRelations.urlid WHERE "
                            "groupRelations.groupID =")
           + QString::number(id);
}

QString SpyQuery::countText(DBAnalyze &db, const FilterDetails *group)
{
    if (group && !group->SQL.isEmpty())
        return QStringLiteral("SELECT count(urlid) FROM urls WHERE ") + group->SQL;
    // "SELECT " takes characters 0 to 6 and "urls.urlid" the 10 from 7 on, so exactly the column
    // is swapped for the count.
    if (group)
        return plainGroupText(db, group->ID, true).replace(7, 10, QStringLiteral("count(urls.urlid)"));
    QString library = db.GroupGetSQLLibrary();
    // Only the first "urlid" is replaced; a library text without one is returned unchanged.
    const qsizetype at = library.indexOf(QStringLiteral("urlid"));
    return at < 0 ? library : library.replace(at, 5, QStringLiteral("count(urlid)"));
}

#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

// The criteria of a saved filter and the two forms of its condition:
// - the stored text (the body of a WHERE clause over table urls, as project files and report
//   templates carry it, byte for byte as the filter editor has always written it);
// - the statement that runs, built from constants and catalogue names with every value bound.
// A stored text is parsed back into criteria first; only a text that rebuilds to itself runs in the
// bound form, anything else (hand-edited, foreign) runs as stored under the read-only authorizer.
namespace spyfilters {

enum class Kind { String, Integer, Boolean, Date };

// The kind of a catalogue column (boolean, integer, date tests in that order; the rest text).
Kind kindOf(const QString &column);
QString kindTag(Kind kind);                 // "string", "integer", "boolean", "date"
Kind kindFromTag(const QString &tag);       // unknown tags are text

// Operator indexes of each kind, as the editor's operator popup lists them.
namespace op {
inline constexpr int IsEqualTo = 0, IsNotEqualTo = 1, Contains = 2, DoesNotContain = 3, BeginsWith = 4, EndsWith = 5;
inline constexpr int IntEqual = 0, IntGreater = 1, IntLess = 2;
inline constexpr int Yes = 0, No = 1;
inline constexpr int InTheNext = 0, InTheLast = 1;
} // namespace op
int operatorCount(Kind kind);
// The operator popup's entries for a kind, localised under the window's keys.
QStringList operatorTexts(Kind kind);

struct Criterion
{
    QString column; // the database name, as the catalogue spells it
    Kind kind = Kind::String;
    int op = 0;
    QString value;  // as typed: text, digits, or the day count; unused for booleans
    bool operator==(const Criterion &) const = default;
};

struct FilterCriteria
{
    QList<Criterion> rows;
    bool all = false; // " AND " between the rows; " OR " otherwise
    QString joiner() const { return all ? QStringLiteral(" AND ") : QStringLiteral(" OR "); }
    bool operator==(const FilterCriteria &) const = default;
};

// The stored text of one criterion ("title  LIKE '%x%'"), and of all of them joined. A criterion
// with an empty value adds nothing (booleans always count).
QString buildFragment(const Criterion &criterion);
QString buildCondition(const FilterCriteria &criteria);

// Why criteria cannot become a condition; nothing when they can. An integer value or day count must
// be digits only.
std::optional<QString> checkValues(const FilterCriteria &criteria);

struct ParsedCondition
{
    FilterCriteria criteria;
    bool joinerFound = false;  // false: one fragment, the any/all choice is left as it is
    QString unread;            // the fragments from the first unreadable one on, joined again
    bool complete() const { return unread.isEmpty(); }
};

// Reads a stored condition into criteria. Quoted values are read as SQL literals, so values holding
// " OR ", "= ", "%" or "'" come back as typed. Reading stops at the first fragment that is not one of
// the forms buildFragment writes over a catalogue column; what is left is `unread`.
ParsedCondition parseCondition(const QString &text);

// True when the text is exactly what its criteria build: it may then run in the bound form.
bool rebuildsToItself(const QString &text, const ParsedCondition &parsed);

struct BoundCondition
{
    QString sql;          // constants and catalogue names only
    QVariantList binds;
    QString refusal;      // why nothing was bound: a column outside the catalogue
    bool isEmpty() const { return sql.isEmpty(); }
    bool refused() const { return !refusal.isEmpty(); }
};

// The condition that runs: every value bound, dates compared as dates (date(col), and domainAge,
// which holds framework seconds since 1904, converted to its date first) against `today`, so that
// "was in the last 7 days" includes today. Each fragment is in parentheses. A column outside the
// catalogue refuses the whole condition.
BoundCondition bindCondition(const FilterCriteria &criteria, const QDate &today = QDate::currentDate());

} // namespace spyfilters

// Saved-filter criteria and stored conditions made of arbitrary text: the statement that runs never
// holds the user's text. Whatever the columns and values, a bound condition (and a spy query built on
// it) is made of catalogue names, SQL words and a few fixed literals, with one bound value per "?";
// a column outside the catalogue refuses the condition. A stored text that rebuilds to itself runs in
// that bound form too; any other runs only when it is one expression, which SQLite itself confirms: the
// statement it is pasted into, run by the linked SQLite between "0 AND (…)" and "(…) AND 0", gives no row, takes no
// value and holds no second statement.
#include "FuzzCheck.h"

#include <db/records/FilterDetails.h>
#include <db/records/mSPY.h>
#include <spy/filters/ConditionShape.h>
#include <spy/filters/FilterCondition.h>
#include <spy/filters/SpyQuery.h>
#include <tests/support/SQLiteOneExpression.h>

#include <QSet>

#include <sqlite3.h>

namespace {

using spyfilters::BoundCondition;
using spyfilters::Criterion;
using spyfilters::FilterCriteria;
using spyfilters::Kind;

const QSet<QString> &allowedWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> set;
        for (const QString &column : mSPY::DBColumns())
            set.insert(column);
        for (const char *word : {"LIKE", "NOT", "AND", "OR", "date", "COLLATE", "NOCASE", "SELECT", "FROM", "WHERE",
                                 "urls", "urlid", "count", "LEFT", "JOIN", "ON", "groupRelations", "groupID"})
            set.insert(QString::fromLatin1(word));
        return set;
    }();
    return words;
}

bool onlyConstantsIn(QString sql, qsizetype binds);

// The statement's text holds nothing but the allowed words, numbers, operators and fixed literals
// (the statement is printed when it does not, for the log).
bool onlyConstants(const QString &sql, qsizetype binds)
{
    const bool ok = onlyConstantsIn(sql, binds);
    if (!ok)
        std::fprintf(stderr, "statement: %s (%lld binds)\n", qPrintable(sql), static_cast<long long>(binds));
    return ok;
}

bool onlyConstantsIn(QString sql, qsizetype binds)
{
    if (sql.count(QLatin1Char('?')) != binds)
        return false;
    for (const char *literal : {"'%'", "'+'", "'-'", "' days'", "'unixepoch'"})
        sql.remove(QLatin1String(literal));
    if (sql.contains(QLatin1Char('\'')) || sql.contains(QLatin1Char('"')) || sql.contains(QLatin1Char(';'))
        || sql.contains(QLatin1String("--")) || sql.contains(QLatin1String("/*")))
        return false;
    QString word;
    const auto wordOk = [&] {
        const bool number = !word.isEmpty() && word.at(0).isDigit();
        const bool ok = word.isEmpty() || number || allowedWords().contains(word);
        word.clear();
        return ok;
    };
    for (const QChar c : sql) {
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') {
            word += c;
            continue;
        }
        if (!wordOk())
            return false;
        if (!QStringLiteral(" ()=!<>|?.,-").contains(c))
            return false;
    }
    return wordOk();
}

// One criterion a line: byte 0 picks a catalogue column (or, from 200 on, the line's text up to a tab
// names one), byte 1 the kind, byte 2 the operator, the rest is the value.
FilterCriteria criteriaFrom(const QByteArray &input)
{
    FilterCriteria criteria;
    const QList<QByteArray> lines = input.split('\n');
    criteria.all = !lines.isEmpty() && !lines.first().isEmpty() && (lines.first().at(0) & 1);
    const QStringList &columns = mSPY::DBColumns();
    for (qsizetype i = 1; i < lines.size() && criteria.rows.size() < 8; ++i) {
        const QByteArray &line = lines.at(i);
        if (line.size() < 3)
            continue;
        Criterion c;
        QByteArray rest = line.mid(3);
        const auto pick = static_cast<unsigned char>(line.at(0));
        if (pick < 200 && !columns.isEmpty()) {
            c.column = columns.at(pick % columns.size());
        } else {
            const qsizetype tab = rest.indexOf('\t');
            c.column = QString::fromUtf8(rest.left(tab < 0 ? rest.size() : tab));
            rest = tab < 0 ? QByteArray() : rest.mid(tab + 1);
        }
        static const Kind kinds[] = {Kind::String, Kind::Integer, Kind::Boolean, Kind::Date};
        c.kind = kinds[static_cast<unsigned char>(line.at(1)) % 4];
        c.op = static_cast<unsigned char>(line.at(2)) % 8 - 1; // -1 and 6 are no operator
        c.value = QString::fromUtf8(rest);
        criteria.rows << c;
    }
    return criteria;
}

bool catalogued(const QString &column)
{
    return !mSPY::GetDBHeaderForColumnHeader(mSPY::GetColumnHeaderForDBHeader(column)).isEmpty();
}

void checkBound(const FilterCriteria &criteria)
{
    const BoundCondition bound = spyfilters::bindCondition(criteria, QDate(2026, 12, 19));
    bool foreign = false;
    for (const Criterion &c : criteria.rows)
        foreign = foreign || ((c.kind == Kind::Boolean || !c.value.isEmpty()) && !catalogued(c.column));
    FUZZ_CHECK(bound.refused() == foreign, "a column outside the catalogue, and only such a one, refuses");
    FUZZ_CHECK(!bound.refused() || bound.sql.isEmpty(), "a refused condition has no statement");
    FUZZ_CHECK(onlyConstants(bound.sql, bound.binds.size()), "the bound condition holds no user text");

    SpyQuery narrowed(nullptr);
    narrowed.narrow(criteria);
    const SpyQuery::Statement statement = narrowed.results(QStringLiteral("url,title"));
    FUZZ_CHECK(!statement.stored, "a narrowed Library query is never stored text");
    FUZZ_CHECK(onlyConstants(statement.sql, statement.binds.size()), "the narrowed query holds no user text");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    mSPY::CreateHeadingMaps();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const FilterCriteria criteria = criteriaFrom(input);
    checkBound(criteria);

    // The criteria's stored text, and the input itself as one (again with each byte 1 made half a surrogate pair, which
    // a UTF-16 file may hold and no UTF-8 input can): a text that rebuilds to itself runs bound.
    const QString text = QString::fromUtf8(input);
    QString halves = text;
    halves.replace(QChar(u'\x01'), QChar(0xD800));
    for (const QString &stored : {spyfilters::buildCondition(criteria), text, halves}) {
        const spyfilters::ParsedCondition parsed = spyfilters::parseCondition(stored);
        for (const Criterion &c : parsed.criteria.rows)
            FUZZ_CHECK(catalogued(c.column), "a read criterion names a catalogue column");
        FilterDetails group(QStringLiteral("G"), true, {QStringLiteral("url"), QStringLiteral("title")}, stored);
        const SpyQuery query(&group, QDate(2026, 12, 19));
        if (stored.isEmpty())
            continue;
        const bool rebuilds = spyfilters::rebuildsToItself(stored, parsed);
        FUZZ_CHECK(query.isStored(), "every smart group's query runs under the read-only limits");
        if (rebuilds) {
            checkBound(parsed.criteria);
            const SpyQuery::Statement statement = query.results(QStringLiteral("url,title"));
            FUZZ_CHECK(onlyConstants(statement.sql, statement.binds.size()), "a rebuilt group's query holds no user text");
            continue;
        }
        const SpyQuery::Statement statement = query.count();
        const bool one = !spyfilters::whyNotOneExpression(stored);
        FUZZ_CHECK(statement.refused() != one, "a condition as stored is refused exactly when it is not one expression");
        if (!one) {
            FUZZ_CHECK(statement.sql.endsWith(QLatin1String(" WHERE 0")), "a refused condition is in no statement");
            continue;
        }
        // SQLite's reading: no ";" of its own ends the statement, and ours after it is outside every literal and comment.
        const QByteArray pasted = (QStringLiteral("SELECT 1 WHERE (") + stored + QLatin1Char(')')).toUtf8();
        FUZZ_CHECK(!sqlite3_complete(pasted.constData()), "one expression ends no statement");
        FUZZ_CHECK(sqlite3_complete((pasted + ';').constData()), "one expression leaves nothing open");
        static const testsupport::SQLiteOneExpression sqlite;
        FUZZ_CHECK(sqlite.staysOneExpression(stored), "what the check calls one expression runs as one in SQLite");
        FUZZ_CHECK(statement.condition.at >= 0 && statement.sql.mid(statement.condition.at, statement.condition.length) == stored,
                   "the statement says where its condition stands, for the process's own reading");
    }
    return 0;
}

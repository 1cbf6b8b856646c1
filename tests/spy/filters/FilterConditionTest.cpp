/*
 * These tests run the spy filter code against a project database and compare what comes back with
 * row ids, texts or messages worked out beforehand. Most of them turn criteria into condition
 * text, read that text back, and run the condition bound or as stored, directly or through a
 * SpyQuery built from a group. Expected ids count from 1 in insertion order, so a test that adds
 * rows does it before it queries. Failed searches are seen in two places, a null record set and an
 * entry in m_asked, which the loops clear between cases so that each one counts its own messages.
 */
#include "../SpyProject.h"

#include <spy/filters/FilterCondition.h>
#include <spy/filters/FilterTexts.h>
#include <spy/filters/GroupFailure.h>
#include <spy/filters/SpyQuery.h>

#include <db/records/FilterDetails.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/TransportableDictionary.h>

#include <sqlite3.h>

using spyfilters::Criterion;
using spyfilters::FilterCriteria;
using spyfilters::Kind;

namespace {

// Googletest makes a fresh fixture object for each test, so the rows, groups and messages of one
// test are not meant to be seen by another. The helpers run the same condition along two routes,
// storedRun with the values in the text and boundRun with the values as parameters, so that the
// two answers can be compared.
class FilterConditionTest : public SpyProject
{
protected:
    // A small project: texts with quotes, percent signs and underscores, numbers, booleans, dates.
    void fill()
    {
        // The columns are title, anchorToOriginalSite and domain. Two pairs tell a literal match
        // from a wildcard one: "50% off" beside "500 off", and "a_b" beside "axb". Changing a text
        // here changes the ids that the tests expect.
        const QString rows[][3] = {
            {QStringLiteral("O'Brien's page"), QStringLiteral("50% off"), QStringLiteral("a_b")},
            {QStringLiteral("plain"), QStringLiteral("500 off"), QStringLiteral("axb")},
            {QStringLiteral("\"title\""), QStringLiteral("x' OR '1'='1"), QStringLiteral("'); DROP TABLE urls; --")},
            {QStringLiteral("this OR that"), QStringLiteral("a = b"), QStringLiteral("Ärger")},
        };
        // Row n gets urlid n + 1, so the four rows carry pageRank 0, 2, 4 and 6.
        // linksToOriginalSite is true for n = 1 and 3, which are ids 2 and 4, and dateChecked
        // steps back three days a row from the 19th to the 10th.
        int n = 0;
        for (const auto &row : rows) {
            addUrl({{QStringLiteral("url"), QStringLiteral("http://s%1.example/").arg(n)},
                    {QStringLiteral("title"), row[0]},
                    {QStringLiteral("anchorToOriginalSite"), row[1]},
                    {QStringLiteral("domain"), row[2]},
                    {QStringLiteral("pageRank"), n * 2},
                    {QStringLiteral("linksToOriginalSite"), n % 2 == 1},
                    {QStringLiteral("dateChecked"), QStringLiteral("2026-12-%1 10:00:00").arg(19 - 3 * n, 2, 10, QLatin1Char('0'))}});
            ++n;
        }
        m_db->CommitDB();
    }

    // Pastes the condition between parentheses, so an OR inside it stays within the WHERE term.
    // The values are part of the text here, which makes this the yardstick for boundRun.
    QList<qint64> storedRun(const QString &condition)
    {
        return ids(m_db->GroupSelect(QStringLiteral("SELECT urlid FROM urls WHERE (") + condition + QLatin1Char(')')));
    }
    // The date is passed in rather than taken from the clock, so relative date criteria give the
    // same rows whenever the test runs. The default is the day of fill()'s newest row. No
    // parentheses are added, because the bound text brings its own, as in "(title = ?)".
    QList<qint64> boundRun(const FilterCriteria &criteria, const QDate &today = QDate(2026, 12, 19))
    {
        const spyfilters::BoundCondition bound = spyfilters::bindCondition(criteria, today);
        return ids(m_db->SQLSelect(QStringLiteral("SELECT urlid FROM urls WHERE ") + bound.sql, bound.binds));
    }
    // Joins the CREATE statements of the whole database into one text. Comparing it before and
    // after a test shows a dropped, added or altered table without naming the tables.
    QString schema() { return value(QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString(); }
};

// The kind is looked up from the column name, so op has to be an index into that kind's operators:
// 2 is "Contains" for title but "less than" for alexaRank. A test that needs a kind not matching
// its column has to fill in a Criterion by hand.
Criterion crit(const char *column, int op, const QString &value = {})
{
    const QString name = QString::fromLatin1(column);
    return {name, spyfilters::kindOf(name), op, value};
}

TEST_F(FilterConditionTest, EveryKindAndOperatorWritesItsTextAndReadsBack)
{
    struct Case
    {
        Criterion criterion;
        const char *text;
    };
    // The spacing is part of the format: two spaces before the operator, none between ")" and
    // "AND" in a date fragment, and a trailing space in the "next days" form only. Groups store
    // this text, so a change of spacing here would leave stored groups that no longer rebuild to
    // themselves.
    const Case cases[] = {
        {crit("title", 0, QStringLiteral("a")), "title  = 'a'"},
        {crit("title", 1, QStringLiteral("a")), "title  != 'a'"},
        {crit("title", 2, QStringLiteral("a")), "title  LIKE '%a%'"},
        {crit("title", 3, QStringLiteral("a")), "title  NOT LIKE '%a%'"},
        {crit("title", 4, QStringLiteral("a")), "title  LIKE 'a%'"},
        {crit("title", 5, QStringLiteral("a")), "title  LIKE '%a'"},
        {crit("alexaRank", 0, QStringLiteral("12")), "alexaRank  = 12"},
        {crit("alexaRank", 1, QStringLiteral("12")), "alexaRank  > 12"},
        {crit("alexaRank", 2, QStringLiteral("12")), "alexaRank  < 12"},
        {crit("linksToOriginalSite", 0), "linksToOriginalSite  = 1"},
        {crit("linksToOriginalSite", 1), "linksToOriginalSite  = 0"},
        {crit("dateChecked", 0, QStringLiteral("7")), "dateChecked <= date( 'now', '+7 days' )AND dateChecked>= date('now') "},
        {crit("dateChecked", 1, QStringLiteral("7")), "dateChecked >= date( 'now', '-7 days' )AND dateChecked<= date('now')"},
        {crit("domainAge", 1, QStringLiteral("30")), "domainAge >= date( 'now', '-30 days' )AND domainAge<= date('now')"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // With a single row there is nothing to join, so the text cannot tell whether "all" or
        // "any" was meant. That is why joinerFound has to be false below, and why only the row is
        // compared and not the flag.
        const FilterCriteria criteria{{c.criterion}, false};
        const QString text = spyfilters::buildCondition(criteria);
        EXPECT_EQ(text, QString::fromLatin1(c.text));
        const spyfilters::ParsedCondition parsed = spyfilters::parseCondition(text);
        EXPECT_TRUE(parsed.complete());
        EXPECT_FALSE(parsed.joinerFound);
        ASSERT_EQ(parsed.criteria.rows.size(), 1);
        Criterion expected = c.criterion;
        EXPECT_EQ(parsed.criteria.rows[0], expected);
        EXPECT_TRUE(spyfilters::rebuildsToItself(text, parsed));
    }

    // Joined rows, empty values left out, day counts written as numbers, a date fragment holding no " AND ".
    const FilterCriteria all{{crit("title", 2, QStringLiteral("seo")), crit("url", 0), crit("domain", 0, QStringLiteral("x.org")),
                              crit("dateChecked", 0, QStringLiteral("007"))},
                             true};
    const QString text = spyfilters::buildCondition(all);
    // The url row has an empty value and leaves neither a term nor a stray joiner, so four
    // criteria give three terms. "007" is written as +7.
    EXPECT_EQ(text, QStringLiteral("title  LIKE '%seo%' AND domain  = 'x.org' AND dateChecked <= date( 'now', '+7 days' )"
                                   "AND dateChecked>= date('now') "));
    // Three rows must come back although the date fragment has an AND of its own. Its ")AND " has
    // no space in front, which keeps it distinct from the " AND " between rows. The day count
    // reads back as "7", not as the "007" that was typed.
    const spyfilters::ParsedCondition parsed = spyfilters::parseCondition(text);
    EXPECT_TRUE(parsed.criteria.all);
    ASSERT_EQ(parsed.criteria.rows.size(), 3);
    EXPECT_EQ(parsed.criteria.rows[2].value, QStringLiteral("7"));
    EXPECT_TRUE(spyfilters::rebuildsToItself(text, parsed));

    // The position in this list is the op number used throughout: "Contains" stands at 2, and op 2
    // writes LIKE '%a%'. Reordering the texts without the operators would make the editor show one
    // comparison and store another.
    EXPECT_EQ(spyfilters::operatorTexts(Kind::String).join(QLatin1Char('|')),
              QStringLiteral("Is equal to|Is not equal to|Contains|Does not contain|Begins with|Ends with"));
    EXPECT_EQ(FilterTexts::text(FilterTexts::Text::kYes, QStringLiteral("WNDFilterWindow.popType")), QStringLiteral("Yes"));
}

TEST_F(FilterConditionTest, WhatCannotBeReadIsKeptAsTheRest)
{
    struct Case
    {
        const char *text;
        int rowsRead;
        const char *unread;
    };
    // A row counts as read only in the exact written form, so "title = 'a'" with one space is left
    // unread. Text that mixes AND with OR gives no rows at all, since one "all or any" flag cannot
    // hold both. A boolean takes 0 or 1, so 5 stays unread. The empty text has nothing unread, and
    // still does not count as rebuilding to itself.
    const Case cases[] = {
        {"title  = 'a' OR 1=1", 1, "1=1"},
        {"pageSize  = 4", 0, "pageSize  = 4"},
        {"title = 'a'", 0, "title = 'a'"},
        {"title  LIKE '%a%' AND url  = 'b' OR pageRank  > 2", 0, "title  LIKE '%a%' AND url  = 'b' OR pageRank  > 2"},
        {"pageRank  > 2 OR (SELECT 1)", 1, "(SELECT 1)"},
        {"linksToOriginalSite  = 5", 0, "linksToOriginalSite  = 5"},
        {"", 0, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromLatin1(c.text);
        const spyfilters::ParsedCondition parsed = spyfilters::parseCondition(text);
        EXPECT_EQ(parsed.criteria.rows.size(), c.rowsRead);
        EXPECT_EQ(parsed.unread, QString::fromLatin1(c.unread));
        EXPECT_FALSE(spyfilters::rebuildsToItself(text, parsed));
    }
    // A lower-cased column name is read, but does not rebuild to its own text: it runs as stored.
    const QString lower = QStringLiteral("PAGERANK  > 2");
    // Column names are matched without regard to letter case, so "PAGERANK" is understood in full.
    // The rebuilt text would spell it pageRank and differ from the input, so complete() alone does
    // not show that a text is in the editor's own form.
    const auto parsed = spyfilters::parseCondition(lower);
    EXPECT_TRUE(parsed.complete());
    EXPECT_FALSE(spyfilters::rebuildsToItself(lower, parsed));
}

TEST_F(FilterConditionTest, HostileValuesAreStoredReadBackAndMatchLiterally)
{
    fill();
    // Both snapshots are compared again at the end, after all the inserts and queries: the schema
    // shows a dropped or altered table, the count shows lost or added links.
    const QString before = schema();
    const QVariant urlsBefore = value(QStringLiteral("SELECT count(*) FROM urls"));
    const QString hostile[] = {QStringLiteral("O'Brien"), QStringLiteral("50%"), QStringLiteral("a_b"),
                               QStringLiteral("x' OR '1'='1"), QStringLiteral("'); DROP TABLE urls; --"),
                               QStringLiteral("\"title\""), QStringLiteral(" OR "), QStringLiteral("a = b"),
                               QStringLiteral("Ä"), QString::fromUtf16(u"O\0Brien", 7), QStringLiteral("%"),
                               QStringLiteral("%50"), QStringLiteral("%%")};
    const char *columns[] = {"title", "anchorToOriginalSite", "domain"};
    // Thirteen values, three columns and six operators give 234 rounds. Each goes the whole way
    // from criteria to text, into the groups table, back out, through the parser, and then into
    // both kinds of query.
    for (const QString &typed : hostile) {
        for (const char *column : columns) {
            for (int op = 0; op < 6; ++op) {
                SCOPED_TRACE((typed + QLatin1Char('/') + QString::fromLatin1(column) + QLatin1Char('/') + QString::number(op)).toStdString());
                // The second row, pageRank > 100, matches nothing, as the highest value is 6.
                // Joined by OR it leaves the result to the typed value. It also puts a real " OR "
                // in the text, which the parser must tell from one inside quotes, as with the
                // typed value " OR ".
                const FilterCriteria criteria{{crit(column, op, typed), crit("pageRank", 1, QStringLiteral("100"))}, false};
                const QString text = spyfilters::buildCondition(criteria);
                ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("G"), text, QStringLiteral("url")));
                const qint64 id = m_db->LastRowID();
                QString stored;
                // The text is read back through the loader rather than reused from memory, so a
                // change made while storing or loading it would show up in the comparison below.
                for (const FilterDetails &g : m_db->GroupLoadGroups())
                    if (g.ID == id)
                        stored = g.SQL;
                ASSERT_EQ(stored, text);
                const spyfilters::ParsedCondition parsed = spyfilters::parseCondition(stored);
                ASSERT_TRUE(spyfilters::rebuildsToItself(stored, parsed));
                QString expectedValue = typed;
                // A NUL does not survive the writing, so the seven characters of O, NUL, "Brien"
                // are expected back as the six of "OBrien". Every other character has to return as
                // it was typed.
                expectedValue.remove(QChar(u'\0'));
                ASSERT_EQ(parsed.criteria.rows.size(), 2);
                EXPECT_EQ(parsed.criteria.rows[0].op, op);
                EXPECT_EQ(parsed.criteria.rows[0].value, expectedValue);
                // Equal lists show that binding a value selects the same rows as quoting it. This
                // includes values holding "%" or "_", which both routes hand to LIKE as wildcards.
                EXPECT_EQ(boundRun(parsed.criteria), storedRun(stored));
                EXPECT_TRUE(m_db->GroupDeleteWithRelations(id));
            }
        }
    }
    // Quotes match literally, "%" and "_" are LIKE's wildcards.
    EXPECT_EQ(boundRun({{crit("title", 2, QStringLiteral("O'Brien"))}, false}), QList<qint64>{1});
    // "Begins with 50%" becomes the pattern 50%%, which matches both "50% off" and "500 off". In
    // the same way a_b as a prefix takes in "axb", while the plain "=" on the line after this one
    // finds row 1 alone.
    EXPECT_EQ(boundRun({{crit("anchorToOriginalSite", 4, QStringLiteral("50%"))}, false}), (QList<qint64>{1, 2}));
    EXPECT_EQ(boundRun({{crit("domain", 0, QStringLiteral("a_b"))}, false}), QList<qint64>{1});
    EXPECT_EQ(boundRun({{crit("domain", 4, QStringLiteral("a_b"))}, false}), (QList<qint64>{1, 2}));
    EXPECT_EQ(boundRun({{crit("title", 0, QStringLiteral("\"title\""))}, false}), QList<qint64>{3});
    EXPECT_EQ(boundRun({{crit("anchorToOriginalSite", 0, QStringLiteral("x' OR '1'='1"))}, false}), QList<qint64>{3});
    EXPECT_EQ(schema(), before);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls")), urlsBefore);
}

TEST_F(FilterConditionTest, BoundRunsMatchTheStoredTextAndDatesCountFromToday)
{
    fill();
    // Two of these traced by hand: pageRank < 5 AND linksToOriginalSite = 0 leaves ids 1 and 3,
    // with ranks 0 and 4. A title without "OR" and a domain ending in "b" leaves ids 1 and 2.
    const FilterCriteria conditions[] = {
        {{crit("pageRank", 1, QStringLiteral("1")), crit("linksToOriginalSite", 0)}, false},
        {{crit("pageRank", 2, QStringLiteral("5")), crit("linksToOriginalSite", 1)}, true},
        {{crit("pageRank", 0, QStringLiteral("4"))}, false},
        {{crit("title", 3, QStringLiteral("OR")), crit("domain", 5, QStringLiteral("b"))}, true},
        {{crit("title", 1, QStringLiteral("plain"))}, false},
    };
    for (const FilterCriteria &criteria : conditions) {
        const QString text = spyfilters::buildCondition(criteria);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(boundRun(criteria), storedRun(text));
        // Two empty lists would be equal as well, so the comparison above proves something only
        // when the stored text selects at least one row.
        EXPECT_FALSE(storedRun(text).isEmpty());
    }
    // dateChecked: 19th, 16th, 13th, 10th of December. "Today" is the 19th: the last 3 days hold the 19th
    // and the 16th; the next 7 days the 19th only.
    struct DateCase
    {
        Criterion criterion;
        QList<qint64> expected;
    };
    // Both ends of the range count. Three days back from the 19th reaches the 16th and includes
    // it, and nine days reach the 10th. Zero days still finds the 19th, although that row is
    // stamped 10:00, so the whole of today belongs to the range.
    const DateCase dates[] = {
        {crit("dateChecked", 1, QStringLiteral("3")), {1, 2}},
        {crit("dateChecked", 1, QStringLiteral("0")), {1}},
        {crit("dateChecked", 0, QStringLiteral("7")), {1}},
        {crit("dateChecked", 1, QStringLiteral("9")), {1, 2, 3, 4}},
    };
    for (const DateCase &d : dates)
        EXPECT_EQ(boundRun({{d.criterion}, false}), d.expected) << d.criterion.value.toStdString();

    // Domain ages are framework seconds: a domain made on 2026-12-01 is in the last 30 days.
    const qint64 young = addUrl({{QStringLiteral("url"), QStringLiteral("http://young.example/")},
                                 {QStringLiteral("domainAge"), platform::Date(2026, 12, 1).TotalSeconds()}});
    addUrl({{QStringLiteral("url"), QStringLiteral("http://old.example/")},
            {QStringLiteral("domainAge"), platform::Date(2001, 5, 1).TotalSeconds()}});
    EXPECT_EQ(boundRun({{crit("domainAge", 1, QStringLiteral("30"))}, false}), QList<qint64>{young});
}

TEST_F(FilterConditionTest, OnlyDigitsPassAsNumbers)
{
    // A false result means that the values are accepted. Leading zeros pass for a number, and a
    // text column takes any characters, since its value is quoted or bound and is not written as a
    // bare number.
    EXPECT_FALSE(spyfilters::checkValues({{crit("pageRank", 0, QStringLiteral("0123"))}, false}));
    EXPECT_FALSE(spyfilters::checkValues({{crit("title", 0, QStringLiteral("x y"))}, false}));
    // The line end cases matter because "5\n" looks like a plain number to a check that stops at
    // the end of the line. The whole value has to be digits, for date day counts as well as for
    // integer columns.
    for (const char *bad : {"1 OR 1", "-3", "2.5", "1e3", " 7", "5\n", "5\r\n", "\n"}) {
        EXPECT_TRUE(spyfilters::checkValues({{crit("pageRank", 0, QString::fromLatin1(bad))}, false})) << bad;
        EXPECT_TRUE(spyfilters::checkValues({{crit("dateChecked", 1, QString::fromLatin1(bad))}, false})) << bad;
    }
}

TEST_F(FilterConditionTest, NumbersPast64BitsCompareAsTheStoredTextDoes)
{
    fill();
    // SQLite reads an integer literal beyond 9223372036854775807 as a floating-point number, so
    // the bound value has to compare in the same way instead of wrapping or being cut off. The two
    // values around 2^63 test the edge itself. The last one has more digits than the limit but is
    // only 12, so length alone cannot decide.
    for (const char *number : {"99999999999999999999", "18446744073709551616", "9223372036854775808",
                               "9223372036854775807", "00000000000000000000000000012"}) {
        for (int op = 0; op < 3; ++op) {
            const FilterCriteria criteria{{crit("pageRank", op, QString::fromLatin1(number))}, false};
            const QString text = spyfilters::buildCondition(criteria);
            SCOPED_TRACE(text.toStdString());
            ASSERT_TRUE(spyfilters::rebuildsToItself(text, spyfilters::parseCondition(text)));
            EXPECT_EQ(boundRun(criteria), storedRun(text));
        }
    }
    // Every stored pageRank is below this number, so all four rows must match. A value that had
    // wrapped to a negative one would match none.
    EXPECT_EQ(boundRun({{crit("pageRank", 2, QStringLiteral("99999999999999999999"))}, false}), (QList<qint64>{1, 2, 3, 4}));
}

TEST_F(FilterConditionTest, OnlyCatalogueColumnsAreWrittenIntoTheStatement)
{
    fill();
    for (const char *column : {"url) OR (1=1", "nosuch", "title; DROP TABLE urls", "title --", ""}) {
        SCOPED_TRACE(column);
        // Each kind is tried because the kind here comes from the caller and not from the column
        // name. An unknown column has to be refused whatever kind is claimed for it.
        for (const Kind kind : {Kind::String, Kind::Integer, Kind::Boolean, Kind::Date}) {
            const Criterion c{QString::fromLatin1(column), kind, 0, QStringLiteral("1")};
            // A valid title row stands beside the bad one on purpose. The whole condition is
            // refused and its text left empty; dropping just the bad row would quietly widen or
            // change the search.
            const spyfilters::BoundCondition bound = spyfilters::bindCondition({{crit("title", 2, QStringLiteral("a")), c}, false});
            EXPECT_TRUE(bound.refused());
            EXPECT_TRUE(bound.sql.isEmpty());
            SpyQuery query(nullptr);
            query.narrow({{c}, false});
            // Every string contains the empty string, so this check would fail for the "" case
            // whatever the statement looks like.
            if (*column) {
                EXPECT_FALSE(query.results().sql.contains(QString::fromLatin1(column)));
            }
            // A narrowing that is refused must select nothing. Falling back to the query without
            // it would show the whole library as if the filter had matched everything.
            EXPECT_EQ(ids(SpyQuery::run(*m_db, query.results())), QList<qint64>{});
        }
    }
    // Another letter case of a catalogue name is written as the catalogue spells it.
    const spyfilters::BoundCondition bound = spyfilters::bindCondition({{{QStringLiteral("TITLE"), Kind::String, 0, QStringLiteral("plain")}}, false});
    // The column name is the one part of a criterion that goes into the statement as text, since
    // SQLite cannot bind an identifier. The spelling is taken from the catalogue and not from the
    // input, and the value stays a "?".
    EXPECT_FALSE(bound.refused());
    EXPECT_EQ(bound.sql, QStringLiteral("(title = ?)"));
}

TEST_F(FilterConditionTest, SpyQueryRunsGroupsBoundOrStoredAndNeverADamagedOne)
{
    fill();
    // The two smart groups differ in spelling. "pageRank  > 1" is what the editor writes and can
    // run bound, while "pageRank>1 AND pageRank<6" lacks the editor's spacing and runs as it
    // stands. With ranks 0, 2, 4 and 6 they select ids 2 to 4, and ids 2 and 3.
    FilterDetails smart(QStringLiteral("Smart"), true, {QStringLiteral("url"), QStringLiteral("title")},
                        QStringLiteral("pageRank  > 1"));
    FilterDetails foreign(QStringLiteral("Foreign"), true, {QStringLiteral("url")}, QStringLiteral("pageRank>1 AND pageRank<6"));
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Plain"), {}, QStringLiteral("url")));
    FilterDetails plain(QStringLiteral("Plain"), false, {QStringLiteral("url")}, {});
    // The id has to be taken right after the insert, before another insert changes LastRowID().
    // The memberships below and the group's own query find each other through it.
    plain.ID = m_db->LastRowID();
    m_db->GroupAddDomainToGroup(2, plain.ID);
    m_db->GroupAddDomainToGroup(4, plain.ID);
    FilterDetails damaged = smart;
    damaged.Damaged = true;

    struct Case
    {
        const FilterDetails *group;
        QList<qint64> rows;
        bool stored;
    };
    // stored: runs under the read-only limits, as every smart group does (its condition comes from the file).
    const Case cases[] = {{nullptr, {1, 2, 3, 4}, false}, {&smart, {2, 3, 4}, true}, {&foreign, {2, 3}, true},
                          {&plain, {2, 4}, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group ? c.group->Name.toStdString() : "Library");
        SpyQuery query(c.group);
        EXPECT_EQ(query.isStored(), c.stored);
        EXPECT_EQ(ids(SpyQuery::run(*m_db, query.results())), c.rows);
        auto count = SpyQuery::run(*m_db, query.count());
        ASSERT_TRUE(count);
        // IdxField counts from 1, so this is the first and only column of the count statement.
        EXPECT_EQ(count->IdxField(1).IntegerValue(), c.rows.size());
        // The old texts count the same rows.
        EXPECT_EQ(m_db->GroupSelect(SpyQuery::countText(*m_db, c.group))->IdxField(1).IntegerValue(), c.rows.size());
        EXPECT_EQ(ids(m_db->GroupSelect(SpyQuery::groupText(*m_db, c.group))), c.rows);
        // Narrowed by picks: one value of a boolean column.
        query.narrow(QStringLiteral("linksToOriginalSite"), {1});
        QList<qint64> odd;
        for (qint64 id : c.rows)
            if (id % 2 == 0)
                odd << id;
        EXPECT_EQ(ids(SpyQuery::run(*m_db, query.results())), odd);
        // A condition run as stored is named where it stands in each statement, for the process's own reading of it.
        for (const SpyQuery::Statement &s : {query.results(), query.count(), query.section(QStringLiteral("url,title")),
                                             query.analysis(QStringLiteral("country"))}) {
            // Only the foreign group's text is pasted in as stored. The smart group's condition is
            // rebuilt with bound values, so it has no position to report, even though isStored()
            // is true for it too.
            if (c.group != &foreign) {
                EXPECT_EQ(s.condition.at, -1) << s.sql.toStdString();
                continue;
            }
            // The position and length cover the condition without its parentheses. Taking one
            // character more on each side must give exactly "(" + condition + ")", also after the
            // pick above has added a term to the statement.
            EXPECT_EQ(s.sql.mid(s.condition.at - 1, s.condition.length + 2), QLatin1Char('(') + foreign.SQL + QLatin1Char(')'))
                << s.sql.toStdString();
        }
    }
    // A damaged group is a copy of the smart one with just the flag set, so its condition would
    // run well enough. The flag alone has to stop it, and the result is a null record set rather
    // than an empty one.
    EXPECT_FALSE(SpyQuery(&damaged).isRunnable());
    EXPECT_EQ(SpyQuery::run(*m_db, SpyQuery(&damaged).results()), nullptr);

    EXPECT_EQ(SpyQuery::plainGroupText(*m_db, plain.ID, true),
              QStringLiteral("SELECT urls.urlid from urls LEFT JOIN groupRelations ON urls.urlid = groupRelations.urlid "
                             "WHERE groupRelations.groupID =%1").arg(plain.ID));
    EXPECT_EQ(SpyQuery::groupText(*m_db, &smart), QStringLiteral("SELECT urlid,url,title FROM urls WHERE (pageRank  > 1)"));
    EXPECT_EQ(SpyQuery::countText(*m_db, &smart), QStringLiteral("SELECT count(urlid) FROM urls WHERE pageRank  > 1"));
}

// A stored condition whose value passes the read-only length cap fails the search with a message that shows
// it, as a refused one does, instead of selecting nothing without a word.
TEST_F(FilterConditionTest, AStoredConditionTooLongToMakeFailsWithAMessageNamingIt)
{
    fill();
    struct Case
    {
        const char *condition;
        bool fails;
    };
    // The first two build a text of 17,000,000 characters, one padded on the left and one on the
    // right. The last uses the same function at an ordinary size and must answer: "plain!" has 6
    // characters and is not above 6, while the other three titles are longer, hence three records.
    const Case cases[] = {
        {"length(printf('%17000000s', title)) > 0", true},
        {"format('%-17000000s', url) LIKE 'http%'", true},
        {"load_extension('/tmp/none') IS NULL", true}, // refused: the message it has always had
        {"length(printf('%s!', title)) > 6", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition);
        m_asked.clear();
        const QString condition = QString::fromLatin1(c.condition);
        const FilterDetails smart(QStringLiteral("Long"), true, {QStringLiteral("url")}, condition);
        SpyQuery query(&smart);
        ASSERT_TRUE(query.isStored());
        const std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*m_db, query.results());
        if (!c.fails) {
            ASSERT_TRUE(rs);
            EXPECT_EQ(rs->RecordCount(), 3);
            EXPECT_TRUE(m_asked.empty());
            continue;
        }
        EXPECT_FALSE(rs);
        ASSERT_EQ(m_asked.size(), 1u);
        // The test does not fix which of the two parts of the message names the condition, so both
        // are searched together.
        const QString shown = m_asked.front().message + m_asked.front().explanation;
        EXPECT_TRUE(shown.contains(condition)) << shown.toStdString();
    }
}

// A stored condition each row of which costs much (a 4 MiB text made per row, a new one each time) stays under
// the step limit for hours; its time budget ends the search with the message naming it, and the next runs.
TEST_F(FilterConditionTest, AStoredConditionOverItsTimeBudgetFailsWithAMessageNamingIt)
{
    // Two hundred rows at about 4 MB each make some 800 MB of text for one search, which is what
    // exceeds the 200 ms set below.
    for (int i = 0; i < 200; ++i)
        addUrl({{QStringLiteral("url"), QStringLiteral("http://s%1.example/").arg(i)}, {QStringLiteral("pageRank"), i}});
    m_db->CommitDB();
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 200);
    // The length depends on pageRank so that the call is not a constant that SQLite could work out
    // once for the whole statement. Odd and even rows ask for 4000001 and 4000000 characters.
    const QString condition = QStringLiteral("length(printf('%.*c', 4000000 + (pageRank % 2), 'x')) > 0");
    const FilterDetails slow(QStringLiteral("Slow"), true, {QStringLiteral("url")}, condition);
    SpyQuery query(&slow);
    ASSERT_TRUE(query.isStored());
    EXPECT_FALSE(SpyQuery::run(*m_db, query.results()));
    ASSERT_EQ(m_asked.size(), 1u);
    const QString shown = m_asked.front().message + m_asked.front().explanation;
    EXPECT_TRUE(shown.contains(condition)) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("200 ms"))) << shown.toStdString();

    // Runs on the same connection straight after the stopped search, to show that neither the
    // spent time nor the interruption carries over. Ranks 0, 1 and 2 are below 3, hence three
    // records.
    const FilterDetails quick(QStringLiteral("Quick"), true, {QStringLiteral("url")}, QStringLiteral("pageRank < 3"));
    const std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*m_db, SpyQuery(&quick).results());
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 3);
}

// One call that compares a long pattern at each place of a 4 MB value took minutes, and the progress handler looks
// at the clock between calls only. A group in either spelling (the editor's, which runs bound, or one as stored),
// and a search within it, ends at the read-only limits with the message; an ordinary pattern over the same
// 8,000,008-byte title (the details fetch keeps titles uncut from pages of up to 8 MiB) answers, and so does a
// search text of any length SQLite takes.
TEST_F(FilterConditionTest, ACostlyGroupInEitherSpellingEndsAtTheLimitsAndAnOrdinaryOneAnswersOverALargeTitle)
{
    for (int i = 0; i < 3; ++i)
        addUrl({{QStringLiteral("url"), QStringLiteral("http://s%1.example/").arg(i)}, {QStringLiteral("pageRank"), i}});
    // The words stand at the very end of the title, behind nearly eight million "a"s, so an
    // ordinary pattern finds them only after passing over the whole value. The text is ASCII, so
    // its size in characters is also its size in bytes.
    const QString tail = QStringLiteral("organic tomato soup with basil");
    addUrl({{QStringLiteral("url"), QStringLiteral("http://big.example/")},
            {QStringLiteral("title"), QString(8000008 - tail.size(), QLatin1Char('a')) + tail},
            {QStringLiteral("pageRank"), 10}});
    m_db->CommitDB();
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 1000);
    // At almost every place in the run of "a"s the comparison goes through 400 matching characters
    // before it fails on the "b". Over eight million places that is about 3.2 billion steps, and
    // the title never matches.
    const QString costlyText = QString(400, QLatin1Char('a')) + QLatin1Char('b');
    const Criterion costlyContains = crit("title", spyfilters::op::Contains, costlyText);
    const QString editorSpelling = spyfilters::buildCondition({{costlyContains}, false});
    ASSERT_EQ(editorSpelling, QStringLiteral("title  LIKE '%") + costlyText + QStringLiteral("%'"));

    struct Case
    {
        QString condition;
        bool searched; // narrowed by a search for the costly text
    };
    // The first condition is in the editor's spelling and runs bound; the next four are as stored
    // and reach the cost through LIKE, GLOB, instr and replace. The last one is cheap and true for
    // all rows, with ranks 0, 1, 2 and 10, so whatever it costs comes from the search added to it.
    const Case cases[] = {
        {editorSpelling, false},
        {QStringLiteral("title LIKE '%' || printf('%.*c', 400, 'a') || 'b%'"), false},
        {QStringLiteral("title GLOB '*' || printf('%.*c', 400, 'a') || 'b*'"), false},
        {QStringLiteral("instr(title, printf('%.*c', 200000, 'a') || 'b') > 0"), false},
        {QStringLiteral("replace(title, printf('%.*c', 200000, 'a') || 'b', '') != title"), false},
        {QStringLiteral("pageRank  < 20"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.left(60).toStdString());
        m_asked.clear();
        const FilterDetails costly(QStringLiteral("Costly"), true, {QStringLiteral("url")}, c.condition);
        SpyQuery query(&costly);
        if (c.searched)
            query.narrow({{costlyContains}, true});
        EXPECT_TRUE(query.isStored());
        EXPECT_FALSE(SpyQuery::run(*m_db, query.results()));
        ASSERT_EQ(m_asked.size(), 1u);
        const QString shown = m_asked.front().message + m_asked.front().explanation;
        // The bound spelling shows its statement (values are bound, never shown).
        EXPECT_TRUE(shown.contains(query.results().sql.left(200))) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("The query was stopped after"))) << shown.toStdString();
    }

    m_asked.clear();
    // One space after title keeps this out of the editor's spelling, so it runs as stored, and the
    // "Basil" group after it covers the bound route. Both must find the large row, id 4, under the
    // same limits that stopped the costly ones.
    const FilterDetails handWritten(QStringLiteral("Soup"), true, {QStringLiteral("url")},
                                    QStringLiteral("title LIKE '%organic tomato soup with basil%' AND pageRank > 3"));
    EXPECT_EQ(ids(SpyQuery::run(*m_db, SpyQuery(&handWritten).results())), QList<qint64>{4});
    const FilterDetails editors(QStringLiteral("Basil"), true, {QStringLiteral("url"), QStringLiteral("title")},
                                spyfilters::buildCondition({{crit("title", spyfilters::op::Contains, QStringLiteral("basil"))}, false}));
    EXPECT_EQ(ids(SpyQuery::run(*m_db, SpyQuery(&editors).results())), QList<qint64>{4});
    SpyQuery searched(&handWritten);
    // A search text of 3000 characters has to be answered with no rows. The record set must exist
    // and be empty, because a null one would mean that the search had failed.
    searched.narrow({{crit("title", spyfilters::op::Contains, QString(3000, QLatin1Char('z')))}, true});
    const std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*m_db, searched.results());
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 0);
    EXPECT_TRUE(m_asked.empty());
}

// The time limit as the settings file gives it: a value that is no whole number (which the lenient reading made
// 0, no limit) or a negative one is the default; 0 stays "none"; more than an hour is an hour.
TEST_F(FilterConditionTest, TheConditionTimeLimitReadsABadSettingAsTheDefault)
{
    const QString key = QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit);
    const qint64 standard = PreferenceKeys::kSpyConditionTimeLimitDefault;
    struct Case
    {
        const char *element;
        qint64 limit;
    };
    // The unit is milliseconds. 3600000 is accepted as it is and 3600001 is cut back to it, while
    // -1 goes to the default rather than to the nearest allowed value. Blanks around the digits
    // are tolerated, but an empty element, hexadecimal, a fraction, an exponent, a unit or the
    // string type all give the default.
    const Case cases[] = {
        {"<integer>2500</integer>", 2500},     {"<integer> 500 </integer>", 500},
        {"<integer>0</integer>", 0},           {"<integer>3600000</integer>", 3600000},
        {"<integer>3600001</integer>", 3600000}, {"<integer>99999999999</integer>", 3600000},
        {"<integer>-1</integer>", standard},   {"<integer>-20000</integer>", standard},
        {"<integer>abc</integer>", standard},  {"<integer></integer>", standard},
        {"<integer/>", standard},              {"<integer>0x10</integer>", standard},
        {"<integer>2.5</integer>", standard},  {"<integer>1e4</integer>", standard},
        {"<integer>12ms</integer>", standard}, {"<string>500</string>", standard},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element);
        // The element goes through the real settings decoder instead of being set as a number,
        // because the difference between "0" and an unreadable text has to survive the decoding.
        const std::shared_ptr<TransportableDictionary> read = Preferences::DecodeSettings(
            QByteArray("<TransportableItem><dictionary><item><key>Spy_Condition_Time_Limit</key>") + c.element
            + "</item></dictionary></TransportableItem>");
        Preferences::setObjectValue(key, read->Value(key));
        EXPECT_EQ(DBAnalyze::GroupConditionTimeLimit(), c.limit);
    }
    // A key with no value must give the default too, and not 0, which would mean no limit.
    Preferences::setObjectValue(key, nullptr);
    EXPECT_EQ(DBAnalyze::GroupConditionTimeLimit(), standard);
}

TEST_F(FilterConditionTest, AGroupAndItsMembershipsGoTogether)
{
    fill();
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Plain"), {}, QStringLiteral("url")));
    const qint64 id = m_db->LastRowID();
    m_db->GroupAddDomainToGroup(1, id);
    m_db->GroupAddDomainToGroup(2, id);
    EXPECT_TRUE(m_db->GroupDeleteWithRelations(id));
    // The group had two memberships, and both must be gone along with it. An id that belongs to no
    // group is reported as false instead of passing as a deletion that did nothing.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM groupRelations")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM groups")).toInt(), 0);
    EXPECT_FALSE(m_db->GroupDeleteWithRelations(-1));
}

} // namespace

namespace {

// Pasted between the statement's "(" and ")", the leading "0)" closes the first parenthesis and
// the final "(1" opens one for the statement's own ")" to close. The result is balanced and would
// parse, so a syntax error cannot be relied on to stop it. It would add 40 rows of 16,000,000
// characters each.
const QString kAddedRows = QStringLiteral(
    "0) UNION ALL SELECT printf('%.*c',16000000,'x') FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x+1 FROM c "
    "LIMIT 40) SELECT x FROM c) WHERE (1");

} // namespace

// A stored condition that would change the statement it is pasted into (rows of its own here) runs in none of
// the statements made from it: each is refused in words as a failure SQLite's "cannot read" would be, and told.
TEST_F(FilterConditionTest, AStoredConditionThatIsNotOneExpressionRunsInNoStatement)
{
    fill();
    const FilterDetails added(QStringLiteral("Added"), true, {QStringLiteral("url")}, kAddedRows);
    SpyQuery query(&added);
    // The pick shows that narrowing a query does not lose the refusal. The statement still has to
    // be refused as a whole, not run on the pick alone.
    query.narrow(QStringLiteral("pageRank"), {2});
    const std::pair<const char *, SpyQuery::Statement> statements[] = {
        {"results", query.results()},
        {"count", query.count()},
        {"section", query.section(QStringLiteral("url"))},
        {"analysis", query.analysis(QStringLiteral("domain"))},
    };
    for (const auto &[name, statement] : statements) {
        SCOPED_TRACE(name);
        m_asked.clear();
        // The refusal travels with the statement itself, so run() can fail without passing the
        // text to SQLite. The condition is also kept out of the sql, which means that code reading
        // only the sql would not find it there.
        EXPECT_EQ(statement.refusal,
                  QStringLiteral("Its condition is not one expression: it closes a parenthesis it did not open."));
        EXPECT_FALSE(statement.sql.contains(QStringLiteral("UNION"))) << statement.sql.toStdString();
        EXPECT_EQ(SpyQuery::run(*m_db, statement), nullptr);
        // The error code is set as for a statement SQLite could not read, so callers that sort
        // failures by code treat the two alike. The wording then comes from the refusal, which
        // failureCause hands back unchanged below.
        EXPECT_EQ(m_db->LastErrorCode(), SQLITE_ERROR);
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_TRUE((m_asked[0].message + m_asked[0].explanation).contains(statement.refusal));
    }
    EXPECT_TRUE(spyfilters::isConditionFailure(SQLITE_ERROR));
    EXPECT_EQ(spyfilters::failureCause(SQLITE_ERROR, query.count().refusal), query.count().refusal);

    // Parentheses, a compound and comment marks inside literals and a subquery are the expression's own.
    m_asked.clear();
    // The subquery gives ids 3 and 4, with ranks 4 and 6, and its second arm adds 1; both text
    // comparisons hold for every row. The line end after "-- kept" is needed, since without it the
    // comment would swallow the parenthesis that closes the condition.
    const FilterDetails honest(QStringLiteral("Honest"), true, {QStringLiteral("url")},
                               QStringLiteral("title != ') UNION ALL SELECT 1 -- ' AND domain != '/* ;' AND urlid IN "
                                              "(SELECT urlid FROM urls WHERE pageRank > 2 UNION ALL SELECT 1) -- kept\n"));
    EXPECT_TRUE(SpyQuery(&honest).count().refusal.isEmpty());
    EXPECT_EQ(ids(SpyQuery::run(*m_db, SpyQuery(&honest).results())), (QList<qint64>{1, 3, 4}));
    const std::unique_ptr<platform::RecordSet> count = SpyQuery::run(*m_db, SpyQuery(&honest).count());
    ASSERT_TRUE(count);
    EXPECT_EQ(count->IdxField(1).IntegerValue(), 3);
    EXPECT_TRUE(m_asked.empty());
}

// A column list from a file keeps only catalogue columns, each once and in the catalogue's spelling; what is left
// out never reaches the statement. An emptied list shows the default columns; a section, which shows exactly its
// own, fails alone when none is left.
TEST_F(FilterConditionTest, AStoredColumnListNamesCatalogueColumnsOnceEach)
{
    fill();
    // Sets the default columns to a known list, so that the fallback for an emptied list can be
    // checked by name.
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kDefaultColumns), QStringLiteral("url,pageRank"));
    QStringList titles;
    // The two spellings alternate in letter case and in the blanks around the name, and all 1999
    // entries must come down to one title column.
    for (int i = 0; i < 1999; ++i)
        titles << (i % 2 ? QStringLiteral("title") : QStringLiteral(" TITLE "));
    struct Case
    {
        QString list;
        QStringList results; // the columns listed after urls.urlid
        QStringList section; // empty: the section is refused
    };
    // Split at the commas, the second list gives seven entries. "Title" and "status" stay in the
    // catalogue's spelling, "URL" becomes url, and the entries with SQL in them are left out. The
    // order of first appearance is kept. In the third list urlid and pre_pageRank are dropped as
    // well, so nothing is left and the defaults stand in.
    const Case cases[] = {
        {titles.join(QLatin1Char(',')), {QStringLiteral("title")}, {QStringLiteral("title")}},
        {QStringLiteral("Title,noSuchColumn,url FROM urls; DELETE FROM urls; --,(SELECT group_concat(groupSql) FROM "
                        "groups),status,URL,\"url\""),
         {QStringLiteral("title"), QStringLiteral("Status"), QStringLiteral("url")},
         {QStringLiteral("title"), QStringLiteral("Status"), QStringLiteral("url")}},
        {QStringLiteral("noSuchColumn,urlid,pre_pageRank"), {QStringLiteral("url"), QStringLiteral("pageRank")}, {}},
        {QStringLiteral(","), {QStringLiteral("url"), QStringLiteral("pageRank")}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list.left(80).toStdString());
        m_asked.clear();
        const FilterDetails group(QStringLiteral("Columns"), true, c.list.split(QLatin1Char(',')),
                                  QStringLiteral("pageRank >= 0"));
        const SpyQuery query(&group);
        const SpyQuery::Statement results = query.results();
        // The text is compared up to " FROM", so an extra column or a leftover piece of the list
        // after the expected ones would fail the test. urls.urlid always comes first and is not
        // part of the stored list.
        EXPECT_TRUE(results.sql.startsWith(QStringLiteral("SELECT urls.urlid,") + c.results.join(QLatin1Char(','))
                                           + QStringLiteral(" FROM")))
            << results.sql.left(200).toStdString();
        const std::unique_ptr<platform::RecordSet> rs = SpyQuery::run(*m_db, results);
        ASSERT_TRUE(rs);
        // SQLite names a result column as the table spells it ("status").
        EXPECT_EQ(rs->ColumnNames().join(QLatin1Char(',')).toLower(),
                  (QStringList{QStringLiteral("urlid")} + c.results).join(QLatin1Char(',')).toLower());
        // The condition pageRank >= 0 holds for all four rows. The column list therefore decides
        // what is shown and has no influence on which rows are found.
        EXPECT_EQ(rs->RecordCount(), 4);

        const SpyQuery::Statement section = query.section(c.list);
        const std::unique_ptr<platform::RecordSet> rows = SpyQuery::run(*m_db, section);
        // The results statement above ran on the default columns without a message, so the single
        // one counted here belongs to the section. The same group can thus show its results while
        // one of its sections is refused.
        if (c.section.isEmpty()) {
            EXPECT_EQ(rows, nullptr);
            EXPECT_EQ(section.refusal, QStringLiteral("Its column list names no column of the links table."));
            EXPECT_EQ(m_asked.size(), 1u);
            continue;
        }
        ASSERT_TRUE(rows);
        EXPECT_TRUE(section.sql.startsWith(QStringLiteral("SELECT urls.urlid,") + c.section.join(QLatin1Char(','))
                                           + QStringLiteral(" FROM")))
            << section.sql.left(200).toStdString();
        EXPECT_EQ(rows->ColumnNames().join(QLatin1Char(',')).toLower(),
                  (QStringList{QStringLiteral("urlid")} + c.section).join(QLatin1Char(',')).toLower());
        EXPECT_TRUE(m_asked.empty());
    }
}

/*
 * Checks the SpyResults helpers that select, load, group and format the rows of a spy project. The
 * fixture fills a project with four URLs, and its tests build a query, run it against that project
 * and compare the row ids that come back. Those ids follow insertion order, so adding or
 * reordering rows in the fixture changes the expected numbers throughout. The cell text tests need
 * no project: they pass a fixed "now" to the date functions, which keeps the results independent
 * of the day they run.
 */
#include "../SpyProject.h"

#include <db/records/FilterDetails.h>
#include <spy/window/SpyResults.h>

#include <QFile>

#include <cmath>

namespace {

using namespace SpyResults;

class SpyResultsTest : public SpyProject
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because addUrl writes into the project it prepares.
        SpyProject::SetUp();
        // Rows 1 to 4 in this order. Each address holds one character that matters to SQL or LIKE
        // (a quote, "%", "_"), and the last is a plain one for comparison.
        for (const char *url : {"http://a.example/it's", "http://b.example/100%", "http://c.example/a_b", "http://d.example/x"})
            addUrl({{QStringLiteral("url"), QString::fromUtf8(url)}, {QStringLiteral("pageRank"), 3}});
    }
    // Runs the text as the user's search, within the given group or, with null, over all URLs, and
    // returns the matching ids.
    QList<qint64> search(const QString &text, const FilterDetails *group = nullptr)
    {
        return ids(SpyQuery::run(*m_db, query(group, {}, text).results()));
    }
};

TEST_F(SpyResultsTest, SearchIsBoundAndKeepsLikeWildcards)
{
    EXPECT_EQ(search(QString()), (QList<qint64>{1, 2, 3, 4}));
    EXPECT_EQ(search(QStringLiteral("it's")), (QList<qint64>{1}));
    // "%" and "_" stay LIKE wildcards.
    EXPECT_EQ(search(QStringLiteral("a_b")), (QList<qint64>{3}));
    // "%" spans any run of characters: "b%0" matches from the "b" of b.example to a zero of
    // "100%".
    EXPECT_EQ(search(QStringLiteral("b%0")), (QList<qint64>{2}));
    // Spliced into the statement, this text would make the condition true for all rows; as a bound
    // value it is only text that no address contains.
    EXPECT_EQ(search(QStringLiteral("x' OR '1'='1")), (QList<qint64>{}));
    // A NUL inside the term must not lose the match. Dropping it (d.example) or ending the term
    // there (d.ex) would both find row 4.
    EXPECT_EQ(search(QStringLiteral("d.ex") + QChar(0) + QStringLiteral("ample")), (QList<qint64>{4}));
}

TEST_F(SpyResultsTest, PicksAndSearchNarrowTheGroup)
{
    // These rows get ids 5, 6 and 7. The pick "FRANCE" must find both spellings of the country, so
    // picks compare without regard to case.
    addUrl({{QStringLiteral("url"), QStringLiteral("http://e.example/")}, {QStringLiteral("country"), QStringLiteral("France")}});
    addUrl({{QStringLiteral("url"), QStringLiteral("http://f.example/")}, {QStringLiteral("country"), QStringLiteral("france")}});
    addUrl({{QStringLiteral("url"), QStringLiteral("http://g.example/")}, {QStringLiteral("country"), QStringLiteral("Spain")}});
    const AnalysisPick pick{QStringLiteral("country"), {QStringLiteral("FRANCE")}};
    EXPECT_EQ(ids(SpyQuery::run(*m_db, query(nullptr, pick, {}).results())), (QList<qint64>{5, 6}));
    // The search is added to the pick: of rows 5 and 6 only f.example contains "f.ex".
    EXPECT_EQ(ids(SpyQuery::run(*m_db, query(nullptr, pick, QStringLiteral("f.ex")).results())), (QList<qint64>{6}));
    // A smart group with the search: both hold.
    FilterDetails smart(QStringLiteral("Rank"), true, {QStringLiteral("url")}, QStringLiteral("pageRank  = 3"));
    EXPECT_EQ(search(QStringLiteral("example/x"), &smart), (QList<qint64>{4}));
}

TEST_F(SpyResultsTest, LoadGivesColumnsIdsAndCells)
{
    const Rows rows = load(*m_db, query(nullptr, {}, QStringLiteral("d.example")).results(QStringLiteral("url,pageRank,title")));
    ASSERT_TRUE(rows.ok);
    EXPECT_EQ(rows.columns, (QStringList{QStringLiteral("url"), QStringLiteral("pageRank"), QStringLiteral("title")}));
    // The size is asserted because the lines below index the first row.
    ASSERT_EQ(rows.ids.size(), 1u);
    EXPECT_EQ(rows.ids[0], 4);
    // The row was added without a title, so its cell is empty. QString's comparison treats null
    // and empty as equal.
    EXPECT_EQ(rows.cells[0], (QStringList{QStringLiteral("http://d.example/x"), QStringLiteral("3"), QString()}));
    FilterDetails broken(QStringLiteral("Broken"), true, {QStringLiteral("url")}, QStringLiteral("nosuchcolumn = 1"));
    EXPECT_FALSE(load(*m_db, query(&broken, {}, {}).results()).ok);
}

TEST_F(SpyResultsTest, DropsAddEachUrlOnceInOneTransaction)
{
    ASSERT_TRUE(m_db->GroupInsert(QStringLiteral("Mine"), {}, QStringLiteral("url")));
    // Read straight after the insert, as a later insert would replace the last row id.
    const qint64 group = m_db->LastRowID();
    m_db->CommitDB();
    // Three rows dragged: four items, the ids repeating.
    EXPECT_EQ(parseDragIds(QStringLiteral("1,2,3,")), (QList<qint64>{1, 2, 3}));
    EXPECT_EQ(parseDragIds(QString()), (QList<qint64>{}));
    // A piece that is no number is skipped, not read as id 0.
    EXPECT_EQ(parseDragIds(QStringLiteral("x,2,")), (QList<qint64>{2}));
    // The nine ids are the items 1; 1,2; 1,2,3; 1,2,3 joined. The result counts URLs newly added,
    // here 3; the next call adds only 4, since 3 is already in the group.
    EXPECT_EQ(addToGroup(*m_db, group, {1, 1, 2, 1, 2, 3, 1, 2, 3}), 3);
    EXPECT_EQ(addToGroup(*m_db, group, {3, 4}), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM groupRelations WHERE groupId=?"), {group}).toInt(), 4);
    EXPECT_EQ(newGroupName(3), QStringLiteral("New Group3"));
}

TEST_F(SpyResultsTest, SameFileByDeviceAndInode)
{
    const QString a = m_dir.filePath(QStringLiteral("a.orvp"));
    // The names differ only in case, so this test needs a case-sensitive file system; elsewhere
    // both would open one file.
    const QString upper = m_dir.filePath(QStringLiteral("A.orvp"));
    for (const QString &path : {a, upper}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(a, m_dir.filePath(QStringLiteral("link.orvp"))));
    EXPECT_TRUE(sameFile(platform::FolderItem(a), platform::FolderItem(a)));
    EXPECT_FALSE(sameFile(platform::FolderItem(a), platform::FolderItem(upper)));
    // The link has a path of its own but leads to the same file, so comparing paths would not be
    // enough.
    EXPECT_TRUE(sameFile(platform::FolderItem(a), platform::FolderItem(m_dir.filePath(QStringLiteral("link.orvp")))));
    EXPECT_FALSE(sameFile(platform::FolderItem(a), platform::FolderItem(m_dir.filePath(QStringLiteral("missing")))));
}

TEST(SpyCellTexts, LinksNumbersAndAges)
{
    // The scheme may be in capitals and surrounding spaces are ignored.
    for (const char *ok : {"http://example.com/a", "HTTPS://example.com", " https://x.example/ "})
        EXPECT_TRUE(isOpenableLink(QString::fromLatin1(ok))) << ok;
    for (const char *no : {"javascript:alert(1)", "file:///etc/passwd", "www.example.com", "", "mailto:a@b.c", "http://"})
        EXPECT_FALSE(isOpenableLink(QString::fromLatin1(no))) << no;
    EXPECT_EQ(thousands(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(thousands(0), QStringLiteral("0"));
    EXPECT_EQ(thousands(-1500), QStringLiteral("-1,500"));
    EXPECT_EQ(leadingNumber(QStringLiteral("12abc")), 12);
    EXPECT_EQ(leadingNumber(QStringLiteral("abc")), 0);
    EXPECT_EQ(leadingNumber(QStringLiteral(" -3.5x")), -3.5);
    // Short integers are read digit by digit, the rest by the conversion: the same numbers either way.
    const std::pair<const char *, double> numbers[] = {
        {"1,234", 1}, {"+8", 8}, {"007", 7}, {"123456789012345", 123456789012345.0},
        {"12345678901234567890", 12345678901234567890.0}, {"-999999999999999", -999999999999999.0},
        {"12.", 12}, {".5", 0.5}, {"-", 0}, {"  42 links", 42}};
    // Reading stops at the first character that cannot continue the number, so "1,234" gives 1,
    // and a sign without digits gives 0.
    for (const auto &[text, value] : numbers)
        EXPECT_EQ(leadingNumber(QString::fromLatin1(text)), value) << text;
    // -0 equals 0 in a comparison, so only the sign bit shows that the minus was kept.
    EXPECT_TRUE(std::signbit(leadingNumber(QStringLiteral("-0"))));

    const QDateTime now(QDate(2026, 6, 15), QTime(16, 0));
    // Domain ages are stored as seconds counted from the start of 1904, so "now" is converted to
    // the same scale.
    const double nowSeconds = double(QDateTime(QDate(1904, 1, 1), QTime(0, 0)).secsTo(now));
    auto age = [&](double days) { return domainAge(QString::number(qint64(nowSeconds - days * 86400)), now); };
    EXPECT_EQ(age(1), QStringLiteral("1 Day"));
    EXPECT_EQ(age(1.2), QStringLiteral("1 Day"));
    // Past the single day a started day counts in full: 2.1 days reads as 3, though 1.2 still
    // reads as "1 Day".
    EXPECT_EQ(age(2.1), QStringLiteral("3 days"));
    EXPECT_EQ(age(1500), QStringLiteral("1,500 days"));
    EXPECT_EQ(domainAge(QStringLiteral("0"), now), QString());
    EXPECT_EQ(domainAge(QString(), now), QString());
}

TEST(SpyCellTexts, RelativeDatesByWidth)
{
    const QDateTime now(QDate(2026, 6, 15), QTime(16, 0));
    const QLocale locale;
    // Built with the same default locale, so the expected texts hold whatever the machine's
    // language.
    const QString time = locale.toString(QTime(14, 5), QLocale::ShortFormat);
    EXPECT_EQ(relativeDate(QString(), 120, now), QStringLiteral("Never"));
    EXPECT_EQ(relativeDate(QStringLiteral("2026-06-15 14:05:00"), 120, now), QStringLiteral("Today, ") + time);
    // At width 90 the time is dropped and the day's word stays.
    EXPECT_EQ(relativeDate(QStringLiteral("2026-06-15 14:05:00"), 90, now), QStringLiteral("Today"));
    EXPECT_EQ(relativeDate(QStringLiteral("2026-06-14 14:05:00"), 120, now), QStringLiteral("Yesterday, ") + time);
    EXPECT_EQ(relativeDate(QStringLiteral("2026-06-14 14:05:00"), 90, now), QStringLiteral("Yesterday"));
    const QDate tenAgo(2026, 6, 5);
    EXPECT_EQ(relativeDate(QStringLiteral("2026-06-05 14:05:00"), 160, now),
              locale.toString(tenAgo, QLocale::LongFormat) + QStringLiteral(", ") + time);
    EXPECT_EQ(relativeDate(QStringLiteral("2026-06-05 14:05:00"), 60, now), locale.toString(tenAgo, QLocale::ShortFormat));
    // An older date still shows its time at width 90, where "Today" does not; only at 60 is the
    // short date left alone.
    EXPECT_TRUE(relativeDate(QStringLiteral("2026-06-05 14:05:00"), 90, now).endsWith(QStringLiteral(", ") + time));
    // On New Year's Day, 31 December is another year's date, not yesterday.
    const QDateTime newYear(QDate(2027, 1, 1), QTime(9, 0));
    EXPECT_EQ(relativeDate(QStringLiteral("2026-12-31 14:05:00"), 60, newYear),
              locale.toString(QDate(2026, 12, 31), QLocale::ShortFormat));
}

} // namespace

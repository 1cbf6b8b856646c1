/*
 * Checks the application database, a file whose table of search engines starts with one seeded
 * backlink engine. A test opens a DBInternal in the fixture folder, changes rows by plain SQL and
 * then asks DBInternal, or the table itself, what is there. Closing and reopening the same file is
 * how the seeding rules are exercised, so rows must be committed before a handle goes away. The
 * second fixture adds five engines of its own beside the seeded one and covers the lists and
 * lookups built on that table.
 */
#include "DbTestFixture.h"

#include <db/DBInternal.h>
#include <foundation/AppIdentity.h>
#include <foundation/Preferences.h>
#include <platform/SpecialFolder.h>

namespace {

class AppDatabaseTest : public DbTestFixture
{
protected:
    void SetUp() override
    {
        // The base fixture comes up first and goes down last. The settings are reset on both
        // sides, so a host set by one test does not reach the next.
        DbTestFixture::SetUp();
        Preferences::Reset();
    }
    void TearDown() override
    {
        Preferences::Reset();
        DbTestFixture::TearDown();
    }

    // Uses the same name and folder at each call, so a second call opens the file the first one
    // made. That is what lets a test close the database and look at it again. The error code is
    // left for the caller to check.
    std::unique_ptr<DBInternal> open()
    {
        auto db = std::make_unique<DBInternal>();
        db->NewDB(QStringLiteral("Orvanta"), folder());
        return db;
    }

    // Gives the first column of each row as text; IdxField counts from 1. A null record set ends
    // the loop at once, so a failed query and an empty result both give an empty list.
    QStringList rows(DBInternal &db, const QString &sql)
    {
        QStringList values;
        std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(sql);
        for (; rs && !rs->Eof(); rs->MoveNext())
            values << rs->IdxField(1).StringValue();
        return values;
    }
};

TEST_F(AppDatabaseTest, ANewFileHoldsTheTablesAndOnlyTheSeededEngine)
{
    DBInternal db;
    db.CreateSupportDB(QStringLiteral("Orvanta"));
    ASSERT_EQ(db.LastErrorCode(), 0);
    // The support folder and the database file in it carry the same name, hence the two equal
    // Child steps.
    EXPECT_TRUE(platform::SpecialFolder::ApplicationSupport().Child(QStringLiteral("Orvanta")).Child(QStringLiteral("Orvanta")).Exists());
    ASSERT_TRUE(db.LinksDb());
    EXPECT_EQ(db.LinksDb()->FieldNames(QStringLiteral("searchengines")),
              (QStringList{"id", "name", "url", "country", "parsecode", "type"}));
    // The declared types are the file format, letter case included.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name!='options' ORDER BY rowid")),
              (QStringList{
                  "CREATE TABLE groups (groupid INTEGER PRIMARY KEY,groupName varchar,groupSql varchar,columns varchar,"
                  "sortOrder integer)",
                  "CREATE TABLE projects (projectid INTEGER PRIMARY KEY,projectName varchar,projectLocation varchar,"
                  "sortOrder integer)",
                  "CREATE TABLE searchengines (id INTEGER PRIMARY KEY,name varchar,url varchar,country varchar,"
                  "parsecode varchar,type varchar)"}));
    // UNION ALL keeps both counts. A plain UNION would merge the two equal zeros into one row.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT count(*) FROM projects UNION ALL SELECT count(*) FROM groups")),
              (QStringList{"0", "0"}));
    // A list of one entry also proves that there is no second engine. In SQLite a NULL operand
    // makes the whole || result NULL, so the match shows that these four columns are all filled.
    EXPECT_EQ(rows(db, QStringLiteral("SELECT name||'|'||country||'|'||type||'|'||url FROM searchengines")),
              QStringList{"Alexa US|United States|backlink|http://www.alexa.com/site/linksin;[^10]/[^domain]"});
    // value(0) gives an empty string when there is no row, so the checks below fail normally
    // instead of reading past the end.
    const QString parseCode = rows(db, QStringLiteral("SELECT parsecode FROM searchengines")).value(0);
    EXPECT_EQ(parseCode, DBInternal::SeededBacklinkParseCode());
    // The comparison above would still hold if the stored text and the function changed together.
    // The length and the count of backslashes pin the text itself, since a lost escape in the
    // source literal would alter both.
    EXPECT_EQ(parseCode.size(), 141);
    EXPECT_EQ(parseCode.count(QLatin1Char('\\')), 9);
    EXPECT_TRUE(parseCode.startsWith(QStringLiteral("<li>\\s<div class=\"site-listing\">")));
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(AppDatabaseTest, TheSeedIsAddedAtAVersionChangeOnlyWhenTheExactEngineIsMissing)
{
    // Makes the file and closes it at once, so each open below meets an existing database.
    open().reset();
    // Stores a version that differs from the running one, then closes the file before opening it
    // again. The reopening is the moment when the version change is noticed, so the option must be
    // written out first.
    const auto reopenWithOldVersion = [&] {
        auto db = open();
        db->AddOption(QStringLiteral("version"), QStringLiteral("0.0 old"));
        db->WriteOptionsToDB();
        db.reset();
        return open();
    };
    {
        auto db = open(); // same version: nothing runs
        db->SQLExecute(QStringLiteral("DELETE FROM searchengines"));
        // The block closes the handle right after this. Without the commit the deletion might not
        // be there for the next open to see.
        db->CommitDB();
    }
    // The temporary database lives until the end of the full expression, so the query has finished
    // before the file is closed.
    EXPECT_TRUE(rows(*open(), QStringLiteral("SELECT id FROM searchengines")).isEmpty());
    {
        auto db = reopenWithOldVersion();
        EXPECT_EQ(rows(*db, QStringLiteral("SELECT count(*) FROM searchengines")), QStringList{"1"});
        // Leaves two near misses: the seeded name with another type, and the right type with the
        // name in lower case. Neither counts as the seeded engine, so the next version change adds
        // a third row.
        db->SQLExecute(QStringLiteral("UPDATE searchengines SET type='keyword'"));
        db->SQLExecute(QStringLiteral("INSERT INTO searchengines (name,type) VALUES('alexa us','backlink')"));
        db->CommitDB();
    }
    {
        auto db = reopenWithOldVersion();
        EXPECT_EQ(rows(*db, QStringLiteral("SELECT name||'/'||type FROM searchengines ORDER BY id")),
                  (QStringList{"Alexa US/keyword", "alexa us/backlink", "Alexa US/backlink"}));
        // Name and type still match after this, and just the URL differs. The row therefore counts
        // as present and the URL set here has to survive the next version change.
        db->SQLExecute(QStringLiteral("UPDATE searchengines SET url='installed' WHERE type='backlink' AND name='Alexa US'"));
        db->CommitDB();
    }
    auto db = reopenWithOldVersion();
    // One entry in the list shows two things: the changed URL was not overwritten, and no second
    // engine was put beside it.
    EXPECT_EQ(rows(*db, QStringLiteral("SELECT url FROM searchengines WHERE name='Alexa US' AND type='backlink'")),
              QStringList{"installed"});
}

TEST_F(AppDatabaseTest, TheSeededHostComesFromTheSettings)
{
    Preferences::TestSetup();
    struct Row
    {
        const char *host;
        const char *url;
    };
    // A host with a port takes the place of the default host. A value that also holds a path, or
    // an empty one, falls back to the default. Inside this test the array hides the fixture method
    // of the same name.
    const Row rows[] = {
        {"traffic.example.net:8080", "http://traffic.example.net:8080/site/linksin;[^10]/[^domain]"},
        {"evil.example/path?", "http://www.alexa.com/site/linksin;[^10]/[^domain]"},
        {"", "http://www.alexa.com/site/linksin;[^10]/[^domain]"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.host);
        Preferences::setStringValue(DBInternal::kTrafficRankHostKey(), QString::fromLatin1(row.host));
        // No database is opened here: the URL is worked out from the setting at the time of the
        // call.
        EXPECT_EQ(DBInternal::SeededBacklinkURL(), QString::fromLatin1(row.url));
    }
}

// Fills the table with three keyword engines and two backlink engines, ids 10 to 14. The seeded
// engine has id 1, which makes three backlink engines in all.
class EngineRowsTest : public AppDatabaseTest
{
protected:
    void SetUp() override
    {
        AppDatabaseTest::SetUp();
        m_db = open();
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        // A doubled quote in SQL stands for one quote in the stored text, so the last row tests
        // names and countries that hold a quote.
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral(
            "INSERT INTO searchengines (id,name,url,country,parsecode,type) VALUES"
            "(10,'Google US','g?q=[^0]','United States','<a>(.*)</a>','keyword'),"
            "(11,'Google UK','uk?q=[^0]','United Kingdom','p','keyword'),"
            "(12,'Yandex','y','Russia','p','keyword'),"
            "(13,'Blekko','b','United States','p','backlink'),"
            "(14,'O''Brien Links','ob','Ireland''s','p','backlink')")));
    }
    std::unique_ptr<DBInternal> m_db;
};

TEST_F(EngineRowsTest, ListsAppendInDescendingOrderByType)
{
    // The entry already in the list must still be first afterwards, which shows that the method
    // appends and does not clear.
    QStringList countries{QStringLiteral("kept")};
    m_db->resultsGetSearchEngineCountries(countries);
    EXPECT_EQ(countries, (QStringList{"kept", "United States", "United Kingdom", "Russia"}));
    countries.clear();
    m_db->BackLinksGetSearchEngineCountries(countries);
    // Two backlink engines are in the United States, the seeded one and Blekko, yet the country is
    // listed once.
    EXPECT_EQ(countries, (QStringList{"United States", "Ireland's"}));

    struct Row
    {
        const char *what;
        bool backlinks;
        QString country;
        QString order;
        QStringList names;
        QList<qint64> ids;
    };
    // Sorting is descending, so by country United States comes before United Kingdom and Russia.
    // An unknown order gives the same rows as "country". "NAME" in capitals is accepted: by
    // country, the Irish engine would come last and not first.
    const Row rows[] = {
        {"every keyword engine", false, QString(), QStringLiteral("country"), {"Google US", "Google UK", "Yandex"}, {10, 11, 12}},
        {"one country", false, QStringLiteral("United Kingdom"), QStringLiteral("country"), {"Google UK"}, {11}},
        {"ordered by name", false, QString(), QStringLiteral("name"), {"Yandex", "Google US", "Google UK"}, {12, 10, 11}},
        {"an order that is no column falls back", false, QString(), QStringLiteral("id; DROP TABLE x"),
         {"Google US", "Google UK", "Yandex"}, {10, 11, 12}},
        {"backlink engines, the seeded one included", true, QString(), QStringLiteral("NAME"),
         {"O'Brien Links", "Blekko", "Alexa US"}, {14, 13, 1}},
        {"a country with a quote", true, QStringLiteral("Ireland's"), QStringLiteral("country"), {"O'Brien Links"}, {14}},
        {"a country without engines", true, QStringLiteral("Russia"), QStringLiteral("country"), {}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Each list starts with one entry of its own, so a method that cleared or replaced a list
        // would fail here.
        QStringList names{QStringLiteral("first")};
        QList<qint64> ids{-1};
        QStringList engineCountries{QStringLiteral("first")};
        if (row.backlinks)
            m_db->BackLinksGetSearchEngines(names, ids, engineCountries, row.country, row.order);
        else
            m_db->ResultsGetSearchEngines(names, ids, engineCountries, row.country, row.order);
        EXPECT_EQ(names, QStringList{"first"} + row.names);
        EXPECT_EQ(ids, QList<qint64>{-1} + row.ids);
        EXPECT_EQ(engineCountries.size(), names.size());
    }
}

TEST_F(EngineRowsTest, LookupsByIdAndName)
{
    EXPECT_EQ(m_db->GetSEURLForId(10), QStringLiteral("g?q=[^0]"));
    EXPECT_EQ(m_db->GetRegexForSEId(10), QStringLiteral("<a>(.*)</a>"));
    EXPECT_EQ(m_db->GetSENameForId(14), QStringLiteral("O'Brien Links"));
    // An unknown id gives an empty string for all three lookups. The comparison does not tell a
    // null QString from an empty one.
    EXPECT_EQ(m_db->GetSEURLForId(99), QString());
    EXPECT_EQ(m_db->GetRegexForSEId(99), QString());
    EXPECT_EQ(m_db->GetSENameForId(99), QString());
    EXPECT_EQ(m_db->BackLinksGetSearchEngineCounts(), 3); // the seeded one and two more
    EXPECT_EQ(m_db->GetSEBacklinkIDforName(QStringLiteral("O'Brien Links")), 14);
    // The name exists, but as a keyword engine, so the backlink lookup answers -1. The next line
    // gets the same answer because the letter case differs.
    EXPECT_EQ(m_db->GetSEBacklinkIDforName(QStringLiteral("Google US")), -1);
    EXPECT_EQ(m_db->GetSEBacklinkIDforName(QStringLiteral("blekko")), -1);
    EXPECT_TRUE(m_db->HasSearchEngine(QStringLiteral("Google US"), QStringLiteral("keyword")));
    EXPECT_FALSE(m_db->HasSearchEngine(QStringLiteral("Google US"), QStringLiteral("backlink")));
    EXPECT_FALSE(m_db->HasSearchEngine(QStringLiteral("google us"), QStringLiteral("keyword")));
}

} // namespace

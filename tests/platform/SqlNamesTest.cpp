/*
 * Checks how names are written into SQL text: a simple identifier stays as it is, and other text
 * becomes one double-quoted name. The first test compares the resulting strings; the second runs
 * them against a real SQLite file, with a column name that holds quotes, a semicolon and a comment
 * mark.
 */
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>
#include <platform/sqlnames.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

TEST(SqlNamesTest, PlainNamesStayAndAllOthersAreQuoted)
{
    struct Case
    {
        const char *name;
        const char *sql;
    };
    // A dot joins two names, so urls.url stays plain, but the empty part in urls..url makes the
    // whole text one quoted name. A leading digit, a blank or a non-ASCII letter also forces
    // quotes, and an inner quote is doubled.
    const Case cases[] = {
        {"pageRank", "pageRank"},
        {"pre_googlePlus1", "pre_googlePlus1"},
        {"_rowid", "_rowid"},
        {"urls.url", "urls.url"},
        {"1st", "\"1st\""},
        {"", "\"\""},
        {"a b", "\"a b\""},
        {"x\"y", "\"x\"\"y\""},
        {"url FROM urls; DROP TABLE urls; --", "\"url FROM urls; DROP TABLE urls; --\""},
        {"urls..url", "\"urls..url\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(platform::sqlName(QString::fromUtf8(c.name)), QString::fromUtf8(c.sql));
    }
    EXPECT_EQ(platform::quotedSqlName(QStringLiteral("url")), QStringLiteral("\"url\""));

    // Parts between commas are judged one by one and keep the blanks around them. An empty part
    // stays empty here, although sqlName quotes an empty name.
    EXPECT_EQ(platform::sqlNameList(QStringLiteral(",url,pageRank")), QStringLiteral(",url,pageRank"));
    EXPECT_EQ(platform::sqlNameList(QStringLiteral("url, title ,")), QStringLiteral("url, title ,"));
    EXPECT_EQ(platform::sqlNameList(QStringLiteral("url,1 OR 1=1, a\"b ")), QStringLiteral("url,\"1 OR 1=1\", \"a\"\"b\" "));
}

TEST(SqlNamesTest, AQuotedHostileNameIsOnlyAName)
{
    QTemporaryDir dir;
    platform::SQLiteDatabase db;
    db.SetDatabaseFile(dir.filePath(QStringLiteral("names.sqlite")));
    ASSERT_TRUE(db.CreateDatabaseFile());
    const QString odd = QStringLiteral("it's \"odd\"; DROP TABLE t; --");
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, ") + platform::sqlName(odd)
                              + QStringLiteral(" varchar)")));
    EXPECT_EQ(db.FieldNames(QStringLiteral("t")), QStringList({QStringLiteral("id"), odd}));
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("INSERT INTO t (") + platform::sqlName(odd) + QStringLiteral(") VALUES (?)"), {7}));
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT ") + platform::sqlName(odd) + QStringLiteral(" FROM t"));
    ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
    // IdxField counts from 1, so this is the single selected column.
    EXPECT_EQ(rs->IdxField(1).IntegerValue(), 7);
    EXPECT_EQ(db.TableNames(), QStringList({QStringLiteral("t")}));
}

} // namespace

/*
 * Covers the groups of a project database: named conditions over the urls table with their
 * columns, order and member urls, and the guarded way their SQL is run. insertGroup() and
 * insertUrl() write through the connection under test and return the new row's id, which the tests
 * pass to the calls they check. The group setters commit by themselves, whereas url rows wait for
 * CommitDB, so committedValue() is used to tell stored from pending. Column lists fall back to the
 * Default_Columns preference and, without it, to the static default of mSPY that SetUp replaces.
 */
#include "ProjectFixture.h"

#include <db/records/mSPY.h>

#include <QFileInfo>

namespace {

class SpyGroupsTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // The static default outlives the fixture object, so the old value is kept here and put
        // back in TearDown; otherwise these columns would leak into later tests.
        m_savedDefault = mSPY::DefaultColumns();
        mSPY::SetDefaultColumns(QStringLiteral("url,pageRank,alexaRank"));
    }
    void TearDown() override
    {
        mSPY::SetDefaultColumns(m_savedDefault);
        ProjectFixture::TearDown();
    }

    // Returns -1 if the insert is refused. LastRowID is read at once, before another insert can
    // replace it.
    qint64 insertGroup(const QString &name, const QString &sql = {}, const QString &columns = QStringLiteral("url,title"))
    {
        if (!m_db->GroupInsert(name, sql, columns))
            return -1;
        return m_db->LastRowID();
    }

    // Adds a row without committing it. A non-empty second argument replaces all five values after
    // the url, in the column order of the statement, so it has to hold exactly five. By default
    // the page rank is 4, with 3 as the value before it.
    qint64 insertUrl(const QString &url, const QVariantList &more = {})
    {
        QString sql = QStringLiteral("INSERT INTO urls (url, seName, dateChecked, pageRank, pre_pageRank, pre_alexaRank) "
                                     "VALUES (?,?,?,?,?,?)");
        QVariantList binds{url};
        // Streaming one QVariantList into another appends its elements, so the list ends up with
        // six values for the six placeholders.
        binds << (more.isEmpty() ? QVariantList{QStringLiteral("Alexa US"), QStringLiteral("2024-01-02 03:04:05"), 4,
                                                QStringLiteral("3"), QStringLiteral("-1")}
                                 : more);
        if (!m_db->SQLExecute(sql, binds))
            return -1;
        return m_db->LastRowID();
    }

    // The mSPY default columns found before the test.
    QString m_savedDefault;
};

TEST_F(SpyGroupsTest, NewGroupsListAfterSavedOnesAndSortOrdersFollowTheListPositions)
{
    const qint64 seven = insertGroup(QStringLiteral("Seven \"quoted\""), QStringLiteral("pageRank > 3"),
                                     QStringLiteral("url,pageRank"));
    const qint64 twelve = insertGroup(QStringLiteral("Twelve"));
    ASSERT_GT(seven, 0);
    ASSERT_GT(twelve, 0);
    // A new group gets 10000, far behind the small positions that a saved order assigns.
    EXPECT_EQ(value(QStringLiteral("SELECT sortOrder FROM groups WHERE groupid=?"), {seven}).toInt(), 10000);

    // The id -1 matches no row but still uses up position 0, so twelve gets 1 and seven gets 2.
    ASSERT_TRUE(m_db->GroupsSaveSortOrders({-1, twelve, seven}));
    EXPECT_EQ(column(QStringLiteral("SELECT groupid||':'||sortOrder FROM groups ORDER BY groupid")),
              (QStringList{QStringLiteral("%1:2").arg(seven), QStringLiteral("%1:1").arg(twelve)}));
    // Added after the save, this group has 10000 and comes last.
    const qint64 later = insertGroup(QStringLiteral("Later"));

    const QList<FilterDetails> groups = m_db->GroupLoadGroups();
    ASSERT_EQ(groups.size(), 3);
    EXPECT_EQ(groups[0].ID, twelve);
    EXPECT_EQ(groups[1].ID, seven);
    EXPECT_EQ(groups[2].ID, later);
    EXPECT_EQ(groups[1].Name, QStringLiteral("Seven \"quoted\""));
    EXPECT_EQ(groups[1].SQL, QStringLiteral("pageRank > 3"));
    EXPECT_EQ(groups[1].myColumns, QStringLiteral("url,pageRank"));
    EXPECT_EQ(groups[1].mType, 0);
    // No CommitDB was called in this test, so the three rows in the file show that GroupInsert
    // commits on its own.
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT count(*) FROM groups")), QVariant(qint64(3)));

    // An empty list has nothing to store and counts as success.
    EXPECT_TRUE(m_db->GroupsSaveSortOrders({}));
}

TEST_F(SpyGroupsTest, SettersStoreQuotesExactlyAndCommit)
{
    const qint64 id = insertGroup(QStringLiteral("G"));
    // Pasted between quotes in a statement, this text would end the string and drop the urls
    // table. It has to come back letter for letter, and the last line of the test looks for the
    // table.
    const QString tricky = QStringLiteral("it's \"odd\"; DROP TABLE urls; --");
    ASSERT_TRUE(m_db->GroupRename(id, tricky));
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT groupName FROM groups")).toString(), tricky);

    // The doubled quote belongs to the condition's own SQL, so it must be stored doubled and not
    // reduced to one.
    m_db->GroupUpdateSQL(id, QStringLiteral("url LIKE '%o''neil%'"));
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT groupSql FROM groups")).toString(),
              QStringLiteral("url LIKE '%o''neil%'"));

    m_db->GroupsSetColumns(id, QStringLiteral("url,o'col"));
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT columns FROM groups")).toString(),
              QStringLiteral("url,o'col"));

    FilterDetails all(QStringLiteral("Ann's"), false, {QStringLiteral("url"), QStringLiteral("alexaRank")}, QStringLiteral("alexaRank < 100"));
    // GroupUpdateAll picks the row by this id and writes name, condition and columns together; the
    // column list is stored joined by commas.
    all.ID = id;
    m_db->GroupUpdateAll(all);
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"),
                             QStringLiteral("SELECT groupName||'|'||groupSql||'|'||columns FROM groups")).toString(),
              QStringLiteral("Ann's|alexaRank < 100|url,alexaRank"));
    EXPECT_TRUE(m_db->LinksDb()->TableNames().contains(QStringLiteral("urls")));
}

TEST_F(SpyGroupsTest, ColumnListsBeginWithACommaAndFallBackToTheDefault)
{
    struct Case
    {
        const char *stored; // nullptr: the group has no row
        const char *expected;
    };
    // Blanks around the list are trimmed and a leading comma is added unless there is one. The
    // length is then judged with that comma: "abcd" makes five bytes and is the shortest list
    // kept, whether or not such a column exists.
    const Case cases[] = {
        {"url,title", ",url,title"},
        {"  url,title  ", ",url,title"},
        {",url,title", ",url,title"},
        {"abc", ",url,pageRank,alexaRank"},    // four bytes with the comma: no real list
        {"abcd", ",abcd"},
        {"", ",url,pageRank,alexaRank"},
        {nullptr, ",url,pageRank,alexaRank"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "<no row>");
        // Stays in place for the case without a row; the few groups inserted here do not reach
        // this id.
        qint64 id = 999;
        if (c.stored)
            id = insertGroup(QStringLiteral("G"), {}, QString::fromLatin1(c.stored));
        EXPECT_EQ(m_db->GroupsGetColumns(id), QString::fromLatin1(c.expected));
    }
    // The preference takes precedence over the mSPY default. It is set after the loop because it
    // changes the fallback that the cases above expect.
    Preferences::setStringValue(QStringLiteral("Default_Columns"), QStringLiteral("url,socialTags"));
    EXPECT_EQ(m_db->GroupsGetColumns(999), QStringLiteral(",url,socialTags"));
}

TEST_F(SpyGroupsTest, TheLibraryQueryUsesTheStoredDefaultColumnsOrEverySpyColumn)
{
    // The urlid column is put in front of the list. The preference set next shows in the very next
    // call, so the columns are looked up each time.
    EXPECT_EQ(m_db->GroupGetSQLLibrary(), QStringLiteral("SELECT urlid,url,pageRank,alexaRank FROM urls"));
    Preferences::setStringValue(QStringLiteral("Default_Columns"), QStringLiteral("url,title"));
    EXPECT_EQ(m_db->GroupGetSQLLibrary(), QStringLiteral("SELECT urlid,url,title FROM urls"));
}

TEST_F(SpyGroupsTest, DeletingAGroupLeavesItsMembershipsForTheSecondStep)
{
    const qint64 group = insertGroup(QStringLiteral("G"));
    const qint64 url = insertUrl(QStringLiteral("http://a.example/"));
    m_db->GroupAddDomainToGroup(url, group);
    // Adding a member twice is harmless: the count below stays at 1.
    m_db->GroupAddDomainToGroup(url, group); // already a member
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT count(*) FROM groupRelations")),
              QVariant(qint64(1)));

    EXPECT_FALSE(m_db->GroupDelete(-1));
    // GroupDelete removes only the row in groups. The membership is still counted afterwards and
    // goes with GroupRelationsDelete, so a full removal takes both calls with the same id.
    ASSERT_TRUE(m_db->GroupDelete(group));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM groups")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM groupRelations")).toInt(), 1);
    ASSERT_TRUE(m_db->GroupRelationsDelete(group));
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT count(*) FROM groupRelations")),
              QVariant(qint64(0)));
}

TEST_F(SpyGroupsTest, PreviousValuesCheckDatesAndCounts)
{
    EXPECT_EQ(m_db->GetBacklinkUrlCount(), 0);
    const qint64 url = insertUrl(QStringLiteral("http://a.example/it's"));
    insertUrl(QStringLiteral("http://b.example/"));
    EXPECT_EQ(m_db->GetBacklinkUrlCount(), 2);

    struct Case
    {
        qint64 urlId;
        const char *column;
        qint32 expected;
    };
    // The 3 is the value stored in pre_pageRank, not the current page rank of 4. A column name
    // that is not recognised gives 0 and never becomes part of the query; otherwise the UNION case
    // would answer 99.
    const Case cases[] = {
        {url, "pageRank", 3},
        {url, "alexaRank", -1},        // no value before the last write
        {url, "socialTags", 0},        // NULL reads as 0
        {url + 100, "pageRank", 0},    // no such row
        {url, "url", 0},               // not a column with a previous value
        {url, "pageRank FROM urls UNION SELECT 99 --", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(m_db->GetPreDataFromURLs(c.urlId, QString::fromLatin1(c.column)), c.expected);
    }

    // The date is compared to the second: the same call with 31 instead of 30 seconds finds
    // nothing.
    const platform::Date checked(2024, 3, 4, 10, 20, 30);
    m_db->SetLastCheckedDateForURLId(url, checked);
    EXPECT_TRUE(m_db->HasBacklinkURLForSEatDate(QStringLiteral("http://a.example/it's"), QStringLiteral("Alexa US"), checked));
    EXPECT_FALSE(m_db->HasBacklinkURLForSEatDate(QStringLiteral("http://a.example/it's"), QStringLiteral("Alexa US"),
                                                 platform::Date(2024, 3, 4, 10, 20, 31)));
    // The seName value has to match in letter case too.
    EXPECT_FALSE(m_db->HasBacklinkURLForSEatDate(QStringLiteral("http://a.example/it's"), QStringLiteral("alexa us"), checked));
    // The new date is left to the connection's next commit.
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT count(*) FROM urls")), QVariant(qint64(0)));
}

TEST_F(SpyGroupsTest, FailedQueriesGiveSafeAnswersInsteadOfACrash)
{
    // A row is added before the tables go, so a count of 0 below comes from the failed query and
    // not from an empty table.
    const qint64 url = insertUrl(QStringLiteral("http://a.example/"));
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("DROP TABLE groupRelations")));
    // Renaming is enough to make each query on urls fail, just as dropping does for the other two
    // tables.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("ALTER TABLE urls RENAME TO urls_gone")));
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("DROP TABLE groups")));
    m_db->CommitDB();
    m_db->setInHibitMsgBox(true);

    m_db->GroupAddDomainToGroup(url, 1);
    // The call's result is not used here; the failure is read from LastErrorCode.
    EXPECT_NE(m_db->LastErrorCode(), 0);
    EXPECT_EQ(m_db->GetBacklinkUrlCount(), 0);
    EXPECT_FALSE(m_db->HasBacklinkURLForSEatDate(QStringLiteral("http://a.example/"), QStringLiteral("Alexa US"),
                                                 platform::Date(2024, 1, 2, 3, 4, 5)));
    EXPECT_EQ(m_db->GetPreDataFromURLs(url, QStringLiteral("pageRank")), 0);
    EXPECT_TRUE(m_db->GroupLoadGroups().isEmpty());
    // A failed query ends in the same fallback as a group without a row.
    EXPECT_EQ(m_db->GroupsGetColumns(1), QStringLiteral(",url,pageRank,alexaRank"));
    EXPECT_FALSE(m_db->GroupInsert(QStringLiteral("G"), {}, {}));
    EXPECT_FALSE(m_db->GroupRename(1, QStringLiteral("G")));
    EXPECT_FALSE(m_db->GroupDelete(1));
    EXPECT_FALSE(m_db->GroupRelationsDelete(1));
    EXPECT_FALSE(m_db->GroupsSaveSortOrders({1, 2}));
    // None of the failures above has asked the user anything.
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(SpyGroupsTest, StoredGroupConditionsRunReadOnly)
{
    insertUrl(QStringLiteral("http://a.example/"));
    // This row has page rank 7 and the first has the default 4, so the condition "> 5" selects
    // this one alone.
    insertUrl(QStringLiteral("http://b.example/"), {QStringLiteral("Other"), QStringLiteral("2024-01-02 03:04:05"), 7,
                                                    QStringLiteral("3"), QStringLiteral("-1")});
    m_db->CommitDB();
    m_db->setInHibitMsgBox(true);

    std::unique_ptr<platform::RecordSet> rs = m_db->GroupSelect(m_db->GroupGetSQLLibrary() + QStringLiteral(" WHERE pageRank > 5"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field(QStringLiteral("url")).StringValue(), QStringLiteral("http://b.example/"));

    const QString attached = path(QStringLiteral("planted.db"));
    const QString refused[] = {
        QStringLiteral("ATTACH DATABASE '") + attached + QStringLiteral("' AS planted"),
        QStringLiteral("DELETE FROM urls"),
        QStringLiteral("UPDATE urls SET url='x'"),
        QStringLiteral("PRAGMA writable_schema=ON"),
        QStringLiteral("SELECT urlid FROM urls WHERE load_extension('/tmp/none') IS NULL"),
        QStringLiteral("CREATE TABLE planted (x)"),
        QStringLiteral("BEGIN"),
    };
    for (const QString &sql : refused) {
        SCOPED_TRACE(sql.toStdString());
        // A refusal gives a null record set together with an error code, so callers have to test
        // the pointer before reading from it.
        EXPECT_EQ(m_db->GroupSelect(sql), nullptr);
        EXPECT_NE(m_db->LastErrorCode(), 0);
    }
    EXPECT_FALSE(QFileInfo::exists(attached));
    // Both rows still begin with http, so neither the DELETE nor the UPDATE took effect.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls WHERE url LIKE 'http%'")).toInt(), 2);
    EXPECT_FALSE(m_db->LinksDb()->TableNames().contains(QStringLiteral("planted")));

    // The restriction ends with the query: the project's own writes go on.
    EXPECT_FALSE(m_db->LinksDb()->ReadOnly());
    EXPECT_GT(insertGroup(QStringLiteral("After")), 0);
}

TEST_F(SpyGroupsTest, AConditionThatNeverEndsIsStopped)
{
    insertUrl(QStringLiteral("http://a.example/"));
    m_db->CommitDB();
    m_db->setInHibitMsgBox(true);
    // The recursive part has neither a LIMIT nor an end condition, so it keeps counting upwards
    // until the query is interrupted.
    const QString endless = m_db->GroupGetSQLLibrary()
        + QStringLiteral(" WHERE pageRank IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                         "SELECT x FROM c)");
    EXPECT_EQ(m_db->GroupSelect(endless), nullptr);
    EXPECT_EQ(m_db->LastErrorCode(), 9); // interrupted
    // This query would finish at once on a single row, so its failure is not a matter of running
    // time.
    EXPECT_EQ(m_db->GroupSelect(QStringLiteral("SELECT url FROM urls WHERE hex(url) = randomblob(4)")), nullptr);
    EXPECT_NE(m_db->LastErrorCode(), 0);

    // An interrupted query leaves no trace on the connection: an ordinary condition finds the row
    // with page rank 4, and a write succeeds after it.
    std::unique_ptr<platform::RecordSet> rs = m_db->GroupSelect(m_db->GroupGetSQLLibrary() + QStringLiteral(" WHERE pageRank = 4"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_GT(insertGroup(QStringLiteral("After")), 0);
}

TEST_F(SpyGroupsTest, ColumnNamesFromTheSettingOrTheFileStayNames)
{
    insertUrl(QStringLiteral("http://a.example/"));
    m_db->CommitDB();
    m_db->setInHibitMsgBox(true);
    // Contains no comma, so splitting the setting at commas leaves the whole text as one column
    // name.
    const QString hostile = QStringLiteral("url FROM urls; DELETE FROM urls; --");
    Preferences::setStringValue(QStringLiteral("Default_Columns"), QStringLiteral("url,") + hostile);
    // A plain name like url stays as it is, while the other is put in double quotes. SQL then
    // reads the whole text as one identifier, and the DELETE inside it is never a statement.
    EXPECT_EQ(m_db->GroupGetSQLLibrary(),
              QStringLiteral("SELECT urlid,url,\"url FROM urls; DELETE FROM urls; --\" FROM urls"));
    // SQLite can be set to read an unknown name in double quotes as a string, which would make
    // this query succeed. The null expected here relies on that not being the case.
    EXPECT_EQ(m_db->GroupSelect(m_db->GroupGetSQLLibrary()), nullptr); // no such column
    EXPECT_EQ(m_db->GroupsGetColumns(999), QStringLiteral(",url,\"url FROM urls; DELETE FROM urls; --\""));

    // The same rule holds for columns kept with a group: title comes back bare and the subquery
    // comes back as a quoted name, so it cannot read the conditions of other groups.
    const qint64 group = insertGroup(QStringLiteral("G"), {}, QStringLiteral("title,(SELECT group_concat(groupSql) FROM groups)"));
    EXPECT_EQ(m_db->GroupsGetColumns(group), QStringLiteral(",title,\"(SELECT group_concat(groupSql) FROM groups)\""));
    // The url row is still there after the queries built from the setting.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls")).toInt(), 1);
}

} // namespace

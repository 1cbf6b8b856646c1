/*
 * Checks what opening a project file does to its schema, and how rows and page paths are handled
 * once it is open. New files are compared with a stored schema, and files of older versions with a
 * new one. The helpers read files through plain SQLite, since opening with DBAnalyze is itself the
 * step that changes a file. A database is therefore closed, mostly by leaving its block, before
 * its file is inspected. The second fixture keeps one database open with two pages and their
 * history, and covers column updates, clearing by page and full URLs.
 */
#include "DbTestFixture.h"

#include <db/DBAnalyze.h>
#include <platform/Dictionary.h>
#include <platform/codec.h>

#include <QFileInfo>
#include <QMap>
#include <QProcess>

namespace {

class DBAnalyzeTest : public DbTestFixture
{
protected:
    // `sqlite3 <file> .schema`, as a person would look at the file.
    QString schemaOf(const QString &file)
    {
        QProcess sqlite;
        sqlite.start(QStringLiteral("sqlite3"), {path(file), QStringLiteral(".schema")});
        // This also returns false when the program could not be started. The marker text then
        // shows up in the schema comparison and tells why it failed, where an empty string would
        // not.
        if (!sqlite.waitForFinished(30000))
            return QStringLiteral("<sqlite3 did not run>");
        return QString::fromUtf8(sqlite.readAllStandardOutput());
    }

    // Table name to its column name to declared type, ignoring column order.
    QMap<QString, QMap<QString, QString>> columnsOf(const QString &file)
    {
        // Opened as a plain SQLite database on purpose: DBAnalyze would upgrade an old file while
        // it is being looked at.
        platform::SQLiteDatabase db;
        db.SetDatabaseFile(path(file));
        QMap<QString, QMap<QString, QString>> tables;
        if (!db.Connect())
            return tables;
        for (const QString &table : db.TableNames()) {
            const QStringList names = db.FieldNames(table);
            const QStringList types = db.FieldTypes(table);
            // Names and types are parallel lists, so one index serves both.
            for (int i = 0; i < names.size(); ++i)
                tables[table][names[i]] = types[i];
        }
        return tables;
    }

    // The database is local and is closed on return, so the caller finds a finished file. The
    // method returns void because ASSERT_EQ needs that.
    void createProject(const QString &file)
    {
        DBAnalyze db;
        db.NewDB(file, folder());
        ASSERT_EQ(db.LastErrorCode(), 0);
    }
};

TEST_F(DBAnalyzeTest, NewProjectFileHasTheGoldenSchema)
{
    createProject(QStringLiteral("new.orvp"));
    QFile golden(QStringLiteral(ORVANTA_FIXTURES "/db/project_schema.sql"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // Compares the text of the whole schema, so the order of the tables and the spelling of the
    // types count too.
    EXPECT_EQ(schemaOf(QStringLiteral("new.orvp")).toStdString(), QString::fromUtf8(golden.readAll()).toStdString());
    EXPECT_TRUE(m_asked.empty());

    // Every table is empty but the options, which hold the version once written.
    platform::SQLiteDatabase db;
    db.SetDatabaseFile(path(QStringLiteral("new.orvp")));
    ASSERT_TRUE(db.Connect());
    // TableNames() leaves out these two tables, so they are added before the comparison.
    QStringList expected = DBAnalyze::TableNames();
    expected << QStringLiteral("options") << QStringLiteral("ourDomainDetails");
    QStringList tables = db.TableNames();
    // Both lists are sorted, as the order of the tables is not what is checked here.
    tables.sort();
    expected.sort();
    EXPECT_EQ(tables, expected);
    for (const QString &table : tables) {
        SCOPED_TRACE(table.toStdString());
        // The name is joined into the text because SQL takes bound parameters for values, not for
        // tables.
        std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*) FROM ") + table);
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->IdxField(1).IntegerValue(), table == QLatin1String("options") ? 1 : 0);
    }
}

TEST_F(DBAnalyzeTest, OldFilesReachTheColumnsOfANewFile)
{
    createProject(QStringLiteral("new.orvp"));
    // The expected columns come from a new file and not from a list kept here, so a column added
    // to the schema is demanded of upgraded files as well.
    const auto expected = columnsOf(QStringLiteral("new.orvp"));
    // Each script makes a file of an older version; "partial" holds one column of several pairs
    // that a step adds together, which must not make the step fail at every open.
    for (const char *script : {"project_oldest.sql", "project_partial.sql"}) {
        SCOPED_TRACE(script);
        // Clears what an earlier script may have left, so the check below speaks for this file
        // alone.
        m_asked.clear();
        const QString file = QString::fromLatin1(script) + QStringLiteral(".orvp");
        makeFromScript(QString::fromLatin1(script), file);
        {
            // Opening is the whole upgrade. The block ends before the checks, so they read the
            // file after DBAnalyze has closed it.
            DBAnalyze db;
            db.NewDB(platform::FolderItem(path(file)));
            EXPECT_EQ(db.LastErrorCode(), 0);
        }
        EXPECT_TRUE(m_asked.empty()) << (m_asked.empty() ? "" : m_asked[0].explanation.toStdString());
        // Column order is ignored here because SQLite puts an added column at the end of its
        // table, where a new file may have it elsewhere.
        EXPECT_EQ(columnsOf(file), expected);
        platform::SQLiteDatabase db;
        db.SetDatabaseFile(path(file));
        ASSERT_TRUE(db.Connect());
        QStringList indexes = db.IndexNames();
        indexes.sort();
        // The keys of IndexColumns() are the index names. An upgraded file must have exactly
        // these, with none missing and none left over.
        QStringList expectedIndexes = DBAnalyze::IndexColumns().Keys();
        expectedIndexes.sort();
        EXPECT_EQ(indexes, expectedIndexes);
        // The rows of the old file are still there.
        std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT url FROM ourWebsite"));
        ASSERT_TRUE(rs);
        // Guards against an upgrade that reaches the right columns by making the table anew and
        // losing its rows.
        EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("index.html"));
    }
}

TEST_F(DBAnalyzeTest, OpeningACurrentFileChangesNothing)
{
    createProject(QStringLiteral("p.orvp"));
    const QString before = schemaOf(QStringLiteral("p.orvp"));
    {
        DBAnalyze db;
        db.NewDB(platform::FolderItem(path(QStringLiteral("p.orvp"))));
        EXPECT_EQ(db.LastErrorCode(), 0);
        // An open that finds nothing to change must not leave a transaction pending.
        EXPECT_FALSE(db.LinksDb()->InTransaction());
    }
    EXPECT_EQ(schemaOf(QStringLiteral("p.orvp")), before);
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(DBAnalyzeTest, AMissingTableIsMadeAtTheNextOpen)
{
    createProject(QStringLiteral("p.orvp"));
    {
        platform::SQLiteDatabase direct;
        direct.SetDatabaseFile(path(QStringLiteral("p.orvp")));
        ASSERT_TRUE(direct.Connect());
        // With auto-commit the drop takes effect in the file at once. The block then closes this
        // connection before DBAnalyze opens the file.
        direct.SetAutoCommit(true);
        ASSERT_TRUE(direct.SQLExecute(QStringLiteral("DROP TABLE ourDomainDetails")));
    }
    DBAnalyze db;
    db.NewDB(platform::FolderItem(path(QStringLiteral("p.orvp"))));
    EXPECT_TRUE(db.HasTable(QStringLiteral("ourDomainDetails")));
    // The count of columns shows that the table came back complete and not merely under its name.
    EXPECT_EQ(db.LinksDb()->FieldNames(QStringLiteral("ourDomainDetails")).size(), 12);
}

TEST_F(DBAnalyzeTest, DeclaredTypesKeepTheirAffinity)
{
    DBAnalyze db;
    db.NewDB(QStringLiteral("p.orvp"), folder());
    // Both values are bound as the same text, so any difference read back comes from the declared
    // column types.
    db.SQLExecute(QStringLiteral("INSERT INTO headers (urlid, sourceHeader, caption) VALUES (1, ?, ?)"),
                  {QStringLiteral("007"), QStringLiteral("007")});
    // The search for "007" still finds the row, because SQLite applies the numeric affinity of the
    // column to the bound text as well and compares 7 with 7.
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT sourceHeader, caption FROM headers WHERE sourceHeader = ?"),
                                                           {QStringLiteral("007")});
    ASSERT_TRUE(rs);
    ASSERT_FALSE(rs->Eof());
    EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("7"));   // "string" has numeric affinity
    EXPECT_EQ(rs->IdxField(2).StringValue(), QStringLiteral("007")); // "varchar" keeps the text
}

// Holds an open project with two pages. Page 1 has a page rank of 3 and two history rows, one of
// them with the date of its current check; page 2 has no page rank and one history row.
class SpyRowsTest : public DBAnalyzeTest
{
protected:
    void SetUp() override
    {
        DBAnalyzeTest::SetUp();
        m_db.NewDB(QStringLiteral("spy.orvp"), folder());
        ASSERT_EQ(m_db.LastErrorCode(), 0);
        m_db.SQLExecute(QStringLiteral("INSERT INTO urls (urlid, url, pageRank, dateChecked) VALUES "
                                       "(1, 'http://a.example/', 3, '2024-05-01 10:00:00'), (2, 'http://b.example/', NULL, '2024-05-01 10:00:00')"));
        m_db.SQLExecute(QStringLiteral("INSERT INTO history (urlid, dateChecked) VALUES "
                                       "(1, '2024-04-01 10:00:00'), (1, '2024-05-01 10:00:00'), (2, '2024-05-01 10:00:00')"));
        ASSERT_EQ(m_db.LastErrorCode(), 0);
    }
    void TearDown() override
    {
        // The database is a plain member and would otherwise be closed by its destructor, after
        // the base TearDown has run. Writing is switched off before it is closed here.
        m_db.setPreventDBWriting(true);
        m_db.CloseDB();
        DBAnalyzeTest::TearDown();
    }

    // Gives the first column of the first row. The marker tells a missing row or a failed query
    // from a stored empty text.
    QString value(const QString &sql)
    {
        std::unique_ptr<platform::RecordSet> rs = m_db.SQLSelect(sql);
        return rs && !rs->Eof() ? rs->IdxField(1).StringValue() : QStringLiteral("<none>");
    }

    DBAnalyze m_db;
};

TEST_F(SpyRowsTest, HistoryColumnsKeepTheirPreviousValueAndDatedHistory)
{
    platform::Dictionary values;
    // Three kinds of value go in together: a number that has a pre_ column, a text with a quote in
    // it, and a link that the history table also keeps.
    values.Value(QStringLiteral("pageRank"), 5);
    values.Value(QStringLiteral("title"), QStringLiteral("Bob's page"));
    values.Value(QStringLiteral("linkToOriginalSite"), QStringLiteral("http://mine.example/"));
    m_db.SetColumnsForURL(QStringLiteral("urls"), 1, values);
    EXPECT_EQ(m_db.LastErrorCode(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT pageRank FROM urls WHERE urlid=1")), QStringLiteral("5"));
    // The old rank 3 moves to pre_pageRank when 5 is written. Joining typeof with the value gives
    // "integer3", which proves that it was copied as a number and not as text.
    EXPECT_EQ(value(QStringLiteral("SELECT typeof(pre_pageRank) || pre_pageRank FROM urls WHERE urlid=1")), QStringLiteral("integer3"));
    EXPECT_EQ(value(QStringLiteral("SELECT title FROM urls WHERE urlid=1")), QStringLiteral("Bob's page"));
    EXPECT_EQ(value(QStringLiteral("SELECT linkToOriginalSite FROM urls WHERE urlid=1")), QStringLiteral("http://mine.example/"));
    // Only the history row of the current check date.
    EXPECT_EQ(value(QStringLiteral("SELECT pageRank || ' ' || linkToOriginalSite FROM history WHERE urlid=1 AND dateChecked='2024-05-01 10:00:00'")),
              QStringLiteral("5 http://mine.example/"));
    // One row of three: the older check of page 1 and the row of page 2 stay without a rank.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM history WHERE pageRank IS NOT NULL")), QStringLiteral("1"));

    platform::Dictionary first;
    first.Value(QStringLiteral("pageRank"), 2);
    m_db.SetColumnsForURL(QStringLiteral("urls"), 2, first);
    // Page 2 had no rank before, and the missing previous value is stored as -1, not as NULL.
    EXPECT_EQ(value(QStringLiteral("SELECT pre_pageRank FROM urls WHERE urlid=2")), QStringLiteral("-1"));
}

TEST_F(SpyRowsTest, ColumnUpdateWritesNothingWithoutItsRowOrColumns)
{
    platform::Dictionary values;
    values.Value(QStringLiteral("pageRank"), 9);
    // An update for an unknown page does not insert one.
    m_db.SetColumnsForURL(QStringLiteral("urls"), 99, values); // no such row
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls WHERE pageRank=9")), QStringLiteral("0"));

    // The update below is meant to fail, and its message must not interrupt the run.
    m_db.setInHibitMsgBox(true);
    m_db.SQLExecute(QStringLiteral("INSERT INTO ourWebsite (urlid, url) VALUES (1, 'index.html')"));
    m_db.SetColumnsForURL(QStringLiteral("ourWebsite"), 1, values); // ourWebsite has no pre_pageRank
    EXPECT_NE(m_db.LastErrorCode(), 0);
    // The failure over the missing pre_ column stops the whole change: the new rank is not stored
    // in the page row, nor in the history, although page 1 has a history row that could take it.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ourWebsite WHERE pageRank=9")), QStringLiteral("0"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM history WHERE pageRank IS NOT NULL")), QStringLiteral("0"));

    // With no columns to set, no statement is built, so the text of the last SQL stays as it was.
    const QString before = m_db.currentSQL();
    m_db.SetColumnsForURL(QStringLiteral("urls"), 1, platform::Dictionary());
    EXPECT_EQ(m_db.currentSQL(), before);
}

TEST_F(SpyRowsTest, PageRowsAreClearedByPageId)
{
    m_db.SQLExecute(QStringLiteral("INSERT INTO anchors (urlid, link) VALUES (1, 'a'), (1, 'b'), (2, 'c')"));
    m_db.SQLExecute(QStringLiteral("INSERT INTO images (urlid, imagename, checked) VALUES (1, 'x.png', 1), (2, 'y.png', 1)"));
    EXPECT_TRUE(m_db.RemoveAllLinksForPage(1));
    // Both links of page 1 are gone and the one of page 2 remains.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(link) FROM anchors")), QStringLiteral("c"));
    EXPECT_TRUE(m_db.SetallImagestoUnchecked(1));
    // The image of page 1 is now 0, while that of page 2 keeps its 1.
    EXPECT_EQ(value(QStringLiteral("SELECT group_concat(checked) FROM images ORDER BY urlid")), QStringLiteral("0,1"));
}

TEST_F(SpyRowsTest, FullURLsFollowTheSiteFolder)
{
    EXPECT_TRUE(m_db.GetWebsiteFolder().isNull());
    // Without a site folder the stored path comes back unchanged.
    EXPECT_EQ(m_db.AppendFullURL(QStringLiteral("sub/page.html")), QStringLiteral("sub/page.html"));

    QDir().mkpath(path(QStringLiteral("My Site")));
    // The option holds the folder path as UTF-8 text in Base64.
    m_db.AddOption(QStringLiteral("siteDir"), platform::EncodeBase64(path(QStringLiteral("My Site")).toUtf8()));
    EXPECT_EQ(m_db.GetWebsiteFolder().NativePath(), path(QStringLiteral("My Site")));
    EXPECT_EQ(m_db.AppendFullURL(QStringLiteral("sub/page.html")),
              platform::FolderItem(path(QStringLiteral("My Site"))).URLPath() + QStringLiteral("sub/page.html"));
    // The full path is a URL, so the space in the folder name appears as %20.
    EXPECT_TRUE(m_db.AppendFullURL(QStringLiteral("x.html")).endsWith(QStringLiteral("/My%20Site/x.html")));

    QDir(path(QStringLiteral("My Site"))).removeRecursively();
    // The option is still set, but its folder no longer exists, so the answer is the bare path
    // again.
    EXPECT_EQ(m_db.AppendFullURL(QStringLiteral("x.html")), QStringLiteral("x.html"));

    // A reference saved in another form names no folder.
    m_db.AddOption(QStringLiteral("siteDir"), platform::EncodeBase64(QByteArray("\x00\x01alis\x02", 7)));
    EXPECT_TRUE(m_db.GetWebsiteFolder().isNull());
}

// A project file from someone else may hold any page path: whatever it says, a full URL that names a
// file names one inside the site folder, and a refused path is still listed.
TEST_F(SpyRowsTest, StoredPagePathsStayInsideTheSiteFolder)
{
    const QString site = path(QStringLiteral("site"));
    const QString outside = path(QStringLiteral("outside"));
    QDir().mkpath(site + QStringLiteral("/sub/inner"));
    QDir().mkpath(outside);
    writeTextFile(outside + QStringLiteral("/secret.html"), "secret");
    // These links must exist for the rows below to mean anything, hence the assertions. Two lead
    // to existing things outside, one names an outside file that is never made, and the last stays
    // within the site.
    ASSERT_TRUE(QFile::link(outside, site + QStringLiteral("/out-link")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/secret.html"), site + QStringLiteral("/secret-link.html")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/new.html"), site + QStringLiteral("/dangling.html")));
    ASSERT_TRUE(QFile::link(site + QStringLiteral("/sub/inner"), site + QStringLiteral("/in-link")));
    m_db.AddOption(QStringLiteral("siteDir"), platform::EncodeBase64(site.toUtf8()));
    const QString prefix = platform::FolderItem(site).URLPath();

    struct Row
    {
        const char *stored;
        bool inside;
    };
    // What counts is where a path ends up, not whether it contains dots. "sub/../page.html" goes
    // down and back up and stays inside, while "sub/../../outside/secret.html" climbs one level
    // more and leaves. Dots and slashes written as %2e and %2F count as the characters they stand
    // for, and a leading slash is taken from the site folder.
    const Row rows[] = {
        {"page.html", true},
        {"sub/inner/page.html", true},
        {"sub/../page.html", true},
        {"/abs/page.html", true},
        {"in-link/page.html", true},      // a link that stays inside
        {"sub/new/deeper/page.html", true}, // not written yet
        {"", true},                       // the site folder itself
        {"../../../etc/passwd", false},
        {"sub/../../outside/secret.html", false},
        {"%2e%2e/outside/secret.html", false},
        {"sub/%2E%2E/%2e%2e/outside/secret.html", false},
        {"..%2F..%2Foutside%2Fsecret.html", false},
        {"out-link/secret.html", false},  // a folder link inside the site that points out
        {"out-link/new.html", false},
        {"secret-link.html", false},
        {"dangling.html", false},         // writing it would make a file outside
        {"file:/../../../../../../../etc/passwd", false},
    };
    for (const Row &row : rows) {
        const QString stored = QString::fromUtf8(row.stored);
        SCOPED_TRACE(row.stored);
        // Emptied for each row, so the check for an empty log concerns this path alone.
        RuntimeExceptionPlus::ClearDebugLog();
        const QString full = m_db.AppendFullURL(stored);
        if (row.inside) {
            // The stored text is appended as it is: "sub/../page.html" keeps its dots in the full
            // URL.
            EXPECT_EQ(full, prefix + stored);
            EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().isEmpty());
            continue;
        }
        // A refused path may come back as stored or as an empty string. In either form it must not
        // read as a file URL, so code that turns the answer into a file gets none.
        EXPECT_TRUE(platform::FolderItem::fromURLPath(full).isNull()) << full.toStdString();
        EXPECT_TRUE(full == stored || full.isEmpty()) << full.toStdString();
    }
    // Said once per path, with the reason.
    RuntimeExceptionPlus::ClearDebugLog();
    // This path is not among the rows above, so the first of the two calls is the one that reports
    // it and the second has to stay silent.
    m_db.AppendFullURL(QStringLiteral("out-link/other.html"));
    m_db.AppendFullURL(QStringLiteral("out-link/other.html"));
    const QString log = RuntimeExceptionPlus::GetDebugLog();
    EXPECT_EQ(log.count(QStringLiteral("out-link/other.html")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("leads outside"))) << log.toStdString();

    // Listed all the same, so the page list keeps its rows.
    m_db.SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url) VALUES ('page.html'), ('../../../etc/passwd')"));
    // The ordinary page is listed with its full URL and the refused one with its stored text, so
    // the count of rows matches the table.
    QStringList listed = m_db.GetAllSiteFiles();
    listed.sort();
    EXPECT_EQ(listed, QStringList({QStringLiteral("../../../etc/passwd"), prefix + QStringLiteral("page.html")}));
}

} // namespace

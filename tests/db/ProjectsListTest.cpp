/*
 * Drives the project list of the application database through DBInternal: adding, loading,
 * reordering, renaming and deleting rows of the projects table, then the DEP_ group calls on the
 * same object. Every test starts from a new database in a temporary folder, and add() makes a real
 * file for its project because a project without one is turned down. Results are read from two
 * sides: rows() asks the connection under test, while committed() sees only what has reached the
 * database file. A change that shows in the first but not in the second is still waiting for a
 * commit.
 */
#include "DbTestFixture.h"

#include <db/DBInternal.h>
#include <db/records/mSPY.h>
#include <foundation/Preferences.h>

namespace {

// The application database in a temporary folder and a few project files beside it.
class ProjectsListTest : public DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        Preferences::Reset();
        // Both folders have to exist before anything else runs: NewDB puts the database into the
        // first, and projectFile() writes into the second.
        QDir().mkpath(path(QStringLiteral("app")));
        QDir().mkpath(path(QStringLiteral("Off Page Optimization Projects")));
        m_db = std::make_unique<DBInternal>();
        m_db->NewDB(QStringLiteral("Orvanta"), platform::FolderItem(path(QStringLiteral("app"))));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so no test works
        // on a database that could not be created.
        ASSERT_EQ(m_db->LastErrorCode(), 0);
    }
    void TearDown() override
    {
        // The database object goes first, so it no longer uses the temporary folder while the base
        // fixture is torn down.
        m_db.reset();
        Preferences::Reset();
        DbTestFixture::TearDown();
    }

    // Creates the file as well as naming it. Calling it again with the same name rewrites the file
    // and gives an equal FolderItem.
    platform::FolderItem projectFile(const QString &name)
    {
        const QString file = QStringLiteral("Off Page Optimization Projects/") + name;
        writeTextFile(file, "x");
        return platform::FolderItem(path(file));
    }

    // Gives the new row's id, or -1. The sort order 10000 lies behind the positions 0, 1, 2...
    // that a saved order hands out, so a new project lists last.
    qint64 add(const QString &name)
    {
        return m_db->ProjectsAddNew(name, projectFile(name), 10000);
    }

    QStringList loadedNames()
    {
        QStringList names;
        QList<platform::FolderItem> files;
        QList<qint64> ids;
        m_db->ProjectsLoad(names, files, ids);
        return names;
    }

    // Reads the first column of each row (fields count from 1). A failed query gives a null record
    // set and so the same empty list as a query without rows.
    QStringList rows(const QString &sql)
    {
        QStringList values;
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(sql);
        for (; rs && !rs->Eof(); rs->MoveNext())
            values << rs->IdxField(1).StringValue();
        return values;
    }

    QString committed(const QString &sql) const
    {
        return committedValue(QStringLiteral("app/Orvanta"), sql).toString();
    }

    std::unique_ptr<DBInternal> m_db;
};

// A path with no file and an empty FolderItem are both answered with -1, and neither leaves a row
// behind.
TEST_F(ProjectsListTest, AProjectWhoseFileIsMissingIsNotStored)
{
    EXPECT_EQ(m_db->ProjectsAddNew(QStringLiteral("Ghost"), platform::FolderItem(path(QStringLiteral("nothing.orvp"))), 10000), -1);
    EXPECT_EQ(m_db->ProjectsAddNew(QStringLiteral("Nil"), platform::FolderItem(), 10000), -1);
    EXPECT_TRUE(rows(QStringLiteral("SELECT projectid FROM projects")).isEmpty());
}

TEST_F(ProjectsListTest, ProjectsLoadInSortOrderWithTheirFilesAndNewOnesListLast)
{
    const qint64 a = add(QStringLiteral("New Project"));
    const qint64 b = add(QStringLiteral("New Project 2"));
    const qint64 c = add(QStringLiteral("New Project 3"));
    ASSERT_GT(a, 0);
    EXPECT_EQ(committed(QStringLiteral("SELECT group_concat(sortOrder) FROM projects")), QStringLiteral("10000,10000,10000"));

    // The position in the list becomes the sort order: c gets 0, a gets 1, b gets 2.
    ASSERT_TRUE(m_db->ProjectsSaveSortOrders({c, a, b}));
    EXPECT_EQ(committed(QStringLiteral("SELECT group_concat(projectid||':'||sortOrder) FROM (SELECT * FROM projects ORDER BY projectid)")),
              QStringLiteral("%1:1,%2:2,%3:0").arg(a).arg(b).arg(c));
    // Added after the save, this row has 10000 again and sorts behind 0 to 2.
    const qint64 d = add(QStringLiteral("New Project 4"));
    // A row without a stored location is passed over.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO projects (projectName, projectLocation, sortOrder) VALUES ('Empty', '', 5)")));

    // ProjectsLoad appends to the lists it is given. The entries put in here stay at index 0, so
    // names[0] belongs to files[1] and ids[1].
    QStringList names;
    QList<platform::FolderItem> files{platform::FolderItem(path(QStringLiteral("already-there")))};
    QList<qint64> ids{-5};
    m_db->ProjectsLoad(names, files, ids);
    EXPECT_EQ(names, (QStringList{"New Project 3", "New Project", "New Project 2", "New Project 4"}));
    EXPECT_EQ(ids, (QList<qint64>{-5, c, a, b, d}));
    ASSERT_EQ(files.size(), 5);
    EXPECT_EQ(files[1].NativePath(), path(QStringLiteral("Off Page Optimization Projects/New Project 3")));
    EXPECT_EQ(files[1], projectFile(QStringLiteral("New Project 3")));

    // The stored reference is Base64 text in lines of at most 76 characters.
    const QString location = rows(QStringLiteral("SELECT projectLocation FROM projects WHERE projectid=") + QString::number(a)).value(0);
    for (const QString &line : location.split(QLatin1Char('\n')))
        EXPECT_LE(line.size(), 76);
    // More than 76 characters in total means at least two lines, so the loop above has tested a
    // real line break. An empty location would have passed that loop too.
    EXPECT_GT(location.size(), 76);

    EXPECT_TRUE(m_db->ProjectsSaveSortOrders({}));
}

TEST_F(ProjectsListTest, ReorderingIsAllOrNothing)
{
    const qint64 a = add(QStringLiteral("A"));
    const qint64 b = add(QStringLiteral("B"));
    // The trigger refuses only b, the second in the list, so the failure comes when a has already
    // had its turn.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON projects WHEN NEW.projectid=")
                                 + QString::number(b) + QStringLiteral(" BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    // Committing puts the two rows and the trigger out of reach of the rollback that the failed
    // save causes.
    m_db->CommitDB();
    m_db->setInHibitMsgBox(true);
    EXPECT_FALSE(m_db->ProjectsSaveSortOrders({a, b}));
    // The file and the connection are both asked: a half-done order left pending would show only
    // in the second answer.
    EXPECT_EQ(committed(QStringLiteral("SELECT group_concat(sortOrder) FROM projects")), QStringLiteral("10000,10000"));
    EXPECT_EQ(rows(QStringLiteral("SELECT group_concat(sortOrder) FROM projects")), QStringList{"10000,10000"});
}

TEST_F(ProjectsListTest, NamesDeletesAndAFailedInsertAnswerHonestly)
{
    const qint64 a = add(QStringLiteral("A"));
    ASSERT_TRUE(m_db->ProjectsChangeName(a, QStringLiteral("Ann's \"best\" project")));
    EXPECT_EQ(committed(QStringLiteral("SELECT projectName FROM projects")), QStringLiteral("Ann's \"best\" project"));
    EXPECT_EQ(m_db->ProjectsGetName(a), QStringLiteral("Ann's \"best\" project"));
    // No row has the id a + 50. Renaming it fails and its name reads as empty, yet deleting it
    // below still counts as success.
    EXPECT_FALSE(m_db->ProjectsChangeName(a + 50, QStringLiteral("X")));
    EXPECT_EQ(m_db->ProjectsGetName(a + 50), QString());

    EXPECT_TRUE(m_db->ProjectsDelete(a + 50));
    ASSERT_TRUE(m_db->ProjectsDelete(a));
    EXPECT_EQ(committed(QStringLiteral("SELECT count(*) FROM projects")), QStringLiteral("0"));
    EXPECT_TRUE(projectFile(QStringLiteral("A")).Exists());

    // The last successful insert's id must not pass for the id of a failed one.
    add(QStringLiteral("B"));
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON projects BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    m_db->CommitDB();
    EXPECT_EQ(add(QStringLiteral("C")), -1);
    EXPECT_EQ(rows(QStringLiteral("SELECT projectName FROM projects")), QStringList{"B"});
    EXPECT_TRUE(m_asked.empty()); // written straight through the connection: no message box
}

TEST_F(ProjectsListTest, SupersededGroupOperationsStillWork)
{
    // The default columns are static in mSPY and outlive the fixture, hence the reset in the last
    // line of this test.
    mSPY::SetDefaultColumns(QStringLiteral("url,pageRank"));
    EXPECT_EQ(m_db->DEP_GroupGetSQLLibrary(), QStringLiteral("SELECT urlid,url,pageRank FROM urls"));

    ASSERT_TRUE(m_db->DEP_GroupInsert(QStringLiteral("One's"), QStringLiteral("pageRank > 2")));
    // LastRowID has to be read before the next insert replaces it.
    const qint64 one = m_db->LastRowID();
    ASSERT_TRUE(m_db->DEP_GroupInsert(QStringLiteral("Two"), {}));
    const qint64 two = m_db->LastRowID();
    // This gives two the order 0 and one the order 1, which is why two is groups[0] below.
    ASSERT_TRUE(m_db->DEP_GroupsSaveSortOrders({two, one}));
    ASSERT_TRUE(m_db->DEP_GroupRename(one, QStringLiteral("Uno's")));
    m_db->DEP_GroupUpdateSQL(two, QStringLiteral("url LIKE '%a%'"));
    FilterDetails all(QStringLiteral("Dos"), false, {QStringLiteral("url"), QStringLiteral("title")}, QStringLiteral("1"));
    // The constructor takes no id. DEP_GroupUpdateAll finds its row by this field and replaces the
    // name, condition and columns set just before.
    all.ID = two;
    m_db->DEP_GroupUpdateAll(all);

    const QList<FilterDetails> groups = m_db->DEP_GroupLoadGroups();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].ID, two);
    EXPECT_EQ(groups[0].Name, QStringLiteral("Dos"));
    EXPECT_EQ(groups[0].myColumns, QStringLiteral("url,title"));
    EXPECT_EQ(groups[1].Name, QStringLiteral("Uno's"));
    EXPECT_EQ(groups[1].SQL, QStringLiteral("pageRank > 2"));

    EXPECT_FALSE(m_db->DEP_GroupDelete(-1));
    ASSERT_TRUE(m_db->DEP_GroupDelete(one));
    EXPECT_EQ(committed(QStringLiteral("SELECT group_concat(groupName) FROM groups")), QStringLiteral("Dos"));
    mSPY::SetDefaultColumns({});
}

} // namespace

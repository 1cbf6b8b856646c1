// The spy projects without a window: the file names a new project gets, what a failure leaves behind,
// and what loading gives for a file that has gone.
#include <tests/support/TempHome.h>

#include <db/DBAnalyze.h>
#include <db/DBInternal.h>
#include <foundation/Preferences.h>
#include <platform/ScriptedDialogs.h>
#include <spy/projects/SpyProjectStore.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <memory>

namespace {

// Every test runs against a real registry database inside a temporary home. The stores under test
// work on the registry through a raw pointer, so the fixture owns it and must keep it alive while
// a store is in use.
class SpyProjectStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        registry = std::make_unique<DBInternal>();
        registry->CreateSupportDB(QStringLiteral("Orvanta"));
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // registry that failed to open.
        ASSERT_EQ(registry->LastErrorCode(), 0);
    }
    void TearDown() override
    {
        // The registry goes first, while the preferences and the temporary home still exist.
        registry.reset();
        Preferences::Reset();
    }
    QString folderPath() const { return home.dataPath() + QStringLiteral("/Orvanta/Off Page Optimization Projects"); }
    QStringList folderEntries() const
    {
        // QDir::System matters here: without it Qt leaves dangling links out of the listing.
        return QDir(folderPath()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }
    // Each call builds a new store, so whatever one call sees of an earlier one has come through
    // the registry or the folder, not through the store object.
    SpyProjectStore store() const { return SpyProjectStore(registry.get()); }

    TempHome home;
    platform::ScriptedDialogs user;
    std::unique_ptr<DBInternal> registry;
};

TEST_F(SpyProjectStoreTest, NewFilesAreNamedAfterTheFolderNotAfterTheNamesShown)
{
    std::vector<SpyProject> made;
    for (int i = 0; i < 3; ++i) {
        SpyProjectStore::Creation creation = store().Create();
        ASSERT_EQ(creation.outcome, SpyProjectStore::Outcome::Created);
        ASSERT_TRUE(creation.project.db);
        EXPECT_EQ(creation.project.db->LastErrorCode(), 0);
        // Moving the project out keeps its database open in the vector after the loop's Creation
        // has gone.
        made.push_back(std::move(creation.project));
    }
    // The first name has no number and the second starts at 1, so three projects end at 2, not 3.
    EXPECT_EQ(made[0].name, QStringLiteral("New Project"));
    EXPECT_EQ(made[1].name, QStringLiteral("New Project 1"));
    EXPECT_EQ(made[2].name, QStringLiteral("New Project 2"));
    EXPECT_EQ(made[2].db->DataBaseFile().NativePath(), folderPath() + QStringLiteral("/New Project 2"));

    // An unregistered project keeps its file and so its name; a shown name takes none.
    ASSERT_TRUE(store().Remove(made[1].id));
    ASSERT_TRUE(store().Rename(made[2].id, QStringLiteral("New Project 3")));
    EXPECT_TRUE(QFile::exists(folderPath() + QStringLiteral("/New Project 1")));
    // A folder and a dangling link take their names too: nothing is made through a link.
    QDir(folderPath()).mkdir(QStringLiteral("New Project 3"));
    // The link's target does not exist, and QFile::exists follows links, so a check by that call
    // alone would take this name for free.
    ASSERT_TRUE(QFile::link(home.path() + QStringLiteral("/elsewhere"), folderPath() + QStringLiteral("/New Project 4")));
    // The plain name, 1 and 2 are taken by files, 3 by the folder and 4 by the link, which leaves
    // 5. Project three's shown name plays no part, as its file is still New Project 2.
    EXPECT_EQ(SpyProjectStore::FreeName(platform::FolderItem(folderPath())), QStringLiteral("New Project 5"));
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/elsewhere")));

    const std::vector<SpyProject> loaded = store().Load();
    // Three were made and one was removed from the registry; its file, still in the folder, does
    // not bring it back.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_EQ(loaded[0].name, QStringLiteral("New Project"));
    EXPECT_EQ(loaded[1].name, QStringLiteral("New Project 3"));
    EXPECT_EQ(loaded[1].db->DataBaseFile(), made[2].db->DataBaseFile());
    EXPECT_EQ(user.count(), 0);
}

TEST_F(SpyProjectStoreTest, AProjectTheRegistryRefusesLeavesNoFile)
{
    // The registry's table gone: the insert fails and ProjectsAddNew answers -1.
    ASSERT_TRUE(registry->SQLExecute(QStringLiteral("DROP TABLE projects")));
    registry->CommitDB();
    registry->setInHibitMsgBox(true);
    const SpyProjectStore::Creation creation = store().Create();
    EXPECT_EQ(creation.outcome, SpyProjectStore::Outcome::NotRegistered);
    EXPECT_FALSE(creation.project.db);
    // An empty folder shows that the database file made before the failed insert was taken away
    // again. On failure the message lists what stayed.
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(u',').toStdString();
}

TEST_F(SpyProjectStoreTest, AFileInThePlaceOfTheFolderMakesNothing)
{
    // Opening a file for writing does not create its parent folders, so the parent has to be there
    // before the blocker can take the folder's name.
    QDir().mkpath(home.dataPath() + QStringLiteral("/Orvanta"));
    QFile blocker(folderPath());
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const SpyProjectStore::Creation creation = store().Create();
    EXPECT_EQ(creation.outcome, SpyProjectStore::Outcome::FolderFailed);
    EXPECT_NE(creation.fileError, 0);
    EXPECT_TRUE(store().Load().empty());
}

TEST_F(SpyProjectStoreTest, AProjectWhoseFileHasGoneLoadsUnopenedAndNothingWithoutARegistry)
{
    SpyProjectStore::Creation first = store().Create();
    SpyProjectStore::Creation second = store().Create();
    ASSERT_EQ(second.outcome, SpyProjectStore::Outcome::Created);
    // Taken before the reset below, since the database object can't be asked for its file
    // afterwards.
    const platform::FolderItem gone = second.project.db->DataBaseFile();
    first.project.db.reset();
    second.project.db.reset();
    ASSERT_TRUE(QFile::remove(gone.NativePath()));

    const std::vector<SpyProject> loaded = store().Load();
    // The project without a file still counts: it comes back with a database object whose file is
    // null, so callers must test that and not the pointer alone.
    ASSERT_EQ(loaded.size(), 2u);
    EXPECT_FALSE(loaded[0].db->DataBaseFile().isNull());
    EXPECT_TRUE(loaded[1].db->DataBaseFile().isNull());
    EXPECT_EQ(loaded[1].db->LinksDb(), nullptr);
    EXPECT_FALSE(QFile::exists(gone.NativePath())); // opening never makes a file

    const SpyProjectStore none(nullptr);
    EXPECT_TRUE(none.Load().empty());
    EXPECT_EQ(none.Create().outcome, SpyProjectStore::Outcome::NoProductFolder);
    // The id is one the registry knows, so the refusal comes from the missing registry and not
    // from an unknown project.
    EXPECT_FALSE(none.Rename(first.project.id, QStringLiteral("x")));
}

// A damaged or half-made file is listed unopened, without a message and without a byte written: the
// database's own opening would fill it with tables and a message per failed statement.
TEST_F(SpyProjectStoreTest, AFileThatCannotBeOpenedLoadsUnopenedAndUntouched)
{
    // Each case spoils the file in its own way while the project's database is still open. The
    // functions return void because the ASSERT macros need that.
    const struct
    {
        const char *name;
        void (*spoil)(DBAnalyze &db, const QString &path);
    } cases[] = {
        {"damaged",
         [](DBAnalyze &, const QString &path) {
             QFile bytes(path);
             ASSERT_TRUE(bytes.open(QIODevice::WriteOnly | QIODevice::Truncate));
             // 17 characters repeated 100 times give 1700 bytes, so this file is wrong in content
             // rather than too short.
             bytes.write(QByteArray("no database here ").repeated(100));
         }},
        {"empty",
         [](DBAnalyze &, const QString &path) {
             QFile bytes(path);
             ASSERT_TRUE(bytes.open(QIODevice::WriteOnly | QIODevice::Truncate));
         }},
        {"without options",
         [](DBAnalyze &db, const QString &) {
             // This one stays a readable database and lacks just one table, so a check that the
             // file opens would not catch it.
             ASSERT_TRUE(db.SQLExecute(QStringLiteral("DROP TABLE options")));
             db.CommitDB();
         }},
    };
    // The rounds share one registry and nothing is removed between them, so Load has two projects
    // to list in the first round, four in the second and six in the third.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        SpyProjectStore::Creation good = store().Create();
        SpyProjectStore::Creation broken = store().Create();
        ASSERT_EQ(broken.outcome, SpyProjectStore::Outcome::Created);
        const QString path = broken.project.file.NativePath();
        ASSERT_EQ(path, broken.project.db->DataBaseFile().NativePath());
        c.spoil(*broken.project.db, path);
        // Both databases are closed before the bytes are read, so that anything written on closing
        // is already in the snapshot.
        good.project.db.reset();
        broken.project.db.reset();
        QByteArray before;
        {
            QFile bytes(path);
            ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
            before = bytes.readAll();
        }

        // Compared as a difference, so only dialogs raised by Load itself count.
        const int asked = user.count();
        const std::vector<SpyProject> loaded = store().Load();
        EXPECT_EQ(user.count(), asked);
        // Looked up by id, because the position of a project shifts as earlier rounds add theirs.
        const auto find = [&](qint64 id) {
            return std::find_if(loaded.begin(), loaded.end(), [id](const SpyProject &p) { return p.id == id; });
        };
        // Must be fatal: the lines below dereference the iterator.
        ASSERT_NE(find(broken.project.id), loaded.end());
        EXPECT_TRUE(find(broken.project.id)->db->DataBaseFile().isNull());
        EXPECT_EQ(find(broken.project.id)->db->LinksDb(), nullptr);
        // The path survives although the database is unopened, so the project can still be traced
        // to its file.
        EXPECT_EQ(find(broken.project.id)->file.NativePath(), path);
        ASSERT_NE(find(good.project.id), loaded.end());
        // The sound project made in the same round must still open beside the broken one.
        EXPECT_FALSE(find(good.project.id)->db->DataBaseFile().isNull());
        QFile bytes(path);
        ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
        EXPECT_EQ(bytes.readAll(), before);
        // SQLite keeps its rollback journal under this name during a write, so a leftover would
        // point to a transaction begun on the file.
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
    }
}

} // namespace

// The project files without a window: which items are projects, the names and files a domain gets, the
// project a creation leaves, the read of its site folder that changes nothing, renames and the Trash.
#include <tests/support/SmallDisk.h>
#include <tests/support/TempHome.h>

#include <acquire/DomainText.h>
#include <acquire/ProjectFiles.h>
#include <db/DBAnalyze.h>
#include <foundation/Preferences.h>

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace {

// Each test runs on a new fixture object, so files made by one test are not there for the next.
// The paths below all derive from home, a member that exists before SetUp runs and lasts until
// after TearDown.
class ProjectFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Preferences are reached through a static call and outlive the fixture. Clearing them
        // here as well as in TearDown gives a test the same start whatever ran earlier in the
        // process.
        Preferences::Reset();
        QDir().mkpath(projectsPath());
        QDir().mkpath(sitePath());
    }
    void TearDown() override { Preferences::Reset(); }

    QString projectsPath() const { return home.path() + QStringLiteral("/projects"); }
    QString sitePath() const { return home.path() + QStringLiteral("/site"); }
    platform::FolderItem projects() const { return platform::FolderItem(projectsPath()); }
    platform::FolderItem site() const { return platform::FolderItem(sitePath()); }
    // Opening with WriteOnly empties a file that already exists. The default single byte is enough
    // where only the name matters. A failed ASSERT in here leaves this helper but not the test
    // that called it.
    void touch(const QString &name, const QByteArray &bytes = "x") const
    {
        QFile file(projectsPath() + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Keeps the order of the items, so comparing the result also checks how the list is sorted.
    static QStringList names(const QList<platform::FolderItem> &items)
    {
        QStringList list;
        for (const platform::FolderItem &item : items)
            list << item.Name();
        return list;
    }
    // A file that cannot be opened gives an empty array, which differs from the 32-byte hash of an
    // empty file.
    static QByteArray digest(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                              : QByteArray();
    }

    TempHome home;
};

TEST_F(ProjectFilesTest, ListsVisibleFilesButNotJournalsHiddenItemsOrFolders)
{
    touch(QStringLiteral("shop.orvp"));
    touch(QStringLiteral("shop.orvp-journal"));
    touch(QStringLiteral(".hidden.orvp"));
    touch(QStringLiteral("Blog")); // no extension: still a project
    touch(QStringLiteral("notes.txt"));
    QDir(projectsPath()).mkdir(QStringLiteral("archive"));
    // The two links differ only in their target: the one to a folder must be left out, the one to
    // a file must be listed.
    QFile::link(projectsPath() + QStringLiteral("/archive"), projectsPath() + QStringLiteral("/archive-link"));
    QFile::link(projectsPath() + QStringLiteral("/shop.orvp"), projectsPath() + QStringLiteral("/shop-link.orvp"));
    // The order is part of the check: "shop-link.orvp" comes before "shop.orvp" because '-' has a
    // lower code than '.'.
    EXPECT_EQ(names(ProjectFiles::List(projects())),
              (QStringList{QStringLiteral("Blog"), QStringLiteral("notes.txt"), QStringLiteral("shop-link.orvp"),
                           QStringLiteral("shop.orvp")}));
    // A folder that does not exist and a null item both count as having no projects, so a caller
    // can list without checking first.
    EXPECT_TRUE(ProjectFiles::List(platform::FolderItem(projectsPath() + QStringLiteral("/missing"))).isEmpty());
    EXPECT_TRUE(ProjectFiles::List({}).isEmpty());
}

TEST_F(ProjectFilesTest, AProjectIsNamedAfterItsDomainUpToTheFirstSlashAndNeverLeadsOut)
{
    // The cut at the slash comes before the dots are dropped: "../x" becomes "..", and without its
    // leading dots nothing is left. Control characters and backslashes vanish without a
    // substitute. The last literal is in two pieces because the "c" of "cher" is a hex digit and
    // would otherwise be read as part of the \xbc escape.
    const std::pair<const char *, const char *> cases[] = {
        {"shop", "shop"},
        {"example.com/blog", "example.com"},
        {"example.com:8080/x/y", "example.com:8080"},
        {"../x", ""},               // ".." has only dots
        {"..hidden.com", "hidden.com"},
        {"a\\b.com", "ab.com"},
        {"tab\there.com", "tabhere.com"},
        {"line\nbreak\x7f.com", "linebreak.com"},
        {"/root", ""},
        {"", ""},
        {"...", ""},
        {"b\xc3\xbc" "cher.de", "b\xc3\xbc" "cher.de"},
    };
    // The inputs are decoded as UTF-8, so the two bytes \xc3\xbc reach the function as one letter.
    // The streamed domain tells which row failed.
    for (const auto &[domain, base] : cases)
        EXPECT_EQ(ProjectFiles::BaseNameForDomain(QString::fromUtf8(domain)), QString::fromUtf8(base)) << domain;
}

TEST_F(ProjectFilesTest, TheFirstFreeNameCountsOnFromTheDomain)
{
    EXPECT_EQ(ProjectFiles::FreeFile(projects(), QStringLiteral("shop")).Name(), QStringLiteral("shop.orvp"));
    touch(QStringLiteral("shop.orvp"));
    touch(QStringLiteral("shop1.orvp"));
    // Leaves a gap at 2, which shows that the first free number is taken and not the highest one
    // plus one. The bare name counts as the first candidate, and numbering starts at 1.
    touch(QStringLiteral("shop3.orvp"));
    EXPECT_EQ(ProjectFiles::FreeFile(projects(), QStringLiteral("shop")).Name(), QStringLiteral("shop2.orvp"));
    // Without a base name or without a folder there is no file to offer, and the result is a null
    // item.
    EXPECT_TRUE(ProjectFiles::FreeFile(projects(), QString()).isNull());
    EXPECT_TRUE(ProjectFiles::FreeFile({}, QStringLiteral("shop")).isNull());
}

TEST_F(ProjectFilesTest, CreatingRecordsTheSiteFolderAndDomainInAFreeFile)
{
    touch(QStringLiteral("shop.orvp"));
    touch(QStringLiteral("shop1.orvp"));
    // Filled in by Create with the file it chose, here the third candidate because the first two
    // names are taken.
    platform::FolderItem file;
    ASSERT_EQ(ProjectFiles::Create(projects(), QStringLiteral("shop"), site(), file), ProjectFiles::CreateResult::Created);
    EXPECT_EQ(file.Name(), QStringLiteral("shop2.orvp"));
    EXPECT_EQ(ProjectFiles::ReadSiteFolder(file), site());
    // Reads the record a second way, through the database class, which also gives the domain that
    // ReadSiteFolder does not return.
    DBAnalyze db;
    db.NewDB(file);
    EXPECT_EQ(db.GetDomainName(), QStringLiteral("shop"));
    EXPECT_EQ(db.GetWebsiteFolder(), site());
    db.CloseDB();

    // A path after the domain names the file, not a folder; the domain keeps its host.
    platform::FolderItem blog;
    ASSERT_EQ(ProjectFiles::Create(projects(), QStringLiteral("example.com/blog"), {}, blog),
              ProjectFiles::CreateResult::Created);
    EXPECT_EQ(blog.NativePath(), projectsPath() + QStringLiteral("/example.com.orvp"));
    EXPECT_TRUE(ProjectFiles::ReadSiteFolder(blog).isNull()); // no folder was chosen

    // Each of these domains has an empty base name, so Create stops with NoName even though the
    // folder and the site are valid.
    platform::FolderItem none;
    for (const char *domain : {"", "../x", "/", "..."})
        EXPECT_EQ(ProjectFiles::Create(projects(), QString::fromLatin1(domain), site(), none),
                  ProjectFiles::CreateResult::NoName)
            << domain;
    // The four are the two touched files, "shop2.orvp" and "example.com.orvp"; the refused domains
    // added none.
    EXPECT_EQ(QDir(projectsPath()).entryList(QDir::Files).size(), 4);
    // The home folder is the parent of the projects folder, so a "../x" taken literally would have
    // left its file here.
    EXPECT_EQ(QDir(home.path()).entryList(QDir::Files).size(), 0); // nothing beside the folder
}

// A full disk: the creation fails as one step, says why, and leaves nothing the list would show.
TEST_F(ProjectFilesTest, ACreationThatFailsLeavesNoProjectAndSaysWhy)
{
    // 48 * 1024 is 49152 bytes, too little room for a new project database. Where such a disk
    // cannot be set up, the test is skipped and does not count as failed.
    SmallDisk disk(48 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    platform::FolderItem file;
    QString why;
    EXPECT_EQ(ProjectFiles::Create(platform::FolderItem(disk.path()), QStringLiteral("shop"), site(), file, &why),
              ProjectFiles::CreateResult::DatabaseFailed);
    // The item names the file that was tried even though the creation failed, so a caller can
    // mention it in a message.
    EXPECT_EQ(file.Name(), QStringLiteral("shop.orvp"));
    EXPECT_TRUE(why.contains(QStringLiteral("full"))) << why.toStdString();
    EXPECT_FALSE(file.Exists());
    EXPECT_TRUE(ProjectFiles::List(platform::FolderItem(disk.path())).isEmpty());
    // Stricter than the list above, which hides journals and dot files: no leftover of any kind
    // may remain.
    EXPECT_TRUE(QDir(disk.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(ProjectFilesTest, ReadingTheSiteFolderChangesNothingInTheFile)
{
    platform::FolderItem file;
    ASSERT_EQ(ProjectFiles::Create(projects(), QStringLiteral("old.example"), site(), file),
              ProjectFiles::CreateResult::Created);
    // An older project: its version would make an ordinary open upgrade and rewrite it.
    {
        // Plain SQLite changes the version row without going through the program's own open. The
        // connection is closed before the snapshots are taken, so the file has its final bytes by
        // then.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(file.NativePath()).constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, "UPDATE options SET keyvalue = '0.0.1' WHERE key = 'version'", nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    // Three snapshots cover three kinds of change: the bytes, the modification time, and extra
    // files such as a journal beside the project.
    const QByteArray before = digest(file.NativePath());
    const QDateTime modified = QFileInfo(file.NativePath()).lastModified();
    const QStringList entries = QDir(projectsPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    EXPECT_EQ(ProjectFiles::ReadSiteFolder(file), site());
    EXPECT_EQ(digest(file.NativePath()), before);
    EXPECT_EQ(QFileInfo(file.NativePath()).lastModified(), modified);
    EXPECT_EQ(QDir(projectsPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), entries);

    // A site folder moved away is still what the project records; files that are no project give none.
    QDir(home.path()).rename(QStringLiteral("site"), QStringLiteral("moved"));
    // The path is compared as text, since the folder no longer exists at that place.
    EXPECT_EQ(ProjectFiles::ReadSiteFolder(file).NativePath(), sitePath());
    touch(QStringLiteral("notes.txt"), "plain text, no database");
    // SQLite accepts a file of zero bytes as an empty database, so this case differs from the
    // plain text one: opening it need not fail, yet no site folder is recorded.
    touch(QStringLiteral("empty.orvp"), QByteArray());
    EXPECT_TRUE(ProjectFiles::ReadSiteFolder(projects().Child(QStringLiteral("notes.txt"))).isNull());
    EXPECT_TRUE(ProjectFiles::ReadSiteFolder(projects().Child(QStringLiteral("empty.orvp"))).isNull());
    EXPECT_TRUE(ProjectFiles::ReadSiteFolder(projects().Child(QStringLiteral("gone.orvp"))).isNull());
    EXPECT_TRUE(ProjectFiles::ReadSiteFolder(projects()).isNull());
    // The read must not turn the empty file into a database by writing a header or tables to it.
    EXPECT_EQ(QFile(projectsPath() + QStringLiteral("/empty.orvp")).size(), 0);
}

TEST_F(ProjectFilesTest, ARenameNeverMovesOrReplacesAFile)
{
    // The two files have different contents, so a replaced "blog.orvp" would show in its bytes.
    touch(QStringLiteral("shop.orvp"), "shop");
    touch(QStringLiteral("blog.orvp"), "blog");
    platform::FolderItem file = projects().Child(QStringLiteral("shop.orvp"));
    // Covers names that are empty, mean a folder, contain a slash or are taken. The null character
    // is added as a QChar because a C path ends at the first null, which would turn this name into
    // "a".
    const QString refused[] = {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../shop"),
                               QStringLiteral("a/b"), QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
                               QStringLiteral("blog.orvp")};
    for (const QString &name : refused) {
        EXPECT_FALSE(ProjectFiles::Rename(file, name)) << name.toStdString();
        // A refused rename leaves the item as it was, so the loop can go on using it for the next
        // name.
        EXPECT_EQ(file.Name(), QStringLiteral("shop.orvp"));
    }
    EXPECT_EQ(names(ProjectFiles::List(projects())), (QStringList{QStringLiteral("blog.orvp"), QStringLiteral("shop.orvp")}));
    QFile blog(projectsPath() + QStringLiteral("/blog.orvp"));
    ASSERT_TRUE(blog.open(QIODevice::ReadOnly));
    EXPECT_EQ(blog.readAll(), QByteArray("blog"));

    // The typed name is the whole name: no extension is added or kept.
    EXPECT_TRUE(ProjectFiles::Rename(file, QStringLiteral("Shop Project")));
    // A successful rename also updates the item passed in, which now points to the new path.
    EXPECT_EQ(file.NativePath(), projectsPath() + QStringLiteral("/Shop Project"));
    // The name is in use, but by the file itself, so renaming to the present name succeeds and
    // does not count as a clash.
    EXPECT_TRUE(ProjectFiles::Rename(file, QStringLiteral("Shop Project")));
    platform::FolderItem gone = projects().Child(QStringLiteral("gone.orvp"));
    EXPECT_FALSE(ProjectFiles::Rename(gone, QStringLiteral("back.orvp")));
    EXPECT_FALSE(QFile::exists(projectsPath() + QStringLiteral("/back.orvp")));
}

TEST_F(ProjectFilesTest, TheTrashTakesFilesButNeitherFoldersNorWhatIsGone)
{
    touch(QStringLiteral("shop.orvp"));
    // Has the extension of a project but is a folder, so the refusal below must come from the kind
    // of item and not from its name.
    QDir(projectsPath()).mkdir(QStringLiteral("folder.orvp"));
    EXPECT_EQ(ProjectFiles::MoveToTrash(projects().Child(QStringLiteral("shop.orvp"))), ProjectFiles::TrashResult::Trashed);
    EXPECT_TRUE(QFile::exists(home.dataPath() + QStringLiteral("/Trash/files/shop.orvp")));
    EXPECT_FALSE(QFile::exists(projectsPath() + QStringLiteral("/shop.orvp")));
    // The same path again, after the file has left: this result depends on the move above having
    // worked.
    EXPECT_EQ(ProjectFiles::MoveToTrash(projects().Child(QStringLiteral("shop.orvp"))), ProjectFiles::TrashResult::Missing);
    EXPECT_EQ(ProjectFiles::MoveToTrash(projects().Child(QStringLiteral("folder.orvp"))), ProjectFiles::TrashResult::IsFolder);
    EXPECT_TRUE(QFileInfo(projectsPath() + QStringLiteral("/folder.orvp")).isDir());
    EXPECT_EQ(ProjectFiles::MoveToTrash({}), ProjectFiles::TrashResult::Missing);
}

TEST(DomainText, KeepsTheBareDomainOfATypedAddress)
{
    const std::pair<const char *, const char *> cases[] = {
        {"HTTPS://WWW.postgresql.org", "postgresql.org"},
        {"http://www.example.com", "example.com"},
        {"WWW.Example.com", "Example.com"},   // any case
        {"example.com/blog/", "example.com/blog/"}, // a path and a trailing "/" stay
        {"https://example.com:8443/", "example.com:8443/"},
        {"ftp://https://www.x.com", "https://www.x.com"}, // only the first "://" counts, each step once
        {"http://www.www.x.com", "www.x.com"},
        {"example.com", "example.com"},
        {"www.", ""},
        {"http://", ""},
        {"", ""},
        {"wwwexample.com", "wwwexample.com"},
    };
    for (const auto &[typed, kept] : cases)
        EXPECT_EQ(DomainText::Normalize(QString::fromLatin1(typed)), QString::fromLatin1(kept)) << typed;
}

} // namespace

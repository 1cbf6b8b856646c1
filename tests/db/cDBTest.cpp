#include "DbTestFixture.h"
#include "FaultyVfs.h"

#include <tests/support/SmallDisk.h>

#include <db/cDB.h>
#include <platform/SQLiteDatabase.h>
#include <platform/SQLitePreparedStatement.h>
#include <platform/RecordSet.h>
#include <platform/text.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace {

// Records the events it gets; its schema is one table.
class RecordingDB final : public cDB
{
public:
    ~RecordingDB() override { Destructor(); }
    QStringList events;

protected:
    void CreateTables() override
    {
        events << QStringLiteral("CreateTables");
        SQLExecute(QStringLiteral("CREATE TABLE pages (id INTEGER PRIMARY KEY, name varchar)"));
    }
    void VersionUpdated() override { events << QStringLiteral("VersionUpdated"); }
    void SetFileType() override { events << QStringLiteral("SetFileType"); }
    void DBOpened() override { events << QStringLiteral("DBOpened"); }
};

QString lineBreaks()
{
    return platform::EndOfLine() + platform::EndOfLine();
}

class cDBTest : public DbTestFixture
{
protected:
    // A new file "project.db", closed again with its options written.
    void createFile()
    {
        RecordingDB db;
        db.NewDB(QStringLiteral("project.db"), folder());
        ASSERT_EQ(db.LastErrorCode(), 0);
    }
};

TEST_F(cDBTest, NewFileRaisesCreateTablesDBOpenedVersionUpdated)
{
    {
        RecordingDB db;
        db.NewDB(QStringLiteral("project.db"), folder());
        EXPECT_EQ(db.LastErrorCode(), 0);
        // Made under another name with its options written, then opened where it belongs.
        EXPECT_EQ(db.events, QStringList({"CreateTables", "DBOpened", "VersionUpdated", "SetFileType", "DBOpened"}));
        EXPECT_TRUE(db.DatabaseExists());
        EXPECT_EQ(db.GetOption(QStringLiteral("version")), cDB::LongVersion());
        EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT keyvalue FROM options WHERE key='version'"))
                      .toString(),
                  cDB::LongVersion());
        EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"project.db"});
        EXPECT_TRUE(m_asked.empty());
    }
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT keyvalue FROM options WHERE key='version'"))
                  .toString(),
              cDB::LongVersion());
}

TEST_F(cDBTest, ExistingFilesRaiseEventsByTheirStoredVersion)
{
    createFile();
    struct Row
    {
        const char *name;
        const char *prepare; // run on the file before it is opened
        QStringList events;
    };
    const Row rows[] = {
        {"current version", "", {"DBOpened"}},
        {"other version", "UPDATE options SET keyvalue='0.0.1' WHERE key='version'", {"VersionUpdated", "SetFileType", "DBOpened"}},
        {"again after the update", "", {"DBOpened"}},
        {"no version", "DELETE FROM options", {"VersionUpdated", "SetFileType", "DBOpened"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (*row.prepare) {
            platform::SQLiteDatabase direct;
            direct.SetDatabaseFile(path(QStringLiteral("project.db")));
            ASSERT_TRUE(direct.Connect());
            ASSERT_TRUE(direct.SQLExecute(QString::fromLatin1(row.prepare)));
            ASSERT_TRUE(direct.Commit());
        }
        RecordingDB db;
        db.NewDB(platform::FolderItem(path(QStringLiteral("project.db"))));
        EXPECT_EQ(db.LastErrorCode(), 0);
        EXPECT_EQ(db.events, row.events);
        EXPECT_EQ(db.GetOption(QStringLiteral("version")), cDB::LongVersion());
    }
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(cDBTest, NewDBOnAMissingFileDoesNothing)
{
    RecordingDB db;
    db.NewDB(platform::FolderItem(path(QStringLiteral("missing.db"))));
    EXPECT_FALSE(db.DatabaseExists());
    EXPECT_TRUE(db.events.isEmpty());
    EXPECT_EQ(db.LastErrorCode(), 0);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("missing.db"))));
}

TEST_F(cDBTest, AFileThatCannotBeMadeGivesMinusOneAndItsMessage)
{
    struct Row
    {
        const char *what;
        QString name;
        platform::FolderItem folder;
    };
    const Row rows[] = {
        {"a name with a folder in it", QStringLiteral("sub/project.db"), folder()},
        {"a folder that does not exist", QStringLiteral("project.db"), platform::FolderItem(path(QStringLiteral("none")))},
        {"no folder", QStringLiteral("project.db"), platform::FolderItem()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        m_asked.clear();
        RecordingDB db;
        db.NewDB(row.name, row.folder);
        EXPECT_EQ(db.LastErrorCode(), -1);
        EXPECT_TRUE(db.events.isEmpty());
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].message, cDB::kCouldNotCreateDatabaseFile());
    }
}

TEST_F(cDBTest, AFileThatIsNotADatabaseGivesCode26AndItsMessage)
{
    writeTextFile(QStringLiteral("notes.db"), QByteArray("Shopping list: bread, milk, eggs.\n").repeated(40));
    for (bool byName : {false, true}) {
        SCOPED_TRACE(byName ? "by name" : "by file");
        m_asked.clear();
        RecordingDB db;
        if (byName)
            db.NewDB(QStringLiteral("notes.db"), folder());
        else
            db.NewDB(platform::FolderItem(path(QStringLiteral("notes.db"))));
        EXPECT_EQ(db.LastErrorCode(), 26);
        EXPECT_TRUE(db.events.isEmpty());
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].message, cDB::kDBError());
        EXPECT_EQ(m_asked[0].explanation, cDB::kLoadDBError());
        db.setPreventDBWriting(true);
    }
}

TEST_F(cDBTest, OptionsInMemoryAndTheirRoundTrip)
{
    const QString quoted = QStringLiteral("it's 'quoted' and \"double\"");
    {
        RecordingDB db;
        EXPECT_EQ(db.GetOption(QStringLiteral("absent")), QString());
        db.NewDB(QStringLiteral("project.db"), folder());
        db.AddOption(QStringLiteral("siteDir"), QStringLiteral("somewhere"));
        db.AddOption(QStringLiteral("SITEDIR"), QString()); // keys ignore case; empty value removes
        db.AddOption(QString(), QStringLiteral("ignored"));
        db.AddOption(QStringLiteral("domain"), quoted);
        EXPECT_EQ(db.GetOption(QStringLiteral("siteDir")), QString());
        EXPECT_EQ(db.GetOption(QStringLiteral("Domain")), quoted);
    }
    RecordingDB db;
    db.NewDB(platform::FolderItem(path(QStringLiteral("project.db"))));
    EXPECT_EQ(db.GetOption(QStringLiteral("domain")), quoted);
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT count(*) FROM options")).toInt(), 2);
}

TEST_F(cDBTest, UnchangedOptionsAreNotWrittenAgainButAChangeIs)
{
    createFile();
    const QString file = path(QStringLiteral("project.db"));
    const QDateTime written = QFileInfo(file).lastModified();
    const auto bytes = [&file] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };
    const QByteArray before = bytes();
    {
        // Opened, read, the same value set again and released: the file stays as it was.
        RecordingDB db;
        db.NewDB(platform::FolderItem(file));
        db.AddOption(QStringLiteral("version"), db.GetOption(QStringLiteral("version")));
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    {
        RecordingDB db;
        db.NewDB(platform::FolderItem(file));
        db.AddOption(QStringLiteral("domain"), QStringLiteral("example.com"));
        db.SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES ('p')"));
    }
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT keyvalue FROM options WHERE key='domain'")).toString(),
              QStringLiteral("example.com"));
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT count(*) FROM pages")).toInt(), 1);
}

TEST_F(cDBTest, PreventDBWritingKeepsTheOptionsTableButSaveStillCommits)
{
    createFile();
    RecordingDB db;
    db.NewDB(platform::FolderItem(path(QStringLiteral("project.db"))));
    db.setPreventDBWriting(true);
    db.AddOption(QStringLiteral("domain"), QStringLiteral("example.com"));
    db.SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES ('p')"));
    db.events.clear();
    db.SaveDB();
    EXPECT_EQ(db.events, QStringList({"SetFileType"}));
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT count(*) FROM options WHERE key='domain'")).toInt(), 0);
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT count(*) FROM pages")).toInt(), 1);
}

TEST_F(cDBTest, AFailedStatementIsRecordedLoggedAndShownUnlessInhibited)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    db.setInHibitMsgBox(true);
    RuntimeExceptionPlus::ClearDebugLog();
    EXPECT_FALSE(db.SQLExecute(QStringLiteral("SELECT * FROM nowhere")));
    EXPECT_EQ(db.LastErrorCode(), 1);
    EXPECT_TRUE(m_asked.empty());
    const QString log = RuntimeExceptionPlus::GetDebugLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Database Error for DB: file://")));
    EXPECT_TRUE(log.contains(cDB::kDBError() + lineBreaks() + QStringLiteral("no such table: nowhere")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error: 1 no such table: nowhere") + lineBreaks() + QStringLiteral("SELECT * FROM nowhere")));
    EXPECT_TRUE(db.SQLExecute(QStringLiteral("SELECT 1")));
    EXPECT_EQ(db.LastErrorCode(), 0);

    db.setInHibitMsgBox(false);
    db.SQLSelect(QStringLiteral("SELECT * FROM nowhere"));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, cDB::kDBError());
    EXPECT_EQ(m_asked[0].explanation, QStringLiteral("no such table: nowhere") + lineBreaks()
                                          + QStringLiteral("Error: 1 no such table: nowhere") + lineBreaks()
                                          + QStringLiteral("'SELECT * FROM nowhere'"));
}

TEST_F(cDBTest, FailingSQLIsCutTo500CharactersInTheBoxAndTheLog)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    const QString page = QStringLiteral("<p>page text</p>").repeated(500);
    const QString sql = QStringLiteral("INSERT INTO nowhere (content) VALUES ('") + page + QStringLiteral("')");
    RuntimeExceptionPlus::ClearDebugLog();
    db.SQLExecute(sql);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].explanation.endsWith(QLatin1Char('\'') + sql.left(500) + QLatin1Char('\'')));
    const QString log = RuntimeExceptionPlus::GetDebugLog();
    EXPECT_TRUE(log.contains(sql.left(500)));
    EXPECT_FALSE(log.contains(sql.left(501)));
    EXPECT_EQ(db.currentSQL(), sql);
}

TEST_F(cDBTest, ChangesWaitForCommitAndRollbackDiscardsThem)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    const QString count = QStringLiteral("SELECT count(*) FROM pages");
    db.SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES (?)"), {QStringLiteral("first")});
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), count).toInt(), 0);
    db.RollBackDB();
    EXPECT_EQ(db.SQLSelect(count)->IdxField(1).IntegerValue(), 0);

    db.SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES (?)"), {QStringLiteral("second")});
    db.CommitDB();
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), count).toInt(), 1);
}

TEST_F(cDBTest, BeginTransactionFailsWhileOneIsPending)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    db.setInHibitMsgBox(true);
    EXPECT_TRUE(db.BeginTransaction());
    EXPECT_FALSE(db.BeginTransaction());
    EXPECT_EQ(db.LastErrorCode(), 1);
    db.CommitDB();
    db.SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES ('x')")); // begins one by itself
    EXPECT_FALSE(db.BeginTransaction());
    db.CommitDB();
    EXPECT_TRUE(db.BeginTransaction());
}

TEST_F(cDBTest, VacuumRunsOutsideThePendingTransaction)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    db.SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES ('kept')"));
    EXPECT_TRUE(db.VacuumDB());
    EXPECT_EQ(db.LastErrorCode(), 0);
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT name FROM pages")).toString(), QStringLiteral("kept"));
}

TEST_F(cDBTest, DiskIOErrorIsRetriedOnceAfterReconnecting)
{
    FaultyVfs vfs; // outlives every connection of the test
    createFile();
    RecordingDB db;
    db.NewDB(platform::FolderItem(path(QStringLiteral("project.db"))));
    ASSERT_EQ(db.LastErrorCode(), 0);

    vfs.failReads(1);
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*) FROM pages"));
    EXPECT_EQ(vfs.failedReads(), 1);
    ASSERT_TRUE(rs);
    EXPECT_EQ(db.LastErrorCode(), 0);
    EXPECT_TRUE(m_asked.empty());

    // A lasting failure ends after one retry and is reported with its own text.
    vfs.failReads(-1);
    db.setInHibitMsgBox(false);
    EXPECT_FALSE(db.SQLSelect(QStringLiteral("SELECT count(*) FROM pages")));
    EXPECT_NE(db.LastErrorCode(), 0);
    vfs.failReads(0);
    ASSERT_FALSE(m_asked.empty());
    bool shownCode10 = false;
    for (const auto &request : m_asked)
        shownCode10 = shownCode10 || request.explanation.contains(QStringLiteral("Error: 10 The function could not be completed"));
    EXPECT_TRUE(shownCode10);
    db.setPreventDBWriting(true);
}

TEST_F(cDBTest, DiskErrorsAreToldAsWhatTheyAreNotAsAMissingFile)
{
    const auto shown = [this](const char *words) {
        for (const auto &request : m_asked)
            if (request.explanation.contains(QString::fromLatin1(words)))
                return true;
        return false;
    };
    {
        // An I/O error while the file is there.
        FaultyVfs vfs;
        createFile();
        RecordingDB db;
        db.NewDB(platform::FolderItem(path(QStringLiteral("project.db"))));
        ASSERT_EQ(db.LastErrorCode(), 0);
        db.setInHibitMsgBox(false);
        vfs.failReads(-1);
        EXPECT_FALSE(db.SQLSelect(QStringLiteral("SELECT count(*) FROM pages")));
        vfs.failReads(0);
        EXPECT_TRUE(shown("input/output error"));
        EXPECT_FALSE(shown("could not be found"));
        db.setPreventDBWriting(true);
    }
    m_asked.clear();
    SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), platform::FolderItem(disk.path()));
    ASSERT_EQ(db.LastErrorCode(), 0);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE blobs (data BLOB)")));
    db.CommitDB();
    db.setInHibitMsgBox(false);
    disk.fillLeaving(0);
    const bool inserted = db.SQLExecute(QStringLiteral("INSERT INTO blobs VALUES (zeroblob(200000))"));
    const bool committed = inserted && db.CommitDB();
    EXPECT_FALSE(committed);
    EXPECT_EQ(db.LastErrorCode(), 13);
    EXPECT_TRUE(shown("because the disk is full"));
    EXPECT_FALSE(shown("could not be found"));
    db.setPreventDBWriting(true);
}

// A commit that meets a full disk makes SQLite roll the transaction back; the changes must stay pending on the
// connection, whichever way they were made, and be written by the first commit once space is back.
TEST_F(cDBTest, ChangesPendingAtACommitOnAFullDiskStayPendingAndAreWrittenOnceSpaceReturns)
{
    struct Case
    {
        const char *name;
        std::function<void(cDB &db)> change; // leaves 400 rows in pages, pending
    };
    const QString insert = QStringLiteral("INSERT INTO pages (name) VALUES (?)");
    const QString filler = QString(900, QLatin1Char('p'));
    const Case cases[] = {
        {"bound statements", [&](cDB &db) {
             for (int i = 0; i < 400; ++i)
                 ASSERT_TRUE(db.SQLExecute(insert, {filler + QString::number(i)}));
         }},
        {"a prepared statement", [&](cDB &db) {
             const std::unique_ptr<platform::SQLitePreparedStatement> statement = db.LinksDb()->Prepare(insert);
             ASSERT_TRUE(statement);
             for (int i = 0; i < 400; ++i)
                 ASSERT_TRUE(statement->SQLExecute({filler + QString::number(i)}));
         }},
        {"a savepoint rolled back between", [&](cDB &db) {
             for (int i = 0; i < 200; ++i)
                 ASSERT_TRUE(db.SQLExecute(insert, {filler + QString::number(i)}));
             ASSERT_TRUE(db.SQLExecute(QStringLiteral("SAVEPOINT undone")));
             ASSERT_TRUE(db.SQLExecute(QStringLiteral("DELETE FROM pages")));
             ASSERT_TRUE(db.SQLExecute(QStringLiteral("ROLLBACK TO undone; RELEASE undone")));
             for (int i = 200; i < 400; ++i)
                 ASSERT_TRUE(db.SQLExecute(insert, {filler + QString::number(i)}));
         }},
        {"texts of several statements", [&](cDB &db) {
             for (int i = 0; i < 400; i += 2)
                 ASSERT_TRUE(db.SQLExecute(insert + QStringLiteral("; ") + insert,
                                           {filler + QString::number(i), filler + QString::number(i + 1)}));
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SmallDisk disk(1024 * 1024);
        if (!disk.ok())
            GTEST_SKIP() << disk.why().toStdString();
        RecordingDB db;
        db.NewDB(QStringLiteral("project.db"), platform::FolderItem(disk.path()));
        ASSERT_EQ(db.LastErrorCode(), 0);
        db.setInHibitMsgBox(true);
        c.change(db);
        disk.fillLeaving(0);
        EXPECT_FALSE(db.CommitDB());
        EXPECT_EQ(db.LastErrorCode(), 13); // SQLITE_FULL
        EXPECT_TRUE(db.LinksDb()->InTransaction());
        std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*), count(DISTINCT name) FROM pages"));
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->IdxField(1).IntegerValue(), 400);
        EXPECT_EQ(rs->IdxField(2).IntegerValue(), 400);
        // A second try on the full disk keeps them too.
        EXPECT_FALSE(db.CommitDB());
        EXPECT_TRUE(db.LinksDb()->InTransaction());

        ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        EXPECT_TRUE(db.CommitDB());
        EXPECT_FALSE(db.LinksDb()->InTransaction());
        platform::SQLiteDatabase other;
        other.SetDatabaseFile(disk.filePath(QStringLiteral("project.db")));
        ASSERT_TRUE(other.Connect());
        rs = other.SQLSelect(QStringLiteral("SELECT count(*) FROM pages"));
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->IdxField(1).IntegerValue(), 400);
    }
}

TEST_F(cDBTest, ClosingAfterTheFileWasDeletedCreatesNoFile)
{
    createFile();
    const QString file = path(QStringLiteral("project.db"));
    {
        RecordingDB db;
        db.NewDB(platform::FolderItem(file));
        db.CloseDB();
        ASSERT_TRUE(QFile::remove(file));
        db.AddOption(QStringLiteral("domain"), QStringLiteral("example.com"));
    } // writes its options: reconnects, which must fail rather than make a new empty file
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(cDBTest, DatabasesInApplicationSupport)
{
    RecordingDB app;
    app.CreateSupportDB(QStringLiteral("Orvanta"));
    EXPECT_EQ(app.LastErrorCode(), 0);
    const QString expected = QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Orvanta/Orvanta");
    EXPECT_EQ(app.DataBaseFile().NativePath(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));

    RecordingDB other;
    EXPECT_TRUE(other.CreateDBinApplicationSupport(QStringLiteral("Cache"), QStringLiteral("cache.db")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Cache/cache.db")));

    // A name that names no folder inside Application Support.
    RecordingDB blocked;
    EXPECT_FALSE(blocked.CreateDBinApplicationSupport(QStringLiteral("../outside"), QStringLiteral("x.db")));
    int quits = 0;
    cDB::setQuitHandler([&quits] { ++quits; });
    blocked.CreateSupportDB(QStringLiteral("../outside"));
    cDB::setQuitHandler({});
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(blocked.DatabaseExists());
    ASSERT_EQ(m_asked.size(), 1u);
}

TEST_F(cDBTest, MSGErrorShowsOnlyARecordedFailure)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    db.MSGError(QStringLiteral("Headline"), QString());
    EXPECT_TRUE(m_asked.empty());
    db.setInHibitMsgBox(true);
    db.SQLExecute(QStringLiteral("DELETE FROM nowhere"));
    db.MSGError(QStringLiteral("Headline"), QString());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("Headline"));
    EXPECT_EQ(m_asked[0].explanation, QStringLiteral("no such table: nowhere"));
}

} // namespace

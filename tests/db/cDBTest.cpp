/*
 * Takes cDB through the life of a project file: creating, opening, saving and closing it, its
 * options and transactions, how errors are reported and what survives a failing or full disk.
 * RecordingDB notes the order in which cDB calls its hooks, while the fixture supplies a folder,
 * the boxes shown and committedValue to see what reached the file. FaultyVfs makes reads and
 * writes fail on demand, and SmallDisk gives a folder with little space. Several tests count on
 * the destructor of RecordingDB to write options and pending changes, so their inner blocks decide
 * when the file may be checked.
 */
#include "DbTestFixture.h"
#include "FaultyVfs.h"

#include <tests/support/SmallDisk.h>

#include <db/cDB.h>
#include <platform/SQLiteDatabase.h>
#include <platform/SQLitePreparedStatement.h>
#include <platform/RecordSet.h>
#include <platform/text.h>

#include <QDateTime>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Records the events it gets; its schema is one table.
class RecordingDB final : public cDB
{
public:
    // Called here, while the object is still a RecordingDB: once the base destructor runs, virtual
    // calls no longer reach the overrides of this class.
    ~RecordingDB() override { Destructor(); }
    // Hook names in call order. Tests that care about one step clear the list just before it.
    QStringList events;

protected:
    // Runs no commit of its own. NewDB has the table committed by the time it returns, since a
    // rollback straight after it still leaves pages in place.
    void CreateTables() override
    {
        events << QStringLiteral("CreateTables");
        SQLExecute(QStringLiteral("CREATE TABLE pages (id INTEGER PRIMARY KEY, name varchar)"));
    }
    void VersionUpdated() override { events << QStringLiteral("VersionUpdated"); }
    void SetFileType() override { events << QStringLiteral("SetFileType"); }
    void DBOpened() override { events << QStringLiteral("DBOpened"); }
};

// The blank line that cDB puts between the parts of an error text.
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
        // The options are written by the destructor at the end of this function, so callers find a
        // finished file. A failed ASSERT leaves only this function; the calling test goes on.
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
        // Checked while db is still open: the version must be in the file as soon as NewDB
        // returns, not only after the close.
        EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT keyvalue FROM options WHERE key='version'"))
                      .toString(),
                  cDB::LongVersion());
        // Neither a journal nor the file under its first name may remain, hidden ones included.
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
    // Each row starts from the file the row before it left. Version 0.0.1 raises the update events
    // once, and the unprepared third row shows that the current version was stored on release. A
    // file with no version is treated like one with a different version. No row expects
    // CreateTables, since the file exists.
    const Row rows[] = {
        {"current version", "", {"DBOpened"}},
        {"other version", "UPDATE options SET keyvalue='0.0.1' WHERE key='version'", {"VersionUpdated", "SetFileType", "DBOpened"}},
        {"again after the update", "", {"DBOpened"}},
        {"no version", "DELETE FROM options", {"VersionUpdated", "SetFileType", "DBOpened"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (*row.prepare) {
            // A plain connection changes the stored version behind the back of cDB. The block ends
            // it before db opens the file.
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
    // Given only a file, NewDB opens what is there and creates nothing; creating takes the form
    // with a name and a folder. The error code stays 0, so a caller has to ask DatabaseExists to
    // notice.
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
        // The list would otherwise keep the boxes of earlier rows, and the count of one below
        // would fail from the second row on.
        m_asked.clear();
        RecordingDB db;
        db.NewDB(row.name, row.folder);
        // SQLite has no negative result codes, so -1 cannot be mistaken for one of them.
        EXPECT_EQ(db.LastErrorCode(), -1);
        EXPECT_TRUE(db.events.isEmpty());
        ASSERT_EQ(m_asked.size(), 1u);
        EXPECT_EQ(m_asked[0].message, cDB::kCouldNotCreateDatabaseFile());
    }
}

TEST_F(cDBTest, AFileThatIsNotADatabaseGivesCode26AndItsMessage)
{
    // 34 bytes repeated 40 times give 1360, well past the 100-byte header of a SQLite file. SQLite
    // therefore has a whole header to look at and answers 26, SQLITE_NOTADB.
    writeTextFile(QStringLiteral("notes.db"), QByteArray("Shopping list: bread, milk, eggs.\n").repeated(40));
    // Given a name and folder, NewDB opens a file that is already there instead of replacing it,
    // so both forms must fail alike.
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
        // Set before db goes out of scope, because its destructor would otherwise have options to
        // write.
        db.setPreventDBWriting(true);
    }
}

TEST_F(cDBTest, OptionsInMemoryAndTheirRoundTrip)
{
    const QString quoted = QStringLiteral("it's 'quoted' and \"double\"");
    {
        RecordingDB db;
        // Asked before any file is open: options can be read without a connection, and an unknown
        // key gives an empty string.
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
    // The two rows are version and domain. siteDir was removed again, and the option with the
    // empty key was never stored.
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT count(*) FROM options")).toInt(), 2);
}

TEST_F(cDBTest, UnchangedOptionsAreNotWrittenAgainButAChangeIs)
{
    createFile();
    const QString file = path(QStringLiteral("project.db"));
    // The time is compared besides the bytes, since a rewrite with equal content would leave the
    // bytes the same.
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
        // Setting an option to the value it already has must not count as a change, or the
        // destructor would write the file.
        db.AddOption(QStringLiteral("version"), db.GetOption(QStringLiteral("version")));
    }
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(QFileInfo(file).lastModified(), written);
    {
        RecordingDB db;
        db.NewDB(platform::FolderItem(file));
        // Nothing is committed in this block. Releasing db has to write the new option and commit
        // the pending row as well.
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
    // Drops the DBOpened from opening, leaving just what SaveDB raises.
    db.events.clear();
    db.SaveDB();
    EXPECT_EQ(db.events, QStringList({"SetFileType"}));
    // The flag holds back the options table only. The row in pages was pending in the transaction,
    // and SaveDB still commits it.
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT count(*) FROM options WHERE key='domain'")).toInt(), 0);
    EXPECT_EQ(committedValue(QStringLiteral("project.db"), QStringLiteral("SELECT count(*) FROM pages")).toInt(), 1);
}

TEST_F(cDBTest, AFailedStatementIsRecordedLoggedAndShownUnlessInhibited)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    db.setInHibitMsgBox(true);
    // The log is static and may hold entries from earlier steps, which could satisfy the checks
    // below.
    RuntimeExceptionPlus::ClearDebugLog();
    EXPECT_FALSE(db.SQLExecute(QStringLiteral("SELECT * FROM nowhere")));
    EXPECT_EQ(db.LastErrorCode(), 1);
    EXPECT_TRUE(m_asked.empty());
    const QString log = RuntimeExceptionPlus::GetDebugLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Database Error for DB: file://")));
    EXPECT_TRUE(log.contains(cDB::kDBError() + lineBreaks() + QStringLiteral("no such table: nowhere")));
    EXPECT_TRUE(log.contains(QStringLiteral("Error: 1 no such table: nowhere") + lineBreaks() + QStringLiteral("SELECT * FROM nowhere")));
    // A statement that succeeds sets the code back to 0, so LastErrorCode speaks only of the
    // latest one.
    EXPECT_TRUE(db.SQLExecute(QStringLiteral("SELECT 1")));
    EXPECT_EQ(db.LastErrorCode(), 0);

    db.setInHibitMsgBox(false);
    db.SQLSelect(QStringLiteral("SELECT * FROM nowhere"));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, cDB::kDBError());
    // Three parts with a blank line between them: the message of SQLite, the same with its code,
    // and the statement in single quotes.
    EXPECT_EQ(m_asked[0].explanation, QStringLiteral("no such table: nowhere") + lineBreaks()
                                          + QStringLiteral("Error: 1 no such table: nowhere") + lineBreaks()
                                          + QStringLiteral("'SELECT * FROM nowhere'"));
}

TEST_F(cDBTest, FailingSQLIsCutTo500CharactersInTheBoxAndTheLog)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    // 16 characters repeated 500 times make 8000, far beyond the limit of 500.
    const QString page = QStringLiteral("<p>page text</p>").repeated(500);
    const QString sql = QStringLiteral("INSERT INTO nowhere (content) VALUES ('") + page + QStringLiteral("')");
    RuntimeExceptionPlus::ClearDebugLog();
    db.SQLExecute(sql);
    ASSERT_EQ(m_asked.size(), 1u);
    // The closing quote must follow right after character 500, which pins the length of the cut.
    EXPECT_TRUE(m_asked[0].explanation.endsWith(QLatin1Char('\'') + sql.left(500) + QLatin1Char('\'')));
    const QString log = RuntimeExceptionPlus::GetDebugLog();
    EXPECT_TRUE(log.contains(sql.left(500)));
    // One character more must not be found, so the log is cut at exactly 500 too.
    EXPECT_FALSE(log.contains(sql.left(501)));
    // Only the report is shortened; currentSQL keeps the full text.
    EXPECT_EQ(db.currentSQL(), sql);
}

TEST_F(cDBTest, ChangesWaitForCommitAndRollbackDiscardsThem)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    const QString count = QStringLiteral("SELECT count(*) FROM pages");
    db.SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES (?)"), {QStringLiteral("first")});
    // The INSERT began a transaction by itself, so the file still shows no row although the
    // connection has one.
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
    // SQLite does not nest BEGIN, so the second call fails with its general error code 1. The same
    // happens below when an INSERT has already opened the transaction.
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
    // Leaves a transaction open. SQLite refuses VACUUM inside one, so VacuumDB has to end it
    // first, and must do so by committing: the row is expected in the file afterwards.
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

    // Exactly one read fails, so the second try finds the file readable again.
    vfs.failReads(1);
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*) FROM pages"));
    // Proves that the failure took place; without it, a select answered from the page cache would
    // pass as a successful retry.
    EXPECT_EQ(vfs.failedReads(), 1);
    ASSERT_TRUE(rs);
    EXPECT_EQ(db.LastErrorCode(), 0);
    EXPECT_TRUE(m_asked.empty());

    // A lasting failure ends after one retry and is reported with its own text.
    vfs.failReads(-1);
    // The box has to be allowed here, since the text shown is what is being checked. A count of -1
    // keeps reads failing until it is set to 0.
    db.setInHibitMsgBox(false);
    EXPECT_FALSE(db.SQLSelect(QStringLiteral("SELECT count(*) FROM pages")));
    EXPECT_NE(db.LastErrorCode(), 0);
    vfs.failReads(0);
    ASSERT_FALSE(m_asked.empty());
    // More than one box may have been shown, so it is enough that one of them carries code 10,
    // SQLITE_IOERR.
    bool shownCode10 = false;
    for (const auto &request : m_asked)
        shownCode10 = shownCode10 || request.explanation.contains(QStringLiteral("Error: 10 The function could not be completed"));
    EXPECT_TRUE(shownCode10);
    db.setPreventDBWriting(true);
}

TEST_F(cDBTest, DiskErrorsAreToldAsWhatTheyAreNotAsAMissingFile)
{
    // True when any box since the last clearing of m_asked contains the words.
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
    // Such a disk cannot be had in every environment; the test is then skipped with the reason,
    // not failed.
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), platform::FolderItem(disk.path()));
    ASSERT_EQ(db.LastErrorCode(), 0);
    // Made and committed while there is room, so that only the INSERT below can run out of space.
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE blobs (data BLOB)")));
    db.CommitDB();
    db.setInHibitMsgBox(false);
    disk.fillLeaving(0);
    const bool inserted = db.SQLExecute(QStringLiteral("INSERT INTO blobs VALUES (zeroblob(200000))"));
    // SQLite may hold the new pages in its cache, so the disk can prove full at the INSERT or only
    // at the commit. Either will do, and skipping the commit after a failed INSERT keeps the error
    // code of the step that failed.
    const bool committed = inserted && db.CommitDB();
    EXPECT_FALSE(committed);
    EXPECT_EQ(db.LastErrorCode(), 13);
    EXPECT_TRUE(shown("because the disk is full"));
    EXPECT_FALSE(shown("could not be found"));
    db.setPreventDBWriting(true);
}

// Bytes of the deleted files under `folder` that this process holds open: what the connection has set aside there.
qint64 heldDeletedBytes(const QString &folder)
{
    qint64 bytes = 0;
    // On Linux, each entry here links to a file this process has open. For one that has been
    // deleted, the link shows the old path followed by the word deleted in brackets.
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString &fd : fds.entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        // The added slash keeps a folder /tmp/a from matching /tmp/ab. The size is read through
        // the link, which still reaches the open file after its name is gone.
        if (target.startsWith(folder + QLatin1Char('/')) && target.endsWith(QStringLiteral(" (deleted)")))
            bytes += QFileInfo(fds.filePath(fd)).size();
    }
    return bytes;
}

// A commit that meets a full disk makes SQLite roll the transaction back; the changes must stay pending on the
// connection, whichever way they were made and however large, and be written by the first save or close once
// space is back. Past the connection's memory bound they are set aside in the application's temporary folder;
// where that cannot take them either, they stay in memory.
TEST_F(cDBTest, ChangesPendingAtACommitOnAFullDiskStayPendingAndAreWrittenOnceSpaceReturns)
{
    // Where TMPDIR points during a case. Roomy leaves it as it was.
    enum class Temporary { Roomy, OnAFullDiskOfItsOwn, OnTheProjectsDisk };
    struct Case
    {
        const char *name;
        std::function<void(cDB &db)> change; // leaves 400 rows in pages, pending
        bool large = false;                  // past the connection's memory bound
        Temporary temporary = Temporary::Roomy;
        bool close = false;                  // CloseDB instead of a save
    };
    const QString insert = QStringLiteral("INSERT INTO pages (name) VALUES (?)");
    // 400 names of some 900 characters come to about 360 KB, which fits on the 1 MiB disk used for
    // the small cases.
    const QString filler = QString(900, QLatin1Char('p'));
    // A QString takes two bytes a character: 100000 times 2 times 400 is 80,000,000 bytes.
    const QString large = QString(100000, QLatin1Char('p')); // 400 of them: 80 MB as the connection holds them
    const auto bound = [&](const QString &text) {
        // text is copied because the returned function runs after bound has ended; the rest is
        // captured by reference and outlives it. The number appended to each name makes the 400
        // names distinct, which the later DISTINCT counts rely on.
        return [&, text](cDB &db) {
            for (int i = 0; i < 400; ++i)
                ASSERT_TRUE(db.SQLExecute(insert, {text + QString::number(i)}));
        };
    };
    // Past the bound: a table made in the transaction, and every kind of value a caller binds, among them.
    const auto largeWithEveryKind = [&](cDB &db) {
        ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE kinds (v)")));
        // Values at the edges of what can be bound: 1 << 63 is one more than the largest signed
        // 64-bit integer SQLite stores, and the byte array is given its length of 6 because it
        // starts with a zero byte. An empty QVariant and a null QString are both included.
        const QVariantList kinds = {QVariant(), true, 42, qint64(-1) << 40, quint64(1) << 63, 2.5, 1e-300,
                                    QByteArray("\0blob\xff", 6), QString(), QStringLiteral("t\u00e9xt \U0001F600"),
                                    QDate(2024, 2, 29), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58))};
        for (const QVariant &kind : kinds)
            ASSERT_TRUE(db.SQLExecute(QStringLiteral("INSERT INTO kinds (v) VALUES (?)"), {kind}));
        bound(large)(db);
    };
    const Case cases[] = {
        {"bound statements", bound(filler)},
        {"a prepared statement", [&](cDB &db) {
             // Goes through the connection itself, not through SQLExecute of cDB, so changes made
             // this way have to be kept as well.
             const std::unique_ptr<platform::SQLitePreparedStatement> statement = db.LinksDb()->Prepare(insert);
             ASSERT_TRUE(statement);
             for (int i = 0; i < 400; ++i)
                 ASSERT_TRUE(statement->SQLExecute({filler + QString::number(i)}));
         }},
        {"a savepoint rolled back between", [&](cDB &db) {
             for (int i = 0; i < 200; ++i)
                 ASSERT_TRUE(db.SQLExecute(insert, {filler + QString::number(i)}));
             // The DELETE is undone, leaving the first 200 rows to which 200 more are added.
             // Running the kept statements again without the rollback would end with 200 rows
             // instead of 400.
             ASSERT_TRUE(db.SQLExecute(QStringLiteral("SAVEPOINT undone")));
             ASSERT_TRUE(db.SQLExecute(QStringLiteral("DELETE FROM pages")));
             ASSERT_TRUE(db.SQLExecute(QStringLiteral("ROLLBACK TO undone; RELEASE undone")));
             for (int i = 200; i < 400; ++i)
                 ASSERT_TRUE(db.SQLExecute(insert, {filler + QString::number(i)}));
         }},
        {"texts of several statements", [&](cDB &db) {
             // Each text holds two INSERTs that share one list of values: the first pass binds 0
             // to one and 1 to the other. 200 passes give the 400 rows.
             for (int i = 0; i < 400; i += 2)
                 ASSERT_TRUE(db.SQLExecute(insert + QStringLiteral("; ") + insert,
                                           {filler + QString::number(i), filler + QString::number(i + 1)}));
         }},
        {"past the memory bound, saved", largeWithEveryKind, true},
        {"past the memory bound, closed", bound(large), true, Temporary::Roomy, true},
        {"past the memory bound, the temporary folder on a full disk of its own", bound(large), true,
         Temporary::OnAFullDiskOfItsOwn},
        {"past the memory bound, the temporary folder on the project's disk", bound(large), true,
         Temporary::OnTheProjectsDisk, true},
    };
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The project's disk takes the rows (and, when it is the temporary folder's too, the set-aside copy).
        SmallDisk disk(!c.large ? 1024 * 1024 : c.temporary == Temporary::OnTheProjectsDisk ? 160 << 20 : 80 << 20);
        SmallDisk fullTemporary(64 * 1024);
        if (!disk.ok() || !fullTemporary.ok())
            GTEST_SKIP() << disk.why().toStdString();
        // Filled in every case, though only one case points TMPDIR at it.
        fullTemporary.fillLeaving(0);
        if (c.temporary == Temporary::OnAFullDiskOfItsOwn)
            qputenv("TMPDIR", fullTemporary.path().toUtf8());
        else if (c.temporary == Temporary::OnTheProjectsDisk)
            qputenv("TMPDIR", disk.path().toUtf8());
        // Runs at the end of each pass, also when an ASSERT leaves the test early. db is declared
        // later and so is destroyed first, while TMPDIR still has the value it was opened under.
        const auto restore = qScopeGuard([&] { qputenv("TMPDIR", savedTemporary); });
        // Must come after TMPDIR is set, since QDir::tempPath reads it. The folder name ends in
        // the effective user id.
        const QString aside = QDir::tempPath() + QStringLiteral("/orvanta-%1").arg(::geteuid());

        // Held by pointer so that it can be released before the file is read through another
        // connection.
        auto db = std::make_unique<RecordingDB>();
        db->NewDB(QStringLiteral("project.db"), platform::FolderItem(disk.path()));
        ASSERT_EQ(db->LastErrorCode(), 0);
        db->setInHibitMsgBox(true);
        c.change(*db);
        // quote turns NULL into the word NULL, so the null row shows up too; group_concat would
        // skip a real NULL.
        const QString kinds = QStringLiteral("SELECT group_concat(typeof(v) || ' ' || quote(v), '|') FROM kinds");
        const bool hasKinds = db->LinksDb()->TableNames().contains(QStringLiteral("kinds"));
        // Taken before the disk is filled, as the measure for what the file holds at the end.
        const QString kindsBefore = hasKinds ? db->SQLSelect(kinds)->IdxField(1).StringValue() : QString();
        if (c.large && c.temporary != Temporary::OnAFullDiskOfItsOwn) {
            // 32 << 20 is 33,554,432 bytes, well under the 80 MB the rows take as strings, so the
            // check does not hang on the exact size of the copy.
            EXPECT_GT(heldDeletedBytes(aside), 32 << 20) << "set aside in the application's temporary folder";
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(aside).constData(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u) << "a folder of the user's own";
            // The files are open yet have no name any more, so the system frees them when the
            // process ends, however it ends.
            EXPECT_TRUE(QDir(aside).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
        }
        if (c.temporary == Temporary::OnAFullDiskOfItsOwn) {
            // With no room there, nothing may be set aside on disk; the changes have to stay in
            // memory.
            EXPECT_EQ(heldDeletedBytes(aside), 0);
        }
        // Space is taken away only after the changes were made, so it is the commit or the close
        // that meets the full disk.
        disk.fillLeaving(0);
        // Saves or closes as the case asks, and is true only on success. A close counts as done
        // when the connection is gone, because CloseDB keeps it open while changes cannot be
        // written.
        const auto end = [&] {
            if (!c.close)
                return db->CommitDB();
            db->CloseDB();
            return !db->LinksDb()->IsConnected();
        };
        for (int attempt = 0; attempt < 2; ++attempt) { // a second try on the full disk keeps them too
            EXPECT_FALSE(end());
            EXPECT_EQ(db->LastErrorCode(), 13); // SQLITE_FULL
            // Both must hold after each failure: without the connection or its transaction, there
            // would be nothing left to write later.
            ASSERT_TRUE(db->LinksDb()->IsConnected());
            EXPECT_TRUE(db->LinksDb()->InTransaction());
        }

        // Read once space is back: a read beside a page cache full of changes may need room on the disk itself.
        ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
        std::unique_ptr<platform::RecordSet> pending = db->SQLSelect(QStringLiteral("SELECT count(*), count(DISTINCT name) FROM pages"));
        ASSERT_TRUE(pending);
        // Two counts are needed. A total below 400 means lost rows, and a total above the distinct
        // names means rows applied twice.
        EXPECT_EQ(pending->IdxField(1).IntegerValue(), 400);
        EXPECT_EQ(pending->IdxField(2).IntegerValue(), 400);
        // Released before the save, so that no open select stands in the way of ending the
        // transaction.
        pending.reset();
        EXPECT_TRUE(end());
        EXPECT_FALSE(db->LinksDb()->InTransaction());
        EXPECT_EQ(heldDeletedBytes(aside), 0) << "nothing set aside outlives the transaction";
        // Closes the first connection, so that the counts below come from the file alone.
        db.reset();
        platform::SQLiteDatabase other;
        other.SetDatabaseFile(disk.filePath(QStringLiteral("project.db")));
        ASSERT_TRUE(other.Connect());
        // Every row exactly once, however many failed commits ran the kept statements again.
        std::unique_ptr<platform::RecordSet> rs = other.SQLSelect(QStringLiteral("SELECT count(*), count(DISTINCT name) FROM pages"));
        ASSERT_TRUE(rs);
        EXPECT_EQ(rs->IdxField(1).IntegerValue(), 400);
        EXPECT_EQ(rs->IdxField(2).IntegerValue(), 400);
        if (hasKinds) {
            rs = other.SQLSelect(kinds);
            ASSERT_TRUE(rs);
            EXPECT_EQ(rs->IdxField(1).StringValue(), kindsBefore) << "every value binds again as it did";
            // Twelve values give eleven separators. This guards against both texts being equal
            // merely because both are empty.
            EXPECT_EQ(kindsBefore.count(QLatin1Char('|')), 11);
        }
    }
}

// A statement that meets a full disk can make SQLite roll the whole transaction back, not only the statement: the
// changes pending before it stay pending all the same (a table made among them too, while the failed statement is
// still in use), and a close once space is back writes them.
TEST_F(cDBTest, AStatementOnAFullDiskLeavesTheChangesPendingBeforeIt)
{
    SmallDisk disk(1024 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    auto db = std::make_unique<RecordingDB>();
    db->NewDB(QStringLiteral("project.db"), platform::FolderItem(disk.path()));
    ASSERT_EQ(db->LastErrorCode(), 0);
    db->setInHibitMsgBox(true);
    // The table is itself part of the pending transaction, so keeping the rows means keeping the
    // CREATE TABLE before them too.
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("CREATE TABLE made (v)")));
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("INSERT INTO made (v) VALUES ('kept')")));
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES ('pending')")));
    disk.fillLeaving(0);
    // Past the page cache: its pages go to the file and the journal before the commit.
    EXPECT_FALSE(db->SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES (?)"), {QString(4 << 20, QLatin1Char('x'))}));
    // The text has 4 << 20, that is 4,194,304 characters, four times the size of the disk, so it
    // cannot fit whatever SQLite does with its cache.
    EXPECT_EQ(db->LastErrorCode(), 13);
    EXPECT_TRUE(db->HasPendingChanges());
    // The close refuses while the disk is full and keeps the connection, so the second CloseDB,
    // after the filler is removed, has something to write.
    EXPECT_FALSE(db->CloseDB());
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
    EXPECT_TRUE(db->CloseDB());
    db.reset();
    platform::SQLiteDatabase other;
    other.SetDatabaseFile(disk.filePath(QStringLiteral("project.db")));
    ASSERT_TRUE(other.Connect());
    std::unique_ptr<platform::RecordSet> rs = other.SQLSelect(QStringLiteral("SELECT group_concat(name) FROM pages"));
    ASSERT_TRUE(rs);
    // Exactly this one name: the earlier row was kept, and the long text of the failed statement
    // did not come back with it.
    EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("pending"));
    rs = other.SQLSelect(QStringLiteral("SELECT group_concat(v) FROM made"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("kept"));
}

// Changes a failed commit could not keep pending (the statements would not run again) are lost: whatever ends the
// project says so, the box of a close as the log of a quit that cannot ask, and nothing claims them kept.
TEST_F(cDBTest, ChangesAFailedCommitCouldNotKeepAreToldAsLost)
{
    for (const bool forGood : {false, true}) {
        SCOPED_TRACE(forGood ? "a quit that cannot ask" : "a close");
        FaultyVfs vfs; // outlives every connection of the case
        // Made while the disk still works; the failures are switched on only after a row is
        // pending.
        createFile();
        m_asked.clear();
        RuntimeExceptionPlus::ClearDebugLog();
        RecordingDB db;
        db.NewDB(platform::FolderItem(path(QStringLiteral("project.db"))));
        ASSERT_EQ(db.LastErrorCode(), 0);
        ASSERT_TRUE(db.SQLExecute(QStringLiteral("INSERT INTO pages (name) VALUES ('lost')")));
        db.setInHibitMsgBox(false);
        // Failing writes make the commit fail, and failing reads keep the statements from running
        // again. Both are needed to reach the state in which changes are really lost.
        vfs.failWrites(-1);
        vfs.failReads(-1);
        // CloseDB returns true although the row is lost, because nothing is left pending that an
        // open connection could still write. The loss has to be told by the box instead.
        if (forGood)
            db.CommitForGood();
        else
            EXPECT_TRUE(db.CloseDB());
        vfs.failWrites(0);
        vfs.failReads(0);
        // Lost changes must not be reported as pending, or a caller would go on trying to save
        // them.
        EXPECT_FALSE(db.HasPendingChanges());
        if (forGood) {
            // CommitForGood asks nothing even though boxes are allowed, so the log is the only
            // place where the loss is told.
            EXPECT_TRUE(m_asked.empty());
            EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("could not be written and are lost")))
                << RuntimeExceptionPlus::GetDebugLog().toStdString();
        } else {
            ASSERT_FALSE(m_asked.empty());
            EXPECT_TRUE(m_asked.back().explanation.contains(QStringLiteral("could not be kept pending and are lost")))
                << m_asked.back().explanation.toStdString();
        }
        db.setPreventDBWriting(true);
    }
}

TEST_F(cDBTest, ClosingAfterTheFileWasDeletedCreatesNoFile)
{
    createFile();
    const QString file = path(QStringLiteral("project.db"));
    {
        RecordingDB db;
        db.NewDB(platform::FolderItem(file));
        // Closed before the file is removed, so that the destructor has to connect again in order
        // to write.
        db.CloseDB();
        ASSERT_TRUE(QFile::remove(file));
        // Gives the destructor a changed option to write. Without a change it would have no reason
        // to touch the file, and the test would prove nothing.
        db.AddOption(QStringLiteral("domain"), QStringLiteral("example.com"));
    } // writes its options: reconnects, which must fail rather than make a new empty file
    EXPECT_FALSE(QFileInfo::exists(file));
}

TEST_F(cDBTest, DatabasesInApplicationSupport)
{
    RecordingDB app;
    app.CreateSupportDB(QStringLiteral("Orvanta"));
    EXPECT_EQ(app.LastErrorCode(), 0);
    // CreateSupportDB uses its one name twice, for the folder and for the file in it.
    const QString expected = QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Orvanta/Orvanta");
    EXPECT_EQ(app.DataBaseFile().NativePath(), expected);
    EXPECT_TRUE(QFileInfo::exists(expected));

    RecordingDB other;
    EXPECT_TRUE(other.CreateDBinApplicationSupport(QStringLiteral("Cache"), QStringLiteral("cache.db")));
    EXPECT_TRUE(QFileInfo::exists(QString::fromUtf8(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Cache/cache.db")));

    // A name that names no folder inside Application Support.
    RecordingDB blocked;
    // This call reports the refused name by its result, whereas CreateSupportDB below has no
    // result to check and calls the quit handler instead.
    EXPECT_FALSE(blocked.CreateDBinApplicationSupport(QStringLiteral("../outside"), QStringLiteral("x.db")));
    int quits = 0;
    cDB::setQuitHandler([&quits] { ++quits; });
    blocked.CreateSupportDB(QStringLiteral("../outside"));
    // The handler is shared by all cDB objects and refers to the local quits, so it must be taken
    // off before the test ends.
    cDB::setQuitHandler({});
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(blocked.DatabaseExists());
    // One box in all for the two refused calls.
    ASSERT_EQ(m_asked.size(), 1u);
}

TEST_F(cDBTest, MSGErrorShowsOnlyARecordedFailure)
{
    RecordingDB db;
    db.NewDB(QStringLiteral("project.db"), folder());
    // No failure is recorded yet, so the call shows nothing, even with a headline given.
    db.MSGError(QStringLiteral("Headline"), QString());
    EXPECT_TRUE(m_asked.empty());
    db.setInHibitMsgBox(true);
    db.SQLExecute(QStringLiteral("DELETE FROM nowhere"));
    // The box appears although the inhibit flag is still set: the flag silences the boxes of
    // failing statements, not one asked for by this call.
    db.MSGError(QStringLiteral("Headline"), QString());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("Headline"));
    // The explanation was passed empty, so the text of the recorded failure takes its place.
    EXPECT_EQ(m_asked[0].explanation, QStringLiteral("no such table: nowhere"));
}

} // namespace

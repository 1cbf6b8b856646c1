#include <platform/DatabaseRecord.h>
#include <platform/Dictionary.h>
#include <platform/RecordSet.h>
#include <platform/RuntimeException.h>
#include <platform/SQLiteDatabase.h>
#include <platform/SQLitePreparedStatement.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>
#include <random>
#include <chrono>
#include <thread>

using platform::RecordSet;
using platform::SQLiteDatabase;

namespace {

qint64 peakRssKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return -1;
}

class SQLiteDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("test.sqlite"));
    }

    // A new file with table t (id INTEGER PRIMARY KEY, name varchar, n integer) holding two rows, committed.
    void createSample(SQLiteDatabase &db)
    {
        db.SetDatabaseFile(m_path);
        ASSERT_TRUE(db.CreateDatabaseFile()) << db.ErrorMessage().toStdString();
        ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, name varchar, n integer);"
                                                 "INSERT INTO t (name, n) VALUES ('one', 1);"
                                                 "INSERT INTO t (name, n) VALUES ('two', 2)")));
        ASSERT_TRUE(db.Commit());
    }

    // Reads one value through a second connection, which sees only what was committed.
    QVariant committedValue(const QString &sql)
    {
        SQLiteDatabase other;
        other.SetDatabaseFile(m_path);
        if (!other.Connect())
            return QStringLiteral("<no connection>");
        std::unique_ptr<RecordSet> rs = other.SQLSelect(sql);
        if (!rs || rs->Eof())
            return {};
        return rs->IdxField(1).Value();
    }

    // The rows of a query run by a plain connection to the file, where SQLite's own functions run (each
    // value as text); the error, if any, in *error.
    std::vector<QStringList> plainRows(const QString &sql, QString *error)
    {
        std::vector<QStringList> rows;
        sqlite3 *raw = nullptr;
        const int opened = sqlite3_open_v2(m_path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr);
        const std::unique_ptr<sqlite3, decltype(&sqlite3_close)> plain(raw, &sqlite3_close);
        sqlite3_stmt *statement = nullptr;
        if (opened != SQLITE_OK
            || sqlite3_prepare_v2(plain.get(), sql.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK) {
            *error = QString::fromUtf8(sqlite3_errmsg(plain.get()));
            return rows;
        }
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(statement); ++c)
                row << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, c)));
            rows.push_back(row);
        }
        if (rc != SQLITE_DONE)
            *error = QString::fromUtf8(sqlite3_errmsg(plain.get()));
        sqlite3_finalize(statement);
        return rows;
    }

    // How many rows and fields of the query differ between our connection and a plain one; the first few
    // differences are reported.
    int differences(SQLiteDatabase &db, const QString &sql, int expectedRows)
    {
        QString error;
        const std::vector<QStringList> expected = plainRows(sql, &error);
        EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        EXPECT_EQ(int(expected.size()), expectedRows);
        const std::unique_ptr<RecordSet> rs = db.SQLSelect(sql);
        if (!rs) {
            ADD_FAILURE() << db.ErrorMessage().toStdString();
            return -1;
        }
        EXPECT_EQ(size_t(rs->RecordCount()), expected.size());
        int found = 0;
        for (size_t row = 0; !rs->Eof() && row < expected.size(); rs->MoveNext(), ++row) {
            for (int c = 0; c < int(expected[row].size()); ++c) {
                const QString got = rs->IdxField(c + 1).StringValue();
                if (got != expected[row][c] && ++found <= 10)
                    ADD_FAILURE() << "row " << row << ", column " << c << ": " << got.toStdString() << ", SQLite gives "
                                  << expected[row][c].toStdString();
            }
        }
        return found;
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(SQLiteDatabaseTest, ConnectNeverCreatesAMissingFile)
{
    SQLiteDatabase db;
    db.SetDatabaseFile(m_path);
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.ErrorCode(), SQLITE_CANTOPEN);
    EXPECT_FALSE(QFileInfo::exists(m_path));
    EXPECT_FALSE(db.IsConnected());
}

TEST_F(SQLiteDatabaseTest, ConnectToAForeignFileFailsWithNotADatabase)
{
    QFile file(m_path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("This is a plain text file and certainly not an SQLite database.\n").repeated(20));
    file.close();

    SQLiteDatabase db;
    db.SetDatabaseFile(m_path);
    EXPECT_FALSE(db.Connect());
    EXPECT_EQ(db.ErrorCode(), SQLITE_NOTADB);
    EXPECT_TRUE(db.Error());
}

TEST_F(SQLiteDatabaseTest, CreateRefusesAnExistingFile)
{
    {
        SQLiteDatabase db;
        createSample(db);
    }
    SQLiteDatabase db;
    db.SetDatabaseFile(m_path);
    EXPECT_FALSE(db.CreateDatabaseFile());
    ASSERT_TRUE(db.Connect());
    std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*) FROM t"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).IntegerValue(), 2);
}

TEST_F(SQLiteDatabaseTest, ExplicitCommitModeKeepsChangesPendingUntilCommit)
{
    SQLiteDatabase db;
    createSample(db);
    EXPECT_FALSE(db.InTransaction());
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("UPDATE t SET n = 10 WHERE id = 1")));
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT n FROM t WHERE id = 1")).toLongLong(), 1);

    // A reading statement begins nothing; a begin while changes are pending fails.
    EXPECT_FALSE(db.BeginTransaction());
    EXPECT_EQ(db.ErrorCode(), SQLITE_ERROR);

    ASSERT_TRUE(db.Rollback());
    EXPECT_FALSE(db.InTransaction());
    std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT n FROM t WHERE id = 1"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).IntegerValue(), 1);
    EXPECT_FALSE(db.InTransaction());

    ASSERT_TRUE(db.SQLExecute(QStringLiteral("UPDATE t SET n = 11 WHERE id = 1")));
    ASSERT_TRUE(db.Commit());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT n FROM t WHERE id = 1")).toLongLong(), 11);

    // Closing without a commit loses what was pending.
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("UPDATE t SET n = 12 WHERE id = 1")));
    db.Close();
    EXPECT_EQ(committedValue(QStringLiteral("SELECT n FROM t WHERE id = 1")).toLongLong(), 11);
}

TEST_F(SQLiteDatabaseTest, AutoCommitModeCommitsEachStatement)
{
    SQLiteDatabase db;
    createSample(db);
    db.SetAutoCommit(true);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("UPDATE t SET n = 5 WHERE id = 2")));
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT n FROM t WHERE id = 2")).toLongLong(), 5);
    EXPECT_TRUE(db.BeginTransaction());
    EXPECT_TRUE(db.InTransaction());
}

TEST_F(SQLiteDatabaseTest, VacuumCommitsPendingChangesFirst)
{
    SQLiteDatabase db;
    createSample(db);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("DELETE FROM t WHERE id = 2")));
    ASSERT_TRUE(db.InTransaction());
    EXPECT_TRUE(db.Vacuum()) << db.ErrorMessage().toStdString();
    EXPECT_FALSE(db.InTransaction());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT count(*) FROM t")).toLongLong(), 1);
}

TEST_F(SQLiteDatabaseTest, RecordSetReadsRowsByPositionAndName)
{
    SQLiteDatabase db;
    createSample(db);
    std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT id, name, n AS number FROM t ORDER BY id"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->RecordCount(), 2);
    EXPECT_EQ(rs->FieldCount(), 3);
    EXPECT_EQ(rs->ColumnNames(), QStringList({"id", "name", "number"}));
    EXPECT_FALSE(rs->Eof());
    EXPECT_EQ(rs->IdxField(2).StringValue(), QStringLiteral("one"));
    EXPECT_EQ(rs->Field(QStringLiteral("NUMBER")).IntegerValue(), 1);
    EXPECT_TRUE(rs->Field(QStringLiteral("missing")).isNil());
    EXPECT_THROW(rs->Field(QStringLiteral("missing")).StringValue(), platform::NilObjectException);
    EXPECT_THROW(rs->IdxField(0), platform::OutOfBoundsException);
    EXPECT_THROW(rs->IdxField(4), platform::OutOfBoundsException);
    rs->MoveNext();
    EXPECT_EQ(rs->IdxField(2).StringValue(), QStringLiteral("two"));
    rs->MoveNext();
    EXPECT_TRUE(rs->Eof());
    EXPECT_THROW(rs->IdxField(1), platform::OutOfBoundsException);

    std::unique_ptr<RecordSet> empty = db.SQLSelect(QStringLiteral("SELECT * FROM t WHERE id = -1"));
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Eof());
    EXPECT_EQ(empty->RecordCount(), 0);
}

TEST_F(SQLiteDatabaseTest, FieldConversionsFollowSQLite)
{
    SQLiteDatabase db;
    db.SetDatabaseFile(m_path);
    ASSERT_TRUE(db.CreateDatabaseFile());
    std::unique_ptr<RecordSet> rs = db.SQLSelect(
        QStringLiteral("SELECT '12abc', 'abc', 3.0, 2.5, NULL, 'True', ' 7 ', x'414243', '2024-02-29 13:05:09'"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).IntegerValue(), 12);
    EXPECT_EQ(rs->IdxField(2).Int64Value(), 0);
    EXPECT_EQ(rs->IdxField(3).StringValue(), QStringLiteral("3"));
    EXPECT_EQ(rs->IdxField(4).StringValue(), QStringLiteral("2.5"));
    EXPECT_EQ(rs->IdxField(4).IntegerValue(), 2);
    EXPECT_TRUE(rs->IdxField(5).IsNull());
    EXPECT_EQ(rs->IdxField(5).StringValue(), QString());
    EXPECT_TRUE(rs->IdxField(6).BooleanValue());
    EXPECT_FALSE(rs->IdxField(2).BooleanValue());
    EXPECT_EQ(rs->IdxField(7).IntegerValue(), 7);
    EXPECT_EQ(rs->IdxField(8).BlobValue(), QByteArray("ABC"));
    ASSERT_TRUE(rs->IdxField(9).DateValue().has_value());
    EXPECT_EQ(rs->IdxField(9).DateValue()->SQLDateTime(), QStringLiteral("2024-02-29 13:05:09"));
    EXPECT_FALSE(rs->IdxField(2).DateValue().has_value());
}

TEST_F(SQLiteDatabaseTest, BoundValuesAreStoredExactly)
{
    SQLiteDatabase db;
    createSample(db);
    const QString tricky = QStringLiteral("it's \"quoted\"; DROP TABLE t; --") + QChar(0) + QStringLiteral("after nul");
    const QByteArray bytes("\x00\x01\xff", 3);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE v (a, b, c, d)")));
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?)"), {tricky, bytes, QVariant(), true}));
    std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT a, b, c, d, typeof(b) FROM v WHERE a = ?"), {tricky});
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->IdxField(1).StringValue(), tricky);
    EXPECT_EQ(rs->IdxField(2).BlobValue(), bytes);
    EXPECT_TRUE(rs->IdxField(3).IsNull());
    EXPECT_EQ(rs->IdxField(4).Int64Value(), 1);
    EXPECT_EQ(rs->IdxField(5).StringValue(), QStringLiteral("blob"));
    EXPECT_TRUE(db.TableNames().contains(QStringLiteral("t")));
}

TEST_F(SQLiteDatabaseTest, DoubleQuotedTextIsNeverAValue)
{
    SQLiteDatabase db;
    createSample(db);
    EXPECT_FALSE(db.SQLExecute(QStringLiteral("INSERT INTO t (name) VALUES (\"text\")")));
    EXPECT_TRUE(db.ErrorMessage().contains(QStringLiteral("no such column")));
    EXPECT_EQ(db.SQLSelect(QStringLiteral("SELECT id FROM t WHERE name = \"one\"")), nullptr);
}

// A query is one statement: what follows it must be nothing SQLite would run, read by SQLite's own rules (a comment to
// the line end, one never closed, ";"), whatever else could be taken for blank.
TEST_F(SQLiteDatabaseTest, AQueryIsOneStatementAsSQLiteReadsItsTail)
{
    SQLiteDatabase db;
    createSample(db);
    const std::pair<const char *, bool> tails[] = {
        {"", true}, {" ; ;\n", true}, {"; -- a note", true}, {"; /* never closed", true}, {";/**/;", true},
        {"; -- a note\r SELECT 2", true}, {"; SELECT 2", false}, {"; -- a note\n SELECT 2", false}, {";\v", false},
        {"; x", false},
    };
    for (const auto &[tail, one] : tails) {
        SCOPED_TRACE(tail);
        const bool ran = db.SQLSelectEach(QStringLiteral("SELECT 1") + QString::fromLatin1(tail), {}, {},
                                          [](sqlite3_stmt *) { return true; });
        EXPECT_EQ(ran, one) << db.ErrorMessage().toStdString();
    }
}

TEST_F(SQLiteDatabaseTest, EditAndUpdateWriteTheCurrentRowByRowid)
{
    SQLiteDatabase db;
    createSample(db);
    std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT name AS label, n FROM t WHERE n >= ? ORDER BY n"), {1});
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->EditableTable(), QStringLiteral("t"));
    rs->MoveNext();
    ASSERT_TRUE(rs->Edit());
    rs->Field(QStringLiteral("label")).SetStringValue(QStringLiteral("it's two"));
    rs->Field(QStringLiteral("n")).SetIntegerValue(20);
    EXPECT_EQ(rs->Field(QStringLiteral("n")).IntegerValue(), 20);
    ASSERT_TRUE(rs->Update()) << db.ErrorMessage().toStdString();
    ASSERT_TRUE(db.Commit());
    EXPECT_EQ(committedValue(QStringLiteral("SELECT name FROM t WHERE id = 2")).toString(), QStringLiteral("it's two"));
    EXPECT_EQ(committedValue(QStringLiteral("SELECT n FROM t WHERE id = 1")).toLongLong(), 1);

    // The row after the deleted one becomes current.
    rs->MoveFirst();
    ASSERT_TRUE(rs->DeleteRecord());
    EXPECT_EQ(rs->RecordCount(), 1);
    EXPECT_EQ(rs->Field(QStringLiteral("n")).IntegerValue(), 20);
}

TEST_F(SQLiteDatabaseTest, ResultsNotFromOneTableCannotBeEdited)
{
    SQLiteDatabase db;
    createSample(db);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE u (id INTEGER PRIMARY KEY, tid integer)")));
    const QStringList queries = {
        QStringLiteral("SELECT count(*) FROM t"),
        QStringLiteral("SELECT t.name, u.tid FROM t JOIN u ON u.tid = t.id"),
        QStringLiteral("SELECT DISTINCT name FROM t"),
        QStringLiteral("SELECT name FROM (SELECT name FROM t)"),
    };
    for (const QString &sql : queries) {
        SCOPED_TRACE(sql.toStdString());
        std::unique_ptr<RecordSet> rs = db.SQLSelect(sql);
        ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
        EXPECT_TRUE(rs->EditableTable().isEmpty());
        if (rs->Eof())
            continue;
        EXPECT_FALSE(rs->Edit());
        EXPECT_EQ(db.ErrorCode(), SQLITE_MISUSE);
    }
}

TEST_F(SQLiteDatabaseTest, RecordSetFailsCleanlyAfterItsDatabaseIsGone)
{
    std::unique_ptr<RecordSet> rs;
    {
        SQLiteDatabase db;
        createSample(db);
        rs = db.SQLSelect(QStringLiteral("SELECT name FROM t"));
        ASSERT_TRUE(rs);
    }
    EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("one"));
    rs->Field(QStringLiteral("name")).SetStringValue(QStringLiteral("changed"));
    EXPECT_FALSE(rs->Update());
}

TEST_F(SQLiteDatabaseTest, InsertRecordBindsColumnsInOrder)
{
    SQLiteDatabase db;
    createSample(db);
    platform::DatabaseRecord record;
    record.Column(QStringLiteral("name"), QStringLiteral("three's"));
    record.IntegerColumn(QStringLiteral("n"), 1);
    record.IntegerColumn(QStringLiteral("N"), 3); // same column: replaces
    ASSERT_TRUE(db.InsertRecord(QStringLiteral("t"), record));
    EXPECT_EQ(db.LastRowID(), 3);

    platform::Dictionary columns;
    columns.Value(QStringLiteral("name"), QStringLiteral("four"));
    columns.Value(QStringLiteral("n"), 4);
    ASSERT_TRUE(db.InsertRecord(QStringLiteral("t"), columns));
    EXPECT_EQ(db.LastRowID(), 4);

    std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT name, n FROM t WHERE id = 3"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("three's"));
    EXPECT_EQ(rs->IdxField(2).IntegerValue(), 3);

    EXPECT_FALSE(db.InsertRecord(QStringLiteral("missing"), record));
    EXPECT_EQ(db.ErrorCode(), SQLITE_ERROR);
}

TEST_F(SQLiteDatabaseTest, SchemaListsKeepDeclaredTypes)
{
    SQLiteDatabase db;
    createSample(db);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE w (a Boolean, b TimeStamp, c string); CREATE INDEX w_a ON w(a)")));
    EXPECT_EQ(db.TableNames(), QStringList({"t", "w"}));
    EXPECT_EQ(db.FieldNames(QStringLiteral("W")), QStringList({"a", "b", "c"}));
    EXPECT_EQ(db.FieldTypes(QStringLiteral("w")), QStringList({"Boolean", "TimeStamp", "string"}));
    EXPECT_TRUE(db.FieldNames(QStringLiteral("missing")).isEmpty());
    EXPECT_EQ(db.IndexNames(), QStringList({"w_a"}));
    EXPECT_TRUE(db.IndexNames(QStringLiteral("t")).isEmpty());
}

TEST_F(SQLiteDatabaseTest, ReadOnlyModeAllowsOnlyReading)
{
    SQLiteDatabase db;
    createSample(db);
    db.SetReadOnly(true);
    EXPECT_TRUE(db.SQLSelect(QStringLiteral("SELECT name FROM t WHERE n > 0 AND lower(name) = 'one'")));
    const QStringList refused = {
        QStringLiteral("DELETE FROM t"),
        QStringLiteral("INSERT INTO t (name) VALUES ('x')"),
        QStringLiteral("ATTACH DATABASE '") + m_dir.filePath(QStringLiteral("other.db")) + QStringLiteral("' AS o"),
        QStringLiteral("PRAGMA writable_schema = 1"),
        QStringLiteral("SELECT load_extension('x')"),
    };
    for (const QString &sql : refused) {
        SCOPED_TRACE(sql.toStdString());
        EXPECT_FALSE(db.SQLExecute(sql));
        EXPECT_TRUE(db.ErrorMessage().contains(QStringLiteral("not authorized"))) << db.ErrorMessage().toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(m_dir.filePath(QStringLiteral("other.db"))));
    db.SetReadOnly(false);
    EXPECT_TRUE(db.SQLExecute(QStringLiteral("DELETE FROM t WHERE id = 1")));

    // A statement compiled before read-only mode began is checked again before it runs in it.
    std::unique_ptr<platform::SQLitePreparedStatement> insert = db.Prepare(QStringLiteral("INSERT INTO t (name) VALUES (?)"));
    ASSERT_TRUE(insert);
    ASSERT_TRUE(insert->SQLExecute({QStringLiteral("before")}));
    db.SetReadOnly(true);
    EXPECT_FALSE(insert->SQLExecute({QStringLiteral("during")}));
    db.SetReadOnly(false);
    EXPECT_TRUE(insert->SQLExecute({QStringLiteral("after")}));
    EXPECT_EQ(db.SQLSelect(QStringLiteral("SELECT name FROM t WHERE name = 'during'"))->RecordCount(), 0);
}

TEST_F(SQLiteDatabaseTest, ReadOnlyModeCallsOnlyAllowedFunctions)
{
    SQLiteDatabase db;
    createSample(db);
    db.SetReadOnly(true);
    struct Case
    {
        const char *sql;
        bool allowed;
    };
    const Case cases[] = {
        {"SELECT upper(name), length(name), substr(name, 1, 2), coalesce(n, 0), round(n / 3.0, 2) FROM t", true},
        {"SELECT count(*), max(n), group_concat(name, ',') FROM t WHERE name LIKE 'o%' OR name GLOB 't*'", true},
        {"SELECT datetime('now'), strftime('%Y', 'now'), CURRENT_TIMESTAMP, julianday('2024-01-01')", true},
        {"SELECT name, row_number() OVER (ORDER BY n DESC) FROM t", true},
        {"SELECT load_extension('x')", false},
        {"SELECT randomblob(1000000000)", false},
        {"SELECT zeroblob(1000000000)", false},
        {"SELECT sqlite_version()", false},
        {"SELECT changes(), last_insert_rowid()", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const bool ran = db.SQLSelect(QString::fromLatin1(c.sql)) != nullptr;
        EXPECT_EQ(ran, c.allowed) << db.ErrorMessage().toStdString();
        if (!c.allowed) {
            EXPECT_TRUE(db.ErrorMessage().contains(QStringLiteral("not authorized"))) << db.ErrorMessage().toStdString();
        }
    }
    db.SetReadOnly(false);
    EXPECT_TRUE(db.SQLSelect(QStringLiteral("SELECT sqlite_version(), changes()")));
}

TEST_F(SQLiteDatabaseTest, ReadOnlyModeCapsTheLengthOfAMadeValue)
{
    SQLiteDatabase db;
    createSample(db);
    db.SetReadOnly(true);
    struct Case
    {
        const char *sql;
        qint64 length; // -1: not made (the statement fails as too big; never a NULL that selects nothing)
    };
    const Case cases[] = {
        {"SELECT printf('%.*c', 900000000, 'x')", -1},
        {"SELECT format('%.*c', 17000000, 'x') IS NULL", -1},
        {"SELECT name FROM t WHERE printf('%s%.*c', name, 17000000, 'x') IS NULL", -1},
        {"SELECT replace(printf('%.*c', 9000000, 'x'), 'x', 'yy')", -1},
        {"SELECT printf('%.*c', 4000000, 'x')", 4000000},
        // Up to the cap, which is above every value a project stores (a title from an 8 MiB page).
        {"SELECT length(printf('%.*c', 16000000, 'x'))", 8},
        {"SELECT name || printf('%.*c', 1000, 'x') FROM t", 1003},
        {"SELECT printf('%d %s %5.2f%%', 7, 'ab', 3.14159) || format('%q', 'it''s')", 16},
        // An empty result is NULL, as SQLite gives it, not a value too big.
        {"SELECT printf('') IS NULL AND format('') IS NULL AND printf(x'') IS NULL AND printf(substr(name, 1, 0)) IS NULL"
         " FROM t WHERE n = 1", 1},
    };
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    const qint64 before = peakRssKb();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const std::unique_ptr<RecordSet> rs = db.SQLSelect(QString::fromLatin1(c.sql));
        if (c.length < 0) {
            EXPECT_FALSE(rs);
            EXPECT_EQ(db.ErrorCode(), SQLITE_TOOBIG) << db.ErrorMessage().toStdString();
        } else {
            ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
            EXPECT_EQ(rs->IdxField(1).StringValue().size(), c.length);
        }
    }
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peakRssKb() - before, 100 * 1024);
#else
    (void)before;
#endif
    // The cap is read-only mode's alone.
    db.SetReadOnly(false);
    const std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT length(printf('%.*c', 20000000, 'x'))"));
    ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
    EXPECT_EQ(rs->IdxField(1).IntegerValue(), 20000000);
}

// The stand-ins for instr(), replace(), like(), glob(), trim() and printf() give what SQLite's own give, read-only or not: every
// pair of a table of values (NULL, numbers, blobs, case, wildcards, escapes, classes, UTF-8, a NUL inside),
// against a plain connection to the same file, where SQLite's own functions run.
TEST_F(SQLiteDatabaseTest, TheCheckedSearchFunctionsGiveSQLitesOwnResults)
{
    SQLiteDatabase db;
    createSample(db);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral(
        "CREATE TABLE vals (v);"
        "INSERT INTO vals VALUES (NULL), (0), (12), (-3), (2.5), (''), ('abc'), ('ABC'), ('aBc%'), ('a_c'), ('a%c'),"
        " ('%'), ('_'), ('\\'), ('a\\%c'), ('a\\_c'), ('x[a-c]y'), ('xby'), ('['), (']'), ('[^a]'), ('[]]'), ('*'),"
        " ('?'), ('c'), ('[a-c]'), ('[^a-c]'), ('[c-a]'), ('[a-]'), ('[]a]'), ('a*c'), ('a?c'), ('ab*'), ('%b%'), ('_b_'), ('Straße'), ('STRASSE'), ('straße'), ('é'), ('É'),"
        " ('日本語'), ('%本%'), ('_本_'), ('*本*'), ('?本?'), ('1'), ('12%'), ('b'), ('bb'), ('abcabc'),"
        " (X'616263'), (X''), (X'00'), (X'e697a5'), (X'ff61'), (CAST(X'610062' AS TEXT))")));
    ASSERT_TRUE(db.Commit());
    const char *const expressions[] = {
        "a.v LIKE b.v",          "a.v NOT LIKE b.v",         "a.v LIKE b.v ESCAPE '\\'",  "a.v LIKE b.v ESCAPE '%'",
        "a.v LIKE b.v ESCAPE '_'", "a.v LIKE b.v ESCAPE 'é'", "a.v LIKE b.v ESCAPE NULL", "a.v GLOB b.v",
        "like(b.v, a.v)",        "instr(a.v, b.v)",          "replace(a.v, b.v, '<>')",  "replace(a.v, 'b', b.v)",
        "replace(a.v, b.v, NULL)", "replace(a.v, b.v, 7)",   "replace(a.v, b.v, '')",   "trim(a.v, b.v)",
        "ltrim(a.v, b.v)",       "rtrim(b.v, a.v)",        "printf(a.v)",             "format(a.v, b.v)",
        "printf(substr(a.v, 1, 0))", "printf('%s', a.v)",
    };
    QStringList columns;
    for (const char *e : expressions)
        columns << QStringLiteral("typeof(%1) || ':' || quote(%1)").arg(QString::fromUtf8(e));
    const QString sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", "))
                        + QStringLiteral(" FROM vals a, vals b ORDER BY a.rowid, b.rowid");

    // Random text over the characters that matter, malformed UTF-8 among them: LIKE and GLOB are computed
    // by the stand-ins themselves.
    static const char *const pieces[] = {"61", "41", "62", "7a", "25", "5f", "2a", "3f", "5b", "5d", "5e", "2d", "5c",
                                         "c3a9", "c389", "e697a5", "ff", "80", "c3", "f09f9880",
                                         "5b612d63", "5b5e", "612d", "5b5d"};
    std::mt19937 random(20261229);
    QStringList texts;
    for (int i = 0; i < 250; ++i) {
        QString hex;
        for (int n = int(random() % 8); n > 0; --n)
            hex += QLatin1String(pieces[random() % std::size(pieces)]);
        texts << QStringLiteral("(CAST(X'%1' AS TEXT))").arg(hex);
    }
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE rnd (v); INSERT INTO rnd VALUES ") + texts.join(QLatin1Char(','))));
    ASSERT_TRUE(db.Commit());
    const QString matches = QStringLiteral(
        "SELECT (a.v LIKE b.v) + 2 * (a.v LIKE b.v ESCAPE '\\') + 4 * (a.v LIKE b.v ESCAPE '_') + 8 * (a.v LIKE b.v ESCAPE '[')"
        " + 16 * (a.v LIKE b.v ESCAPE 'é') + 32 * (a.v GLOB b.v) + 64 * (a.v GLOB (b.v || '*'))"
        " + 128 * (a.v LIKE ('%' || b.v || '%')) FROM rnd a, rnd b ORDER BY a.rowid, b.rowid");

    for (const bool readOnly : {true, false}) {
        SCOPED_TRACE(readOnly ? "read-only" : "the code's own");
        db.SetReadOnly(readOnly);
        EXPECT_EQ(differences(db, sql, 56 * 56), 0);
        EXPECT_EQ(differences(db, matches, 250 * 250), 0);

        // Their errors are SQLite's too.
        for (const char *failing : {"SELECT 'a' LIKE 'a' ESCAPE 'ab'", "SELECT 'a' LIKE 'a' ESCAPE ''",
                                    "SELECT NULL LIKE NULL ESCAPE 'ab'"}) {
            SCOPED_TRACE(failing);
            QString expectedError;
            plainRows(QString::fromLatin1(failing), &expectedError);
            ASSERT_FALSE(expectedError.isEmpty());
            EXPECT_FALSE(db.SQLSelect(QString::fromLatin1(failing)));
            EXPECT_EQ(db.ErrorMessage(), expectedError);
        }
    }
    db.SetReadOnly(false);
}

// One call of instr(), replace(), like(), glob() or trim() compares its pattern at each place of its value: over a 4 MB
// value with a long pattern one call ran for minutes, and the progress handler runs between calls only. Read-only,
// the work such a call does counts against the statement's steps and its clock, so it ends at the statement's limit
// with that limit's message; the next query runs; an ordinary pattern over the same value answers, however long
// the value or the pattern; the code's own SQL is not limited.
TEST_F(SQLiteDatabaseTest, ReadOnlyModeStopsOneCostlyCallAtTheStatementsLimits)
{
    SQLiteDatabase db;
    createSample(db);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral(
        "CREATE TABLE big (v TEXT); INSERT INTO big SELECT printf('%.*c', 4000000, 'a') || 'organic tomato soup'")));
    ASSERT_TRUE(db.Commit());
    const char *const costly[] = {
        "SELECT count(*) FROM big WHERE v LIKE '%' || printf('%.*c', 400, 'a') || 'b%'",
        "SELECT count(*) FROM big WHERE v NOT LIKE '%' || printf('%.*c', 400, 'a') || '!%' ESCAPE '!'",
        "SELECT count(*) FROM big WHERE v GLOB '*' || printf('%.*c', 400, 'a') || 'b*'",
        "SELECT count(*) FROM big WHERE v GLOB '*[a-c]' || printf('%.*c', 400, 'a') || '[b]*'",
        "SELECT count(*) FROM big WHERE v LIKE '%' || printf('%.*c', 400, 'a') || '_b%'",
        "SELECT instr(v, printf('%.*c', 200000, 'a') || 'b') FROM big",
        "SELECT length(replace(v, printf('%.*c', 200000, 'a') || 'b', 'x')) FROM big",
        "SELECT length(rtrim(substr(v, 1, 4000000), printf('%.*c', 400, 'b') || 'a')) FROM big",
        "SELECT length(ltrim(v, printf('%.*c', 400, 'b') || 'a')) FROM big",
    };
    const auto answers = [&db](const char *sql) {
        std::unique_ptr<RecordSet> rs = db.SQLSelect(QString::fromLatin1(sql));
        EXPECT_TRUE(rs) << sql << ": " << db.ErrorMessage().toStdString();
        return rs && rs->RecordCount() == 1 ? rs->IdxField(1).IntegerValue() : -1;
    };
    struct Limits
    {
        qint64 steps;
        qint64 milliseconds;
        const char *message;
    };
    for (const Limits &limits : {Limits{0, 100, "stopped after 100 ms"}, Limits{2000000, 0, "stopped after 2000000 steps"}}) {
        SCOPED_TRACE(limits.message);
        db.SetReadOnlyStepLimit(limits.steps);
        db.SetReadOnlyTimeLimit(limits.milliseconds);
        db.SetReadOnly(true);
        for (const char *sql : costly) {
            SCOPED_TRACE(sql);
            EXPECT_FALSE(db.SQLSelect(QString::fromLatin1(sql)));
            EXPECT_EQ(db.ErrorCode(), SQLITE_INTERRUPT) << db.ErrorMessage().toStdString();
            EXPECT_TRUE(db.ErrorMessage().contains(QLatin1String(limits.message))) << db.ErrorMessage().toStdString();

            // The next query answers; its few passes over 4 MB take tens of milliseconds, more on a loaded
            // machine under the sanitizers, so it runs under a time limit with room for that.
            db.SetReadOnlyTimeLimit(limits.milliseconds ? 10000 : 0);
            EXPECT_EQ(answers("SELECT count(*) FROM big, t WHERE t.name GLOB 't*' AND v LIKE '%organic tomato soup%'"
                              " AND instr(v, 'tomato') = 4000009 AND length(replace(v, 'aaaa', 'b')) = 1000019"),
                      1);
            db.SetReadOnlyTimeLimit(limits.milliseconds);
        }
        // Patterns of any length SQLite takes (3,000 bytes here; SQLite's own limit is 50,000) answer when
        // they compare little (with the same room for a loaded machine).
        db.SetReadOnlyTimeLimit(limits.milliseconds ? 10000 : 0);
        EXPECT_EQ(answers("SELECT count(*) FROM big WHERE v LIKE '%' || printf('%.*c', 3000, 'z') || '%'"
                          " OR v GLOB '*' || printf('%.*c', 3000, 'z') || '*' OR trim(v, printf('%.*c', 3000, 'z')) = ''"),
                  0);
        db.SetReadOnly(false);
    }
    db.SetReadOnlyTimeLimit(10000);

    // The code's own SQL runs such a call to its end (more than 2,000,000 steps' worth here).
    EXPECT_EQ(answers("SELECT count(*) FROM big WHERE v LIKE '%' || printf('%.*c', 50, 'a') || 'b%'"), 0);
    EXPECT_EQ(answers("SELECT 'x' LIKE printf('%.*c', 3000, '%') AND 'x' GLOB printf('%.*c', 3000, '*')"), 1);
}

// An interruption from another thread (a count asked for again, a list closing) ends a stand-in's costly call at
// once, whatever the limits (none here) and in the code's own SQL too: SQLite's own flag never reaches the
// stand-ins, and each of these calls alone runs for seconds over a 1 MiB value. The next query runs as usual.
TEST_F(SQLiteDatabaseTest, AnInterruptionEndsACostlyCallAtOnce)
{
    SQLiteDatabase db;
    createSample(db);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE big (v TEXT); INSERT INTO big SELECT printf('%.*c', 1048576, 'a')")));
    ASSERT_TRUE(db.Commit());
    const char *const costly[] = {
        "SELECT count(*) FROM big WHERE v LIKE '%' || printf('%.*c', 5000, 'a') || 'b%'",
        "SELECT count(*) FROM big WHERE v GLOB '*' || printf('%.*c', 5000, 'a') || 'b*'",
        "SELECT instr(v, printf('%.*c', 300000, 'a') || 'b') FROM big",
        "SELECT length(replace(v, printf('%.*c', 300000, 'a') || 'b', 'x')) FROM big",
        "SELECT length(ltrim(v, printf('%.*c', 50000, 'b') || 'a')) FROM big",
    };
    db.SetReadOnlyStepLimit(0);
    db.SetReadOnlyTimeLimit(0);
    for (const bool readOnly : {true, false}) {
        db.SetReadOnly(readOnly);
        for (const char *sql : costly) {
            SCOPED_TRACE(std::string(readOnly ? "read-only: " : "own: ") + sql);
            using Clock = std::chrono::steady_clock;
            std::atomic<bool> done{false};
            std::atomic<Clock::rep> firstStop{0};
            std::thread stopper([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                firstStop = Clock::now().time_since_epoch().count();
                // Again until it ends: one that came before the statement began would be lost, as SQLite's is.
                while (!done) {
                    db.Interrupt();
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                }
            });
            const bool answered = db.SQLSelect(QString::fromLatin1(sql)) != nullptr;
            const Clock::time_point end = Clock::now();
            done = true;
            stopper.join();
            EXPECT_FALSE(answered);
            EXPECT_EQ(db.ErrorCode(), SQLITE_INTERRUPT) << db.ErrorMessage().toStdString();
            // Seconds to minutes before; a loaded machine is given much more than the few milliseconds it takes.
            EXPECT_LT(end - Clock::time_point(Clock::duration(firstStop.load())), std::chrono::milliseconds(1500));
            std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*) FROM big WHERE v LIKE '%aaaa%'"));
            ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
            EXPECT_EQ(rs->IdxField(1).IntegerValue(), 1);
        }
    }
    db.SetReadOnly(false);
}

// A character as SQLite reads UTF-8 may be any number of bytes long (one lead byte takes every continuation byte
// after it). A pattern holding one of 50,000 bytes, read again at each of a million places, costs in proportion to
// its bytes: counted by characters it ran over its time limit by seconds, and past the step limit alone for hours.
TEST_F(SQLiteDatabaseTest, ALongCharacterIsCountedByItsBytes)
{
    SQLiteDatabase db;
    createSample(db);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE big (v TEXT); INSERT INTO big SELECT printf('%.*c', 1048576, 'a');"
                                             "CREATE TABLE pat (p TEXT); INSERT INTO pat VALUES (CAST(? AS TEXT))"),
                              {QByteArray("\xc3") + QByteArray(49989, '\x80')}));
    ASSERT_TRUE(db.Commit());
    const char *const costly[] = {
        "SELECT count(*) FROM big, pat WHERE v LIKE '%a' || p || '%'",
        "SELECT count(*) FROM big, pat WHERE v GLOB '*a' || p || '*'",
    };
    struct Limits
    {
        qint64 steps;
        qint64 milliseconds;
        const char *message;
        int withinMs; // seconds over the limit before, or the whole call (40 s and more) past the steps
    };
    // The time limit alone, and the default step limit alone (about a second of work).
    for (const Limits &limits : {Limits{0, 200, "stopped after 200 ms", 1200}, Limits{20000000, 0, "stopped after 20000000 steps", 5000}}) {
        SCOPED_TRACE(limits.message);
        db.SetReadOnlyStepLimit(limits.steps);
        db.SetReadOnlyTimeLimit(limits.milliseconds);
        db.SetReadOnly(true);
        for (const char *sql : costly) {
            SCOPED_TRACE(sql);
            const auto start = std::chrono::steady_clock::now();
            EXPECT_FALSE(db.SQLSelect(QString::fromLatin1(sql)));
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(db.ErrorCode(), SQLITE_INTERRUPT) << db.ErrorMessage().toStdString();
            EXPECT_TRUE(db.ErrorMessage().contains(QLatin1String(limits.message))) << db.ErrorMessage().toStdString();
            EXPECT_LT(took, std::chrono::milliseconds(limits.withinMs));
        }
        db.SetReadOnly(false);
    }
    db.SetReadOnlyTimeLimit(10000);
}

// Each value a read-only statement makes is capped, but not how many it holds at once: 127 arguments of 16 MiB
// to one max() took a gigabyte or more. SQLite's memory for the statement is counted while it steps and the
// statement stopped past its limit, with its reason in words; with a transaction open it is stopped without the
// out-of-memory failure that would roll that transaction back. Conditions over a project's longest titles answer.
TEST_F(SQLiteDatabaseTest, ReadOnlyModeBoundsTheMemoryAStatementHolds)
{
    SQLiteDatabase db;
    createSample(db);
    const QString words = QStringLiteral("organic tomato soup with basil ");
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TABLE urls (title TEXT); INSERT INTO urls VALUES (?), (?), (?), ('short')"),
                              {words.repeated(4000000 / words.size()), words.repeated(8000000 / words.size()),
                               QString(8000000, QChar(0xe9))})); // 16,000,000 bytes of UTF-8
    ASSERT_TRUE(db.Commit());
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("PRAGMA cache_size=-65536"))); // as a project's connection runs
    EXPECT_EQ(db.ReadOnlyMemoryLimit(), SQLiteDatabase::kDefaultReadOnlyMemoryLimit);

    QStringList made;
    QStringList copies;
    for (int k = 1; k <= 127; ++k) {
        made << QStringLiteral("printf('%.*c', %1, 'a')").arg(16777216 - k);
        copies << QStringLiteral("title || ''");
    }
    const QString hungry[] = {
        QStringLiteral("SELECT count(*) FROM urls WHERE length(max(%1)) > 0").arg(made.join(QLatin1Char(','))),
        QStringLiteral("SELECT count(*) FROM urls WHERE length(max(%1)) > 0").arg(copies.join(QLatin1Char(','))),
    };
    const char *const honest[] = {
        "SELECT count(*) FROM urls WHERE title LIKE '%tomato soup%' OR title GLOB '*é*'",
        "SELECT count(*) FROM urls WHERE instr(title, 'basil') > 0 OR length(replace(title, 'é', 'e')) = 8000000",
        "SELECT count(*) FROM urls WHERE upper(title) <> lower(title) OR printf('%s', title) = title",
        "SELECT count(*) FROM urls WHERE length(max(title, title || '', trim(title), substr(title, 2))) > 5",
        "SELECT count(*) FROM urls u WHERE EXISTS (SELECT 1 FROM urls o WHERE o.title = u.title) ORDER BY title",
    };
    const auto expectStopped = [&db](const QString &sql) {
        EXPECT_FALSE(db.SQLSelect(sql));
        EXPECT_EQ(db.ErrorCode(), SQLITE_INTERRUPT) << db.ErrorMessage().toStdString();
        EXPECT_TRUE(db.ErrorMessage().startsWith(QLatin1String("The query was stopped when it needed more than 256 MiB of "
                                                               "memory, the memory limit for SQL read from a file")))
            << db.ErrorMessage().toStdString();
    };

    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    const qint64 before = peakRssKb();
    db.SetReadOnly(true);
    for (const QString &sql : hungry) {
        SCOPED_TRACE(sql.left(80).toStdString());
        expectStopped(sql);
    }
    for (const char *sql : honest) {
        SCOPED_TRACE(sql);
        std::unique_ptr<RecordSet> rs = db.SQLSelect(QString::fromUtf8(sql));
        ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
        EXPECT_GE(rs->IdxField(1).IntegerValue(), 3);
    }
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(peakRssKb() - before, 500 * 1024); // 1,100 MiB or more before
#else
    (void)before;
#endif

    // With changes pending, the statement stops at its next look instead, and the changes stay.
    db.SetReadOnly(false);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("UPDATE t SET n = 5 WHERE id = 1")));
    db.SetReadOnly(true);
    expectStopped(hungry[0]);
    db.SetReadOnly(false);
    EXPECT_TRUE(db.InTransaction());
    EXPECT_EQ(db.SQLSelect(QStringLiteral("SELECT n FROM t WHERE id = 1"))->IdxField(1).IntegerValue(), 5);
    ASSERT_TRUE(db.Commit());

    // The limit is read-only mode's alone, and may be lifted.
    std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*) FROM urls WHERE length(max(title, title || '', "
                                                                "title || ' ', title || '  ')) > 0"));
    ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
    db.SetReadOnlyMemoryLimit(64 * 1024 * 1024);
    db.SetReadOnly(true);
    EXPECT_FALSE(db.SQLSelect(QStringLiteral("SELECT count(*) FROM urls WHERE length(max(title, title || '', title || ' ', "
                                             "title || '  ', title || '   ')) > 0")));
    EXPECT_TRUE(db.ErrorMessage().contains(QLatin1String("more than 64 MiB"))) << db.ErrorMessage().toStdString();
    db.SetReadOnlyMemoryLimit(0);
    EXPECT_TRUE(db.SQLSelect(QStringLiteral("SELECT count(*) FROM urls WHERE length(max(title, title || '', title || ' ', "
                                            "title || '  ', title || '   ')) > 0")));
    db.SetReadOnly(false);
}

TEST_F(SQLiteDatabaseTest, ReadOnlyModeStopsARunawayQuery)
{
    SQLiteDatabase db;
    createSample(db);
    const QString endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                                           "SELECT name FROM t WHERE n IN (SELECT x FROM c)");
    const QString bounded = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000) "
                                           "SELECT count(*) FROM c");
    db.SetReadOnlyStepLimit(100000);
    db.SetReadOnly(true);
    EXPECT_EQ(db.SQLSelect(endless), nullptr);
    EXPECT_EQ(db.ErrorCode(), SQLITE_INTERRUPT);
    EXPECT_TRUE(db.ErrorMessage().contains(QStringLiteral("100000 steps"))) << db.ErrorMessage().toStdString();
    EXPECT_FALSE(db.SQLExecute(endless));
    EXPECT_EQ(db.ErrorCode(), SQLITE_INTERRUPT);

    // The limit is per statement: short queries keep running afterwards, as many as wanted.
    for (int i = 0; i < 50; ++i) {
        std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT count(*) FROM t"));
        ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
        EXPECT_EQ(rs->IdxField(1).IntegerValue(), 2);
    }
    EXPECT_EQ(db.SQLSelect(bounded), nullptr); // more than 100000 steps

    // Without read-only mode, or with no limit, the same work runs to its end.
    db.SetReadOnly(false);
    std::unique_ptr<RecordSet> rs = db.SQLSelect(bounded);
    ASSERT_TRUE(rs) << db.ErrorMessage().toStdString();
    EXPECT_EQ(rs->IdxField(1).IntegerValue(), 20000);
    db.SetReadOnlyStepLimit(0);
    db.SetReadOnly(true);
    EXPECT_TRUE(db.SQLSelect(bounded));
    db.SetReadOnly(false);
    EXPECT_TRUE(db.SQLExecute(QStringLiteral("DELETE FROM t WHERE id = 1")));
}

TEST_F(SQLiteDatabaseTest, PreparedStatementRunsWithNewBindsAndSurvivesReconnect)
{
    SQLiteDatabase db;
    createSample(db);
    std::unique_ptr<platform::SQLitePreparedStatement> insert = db.Prepare(QStringLiteral("INSERT INTO t (name, n) VALUES (?, ?)"));
    ASSERT_TRUE(insert);
    for (int i = 10; i < 13; ++i)
        ASSERT_TRUE(insert->SQLExecute({QStringLiteral("p%1").arg(i), i}));
    ASSERT_TRUE(db.Commit());
    db.Close();
    EXPECT_FALSE(insert->SQLExecute({QStringLiteral("closed"), 0}));
    ASSERT_TRUE(db.Connect());
    insert->Bind(0, QStringLiteral("bound"));
    insert->Bind(1, 99);
    ASSERT_TRUE(insert->SQLExecute()) << db.ErrorMessage().toStdString();

    std::unique_ptr<platform::SQLitePreparedStatement> query = db.Prepare(QStringLiteral("SELECT count(*) FROM t WHERE n >= ?"));
    ASSERT_TRUE(query);
    std::unique_ptr<RecordSet> rs = query->SQLSelect({10});
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).IntegerValue(), 4);

    EXPECT_EQ(db.Prepare(QStringLiteral("SELEC nothing")), nullptr);
    EXPECT_EQ(db.ErrorCode(), SQLITE_ERROR);
}

TEST_F(SQLiteDatabaseTest, KeptStatementsFollowTheSchemaTheBindsAndReadOnlyMode)
{
    SQLiteDatabase db;
    createSample(db);
    const QString all = QStringLiteral("SELECT * FROM t WHERE id=?");
    std::unique_ptr<RecordSet> rs = db.SQLSelect(all, {1});
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->FieldCount(), 3);

    // Columns added through this connection and through another one show in the same query text.
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("ALTER TABLE t ADD COLUMN a varchar")));
    ASSERT_TRUE(db.Commit());
    rs = db.SQLSelect(all, {1});
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->FieldCount(), 4);
    {
        SQLiteDatabase other;
        other.SetDatabaseFile(m_path);
        ASSERT_TRUE(other.Connect());
        ASSERT_TRUE(other.SQLExecute(QStringLiteral("ALTER TABLE t ADD COLUMN b varchar; UPDATE t SET b='B'")));
        ASSERT_TRUE(other.Commit());
    }
    rs = db.SQLSelect(all, {1});
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->FieldCount(), 5);
    EXPECT_EQ(rs->Field(QStringLiteral("b")).StringValue(), QStringLiteral("B"));
    // Still editable by row id.
    rs->Edit();
    rs->Field(QStringLiteral("b")).SetStringValue(QStringLiteral("edited"));
    ASSERT_TRUE(rs->Update()) << db.ErrorMessage().toStdString();
    EXPECT_EQ(db.SQLSelect(all, {1})->Field(QStringLiteral("b")).StringValue(), QStringLiteral("edited"));

    // The values of one run never carry over to the next: a missing value is NULL.
    const QString insert = QStringLiteral("INSERT INTO t (name, n) VALUES (?, ?)");
    ASSERT_TRUE(db.SQLExecute(insert, {QStringLiteral("x"), 5}));
    ASSERT_TRUE(db.SQLExecute(insert, {QStringLiteral("y")}));
    rs = db.SQLSelect(QStringLiteral("SELECT n FROM t WHERE name=?"), {QStringLiteral("y")});
    ASSERT_TRUE(rs);
    EXPECT_TRUE(rs->IdxField(1).IsNull());

    // A write run before is refused like any other once only reading is allowed.
    db.SetReadOnly(true);
    EXPECT_FALSE(db.SQLExecute(insert, {QStringLiteral("z"), 1}));
    EXPECT_TRUE(db.ErrorMessage().contains(QStringLiteral("not authorized"))) << db.ErrorMessage().toStdString();
    db.SetReadOnly(false);
    EXPECT_TRUE(db.SQLExecute(insert, {QStringLiteral("z"), 1}));
}

TEST_F(SQLiteDatabaseTest, KeptStatementsNeverOutliveTheirConnection)
{
    SQLiteDatabase db;
    createSample(db);
    // More texts than are kept: the oldest give way and still run.
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < 100; ++k) {
            std::unique_ptr<RecordSet> rs = db.SQLSelect(QStringLiteral("SELECT n + %1 FROM t WHERE id=?").arg(k), {2});
            ASSERT_TRUE(rs);
            EXPECT_EQ(rs->IdxField(1).IntegerValue(), 2 + k);
        }
    }
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("DELETE FROM t WHERE id=?"), {1}));
    EXPECT_TRUE(db.Vacuum()) << db.ErrorMessage().toStdString();

    // The same text on another file reads that file.
    const QString count = QStringLiteral("SELECT count(*) FROM t");
    EXPECT_EQ(db.SQLSelect(count)->IdxField(1).IntegerValue(), 1);
    m_path = m_dir.filePath(QStringLiteral("second.sqlite"));
    SQLiteDatabase maker;
    createSample(maker);
    maker.Close();
    db.SetDatabaseFile(m_path);
    ASSERT_TRUE(db.Connect());
    EXPECT_EQ(db.SQLSelect(count)->IdxField(1).IntegerValue(), 2);
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("DELETE FROM t WHERE id=?"), {2}));
    ASSERT_TRUE(db.Commit());
    db.Close();
    ASSERT_TRUE(db.Connect());
    EXPECT_EQ(db.SQLSelect(count)->IdxField(1).IntegerValue(), 1);
}

// Another program holding the file's lock for a moment: a connection waits for it (the default busy
// time-out) instead of failing at once; with no time-out it fails with SQLITE_BUSY straight away.
TEST_F(SQLiteDatabaseTest, AShortLockHeldElsewhereIsWaitedFor)
{
    {
        SQLiteDatabase db;
        createSample(db);
    }
    struct Case
    {
        int timeout; // -1: the default
        bool written;
    };
    for (const Case c : {Case{-1, true}, Case{0, false}}) {
        SCOPED_TRACE(c.timeout);
        sqlite3 *holder = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_path).constData(), &holder, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(holder, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        std::atomic<bool> release{false};
        std::thread other([&] {
            // Held for a moment, as a second program's commit holds it.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            while (!release && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            sqlite3_exec(holder, "COMMIT", nullptr, nullptr, nullptr);
        });
        SQLiteDatabase db;
        db.SetDatabaseFile(m_path);
        EXPECT_EQ(db.BusyTimeout(), SQLiteDatabase::kDefaultBusyTimeout);
        if (c.timeout >= 0)
            db.SetBusyTimeout(c.timeout);
        const bool connected = db.Connect();
        const bool written = connected && db.SQLExecute(QStringLiteral("INSERT INTO t (name, n) VALUES ('three', 3)")) && db.Commit();
        const int code = db.ErrorCode();
        release = true;
        other.join();
        sqlite3_close_v2(holder);
        EXPECT_EQ(written, c.written) << db.ErrorMessage().toStdString();
        if (!c.written) {
            EXPECT_EQ(code, SQLITE_BUSY);
        }
    }
    EXPECT_EQ(committedValue(QStringLiteral("SELECT count(*) FROM t")).toInt(), 3);
}

} // namespace

#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <functional>
#include <memory>

struct sqlite3_stmt;

namespace platform {

class DatabaseRecord;
class Dictionary;
class RecordSet;
class SQLitePreparedStatement;
namespace sqlitedetail {
struct Connection;
}

// The framework's SQLite database over the SQLite C API: one connection to one file.
//
// Every operation keeps its outcome on the object until the next one: Error(), ErrorCode() (SQLite's
// primary result code, 0 for success) and ErrorMessage(); nothing is thrown for a failed statement.
// Values from outside go in as bound parameters (QVariantList, by position: "?" or "?NNN").
//
// Explicit-commit mode (the default, AutoCommit() false): a transaction is begun before the first
// statement after a commit or rollback that changes the database, so changes become permanent only
// at Commit(). BEGIN, COMMIT, ROLLBACK, VACUUM, ATTACH, DETACH, PRAGMA and reading statements never
// begin one. With AutoCommit(true) every statement is its own transaction, as in plain SQLite.
//
// One thread uses a connection at a time (the cooperative lock); not copyable.
class SQLiteDatabase final
{
public:
    SQLiteDatabase();
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase &) = delete;
    SQLiteDatabase &operator=(const SQLiteDatabase &) = delete;

    // The database file, an absolute native path. Changing it closes an open connection.
    void SetDatabaseFile(const QString &path);
    QString DatabaseFile() const { return m_path; }
    void SetDatabaseName(const QString &name) { m_name = name; }
    QString DatabaseName() const { return m_name; }

    // Opens the existing file for reading and writing; never creates one (a missing file fails with
    // SQLITE_CANTOPEN). A file that is not a database fails with SQLITE_NOTADB (26). An open
    // connection stays as it is, uncommitted changes included.
    bool Connect();
    // Opens the existing file for reading only (SQLite refuses every write, whatever the statement).
    bool ConnectForReading();
    // Creates the file and opens it; fails when the file exists already (so a file is never reset).
    bool CreateDatabaseFile();
    // Closes the connection; what was not committed is rolled back. Nothing when not open.
    void Close();
    bool IsConnected() const;

    bool AutoCommit() const;
    void SetAutoCommit(bool autoCommit);
    // Milliseconds SQLite waits for a lock held by another connection before SQLITE_BUSY; every
    // connection starts with kDefaultBusyTimeout, so a short overlap with another reader or writer (a
    // second program on the file, a worker's commit) waits instead of failing at once.
    static constexpr int kDefaultBusyTimeout = 5000;
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const { return m_busyTimeout; }

    // While set, only statements that read may be prepared (an authorizer refuses writes, ATTACH,
    // DETACH, PRAGMA, transactions and every function outside an allow-list of SQLite's own), and each
    // statement may run for ReadOnlyStepLimit() virtual-machine steps and ReadOnlyTimeLimit()
    // milliseconds and hold ReadOnlyMemoryLimit() bytes; past any it fails with SQLITE_INTERRUPT (9) and a
    // message naming the limit; and make no text or blob over 16 MiB (SQLITE_TOOBIG, 18). For SQL conditions
    // that a project file carries.
    void SetReadOnly(bool readOnly);
    // The longest text or blob a statement may make or read while only reading (SQLITE_LIMIT_LENGTH), in bytes.
    static constexpr int kReadOnlyLengthLimit = 16 * 1024 * 1024;
    bool ReadOnly() const;
    // Steps per statement while read-only; 0 or less: no limit. The default, 20 million, stops a runaway
    // query within about a second; reading 100,000 spy rows with all their columns takes 2 million.
    void SetReadOnlyStepLimit(qint64 steps);
    qint64 ReadOnlyStepLimit() const;
    // Milliseconds per statement while read-only, counted from its first step; 0 or less: no limit. The
    // default, 10 s, ends a condition whose steps each cost much (a 4 MiB printf() a row takes 0.1 s).
    // Looked at every 100 steps, before each printf()/format() call and inside each LIKE, GLOB, instr(),
    // replace() and trim call (whose work, counted by the bytes it reads, also counts against the steps), so
    // it is overrun by a tenth of a second at most (one printf() of 16 MiB). A statement that reaches it having
    // worked (its thread's CPU time) less than half of it was held up (stopped, a busy machine, a lock) and is told
    // as ended from outside, not as the limit.
    void SetReadOnlyTimeLimit(qint64 milliseconds);
    qint64 ReadOnlyTimeLimit() const;
    // Bytes of SQLite's memory a statement may hold at once while read-only (its values, copies of them,
    // pages it reads into the cache); 0 or less: no limit. The default, 256 MiB, leaves a condition over a
    // project's longest values (16 MiB) room for several copies and the page cache, and stops one that makes
    // 127 such values at once. Counted only when SQLite's allocator could be wrapped before its first use.
    static constexpr qint64 kDefaultReadOnlyMemoryLimit = 256 * 1024 * 1024;
    void SetReadOnlyMemoryLimit(qint64 bytes);
    qint64 ReadOnlyMemoryLimit() const;

    // Stops the statement running on the connection (sqlite3_interrupt), within a few milliseconds of work
    // whatever its limits, in the middle of a stand-in's call too: it fails with SQLITE_INTERRUPT. May be
    // called from another thread while the connection stays open; nothing when none runs.
    void Interrupt();

    // Runs every statement of the text; binds are consumed in order by their parameters.
    bool SQLExecute(const QString &sql, const QVariantList &binds = {});
    // Runs one query; null on failure. The record set stands on its first row.
    std::unique_ptr<RecordSet> SQLSelect(const QString &sql, const QVariantList &binds = {});
    // Runs one query and hands its rows one at a time, keeping none: the column names (as the statement names
    // them) first, then each row as SQLite's statement standing on it; a row returning false ends the run, which
    // then succeeds. For a reader that passes the rows on.
    using RowReader = std::function<bool(sqlite3_stmt *row)>;
    bool SQLSelectEach(const QString &sql, const QVariantList &binds, const std::function<void(const QStringList &names)> &columns,
                       const RowReader &row);
    // SQLite's reading of one statement, prepared and never run: false when it refuses it (the error is the
    // connection's), else its parameter count and whether it took in the whole text.
    bool Compiles(const QString &sql, int &parameters, bool &whole);
    // A statement prepared once and run many times with new binds; null on failure.
    std::unique_ptr<SQLitePreparedStatement> Prepare(const QString &sql);

    // Inserts one row from column-value pairs, in their order, all values bound.
    bool InsertRecord(const QString &table, const DatabaseRecord &record);
    bool InsertRecord(const QString &table, const Dictionary &columns);
    // SQLite's row id of the last row inserted through this connection; 0 when none or not open.
    qint64 LastRowID() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int Changes() const;

    // A commit that fails leaves the changes pending: where SQLite rolls the transaction back (a full disk, a write
    // error), the transaction's changing statements run again, so a later commit can still write them (past 64 MiB
    // of text and values they are kept in a file of the application's temporary folder). Should they not run again,
    // the changes are lost and the error says so: after a failed commit InTransaction() tells whether they are pending.
    bool Commit();
    bool Rollback();
    // Runs "BEGIN"; fails while a transaction is pending.
    bool BeginTransaction();
    bool InTransaction() const;
    // How many times a failure (a commit's or another statement's) has lost this connection's pending changes, as it
    // could not run them again; a caller that cannot be told at once (no box) compares it to say they are lost.
    quint64 PendingChangesLost() const;
    // Commits what is pending, then runs VACUUM, which SQLite refuses inside a transaction.
    bool Vacuum();

    // Names of the tables (SQLite's own sqlite_ tables left out), in creation order.
    QStringList TableNames();
    // Column names of a table in table order; empty when the table is missing.
    QStringList FieldNames(const QString &table);
    // Declared column types in table order, as written in the schema.
    QStringList FieldTypes(const QString &table);
    // Names of the indexes (automatic ones left out), of one table or of all when table is empty.
    QStringList IndexNames(const QString &table = {});

    bool Error() const;
    int ErrorCode() const;
    QString ErrorMessage() const;

private:
    bool open(int flags);
    bool requireOpen();

    std::shared_ptr<sqlitedetail::Connection> m_connection; // lives for the object; its handle for the open
    QString m_path;
    QString m_name;
    int m_busyTimeout = kDefaultBusyTimeout;
};

} // namespace platform

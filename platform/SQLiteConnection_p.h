#pragma once

// Internals shared by SQLiteDatabase, RecordSet and SQLitePreparedStatement; not for other folders.

#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <sqlite3.h>

#include "SQLiteReplay_p.h"

namespace platform::sqlitedetail {

struct ConnectionCloser
{
    // close_v2 lets statements that still exist finalize later instead of failing the close.
    void operator()(sqlite3 *db) const noexcept { sqlite3_close_v2(db); }
};

struct StatementFinalizer
{
    void operator()(sqlite3_stmt *statement) const noexcept { sqlite3_finalize(statement); }
};

using ConnectionHandle = std::unique_ptr<sqlite3, ConnectionCloser>;
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

// One column of a result: what a record set needs to write a changed value back.
struct ColumnInfo
{
    QString name;        // as the statement names it (alias included)
    QString originName;  // the table column it reads; empty for an expression
};

// The rows of a finished query, read at once so that the statement never stays open (an open
// statement would block VACUUM and keep a read lock) and so that the row count is known.
struct ResultRows
{
    std::vector<ColumnInfo> columns;
    std::vector<std::vector<QVariant>> rows;
    std::vector<qint64> rowIds;   // one per row when the result is editable
    QString table;                // the one table every column reads; empty when not editable
};

// Statements kept compiled between runs, keyed by their SQL text. The program's SQL texts are built
// from constants (values are bound), so a few dozen texts cover what a site load runs per page, and
// compiling them again for every row was most of the cost of a small write. Bounded: the least
// recently used entry goes when the cache is full.
class StatementCache
{
public:
    struct Entry
    {
        StatementHandle statement;
        std::vector<ColumnInfo> columns; // queries: as the result reports them
        QString table;                   // queries: the editable table (the statement asks for _rowid_ first)
        bool readOnlyChecked = false;    // compiled while only reading was allowed: the authorizer passed it
        quint64 lastUse = 0;
    };

    static constexpr int kCapacity = 64;

    // The entry for the text, or null; while readOnly only one that the authorizer passed. The
    // statement is reset and its binds cleared.
    Entry *find(const QString &sql, bool readOnly);
    Entry *insert(const QString &sql, Entry entry);
    // Finalises every kept statement (before the connection closes, VACUUM runs or the schema changes).
    void clear();
    int size() const { return int(m_entries.size()); }

private:
    std::unordered_map<QString, Entry> m_entries;
    quint64 m_clock = 0;
};

// The heap SQLite takes on this thread while one read-only statement steps (SQLite's allocator wrapped at
// start-up, installMemoryMeter()): what the statement holds at once, its values and copies of them included,
// which no cap on one value bounds (127 arguments of 16 MiB each to one max()).
struct MemoryMeter
{
    std::int64_t used = 0;   // bytes taken less bytes given back since the statement began
    std::int64_t limit = 0;  // bytes; past it the statement is stopped
    bool mayRefuse = false;  // no transaction is open: an allocation past the limit fails (SQLITE_NOMEM)
    bool over = false;       // the limit was reached
    sqlite3 *handle = nullptr;
};

// Wraps SQLite's allocator so that a MemoryMeter can count (once per process, before SQLite's first use);
// false when SQLite was in use already, so that nothing can be counted.
bool installMemoryMeter();

// The state of one open connection. Record sets and prepared statements hold it weakly, so they
// fail cleanly (instead of touching freed memory) once their database was closed or destroyed.
struct Connection
{
    ConnectionHandle handle;
    int errorCode = 0;            // SQLite's primary result code of the last operation, 0 for success
    QString errorMessage;
    bool autoCommit = false;      // false: a transaction is begun before the first changing statement
    bool readOnly = false;        // authorizer lets only reading statements be prepared
    quint64 generation = 0;       // changes at each (re)open; prepared statements re-prepare on change
    // While readOnly, each statement run may take this many virtual-machine steps, and this many
    // milliseconds, before it is stopped (SQLITE_INTERRUPT), so that a runaway condition from a file ends
    // instead of hanging: the steps stop a long loop, the time a few steps that each cost much (a 4 MiB
    // printf() a row). 0 or less: no such limit.
    qint64 stepLimit = 20000000;
    qint64 timeLimitMs = 10000;
    // While readOnly, the bytes of SQLite's heap each statement may hold at once; 0 or less: no limit.
    qint64 memoryLimit = 256 * 1024 * 1024; // SQLiteDatabase::kDefaultReadOnlyMemoryLimit
    MemoryMeter memory;           // of the statement running now; reset by run()
    // Set by SQLiteDatabase::Interrupt() (from any thread), cleared as a statement begins: the stand-ins
    // look at it as SQLite's own loop looks at sqlite3_interrupt().
    std::atomic<bool> interruptRequested{false};
    qint64 stepsLeft = 0;         // of the statement running now; reset by run()
    qint64 callSteps = 0;         // stand-ins' work not yet counted against stepsLeft (less than one step)
    std::chrono::steady_clock::time_point deadline; // of the statement running now; set by run()
    qint64 cpuAtStartNs = 0;      // the stepping thread's CPU time as the statement began; set by run()
    qint64 heldUpWorkMs = 0;      // the work a statement held up past its time limit had done (Stop::HeldUp)
    // HeldUp: past the time limit with less than half its work done, the time gone to a stop or a busy machine.
    enum class Stop { None, Steps, Time, Memory, HeldUp };
    Stop stopped = Stop::None;    // which limit stopped the running statement

    // Whether the running read-only statement has used up its time; marks it stopped if so.
    bool outOfTime();
    // Whether the running statement must end now: interrupted, or (read-only) out of time or memory.
    bool mustStop();
    // The changing statements of the open transaction in the order they ran, with their binds. A commit that
    // fails for a full disk or a write error makes SQLite roll the whole transaction back; running them again
    // from the same start gives the same rows (and row ids), so the changes stay pending instead of being lost.
    // Emptied whenever no transaction is open after a statement. Past its memory bound the log writes them to a
    // file (ReplayLog). Given up (replayLost) only for a statement that cannot be run again.
    ReplayLog replay;
    bool replayLost = false;
    bool replaying = false;       // runReplay() is running the log's statements: they are not kept again
    quint64 changesLost = 0;      // times keepPendingAfterRollback() could not keep the pending changes
    StatementCache executed;      // single statements run by execute()
    StatementCache queried;       // queries run by select(), in the form they run (editable or not)

    // Finalises the kept statements; the connection may then close or run VACUUM.
    void clearStatements();

    void clearError();
    void setError(int code, const QString &message);
    // Takes the error the handle reports for the call that returned `code`.
    void setErrorFromHandle(int code);

    // Prepares one statement from sql (advancing *tail), binds from binds starting at *bindIndex.
    // Returns null with the error set, or null without error for text holding no statement.
    StatementHandle prepare(const QByteArray &sql, int *offset, const QVariantList &binds, int *bindIndex);
    // Prepares a query that must be one statement, with its binds; null with the error set otherwise.
    StatementHandle prepareQuery(const QByteArray &utf8, const QVariantList &binds);
    // Begins a transaction first when in explicit-commit mode, none is open and the statement changes
    // something (and is not one that must run outside a transaction, such as VACUUM).
    bool beginIfNeeded(sqlite3_stmt *statement);
    // Steps the statement to its end, collecting rows into result when given, or handing each row to sink
    // (which may end the run early by returning false).
    // spoken: the statement's own text and binds, kept for a replay when it changes something (null: a statement
    // that cannot be run again, which gives the replay up if it changes anything).
    using RowSink = std::function<bool(sqlite3_stmt *row)>;
    bool run(sqlite3_stmt *statement, ResultRows *result, const RowSink *sink = nullptr,
             const SpokenStatement *spoken = nullptr);
    // Runs the kept statements again after SQLite rolled their transaction back: true when every one ran (the
    // changes are then pending again, and the log still holds them). Otherwise why says what stopped it.
    bool runReplay(QString *why);
    // After SQLite rolled the open transaction back for a failed statement (a COMMIT's or another's, on a full disk
    // or a write error): runReplay unless the log was given up (lost), so the changes are pending again. The failure
    // (code, message) stays the outcome; when they could not be kept, it says so and nothing stays pending.
    void keepPendingAfterRollback(int code, QString message, bool lost);
    // run() without the keeping.
    bool step(sqlite3_stmt *statement, ResultRows *result, const RowSink *sink);
    void keepForReplay(sqlite3_stmt *statement, bool ok, const SpokenStatement *spoken);
    // The transaction has ended (closed, rolled back): nothing is kept for it.
    void forgetReplay();
    // Runs every statement of sql; binds are used in order across them.
    bool execute(const QString &sql, const QVariantList &binds);
    // Runs one query; editable results also carry the row id of each row.
    std::unique_ptr<ResultRows> select(const QString &sql, const QVariantList &binds);
    // Runs one query row by row, keeping nothing: columns first, then each row to sink.
    bool each(const QString &sql, const QVariantList &binds, const std::function<void(const std::vector<ColumnInfo> &)> &columns,
              const RowSink &sink);
};

// A statement's time limit bounds what the user waits, but it is charged by the work done: one that reaches the limit
// having worked (CPU time) less than half of it was held up, stopped (SIGSTOP) or kept waiting by a busy machine, a
// lock or a cold disk, and is told as a stop from outside, which is no failure of its own and runs again.
inline bool heldUpAtLimit(qint64 workMs, qint64 timeLimitMs) { return workMs * 2 < timeLimitMs; }
QString heldUpMessage(qint64 workMs);
// The CPU time of the calling thread, in nanoseconds.
qint64 threadCpuNs();

bool bindValue(sqlite3_stmt *statement, int index, const QVariant &value);
QVariant columnValue(sqlite3_stmt *statement, int column);

} // namespace platform::sqlitedetail

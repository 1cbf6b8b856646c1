#pragma once

#include "QueryMemory.h"

#include <QString>
#include <QVariantList>

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {

class RecordSet;

// Where a condition read from a file stands in a statement, between the statement's own "(" and ")".
struct ConditionSpan
{
    qsizetype at = -1; // -1: the statement holds none
    qsizetype length = 0;
};

// Runs SQL read from a file (a spy group's condition, a report section) in a process of its own, orvanta-query,
// which opens the database file for reading only and runs one query at a time under the read-only authorizer.
// The operating system holds the limits whatever the query does: the process is killed at the time limit and
// at Stop() (its locks on the file die with it), its memory is bounded, and a crash ends it alone. The process
// is started at the first query and kept for the next ones, so its page cache stays warm; it is started again
// after a kill. It reads what the file holds: changes not yet committed are not seen.
//
// Select() runs on one thread at a time and blocks it; Stop() may come from any thread.
class QueryProcess final
{
public:
    // The bound on the process's memory: room for the longest values a project holds (16 MiB) many times over,
    // a sort or grouping over them and the page cache. The processes on one file share it (QueryMemory): what
    // SQLite holds in all of them together stays within the bound (the application gives them all this one; a
    // process reads a charge past its own bound as none, since no process of its bound can hold it).
    static constexpr qint64 kDefaultMemoryLimit = qint64(1) << 30;

    // The room one answer may keep in the application past what the file can honestly give (AnswerBound): the
    // file's bytes bound a text's and a blob's characters at two bytes here each and all else at 40 (the reasoning
    // is queryprotocol::AnswerBound's), and this much past them, of either kind.
    static constexpr qint64 kAnswerRoom = qint64(256) << 20;

    struct Result
    {
        bool ok = false;
        int code = 0; // SQLite's result code of a failure (9, SQLITE_INTERRUPT, for a limit or a stop)
        QString message;
        bool stopped = false; // ended by Stop() or by the caller's cancel flag
        std::unique_ptr<RecordSet> rows;
    };

    explicit QueryProcess(QString databaseFile, qint64 memoryLimit = kDefaultMemoryLimit);
    ~QueryProcess();
    QueryProcess(const QueryProcess &) = delete;
    QueryProcess &operator=(const QueryProcess &) = delete;

    // Runs one query and returns its rows, all of them. timeLimitMs (0: none) counts from the query's sending: the
    // process ends the statement there itself, and is killed a fifth of a second later if a step outlasts it; either
    // way the query fails as the time limit's ("The query was stopped after …").
    // cancelled, when given, is looked at as the query starts: a caller that sets it before calling Stop() ends
    // the query whether Stop() came before its start or after.
    // maxRows (-1: none) is what the caller takes: more rows are a damaged answer, and the process is ended.
    // An answer that would keep more here than the file can give is refused as the condition's failure (SQLITE_ERROR,
    // "The condition could not be run: its answer would take more than N MiB …", N the most of the kind it passed:
    // AnswerBound() or PayloadBound()), the process ended.
    // A process ended by a signal of the query's own making (a crash) fails as the condition's (SQLITE_ERROR,
    // "The condition could not be run: …"); by any other signal from outside, as a stop (SQLITE_INTERRUPT, "The
    // process for SQL read from a file was ended from outside (signal N: name)"); one held stopped from outside
    // (SIGSTOP) when its time runs out did none of the work its limit charges, and is ended as such a stop ("… ended
    // from outside (held stopped past its time limit, …)"), and one that reaches its limit having worked (CPU time)
    // less than half of it was held up (let go of a stop, starved, kept waiting on a lock or the disk) and is ended so
    // too ("… ended from outside (held up past its time limit with N ms of its own work, …)"). A query refused at the file's shared memory bound while
    // the other processes held it is told as QueryMemory::HeldByOthersMessage (SQLITE_INTERRUPT).
    // condition, when the statement holds one: SQLite in the process reads it alone first, prepared where nothing but
    // one expression parses; a condition it reads otherwise than the statement does fails as the condition's
    // (SQLITE_ERROR, "Its condition is not one expression: …"), and the statement never runs.
    Result Select(const QString &sql, const QVariantList &binds, qint64 timeLimitMs,
                  const std::atomic<bool> *cancelled = nullptr, qsizetype maxRows = -1, ConditionSpan condition = {});
    // Ends the query running now at once: the process is killed, and gone (its locks with it) when this returns.
    // Nothing when no query runs.
    void Stop();
    QString file() const { return m_file; }
    // The process's id while it lives; -1 when none.
    pid_t ProcessId() const;
    // Whether a query runs now.
    bool Running() const;

    // The most one answer from the database file may keep in the application now: 40 bytes for each byte of the
    // file and its write-ahead log, and kAnswerRoom; never past the machine's memory.
    static qint64 AnswerBound(const QString &databaseFile);
    // The most one answer may keep of texts' and blobs' characters beside next to nothing else: 2 bytes for each
    // byte of the file and its write-ahead log, and kAnswerRoom; never past the machine's memory.
    static qint64 PayloadBound(const QString &databaseFile);
    // The program: $ORVANTA_QUERY_PROGRAM when it is an absolute path, else orvanta-query beside the application's
    // executable, else the one this build made.
    static QString Program();
    // How long a new process may take to say it opened the file: the query's own limit, but two seconds at least (a
    // start takes milliseconds, a loaded machine more, and a limit may be one) and five at most.
    static qint64 HelloWaitMs(qint64 timeLimitMs);

private:
    bool start(Result &result, qint64 timeLimitMs);
    void reapIdle(pid_t pid);
    void killLocked();
    void closeSocket();
    Result finish(Result result);

    const QString m_file;
    const qint64 m_memoryLimit;
    int m_socket = -1; // touched by the selecting thread only
    bool m_spawned = false; // a process was asked of the spawner, which may watch it; selecting thread only
    mutable std::mutex m_mutex;
    pid_t m_pid = -1;   // the live process, until reaped (by the selecting thread, or by the spawner's while idle); under m_mutex
    bool m_selecting = false;
    bool m_stopped = false; // Stop() came during this query
    QueryMemory::Slot m_memory; // the live process's share of the file's bound; given back when it is reaped
};

} // namespace platform

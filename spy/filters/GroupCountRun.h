#pragma once

#include "CommitPause.h"
#include "SpyQuery.h"

#include <platform/Thread.h>

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <chrono>
#include <optional>
#include <deque>
#include <functional>
#include <memory>

namespace platform {
class QueryProcess;
class SQLiteDatabase;
}

// Counts spy groups off the main thread, so that a group whose condition works up to its time limit holds up
// no window: a run of its own, which hands a statement holding a stored condition to the query process
// (platform::QueryProcess, killed at its time limit, a stop or a commit) and counts the others over a connection of
// its own to the project file, which only reads. A statement runs without the cooperative lock, as it touches
// nothing but that process or connection and the job's own copy.
// It counts what the file holds, so the project's changes are committed before their counts are asked for.
// A count asked for again, or dropped, while it runs is stopped at once (its outcome would be stale).
class GroupCountRun final : public platform::Thread
{
public:
    struct Outcome
    {
        bool ok = false;
        qint64 count = 0;
        int code = 0; // SQLite's result code of a failure
        QString message;
        qint64 timeLimitMs = 0; // the time limit it ran under (0: none)
    };
    // Called on the main thread with the outcome of the last count asked for under the key.
    using Counted = std::function<void(qint64 key, const Outcome &outcome)>;

    GroupCountRun(QString file, Counted counted);
    ~GroupCountRun() override;
    GroupCountRun(const GroupCountRun &) = delete;
    GroupCountRun &operator=(const GroupCountRun &) = delete;

    // Asks for the count (the first field of the statement's first row) under the key, in place of what was
    // asked under it before. limited: the statement carries a stored condition and runs under the read-only
    // limits with that time limit (ms, 0: none), as DBAnalyze::GroupSelect runs it; else without limits.
    void count(qint64 key, const SpyQuery::Statement &statement, bool limited, qint64 timeLimitMs);
    void drop(qint64 key);
    // Drops every count asked for, stops the running one and waits until the run has ended.
    void stop();
    // Before a commit on another connection to the file, holding the lock: the running statement is stopped and
    // its read lock gone when this returns (or within a second, after which the commit's busy time-out waits for a
    // statement slow to stop), and no other starts until resume(). A statement stopped so runs again from its
    // start once the lock is given up, and is not delivered as a failure.
    void pause();
    void resume();
    bool pending(qint64 key) const { return m_asked.contains(key); }
    bool pending() const { return !m_asked.isEmpty(); }

protected:
    void Run() override;

private:
    struct Job
    {
        qint64 key = 0;
        quint64 id = 0;
        SpyQuery::Statement statement;
        bool limited = false;
        qint64 timeLimitMs = 0;
        // When the count first began; commits that keep stopping it give up at its time limit from then.
        std::optional<std::chrono::steady_clock::time_point> begun;
        // Set on the main thread when the count is no longer wanted; looked at by the process as its query starts.
        std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
    };
    void deliver(qint64 key, quint64 id, const Outcome &outcome);
    void interrupt(qint64 key);
    // Stops the statement running now, wherever it runs.
    void interruptRunning();

    const QString m_file;
    const Counted m_counted;
    std::deque<Job> m_queue;
    QHash<qint64, quint64> m_asked; // the latest id asked for each key, until its outcome is delivered
    quint64 m_nextId = 1;
    // Where the stored conditions run; made with the run, started at its first count.
    const std::unique_ptr<platform::QueryProcess> m_process;
    // The run's connection while a statement steps (or the process, when stored), its key and drop mark; read and
    // written holding the lock.
    platform::SQLiteDatabase *m_running = nullptr;
    bool m_runningStored = false;
    qint64 m_runningKey = 0;
    std::shared_ptr<std::atomic<bool>> m_runningDropped;
    CommitPause m_commitPause;
    // Outcomes are posted to it: it lives on the main thread, and what is still posted goes with it.
    const std::unique_ptr<QObject> m_receiver;
};

#pragma once

#include "CommitPause.h"
#include "SpyQuery.h"

#include <platform/Thread.h>

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace platform {
class SQLiteDatabase;
}

// Counts spy groups off the main thread, so that a group whose condition works up to its time limit holds up
// no window: a run of its own over a connection of its own to the project file, which only reads. A statement's
// steps run without the cooperative lock, as they touch nothing but that connection and the job's own copy.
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
    };
    void deliver(qint64 key, quint64 id, const Outcome &outcome);
    void interrupt(qint64 key);

    const QString m_file;
    const Counted m_counted;
    std::deque<Job> m_queue;
    QHash<qint64, quint64> m_asked; // the latest id asked for each key, until its outcome is delivered
    quint64 m_nextId = 1;
    // The run's connection while a statement steps, and its key; read and written holding the lock.
    platform::SQLiteDatabase *m_running = nullptr;
    qint64 m_runningKey = 0;
    CommitPause m_commitPause;
    // Outcomes are posted to it: it lives on the main thread, and what is still posted goes with it.
    const std::unique_ptr<QObject> m_receiver;
};

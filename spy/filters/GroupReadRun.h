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
class RecordSet;
class SQLiteDatabase;
}

// Reads spy statements off the main thread, so that a group whose condition works up to its time limit holds up
// no window: a run of its own, as GroupCountRun counts (it hands back whole rows where that one hands back a
// number). A statement holding a stored condition runs in the query process (platform::QueryProcess) under
// DBAnalyze::GroupConditionTimeLimit, as SpyQuery::run runs it; the others over a connection of its own to the
// project file, which only reads. The
// rows are read on the run's thread by the caller's reader and handed to the main thread; only the last read asked
// for under a key is handed over. Asking again, dropping or stopping stops the running statement at once.
// It reads what the file holds, so the project's changes are committed before a read is asked for.
class GroupReadRun final : public platform::Thread
{
public:
    struct Outcome
    {
        bool ok = false;
        int code = 0; // SQLite's result code of a failure
        QString message;
    };
    // Reads the statement's rows on the run's thread, without the cooperative lock: it may touch nothing but the
    // record set and what it owns itself.
    using Reader = std::function<void(platform::RecordSet &rows)>;
    // Called on the main thread once the statement ran (its rows read) or failed.
    using Done = std::function<void(const Outcome &outcome)>;

    explicit GroupReadRun(QString file);
    ~GroupReadRun() override;
    GroupReadRun(const GroupReadRun &) = delete;
    GroupReadRun &operator=(const GroupReadRun &) = delete;

    // Asks for the statement's rows under the key, in place of what was asked under it before.
    void read(qint64 key, const SpyQuery::Statement &statement, Reader reader, Done done);
    void drop(qint64 key);
    // Drops every read asked for, stops the running one and waits until the run has ended.
    void stop();
    bool pending(qint64 key) const { return m_asked.contains(key); }
    bool pending() const { return !m_asked.isEmpty(); }
    // Whether a statement runs now, on the run's connection or in its query process.
    bool stepping() const { return m_running != nullptr; }
    // Before and after a commit on another connection to the file, as GroupCountRun's: a statement stopped for it
    // is read again from its start, and not handed over as a failure.
    void pause();
    void resume();

protected:
    void Run() override;

private:
    struct Job
    {
        qint64 key = 0;
        quint64 id = 0;
        SpyQuery::Statement statement;
        qint64 timeLimitMs = 0; // for a stored condition; 0: none
        Reader reader;
        Done done;
        // Set on the main thread when the read is no longer wanted; looked at by the run without the lock.
        std::shared_ptr<std::atomic<bool>> dropped = std::make_shared<std::atomic<bool>>(false);
        // When the read first began; commits that keep stopping it give up at its time limit from then.
        std::optional<std::chrono::steady_clock::time_point> begun;
    };
    void deliver(qint64 key, quint64 id, const Done &done, const Outcome &outcome);
    // Stops the running statement when its read is no longer wanted. SQLite forgets an interrupt that comes before
    // the statement's first step, so it is asked again until the statement has ended.
    void interruptDropped();
    // Stops the statement running now, wherever it runs.
    void interruptRunning();

    const QString m_file;
    // The run's connection, made by the first run that finds it missing or unconnected; touched by the runs only.
    std::unique_ptr<platform::SQLiteDatabase> m_db;
    bool m_connected = false;
    // Where the stored conditions run; made with the run, started at its first read, kept from read to read.
    const std::unique_ptr<platform::QueryProcess> m_process;
    std::deque<Job> m_queue;
    QHash<qint64, quint64> m_asked; // the latest id asked for each key, until its outcome is delivered
    quint64 m_nextId = 1;
    // The run's connection while a statement steps, and that read's drop mark; read and written holding the lock.
    platform::SQLiteDatabase *m_running = nullptr;
    bool m_runningStored = false;
    qint64 m_runningKey = 0;
    std::shared_ptr<std::atomic<bool>> m_runningDropped;
    CommitPause m_commitPause;
    // Outcomes are posted to it: it lives on the main thread, and what is still posted goes with it.
    const std::unique_ptr<QObject> m_receiver;
};

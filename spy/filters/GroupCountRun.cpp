#include "GroupCountRun.h"

#include <platform/CooperativeLock.h>
#include <platform/QueryProcess.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <QMetaObject>

#include <utility>

#include <sqlite3.h>

GroupCountRun::GroupCountRun(QString file, Counted counted)
    : m_file(std::move(file)), m_counted(std::move(counted)), m_process(std::make_unique<platform::QueryProcess>(m_file)),
      m_receiver(std::make_unique<QObject>())
{
}

GroupCountRun::~GroupCountRun()
{
    stop();
}

void GroupCountRun::count(qint64 key, const SpyQuery::Statement &statement, bool limited, qint64 timeLimitMs)
{
    drop(key);
    const quint64 id = m_nextId++;
    m_asked.insert(key, id);
    Job job;
    job.key = key;
    job.id = id;
    job.statement = statement;
    job.limited = limited;
    job.timeLimitMs = timeLimitMs;
    if (statement.refused()) {
        // Never run: told as the condition's failure, after the caller's return as every outcome is.
        Outcome outcome;
        outcome.code = SQLITE_ERROR;
        outcome.message = statement.refusal;
        outcome.timeLimitMs = limited ? timeLimitMs : 0;
        QMetaObject::invokeMethod(
            m_receiver.get(), [this, key, id, outcome] { deliver(key, id, outcome); }, Qt::QueuedConnection);
        return;
    }
    m_queue.push_back(std::move(job));
    if (State() == ThreadState::NotRunning)
        Start();
}

void GroupCountRun::drop(qint64 key)
{
    m_asked.remove(key);
    std::erase_if(m_queue, [key](const Job &job) { return job.key == key; });
    interrupt(key);
}

void GroupCountRun::stop()
{
    m_asked.clear();
    m_queue.clear();
    if (m_runningDropped)
        m_runningDropped->store(true);
    interruptRunning();
    KillAndWait();
}

void GroupCountRun::pause()
{
    m_commitPause.pause([this] { interruptRunning(); });
}

void GroupCountRun::resume()
{
    m_commitPause.resume();
}

void GroupCountRun::interrupt(qint64 key)
{
    if (m_runningKey != key || !m_runningDropped)
        return;
    m_runningDropped->store(true);
    interruptRunning();
}

void GroupCountRun::interruptRunning()
{
    if (!m_running)
        return;
    // The process's query ends at once, and its drop mark holds one that has not started yet; the connection's
    // statement ends at its next look at the interrupt.
    if (m_runningStored)
        m_process->Stop();
    else
        m_running->Interrupt();
}

void GroupCountRun::deliver(qint64 key, quint64 id, const Outcome &outcome)
{
    const auto asked = m_asked.constFind(key);
    if (asked == m_asked.constEnd() || *asked != id)
        return; // asked for again or dropped since
    m_asked.erase(asked);
    if (m_counted)
        m_counted(key, outcome);
}

void GroupCountRun::Run()
{
    platform::SQLiteDatabase db;
    db.SetDatabaseFile(m_file);
    bool connected = false;
    {
        // Only this run's own connection is touched meanwhile.
        const platform::CooperativeLock::Unlocked unlocked;
        connected = db.Connect();
    }
    EndIfKilled();
    // Counts only read: whatever a statement holds, the connection takes nothing else. Only the program's own
    // statements run on it (a stored condition runs in the query process), with no limit but the authorizer's.
    db.SetReadOnly(true);
    db.SetReadOnlyStepLimit(0);
    db.SetReadOnlyTimeLimit(0);
    db.SetReadOnlyMemoryLimit(0);
    while (!m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        Outcome outcome;
        outcome.timeLimitMs = job.limited ? job.timeLimitMs : 0;
        if (job.limited || connected) {
            m_running = &db;
            m_runningStored = job.limited;
            m_runningKey = job.key;
            m_runningDropped = job.dropped;
            m_commitPause.reset();
            if (!job.begun)
                job.begun = std::chrono::steady_clock::now();
            bool paused = false;
            {
                // The statement touches only the process or this run's connection and the job's copy of the
                // statement, and may take up to the time limit: the other threads go on meanwhile.
                const platform::CooperativeLock::Unlocked unlocked;
                paused = !m_commitPause.begin();
                if (!paused && job.limited) {
                    platform::QueryProcess::Result result
                        = m_process->Select(job.statement.sql, job.statement.binds, job.timeLimitMs, job.dropped.get(), 1,
                                            job.statement.condition);
                    outcome.ok = result.ok;
                    outcome.code = result.code;
                    outcome.message = result.message;
                    if (result.ok && result.rows)
                        outcome.count = result.rows->Eof() ? 0 : result.rows->IdxField(1).Int64Value();
                } else if (!paused) {
                    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(job.statement.sql, job.statement.binds);
                    if (rs) {
                        outcome.ok = true;
                        outcome.count = rs->Eof() ? 0 : rs->IdxField(1).Int64Value();
                    } else {
                        outcome.code = db.ErrorCode();
                        outcome.message = db.ErrorMessage();
                    }
                }
                m_commitPause.end();
            }
            m_running = nullptr;
            m_runningDropped.reset();
            EndIfKilled();
            if (paused || (!outcome.ok && m_commitPause.stoppedStatement())) {
                // Stopped for a commit, which has ended by now (it held the lock): counted again from the start,
                // unless asked for again or dropped since. Commits that keep coming for longer than its time limit
                // give it up, so that it is told ("?") and counted again later.
                const auto asked = m_asked.constFind(job.key);
                if (asked == m_asked.constEnd() || *asked != job.id)
                    continue;
                if (!CommitPause::givenUp(job.limited ? job.timeLimitMs : 0, *job.begun, outcome.code, outcome.message)) {
                    m_queue.push_front(std::move(job));
                    continue;
                }
                outcome.ok = false;
            }
        } else {
            outcome.code = db.ErrorCode();
            outcome.message = db.ErrorMessage();
        }
        QMetaObject::invokeMethod(
            m_receiver.get(), [this, key = job.key, id = job.id, outcome] { deliver(key, id, outcome); }, Qt::QueuedConnection);
    }
}

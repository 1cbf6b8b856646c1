#include "GroupCountRun.h"

#include <platform/CooperativeLock.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <QMetaObject>

#include <utility>

GroupCountRun::GroupCountRun(QString file, Counted counted)
    : m_file(std::move(file)), m_counted(std::move(counted)), m_receiver(std::make_unique<QObject>())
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
    m_queue.push_back({key, id, statement, limited, timeLimitMs});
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
    if (m_running)
        m_running->Interrupt();
    KillAndWait();
}

void GroupCountRun::pause()
{
    m_commitPause.pause([this] {
        if (m_running)
            m_running->Interrupt();
    });
}

void GroupCountRun::resume()
{
    m_commitPause.resume();
}

void GroupCountRun::interrupt(qint64 key)
{
    if (m_running && m_runningKey == key)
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
    // Counts only read: whatever a statement holds, the connection takes nothing else.
    db.SetReadOnly(true);
    const qint64 steps = db.ReadOnlyStepLimit();
    while (!m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        Outcome outcome;
        outcome.timeLimitMs = job.limited ? job.timeLimitMs : 0;
        if (connected) {
            db.SetReadOnlyStepLimit(job.limited ? steps : 0);
            db.SetReadOnlyTimeLimit(job.limited ? job.timeLimitMs : 0);
            m_running = &db;
            m_runningKey = job.key;
            m_commitPause.reset();
            bool paused = false;
            {
                // The steps touch only this run's connection and the job's copy of the statement, and may take
                // up to the time limit: the other threads go on meanwhile.
                const platform::CooperativeLock::Unlocked unlocked;
                paused = !m_commitPause.begin();
                if (!paused) {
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
            EndIfKilled();
            if (paused || (!outcome.ok && m_commitPause.stoppedStatement())) {
                // Stopped for a commit, which has ended by now (it held the lock): counted again from the start,
                // unless asked for again or dropped since.
                const auto asked = m_asked.constFind(job.key);
                if (asked != m_asked.constEnd() && *asked == job.id)
                    m_queue.push_front(std::move(job));
                continue;
            }
        } else {
            outcome.code = db.ErrorCode();
            outcome.message = db.ErrorMessage();
        }
        QMetaObject::invokeMethod(
            m_receiver.get(), [this, key = job.key, id = job.id, outcome] { deliver(key, id, outcome); }, Qt::QueuedConnection);
    }
}

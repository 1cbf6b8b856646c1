#include "GroupReadRun.h"

#include <db/DBAnalyze.h>
#include <platform/CooperativeLock.h>
#include <platform/QueryProcess.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <QMetaObject>
#include <QTimer>

#include <chrono>
#include <thread>
#include <utility>

#include <sqlite3.h>

namespace {

// How often a dropped statement is stopped again until it has ended.
constexpr int kInterruptAgainMs = 10;

} // namespace

GroupReadRun::GroupReadRun(QString file)
    : m_file(std::move(file)), m_process(std::make_unique<platform::QueryProcess>(m_file)),
      m_receiver(std::make_unique<QObject>())
{
}

GroupReadRun::~GroupReadRun()
{
    stop();
}

void GroupReadRun::read(qint64 key, const SpyQuery::Statement &statement, Reader reader, Done done)
{
    drop(key);
    const quint64 id = m_nextId++;
    m_asked.insert(key, id);
    Job job;
    job.key = key;
    job.id = id;
    job.statement = statement;
    job.timeLimitMs = statement.stored ? DBAnalyze::GroupConditionTimeLimit() : 0;
    job.reader = std::move(reader);
    job.done = std::move(done);
    if (statement.refused()) {
        // Never run: told as the condition's failure, after the caller's return as every outcome is.
        Outcome outcome;
        outcome.code = SQLITE_ERROR;
        outcome.message = statement.refusal;
        QMetaObject::invokeMethod(
            m_receiver.get(), [this, key, id, done = std::move(job.done), outcome] { deliver(key, id, done, outcome); },
            Qt::QueuedConnection);
        return;
    }
    m_queue.push_back(std::move(job));
    if (State() == ThreadState::NotRunning)
        Start();
}

void GroupReadRun::drop(qint64 key)
{
    m_asked.remove(key);
    std::erase_if(m_queue, [key](const Job &job) { return job.key == key; });
    if (m_running && m_runningKey == key && m_runningDropped && !m_runningDropped->exchange(true))
        interruptDropped();
}

void GroupReadRun::stop()
{
    m_asked.clear();
    m_queue.clear();
    if (m_runningDropped)
        m_runningDropped->store(true);
    // The statement ends at the interrupt; one that has not taken its first step yet would not see a single one.
    while (m_running) {
        interruptRunning();
        const platform::CooperativeLock::Unlocked unlocked; // the run takes the lock to leave its statement
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    KillAndWait();
}

void GroupReadRun::pause()
{
    m_commitPause.pause([this] { interruptRunning(); });
}

void GroupReadRun::resume()
{
    m_commitPause.resume();
}

void GroupReadRun::interruptDropped()
{
    if (!m_running || !m_runningDropped || !m_runningDropped->load())
        return;
    interruptRunning();
    if (m_runningStored)
        return; // the drop mark holds a query that has not started yet
    QTimer::singleShot(kInterruptAgainMs, m_receiver.get(), [this] { interruptDropped(); });
}

void GroupReadRun::interruptRunning()
{
    if (!m_running)
        return;
    if (m_runningStored)
        m_process->Stop();
    else
        m_running->Interrupt();
}

void GroupReadRun::deliver(qint64 key, quint64 id, const Done &done, const Outcome &outcome)
{
    const auto asked = m_asked.constFind(key);
    if (asked == m_asked.constEnd() || *asked != id)
        return; // asked for again or dropped since
    m_asked.erase(asked);
    if (done)
        done(outcome);
}

void GroupReadRun::Run()
{
    // One connection for the window's reads, kept from run to run: its page cache stays warm for the next selection.
    if (!m_connected) {
        m_db = std::make_unique<platform::SQLiteDatabase>();
        m_db->SetDatabaseFile(m_file);
        {
            // Only this run's own connection is touched meanwhile.
            const platform::CooperativeLock::Unlocked unlocked;
            m_connected = m_db->Connect();
            if (m_connected) // as the project's own connection reads it
                m_db->SQLExecute(QStringLiteral("PRAGMA cache_size=-65536"));
        }
        // Reads only: whatever a statement holds, the connection takes nothing else.
        // Only the program's own statements run here (a stored condition runs in the query process): no limit
        // but the authorizer's, so that a grouping or a sort over long titles answers.
        m_db->SetReadOnly(true);
        m_db->SetReadOnlyStepLimit(0);
        m_db->SetReadOnlyTimeLimit(0);
        m_db->SetReadOnlyMemoryLimit(0);
        EndIfKilled();
    }
    platform::SQLiteDatabase &db = *m_db;
    const bool connected = m_connected;
    while (!m_queue.empty()) {
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        Outcome outcome;
        const bool stored = job.statement.stored;
        if (stored || connected) {
            m_running = &db;
            m_runningStored = stored;
            m_runningKey = job.key;
            m_runningDropped = job.dropped;
            m_commitPause.reset();
            if (!job.begun)
                job.begun = std::chrono::steady_clock::now();
            bool paused = false;
            {
                // The steps and the reader touch only this run's connection, the job's copy of the statement and
                // what the reader owns, and may take up to the time limit: the other threads go on meanwhile.
                const platform::CooperativeLock::Unlocked unlocked;
                if (!job.dropped->load()) {
                    // The rows are read whole here: the file's read lock ends with the statement.
                    paused = !m_commitPause.begin();
                    std::unique_ptr<platform::RecordSet> rs;
                    if (!paused && stored) {
                        platform::QueryProcess::Result result = m_process->Select(
                            job.statement.sql, job.statement.binds, job.timeLimitMs, job.dropped.get(), -1,
                            job.statement.condition);
                        rs = std::move(result.rows);
                        if (!result.ok) {
                            outcome.code = result.code;
                            outcome.message = result.message;
                        }
                    } else if (!paused) {
                        rs = db.SQLSelect(job.statement.sql, job.statement.binds);
                        if (!rs) {
                            outcome.code = db.ErrorCode();
                            outcome.message = db.ErrorMessage();
                        }
                    }
                    m_commitPause.end();
                    if (rs) {
                        outcome.ok = true;
                        if (job.reader && !job.dropped->load())
                            job.reader(*rs);
                    } else if (paused) {
                        // A commit holds the file: not asked again and again while it lasts.
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
            }
            m_running = nullptr;
            m_runningDropped.reset();
            EndIfKilled();
            if (paused || (!outcome.ok && m_commitPause.stoppedStatement())) {
                // Stopped for a commit, which has ended by now unless it waits out its busy time-out: read again
                // from the start, unless asked for again or dropped since. Commits that keep coming for longer than
                // its time limit give it up, to be read again at the next asking.
                const auto asked = m_asked.constFind(job.key);
                if (asked == m_asked.constEnd() || *asked != job.id || job.dropped->load())
                    continue;
                if (!CommitPause::givenUp(job.timeLimitMs, *job.begun, outcome.code, outcome.message)) {
                    m_queue.push_front(std::move(job));
                    continue;
                }
                outcome.ok = false;
            }
        } else {
            outcome.code = db.ErrorCode();
            outcome.message = db.ErrorMessage();
        }
        if (job.dropped->load())
            continue;
        QMetaObject::invokeMethod(
            m_receiver.get(),
            [this, key = job.key, id = job.id, done = std::move(job.done), outcome] { deliver(key, id, done, outcome); },
            Qt::QueuedConnection);
    }
}

#include "CommitPause.h"

#include <QDeadlineTimer>

#include <sqlite3.h>

#include <chrono>
#include <thread>

void CommitPause::pause(const std::function<void()> &interrupt)
{
    m_paused.store(true);
    if (!m_stepping.load())
        return; // none runs, and the next sees the pause
    m_stopped = true;
    // Asked again until the statement has ended: an interrupt that comes before its first step is lost. Its steps
    // go without the lock, so it ends while this thread holds it. A statement that has begun keeps the interrupt,
    // so a long call that looks at it only when it returns is waited for by the commit's busy time-out.
    const QDeadlineTimer deadline(1000);
    while (m_stepping.load() && !deadline.hasExpired()) {
        interrupt();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void CommitPause::resume()
{
    m_paused.store(false);
}

bool CommitPause::begin()
{
    m_stepping.store(true);
    return !m_paused.load();
}

void CommitPause::end()
{
    m_stepping.store(false);
}

bool CommitPause::givenUp(qint64 timeLimitMs, std::chrono::steady_clock::time_point begun, int &code, QString &message)
{
    if (timeLimitMs <= 0 || std::chrono::steady_clock::now() - begun < std::chrono::milliseconds(timeLimitMs))
        return false;
    // Busy with the project's commits, not stopped at a limit nor by its condition: nothing to remember.
    code = SQLITE_BUSY;
    message = QStringLiteral("%1 for %2 ms, the time limit for SQL read from a file").arg(kChangesKeptOn).arg(timeLimitMs);
    return true;
}

#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>

// How a run that reads the project file over a connection of its own gives way to a commit on another: the commit
// needs the file's exclusive lock, which a long statement would hold past the commit's busy time-out. The main thread,
// holding the cooperative lock, calls pause() before the commit and resume() after it; the run brackets each statement
// with begin() and end() while it goes without the lock.
class CommitPause
{
public:
    // How the message of a statement given up for commits begins.
    static constexpr QLatin1String kChangesKeptOn{"The project's changes kept the query from finishing"};

    // Stops the running statement through interrupt() and returns once it has ended (or after a second, when the
    // commit's busy time-out waits for a statement slow to stop); no statement begins until resume().
    void pause(const std::function<void()> &interrupt);
    void resume();
    // On the run's thread: whether the statement may start now. end() follows either way.
    bool begin();
    void end();
    // Read and reset holding the lock: whether pause() stopped the statement since reset(). A statement stopped so
    // runs again from its start, and its failure is not delivered.
    bool stoppedStatement() const { return m_stopped; }
    void reset() { m_stopped = false; }

    // Whether a statement that commits have stopped again and again since it first began has waited past its time
    // limit (ms; 0: none, and it never gives up): it then ends with code SQLITE_BUSY and a message that begins
    // kChangesKeptOn, neither a limit's stop nor the condition's failure, so it is asked again later. It arrives
    // within about its own time and its limit, however the commits come.
    static bool givenUp(qint64 timeLimitMs, std::chrono::steady_clock::time_point begun, int &code, QString &message);

private:
    // Each side sets its flag, then reads the other's: either the run starts nothing, or pause() sees the statement
    // and stops it.
    std::atomic<bool> m_paused = false;
    std::atomic<bool> m_stepping = false;
    bool m_stopped = false;
};

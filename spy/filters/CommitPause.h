#pragma once

#include <atomic>
#include <functional>

// How a run that reads the project file over a connection of its own gives way to a commit on another: the commit
// needs the file's exclusive lock, which a long statement would hold past the commit's busy time-out. The main thread,
// holding the cooperative lock, calls pause() before the commit and resume() after it; the run brackets each statement
// with begin() and end() while it goes without the lock.
class CommitPause
{
public:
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

private:
    // Each side sets its flag, then reads the other's: either the run starts nothing, or pause() sees the statement
    // and stops it.
    std::atomic<bool> m_paused = false;
    std::atomic<bool> m_stepping = false;
    bool m_stopped = false;
};

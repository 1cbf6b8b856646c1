#include "Thread.h"

#include "CooperativeLock.h"
#include "MainThread.h"
#include "Thread_p.h"
#include "UnhandledException.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

namespace platform {

namespace {

thread_local Thread *t_thread = nullptr;
thread_local Thread::RunControl *t_control = nullptr;

// Every run that has not yet left its OS thread, so that all can be stopped before the application goes.
struct RunRegistry
{
    std::mutex mutex;
    std::vector<std::shared_ptr<Thread::RunControl>> runs;
};

RunRegistry &registry()
{
    static RunRegistry runs;
    return runs;
}

bool noRunLeft()
{
    RunRegistry &r = registry();
    std::lock_guard guard(r.mutex);
    return r.runs.empty();
}

// Waits without the lock until `done` holds, for a caller that is neither the main thread nor able to
// serve anything: a run waiting for another run's end, which comes at that run's next yield.
void pollWithoutLock(const std::function<bool()> &done)
{
    if (done())
        return;
    CooperativeLock::Unlocked unlocked;
    while (!done())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

} // namespace

namespace detail {

Thread::RunControl *currentRunControl()
{
    return t_control;
}

namespace {
std::atomic<RunSocketServer> g_runSocketServer{nullptr};
}

void setRunSocketServer(RunSocketServer server)
{
    g_runSocketServer.store(server);
}

void serveRunEvents(int waitMs)
{
    Thread::RunControl *control = t_control;
    if (!control)
        return;
    if (const RunSocketServer server = g_runSocketServer.load(); server && server(waitMs))
        return;
    if (waitMs <= 0)
        return;
    {
        CooperativeLock::Unlocked unlocked;
        std::unique_lock guard(control->mutex);
        control->wake.wait_for(guard, std::chrono::milliseconds(waitMs), [control] { return control->killed.load(); });
    }
    Thread::EndIfKilled();
}

} // namespace detail

Thread::Thread() = default;

Thread::~Thread()
{
    if (t_thread == this) {
        // Destroyed by its own run: it cannot wait for itself. The OS threads go on alone and, told that
        // the object is gone, touch only their RunControl from here on.
        for (OsThread &t : m_osThreads) {
            t.control->ownerGone = true;
            t.thread.detach();
        }
        return;
    }
    KillAndWait();
}

void Thread::Start()
{
    if (State() != ThreadState::NotRunning)
        return;
    joinFinishedRuns();
    auto control = std::make_shared<RunControl>();
    m_osThreads.reserve(m_osThreads.size() + 1); // so that no throw can drop a started std::thread
    // Set before the OS thread exists: a caller that does not hold the lock could otherwise see the
    // run end before the state said it had begun.
    m_current = control;
    m_state = ThreadState::Running;
    {
        RunRegistry &r = registry();
        std::lock_guard guard(r.mutex);
        r.runs.push_back(control);
    }
    try {
        m_osThreads.push_back({std::thread([this, control] { runOnOsThread(control); }), control});
    } catch (...) {
        m_state = ThreadState::NotRunning;
        RunRegistry &r = registry();
        std::lock_guard guard(r.mutex);
        r.runs.pop_back();
        throw;
    }
}

void Thread::Kill()
{
    if (!m_current || State() == ThreadState::NotRunning)
        return;
    m_state = ThreadState::NotRunning;
    detail::wakeKilledRun(*m_current);
    if (t_control == m_current.get())
        throw ThreadEndException();
}

void Thread::KillAndWait()
{
    Kill();
    std::vector<std::shared_ptr<RunControl>> runs;
    for (const OsThread &t : m_osThreads)
        runs.push_back(t.control);
    const auto done = [runs] {
        for (const auto &run : runs)
            if (!run->finished)
                return false;
        return true;
    };
    // A killed run ends at its next yield or wait and needs nothing from the main thread but the calls
    // it may be waiting on, so this wait runs nothing else: no handler runs inside it, and it is safe in a
    // destructor. It never throws, not even in a run that is killed meanwhile.
    if (isMainThread())
        detail::serviceMainThreadCallsUntil(done);
    else
        pollWithoutLock(done);
    joinFinishedRuns();
}

void Thread::Wait()
{
    if (t_thread == this)
        return; // a run cannot wait for its own end
    const std::shared_ptr<RunControl> current = m_current;
    if (!current)
        return;
    waitUntil([current] { return current->finished.load(); });
    joinFinishedRuns();
}

void Thread::KillAllAndWait()
{
    std::vector<std::shared_ptr<RunControl>> runs;
    {
        RunRegistry &r = registry();
        std::lock_guard guard(r.mutex);
        runs = r.runs;
    }
    for (const auto &run : runs) {
        if (run.get() != t_control)
            detail::wakeKilledRun(*run);
    }
    if (isMainThread())
        detail::serviceMainThreadCallsUntil(noRunLeft);
}

void Thread::YieldToNext()
{
    CooperativeLock::yield();
    EndIfKilled();
    detail::serveRunEvents(0);
}

void Thread::Sleep(int milliseconds)
{
    Thread *self = t_thread;
    RunControl *control = t_control;
    if (self && self->m_current.get() == control)
        self->m_state = ThreadState::Sleeping;
    if (control && milliseconds > 0) {
        // The run's sockets are served meanwhile: their events arrive during the sleep.
        const QDeadlineTimer deadline(milliseconds);
        while (!deadline.hasExpired())
            detail::serveRunEvents(int(qMax<qint64>(1, deadline.remainingTime())));
    } else if (control) {
        { CooperativeLock::Unlocked unlocked; } // no time to wait: only let the others go once
        detail::serveRunEvents(0);
    } else {
        CooperativeLock::Unlocked unlocked;
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    }
    EndIfKilled();
    if (self && self->m_current.get() == control)
        self->m_state = ThreadState::Running;
}

Thread *Thread::Current()
{
    return t_thread;
}

void Thread::EndIfKilled()
{
    if (t_control && t_control->killed)
        throw ThreadEndException();
}

void Thread::runOnOsThread(std::shared_ptr<RunControl> control)
{
    CooperativeLock::lock();
    t_thread = this;
    t_control = control.get();
    if (!control->killed) {
        try {
            Run();
        } catch (const ThreadEndException &) {
            // killed: ends quietly
        } catch (...) {
            reportUnhandledException(std::current_exception());
        }
    }
    if (!control->ownerGone && m_current == control)
        m_state = ThreadState::NotRunning;
    t_thread = nullptr;
    t_control = nullptr;
    CooperativeLock::releaseAll();
    // From here on `this` may be gone: only the control block is touched.
    control->finished = true;
    detail::wakeMainThreadWaiters();
    // Last: the application waits for this before it goes, so the wake above never finds it gone.
    {
        RunRegistry &r = registry();
        std::lock_guard guard(r.mutex);
        r.runs.erase(std::remove(r.runs.begin(), r.runs.end(), control), r.runs.end());
    }
    detail::wakeMainThreadWaiters(false); // the application may go from here on: its loop is not touched
}

void Thread::joinFinishedRuns()
{
    for (auto it = m_osThreads.begin(); it != m_osThreads.end();) {
        if (it->control->finished) {
            it->thread.join(); // returns at once: the thread has left its work
            it = m_osThreads.erase(it);
        } else {
            ++it;
        }
    }
}

} // namespace platform

#include "Thread.h"

#include "CooperativeLock.h"
#include "MainThread.h"
#include "Thread_p.h"
#include "UnhandledException.h"

#include <chrono>

namespace platform {

namespace {

thread_local Thread *t_thread = nullptr;
thread_local Thread::RunControl *t_control = nullptr;

} // namespace

namespace detail {

Thread::RunControl *currentRunControl()
{
    return t_control;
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
    try {
        m_osThreads.push_back({std::thread([this, control] { runOnOsThread(control); }), control});
    } catch (...) {
        m_state = ThreadState::NotRunning;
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
    waitForRuns([runs] {
        for (const auto &run : runs)
            if (!run->finished)
                return false;
        return true;
    });
}

void Thread::Wait()
{
    if (t_thread == this)
        return; // a run cannot wait for its own end
    const std::shared_ptr<RunControl> current = m_current;
    if (!current)
        return;
    waitForRuns([current] { return current->finished.load(); });
}

void Thread::YieldToNext()
{
    CooperativeLock::yield();
    EndIfKilled();
}

void Thread::Sleep(int milliseconds)
{
    Thread *self = t_thread;
    RunControl *control = t_control;
    if (self && self->m_current.get() == control)
        self->m_state = ThreadState::Sleeping;
    {
        CooperativeLock::Unlocked unlocked;
        if (control) {
            std::unique_lock guard(control->mutex);
            control->wake.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                   [control] { return control->killed.load(); });
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
        }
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

void Thread::waitForRuns(const std::function<bool()> &done)
{
    if (isMainThread()) {
        detail::serviceMainThreadCallsUntil(done);
    } else if (!done()) {
        // Another run waiting: nobody waits on it from the main thread, so polling the flags is enough.
        CooperativeLock::Unlocked unlocked;
        while (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    joinFinishedRuns();
}

} // namespace platform

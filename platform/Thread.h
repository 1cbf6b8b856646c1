#pragma once

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace platform {

// Thrown inside a run to end it when the thread is killed. Not part of the RuntimeException family on
// purpose: handlers that catch RuntimeException must not swallow a kill. The top of the run catches it
// silently. Code that catches everything (catch (...)) must rethrow it.
class ThreadEndException final
{
};

// The framework's cooperative thread on a real OS thread. A subclass puts its work in Run(), which runs
// holding the CooperativeLock from start to end except where it yields (YieldToNext, Sleep, a call to the
// main thread). So a run interleaves with the main thread's events only at those points, as in a
// cooperative scheduler, and the objects it shares need no locks.
//
// Owned by whoever created it (usually a window). Start, Kill, State and the destructor are called
// holding the lock, from the main thread or from another run. An exception that leaves Run() is handed
// to the crash-report seam on the main thread.
class Thread
{
public:
    // The framework's state values.
    enum class ThreadState : int { Running = 0, Waiting = 1, Suspended = 2, Sleeping = 3, NotRunning = 4 };

    Thread();
    // Kills a run that is still going and waits for its OS thread to end, giving up the lock meanwhile.
    // A subclass whose run uses its members should call KillAndWait() in its own destructor, because the
    // members of the subclass are gone by the time this one runs.
    virtual ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    // Starts a new run of Run() on a new OS thread; the state is Running from here on. Does nothing while a
    // run is going. The run begins when the caller next gives up the lock.
    void Start();

    // Ends the run. Called from the run itself, it throws ThreadEndException and does not return. Called
    // from elsewhere, the state is NotRunning at once and the run ends where it waits (its last yield)
    // without running any more of its code; a Start() right after begins a fresh run.
    void Kill();
    // Kill() and wait until the OS thread of every earlier run has ended, giving up the lock meanwhile.
    // The killed run needs nothing but the main-thread calls it waits on, so only those run meanwhile:
    // no timer, socket or window event is handled inside it, which makes it safe in destructors. Never
    // throws.
    void KillAndWait();
    // Waits until the current run has ended (state NotRunning), with platform::waitUntil: on the main
    // thread the event loop serves timers, sockets, painting and workers' calls meanwhile (no user
    // input); in a run its own sockets are served, and a kill of the waiting run ends it.
    void Wait();
    // Kills every run of every Thread and, on the main thread, waits until all have left their OS threads
    // (running only workers' calls meanwhile); the application object calls it before it goes, since a
    // run must never outlive it. A run calling it is spared and does not wait.
    static void KillAllAndWait();

    ThreadState State() const { return m_state.load(); }
    // Kept for the callers that set it; all runs share the CPU through the lock, so it has no effect.
    int Priority() const { return m_priority; }
    void SetPriority(int priority) { m_priority = priority; }

    // Gives the lock to whoever waits (the main thread's next event, another run) and takes it back.
    // Called in a run, ends the run if it was killed meanwhile, then delivers the events of the run's
    // sockets that have arrived (not from inside one of their handlers). Does nothing without the lock.
    static void YieldToNext();
    // Waits for `milliseconds` without the lock; in a run the state reads Sleeping meanwhile, the run's
    // sockets deliver their events meanwhile (holding the lock), and a kill wakes and ends it.
    static void Sleep(int milliseconds);

    // The Thread whose run is executing on the calling OS thread; nil on the main thread.
    static Thread *Current();
    // In a run that was killed from elsewhere: throws ThreadEndException. For code that waits without the
    // lock and takes it back (a call to the main thread); elsewhere it does nothing.
    static void EndIfKilled();

    struct RunControl; // shared by a run and its Thread; details in Thread.cpp

protected:
    // The run event: the thread's work. Runs holding the lock on the thread's own OS thread.
    virtual void Run() = 0;

private:
    struct OsThread
    {
        std::thread thread;
        std::shared_ptr<RunControl> control;
    };

    void runOnOsThread(std::shared_ptr<RunControl> control);
    // Joins the OS threads whose run has finished; never blocks for long.
    void joinFinishedRuns();

    std::atomic<ThreadState> m_state{ThreadState::NotRunning}; // written holding the lock
    int m_priority = 5;
    std::shared_ptr<RunControl> m_current;    // the run that State() describes; nil before the first
    std::vector<OsThread> m_osThreads;        // each run's OS thread, until joined
};

} // namespace platform

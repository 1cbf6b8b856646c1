#pragma once

// Internals shared by Thread.cpp and MainThread.cpp: the state of one run, and the main thread's queue
// of calls that workers wait on.

#include "Thread.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace platform {

struct MainThreadCall;

struct Thread::RunControl : std::enable_shared_from_this<Thread::RunControl>
{
    std::atomic<bool> killed{false};
    std::atomic<bool> finished{false};     // the OS thread no longer touches the Thread object
    std::atomic<bool> ownerGone{false};    // the run destroyed its own Thread object
    std::mutex mutex;                      // guards pendingCall; wake is used with it
    std::condition_variable wake;          // a kill wakes a Sleep
    std::shared_ptr<MainThreadCall> pendingCall; // the call this run waits on, if any
    std::function<void()> wakeWait;        // ends the run's wait for network activity; set by its socket driver
};

namespace detail {

// The run executing on the calling OS thread; nil outside a run.
Thread::RunControl *currentRunControl();

// Marks the run killed and wakes it wherever it waits without the lock.
void wakeKilledRun(Thread::RunControl &control);

// On the main thread: gives up the lock and waits until done() is true, running the calls that workers
// queue meanwhile (holding the lock for each), so a worker that waits on the main thread cannot deadlock
// a main thread that waits on it. Takes the lock back before returning.
void serviceMainThreadCallsUntil(const std::function<bool()> &done);

// Wakes serviceMainThreadCallsUntil to test its condition again, and with `alsoTheEventLoop` a main
// thread waiting in waitUntil (never after the application object may have gone).
void wakeMainThreadWaiters(bool alsoTheEventLoop = true);

// In a run: serves the run's sockets (events due are delivered, holding the lock) and, with waitMs > 0,
// waits up to that long without the lock for the next one; a kill ends the wait. Without sockets it only
// waits. Elsewhere it does nothing.
void serveRunEvents(int waitMs);

// What serveRunEvents asks first to serve a run's sockets: it answers true when it served (and waited);
// the socket driver registers it when it first starts, so a program without sockets links no socket
// library. Set once; never unset.
using RunSocketServer = bool (*)(int waitMs);
void setRunSocketServer(RunSocketServer server);

} // namespace detail
} // namespace platform

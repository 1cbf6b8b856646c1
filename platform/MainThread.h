#pragma once

#include <QDeadlineTimer>

#include <functional>

// Carrying a call from a worker to the main thread, for the few things only the main thread may do
// (windows, message boxes, the crash report).
namespace platform {

// True on the thread of the application object (or when there is none yet).
bool isMainThread();

// Runs `call` on the main thread and returns when it has finished. On a worker the lock is given up while
// waiting and taken back before returning; an exception the call throws is rethrown here. Called on the
// main thread, the call runs at once. A run that is killed while its call has not yet started gives up
// the call and ends (ThreadEndException); a call already running on the main thread is waited for.
void callOnMainThread(const std::function<void()> &call);

// The one way the system's code waits for something to happen (and Thread::Wait's): returns true once
// `done` holds, false when the deadline passed first. `done` is tested holding the lock, at least every
// few milliseconds, so it may read what another thread changes.
// - On the main thread the event loop runs meanwhile, the lock given up whenever it is idle: timers,
//   sockets, posted calls, workers' calls and painting are served, user input is not, so no window sees a
//   click or key inside a wait, and objects deleted with deleteLater stay until the outer loop. A handler
//   run meanwhile must not destroy what the waiter uses.
// - In a Thread run the run's own sockets are served (their handlers run inside the wait); a kill ends
//   the wait by throwing ThreadEndException. Called from inside one of those handlers it only waits.
bool waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever));

} // namespace platform

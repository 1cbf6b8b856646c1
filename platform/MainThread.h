#pragma once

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

} // namespace platform

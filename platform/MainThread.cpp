#include "MainThread.h"

#include "CooperativeLock.h"
#include "Thread_p.h"

#include <QCoreApplication>
#include <QThread>

#include <deque>

namespace platform {

struct MainThreadCall
{
    enum class Stage { Pending, Running, Done, Abandoned };

    std::function<void()> call;
    std::mutex mutex;                   // guards stage and error
    std::condition_variable changed;    // stage changed, or the waiting run was killed
    Stage stage = Stage::Pending;
    std::exception_ptr error;
};

namespace {

// Calls queued by workers, run by the main thread in order. The queue has its own mutex because workers
// push to it without the cooperative lock.
struct CallQueue
{
    std::mutex mutex;
    std::condition_variable changed;    // a call was queued, or a waited-for condition may hold
    std::deque<std::shared_ptr<MainThreadCall>> calls;
};

CallQueue &theQueue()
{
    static CallQueue queue;
    return queue;
}

void runCall(MainThreadCall &call)
{
    {
        std::lock_guard guard(call.mutex);
        if (call.stage != MainThreadCall::Stage::Pending)
            return; // abandoned by a killed run
        call.stage = MainThreadCall::Stage::Running;
    }
    std::exception_ptr error;
    try {
        call.call();
    } catch (...) {
        error = std::current_exception();
    }
    std::lock_guard guard(call.mutex);
    call.error = error;
    call.stage = MainThreadCall::Stage::Done;
    call.changed.notify_all();
}

// Main thread, holding the lock.
void drainQueue()
{
    CallQueue &queue = theQueue();
    for (;;) {
        std::shared_ptr<MainThreadCall> next;
        {
            std::lock_guard guard(queue.mutex);
            if (queue.calls.empty())
                return;
            next = std::move(queue.calls.front());
            queue.calls.pop_front();
        }
        runCall(*next);
    }
}

} // namespace

bool isMainThread()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void callOnMainThread(const std::function<void()> &call)
{
    if (isMainThread()) {
        call();
        return;
    }
    auto packet = std::make_shared<MainThreadCall>();
    packet->call = call;
    Thread::RunControl *run = detail::currentRunControl();
    if (run) {
        std::lock_guard guard(run->mutex);
        run->pendingCall = packet;
    }
    const int depth = CooperativeLock::releaseAll();
    {
        CallQueue &queue = theQueue();
        std::lock_guard guard(queue.mutex);
        queue.calls.push_back(packet);
        queue.changed.notify_all();
    }
    // The queued event only prompts the main thread to drain; the packet itself sits in the queue, so a
    // main thread waiting in serviceMainThreadCallsUntil runs it as well.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [] { drainQueue(); }, Qt::QueuedConnection);
    {
        std::unique_lock guard(packet->mutex);
        packet->changed.wait(guard, [&] {
            return packet->stage == MainThreadCall::Stage::Done
                || (packet->stage == MainThreadCall::Stage::Pending && run && run->killed);
        });
        if (packet->stage == MainThreadCall::Stage::Pending)
            packet->stage = MainThreadCall::Stage::Abandoned;
    }
    if (run) {
        std::lock_guard guard(run->mutex);
        run->pendingCall.reset();
    }
    CooperativeLock::reacquire(depth);
    Thread::EndIfKilled();
    if (packet->error)
        std::rethrow_exception(packet->error);
}

namespace detail {

void wakeKilledRun(Thread::RunControl &control)
{
    control.killed = true;
    std::shared_ptr<MainThreadCall> call;
    {
        std::lock_guard guard(control.mutex);
        control.wake.notify_all();
        call = control.pendingCall;
    }
    if (call) {
        std::lock_guard guard(call->mutex);
        call->changed.notify_all();
    }
}

void serviceMainThreadCallsUntil(const std::function<bool()> &done)
{
    CallQueue &queue = theQueue();
    const int depth = CooperativeLock::releaseAll();
    for (;;) {
        {
            std::unique_lock guard(queue.mutex);
            queue.changed.wait(guard, [&] { return done() || !queue.calls.empty(); });
            if (queue.calls.empty())
                break; // done() held
        }
        CooperativeLock::reacquire(depth > 0 ? depth : 1); // a call always runs holding the lock
        drainQueue();
        CooperativeLock::releaseAll();
    }
    CooperativeLock::reacquire(depth);
}

void wakeMainThreadWaiters()
{
    CallQueue &queue = theQueue();
    std::lock_guard guard(queue.mutex);
    queue.changed.notify_all();
}

} // namespace detail
} // namespace platform

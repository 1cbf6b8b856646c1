#include "MainThread.h"

#include "CooperativeLock.h"
#include "Thread_p.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <chrono>
#include <deque>
#include <thread>

namespace platform {

struct MainThreadCall
{
    enum class Stage { Pending, Running, Done, Abandoned };

    std::function<void()> call;
    std::shared_ptr<Thread::RunControl> run; // the waiting run; nil for a thread that is not a Thread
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
        if (call.run && call.run->killed) {
            // The run was killed before its call began; it will not look at a result.
            call.stage = MainThreadCall::Stage::Abandoned;
            call.changed.notify_all();
            return;
        }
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

// How often a wait tests its condition when nothing else wakes it.
constexpr int kRecheckMs = 10;

} // namespace

bool isMainThread()
{
    if (detail::currentRunControl())
        return false; // a run is never the main thread, with or without an application object
    const QCoreApplication *app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

bool waitUntil(const std::function<bool()> &done, QDeadlineTimer deadline)
{
    if (done())
        return true;
    const auto slice = [&deadline] {
        const qint64 left = deadline.remainingTime();
        return int(left < 0 ? kRecheckMs : qBound<qint64>(1, left, qint64(kRecheckMs)));
    };
    if (detail::currentRunControl()) {
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            detail::serveRunEvents(slice());
        }
        return true;
    }
    if (!QCoreApplication::instance() || !isMainThread()) {
        // No event loop of ours to run: test the condition now and then, without the lock meanwhile; the
        // main thread without an application object still runs the calls that workers queue.
        const bool main = isMainThread();
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            {
                CooperativeLock::Unlocked unlocked;
                std::this_thread::sleep_for(std::chrono::milliseconds(slice()));
            }
            if (main)
                drainQueue();
        }
        return true;
    }
    QTimer recheck; // wakes the loop for conditions that change without an event
    recheck.start(kRecheckMs);
    // Input that came meanwhile was held back in the platform's queue, and the wake-up that announced it was
    // spent here: the loop this returns to is woken, so a click made during the wait acts then, not only at
    // the next event from the window system.
    struct WakeOnReturn {
        ~WakeOnReturn()
        {
            if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
                dispatcher->wakeUp();
        }
    } wakeOnReturn;
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

void callOnMainThread(const std::function<void()> &call)
{
    if (isMainThread() || !QCoreApplication::instance()) { // no application: no main loop to carry it to
        call();
        return;
    }
    auto packet = std::make_shared<MainThreadCall>();
    packet->call = call;
    Thread::RunControl *run = detail::currentRunControl();
    if (run) {
        packet->run = run->shared_from_this();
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
            switch (packet->stage) {
            case MainThreadCall::Stage::Pending:
                return run && run->killed;
            case MainThreadCall::Stage::Running:
                return false; // the call may use the caller's stack: wait for it whatever happens
            case MainThreadCall::Stage::Done:
            case MainThreadCall::Stage::Abandoned:
                return true;
            }
            return true;
        });
        if (packet->stage == MainThreadCall::Stage::Pending)
            packet->stage = MainThreadCall::Stage::Abandoned;
        packet->run.reset();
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
        if (control.wakeWait)
            control.wakeWait();
        call = control.pendingCall;
    }
    if (call) {
        std::lock_guard guard(call->mutex);
        call->changed.notify_all();
    }
}

void serviceMainThreadCallsUntil(const std::function<bool()> &done)
{
    if (done())
        return; // nothing to wait for: don't give the lock away for nothing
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

void wakeMainThreadWaiters(bool alsoTheEventLoop)
{
    {
        CallQueue &queue = theQueue();
        std::lock_guard guard(queue.mutex);
        queue.changed.notify_all();
    }
    // And a main thread waiting in waitUntil: an empty call wakes its event loop at once.
    if (alsoTheEventLoop) {
        if (QCoreApplication *app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    }
}

} // namespace detail
} // namespace platform

#include <platform/CooperativeLock.h>
#include <platform/Dialogs.h>
#include <platform/MainThread.h>
#include <platform/RuntimeException.h>
#include <platform/Thread.h>
#include <platform/UnhandledException.h>
#include <tests/support/LambdaThread.h>
#include <tests/support/LocalHttpServer.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

using platform::CooperativeLock;
using platform::Thread;

namespace {

using testsupport::LambdaThread;

// Runs the main event loop until `done` holds; fails instead of hanging when it never does.
bool spinUntil(const std::function<bool()> &done)
{
    QDeadlineTimer deadline(20000);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done() || deadline.hasExpired())
            loop.quit();
    });
    poll.start(1);
    if (!done())
        loop.exec();
    return done();
}

// Installs a crash-report handler for one test and restores the default afterwards.
class SeamCapture
{
public:
    SeamCapture()
    {
        platform::setUnhandledExceptionHandler([this](std::exception_ptr e) {
            thread = QThread::currentThread();
            text = platform::describeException(e);
            heldLock = CooperativeLock::isHeldByCurrentThread();
            ++calls;
        });
    }
    ~SeamCapture() { platform::setUnhandledExceptionHandler({}); }

    QThread *thread = nullptr;
    QString text;
    bool heldLock = false;
    int calls = 0;
};

} // namespace

TEST(CooperativeThreads, TestBodyRunsHoldingTheLock)
{
    EXPECT_TRUE(CooperativeLock::isHeldByCurrentThread());
}

// The shared counter takes no lock of its own: only the cooperative lock keeps the increments whole,
// and the yield every pass makes the three parties interleave.
TEST(CooperativeThreads, TwoWorkersAndMainThreadCountExactly)
{
    constexpr int kPasses = 20000;
    int counter = 0;
    int started = 0;
    int othersRanDuringMainLoop = 0;
    auto count = [&counter, &started] {
        ++started;
        for (int i = 0; i < kPasses; ++i) {
            const int seen = counter;
            counter = seen + 1;
            Thread::YieldToNext();
        }
    };
    LambdaThread first(count);
    LambdaThread second(count);
    first.Start();
    second.Start();
    while (started < 2) // OS threads may take a while to start; until then a yield has nobody to hand to
        Thread::YieldToNext();
    for (int i = 0; i < kPasses; ++i) {
        const int before = counter;
        counter = before + 1;
        Thread::YieldToNext();
        if (counter != before + 1)
            ++othersRanDuringMainLoop;
    }
    first.Wait();
    second.Wait();
    EXPECT_EQ(counter, 3 * kPasses);
    EXPECT_GT(othersRanDuringMainLoop, 0) << "a yield must hand the lock to a waiting worker";
    EXPECT_EQ(first.State(), Thread::ThreadState::NotRunning);
    EXPECT_TRUE(CooperativeLock::isHeldByCurrentThread());
}

TEST(CooperativeThreads, WorkerHoldsLockAndStateIsRunningUntilTheRunEnds)
{
    bool heldInRun = false;
    bool wasCurrent = false;
    std::unique_ptr<LambdaThread> worker;
    worker = std::make_unique<LambdaThread>([&] {
        heldInRun = CooperativeLock::isHeldByCurrentThread();
        wasCurrent = Thread::Current() == worker.get();
    });
    EXPECT_EQ(worker->State(), Thread::ThreadState::NotRunning);
    worker->Start();
    EXPECT_EQ(worker->State(), Thread::ThreadState::Running); // the run waits for our lock
    worker->Wait();
    EXPECT_EQ(worker->State(), Thread::ThreadState::NotRunning);
    EXPECT_TRUE(heldInRun);
    EXPECT_TRUE(wasCurrent);
    EXPECT_EQ(Thread::Current(), nullptr);
}

// The worker sleeps far longer than the test may take: the main thread can only go on if the sleep gave
// the lock up, and the kill must wake the sleep and end the run before its next statement.
TEST(CooperativeThreads, SleepGivesUpTheLockAndKillEndsIt)
{
    bool reachedSleep = false;
    bool ranPastSleep = false;
    LambdaThread worker([&] {
        reachedSleep = true;
        Thread::Sleep(10 * 60 * 1000);
        ranPastSleep = true;
    });
    worker.Start();
    while (!reachedSleep)
        Thread::YieldToNext();
    EXPECT_EQ(worker.State(), Thread::ThreadState::Sleeping);
    EXPECT_TRUE(CooperativeLock::isHeldByCurrentThread());
    worker.Kill();
    EXPECT_EQ(worker.State(), Thread::ThreadState::NotRunning);
    worker.Wait();
    EXPECT_FALSE(ranPastSleep);
}

TEST(CooperativeThreads, KillFromOutsideStopsAtTheYieldAndStartBeginsAfresh)
{
    int runs = 0;
    int passes = 0;
    LambdaThread worker([&] {
        ++runs;
        for (;;) {
            ++passes;
            Thread::YieldToNext();
        }
    });
    worker.Start();
    while (passes < 3)
        Thread::YieldToNext();
    worker.Kill();
    EXPECT_EQ(worker.State(), Thread::ThreadState::NotRunning);
    const int passesAtKill = passes;
    for (int i = 0; i < 50; ++i)
        Thread::YieldToNext();
    EXPECT_EQ(passes, passesAtKill) << "a killed run must not run on";

    worker.Start();
    EXPECT_EQ(worker.State(), Thread::ThreadState::Running);
    while (runs < 2)
        Thread::YieldToNext();
    worker.KillAndWait();
    EXPECT_EQ(runs, 2);
}

TEST(CooperativeThreads, KillFromTheRunItselfEndsItQuietly)
{
    SeamCapture seam;
    bool ranPastKill = false;
    std::unique_ptr<LambdaThread> worker;
    worker = std::make_unique<LambdaThread>([&] {
        worker->Kill();
        ranPastKill = true;
    });
    worker->Start();
    worker->Wait();
    QCoreApplication::processEvents();
    EXPECT_FALSE(ranPastKill);
    EXPECT_EQ(worker->State(), Thread::ThreadState::NotRunning);
    EXPECT_EQ(seam.calls, 0) << "a kill is not a crash";
}

TEST(CooperativeThreads, WorkerExceptionReachesTheSeamOnTheMainThread)
{
    SeamCapture seam;
    LambdaThread worker([] { throw platform::NilObjectException(QStringLiteral("no page"), 7); });
    worker.Start();
    worker.Wait();
    EXPECT_EQ(worker.State(), Thread::ThreadState::NotRunning);
    ASSERT_TRUE(spinUntil([&] { return seam.calls > 0; }));
    EXPECT_EQ(seam.calls, 1);
    EXPECT_EQ(seam.thread, QCoreApplication::instance()->thread());
    EXPECT_TRUE(seam.heldLock);
    EXPECT_TRUE(seam.text.startsWith(QStringLiteral("NilObjectException: no page"))) << seam.text.toStdString();
}

TEST(CooperativeThreads, CallOnMainThreadRunsThereAndCarriesExceptionsBack)
{
    QThread *ranOn = nullptr;
    bool lockHeldThere = false;
    bool workerHeldLockAfter = false;
    std::optional<std::string> caught;
    LambdaThread worker([&] {
        platform::callOnMainThread([&] {
            ranOn = QThread::currentThread();
            lockHeldThere = CooperativeLock::isHeldByCurrentThread();
        });
        workerHeldLockAfter = CooperativeLock::isHeldByCurrentThread();
        try {
            platform::callOnMainThread([] { throw std::runtime_error("refused"); });
        } catch (const std::runtime_error &e) {
            caught = e.what();
        }
    });
    worker.Start();
    // Waiting in Wait() runs the worker's calls: a main thread that waits on a worker which waits on the
    // main thread must not deadlock.
    worker.Wait();
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(lockHeldThere);
    EXPECT_TRUE(workerHeldLockAfter);
    EXPECT_EQ(caught, std::optional<std::string>("refused"));
}

TEST(CooperativeThreads, CallOnMainThreadFromTheMainThreadRunsAtOnce)
{
    bool ran = false;
    platform::callOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran);
}

TEST(CooperativeThreads, KilledWorkerGivesUpItsPendingMainThreadCall)
{
    bool waiting = false;
    bool callRan = false;
    LambdaThread worker([&] {
        waiting = true;
        platform::callOnMainThread([&] { callRan = true; });
    });
    worker.Start();
    while (!waiting)
        Thread::YieldToNext();
    // The worker now waits without the lock for a call the main thread has not run yet.
    worker.KillAndWait();
    QCoreApplication::processEvents();
    EXPECT_FALSE(callRan);
}

// A handler that runs a nested event loop must give the lock up while that loop waits, at whatever depth
// the main thread holds it: here the worker can only quit the loop if it gets the lock meanwhile.
TEST(CooperativeThreads, NestedEventLoopInAHandlerLetsWorkersRun)
{
    bool workerRan = false;
    QEventLoop outer;
    QTimer::singleShot(0, &outer, [&] {
        QEventLoop inner;
        LambdaThread worker([&] {
            workerRan = true;
            platform::callOnMainThread([&] { inner.quit(); });
        });
        worker.Start();
        inner.exec();
        worker.Wait();
        outer.quit();
    });
    outer.exec();
    EXPECT_TRUE(workerRan);
}

TEST(CooperativeThreads, WorkerMessageBoxIsAskedOnTheMainThread)
{
    QThread *askedOn = nullptr;
    QString askedMessage;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        askedOn = QThread::currentThread();
        askedMessage = request.message;
        platform::Dialogs::Response response;
        response.button = platform::Dialogs::Button::Cancel;
        return response;
    });
    platform::Dialogs::Button answer = platform::Dialogs::Button::None;
    LambdaThread worker([&] {
        answer = platform::Dialogs::messageBox(QStringLiteral("Could not open the database."), QString(),
                                               platform::Dialogs::Icon::Stop, QStringLiteral("OK"),
                                               QStringLiteral("Cancel"));
    });
    worker.Start();
    worker.Wait();
    platform::Dialogs::setTestResponder({});

    EXPECT_EQ(askedOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(askedMessage, QStringLiteral("Could not open the database."));
    EXPECT_EQ(answer, platform::Dialogs::Button::Cancel);
}

// Wait() on the main thread keeps the loop's timers going: a run that waits for a main-thread timer
// ends instead of deadlocking. KillAndWait() runs no handler at all (it is safe in destructors): the
// killed run needs nothing from the main loop.
TEST(CooperativeThreads, WaitServesTimersAndKillAndWaitRunsNoHandler)
{
    bool fired = false;
    LambdaThread waiter([&] {
        while (!fired)
            Thread::Sleep(1);
    });
    waiter.Start();
    QTimer::singleShot(1, [&] { fired = true; });
    waiter.Wait();
    EXPECT_TRUE(fired);

    bool reachedSleep = false;
    bool firedDuringKill = false;
    LambdaThread sleeper([&] {
        reachedSleep = true;
        Thread::Sleep(10 * 60 * 1000);
    });
    sleeper.Start();
    while (!reachedSleep)
        Thread::YieldToNext();
    QTimer::singleShot(0, [&] { firedDuringKill = true; });
    sleeper.KillAndWait();
    EXPECT_FALSE(firedDuringKill);
    EXPECT_TRUE(spinUntil([&] { return firedDuringKill; }));
}

// The test wait helpers block in the event loop and give the lock up meanwhile, so a worker started
// before the wait runs during it.
TEST(CooperativeThreads, TestWaitHelperLetsAWorkerRun)
{
    bool ran = false;
    LambdaThread worker([&] { ran = true; });
    worker.Start();
    EXPECT_TRUE(testsupport::waitUntil([&] { return ran; }));
}

// What the application object does before it goes: every run, whoever owns it, is killed and waited for.
TEST(CooperativeThreads, KillAllAndWaitEndsEveryRun)
{
    int started = 0;
    bool ranOn = false;
    LambdaThread looping([&] {
        ++started;
        for (;;)
            Thread::YieldToNext();
    });
    LambdaThread sleeping([&] {
        ++started;
        Thread::Sleep(10 * 60 * 1000);
        ranOn = true;
    });
    looping.Start();
    sleeping.Start();
    while (started < 2)
        Thread::YieldToNext();
    Thread::KillAllAndWait();
    EXPECT_EQ(looping.State(), Thread::ThreadState::NotRunning);
    EXPECT_EQ(sleeping.State(), Thread::ThreadState::NotRunning);
    EXPECT_FALSE(ranOn);
    EXPECT_TRUE(CooperativeLock::isHeldByCurrentThread());
}

/*
 * Checks that an exception leaving an event handler reaches the installed handler, for sent and
 * posted events alike, and that the cooperative lock is free while the event loop waits but held
 * again when an event runs.
 */
#include <platform/CooperativeLock.h>
#include <platform/RuntimeException.h>
#include <platform/UnhandledException.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {

class ThrowingObject final : public QObject
{
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw platform::OutOfBoundsException(QStringLiteral("row 12"), 3);
        return QObject::event(event);
    }
};

} // namespace

TEST(Application, NotifyHandsHandlerExceptionsToTheSeam)
{
    QThread *ranOn = nullptr;
    QString text;
    int calls = 0;
    platform::setUnhandledExceptionHandler([&](std::exception_ptr e) {
        ranOn = QThread::currentThread();
        text = platform::describeException(e);
        ++calls;
    });

    ThrowingObject target;
    QEvent sent(QEvent::User);
    QCoreApplication::sendEvent(&target, &sent);
    EXPECT_EQ(calls, 1);

    // A posted event is thrown in from the event loop itself: the loop must survive it.
    QEventLoop loop;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    // quit() can end exec() only if the loop still dispatches after the throw.
    QTimer::singleShot(0, &loop, &QEventLoop::quit);
    loop.exec();
    // The handler captures this test's locals by reference, so it is removed before they go.
    platform::setUnhandledExceptionHandler({});

    EXPECT_EQ(calls, 2);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
    EXPECT_EQ(text, QStringLiteral("OutOfBoundsException: row 12 (error 3)"));
    EXPECT_TRUE(platform::CooperativeLock::isHeldByCurrentThread());
}

TEST(Application, LockIsGivenUpWhileTheEventLoopWaitsAndRetakenForEvents)
{
    bool heldInHandler = false;
    bool otherThreadGotIt = false;
    QEventLoop loop;
    const std::unique_ptr<QThread> other(QThread::create([&] {
        platform::CooperativeLock::Locked hold; // only possible while the main thread waits for events
        otherThreadGotIt = true;
        // Queued, so it runs as an event on the loop's thread, which needs the lock this thread
        // gives up when hold is destroyed.
        QMetaObject::invokeMethod(&loop, [&] {
            heldInHandler = platform::CooperativeLock::isHeldByCurrentThread();
            loop.quit();
        }, Qt::QueuedConnection);
    }));
    other->start();
    loop.exec();
    // The thread must have finished before unique_ptr deletes its QThread.
    other->wait();
    EXPECT_TRUE(otherThreadGotIt);
    EXPECT_TRUE(heldInHandler);
}

#include "Application.h"

#include "WidgetServices.h"
#include "Window.h"

#include <platform/CooperativeLock.h>
#include <platform/Thread.h>
#include <platform/UnhandledException.h>

#include <QAbstractEventDispatcher>
#include <QThread>

namespace platform {

namespace {
int s_paintDepth = 0; // main thread only
} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv)
{
    CooperativeLock::lock();
    installWidgetServices();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance(thread());
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &Application::releaseWhileBlocked,
            Qt::DirectConnection);
    connect(dispatcher, &QAbstractEventDispatcher::awake, this, &Application::retakeAfterBlocked,
            Qt::DirectConnection);
}

Application::~Application()
{
    retakeAfterBlocked();
    Thread::KillAllAndWait(); // no run may outlive the application object
    CooperativeLock::releaseAll();
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    // Only the main thread takes the lock here: other threads with event loops belong to Qt, not to the
    // system's code, and a worker that sends itself an event already holds it.
    const bool mainThread = QThread::currentThread() == thread();
    if (mainThread) {
        retakeAfterBlocked(); // a dispatcher may deliver events after aboutToBlock without an awake first
        CooperativeLock::lock();
    }
    const bool paint = mainThread && event->type() == QEvent::Paint;
    if (paint)
        ++s_paintDepth;
    bool result = false;
    try {
        result = QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledException(std::current_exception());
    }
    if (paint)
        --s_paintDepth;
    if (mainThread)
        CooperativeLock::unlock();
    return result;
}

bool Application::event(QEvent *event)
{
    if (event->type() == QEvent::Quit && !Window::quitAgreed()) {
        Window::quitApplication(); // its own quit comes back here, agreed
        return true;
    }
    return QApplication::event(event);
}

bool Application::isPainting()
{
    return s_paintDepth > 0;
}

int Application::exec()
{
    CooperativeLock::Unlocked betweenEvents;
    return QApplication::exec();
}

void Application::releaseWhileBlocked()
{
    // aboutToBlock may come twice without a wake-up in between: keep the first count.
    if (m_depthWhileBlocked == 0)
        m_depthWhileBlocked = CooperativeLock::releaseAll();
}

void Application::retakeAfterBlocked()
{
    const int depth = m_depthWhileBlocked;
    m_depthWhileBlocked = 0;
    CooperativeLock::reacquire(depth);
}

} // namespace platform

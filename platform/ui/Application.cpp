#include "Application.h"

#include "WidgetServices.h"
#include "Window.h"

#include <platform/CooperativeLock.h>
#include <platform/Thread.h>
#include <platform/UnhandledException.h>

#include <QAbstractEventDispatcher>
#if QT_CONFIG(sessionmanager)
#include <QSessionManager>
#endif
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cerrno>
#include <cstring>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
int s_paintDepth = 0; // main thread only
std::atomic<int> s_terminationFd{-1}; // the write end the SIGTERM handler tells the event loop through

extern "C" void onTermination(int)
{
    // Only async-signal-safe calls here: the event loop does the rest.
    const int saved = errno;
    const int fd = s_terminationFd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = saved;
}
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
#if QT_CONFIG(sessionmanager)
    connect(this, &QGuiApplication::commitDataRequest, this, &Application::commitSession, Qt::DirectConnection);
#endif
    catchTermination();
}

Application::~Application()
{
    if (m_terminationFds[0] >= 0) {
        ::sigaction(SIGTERM, &m_formerTermination, nullptr);
        s_terminationFd.store(-1);
        ::close(m_terminationFds[0]);
        ::close(m_terminationFds[1]);
    }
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
        // Its own quit comes back here, agreed.
        if (Window::sessionEndAgreed() || Window::quittingWithoutAsking())
            Window::quitWithoutAsking();
        else
            Window::quitApplication();
        return true;
    }
    return QApplication::event(event);
}

void Application::catchTermination()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_terminationFds) != 0) {
        m_terminationFds[0] = m_terminationFds[1] = -1;
        qWarning("Application: no socket pair for SIGTERM (%s); it ends the application at once", strerror(errno));
        return;
    }
    auto *notifier = new QSocketNotifier(qintptr(m_terminationFds[1]), QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &Application::terminationArrived);
    s_terminationFd.store(m_terminationFds[0]);
    struct sigaction action {};
    action.sa_handler = onTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &m_formerTermination);
}

void Application::terminationArrived()
{
    char bytes[64];
    while (::read(m_terminationFds[1], bytes, sizeof bytes) > 0) {
    }
    Window::quitWithoutAsking();
}

#if QT_CONFIG(sessionmanager)
void Application::commitSession(QSessionManager &manager)
{
    // allowsInteraction() asks the session manager for the right to ask, and waits for it.
    const bool mayAsk = manager.allowsInteraction();
    if (!Window::agreeToEndSession(mayAsk))
        manager.cancel();
    if (mayAsk)
        manager.release();
}
#endif

bool Application::isPainting()
{
    return s_paintDepth > 0;
}

int Application::exec()
{
    // A SIGTERM during the start-up (a box's loop, where no quit ends the application) quits now.
    if (Window::quittingWithoutAsking())
        QTimer::singleShot(0, instance(), [] { Window::quitWithoutAsking(); });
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

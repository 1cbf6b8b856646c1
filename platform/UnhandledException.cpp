/*
 * Passes an exception to the installed handler, or to standard error when there is none.
 * reportUnhandledException() picks the thread, deliver() calls the handler under the cooperative
 * lock, and describeException() turns the exception into text. From a thread other than the
 * application's, delivery is queued to the event loop and the reporter goes on without it.
 */
#include "UnhandledException.h"

#include "CooperativeLock.h"
#include "RuntimeException.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <cstdio>
#include <typeinfo>

namespace platform {

namespace {

// Touched on the main thread only (set there, and the handler is only called there).
UnhandledExceptionHandler &installedHandler()
{
    static UnhandledExceptionHandler handler;
    return handler;
}

void writeToStandardError(const QString &text)
{
    std::fprintf(stderr, "Unhandled exception: %s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

void deliver(std::exception_ptr exception)
{
    CooperativeLock::Locked hold;
    try {
        const UnhandledExceptionHandler handler = installedHandler(); // a copy: the handler may replace itself
        if (handler)
            handler(exception);
        else
            writeToStandardError(describeException(exception));
    } catch (...) {
        // The handler's own exception ends here and is not reported again, so a handler that
        // always throws cannot set off an endless chain of reports.
        writeToStandardError(QStringLiteral("in the unhandled-exception handler: ")
                             + describeException(std::current_exception()));
    }
}

} // namespace

void setUnhandledExceptionHandler(UnhandledExceptionHandler handler)
{
    installedHandler() = std::move(handler);
}

void reportUnhandledException(std::exception_ptr exception)
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) {
        deliver(exception);
        return;
    }
    // The lambda holds its own exception_ptr, which keeps the exception object alive after the
    // reporting thread has left its catch block.
    QMetaObject::invokeMethod(app, [exception] { deliver(exception); }, Qt::QueuedConnection);
}

QString describeException(std::exception_ptr exception)
{
    // std::rethrow_exception requires a non-null pointer, so null is answered first.
    if (!exception)
        return QStringLiteral("(no exception)");
    try {
        // An exception_ptr gives no direct access to what it holds; rethrowing lets the catch
        // clauses choose by type.
        std::rethrow_exception(exception);
    } catch (const RuntimeException &e) {
        QString text = e.className() + QStringLiteral(": ") + e.message();
        if (e.errorNumber() != 0)
            text += QStringLiteral(" (error %1)").arg(e.errorNumber());
        if (!e.trace().isEmpty())
            text += e.trace();
        return text;
    } catch (const std::exception &e) {
        return QString::fromLatin1(typeid(e).name()) + QStringLiteral(": ") + QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("unknown exception");
    }
}

} // namespace platform

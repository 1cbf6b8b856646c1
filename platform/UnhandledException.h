#pragma once

#include <exception>
#include <functional>

class QString;

// The crash-report seam: where an exception that nothing handled ends up, from an event handler on the
// main thread (caught by platform::Application::notify) or from a worker's run (caught at the top of
// platform::Thread). The application installs the crash reporter here; until then the default handler
// writes the exception to standard error.
namespace platform {

using UnhandledExceptionHandler = std::function<void(std::exception_ptr)>;

// Replaces the handler; an empty function restores the default. Call on the main thread.
void setUnhandledExceptionHandler(UnhandledExceptionHandler handler);

// Hands the exception to the handler, always on the main thread: called there, at once; called on any
// other thread, queued to the main thread's event loop (the caller does not wait). Without an
// application object the handler runs on the calling thread. The handler runs holding the cooperative
// lock; an exception it throws itself is written to standard error and dropped.
void reportUnhandledException(std::exception_ptr exception);

// "ClassName: message" for the exception, as the default handler writes it. For a RuntimeException the
// class is its className(), with the error number when not 0 and the trace on the following lines.
QString describeException(std::exception_ptr exception);

} // namespace platform

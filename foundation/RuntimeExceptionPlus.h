#pragma once

#include <QString>

namespace platform {
class RuntimeException;
}

// Error context and the in-memory debug log that the crash report shows.
//
// The trace text lives inside the exception object itself, so nothing outlives the exception.
// The debug log keeps the newest entries only; it is shared by the main thread and workers and
// guards itself with a small mutex, so it is also safe from code running outside the cooperative lock.
// Callers must never log secrets (passwords, cookies): the log goes into crash reports.
namespace RuntimeExceptionPlus {

// Most entries GetDebugLog returns; older ones are dropped.
constexpr int kDebugLogCapacity = 201;

// Appends a line end and `context` ("Class.Method[: detail]") to the exception's trace and rethrows
// the same object with its dynamic type intact. Call it from the handler that caught `ex`:
//     catch (platform::RuntimeException &e) { RuntimeExceptionPlus::Cascade(e, "Preferences.Load"); }
[[noreturn]] void Cascade(platform::RuntimeException &ex, const QString &context);

// The exception's trace; empty when it was never cascaded.
QString stackTrace(const platform::RuntimeException &ex);
// Replaces the exception's trace.
void stackTrace(platform::RuntimeException &ex, const QString &text);

// Writes `text` unchanged to standard error and keeps it in memory, newest first.
void DebugLog(const QString &text);
// The kept entries, newest first, joined by the line end (none after the last).
QString GetDebugLog();
// Forgets the kept entries (tests, and a crash report that has shown them).
void ClearDebugLog();

// Hears every new entry (UTF-8, no line end) while the log's lock is held, so entries reach it one at a
// time and in order. The crash signal handler's copy of the newest entries is kept this way. Null: none.
using DebugLogListener = void (*)(const char *utf8, int length);
void setDebugLogListener(DebugLogListener listener);

} // namespace RuntimeExceptionPlus

#include "RuntimeExceptionPlus.h"

#include <platform/RuntimeException.h>
#include <platform/text.h>

#include <QStringList>

#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>

namespace RuntimeExceptionPlus {

namespace {

std::mutex s_logMutex;
std::deque<QString> s_debugLog; // newest first, at most kDebugLogCapacity entries
DebugLogListener s_listener = nullptr;

// Rethrows `ex` when it is the exception being handled right now, so the original object (and its
// dynamic type) travels on; returns when it is not.
void rethrowIfCurrent(platform::RuntimeException &ex)
{
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return;
    try {
        std::rethrow_exception(current);
    } catch (platform::RuntimeException &handled) {
        if (&handled == &ex)
            throw;
    } catch (...) {
    }
}

// Called outside the handler of `ex`: throw a copy of its most derived family type, so catch sites
// that test the class still see the right one.
template <typename T, typename... Rest>
[[noreturn]] void throwCopy(platform::RuntimeException &ex)
{
    if (auto *typed = dynamic_cast<T *>(&ex))
        throw *typed;
    if constexpr (sizeof...(Rest) > 0)
        throwCopy<Rest...>(ex);
    else
        throw ex;
}

} // namespace

void Cascade(platform::RuntimeException &ex, const QString &context)
{
    ex.setTrace(ex.trace() + platform::EndOfLine() + context);
    rethrowIfCurrent(ex);
    throwCopy<platform::NilObjectException, platform::OutOfBoundsException,
              platform::UnsupportedFormatException, platform::IOException,
              platform::InvalidArgumentException, platform::XmlException, platform::RegExException>(ex);
}

QString stackTrace(const platform::RuntimeException &ex)
{
    return ex.trace();
}

void stackTrace(platform::RuntimeException &ex, const QString &text)
{
    ex.setTrace(text);
}

void DebugLog(const QString &text)
{
    const QByteArray line = text.toUtf8();
    std::lock_guard lock(s_logMutex);
    std::fprintf(stderr, "%s\n", line.constData());
    if (s_listener)
        s_listener(line.constData(), static_cast<int>(line.size()));
    s_debugLog.push_front(text);
    while (s_debugLog.size() > static_cast<std::size_t>(kDebugLogCapacity))
        s_debugLog.pop_back();
}

QString GetDebugLog()
{
    std::lock_guard lock(s_logMutex);
    QStringList entries;
    entries.reserve(static_cast<qsizetype>(s_debugLog.size()));
    for (const QString &entry : s_debugLog)
        entries.append(entry);
    return entries.join(platform::EndOfLine());
}

void setDebugLogListener(DebugLogListener listener)
{
    std::lock_guard lock(s_logMutex);
    s_listener = listener;
}

void ClearDebugLog()
{
    std::lock_guard lock(s_logMutex);
    s_debugLog.clear();
}

} // namespace RuntimeExceptionPlus

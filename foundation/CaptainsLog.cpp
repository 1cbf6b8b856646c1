#include "CaptainsLog.h"

#include "icLog.h"

#include <mutex>

namespace CaptainsLog {

namespace {

std::mutex s_mutex;
QStringList s_log;
icLog *s_logger = nullptr;

} // namespace

void Add(const QString &text)
{
    icLog *receiver = nullptr;
    {
        std::lock_guard lock(s_mutex);
        s_log.append(text);
        receiver = s_logger;
    }
    // Called outside the mutex so that a receiver may itself add or read lines.
    if (receiver)
        receiver->LogLine(text);
}

void setLogger(icLog *logger)
{
    std::lock_guard lock(s_mutex);
    s_logger = logger;
}

icLog *logger()
{
    std::lock_guard lock(s_mutex);
    return s_logger;
}

QStringList lines()
{
    std::lock_guard lock(s_mutex);
    return s_log;
}

} // namespace CaptainsLog

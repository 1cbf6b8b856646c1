/*
 * Counts sixtieths of a second on a monotonic clock, unless a replacement source is installed,
 * which then answers instead.
 */
#include "Ticks.h"

#include <QElapsedTimer>

namespace platform {

namespace {

std::function<int()> s_source; // main thread only

QElapsedTimer &clock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return timer;
}

} // namespace

int Ticks()
{
    if (s_source)
        return s_source();
    // Multiplying before dividing keeps the fraction until the end: 50 ms gives 3000 / 1000 = 3
    // ticks.
    return static_cast<int>(clock().elapsed() * 60 / 1000);
}

void setTickSource(std::function<int()> source)
{
    s_source = std::move(source);
}

DrivenTicks::DrivenTicks(int start) : m_now(start)
{
    setTickSource([this] { return m_now; });
}

DrivenTicks::~DrivenTicks()
{
    setTickSource({});
}

} // namespace platform

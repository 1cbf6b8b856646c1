#pragma once

#include <functional>

namespace platform {

// The framework's tick counter: sixtieths of a second since the process started, from a monotonic clock.
int Ticks();

// Replaces the clock, so that a test drives double clicks and typing bursts tick by tick; an empty
// function brings the clock back.
void setTickSource(std::function<int()> source);

// A test's tick counter: installed while it lives, starting at `start`; advance() moves it on.
class DrivenTicks final
{
public:
    explicit DrivenTicks(int start = 1000);
    ~DrivenTicks();
    DrivenTicks(const DrivenTicks &) = delete;
    DrivenTicks &operator=(const DrivenTicks &) = delete;

    void advance(int ticks) { m_now += ticks; }
    int now() const { return m_now; }

private:
    int m_now;
};

} // namespace platform

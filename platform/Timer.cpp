/*
 * Changes of mode or period go through restart(), which begins the QTimer's count afresh; its
 * timeout reaches Action() through fire().
 */
#include "Timer.h"

namespace platform {

Timer::Timer(QObject *parent) : QObject(parent)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
    restart();
}

Timer::~Timer() = default;

void Timer::setMode(int mode)
{
    m_mode = mode;
    restart();
}

void Timer::setPeriod(int milliseconds)
{
    m_period = qMax(0, milliseconds);
    restart();
}

void Timer::Reset()
{
    restart();
}

void Timer::fire()
{
    if (m_mode == ModeOff)
        return;
    // Turned off before Action() runs, so a handler that sets the mode again starts a new count
    // that nothing here cancels.
    if (m_mode == ModeSingle) {
        m_mode = ModeOff;
        m_timer.stop();
    }
    Action();
}

void Timer::Action()
{
    if (onAction)
        onAction(*this);
}

void Timer::restart()
{
    if (m_mode == ModeOff) {
        m_timer.stop();
        return;
    }
    m_timer.setSingleShot(m_mode == ModeSingle);
    m_timer.start(m_period);
}

} // namespace platform

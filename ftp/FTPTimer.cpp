/*
 * Runs a countdown on the Qt event loop: Start sets the period, doReset repeats it, and expiry
 * reaches elapsed, which calls the target if still linked and logs what it throws.
 */
#include "FTPTimer.h"

#include "FTPModule.h"

#include <platform/RuntimeException.h>

#include <cmath>

FTPTimer::FTPTimer(FTPTimeoutTarget *socket, QObject *parent) : QObject(parent), m_socket(socket)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FTPTimer::elapsed);
}

FTPTimer::~FTPTimer()
{
    m_socket = nullptr;
}

void FTPTimer::Start(double seconds)
{
    m_timer.stop();
    // Rounded to whole milliseconds: 1.5 seconds gives 1500.
    m_timer.setInterval(static_cast<int>(std::lround(seconds * 1000.0)));
    m_timer.start();
}

void FTPTimer::Stop() { m_timer.stop(); }

void FTPTimer::doReset()
{
    // The interval outlives Stop, so this also sets a stopped timer running again.
    m_timer.stop();
    m_timer.start();
}

void FTPTimer::elapsed()
{
    m_timer.stop();
    if (!m_socket)
        return;
    // A failing time-out handler must not end the program from a timer; it is logged and dropped.
    try {
        m_socket->TimesUp();
    } catch (const platform::RuntimeException &e) {
        FTPModule::Log(QStringLiteral("FTPTimer: TimesUp failed: ") + e.message());
    } catch (const std::exception &e) {
        FTPModule::Log(QStringLiteral("FTPTimer: TimesUp failed: ") + QString::fromUtf8(e.what()));
    }
}

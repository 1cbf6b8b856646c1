#include "TimeOutSecure.h"

#include "TimeOutSecureSocket.h"

#include <utility>

TimeOutSecure::TimeOutSecure(TimeOutSecureSocket *socket, int periodMs)
    : QObject(socket)
    , MySock(socket)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TimeOutSecure::Event_Action);
    m_timer.start(periodMs);
}

TimeOutSecure::~TimeOutSecure()
{
    disarm();
}

void TimeOutSecure::disarm()
{
    MySock = nullptr;
    m_timer.stop();
}

void TimeOutSecure::Event_Action()
{
    // The socket's handlers may arm a new timer and drop this one: touch nothing after the calls.
    if (TimeOutSecureSocket *socket = std::exchange(MySock, nullptr)) {
        socket->Disconnect();
        socket->mTimeOut();
    }
}

#include "TimeOut.h"

#include "TimeOutSocket.h"

#include <utility>

TimeOut::TimeOut(TimeOutSocket *socket, int periodMs)
    : QObject(socket)
    , MySock(socket)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &TimeOut::Event_Action);
    m_timer.start(periodMs);
}

TimeOut::~TimeOut()
{
    disarm();
}

void TimeOut::disarm()
{
    MySock = nullptr;
    m_timer.stop();
}

void TimeOut::Event_Action()
{
    // The socket's handlers may arm a new timer and drop this one: touch nothing after the calls.
    if (TimeOutSocket *socket = std::exchange(MySock, nullptr)) {
        socket->Disconnect();
        socket->mTimeOut();
    }
}

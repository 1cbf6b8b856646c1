#pragma once

#include <QObject>
#include <QTimer>

#include <utility>

// The one-shot connect timer of a time-out socket; TimeOut (for TimeOutSocket) and TimeOutSecure (for
// TimeOutSecureSocket) are its two names. A child of its socket: the socket drops it when the connection
// is made or fails, or when a new Get arms another; a dropped timer never fires.
template <class Socket>
class TimeOutTimer : public QObject
{
public:
    TimeOutTimer(Socket *socket, int periodMs)
        : QObject(socket)
        , MySock(socket)
    {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &TimeOutTimer::Event_Action);
        m_timer.start(periodMs);
    }
    ~TimeOutTimer() override { disarm(); }
    TimeOutTimer(const TimeOutTimer &) = delete;
    TimeOutTimer &operator=(const TimeOutTimer &) = delete;

    // Switch off for good and forget the socket.
    void disarm()
    {
        MySock = nullptr;
        m_timer.stop();
    }

    Socket *MySock = nullptr; // the guarded socket until the timer fires or is dropped

private:
    void Event_Action()
    {
        // The socket's handlers may arm a new timer and drop this one: touch nothing after the calls.
        if (Socket *socket = std::exchange(MySock, nullptr)) {
            socket->Disconnect();
            socket->mTimeOut();
        }
    }

    QTimer m_timer;
};

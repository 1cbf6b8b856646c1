#pragma once

#include <QObject>
#include <QTimer>

class TimeOutSecureSocket;

// The one-shot connect timer of a TimeOutSecureSocket. A child of its socket: the socket drops it when the
// connection is made or fails, or when a new Get arms another; a dropped timer never fires.
class TimeOutSecure final : public QObject
{
public:
    TimeOutSecure(TimeOutSecureSocket *socket, int periodMs);
    ~TimeOutSecure() override;

    // Switch off for good and forget the socket.
    void disarm();

    TimeOutSecureSocket *MySock = nullptr; // the guarded socket until the timer fires or is dropped

private:
    void Event_Action();

    QTimer m_timer;
};

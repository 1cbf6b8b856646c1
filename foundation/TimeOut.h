#pragma once

#include <QObject>
#include <QTimer>

class TimeOutSocket;

// The one-shot connect timer of a TimeOutSocket. A child of its socket: the socket drops it when the
// connection is made or fails, or when a new Get arms another; a dropped timer never fires.
class TimeOut final : public QObject
{
public:
    TimeOut(TimeOutSocket *socket, int periodMs);
    ~TimeOut() override;

    // Switch off for good and forget the socket.
    void disarm();

    TimeOutSocket *MySock = nullptr; // the guarded socket until the timer fires or is dropped

private:
    void Event_Action();

    QTimer m_timer;
};

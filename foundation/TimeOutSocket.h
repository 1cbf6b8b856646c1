#pragma once

#include "HTTPSocketZorp.h"

#include <QPointer>

class TimeOut;

// A plain HTTP GET socket whose Get bounds the making of the connection: when the connection is not
// made within the time-out, the socket is disconnected and TimedOut is raised. A server that accepts
// and then goes silent is ended by the idle time-out of the framework socket, also as TimedOut.
class TimeOutSocket : public HTTPSocketZorp
{
    Q_OBJECT

public:
    explicit TimeOutSocket(QObject *parent = nullptr);
    ~TimeOutSocket() override;

    using HTTPSocketZorp::Get;
    // GET `url`; the body goes to `file` (DownloadComplete) or, for a nil file, to PageReceived.
    // A time-out above 0 arms a new timer in place of the last; 0 or less leaves an armed one as it is.
    virtual void Get(const QString &url, const platform::FolderItem &file, int timeOutMs);
    void Get(const QString &url, int timeOutMs) { Get(url, platform::FolderItem(), timeOutMs); }

    // The time-out action; called by the socket's timer.
    virtual void mTimeOut();

signals:
    void timedOut();

protected:
    virtual void TimedOut();

    void Event_Connected() override;
    void Event_Error(int code) override;
    void Event_TimedOut() override;

    void armTimer(int timeOutMs);
    void dropTimer();

private:
    QPointer<TimeOut> MyTimer;
};

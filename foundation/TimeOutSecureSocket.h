#pragma once

#include "HTTPSecureSocketZorp.h"

#include <QPointer>

class TimeOutSecure;

// The secure twin of TimeOutSocket: the URL of each Get chooses between plain HTTP and TLS. When the
// connection is not made within the time-out, the socket is disconnected and TimedOut is raised; a
// server that accepts and then goes silent is ended by the framework socket's idle time-out, also as
// TimedOut.
class TimeOutSecureSocket : public HTTPSecureSocketZorp
{
    Q_OBJECT

public:
    explicit TimeOutSecureSocket(QObject *parent = nullptr);
    ~TimeOutSecureSocket() override;

    using HTTPSecureSocketZorp::Get;
    // GET `url` over TLS on default port 443 when it begins "https://" (any case), else plain HTTP on
    // port 80. The body goes to `file` (DownloadComplete) or, for a nil file, to PageReceived.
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
    QPointer<TimeOutSecure> MyTimer;
};

#pragma once

#include "HTTPSecureSocketZorp.h"
#include "HTTPSocketZorp.h"

#include <QPointer>

#include <type_traits>

// The one implementation of the time-out sockets, TimeOutSocket (over HTTPSocketZorp) and
// TimeOutSecureSocket (over HTTPSecureSocketZorp, which also picks plain HTTP or TLS from each URL).
// Get bounds the making of the connection: when it is not made within the time-out, the socket is
// disconnected and TimedOut is raised. A server that accepts and then goes silent is ended by the
// framework socket's idle time-out, also as TimedOut.
//
// `Self` is the socket class, `Timer` its timer class (TimeOut, TimeOutSecure).
template <class Self, class Zorp, class Timer>
class TimeOutSocketBase : public Zorp
{
public:
    using Zorp::Zorp;
    ~TimeOutSocketBase() override { dropTimer(); }

    using Zorp::Get;
    // GET `url`; the body goes to `file` (DownloadComplete) or, for a nil file, to PageReceived.
    // A time-out above 0 arms a new timer in place of the last; 0 or less leaves an armed one as it is.
    virtual void Get(const QString &url, const platform::FolderItem &file, int timeOutMs)
    {
        armTimer(timeOutMs);
        if constexpr (std::is_base_of_v<HTTPSecureSocketZorp, Zorp>) {
            if (url.left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0) {
                this->SetDefaultPort(443);
                this->SetSecure(true);
                this->SetConnectionType(1);
            } else {
                this->SetConnectionType(0);
                this->SetSecure(false);
                this->SetPort(80);
                this->SetDefaultPort(80);
            }
        }
        if (file.isNull())
            Zorp::Get(url);
        else
            Zorp::Get(url, file);
    }
    void Get(const QString &url, int timeOutMs) { Get(url, platform::FolderItem(), timeOutMs); }

    // The time-out action; called by the socket's timer.
    virtual void mTimeOut()
    {
        if (this->WillBeDestroyed)
            return;
        this->Disconnect();
        TimedOut();
    }

protected:
    // Raised on a time-out; by default the socket class emits its signal timedOut().
    virtual void TimedOut() = 0;

    void Event_Connected() override
    {
        dropTimer();
        Zorp::Event_Connected();
    }
    void Event_Error(int code) override
    {
        dropTimer();
        Zorp::Event_Error(code);
    }
    void Event_TimedOut() override
    {
        // The framework socket gave up on a silent server or connection.
        dropTimer();
        mTimeOut();
    }

    void armTimer(int timeOutMs)
    {
        if (timeOutMs <= 0)
            return;
        dropTimer();
        MyTimer = new Timer(static_cast<Self *>(this), timeOutMs);
    }
    void dropTimer()
    {
        if (!MyTimer)
            return;
        // It may be the timer whose firing is being handled: switch it off now, free it later.
        MyTimer->disarm();
        MyTimer->deleteLater();
        MyTimer = nullptr;
    }

private:
    QPointer<Timer> MyTimer;
};

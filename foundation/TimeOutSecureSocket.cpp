/*
 * Puts a deadline on making the connection: Get arms a one-shot timer before it sends the request,
 * and a connection, an error or destruction drops it. If the timer fires first, mTimeOut
 * disconnects and TimedOut emits the signal. The framework socket's own time-out ends in mTimeOut
 * too.
 */
#include "TimeOutSecureSocket.h"

#include "TimeOutSecure.h"

TimeOutSecureSocket::TimeOutSecureSocket(QObject *parent)
    : HTTPSecureSocketZorp(parent)
{
}

TimeOutSecureSocket::~TimeOutSecureSocket()
{
    dropTimer();
}

void TimeOutSecureSocket::Get(const QString &url, const platform::FolderItem &file, int timeOutMs)
{
    armTimer(timeOutMs);
    if (url.left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0) {
        SetDefaultPort(443);
        SetSecure(true);
        SetConnectionType(1);
    } else {
        SetConnectionType(0);
        SetSecure(false);
        SetPort(80);
        SetDefaultPort(80);
    }
    if (file.isNull())
        HTTPSecureSocketZorp::Get(url);
    else
        HTTPSecureSocketZorp::Get(url, file);
}

void TimeOutSecureSocket::mTimeOut()
{
    if (WillBeDestroyed)
        return;
    // The timer has already disconnected when it calls here; Event_TimedOut has not.
    Disconnect();
    TimedOut();
}

void TimeOutSecureSocket::TimedOut()
{
    emit timedOut();
}

void TimeOutSecureSocket::Event_Connected()
{
    // Dropped first, so that a timer armed by a Get inside the base handler survives.
    dropTimer();
    HTTPSecureSocketZorp::Event_Connected();
}

void TimeOutSecureSocket::Event_Error(int code)
{
    dropTimer();
    HTTPSecureSocketZorp::Event_Error(code);
}

void TimeOutSecureSocket::Event_TimedOut()
{
    // The framework socket gave up on a silent server or connection.
    dropTimer();
    mTimeOut();
}

void TimeOutSecureSocket::armTimer(int timeOutMs)
{
    if (timeOutMs <= 0)
        return;
    dropTimer();
    MyTimer = new TimeOutSecure(this, timeOutMs);
}

void TimeOutSecureSocket::dropTimer()
{
    if (!MyTimer)
        return;
    // It may be the timer whose firing is being handled: switch it off now, free it later.
    MyTimer->disarm();
    MyTimer->deleteLater();
    MyTimer = nullptr;
}

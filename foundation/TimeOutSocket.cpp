#include "TimeOutSocket.h"

#include "TimeOut.h"

TimeOutSocket::TimeOutSocket(QObject *parent)
    : HTTPSocketZorp(parent)
{
}

TimeOutSocket::~TimeOutSocket()
{
    dropTimer();
}

void TimeOutSocket::Get(const QString &url, const platform::FolderItem &file, int timeOutMs)
{
    armTimer(timeOutMs);
    if (file.isNull())
        HTTPSocketZorp::Get(url);
    else
        HTTPSocketZorp::Get(url, file);
}

void TimeOutSocket::mTimeOut()
{
    if (WillBeDestroyed)
        return;
    Disconnect();
    TimedOut();
}

void TimeOutSocket::TimedOut()
{
    emit timedOut();
}

void TimeOutSocket::Event_Connected()
{
    dropTimer();
    HTTPSocketZorp::Event_Connected();
}

void TimeOutSocket::Event_Error(int code)
{
    dropTimer();
    HTTPSocketZorp::Event_Error(code);
}

void TimeOutSocket::Event_TimedOut()
{
    // The framework socket gave up on a silent server or connection.
    dropTimer();
    mTimeOut();
}

void TimeOutSocket::armTimer(int timeOutMs)
{
    if (timeOutMs <= 0)
        return;
    dropTimer();
    MyTimer = new TimeOut(this, timeOutMs);
}

void TimeOutSocket::dropTimer()
{
    if (!MyTimer)
        return;
    // It may be the timer whose firing is being handled: switch it off now, free it later.
    MyTimer->disarm();
    MyTimer->deleteLater();
    MyTimer = nullptr;
}

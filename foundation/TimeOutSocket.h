#pragma once

#include "TimeOut.h"
#include "TimeOutSocketBase.h"

// A plain HTTP GET socket whose Get bounds the making of the connection (TimeOutSocketBase).
class TimeOutSocket : public TimeOutSocketBase<TimeOutSocket, HTTPSocketZorp, TimeOut>
{
    Q_OBJECT

public:
    using TimeOutSocketBase::TimeOutSocketBase;

signals:
    void timedOut();

protected:
    void TimedOut() override { emit timedOut(); }
};

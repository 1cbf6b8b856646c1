#pragma once

#include "TimeOutSecure.h"
#include "TimeOutSocketBase.h"

// The secure twin of TimeOutSocket: the URL of each Get chooses between plain HTTP on port 80 and TLS
// on default port 443 ("https://" in any case) (TimeOutSocketBase).
class TimeOutSecureSocket : public TimeOutSocketBase<TimeOutSecureSocket, HTTPSecureSocketZorp, TimeOutSecure>
{
    Q_OBJECT

public:
    using TimeOutSocketBase::TimeOutSocketBase;

signals:
    void timedOut();

protected:
    void TimedOut() override { emit timedOut(); }
};

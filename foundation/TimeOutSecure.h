#pragma once

#include "TimeOutTimer.h"

class TimeOutSecureSocket;

// The connect timer of a TimeOutSecureSocket.
class TimeOutSecure final : public TimeOutTimer<TimeOutSecureSocket>
{
public:
    using TimeOutTimer::TimeOutTimer;
};

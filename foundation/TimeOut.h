#pragma once

#include "TimeOutTimer.h"

class TimeOutSocket;

// The connect timer of a TimeOutSocket.
class TimeOut final : public TimeOutTimer<TimeOutSocket>
{
public:
    using TimeOutTimer::TimeOutTimer;
};

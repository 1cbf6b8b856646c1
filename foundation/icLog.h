#pragma once

#include <QString>

// Receiver of CaptainsLog's lines.
class icLog
{
public:
    virtual ~icLog() = default;

    virtual void LogLine(const QString &line) = 0;
};

#pragma once

#include <QString>
#include <QVariant>

// Like messenger, but answered by a value. Synchronous, on the sender's thread.
class MessageReceiver
{
public:
    virtual ~MessageReceiver() = default;

    virtual QVariant ReceiveMessage(const QString &name, const QVariant &value) = 0;
};

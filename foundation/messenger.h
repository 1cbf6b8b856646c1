#pragma once

#include <QString>
#include <QVariant>

// Notification by name and value. A window hands itself as a messenger to a worker, socket, timer
// or control, which later calls SendMessage. The call is synchronous and runs on the sender's thread,
// so a receiver called from a worker must not touch widgets. Names are compared ignoring letter case
// (MessageNames::matches); a receiver ignores names it does not know.
class messenger
{
public:
    virtual ~messenger() = default;

    // Returns whether the message was handled; senders do not rely on it.
    virtual bool SendMessage(const QString &name, const QVariant &value) = 0;
};

#pragma once

#include <platform/Timer.h>

#include <QString>
#include <QVariant>

#include <memory>
#include <utility>
#include <vector>

// One message of the editor's message centre: Info entries by integer key, in the order first added, plus
// the message type and the sender. In the editor both are the sending object itself.
class Message
{
public:
    Message(const void *type, const void *sender) : m_type(type), m_sender(sender) {}

    // Sets the entry, replacing an existing one in its place.
    void addInfo(int key, const QVariant &value);
    // An invalid QVariant (nil) for an absent key; toInt() of it is 0.
    QVariant Info(int key) const;
    int InfoCount() const { return int(m_info.size()); }
    const void *MessageType() const { return m_type; }
    const void *Sender() const { return m_sender; }
    // "Type: " and the type's address, then one "key: value" line per entry; lines end with a line feed.
    QString ToString() const;

private:
    const void *m_type;
    const void *m_sender;
    std::vector<std::pair<int, QVariant>> m_info;
};

using MessagePtr = std::shared_ptr<Message>;

class iMessageReceiver
{
public:
    virtual ~iMessageReceiver() = default;
    virtual void receiveMessage(Message &message) = 0;
};

// The deferred-delivery queue: a timer that hands out one message per tick, oldest first, and turns
// itself off when the queue is empty.
class MessageQueue : public platform::Timer
{
public:
    explicit MessageQueue(QObject *parent = nullptr);
    void addMessage(MessagePtr message);
    int pendingCount() const { return int(m_queue.size()); }

protected:
    void Action() override;

private:
    std::vector<MessagePtr> m_queue;
};

// The process-wide registry of receivers by message type (main thread only). Immediate delivery runs the
// receivers inside sendMessage; queued delivery goes through the 50 ms MessageQueue.
namespace MessageCenter {

void registerForMessage(iMessageReceiver *receiver, const void *type);
void unregisterForMessage(iMessageReceiver *receiver, const void *type);
void unregisterReceiver(iMessageReceiver *receiver);
// Receivers run in registration order on a snapshot of the type's set; an exception ends the delivery
// and reaches the caller.
void sendMessage(const MessagePtr &message);
// Dropped when nobody ever registered or the message is null; the queue is made on first use.
void queueMessage(MessagePtr message);

// The queue timer, null until the first accepted queueMessage (tests drive it with fire()).
MessageQueue *queue();
// Whether any receiver is registered for the type.
bool hasReceivers(const void *type);

} // namespace MessageCenter

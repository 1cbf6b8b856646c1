/*
 * Hands messages to receivers registered by message type, either at once through sendMessage or
 * later through a timer queue whose tick ends in the same sendMessage. Registry, flag and queue
 * share one State object and no lock guards it, so calls must stay on one thread. The type is
 * looked up at delivery, so a queued message reaches the receivers registered when its tick comes.
 */
#include "MessageCenter.h"

#include <QCoreApplication>
#include <QPointer>

#include <algorithm>

void Message::addInfo(int key, const QVariant &value)
{
    for (auto &entry : m_info) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_info.emplace_back(key, value);
}

QVariant Message::Info(int key) const
{
    for (const auto &entry : m_info) {
        if (entry.first == key)
            return entry.second;
    }
    return {};
}

QString Message::ToString() const
{
    QString text = QStringLiteral("Type: 0x%1\n").arg(quintptr(m_type), 0, 16);
    for (const auto &[key, value] : m_info)
        text += QStringLiteral("%1: %2\n").arg(key).arg(value.toString());
    return text;
}

MessageQueue::MessageQueue(QObject *parent)
    : Timer(parent)
{
    setMode(ModeMultiple);
    setPeriod(50);
}

void MessageQueue::addMessage(MessagePtr message)
{
    m_queue.push_back(std::move(message));
    // Action turns the timer off with the last message, so the next one has to turn it on again; a
    // message added while others wait leaves the running timer alone.
    if (Mode() == ModeOff)
        setMode(ModeMultiple);
}

void MessageQueue::Action()
{
    if (m_queue.empty())
        return;
    // Taken out before delivery: a receiver may queue more messages meanwhile, and a throwing one
    // does not get this message again.
    MessagePtr message = std::move(m_queue.front());
    m_queue.erase(m_queue.begin());
    if (m_queue.empty())
        setMode(ModeOff);
    // Turned off before delivering: a receiver that throws leaves the timer in the state an empty queue
    // needs, and one that queues again turns it back on.
    MessageCenter::sendMessage(message);
}

namespace MessageCenter {
namespace {

struct Registration
{
    const void *type;
    std::vector<iMessageReceiver *> receivers;
};

struct State
{
    // Stays set after the last receiver has left: queueMessage still accepts messages then, and
    // sendMessage finds no registration for them.
    bool everRegistered = false;
    std::vector<Registration> registry;
    QPointer<MessageQueue> queue; // owned by the application object, so it goes before the event loop does
};

State &state()
{
    static State s;
    return s;
}

// The result points into the registry vector, so it is good only until an entry is added or erased
// there.
Registration *find(const void *type)
{
    auto &registry = state().registry;
    const auto it = std::find_if(registry.begin(), registry.end(), [type](const Registration &r) { return r.type == type; });
    return it == registry.end() ? nullptr : &*it;
}

// Keeps the rule that a stored registration has at least one receiver, which lets hasReceivers
// answer by find alone.
void dropEmpty()
{
    auto &registry = state().registry;
    registry.erase(std::remove_if(registry.begin(), registry.end(), [](const Registration &r) { return r.receivers.empty(); }),
                   registry.end());
}

} // namespace

void registerForMessage(iMessageReceiver *receiver, const void *type)
{
    if (!receiver)
        return;
    state().everRegistered = true;
    Registration *r = find(type);
    if (!r) {
        state().registry.push_back({type, {}});
        r = &state().registry.back();
    }
    // A receiver registered twice for a type still gets a message once.
    if (std::find(r->receivers.begin(), r->receivers.end(), receiver) == r->receivers.end())
        r->receivers.push_back(receiver);
}

void unregisterForMessage(iMessageReceiver *receiver, const void *type)
{
    Registration *r = find(type);
    if (!r)
        return;
    std::erase(r->receivers, receiver);
    dropEmpty();
}

void unregisterReceiver(iMessageReceiver *receiver)
{
    for (auto &r : state().registry)
        std::erase(r.receivers, receiver);
    dropEmpty();
}

void sendMessage(const MessagePtr &message)
{
    if (!message)
        return;
    const Registration *r = find(message->MessageType());
    if (!r)
        return;
    // A snapshot: receivers added or removed during the delivery do not change it.
    const std::vector<iMessageReceiver *> receivers = r->receivers;
    for (iMessageReceiver *receiver : receivers)
        receiver->receiveMessage(*message);
}

void queueMessage(MessagePtr message)
{
    if (!state().everRegistered || !message)
        return;
    if (!state().queue)
        state().queue = new MessageQueue(QCoreApplication::instance());
    state().queue->addMessage(std::move(message));
}

MessageQueue *queue() { return state().queue.data(); }

bool hasReceivers(const void *type) { return find(type) != nullptr; }

} // namespace MessageCenter

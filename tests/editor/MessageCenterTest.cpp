/*
 * Checks how MessageCenter hands messages to registered receivers, either at once through
 * sendMessage or one per timer tick through its queue. Messages are matched to receivers by a type
 * pointer, for which the fixture uses the addresses of its own two integers. Each recorder notes
 * the kind found under info 1 and can then run a hook, which lets a test change registrations,
 * answer or queue more while a delivery is under way. Registry and queue are static, so each test
 * has to leave them empty.
 */
#include <editor/model/MessageCenter.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Recorder : iMessageReceiver
{
    std::vector<int> kinds;
    // Runs after the kind is recorded, so a delivery counts even if the hook unregisters its
    // receiver.
    std::function<void(Message &)> extra;
    void receiveMessage(Message &m) override
    {
        kinds.push_back(m.Info(1).toInt());
        if (extra)
            extra(m);
    }
};

MessagePtr make(const void *type, int kind)
{
    // The same pointer serves for both constructor arguments, so the sender is also the type
    // receivers register for.
    auto m = std::make_shared<Message>(type, type);
    m->addInfo(1, kind);
    return m;
}

// Each test uses its own sender object as the type and unregisters everything it registered.
struct MessageCenterTest : ::testing::Test
{
    int senderA = 0;
    int senderB = 0;
    Recorder r1;
    Recorder r2;
    void TearDown() override
    {
        // The static registry would otherwise keep pointing at recorders that die with the
        // fixture.
        MessageCenter::unregisterReceiver(&r1);
        MessageCenter::unregisterReceiver(&r2);
    }
};

} // namespace

TEST_F(MessageCenterTest, ImmediateDeliveryAndRegistrySnapshot)
{
    MessageCenter::registerForMessage(&r1, &senderA);
    MessageCenter::registerForMessage(&r1, &senderA); // twice: still one delivery
    MessageCenter::sendMessage(make(&senderA, 1));
    EXPECT_EQ(r1.kinds, std::vector<int>{1});

    // Registered during a delivery: only later messages; unregistering itself finishes normally.
    r1.extra = [&](Message &) {
        MessageCenter::registerForMessage(&r2, &senderA);
        MessageCenter::unregisterForMessage(&r1, &senderA);
    };
    MessageCenter::sendMessage(make(&senderA, 2));
    EXPECT_EQ(r1.kinds, (std::vector<int>{1, 2}));
    EXPECT_TRUE(r2.kinds.empty());
    // The changes made during message 2 apply from here: r1 has left and r2 gets its first
    // message.
    MessageCenter::sendMessage(make(&senderA, 3));
    EXPECT_EQ(r1.kinds, (std::vector<int>{1, 2}));
    EXPECT_EQ(r2.kinds, std::vector<int>{3});
    MessageCenter::unregisterForMessage(&r2, &senderA);
    EXPECT_FALSE(MessageCenter::hasReceivers(&senderA));
}

TEST_F(MessageCenterTest, UnregisterReceiverLeavesOtherReceivers)
{
    MessageCenter::registerForMessage(&r1, &senderA);
    MessageCenter::registerForMessage(&r1, &senderB);
    MessageCenter::registerForMessage(&r2, &senderB);
    // Removes r1 from both types at once, while r2 stays registered for senderB.
    MessageCenter::unregisterReceiver(&r1);
    EXPECT_FALSE(MessageCenter::hasReceivers(&senderA));
    EXPECT_TRUE(MessageCenter::hasReceivers(&senderB));
    MessageCenter::sendMessage(make(&senderB, 7));
    EXPECT_TRUE(r1.kinds.empty());
    EXPECT_EQ(r2.kinds, std::vector<int>{7});
}

TEST_F(MessageCenterTest, InfoEntriesAndReceiverAnswers)
{
    MessageCenter::registerForMessage(&r1, &senderA);
    // Receivers get the sender's own message object, so an entry added during delivery can be read
    // as an answer once sendMessage returns.
    r1.extra = [](Message &m) { m.addInfo(3, 42); };
    auto m = make(&senderA, 2);
    m->addInfo(2, 7);
    // A missing entry reads as an invalid value that converts to 0, so isValid() is what tells it
    // from a stored 0.
    EXPECT_FALSE(m->Info(3).isValid());
    EXPECT_EQ(m->Info(3).toInt(), 0);
    MessageCenter::sendMessage(m);
    EXPECT_EQ(m->Info(3).toInt(), 42);
    EXPECT_EQ(m->InfoCount(), 3);
    EXPECT_TRUE(m->ToString().endsWith(QStringLiteral("1: 2\n2: 7\n3: 42\n")));
}

TEST_F(MessageCenterTest, QueueDeliversOnePerTickOldestFirst)
{
    MessageCenter::registerForMessage(&r1, &senderA);
    MessageCenter::queueMessage(make(&senderA, 1));
    MessageCenter::queueMessage(make(&senderA, 2));
    MessageCenter::queueMessage(make(&senderA, 3));
    MessageQueue *queue = MessageCenter::queue();
    ASSERT_NE(queue, nullptr);
    EXPECT_EQ(queue->Period(), 50);
    // A message queued from inside a queued delivery waits behind those already queued.
    r1.extra = [&](Message &m) {
        // Only kind 1 queues another message. At that moment 2 and 3 are waiting, so 9 comes
        // fourth.
        if (m.Info(1).toInt() == 1)
            MessageCenter::queueMessage(make(&senderA, 9));
    };
    std::vector<int> afterEachTick;
    for (int tick = 0; tick < 4; ++tick) {
        // Each call stands for one timer tick, so no event loop or waiting is needed.
        queue->fire();
        afterEachTick.push_back(int(r1.kinds.size()));
    }
    EXPECT_EQ(r1.kinds, (std::vector<int>{1, 2, 3, 9}));
    EXPECT_EQ(afterEachTick, (std::vector<int>{1, 2, 3, 4}));
    // The timer stops itself once the last message is out.
    EXPECT_EQ(queue->Mode(), platform::Timer::ModeOff);
    queue->fire(); // an empty queue does nothing
    EXPECT_EQ(r1.kinds.size(), 4u);
}

#include <research/scripts/ThreadParseSEResult.h>

#include <platform/MainThread.h>
#include <platform/RuntimeException.h>

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <atomic>

namespace {

std::shared_ptr<QKeywords> query(const char *keyword)
{
    auto q = std::make_shared<QKeywords>();
    q->Keyword = QString::fromLatin1(keyword);
    return q;
}

bool waitStopped(platform::Thread &thread)
{
    return platform::waitUntil([&] { return thread.State() == platform::Thread::ThreadState::NotRunning; },
                               QDeadlineTimer(15000));
}

TEST(ParseQueueTest, PagesComeNewestFirstAndAnEmptyQueueGivesNil)
{
    ThreadParseSEResult queue;
    QStringList parsed;
    bool release = false;
    queue.onRun = [&](ThreadParseSEResult &t) {
        t.isWorking = true;
        // Busy with the first page until the test has queued two more.
        while (!release)
            platform::Thread::YieldToNext();
        while (t.HasQueue())
            parsed << t.NextQueue()->Keyword;
        t.isWorking = false;
    };
    queue.AddQueue(query("first"));
    ASSERT_EQ(queue.State(), platform::Thread::ThreadState::Running);
    queue.AddQueue(query("second"));
    queue.AddQueue(query("third"));
    release = true;
    ASSERT_TRUE(waitStopped(queue));
    EXPECT_EQ(parsed, (QStringList{"third", "second", "first"}));
    EXPECT_EQ(queue.NextQueue(), nullptr);
    EXPECT_FALSE(queue.HasQueue());
}

TEST(ParseQueueTest, AStoppedThreadStartsAgainOnTheNextPage)
{
    ThreadParseSEResult queue;
    QStringList parsed;
    int runs = 0;
    queue.onRun = [&](ThreadParseSEResult &t) {
        ++runs;
        while (auto item = t.NextQueue())
            parsed << item->Keyword;
    };
    queue.AddQueue(query("a"));
    ASSERT_TRUE(waitStopped(queue));
    queue.AddQueue(query("b"));
    ASSERT_TRUE(waitStopped(queue));
    EXPECT_EQ(parsed, (QStringList{"a", "b"}));
    EXPECT_EQ(runs, 2);
}

TEST(ParseQueueTest, APageQueuedAfterTheBodysLastCheckIsStillParsed)
{
    // The body empties the queue, then yields (as it does when it asks for the next query); a page
    // that arrives meanwhile finds the thread running and is only appended.
    ThreadParseSEResult queue;
    QStringList parsed;
    std::atomic<bool> yielded{false};
    bool late = false;
    queue.onRun = [&](ThreadParseSEResult &t) {
        while (t.HasQueue())
            parsed << t.NextQueue()->Keyword;
        yielded = true;
        while (!late)
            platform::Thread::YieldToNext();
    };
    queue.AddQueue(query("older"));
    ASSERT_TRUE(platform::waitUntil([&] { return yielded.load(); }, QDeadlineTimer(15000)));
    queue.AddQueue(query("last page"));
    late = true;
    ASSERT_TRUE(waitStopped(queue));
    EXPECT_EQ(parsed, (QStringList{"older", "last page"}));
    EXPECT_FALSE(queue.HasQueue());
}

TEST(ParseQueueTest, ParseErrorKeepsItsMessage)
{
    const ParseError error(QStringLiteral("Could not get parse code for the selected search engine"),
                           QStringLiteral("Parsers.Run - engine 7"));
    EXPECT_EQ(error.message(), QStringLiteral("Could not get parse code for the selected search engine"));
    EXPECT_EQ(error.className(), QStringLiteral("ParseError"));
}

TEST(ParseQueueTest, ACatastrophicParseCodeFailsItsPageQuickly)
{
    platform::RegEx regex = ThreadParseSEResult::ParseCodeRegEx(QStringLiteral("(a|a)+$"));
    const QString page = QString(100 * 1024, u'a') + u'b';
    QElapsedTimer clock;
    clock.start();
    EXPECT_THROW(regex.Search(page), platform::RegExException);
    EXPECT_LT(clock.elapsed(), 1000);
}

} // namespace

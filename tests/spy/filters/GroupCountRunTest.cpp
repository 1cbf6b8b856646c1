#include "../SpyProject.h"

#include <spy/filters/GroupCountRun.h>
#include <spy/filters/GroupFailure.h>
#include <tests/support/LocalHttpServer.h>

#include <QHash>

#include <chrono>

#include <sqlite3.h>

namespace {

// The counts of a spy project's groups off the main thread, over the run's own connection to the file.
class GroupCountRunTest : public SpyProject
{
protected:
    void SetUp() override
    {
        SpyProject::SetUp();
        for (int i = 0; i < 20; ++i)
            addUrl({{QStringLiteral("url"), QStringLiteral("http://u%1.example/").arg(i)}, {QStringLiteral("pageRank"), i % 10}});
        m_db->CommitDB();
        m_run = std::make_unique<GroupCountRun>(m_db->DataBaseFile().NativePath(),
                                                [this](qint64 key, const GroupCountRun::Outcome &outcome) {
                                                    m_outcomes[key] = outcome;
                                                    ++m_delivered;
                                                });
    }
    void TearDown() override
    {
        m_run.reset();
        SpyProject::TearDown();
    }
    static SpyQuery::Statement statement(const QString &sql, const QVariantList &binds = {})
    {
        return {sql, binds, false, true};
    }
    // A wait with room for a loaded machine: one case fills a gigabyte before its process is stopped.
    bool done() { return testsupport::waitUntil([this] { return !m_run->pending(); }, 60000); }

    std::unique_ptr<GroupCountRun> m_run;
    QHash<qint64, GroupCountRun::Outcome> m_outcomes;
    int m_delivered = 0;
};

TEST_F(GroupCountRunTest, CountsArriveOnTheMainThreadAndFailuresCarryTheirCause)
{
    m_run->count(1, statement(QStringLiteral("SELECT count(*) FROM urls WHERE pageRank > ?"), {6}), false, 0);
    m_run->count(2, statement(QStringLiteral("SELECT count(*) FROM urls WHERE (pageRank <<< 3)")), true, 1000);
    m_run->count(3, statement(QStringLiteral("SELECT count(*) FROM urls WHERE length(printf('%20000000s', url)) > 0")), true, 1000);
    // Counts only read, whatever the statement says.
    m_run->count(4, statement(QStringLiteral("SELECT count(*) FROM urls WHERE load_extension('x') IS NULL")), true, 1000);
    // Stopped at its time limit: how far it gets is the machine's doing, not the condition's.
    m_run->count(5, statement(QStringLiteral("SELECT count(*) FROM urls WHERE length(printf('%4000000s', url)) > 0")), true, 1);
    // Stopped at the memory limit of its process: 127 values of 16 MB held at once, each under the length cap.
    QStringList values;
    for (int k = 0; k < 127; ++k)
        values << QStringLiteral("printf('%.*c', %1, 'a')").arg(16000000 + k);
    m_run->count(6, statement(QStringLiteral("SELECT count(*) FROM urls WHERE length(max(%1)) > 0").arg(values.join(u','))), true, 60000);
    EXPECT_TRUE(m_run->pending(1));
    ASSERT_TRUE(done());
    ASSERT_EQ(m_delivered, 6);
    EXPECT_TRUE(m_outcomes[1].ok);
    EXPECT_EQ(m_outcomes[1].count, 6);
    struct Case
    {
        qint64 key;
        int code;
        const char *cause;
        bool limit = false;
    };
    const Case cases[] = {{2, SQLITE_ERROR, "SQLite cannot read its query: near \"<\": syntax error."},
                          {3, SQLITE_TOOBIG, "Its condition makes a value longer than a group's condition may make."},
                          {4, SQLITE_ERROR, "Its condition asks for more than reading the project's links, which a group's condition may not do "
                                                        "(not authorized to use function: load_extension)."},
                          {5, SQLITE_INTERRUPT, "It asked for too much work and was stopped. The query was stopped after 1 ms", true},
                          {6, SQLITE_INTERRUPT, "It asked for too much work and was stopped. The query was stopped when it needed "
                                                "more than 1024 MiB of memory", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_FALSE(m_outcomes[c.key].ok);
        EXPECT_EQ(m_outcomes[c.key].code, c.code) << m_outcomes[c.key].message.toStdString();
        EXPECT_EQ(spyfilters::isConditionFailure(m_outcomes[c.key].code), !c.limit);
        EXPECT_EQ(spyfilters::isLimitFailure(m_outcomes[c.key].code, m_outcomes[c.key].message), c.limit);
        EXPECT_EQ(m_outcomes[c.key].timeLimitMs, c.key == 5 ? 1 : c.key == 6 ? 60000 : 1000);
        EXPECT_TRUE(spyfilters::failureCause(m_outcomes[c.key].code, m_outcomes[c.key].message).startsWith(QString::fromUtf8(c.cause)))
            << spyfilters::failureCause(m_outcomes[c.key].code, m_outcomes[c.key].message).toStdString();
    }
    EXPECT_FALSE(spyfilters::isConditionFailure(SQLITE_BUSY));
    EXPECT_FALSE(spyfilters::isConditionFailure(SQLITE_IOERR));
    // A stop the program asked for is neither.
    EXPECT_FALSE(spyfilters::isConditionFailure(SQLITE_INTERRUPT));
    EXPECT_FALSE(spyfilters::isLimitFailure(SQLITE_INTERRUPT, QStringLiteral("interrupted")));
}

// Ends that are neither the condition's nor a limit's: a signal from outside (a logout, a shutdown) that ended the
// process, and commits that kept the statement from finishing. Each is told in its own words and is not taken for the
// condition's failure or a limit's stop, so that it is asked again.
TEST_F(GroupCountRunTest, AnEndFromOutsideOrByCommitsIsNeitherTheConditionsNorALimits)
{
    int givenUpCode = 0;
    QString givenUp;
    ASSERT_TRUE(CommitPause::givenUp(1, std::chrono::steady_clock::now() - std::chrono::seconds(1), givenUpCode, givenUp));
    EXPECT_FALSE(CommitPause::givenUp(60000, std::chrono::steady_clock::now(), givenUpCode, givenUp));
    struct Case
    {
        int code;
        QString message;
        const char *cause;
    };
    const Case cases[] = {
        {SQLITE_INTERRUPT, QStringLiteral("The process for SQL read from a file was ended from outside (signal 15: Terminated)"),
         "It was stopped from outside Orvanta before it finished, and runs again next time. The process for SQL read from a "
         "file was ended from outside (signal 15: Terminated)."},
        {SQLITE_INTERRUPT, QStringLiteral("The process for SQL read from a file was ended from outside (signal 1: Hangup)"),
         "It was stopped from outside Orvanta before it finished"},
        {givenUpCode, givenUp,
         "The project's changes kept it from finishing, and it runs again next time. The project's changes kept the query "
         "from finishing for 1 ms, the time limit for SQL read from a file."},
        {SQLITE_INTERRUPT, QStringLiteral("interrupted"), "It was stopped before it finished, and runs again next time."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        EXPECT_FALSE(spyfilters::isConditionFailure(c.code));
        EXPECT_FALSE(spyfilters::isLimitFailure(c.code, c.message));
        const QString cause = spyfilters::failureCause(c.code, c.message);
        EXPECT_TRUE(cause.startsWith(QString::fromUtf8(c.cause))) << cause.toStdString();
        EXPECT_FALSE(cause.contains(QStringLiteral("too much work"))) << cause.toStdString();
    }
}

// A count asked for again while its statement runs stops that statement at once: only the last one asked for
// is delivered, and it does not wait for the first to end (it would run for a minute or more). Stopping the run does
// not wait for it either.
TEST_F(GroupCountRunTest, AskingAgainOrStoppingInterruptsTheRunningStatement)
{
    const QString endless = QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000000) "
                                           "SELECT count(*) FROM c");
    m_run->count(7, statement(endless), false, 0);
    testsupport::waitUntil([] { return false; }, 200); // the run is in its statement
    m_run->count(7, statement(QStringLiteral("SELECT count(*) FROM urls")), false, 0);
    ASSERT_TRUE(testsupport::waitUntil([this] { return m_delivered > 0; }, 5000));
    ASSERT_TRUE(done());
    EXPECT_EQ(m_delivered, 1);
    EXPECT_TRUE(m_outcomes[7].ok);
    EXPECT_EQ(m_outcomes[7].count, 20);

    m_run->count(8, statement(endless), false, 0);
    testsupport::waitUntil([] { return false; }, 200);
    m_run->stop();
    EXPECT_EQ(m_run->State(), platform::Thread::ThreadState::NotRunning);
    EXPECT_FALSE(m_run->pending());
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(m_delivered, 1);
}

} // namespace

#include "../SpyProject.h"

#include <spy/filters/GroupFailure.h>
#include <spy/filters/GroupReadRun.h>
#include <spy/filters/SpyQuery.h>
#include <tests/support/LocalHttpServer.h>

#include <foundation/PreferenceKeys.h>
#include <platform/RecordSet.h>

#include <QTimer>

#include <sqlite3.h>

namespace {

class GroupReadRunTest : public SpyProject
{
protected:
    // Reads the statement to its end; the rows' count and the first value, or the failure.
    GroupReadRun::Outcome read(GroupReadRun &run, const SpyQuery::Statement &statement, int &rows)
    {
        GroupReadRun::Outcome outcome;
        bool done = false;
        rows = -1;
        run.read(1, statement, [&rows](platform::RecordSet &rs) { rows = rs.RecordCount(); },
                 [&](const GroupReadRun::Outcome &o) {
                     outcome = o;
                     done = true;
                 });
        EXPECT_TRUE(testsupport::waitUntil([&] { return done; }, 120000));
        return outcome;
    }
};

} // namespace

// A grouping and a sort over long titles (34 of 8 MB, more than the 256 MiB a statement could once hold), as the
// count list and a sorted selection
// read them, answer: in the query process for a stored condition, on the run's own connection for the Library.
TEST_F(GroupReadRunTest, AGroupingAndASortOverLongTitlesAnswer)
{
    for (int i = 0; i < 34; ++i)
        addUrl({{QStringLiteral("url"), QStringLiteral("http://t%1.example/").arg(i)},
                {QStringLiteral("title"), QString::number(i) + QString(8000000, QLatin1Char('t'))}});
    ASSERT_TRUE(m_db->CommitDB());
    GroupReadRun run(m_db->DataBaseFile().NativePath());
    const QString shapes[] = {QStringLiteral("SELECT title, count(*) FROM urls%1 GROUP BY title COLLATE NOCASE"),
                              QStringLiteral("SELECT urls.urlid, title FROM urls%1 ORDER BY title")};
    for (const QString &shape : shapes)
        for (const bool stored : {false, true}) {
            SCOPED_TRACE(shape.toStdString() + (stored ? " stored" : " library"));
            const SpyQuery::Statement statement{shape.arg(stored ? QStringLiteral(" WHERE (pageRank  >= 0 OR pageRank IS NULL)") : QString()),
                                                {}, stored, true};
            int rows = 0;
            const GroupReadRun::Outcome outcome = read(run, statement, rows);
            EXPECT_TRUE(outcome.ok) << outcome.message.toStdString();
            EXPECT_EQ(rows, 34);
        }
}

// Commits every 50 ms against a stored read that takes far longer: each stops it, and once they have kept it from
// finishing for its time limit it is given up as the project's changes' doing, neither a limit's stop nor the
// condition's failure, so the window remembers nothing of it.
TEST_F(GroupReadRunTest, AReadThatCommitsKeepFromFinishingIsGivenUpAsNeitherALimitsNorTheConditions)
{
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kSpyConditionTimeLimit), 1000);
    m_db->BeginTransaction();
    for (int i = 0; i < 1000; ++i)
        addUrl({{QStringLiteral("url"), QStringLiteral("http://slow%1.example/").arg(i)}, {QStringLiteral("pageRank"), -1}});
    ASSERT_TRUE(m_db->CommitDB());
    GroupReadRun run(m_db->DataBaseFile().NativePath());
    const auto observer = std::make_shared<cDB::CommitObserver>([&run](bool before) {
        if (before)
            run.pause();
        else
            run.resume();
    });
    m_db->observeCommits(observer);
    QTimer commits;
    commits.setInterval(50);
    QObject::connect(&commits, &QTimer::timeout, [this] {
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE urls SET incomingLinks = incomingLinks + 1 WHERE urlid = 1")));
        EXPECT_TRUE(m_db->CommitDB());
    });
    commits.start();
    int rows = 0;
    const GroupReadRun::Outcome outcome
        = read(run, {QStringLiteral("SELECT urlid FROM urls WHERE pageRank < 0 AND length(printf('%4000000s', url)) > 0"), {}, true, true},
               rows);
    commits.stop();
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.code, SQLITE_BUSY) << outcome.message.toStdString();
    EXPECT_FALSE(spyfilters::isLimitFailure(outcome.code, outcome.message)) << outcome.message.toStdString();
    EXPECT_FALSE(spyfilters::isConditionFailure(outcome.code));
    EXPECT_TRUE(outcome.message.startsWith(CommitPause::kChangesKeptOn)) << outcome.message.toStdString();
}

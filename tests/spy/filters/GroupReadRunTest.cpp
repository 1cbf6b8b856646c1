#include "../SpyProject.h"

#include <spy/filters/GroupReadRun.h>
#include <spy/filters/SpyQuery.h>
#include <tests/support/LocalHttpServer.h>

#include <platform/RecordSet.h>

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

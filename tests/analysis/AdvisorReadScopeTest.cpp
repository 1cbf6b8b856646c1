// The read transaction a run over many pages holds for each page: it is there while the page's
// reads run, it ends without committing anything, and a change made meanwhile stays pending.
#include "AdvisorFixture.h"

#include <db/cDB.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

namespace {

class AdvisorReadScope : public AdvisorFixture
{
protected:
    void SetUp() override
    {
        // The base set-up creates m_db, so it has to run first.
        AdvisorFixture::SetUp();
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("CREATE TABLE probe (v INTEGER)")));
        // Ends the transaction that creating the table opened; otherwise the tests would start
        // inside one and could not tell what the scope adds.
        m_db->CommitDB();
        ASSERT_FALSE(connection().InTransaction());
    }

    platform::SQLiteDatabase &connection() { return *m_db->LinksDb(); }

    // A failed query gives -1, which no real count can equal. Fields are numbered from 1.
    int rows()
    {
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(QStringLiteral("SELECT COUNT(*) FROM probe"));
        return rs ? rs->IdxField(1).IntegerValue() : -1;
    }
};

TEST_F(AdvisorReadScope, ReadsShareOneTransactionThatEndsWithTheScope)
{
    {
        const cDB::ReadScope reads(*m_db);
        EXPECT_TRUE(connection().InTransaction());
        EXPECT_EQ(rows(), 0);
        EXPECT_TRUE(connection().InTransaction());
    }
    EXPECT_FALSE(connection().InTransaction());
    EXPECT_EQ(m_db->LastErrorCode(), 0);
}

TEST_F(AdvisorReadScope, AChangeMadeMeanwhileStaysPendingAndCanBeRolledBack)
{
    // The second change alters the schema, which must roll back just as a row does. Both checks
    // hold in either round.
    for (const char *change : {"INSERT INTO probe (v) VALUES (1)", "CREATE TABLE other (v INTEGER)"}) {
        {
            const cDB::ReadScope reads(*m_db);
            ASSERT_TRUE(m_db->SQLExecute(QLatin1String(change)));
        }
        // The scope has ended, yet the transaction is still open: a change made inside keeps the
        // scope from closing it.
        EXPECT_TRUE(connection().InTransaction()) << change;
        m_db->RollBackDB();
        EXPECT_EQ(rows(), 0) << change;
        EXPECT_FALSE(m_db->HasTable(QStringLiteral("other"))) << change;
    }
}

TEST_F(AdvisorReadScope, APendingChangeIsLeftAsItIs)
{
    // Here the transaction is open before the scope begins, so the scope must neither commit it
    // nor end it.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO probe (v) VALUES (1)")));
    {
        const cDB::ReadScope reads(*m_db);
        EXPECT_EQ(rows(), 1);
    }
    EXPECT_TRUE(connection().InTransaction());
    m_db->RollBackDB();
    EXPECT_EQ(rows(), 0);
}

} // namespace

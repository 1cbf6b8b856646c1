/*
 * Checks that the database pointer shared through DBGlobals can be set, read and cleared, and that
 * it finds a search engine's name by id in a fresh application database. An unknown id and a
 * dropped table both give an empty name.
 */
#include "DbTestFixture.h"

#include <db/DBGlobals.h>
#include <db/DBInternal.h>

namespace {

using DBGlobalsTest = DbTestFixture;

TEST_F(DBGlobalsTest, TheApplicationDatabaseNamesSearchEnginesById)
{
    DBInternal appDB;
    appDB.NewDB(QStringLiteral("Orvanta"), folder());
    ASSERT_EQ(appDB.LastErrorCode(), 0);
    // The name is bound, not pasted in, so its apostrophe can't end the SQL text early.
    ASSERT_TRUE(appDB.SQLExecute(QStringLiteral("INSERT INTO searchengines (id, name, type) VALUES (42, ?, 'keyword')"),
                                 {QStringLiteral("Bob's Search")}));
    EXPECT_EQ(DBGlobals::MyDB(), nullptr);
    DBGlobals::SetMyDB(&appDB);
    EXPECT_EQ(DBGlobals::MyDB()->GetSENameForId(42), QStringLiteral("Bob's Search"));
    EXPECT_EQ(DBGlobals::MyDB()->GetSENameForId(999), QString());
    // appDB is a local, so the global must let go of it before the test returns.
    DBGlobals::SetMyDB(nullptr);

    // Without the table the query fails: reported by the base class, answered with "".
    appDB.setInHibitMsgBox(true);
    appDB.SQLExecute(QStringLiteral("DROP TABLE searchengines"));
    EXPECT_EQ(appDB.GetSENameForId(42), QString());
    EXPECT_EQ(appDB.LastErrorCode(), 1);
    appDB.setPreventDBWriting(true);
}

} // namespace

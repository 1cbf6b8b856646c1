/*
 * Exercises the table helpers of cDB against a real SQLite file: making tables from a dictionary,
 * finding tables and columns, reading and writing one field by key, and dumping a table as text.
 * SetUp leaves an open tables.db with a committed, empty items table, and the tests drive the
 * shared m_db from there. Results are judged by return values, LastErrorCode, currentSQL and,
 * where it matters what reached the file, committedValue. Message boxes end up in the fixture's
 * m_asked, so tests that provoke an error either inhibit the box first or look at that list.
 */
#include "DbTestFixture.h"

#include <db/cDB.h>
#include <platform/Dictionary.h>
#include <platform/text.h>

namespace {

class TablesTest : public DbTestFixture
{
protected:
    void SetUp() override
    {
        DbTestFixture::SetUp();
        m_db.NewDB(QStringLiteral("tables.db"), folder());
        ASSERT_EQ(m_db.LastErrorCode(), 0);
        // v has no declared type, so SQLite keeps each value in the storage class it was bound
        // with. storedType depends on this to tell the integer 5 from the text 5.
        ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name varchar, v)")));
        // The table has to be in the file before a test starts; otherwise a count of 0 read from
        // the file could mean a missing table as well as rows not yet committed.
        m_db.CommitDB();
    }
    void TearDown() override
    {
        // Set ahead of the close so that it already holds while CloseDB runs.
        m_db.setPreventDBWriting(true);
        m_db.CloseDB();
        DbTestFixture::TearDown();
    }

    // Gives storage class and value of v in one string, such as integer:5, or an empty string when
    // the select fails or no row matches. The condition is pasted into the SQL as it stands.
    QString storedType(const QString &where)
    {
        std::unique_ptr<platform::RecordSet> rs = m_db.SQLSelect(QStringLiteral("SELECT typeof(v) || ':' || v FROM items WHERE ") + where);
        return rs && !rs->Eof() ? rs->IdxField(1).StringValue() : QString();
    }

    cDB m_db;
};

TEST_F(TablesTest, CreateTableWritesTheDictionaryInOrder)
{
    const QString before = m_db.currentSQL();
    EXPECT_FALSE(m_db.CreateTable(QStringLiteral("empty"), platform::Dictionary()));
    EXPECT_FALSE(m_db.CreateTable(QString(), platform::Dictionary()));
    EXPECT_EQ(m_db.currentSQL(), before); // no statement ran

    platform::Dictionary one;
    one.Value(QStringLiteral("groupid"), QStringLiteral("INTEGER PRIMARY KEY"));
    EXPECT_TRUE(m_db.CreateTable(QStringLiteral("single"), one));
    EXPECT_EQ(m_db.currentSQL(), QStringLiteral("CREATE TABLE single (groupid INTEGER PRIMARY KEY)"));

    platform::Dictionary three;
    // The keys go in as b, a, c, so a table with its columns sorted by name would not pass.
    three.Value(QStringLiteral("b"), QStringLiteral("Boolean"));
    three.Value(QStringLiteral("a"), QStringLiteral("TimeStamp"));
    three.Value(QStringLiteral("c"), QStringLiteral("string"));
    EXPECT_TRUE(m_db.CreateTable(QStringLiteral("three"), three));
    EXPECT_EQ(m_db.LinksDb()->FieldNames(QStringLiteral("three")), QStringList({"b", "a", "c"}));
    EXPECT_EQ(m_db.LinksDb()->FieldTypes(QStringLiteral("three")), QStringList({"Boolean", "TimeStamp", "string"}));

    m_db.setInHibitMsgBox(true);
    EXPECT_FALSE(m_db.CreateTable(QStringLiteral("three"), three)); // exists already
    EXPECT_EQ(m_db.LastErrorCode(), 1);
}

TEST_F(TablesTest, TableAndColumnTestsIgnoreLetterCase)
{
    EXPECT_TRUE(m_db.HasTable(QStringLiteral("ITEMS")));
    EXPECT_FALSE(m_db.HasTable(QStringLiteral("missing")));
    EXPECT_TRUE(m_db.HasColumnForTable(QStringLiteral("items"), QStringLiteral("NAME")));
    EXPECT_FALSE(m_db.HasColumnForTable(QStringLiteral("items"), QStringLiteral("other")));
    // A missing table answers false just as a missing column does; the result alone does not tell
    // them apart.
    EXPECT_FALSE(m_db.HasColumnForTable(QStringLiteral("missing"), QStringLiteral("name")));
    m_db.AddColumnToTable(QStringLiteral("items"), QStringLiteral("other"), QStringLiteral("integer"));
    EXPECT_EQ(m_db.LastErrorCode(), 0);
    EXPECT_TRUE(m_db.HasColumnForTable(QStringLiteral("items"), QStringLiteral("other")));
}

TEST_F(TablesTest, FieldsAreReadAndWrittenByKey)
{
    const QString quoted = QStringLiteral("O'Brien's");
    m_db.SQLExecute(QStringLiteral("INSERT INTO items (name, v) VALUES (?, 'old')"), {quoted});
    EXPECT_EQ(m_db.GetFieldFromTable(QStringLiteral("items"), QStringLiteral("v"), QStringLiteral("name"), quoted).toString(),
              QStringLiteral("old"));
    EXPECT_FALSE(m_db.GetFieldFromTable(QStringLiteral("items"), QStringLiteral("v"), QStringLiteral("name"), QStringLiteral("none")).isValid());

    // stored is what v must hold after the call, so a refused value repeats what the row before it
    // left there.
    struct Row
    {
        const char *name;
        QVariant value;
        bool ok;
        const char *stored;
    };
    // The rows run in order on one record. The last two are refused and must leave it's in place.
    // 1 << 40 is 1099511627776, which no longer fits in 32 bits.
    const Row rows[] = {
        {"whole number", QVariant(5), true, "integer:5"},
        {"64-bit number", QVariant(qint64(1) << 40), true, "integer:1099511627776"},
        {"floating point", QVariant(2.5), true, "real:2.5"},
        {"text", QVariant(QStringLiteral("5")), true, "text:5"},
        {"text with quote", QVariant(QStringLiteral("it's")), true, "text:it's"},
        {"Boolean", QVariant(true), false, "text:it's"},
        {"nothing", QVariant(), false, "text:it's"},
    };
    m_db.setInHibitMsgBox(true);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(m_db.SetFieldForTable(QStringLiteral("items"), QStringLiteral("v"), QStringLiteral("name"), quoted, row.value), row.ok);
        EXPECT_EQ(storedType(QStringLiteral("id=1")), QString::fromLatin1(row.stored));
    }
    // SetFieldForTable leaves the commit to its caller.
    EXPECT_EQ(committedValue(QStringLiteral("tables.db"), QStringLiteral("SELECT count(*) FROM items")).toInt(), 0);
}

// SetFieldInTable takes the new value third, before the key column and key, while SetFieldForTable
// takes it last. It also commits, which writes the pending INSERT along with the change.
TEST_F(TablesTest, SetFieldInTableCommitsAndShowsNoBox)
{
    m_db.SQLExecute(QStringLiteral("INSERT INTO items (name, v) VALUES ('a', 'old')"));
    EXPECT_TRUE(m_db.SetFieldInTable(QStringLiteral("items"), QStringLiteral("v"), QStringLiteral("new's"), QStringLiteral("name"),
                                     QStringLiteral("a")).toBool());
    EXPECT_EQ(committedValue(QStringLiteral("tables.db"), QStringLiteral("SELECT v FROM items WHERE name='a'")).toString(),
              QStringLiteral("new's"));
    EXPECT_FALSE(m_db.SetFieldInTable(QStringLiteral("items"), QStringLiteral("missing"), QStringLiteral("x"), QStringLiteral("name"),
                                      QStringLiteral("a")).toBool());
    EXPECT_EQ(m_db.LastErrorCode(), 1);
    EXPECT_TRUE(m_asked.empty());
    // The box stayed away although the test never inhibited it, and the flag must read false again
    // afterwards.
    EXPECT_FALSE(m_db.inHibitMsgBox());
}

TEST_F(TablesTest, NamesThatAreNoPlainNamesCannotChangeTheStatement)
{
    m_db.SQLExecute(QStringLiteral("INSERT INTO items (name, v) VALUES ('a', 'old'), ('b', 'old')"));
    m_db.CommitDB();
    m_db.setInHibitMsgBox(true);
    // Pasted in unquoted, this would make the condition true for every row, and both a and b would
    // be changed.
    const QString everyRow = QStringLiteral("name='a' OR 1=1 OR name");
    EXPECT_FALSE(m_db.SetFieldForTable(QStringLiteral("items"), QStringLiteral("v"), everyRow, QStringLiteral("a"),
                                       QStringLiteral("new")));
    EXPECT_FALSE(m_db.SetFieldInTable(QStringLiteral("items"), QStringLiteral("v='x', name"), QStringLiteral("new"),
                                      QStringLiteral("name"), QStringLiteral("a")).toBool());
    // The whole text is quoted as one identifier, so SQLite looks for a column of that name and
    // finds none.
    EXPECT_TRUE(m_db.currentSQL().contains(QStringLiteral("SET \"v='x', name\" = ?"))) << m_db.currentSQL().toStdString();
    EXPECT_FALSE(m_db.GetFieldFromTable(QStringLiteral("items WHERE 1=1 --"), QStringLiteral("v"), QStringLiteral("name"),
                                        QStringLiteral("a")).isValid());
    m_db.AddColumnToTable(QStringLiteral("items"), QStringLiteral("w integer; DROP TABLE items; --"), QStringLiteral("integer"));
    EXPECT_TRUE(m_db.HasTable(QStringLiteral("items")));
    std::unique_ptr<platform::RecordSet> rs = m_db.SQLSelect(QStringLiteral("SELECT group_concat(name || v) FROM items"));
    ASSERT_TRUE(rs);
    // Both rows still hold old: a and old, then b and old, joined by a comma.
    EXPECT_EQ(rs->IdxField(1).StringValue(), QStringLiteral("aold,bold"));
}

TEST_F(TablesTest, TableDumpQuotesFieldsThatWouldBreakIt)
{
    EXPECT_EQ(m_db.GetTableAsCSV(QStringLiteral("items")), QStringLiteral("id;name;v"));
    m_db.SQLExecute(QStringLiteral("INSERT INTO items (name, v) VALUES (?, ?), (?, ?), ('plain', NULL)"),
                    {QStringLiteral("a;b"), QStringLiteral("two\nlines"), QStringLiteral("say \"hi\""), 2.5});
    // A field holding a semicolon, a line break or a quote is put in quotes, with inner quotes
    // doubled. NULL becomes an empty field, hence the semicolon at the end of row 3, and no line
    // break follows the last row.
    EXPECT_EQ(m_db.GetTableAsCSV(QStringLiteral("items")),
              QStringLiteral("id;name;v\n1;\"a;b\";\"two\nlines\"\n2;\"say \"\"hi\"\"\";2.5\n3;plain;"));

    EXPECT_EQ(m_db.GetTableAsCSV(QStringLiteral("missing")), QString());
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, cDB::kTheTableDoesNotExistInTheDatabase());
    EXPECT_EQ(m_asked[0].explanation, QStringLiteral("The table 'missing' does not exist in the database."));
}

} // namespace

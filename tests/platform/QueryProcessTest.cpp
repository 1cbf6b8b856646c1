#include <platform/QueryProcess.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <tests/support/ProcessMemory.h>
#include <tests/support/SQLiteProbe.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

#include <signal.h>

using platform::QueryProcess;
using platform::RecordSet;
using platform::SQLiteDatabase;
using Clock = std::chrono::steady_clock;

namespace {


qint64 msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}


class QueryProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("project.sqlite"));
        m_db.SetDatabaseFile(m_path);
        ASSERT_TRUE(m_db.CreateDatabaseFile());
        ASSERT_TRUE(m_db.SQLExecute(QStringLiteral(
            "CREATE TABLE urls (urlid INTEGER PRIMARY KEY, url TEXT, title TEXT, pageRank INTEGER, score REAL, icon BLOB);"
            "INSERT INTO urls (url, title, pageRank, score, icon) VALUES ('http://a.example/', 'Caf\u00e9', 4, 2.5, x'00ff10');"
            "INSERT INTO urls (url, title, pageRank, score, icon) VALUES ('http://b.example/', NULL, NULL, NULL, NULL)")));
        ASSERT_TRUE(m_db.Commit());
    }
    // One url row whose title is 16,000,000 bytes.
    void addLongTitle()
    {
        ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("INSERT INTO urls (url, title, pageRank) VALUES ('http://long.example/', ?, 0)"),
                                    {QString(16000000, QLatin1Char('y'))}));
        ASSERT_TRUE(m_db.Commit());
    }
    // A condition whose one row runs a long straight line of calls that SQLite looks at no interrupt between.
    static QString straightRun(int terms)
    {
        QStringList calls;
        for (int i = 0; i < terms; ++i)
            calls << QStringLiteral("instr(title, 'z' || substr(url, 1, 0)) = 0");
        return QStringLiteral("SELECT count(*) FROM urls WHERE ") + calls.join(QStringLiteral(" AND "));
    }

    QTemporaryDir m_dir;
    QString m_path;
    SQLiteDatabase m_db;
};

} // namespace

// The process answers as the application's own connection does: the same values of every type, the same column
// names, the binds; SQLite's own message for what it cannot read, and a refusal of anything but reading.
TEST_F(QueryProcessTest, AnswersAsTheConnectionDoesAndOnlyReads)
{
    QueryProcess process(m_path);
    const QString sql = QStringLiteral("SELECT urlid, url AS address, title, pageRank, score, icon FROM urls WHERE urlid >= ? ORDER BY urlid");
    QueryProcess::Result result = process.Select(sql, {1}, 5000);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    std::unique_ptr<RecordSet> own = m_db.SQLSelect(sql, {1});
    ASSERT_TRUE(own);
    ASSERT_EQ(result.rows->RecordCount(), 2);
    EXPECT_EQ(result.rows->ColumnNames(), own->ColumnNames());
    for (; !own->Eof(); own->MoveNext(), result.rows->MoveNext())
        for (int f = 1; f <= own->FieldCount(); ++f) {
            EXPECT_EQ(result.rows->IdxField(f).Value(), own->IdxField(f).Value()) << f;
            EXPECT_EQ(result.rows->IdxField(f).Value().typeId(), own->IdxField(f).Value().typeId()) << f;
        }
    EXPECT_EQ(process.Select(QStringLiteral("SELECT count(*) FROM urls WHERE title LIKE ?"), {QStringLiteral("caf%")}, 0)
                  .rows->IdxField(1).IntegerValue(),
              1);
    const QueryProcess::Result nulls = process.Select(QStringLiteral("SELECT ? IS NULL, ?"), {QVariant(), QByteArray("\x00b", 2)}, 0);
    ASSERT_TRUE(nulls.ok) << nulls.message.toStdString();
    EXPECT_EQ(nulls.rows->IdxField(1).IntegerValue(), 1);
    EXPECT_EQ(nulls.rows->IdxField(2).BlobValue(), QByteArray("\x00b", 2));

    const QueryProcess::Result unreadable = process.Select(QStringLiteral("SELECT urlid FROM urls WHERE pageRank <<< 3"), {}, 5000);
    EXPECT_FALSE(unreadable.ok);
    EXPECT_EQ(unreadable.code, SQLITE_ERROR);
    EXPECT_EQ(unreadable.message, QStringLiteral("near \"<\": syntax error"));
    const QString refused[] = {QStringLiteral("DELETE FROM urls"), QStringLiteral("PRAGMA writable_schema=ON"),
                               QStringLiteral("ATTACH DATABASE '") + m_dir.filePath(QStringLiteral("planted")) + QStringLiteral("' AS p"),
                               QStringLiteral("SELECT urlid FROM urls WHERE load_extension('/tmp/none') IS NULL")};
    for (const QString &text : refused) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_FALSE(process.Select(text, {}, 5000).ok);
    }
    EXPECT_EQ(m_db.SQLSelect(QStringLiteral("SELECT count(*) FROM urls"))->IdxField(1).IntegerValue(), 2);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("planted"))));
    EXPECT_TRUE(process.Select(QStringLiteral("SELECT 1"), {}, 0).ok) << "the same process goes on";
}

// One row whose calls SQLite never looks at an interrupt between: the time limit and a stop end it at once all the
// same, its lock on the file with it, and the next query answers.
TEST_F(QueryProcessTest, TheTimeLimitAndAStopEndEvenOneRowsStraightRunOfCalls)
{
    addLongTitle();
    QueryProcess process(m_path);
    const QString slow = straightRun(400);
    Clock::time_point start = Clock::now();
    QueryProcess::Result limited = process.Select(slow, {}, 500);
    EXPECT_LT(msSince(start), 1500);
    EXPECT_FALSE(limited.ok);
    EXPECT_FALSE(limited.stopped);
    EXPECT_EQ(limited.code, SQLITE_INTERRUPT);
    EXPECT_EQ(limited.message, QStringLiteral("The query was stopped after 500 ms, the time limit for SQL read from a file"));

    std::future<QueryProcess::Result> running = std::async(std::launch::async, [&] { return process.Select(slow, {}, 0); });
    while (!testsupport::fileIsLocked(m_path))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    start = Clock::now();
    process.Stop();
    EXPECT_FALSE(testsupport::fileIsLocked(m_path)) << "the lock is gone when Stop returns";
    const QueryProcess::Result stopped = running.get();
    EXPECT_LT(msSince(start), 500);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.code, SQLITE_INTERRUPT);

    // A stop asked for before the query starts holds it through the caller's mark.
    std::atomic<bool> cancelled = true;
    EXPECT_TRUE(process.Select(slow, {}, 0, &cancelled).stopped);
    EXPECT_EQ(process.Select(QStringLiteral("SELECT count(*) FROM urls"), {}, 500).rows->IdxField(1).IntegerValue(), 3);
}

// A process that crashes is told as a condition that could not be run, and one the system kills (as it kills a
// process when memory runs short) as a limit's stop; the application goes on, and the next query has a new process.
TEST_F(QueryProcessTest, ACrashOrAKillOfTheProcessIsToldAndTheNextQueryRuns)
{
    addLongTitle();
    QueryProcess process(m_path);
    ASSERT_TRUE(process.Select(QStringLiteral("SELECT 1"), {}, 0).ok);
    for (const int signal : {SIGSEGV, SIGKILL}) {
        SCOPED_TRACE(signal);
        std::future<QueryProcess::Result> running
            = std::async(std::launch::async, [&] { return process.Select(straightRun(400), {}, 0); });
        while (!testsupport::fileIsLocked(m_path))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(process.ProcessId(), 0);
        ::kill(process.ProcessId(), signal);
        const QueryProcess::Result ended = running.get();
        EXPECT_FALSE(ended.ok);
        EXPECT_FALSE(ended.stopped);
        if (signal == SIGSEGV) {
            EXPECT_EQ(ended.code, SQLITE_ERROR);
            EXPECT_TRUE(ended.message.startsWith(QLatin1String("The condition could not be run"))) << ended.message.toStdString();
        } else {
            EXPECT_EQ(ended.code, SQLITE_INTERRUPT);
            EXPECT_TRUE(ended.message.startsWith(QLatin1String("The query was stopped"))) << ended.message.toStdString();
        }
        EXPECT_FALSE(testsupport::fileIsLocked(m_path));
        EXPECT_EQ(process.Select(QStringLiteral("SELECT count(*) FROM urls"), {}, 0).rows->IdxField(1).IntegerValue(), 3);
    }
}

// What a query takes is the process's, never the application's: a parse of 15 MB, copies of long values past the
// process's bound (told in words) and a deep pattern's recursion; the honest reads of long titles answer.
TEST_F(QueryProcessTest, MemoryStackAndParseAreTheProcesssOwn)
{
    const QString words = QStringLiteral("organic tomato soup with basil ");
    ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("INSERT INTO urls (url, title) VALUES ('http://c.example/', ?), ('http://d.example/', ?)"),
                                {words.repeated(8000000 / words.size()), QString(8000000, QChar(0xe9))}));
    ASSERT_TRUE(m_db.Commit());
    QueryProcess process(m_path, 256 << 20);

    QStringList made;
    for (int k = 1; k <= 127; ++k)
        made << QStringLiteral("printf('%.*c', %1, 'a')").arg(16777216 - k);
    QString parse = QStringLiteral("SELECT count(*) FROM urls WHERE urlid + 0 IN (0");
    for (int k = 1; k < 2000000; ++k)
        parse += QLatin1Char(',') + QString::number(k);
    parse += QLatin1Char(')');
    QString deep = QStringLiteral("SELECT count(*) FROM urls WHERE title LIKE '");
    for (int i = 0; i < 24999; ++i)
        deep += QStringLiteral("%a");
    deep += QLatin1Char('\'');

    testsupport::resetPeakMemory();
    const qint64 before = testsupport::statusKb("VmRSS:");
    const QueryProcess::Result hungry
        = process.Select(QStringLiteral("SELECT count(*) FROM urls WHERE length(max(%1)) > 0").arg(made.join(QLatin1Char(','))), {}, 0);
    EXPECT_FALSE(hungry.ok);
    EXPECT_EQ(hungry.code, SQLITE_INTERRUPT);
    EXPECT_TRUE(hungry.message.startsWith(QLatin1String("The query was stopped when it needed more than 256 MiB of memory")))
        << hungry.message.toStdString();
    // The parse of 15 MB needs more than that bound, and answers under the default one.
    const QueryProcess::Result parsed = QueryProcess(m_path).Select(parse, {}, 0);
    EXPECT_TRUE(parsed.ok) << parsed.message.toStdString();
    const QueryProcess::Result recursed = process.Select(deep, {}, 0);
    EXPECT_TRUE(recursed.ok || recursed.message.startsWith(QLatin1String("The condition could not be run")))
        << recursed.message.toStdString();
    const char *const honest[] = {
        "SELECT count(*) FROM urls WHERE title LIKE '%tomato soup%' OR title GLOB '*\u00e9*'",
        "SELECT title, count(*) FROM urls GROUP BY title",
        "SELECT urlid, title FROM urls ORDER BY title",
    };
    for (const char *sql : honest) {
        SCOPED_TRACE(sql);
        const QueryProcess::Result answered = process.Select(QString::fromUtf8(sql), {}, 0);
        EXPECT_TRUE(answered.ok) << answered.message.toStdString();
    }
    // The rows handed back are the application's: 2 titles of 8 MB as text, and what it held before.
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(testsupport::statusKb("VmHWM:") - before, 300 * 1024);
#else
    (void)before;
#endif
}

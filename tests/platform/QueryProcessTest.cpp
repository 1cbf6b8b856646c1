#include <platform/QueryMemory.h>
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
#include <cstdlib>
#include <future>
#include <thread>

#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

using platform::QueryProcess;
using platform::RecordSet;
using platform::SQLiteDatabase;
using Clock = std::chrono::steady_clock;

namespace {


qint64 msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A field of another process's /proc status in kB; -1 when it cannot be read.
qint64 processStatusKb(pid_t pid, const char *field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').first().toLongLong();
    return -1;
}

// A condition that would hold 127 values of 16 MB at once: always past the bound.
QString hungryQuery()
{
    QStringList made;
    for (int k = 1; k <= 127; ++k)
        made << QStringLiteral("printf('%.*c', %1, 'a')").arg(16777216 - k);
    return QStringLiteral("SELECT count(*) FROM urls WHERE length(max(%1)) > 0").arg(made.join(QLatin1Char(',')));
}

// Waits until the processes on file have charged more than bytes, or the query ends first (false).
bool chargedPast(const QString &file, qint64 bytes, const std::future<QueryProcess::Result> &running)
{
    while (platform::QueryMemory::Charged(file) <= bytes)
        if (running.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready)
            return false;
    return true;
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

// The processes on one file share one bound: with one frozen while it holds a good part of it, another's hungry
// condition gets only the rest and is stopped in words, the two together within about the bound; the frozen one,
// let go, is stopped in words too.
TEST_F(QueryProcessTest, TheProcessesOnOneFileShareOneMemoryBound)
{
    constexpr qint64 bound = qint64(512) << 20;
    QueryProcess first(m_path, bound);
    QueryProcess second(m_path, bound);
    std::future<QueryProcess::Result> frozen = std::async(std::launch::async, [&] { return first.Select(hungryQuery(), {}, 0); });
    ASSERT_TRUE(chargedPast(m_path, 256 << 20, frozen));
    ASSERT_EQ(::kill(first.ProcessId(), SIGSTOP), 0);
    const QueryProcess::Result refused = second.Select(hungryQuery(), {}, 0);
    EXPECT_EQ(refused.code, SQLITE_INTERRUPT);
    EXPECT_TRUE(refused.message.startsWith(QLatin1String("The query was stopped when it needed more than 512 MiB of memory")))
        << refused.message.toStdString();
    EXPECT_LE(platform::QueryMemory::Charged(m_path), bound);
#if !defined(__SANITIZE_ADDRESS__)
    // Each process holds some 10 MiB of its own (Qt, SQLite's code) outside the charges.
    const qint64 together = processStatusKb(first.ProcessId(), "VmHWM:") + processStatusKb(second.ProcessId(), "VmHWM:");
    EXPECT_LT(together, (bound >> 10) + 96 * 1024) << together << " kB";
#endif
    ASSERT_EQ(::kill(first.ProcessId(), SIGCONT), 0);
    const QueryProcess::Result let = frozen.get();
    EXPECT_EQ(let.code, SQLITE_INTERRUPT);
    EXPECT_TRUE(let.message.startsWith(QLatin1String("The query was stopped when it needed more than 512 MiB"))) << let.message.toStdString();
}

// A process killed from outside while it holds most of the bound gives it back as it is reaped: the next query on
// the file, in another process, has the whole bound for a value of 16 MB copied 24 times.
TEST_F(QueryProcessTest, AKilledProcesssChargesAreGivenBack)
{
    constexpr qint64 bound = qint64(512) << 20;
    QueryProcess killed(m_path, bound);
    std::future<QueryProcess::Result> running = std::async(std::launch::async, [&] { return killed.Select(hungryQuery(), {}, 0); });
    ASSERT_TRUE(chargedPast(m_path, 400 << 20, running));
    ASSERT_EQ(::kill(killed.ProcessId(), SIGSTOP), 0);
    ASSERT_EQ(::kill(killed.ProcessId(), SIGKILL), 0);
    EXPECT_FALSE(running.get().ok);
    EXPECT_EQ(platform::QueryMemory::Charged(m_path), 0);

    QStringList copies;
    for (int k = 1; k <= 24; ++k)
        copies << QStringLiteral("printf('%.*c', %1, 'a')").arg(16000000 - k);
    QueryProcess next(m_path, bound);
    const QueryProcess::Result answered
        = next.Select(QStringLiteral("SELECT length(max(%1)) FROM urls").arg(copies.join(QLatin1Char(','))), {}, 0);
    ASSERT_TRUE(answered.ok) << answered.message.toStdString();
    EXPECT_EQ(answered.rows->IdxField(1).IntegerValue(), 16000000 - 1);
}

// Sorts, groupings and distinct counts too large for the sorter's share of the page cache (64 MiB) stay in memory
// under the bound: no temporary file is made in the temporary folder, the answers are right, and at a bound they
// do not fit in they are stopped in words.
TEST_F(QueryProcessTest, TemporaryStorageStaysInMemoryUnderTheBound)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(m_db.SQLExecute(QStringLiteral("INSERT INTO urls (url, title) VALUES (?, ?)"),
                                    {QStringLiteral("http://t%1.example/").arg(i), QString::number(i) + QString(2000000, QLatin1Char('t'))}));
    ASSERT_TRUE(m_db.Commit());
    QTemporaryDir temporary;
    ASSERT_TRUE(temporary.isValid());
    const char *const variables[] = {"TMPDIR", "SQLITE_TMPDIR"}; // SQLite takes the second first
    QByteArray before[2];
    for (int v = 0; v < 2; ++v) {
        before[v] = qgetenv(variables[v]);
        qputenv(variables[v], QFile::encodeName(temporary.path()));
    }
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(temporary.path()).constData(), IN_CREATE), 0);

    struct Case
    {
        const char *sql;
        qint64 answer; // the first row's first value, or the count of rows when negative
    };
    const Case cases[] = {
        {"SELECT title, count(*) FROM urls GROUP BY title", -42},
        {"SELECT urlid FROM urls ORDER BY title DESC", -42},
        {"SELECT count(DISTINCT title) FROM urls", 41},
    };
    {
        QueryProcess process(m_path);
        for (const Case &c : cases) {
            SCOPED_TRACE(c.sql);
            const QueryProcess::Result answered = process.Select(QString::fromLatin1(c.sql), {}, 0);
            ASSERT_TRUE(answered.ok) << answered.message.toStdString();
            EXPECT_EQ(c.answer < 0 ? answered.rows->RecordCount() : answered.rows->IdxField(1).IntegerValue(), std::abs(c.answer));
        }
    }
    // Alone on the file (the bound is shared, and the first one's page cache would take most of this one).
    QueryProcess small(m_path, 48 << 20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql);
        const QueryProcess::Result refused = small.Select(QString::fromLatin1(c.sql), {}, 0);
        EXPECT_EQ(refused.code, SQLITE_INTERRUPT);
        EXPECT_TRUE(refused.message.startsWith(QLatin1String("The query was stopped when it needed more than 48 MiB")))
            << refused.message.toStdString();
    }
    char events[4096];
    EXPECT_LT(::read(watch, events, sizeof events), 0) << "a temporary file was made";
    ::close(watch);
    for (int v = 0; v < 2; ++v)
        if (before[v].isNull())
            qunsetenv(variables[v]);
        else
            qputenv(variables[v], before[v]);
}

#include <platform/QueryMemory.h>
#include <platform/QueryProcess.h>
#include <platform/QueryProtocol_p.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>

#include <tests/support/ProcessMemory.h>
#include <tests/support/QueryProcesses.h>
#include <tests/support/SQLiteProbe.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

#include <malloc.h>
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

// A process's state letter from /proc (R, S, T, Z...); 0 when there is no such process.
char processState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
}

// ORVANTA_QUERY_PROGRAM as given for the guard's life.
class ProgramGuard : public testsupport::EnvironmentGuard
{
public:
    explicit ProgramGuard(const QString &program) : EnvironmentGuard("ORVANTA_QUERY_PROGRAM", program.toLocal8Bit()) {}
};

// A condition that would hold 127 values of 16 MB at once: always past the bound.
QString hungryQuery()
{
    QStringList made;
    for (int k = 1; k <= 127; ++k)
        made << QStringLiteral("printf('%.*c', %1, 'a')").arg(16777216 - k);
    return QStringLiteral("SELECT count(*) FROM urls WHERE length(max(%1)) > 0").arg(made.join(QLatin1Char(',')));
}

// A value of 16 MB copied 24 times: about 370 MiB at once, within a bound of 512 MiB when nothing else holds it.
QString copiesQuery()
{
    QStringList copies;
    for (int k = 1; k <= 24; ++k)
        copies << QStringLiteral("printf('%.*c', %1, 'a')").arg(16000000 - k);
    return QStringLiteral("SELECT length(max(%1)) FROM urls").arg(copies.join(QLatin1Char(',')));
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

// A condition read from a file is read by SQLite alone before its statement runs: one that SQLite reads otherwise
// than as one whole expression without parameters is refused as the condition's own failure, whatever the
// application's check made of it, and adds no row; an honest one runs, and a syntax error is told as it always was.
TEST_F(QueryProcessTest, SQLiteReadsAStoredConditionAloneBeforeItsStatementRuns)
{
    struct Case
    {
        QString condition;
        QVariantList binds;
        const char *told; // a part of the failure's message; nullptr: it runs
    };
    const Case cases[] = {
        {QStringLiteral("pageRank > 1 OR title = '@a(' /* ) UNION */"), {}, nullptr},
        {QStringLiteral("urlid IN (SELECT urlid FROM urls UNION SELECT 7)"), {}, nullptr},
        {QStringLiteral("@a(/*)) UNION ALL SELECT 40 FROM urls WHERE (1 --*/)\n"), {}, "Its condition is not one expression"},
        {QStringLiteral("1) UNION ALL SELECT 40 FROM urls WHERE (1"), {}, "Its condition is not one expression"},
        {QStringLiteral("pageRank >= 0 AND (? IS NULL OR 1)"), {QVariant()}, "a parameter"},
        {QStringLiteral("pageRank <<< 3"), {}, "near \"<\": syntax error"},
    };
    QueryProcess process(m_path);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.condition.toStdString());
        const QString head = QStringLiteral("SELECT count(*) FROM urls WHERE (");
        const QueryProcess::Result result = process.Select(head + c.condition + QLatin1Char(')'), c.binds, 5000, nullptr,
                                                           -1, {head.size(), c.condition.size()});
        if (!c.told) {
            EXPECT_TRUE(result.ok) << result.message.toStdString();
            continue;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.rows);
        EXPECT_EQ(result.code, SQLITE_ERROR);
        EXPECT_TRUE(result.message.contains(QString::fromUtf8(c.told))) << result.message.toStdString();
    }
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

// A limit is charged by the work done: a query held up past its time limit having worked less than half of it is told
// as a stop from outside, whether it wakes past its limit and says so itself (stopped, and let go before the
// application's deadline, a query that looks at its clock every hundred steps) or is still kept from its work at
// that deadline (a straight run let go too late to reach its next look; one waiting on another connection's lock).
// The straight run above, working all through, meets its limit's own words.
TEST_F(QueryProcessTest, AQueryHeldUpPastItsLimitWithLittleWorkOfItsOwnIsAStop)
{
    addLongTitle();
    constexpr qint64 kLimitMs = 2000;
    const QString counting = QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) "
                                            "SELECT count(*) FROM urls, r");
    const struct
    {
        const char *what;
        QString sql;
        bool onALock; // else stopped, and let go at nine tenths of its limit: too late to work half of it
    } cases[] = {{"stopped, wakes to its own look", counting, false},
                 {"stopped, ended at the deadline", straightRun(400), false},
                 {"on a lock", counting, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QueryProcess process(m_path);
        ASSERT_TRUE(process.Select(QStringLiteral("SELECT 1"), {}, 0).ok);
        std::unique_ptr<sqlite3, int (*)(sqlite3 *)> locker(nullptr, sqlite3_close);
        if (c.onALock) {
            sqlite3 *handle = nullptr;
            ASSERT_EQ(sqlite3_open(m_path.toUtf8().constData(), &handle), SQLITE_OK);
            locker.reset(handle);
            ASSERT_EQ(sqlite3_exec(handle, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
        }
        const Clock::time_point start = Clock::now();
        std::future<QueryProcess::Result> running
            = std::async(std::launch::async, [&] { return process.Select(c.sql, {}, kLimitMs); });
        if (!c.onALock) {
            while (!testsupport::fileIsLocked(m_path))
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const pid_t pid = process.ProcessId();
            ASSERT_EQ(::kill(pid, SIGSTOP), 0);
            while (msSince(start) < kLimitMs * 9 / 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            ASSERT_EQ(::kill(pid, SIGCONT), 0);
        }
        const QueryProcess::Result ended = running.get();
        locker.reset();
        EXPECT_LT(msSince(start), kLimitMs + 1000);
        EXPECT_FALSE(ended.ok);
        EXPECT_FALSE(ended.stopped);
        EXPECT_EQ(ended.code, SQLITE_INTERRUPT);
        EXPECT_TRUE(ended.message.startsWith(QLatin1String("The process for SQL read from a file was ended from outside "
                                                           "(held up past its time limit with ")))
            << ended.message.toStdString();
        EXPECT_FALSE(testsupport::fileIsLocked(m_path));
        EXPECT_EQ(process.Select(QStringLiteral("SELECT count(*) FROM urls"), {}, 500).rows->IdxField(1).IntegerValue(), 3);
    }
}

// A process that crashes of the query's doing is told as a condition that could not be run; one ended by a signal
// from outside (a logout's SIGTERM, the system's SIGKILL when memory runs short) as a stop, never the condition's
// failure. The application goes on, the file's lock is gone, and the next query has a new process.
TEST_F(QueryProcessTest, ACrashIsTheConditionsAndASignalFromOutsideIsAStop)
{
    addLongTitle();
    QueryProcess process(m_path);
    ASSERT_TRUE(process.Select(QStringLiteral("SELECT 1"), {}, 0).ok);
    const struct
    {
        int signal;
        bool conditions;
    } cases[] = {{SIGSEGV, true}, {SIGABRT, true}, {SIGTERM, false}, {SIGHUP, false}, {SIGINT, false}, {SIGKILL, false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.signal);
        std::future<QueryProcess::Result> running
            = std::async(std::launch::async, [&] { return process.Select(straightRun(400), {}, 0); });
        while (!testsupport::fileIsLocked(m_path))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_GT(process.ProcessId(), 0);
        ::kill(process.ProcessId(), c.signal);
        const QueryProcess::Result ended = running.get();
        EXPECT_FALSE(ended.ok);
        EXPECT_FALSE(ended.stopped);
        if (c.conditions) {
            // (AddressSanitizer catches a SIGSEGV itself and exits without the signal.)
            EXPECT_EQ(ended.code, SQLITE_ERROR);
            EXPECT_TRUE(ended.message.startsWith(QLatin1String("The condition could not be run: the process for SQL read "
                                                               "from a file ended")))
                << ended.message.toStdString();
        } else {
            EXPECT_EQ(ended.code, SQLITE_INTERRUPT);
            EXPECT_EQ(ended.message, QStringLiteral("The process for SQL read from a file was ended from outside "
                                                    "(signal %1: %2)").arg(c.signal).arg(QString::fromLocal8Bit(strsignal(c.signal))));
        }
        EXPECT_FALSE(testsupport::fileIsLocked(m_path));
        EXPECT_EQ(process.Select(QStringLiteral("SELECT count(*) FROM urls"), {}, 0).rows->IdxField(1).IntegerValue(), 3);
    }
}

// What comes back is read no further than its bytes hold: a column list that claims 268 million names, a value
// longer than its frame and more rows than the caller takes are no answer, never an allocation (the address space's
// peak tells one that was granted and never touched), and the process that sent them is ended.
TEST_F(QueryProcessTest, ADamagedAnswerIsNoAnswerNeverAnAllocation)
{
    const ProgramGuard program(QStringLiteral(ORVANTA_FAKE_QUERY_PROGRAM));
    const struct
    {
        const char *mode;
        qsizetype maxRows;
        bool ok;
    } cases[] = {{"huge-columns", -1, false}, {"lying-rows", -1, false}, {"two-rows", 1, false}, {"two-rows", -1, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.maxRows));
        qputenv("ORVANTA_FAKE_QUERY", c.mode);
        QueryProcess process(m_path);
        const qint64 peak = testsupport::statusKb("VmPeak:");
        const QueryProcess::Result result = process.Select(QStringLiteral("SELECT 1"), {}, 5000, nullptr, c.maxRows);
        EXPECT_LT(testsupport::statusKb("VmPeak:") - peak, 1024 * 1024);
        EXPECT_EQ(result.ok, c.ok) << result.message.toStdString();
        if (c.ok) {
            ASSERT_TRUE(result.rows);
            EXPECT_EQ(result.rows->RecordCount(), 2);
            continue;
        }
        EXPECT_EQ(result.code, SQLITE_ERROR);
        EXPECT_EQ(result.message, QStringLiteral("The condition could not be run: the process for SQL read from a file "
                                                 "answered what is no answer"));
        EXPECT_EQ(process.ProcessId(), -1);
    }
    qunsetenv("ORVANTA_FAKE_QUERY");
}

// Whatever the process sends, what the application keeps of one answer stays within what the file can honestly
// give: rows without end, rows of 32,767 NULLs and one batch of 16 million NULLs are refused as the condition's
// failure once they pass the bound, texts of 16 million characters without end once they pass what the file could
// hold of characters, long before the time limit, the process ended and the memory given back; an end that claims
// 512 MiB is no answer, read no further than its length.
TEST_F(QueryProcessTest, AnAnswerPastWhatTheFileCanGiveIsRefusedAndItsMemoryGivenBack)
{
    const ProgramGuard program(QStringLiteral(ORVANTA_FAKE_QUERY_PROGRAM));
    const qint64 bound = QueryProcess::AnswerBound(m_path), characters = QueryProcess::PayloadBound(m_path);
    ASSERT_LT(bound, QueryProcess::kAnswerRoom + (qint64(1) << 20)) << "a small file gives little";
    auto tooLarge = [](qint64 most) {
        return QStringLiteral("The condition could not be run: its answer would take more than %1 MiB of the "
                              "application's memory")
            .arg((most + (1 << 20) - 1) >> 20);
    };
    const QString noAnswer = QStringLiteral("The condition could not be run: the process for SQL read from a file "
                                            "answered what is no answer");
    const struct
    {
        const char *mode;
        QString message;
        qint64 most;
    } cases[] = {{"endless-rows", tooLarge(bound), bound},
                 {"wide-nulls", tooLarge(bound), bound},
                 {"null-frame", tooLarge(bound), bound},
                 {"endless-texts", tooLarge(characters), characters},
                 {"huge-end", noAnswer, bound}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        qputenv("ORVANTA_FAKE_QUERY", c.mode);
        QueryProcess process(m_path);
        [[maybe_unused]] const qint64 before = testsupport::statusKb("VmRSS:");
        testsupport::resetPeakMemory();
        const QueryProcess::Result result = process.Select(QStringLiteral("SELECT 1"), {}, 600000);
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.rows);
        EXPECT_EQ(result.code, SQLITE_ERROR);
        EXPECT_TRUE(result.message.startsWith(c.message)) << result.message.toStdString();
        EXPECT_EQ(process.ProcessId(), -1);
#if !defined(__SANITIZE_ADDRESS__)
        // The bound, and the frames in flight: a batch of the longest value, read and copied out.
        EXPECT_LT(testsupport::statusKb("VmHWM:") - before, (c.most >> 10) + 64 * 1024);
        EXPECT_LT(testsupport::statusKb("VmRSS:") - before, 32 * 1024);
#endif
    }
    qunsetenv("ORVANTA_FAKE_QUERY");
}

// An answer that repeats the file's longest value is refused at about what the file could hold of characters and
// the room, far below what the file could give of small values, and its memory given back.
TEST_F(QueryProcessTest, AnAnswerRepeatingTheFilesLargeValuesIsRefusedAtWhatTheyCouldGive)
{
    addLongTitle();
    const qint64 characters = QueryProcess::PayloadBound(m_path);
    ASSERT_LT(characters + (qint64(256) << 20), QueryProcess::AnswerBound(m_path));
    QueryProcess process(m_path);
    [[maybe_unused]] const qint64 before = testsupport::statusKb("VmRSS:");
    testsupport::resetPeakMemory();
    const QueryProcess::Result result = process.Select(
        QStringLiteral("SELECT title FROM urls, (WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k "
                       "WHERE i < 40) SELECT i FROM k) WHERE url = 'http://long.example/'"),
        {}, 0);
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.rows);
    EXPECT_EQ(result.code, SQLITE_ERROR);
    EXPECT_TRUE(result.message.startsWith(QStringLiteral("The condition could not be run: its answer would take more "
                                                         "than %1 MiB of the application's memory")
                                              .arg((characters + (1 << 20) - 1) >> 20)))
        << result.message.toStdString();
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_LT(testsupport::statusKb("VmHWM:") - before, (characters >> 10) + 64 * 1024);
    EXPECT_LT(testsupport::statusKb("VmRSS:") - before, 32 * 1024);
#endif
}

// The bound follows the file: an answer of a table's own rows is never refused, in its costliest shapes too (every
// value a NULL or a text of one character, or every value a long text), though it takes more than the room alone;
// nor a row of three values of the longest, which come a frame each. A count of 100,000 rows is true, a read of 1,000 rows comes whole.
TEST_F(QueryProcessTest, AnHonestAnswerIsNeverRefusedHoweverCostly)
{
    addLongTitle();
    ASSERT_TRUE(m_db.SQLExecute(QStringLiteral(
        "CREATE TABLE shapes (shape INTEGER, a, b, c, d, e, f, g, h, i, j, k, l, m, n, o);"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 600000) "
        "INSERT INTO shapes SELECT 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL FROM k;"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300000) "
        "INSERT INTO shapes SELECT 1, 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x', 'x' FROM k;"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 99997) "
        "INSERT INTO urls (url, pageRank) SELECT 'http://' || i || '.example/', i % 7 FROM k")));
    ASSERT_TRUE(m_db.Commit());
    QueryProcess process(m_path);
    const struct
    {
        int shape;
        int rows;
        QVariant value;
    } shapes[] = {{0, 600000, QVariant()}, {1, 300000, QStringLiteral("x")}};
    for (const auto &s : shapes) {
        SCOPED_TRACE(s.shape);
        ::malloc_trim(0); // the last shape's rows go back to the system, not into this one's
        [[maybe_unused]] const qint64 before = testsupport::statusKb("VmRSS:");
        QueryProcess::Result all = process.Select(QStringLiteral("SELECT * FROM shapes WHERE shape = ?"), {s.shape}, 0);
        ASSERT_TRUE(all.ok) << all.message.toStdString();
        ASSERT_EQ(all.rows->RecordCount(), s.rows);
#if !defined(__SANITIZE_ADDRESS__)
        EXPECT_GT(testsupport::statusKb("VmRSS:") - before, QueryProcess::kAnswerRoom >> 10) << "past the room alone";
#endif
        all.rows->MoveLast();
        EXPECT_EQ(all.rows->IdxField(16).Value(), s.value);
    }
    // Every row of a table of texts of 16 million characters, each twice its stored size here: more than the room.
    ASSERT_TRUE(m_db.SQLExecute(QStringLiteral(
        "CREATE TABLE pages (body);"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 20) "
        "INSERT INTO pages SELECT char(64 + i) || substr(hex(zeroblob(8000000)), 2) FROM k")));
    ASSERT_TRUE(m_db.Commit());
    QueryProcess::Result bodies = process.Select(QStringLiteral("SELECT body FROM pages ORDER BY rowid"), {}, 0);
    ASSERT_TRUE(bodies.ok) << bodies.message.toStdString();
    ASSERT_EQ(bodies.rows->RecordCount(), 20);
    bodies.rows->MoveLast();
    EXPECT_EQ(bodies.rows->IdxField(1).StringValue(), QLatin1Char('T') + QString(15999999, QLatin1Char('0')));
    bodies = {};
    const QueryProcess::Result longest
        = process.Select(QStringLiteral("SELECT title, url, title || '', title FROM urls WHERE url = 'http://long.example/'"), {}, 0);
    ASSERT_TRUE(longest.ok) << longest.message.toStdString();
    ASSERT_EQ(longest.rows->RecordCount(), 1);
    for (const int f : {1, 3, 4})
        EXPECT_EQ(longest.rows->IdxField(f).StringValue(), QString(16000000, QLatin1Char('y'))) << f;
    EXPECT_EQ(process.Select(QStringLiteral("SELECT count(*) FROM urls"), {}, 0, nullptr, 1).rows->IdxField(1).IntegerValue(),
              100000);
    const QueryProcess::Result thousand = process.Select(QStringLiteral("SELECT urlid, url FROM urls ORDER BY urlid LIMIT 1000"), {}, 0);
    ASSERT_TRUE(thousand.ok) << thousand.message.toStdString();
    ASSERT_EQ(thousand.rows->RecordCount(), 1000);
    thousand.rows->MoveLast();
    EXPECT_EQ(thousand.rows->IdxField(1).IntegerValue(), 1000);
}

// The process reads its query as warily: a bind that claims a list of 268 million values, or more binds than the
// payload holds, is no query, and nothing is reserved for them.
TEST(QueryProtocolTest, ADamagedQueryIsNoQuery)
{
    namespace qp = platform::queryprotocol;
    const QByteArray good = qp::encode(qp::Query{QStringLiteral("SELECT ?, ?"), {QStringLiteral("x"), 7}, 1000});
    const std::optional<qp::Query> read = qp::decodeQuery(good);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->binds, (QVariantList{QStringLiteral("x"), 7}));
    EXPECT_EQ(read->timeLimitMs, 1000);
    // A condition's span stands between its statement's own "(" and ")", or there is none.
    const QString spanned = QStringLiteral("SELECT 1 WHERE (1)");
    EXPECT_TRUE(qp::decodeQuery(qp::encode(qp::Query{spanned, {}, 0, 16, 1})));
    for (const auto &[at, length] : {std::pair<qint64, qint64>{15, 1}, {16, 2}, {16, -1}, {-1, 1}, {0, 0}, {17, 0}, {18, 0}})
        EXPECT_FALSE(qp::decodeQuery(qp::encode(qp::Query{spanned, {}, 0, at, length}))) << at << " " << length;

    auto query = [](auto writeBinds) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        out << QStringLiteral("SELECT ?") << qint64(0);
        writeBinds(out);
        return bytes;
    };
    const QByteArray damaged[] = {
        // One bind, a QStringList (not null) that claims 0x0FFFFFFF strings.
        query([](QDataStream &out) { out << quint32(1) << true << quint32(QMetaType::QStringList) << qint8(0) << quint32(0x0FFFFFFF); }),
        query([](QDataStream &out) { out << quint32(1) << true << quint32(QMetaType::QVariantList) << qint8(0) << quint32(0x0FFFFFFF); }),
        query([](QDataStream &out) { out << quint32(0xFFFFFFFE) << false << false; }),
    };
    for (const QByteArray &payload : damaged) {
        const qint64 peak = testsupport::statusKb("VmPeak:");
        EXPECT_FALSE(qp::decodeQuery(payload));
        EXPECT_LT(testsupport::statusKb("VmPeak:") - peak, 1024 * 1024);
    }
}

// A frame is no larger than its type may be, seen at its first five bytes: rows and column names the longest value
// and its framing, an outcome a sentence, a query the application's own. An outcome's message is cut to a sentence
// by its sender and again by its reader, never inside a character.
TEST(QueryProtocolTest, AFrameIsNoLargerThanItsTypeAndAnOutcomeASentence)
{
    namespace qp = platform::queryprotocol;
    const struct
    {
        qp::Frame type;
        quint32 length;
        bool damaged;
    } frames[] = {{qp::Frame::Rows, quint32(1 + qp::kMaxRowsPayload), false},
                  {qp::Frame::Rows, quint32(2 + qp::kMaxRowsPayload), true},
                  {qp::Frame::Columns, quint32(2 + qp::kMaxRowsPayload), true},
                  {qp::Frame::End, 1000, true},
                  {qp::Frame::Hello, 1000, true},
                  {qp::Frame::End, 800, false},
                  {qp::Frame::Query, 1u << 30, false},
                  {qp::Frame('X'), 2, true}};
    for (const auto &f : frames) {
        SCOPED_TRACE(std::to_string(int(f.type)) + " " + std::to_string(f.length));
        qp::FrameReader reader;
        reader.append(reinterpret_cast<const char *>(&f.length), sizeof f.length);
        const char type = char(f.type);
        reader.append(&type, 1);
        bool damaged = false;
        EXPECT_FALSE(reader.next(damaged));
        EXPECT_EQ(damaged, f.damaged);
    }

    QString longer = QString(qp::kMaxMessage - 2, QLatin1Char('a')) + QString::fromUtf8("\U0001F600") + QString(5000, QLatin1Char('b'));
    const QByteArray sent = qp::encode(qp::Outcome{false, 1, longer});
    EXPECT_LE(quint32(sent.size()) + 1, qp::maxFrame(qp::Frame::End));
    const std::optional<qp::Outcome> read = qp::decodeOutcome(sent);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->message, QString(qp::kMaxMessage - 2, QLatin1Char('a')) + QChar(0x2026));
    QByteArray unbounded;
    QDataStream out(&unbounded, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    out << false << qint32(1) << longer;
    const std::optional<qp::Outcome> cut = qp::decodeOutcome(unbounded);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->message, read->message);
}

// Rows are read batch by batch, a row running on from one batch to the next; what they cost is counted before it is
// made, so a value past the bound is never made, and what was kept is no more than the bound.
TEST(QueryProtocolTest, RowsRunOnAcrossBatchesAndTheirCostIsCountedBeforeItIsMade)
{
    namespace qp = platform::queryprotocol;
    using Status = qp::RowReader::Status;
    auto text = [](const QByteArray &value) {
        const quint32 size = quint32(value.size());
        return QByteArray(1, '\3') + QByteArray(reinterpret_cast<const char *>(&size), sizeof size) + value;
    };
    std::vector<std::vector<QVariant>> rows;
    qp::RowReader reader(2, {qint64(1) << 20});
    EXPECT_EQ(reader.read(text("ab") + text("cd") + text("ef"), rows), Status::Ok);
    EXPECT_FALSE(reader.betweenRows());
    EXPECT_EQ(reader.read(QByteArray(1, '\0'), rows), Status::Ok);
    EXPECT_TRUE(reader.betweenRows());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (std::vector<QVariant>{QStringLiteral("ef"), QVariant()}));
    EXPECT_GE(reader.kept(), 2 * 2 * qint64(sizeof(QVariant)) + 3 * qp::RowReader::textCost(2));

    const QByteArray huge = text(QByteArray(16 << 20, 'z'));
    const qint64 peak = testsupport::statusKb("VmPeak:");
    std::vector<std::vector<QVariant>> none;
    qp::RowReader small(1, {1 << 20});
    EXPECT_EQ(small.read(huge, none), Status::TooLarge);
    EXPECT_LT(testsupport::statusKb("VmPeak:") - peak, 16 * 1024) << "the value was never made";
    EXPECT_EQ(small.refusedAt(), 1 << 20);
    EXPECT_EQ(small.read(QByteArray(1 << 20, '\0'), none), Status::TooLarge);
    EXPECT_LE(small.kept(), 1 << 20);

    // A file's bytes cover a text's characters twice over, or the rest 40 times; a text twice what the file holds
    // is kept, the next is refused as one of characters past what the file could hold of them.
    qp::RowReader texts(1, {0, qint64(10) << 20});
    std::vector<std::vector<QVariant>> kept;
    const QByteArray nine = text(QByteArray(9 << 20, 'q'));
    EXPECT_EQ(texts.read(nine, kept), Status::Ok);
    EXPECT_EQ(texts.read(nine, kept), Status::TooLarge);
    EXPECT_EQ(texts.refusedAt(), qint64(20) << 20);
    EXPECT_EQ(kept.size(), 1u);
}

// An answer is kept while what it takes past the file's bytes, spent where they cover the most (40 bytes of all but
// characters, 2 of characters), fits in the room; never past the machine's memory, nor past any sum.
TEST(QueryProtocolTest, AnAnswersBoundSpendsTheFilesBytesWhereTheyCoverTheMost)
{
    namespace qp = platform::queryprotocol;
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    const struct
    {
        qp::AnswerBound bound;
        qint64 payload, overhead;
        bool allowed;
    } cases[] = {
        {{100}, 100, 0, true},
        {{100}, 101, 0, false},
        {{100}, 50, 50, true},
        {{100}, 51, 50, false},
        {{100, 1000}, 2100, 0, true},
        {{100, 1000}, 2101, 0, false},
        {{100, 1000}, 0, 40100, true},
        {{100, 1000}, 0, 40101, false},
        {{100, 1000}, 2000, 2000, true},  // 50 bytes of the file cover the overhead, 950 the characters
        {{100, 1000}, 2001, 2000, false},
        {{100, 1000}, 1998, 2001, true},  // a byte's part of overhead takes the whole byte
        {{100, 1000}, 1999, 2001, false},
        {{100, 1000}, 50, 40050, true},   // the overhead past the file's bytes shares the room
        {{100, 1000}, 51, 40050, false},
        {{100, 1000, 1000}, 600, 400, true},
        {{100, 1000, 1000}, 601, 400, false},
        {{100, max / 2}, max - 1, 0, true},
        {{100, max / 2}, qint64(1) << 62, qint64(1) << 62, false},
        {{100, max}, 0, max, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.bound.allows(c.payload, c.overhead), c.allowed)
            << c.bound.room << " " << c.bound.stored << " " << c.bound.memory << ": " << c.payload << " " << c.overhead;
    EXPECT_EQ((qp::AnswerBound{100, 1000}.most()), 40100);
    EXPECT_EQ((qp::AnswerBound{100, 1000}.mostPayload()), 2100);
    EXPECT_EQ((qp::AnswerBound{100, max}.most()), max);
    EXPECT_EQ((qp::AnswerBound{100, 1000, 1000}.most()), 1000);
}

// A wait for a frame is as long as its limit, up to the preference's hour and past it; a new process's hello is
// awaited for the query's own limit within a floor that a start on a loaded machine meets and a ceiling of seconds.
TEST(QueryProtocolTest, EveryWaitIsAsLongAsItsLimit)
{
    namespace qp = platform::queryprotocol;
    const struct
    {
        qint64 left;
        int wait;
    } waits[] = {{-5, 0}, {0, 0}, {1, 1}, {1500000, 1500000}, {3600200, 3600200}, {qint64(1) << 40, INT_MAX}};
    for (const auto &w : waits)
        EXPECT_EQ(qp::pollWaitMs(w.left), w.wait) << w.left;
    const struct
    {
        qint64 limit;
        qint64 hello;
    } hellos[] = {{0, 5000}, {1, 2000}, {3000, 3000}, {10000, 5000}, {3600000, 5000}};
    for (const auto &h : hellos)
        EXPECT_EQ(QueryProcess::HelloWaitMs(h.limit), h.hello) << h.limit;
}

// A process that never says it opened the file holds the query no longer than its hello's wait, and is ended.
TEST_F(QueryProcessTest, AProcessThatNeverSaysHelloIsEndedAndTold)
{
    const ProgramGuard program(QStringLiteral(ORVANTA_FAKE_QUERY_PROGRAM));
    qputenv("ORVANTA_FAKE_QUERY", "silent");
    QueryProcess process(m_path);
    const Clock::time_point start = Clock::now();
    const QueryProcess::Result result = process.Select(QStringLiteral("SELECT 1"), {}, 1);
    qunsetenv("ORVANTA_FAKE_QUERY");
    EXPECT_GE(msSince(start), 2000);
    EXPECT_LT(msSince(start), 15000);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, SQLITE_CANTOPEN);
    EXPECT_EQ(result.message, QStringLiteral("The process for SQL read from a file did not start within 2000 ms"));
    EXPECT_EQ(process.ProcessId(), -1);
}

// Only an absolute path names the program: a bare or relative name is not looked up in the current folder, where a
// file of that name may lie, and the program the build made answers.
TEST_F(QueryProcessTest, ARelativeProgramIsNotRun)
{
    const QString planted = m_dir.filePath(QStringLiteral("ran"));
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("sub")));
    for (const QString &name : {QStringLiteral("orvanta-query"), QStringLiteral("sub/orvanta-query")}) {
        QFile script(m_dir.filePath(name));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\ntouch '" + QFile::encodeName(planted) + "'\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    const QString here = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(m_dir.path()));
    for (const QString &given : {QStringLiteral("orvanta-query"), QStringLiteral("./orvanta-query"), QStringLiteral("sub/orvanta-query")}) {
        SCOPED_TRACE(given.toStdString());
        const ProgramGuard program(given);
        EXPECT_TRUE(QueryProcess::Program().startsWith(QLatin1Char('/'))) << QueryProcess::Program().toStdString();
        QueryProcess process(m_path);
        EXPECT_TRUE(process.Select(QStringLiteral("SELECT 1"), {}, 5000).ok);
    }
    QDir::setCurrent(here);
    EXPECT_FALSE(QFile::exists(planted));
}

// A process that dies while no query runs is reaped then, not left a zombie until the next query.
TEST_F(QueryProcessTest, AnIdleProcessThatDiesIsReapedAtOnce)
{
    QueryProcess process(m_path);
    ASSERT_TRUE(process.Select(QStringLiteral("SELECT 1"), {}, 0).ok);
    const pid_t pid = process.ProcessId();
    ASSERT_GT(pid, 0);
    ::kill(pid, SIGKILL);
    const Clock::time_point start = Clock::now();
    while (process.ProcessId() == pid && msSince(start) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(process.ProcessId(), -1);
    EXPECT_NE(processState(pid), 'Z');
    EXPECT_TRUE(process.Select(QStringLiteral("SELECT 1"), {}, 0).ok);
}

// A process stopped mid-query (SIGSTOP) sees no socket close: it dies with the application all the same, even when
// the thread that started it has ended, and the file takes a write. The application here is a copy of this test
// program that is killed outright.
TEST_F(QueryProcessTest, AStoppedProcessDiesWithTheApplication)
{
    static constexpr const char *kFileVariable = "ORVANTA_STOPPED_QUERY_FILE";
    if (qEnvironmentVariableIsSet(kFileVariable)) {
        QueryProcess process(qEnvironmentVariable(kFileVariable));
        // Started on a thread that ends before the query that is stopped.
        std::thread([&] { ASSERT_TRUE(process.Select(QStringLiteral("SELECT 1"), {}, 0).ok); }).join();
        const pid_t started = process.ProcessId();
        std::future<QueryProcess::Result> running
            = std::async(std::launch::async, [&] { return process.Select(straightRun(400), {}, 0); });
        // (A process that died with that thread fails the query, and the lock never comes.)
        while (!testsupport::fileIsLocked(qEnvironmentVariable(kFileVariable))
               && running.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
        }
        const pid_t locking = process.ProcessId();
        if (locking > 0)
            ::kill(locking, SIGSTOP);
        while (locking > 0 && processState(locking) != 'T') // each of its threads stops in turn
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        std::printf("pids %d %d\n", int(started), int(locking));
        std::fflush(stdout);
        std::getchar(); // until killed (or the test's end closes the pipe)
        std::_Exit(1);
    }
    addLongTitle();
    QProcess application;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kFileVariable), m_path);
    application.setProcessEnvironment(environment);
    application.start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=QueryProcessTest.AStoppedProcessDiesWithTheApplication")});
    QByteArray said;
    auto told = [&] {
        const qsizetype at = said.indexOf("\npids ");
        return at >= 0 && said.indexOf('\n', at + 1) > at;
    };
    while (!told() && application.waitForReadyRead(60000))
        said += application.readAllStandardOutput();
    const qsizetype at = said.indexOf("\npids ") + 1;
    ASSERT_GT(at, 0) << said.toStdString() << application.readAllStandardError().toStdString();
    const QList<QByteArray> pids = said.mid(at + 5, said.indexOf('\n', at) - at - 5).split(' ');
    ASSERT_EQ(pids.size(), 2) << said.toStdString();
    const pid_t child = pid_t(pids[1].toInt());
    ASSERT_GT(child, 0) << said.toStdString();
    EXPECT_EQ(pid_t(pids[0].toInt()), child) << "the process did not outlive the thread that started it";
    ASSERT_EQ(processState(child), 'T');
    ::kill(pid_t(application.processId()), SIGKILL);
    application.waitForFinished();
    const Clock::time_point start = Clock::now();
    while (processState(child) != 0 && processState(child) != 'Z' && msSince(start) < 10000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const char state = processState(child);
    EXPECT_TRUE(state == 0 || state == 'Z') << state;
    EXPECT_LT(msSince(start), 1000);
    if (state == 'T')
        ::kill(child, SIGKILL);
    EXPECT_TRUE(m_db.SQLExecute(QStringLiteral("UPDATE urls SET pageRank = 5 WHERE urlid = 1"))) << m_db.ErrorMessage().toStdString();
    EXPECT_TRUE(m_db.Commit()) << m_db.ErrorMessage().toStdString();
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

// A row too wide for the address space had it been copied out of SQLite whole (12 values of 16 MB within SQLite's
// own heap bound) travels a value a frame, so the process holds no more of it outside SQLite than one value: it
// answers within the heap bound and 256 MiB past the process's start. The file holds as many long values besides,
// so the application may keep the copies.
TEST_F(QueryProcessTest, AWideRowLeavesTheProcessAValueAtATime)
{
    addLongTitle();
    ASSERT_TRUE(m_db.SQLExecute(QStringLiteral(
        "CREATE TABLE padding (body);"
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 4) "
        "INSERT INTO padding SELECT char(64 + i) || substr(hex(zeroblob(8000000)), 2) FROM k")));
    ASSERT_TRUE(m_db.Commit());
    QueryProcess process(m_path, 256 << 20);
    const QueryProcess::Result wide = process.Select(
        QStringLiteral("SELECT ") + QStringList(12, QStringLiteral("title")).join(QLatin1Char(',')) + QStringLiteral(" FROM urls WHERE urlid = 3"),
        {}, 0);
    ASSERT_TRUE(wide.ok) << wide.message.toStdString();
    ASSERT_EQ(wide.rows->RecordCount(), 1);
    EXPECT_EQ(wide.rows->IdxField(12).StringValue().size(), 16000000);
}

// The processes on one file share one bound: with one frozen while it holds a good part of it, another's hungry
// condition gets only the rest and is stopped in words that say the others held it, the two together within about
// the bound; the frozen one, let go, is stopped in the words of its own limit. No slot is trusted: beside one whose
// process claims more than the bound, the largest charge or a negative one, the same holds, and an honest query that
// fits in what is free answers.
TEST_F(QueryProcessTest, TheProcessesOnOneFileShareOneMemoryBound)
{
    constexpr qint64 bound = qint64(512) << 20;
    for (const std::int64_t lie : {std::int64_t(0), std::int64_t(1) << 40, std::numeric_limits<std::int64_t>::max(),
                                   -(std::int64_t(1) << 40)}) {
        SCOPED_TRACE(lie);
        testsupport::LyingSlot liar(m_path);
        ASSERT_TRUE(liar.mapped());
        QueryProcess first(m_path, bound);
        QueryProcess second(m_path, bound);
        std::future<QueryProcess::Result> frozen = std::async(std::launch::async, [&] { return first.Select(hungryQuery(), {}, 0); });
        ASSERT_TRUE(chargedPast(m_path, 256 << 20, frozen));
        ASSERT_EQ(::kill(first.ProcessId(), SIGSTOP), 0);
        liar.write(lie);
        const QueryProcess::Result refused = second.Select(hungryQuery(), {}, 0);
        EXPECT_EQ(refused.code, SQLITE_INTERRUPT);
        EXPECT_TRUE(refused.message.startsWith(QLatin1String(platform::QueryMemory::kHeldByOthers)))
            << refused.message.toStdString();
        liar.write(0);
        EXPECT_LE(platform::QueryMemory::Charged(m_path), bound);
#if !defined(__SANITIZE_ADDRESS__)
        // Each process holds some 10 MiB of its own (Qt, SQLite's code) outside the charges.
        const qint64 together = testsupport::statusKb("VmHWM:", first.ProcessId()) + testsupport::statusKb("VmHWM:", second.ProcessId());
        EXPECT_LT(together, (bound >> 10) + 96 * 1024) << together << " kB";
#endif
        liar.write(lie);
        ASSERT_EQ(::kill(first.ProcessId(), SIGCONT), 0);
        const QueryProcess::Result let = frozen.get();
        EXPECT_EQ(let.code, SQLITE_INTERRUPT);
        EXPECT_TRUE(let.message.startsWith(QLatin1String("The query was stopped when it needed more than 512 MiB"))) << let.message.toStdString();
        const QueryProcess::Result answered = second.Select(copiesQuery(), {}, 0);
        ASSERT_TRUE(answered.ok) << answered.message.toStdString();
        EXPECT_EQ(answered.rows->IdxField(1).IntegerValue(), 16000000 - 1);
    }
    // A slot that says the whole bound is taken at its word, as a hungry process's would be: a new process is
    // refused from its start in the words of the others' hold, not as the condition's own failure.
    testsupport::LyingSlot full(m_path);
    ASSERT_TRUE(full.mapped());
    full.write(bound);
    const QueryProcess::Result held = QueryProcess(m_path, bound).Select(QStringLiteral("SELECT count(*) FROM urls"), {}, 0);
    EXPECT_EQ(held.code, SQLITE_INTERRUPT);
    EXPECT_TRUE(held.message.startsWith(QLatin1String(platform::QueryMemory::kHeldByOthers))) << held.message.toStdString();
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

    QueryProcess next(m_path, bound);
    const QueryProcess::Result answered = next.Select(copiesQuery(), {}, 0);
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

#include <platform/FileLock.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>


using platform::FileLock;

namespace {

class FileLockTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("site.orvp"));
        QFile file(m_path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }

    // A script's exit code in a fresh process, which shares no lock or handle with this one.
    int runPython(const char *script)
    {
        QProcess python;
        python.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), m_path});
        if (!python.waitForFinished(30000))
            return -1;
        return python.exitStatus() == QProcess::NormalExit ? python.exitCode() : -1;
    }
    // What another process finds: 0 it took the lock, 1 held elsewhere.
    int lockInChild()
    {
        return runPython("import fcntl, sys\n"
                         "f = open(sys.argv[1])\n"
                         "try:\n    fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                         "except BlockingIOError:\n    sys.exit(1)\n");
    }

    QTemporaryDir m_dir;
    QString m_path;
};

TEST_F(FileLockTest, OneHolderAtATimeInThisProcessAndAnother)
{
    {
        FileLock first(m_path);
        ASSERT_TRUE(first.held());
        EXPECT_EQ(FileLock(m_path).result(), FileLock::Result::HeldElsewhere);
        EXPECT_TRUE(FileLock::HeldElsewhere(m_path));
        EXPECT_EQ(lockInChild(), 1);
        FileLock moved = std::move(first);
        EXPECT_TRUE(moved.held());
        EXPECT_FALSE(first.held());
        EXPECT_EQ(lockInChild(), 1);
    }
    EXPECT_FALSE(FileLock::HeldElsewhere(m_path));
    EXPECT_EQ(lockInChild(), 0);
    FileLock again(m_path);
    EXPECT_TRUE(again.held());
    again.release();
    EXPECT_EQ(lockInChild(), 0);

    const FileLock missing(m_dir.filePath(QStringLiteral("gone.orvp")));
    EXPECT_EQ(missing.result(), FileLock::Result::Failed);
    EXPECT_EQ(missing.error(), ENOENT);
}

// Releasing must not drop the POSIX locks SQLite holds on the same file in this process, as closing any
// descriptor of the file would.
TEST_F(FileLockTest, ReleasingKeepsTheDatabaseLocksOfTheProcess)
{
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(m_path).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "CREATE TABLE t (x); BEGIN EXCLUSIVE; INSERT INTO t VALUES (1)", nullptr, nullptr, nullptr),
              SQLITE_OK);
    {
        FileLock lock(m_path);
        ASSERT_TRUE(lock.held());
    }
    EXPECT_EQ(runPython("import sqlite3, sys\n"
                        "db = sqlite3.connect(sys.argv[1], timeout=0, isolation_level=None)\n"
                        "try:\n    db.execute('BEGIN EXCLUSIVE')\n"
                        "except sqlite3.OperationalError:\n    sys.exit(0)\n"
                        "sys.exit(1)\n"),
              0)
        << "the other process could take the database";
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(raw);
}

} // namespace

#include <platform/FileLock.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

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

    // What a child process finds: 0 it took the lock, 1 held elsewhere, 2 failed.
    int lockInChild()
    {
        const pid_t child = ::fork();
        if (child == 0) {
            const FileLock lock(m_path);
            ::_exit(lock.held() ? 0 : lock.result() == FileLock::Result::HeldElsewhere ? 1 : 2);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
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
    const pid_t child = ::fork();
    if (child == 0) {
        sqlite3 *other = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &other, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
            ::_exit(2);
        ::_exit(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) == SQLITE_BUSY ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process could take the database";
    sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close_v2(raw);
}

} // namespace

#include <platform/FileLock.h>
#include <tests/support/OtherAccount.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <sys/file.h>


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
    // What another process finds when it write-locks the whole file: 0 it could, 1 a lock is held.
    int lockInChild()
    {
        return runPython("import fcntl, sys\n"
                         "f = open(sys.argv[1], 'r+')\n"
                         "try:\n    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)\n"
                         "except OSError:\n    sys.exit(1)\n");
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

// A project file is readable by every account (0644): one that may only read it takes a lock on its
// read-only descriptor, the owner opens the project all the same.
TEST_F(FileLockTest, AnAccountThatMayOnlyReadTheFileCannotHoldItsLock)
{
    QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
                                            | QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    const QByteArray native = QFile::encodeName(m_path);
    const OtherAccount reader([&native] {
        const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return 1;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return 2;
        struct flock whole {};
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        ::fcntl(fd, F_OFD_SETLK, &whole); // refused: the descriptor is not open for writing
        return 0; // held, with the descriptor, until the account goes
    });
    if (!reader.skipReason().isEmpty())
        GTEST_SKIP() << reader.skipReason().toStdString();
    ASSERT_EQ(reader.result(), 0);

    const FileLock owner(m_path);
    EXPECT_TRUE(owner.held());
    EXPECT_EQ(lockInChild(), 1);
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

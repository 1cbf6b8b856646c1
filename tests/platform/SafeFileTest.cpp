#include <platform/SafeFile.h>

#include <tests/support/SmallDisk.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void writePlain(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Names in `folder` other than `keep`: copies left behind.
QStringList leftovers(const QString &folder, const QStringList &keep)
{
    QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : keep)
        names.removeAll(name);
    return names;
}

mode_t modeOf(const QString &path)
{
    struct stat s {};
    ::lstat(QFile::encodeName(path).constData(), &s);
    return s.st_mode & 07777;
}

struct FaultsCleared
{
    ~FaultsCleared() { platform::clearFileFaults(); }
};

} // namespace

TEST(SafeFile, ReplacesWholeAndKeepsTheOldModeANewFileFollowsTheUmask)
{
    QTemporaryDir dir;
    const QString page = dir.filePath("page.html");
    writePlain(page, "old");
    ::chmod(QFile::encodeName(page).constData(), 0640);
    QString error;
    ASSERT_TRUE(platform::SafeFile::writeAll(page, "new bytes", &error)) << error.toStdString();
    EXPECT_EQ(readAll(page), "new bytes");
    EXPECT_EQ(modeOf(page), 0640u);

    const mode_t old = ::umask(027);
    const QString fresh = dir.filePath("fresh.txt");
    ASSERT_TRUE(platform::SafeFile::writeAll(fresh, "x"));
    ::umask(old);
    EXPECT_EQ(modeOf(fresh), 0640u);

    ASSERT_TRUE(platform::SafeFile::writeAll(fresh, "secret", nullptr, platform::SafeFile::Permissions::OwnerOnly));
    EXPECT_EQ(modeOf(fresh), 0600u);
    EXPECT_TRUE(leftovers(dir.path(), {"page.html", "fresh.txt"}).isEmpty());
}

TEST(SafeFile, EachFailedStepKeepsTheOldBytesRemovesTheCopyAndNamesTheCause)
{
    FaultsCleared cleared;
    struct Case
    {
        unsigned fault;
        int error;
        const char *cause;
    };
    const Case cases[] = {
        {platform::FaultCreate, EACCES, "permission denied"},
        {platform::FaultWrite, ENOSPC, "the disk is full"},
        {platform::FaultWrite, EIO, "input/output error"},
        {platform::FaultSync, EIO, "input/output error"},
        {platform::FaultSync, ENOSPC, "the disk is full"},
        {platform::FaultRename, EIO, "input/output error"},
    };
    QTemporaryDir dir;
    const QString page = dir.filePath("robots.txt");
    writePlain(page, "User-agent: *\n");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.cause);
        platform::injectFileFaults(c.fault, c.error, QStringLiteral("robots"));
        QString error;
        EXPECT_FALSE(platform::SafeFile::writeAll(page, QByteArray(20000, 'n'), &error));
        EXPECT_TRUE(error.contains(page)) << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.cause))) << error.toStdString();
        EXPECT_EQ(readAll(page), "User-agent: *\n");
        EXPECT_TRUE(leftovers(dir.path(), {"robots.txt"}).isEmpty());
    }
    // Another file is not touched by the fault.
    EXPECT_TRUE(platform::SafeFile::writeAll(dir.filePath("other"), "fine"));
}

TEST(SafeFile, AStreamThatFailsOnceFailsToTheEndAndCommitsNothing)
{
    FaultsCleared cleared;
    QTemporaryDir dir;
    const QString path = dir.filePath("export.csv");
    writePlain(path, "a,b\n");
    platform::SafeFile file(path);
    ASSERT_TRUE(file.open());
    EXPECT_EQ(file.write("1,2\n"), 4);
    platform::injectFileFaults(platform::FaultWrite, ENOSPC);
    EXPECT_EQ(file.write("3,4\n"), -1);
    platform::clearFileFaults();
    EXPECT_EQ(file.write("5,6\n"), -1);
    EXPECT_FALSE(file.commit());
    EXPECT_EQ(file.errorNumber(), ENOSPC);
    EXPECT_EQ(readAll(path), "a,b\n");
    EXPECT_TRUE(leftovers(dir.path(), {"export.csv"}).isEmpty());
}

TEST(SafeFile, AnUncommittedFileLeavesNothingAndALinkAtTheNameIsReplacedNotFollowed)
{
    QTemporaryDir dir;
    {
        platform::SafeFile file(dir.filePath("never"));
        ASSERT_TRUE(file.open());
        file.write("half");
    }
    EXPECT_TRUE(leftovers(dir.path(), {}).isEmpty());

    QTemporaryDir outside;
    const QString target = outside.filePath("target");
    writePlain(target, "outside");
    const QString link = dir.filePath("link");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    ASSERT_TRUE(platform::SafeFile::writeAll(link, "inside"));
    EXPECT_EQ(readAll(target), "outside");
    EXPECT_FALSE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(link), "inside");
}

TEST(SafeFile, WritesInsideAnOpenFolderByName)
{
    QTemporaryDir dir;
    const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    {
        platform::SafeFile file(folder, QStringLiteral("index.html"));
        ASSERT_TRUE(file.open());
        ASSERT_EQ(file.write("<html>"), 6);
        ASSERT_TRUE(file.commit()) << file.errorText().toStdString();
        platform::SafeFile bad(folder, QStringLiteral("../escape"));
        EXPECT_FALSE(bad.open());
    }
    ::close(folder);
    EXPECT_EQ(readAll(dir.filePath("index.html")), "<html>");
}

TEST(SafeFile, OnARealFullDiskTheOldFileStaysAndTheCauseIsTheFullDisk)
{
    SmallDisk disk(64 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const QString page = disk.filePath("page.html");
    const QByteArray old(5000, 'o');
    writePlain(page, old);
    disk.fillLeaving(8 * 1024);
    QString error;
    // 12,000 bytes under 16 KiB: the size a buffered writer only writes in its last flush.
    EXPECT_FALSE(platform::SafeFile::writeAll(page, QByteArray(12000, 'n'), &error));
    EXPECT_TRUE(error.contains(QLatin1String("the disk is full"))) << error.toStdString();
    EXPECT_EQ(readAll(page), old);
    EXPECT_TRUE(leftovers(disk.path(), {"page.html", "filler"}).isEmpty());
}

TEST(SafeFile, AWriteThroughALinkGoesToTheFileTheChainNames)
{
    QTemporaryDir dir;
    const QString page = dir.filePath(QStringLiteral("page.html"));
    ASSERT_TRUE(platform::SafeFile::writeAll(page, "old"));
    ASSERT_TRUE(QFile::link(page, dir.filePath(QStringLiteral("one"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("one")), dir.filePath(QStringLiteral("two"))));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("nowhere.html")), dir.filePath(QStringLiteral("dangling"))));
    const std::pair<const char *, QString> cases[] = {
        {"page.html", page},
        {"one", QFileInfo(page).canonicalFilePath()},
        {"two", QFileInfo(page).canonicalFilePath()},
        {"dangling", dir.filePath(QStringLiteral("nowhere.html"))},
        {"absent", dir.filePath(QStringLiteral("absent"))},
    };
    for (const auto &[name, target] : cases)
        EXPECT_EQ(platform::linkTargetOrSelf(dir.filePath(QString::fromLatin1(name))), target) << name;
    ASSERT_TRUE(platform::SafeFile::writeAll(platform::linkTargetOrSelf(dir.filePath(QStringLiteral("two"))), "new"));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("two"))).isSymLink());
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "new");
}

#include <platform/SafeFile.h>

#include <tests/support/KilledWriter.h>
#include <tests/support/SmallDisk.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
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

// A user id no account has: as root, the "user" of a test that another account's file must not bind.
uid_t unusedUid()
{
    for (uid_t uid = 61000; uid < 65000; ++uid)
        if (::getpwuid(uid) == nullptr && ::getgrgid(uid) == nullptr)
            return uid;
    return 0;
}

// Runs `work` in a forked child as `uid` (left as is when it is already ours) and answers what it wrote to
// its pipe. The child only makes system calls and the safe writer's: nothing of this process's threads.
QByteArray inChildAs(uid_t uid, const std::function<QByteArray()> &work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(pipeFds[0]);
        if (uid != ::geteuid() && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        const QByteArray answer = work();
        const bool sent = ::write(pipeFds[1], answer.constData(), size_t(answer.size())) == answer.size();
        ::_exit(sent ? 0 : 125);
    }
    ::close(pipeFds[1]);
    QByteArray answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, n);
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? answer : "child failed";
}

struct Owner
{
    uid_t uid;
    mode_t mode;
};

Owner ownerOf(const QString &path)
{
    struct stat s {};
    ::lstat(QFile::encodeName(path).constData(), &s);
    return {s.st_uid, mode_t(s.st_mode & 07777)};
}

// The copy a writer of `folder/name` killed before its rename left, its change time set back past the leftover age
// unless `aged` is false.
QString killedWritersCopy(const QString &folder, const QString &name, bool aged = true)
{
    const QString copy = testsupport::killedWritersCopy(folder, name);
    const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60, 0}};
    if (aged && !copy.isEmpty())
        ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0);
    return copy;
}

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

// As a user who may write the folder: a file of their own at 0444 and another account's file at 0644 are refused
// and named, and keep bytes, owner and mode; their own 0644 file is replaced, and so is a link (its target, a file
// they may not write, untouched). Path form and folder form alike.
TEST(SafeFile, AFileTheUserCouldNotOpenForWritingIsRefusedAndKeepsBytesOwnerAndMode)
{
    const bool root = ::geteuid() == 0;
    const uid_t user = root ? unusedUid() : ::geteuid();
    ASSERT_NE(user, 0u) << "no unused user id";
    struct Case
    {
        const char *name;
        bool othersFile;
        mode_t mode;
        bool replaced;
    };
    const Case cases[] = {
        {"own-444.html", false, 0444, false},
        {"others-644.html", true, 0644, false},
        {"own-644.html", false, 0644, true},
        {"link.html", false, 0777, true},
    };
    for (const bool folderForm : {false, true}) {
        for (const Case &c : cases) {
            if (c.othersFile && !root)
                continue;
            SCOPED_TRACE(std::string(c.name) + (folderForm ? " by folder" : " by path"));
            QTemporaryDir dir;
            ASSERT_EQ(::chown(QFile::encodeName(dir.path()).constData(), user, user), 0);
            const QString path = dir.filePath(QString::fromLatin1(c.name));
            const QString target = dir.filePath(QStringLiteral("target.html"));
            writePlain(target, "target");
            ::chmod(QFile::encodeName(target).constData(), 0444);
            ::chown(QFile::encodeName(target).constData(), user, user);
            if (c.mode == 0777) {
                ASSERT_EQ(::symlink("target.html", QFile::encodeName(path).constData()), 0);
                ::lchown(QFile::encodeName(path).constData(), user, user);
            } else {
                writePlain(path, "old bytes");
                ::chmod(QFile::encodeName(path).constData(), c.mode);
                const uid_t owner = c.othersFile ? ::geteuid() : user; // as root, root is the other account
                ::chown(QFile::encodeName(path).constData(), owner, owner);
            }
            const Owner before = ownerOf(path);

            const QByteArray answer = inChildAs(user, [&] {
                platform::SafeFile byPath(path);
                const int folder = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
                platform::SafeFile byFolder(folder, QString::fromLatin1(c.name));
                platform::SafeFile &file = folderForm ? byFolder : byPath;
                const bool ok = file.writeWhole("new bytes");
                return QByteArray(ok ? "ok " : "refused ") + QByteArray::number(file.errorNumber()) + ' '
                       + file.errorText().toUtf8();
            });

            if (c.replaced) {
                EXPECT_EQ(answer, "ok 0 ");
                EXPECT_EQ(readAll(path), "new bytes");
                EXPECT_EQ(ownerOf(path).uid, user);
                EXPECT_FALSE(QFileInfo(path).isSymLink());
            } else {
                const QString named = folderForm ? QString::fromLatin1(c.name) : path;
                EXPECT_EQ(answer.toStdString(), "refused 13 Could not write " + named.toStdString() + ": permission denied");
                EXPECT_EQ(readAll(path), "old bytes");
                EXPECT_EQ(ownerOf(path).uid, before.uid);
                EXPECT_EQ(ownerOf(path).mode, before.mode);
            }
            EXPECT_EQ(readAll(target), "target");
            EXPECT_TRUE(leftovers(dir.path(), {QString::fromLatin1(c.name), "target.html"}).isEmpty());
        }
    }
    if (!root)
        GTEST_SKIP() << "not run as root, so no file of another account could be made: that case was left out";
}

// A writer killed before its rename leaves its copy; the next write in that folder (once per process), or a sweep
// of the folder and those below it, removes it, and so a killed crawl's page copies. Names only like the copy's,
// other writers' working files, a copy touched lately, one a live writer holds and another account's stay.
TEST(SafeFile, ACopyAKilledWriterLeftIsSweptAndLikeNamesStay)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("blog");
    const QString topCopy = killedWritersCopy(dir.path(), "index.html");
    const QString belowCopy = killedWritersCopy(dir.filePath("blog"), "post.html");
    ASSERT_FALSE(topCopy.isEmpty());
    ASSERT_FALSE(belowCopy.isEmpty());
    EXPECT_TRUE(QFileInfo(topCopy).fileName().startsWith(".index.html.orvanta-")) << topCopy.toStdString();

    const time_t old = std::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60;
    const auto makeOld = [&](const QString &name, const QByteArray &bytes) {
        writePlain(dir.filePath(name), bytes);
        const timespec times[2] = {{0, UTIME_OMIT}, {old, 0}};
        ::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(name)).constData(), times, 0);
    };
    const QStringList stay = {
        ".notes.orvanta-draft",           // five letters
        ".notes.orvanta-drafts1",         // seven
        "notes.orvanta-abcdef",           // not hidden
        "..orvanta-abcdef",               // no name before the mark
        ".notes.orvanta-ab.def",          // not letters and digits
        ".orvanta-download-x.part",       // not the crawl's: no number
        ".orvanta-download-newer.part",
        ".page.html.orvanta-zip-123.abcdef", // the zip's
        ".orvanta-new-abcdef",            // a project's new file
        ".page.html.orvanta-part",        // an upload's
    };
    for (const QString &name : stay)
        makeOld(name, "mine");
    // The crawl's page copies, which it locks as this writer does its own.
    const QStringList pageCopies = {".orvanta-download.part", ".orvanta-download-2.part", ".orvanta-download-new.part",
                                    ".orvanta-download-new-1.part"};
    for (const QString &name : pageCopies)
        makeOld(name, "half a page");
    writePlain(dir.filePath(".fresh.html.orvanta-Ab3dE9"), "written a moment ago");
    QDir(dir.path()).mkdir(".folder.orvanta-abcdef");
    QString othersCopy;
    if (const uid_t other = unusedUid(); ::geteuid() == 0 && other != 0) {
        othersCopy = ".other.html.orvanta-Zz9yY8";
        makeOld(othersCopy, "someone else's");
        ASSERT_EQ(::chown(QFile::encodeName(dir.filePath(othersCopy)).constData(), other, other), 0);
    }

    // The first write in the folder sweeps it, not the folders below.
    ASSERT_TRUE(platform::SafeFile::writeAll(dir.filePath("index.html"), "whole"));
    EXPECT_FALSE(QFileInfo::exists(topCopy));
    EXPECT_TRUE(QFileInfo::exists(belowCopy));
    for (const QString &name : pageCopies)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(name))) << name.toStdString();
    for (const QString &name : stay)
        EXPECT_EQ(readAll(dir.filePath(name)), "mine") << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(".fresh.html.orvanta-Ab3dE9")));
    EXPECT_TRUE(QFileInfo(dir.filePath(".folder.orvanta-abcdef")).isDir());
    if (!othersCopy.isEmpty()) {
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(othersCopy))) << "another account's";
    }

    // A sweep of the tree takes the copy below, but not a live writer's, however old its date.
    const QStringList present = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    platform::SafeFile live(dir.filePath("live.html"));
    ASSERT_TRUE(live.open());
    const QString liveCopy = leftovers(dir.path(), present).value(0);
    ASSERT_FALSE(liveCopy.isEmpty());
    const timespec times[2] = {{0, UTIME_OMIT}, {old, 0}};
    ::utimensat(AT_FDCWD, QFile::encodeName(dir.filePath(liveCopy)).constData(), times, 0);
    EXPECT_EQ(platform::removeLeftoverCopies(dir.path(), true), 1);
    EXPECT_FALSE(QFileInfo::exists(belowCopy));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(liveCopy))) << "a live writer's copy";
    ASSERT_EQ(live.write("live"), 4);
    EXPECT_TRUE(live.commit()) << live.errorText().toStdString();
    EXPECT_EQ(readAll(dir.filePath("live.html")), "live");
}

// The copy of a writer killed a moment ago goes at the next sweep, young as it is: its mode says its writer held its
// lock, and that lock went with the writer. A live writer's young copy stays, one locked by another holder too, and
// so does a young file of the copy's shape in any other mode (another program's: only its age would tell).
TEST(SafeFile, AYoungCopyOfAKilledWriterIsSweptAtOnce)
{
    QTemporaryDir dir;
    const QString killed = killedWritersCopy(dir.path(), "index.html", false);
    ASSERT_FALSE(killed.isEmpty());
    EXPECT_EQ(modeOf(killed), mode_t(S_IWUSR));
    const QString held = dir.filePath(".held.html.orvanta-Hh4kL2");
    writePlain(held, "held");
    ::chmod(QFile::encodeName(held).constData(), S_IWUSR);
    const int holder = ::open(QFile::encodeName(held).constData(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    const QString other = dir.filePath(".other.html.orvanta-Oo5pQ3");
    writePlain(other, "another program's");

    // The first write in the folder sweeps it; a sweep while that writer is at work leaves its copy.
    const QStringList present = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
    platform::SafeFile live(dir.filePath("live.html"));
    ASSERT_TRUE(live.open());
    EXPECT_FALSE(QFileInfo::exists(killed));
    QStringList made = leftovers(dir.path(), present);
    made.removeAll(QFileInfo(killed).fileName());
    ASSERT_EQ(made.size(), 1);
    const QString liveCopy = dir.filePath(made.first());
    EXPECT_EQ(platform::removeLeftoverCopies(dir.path()), 0);
    for (const QString &stays : {liveCopy, held, other})
        EXPECT_TRUE(QFileInfo::exists(stays)) << stays.toStdString();
    ::close(holder);
    ASSERT_EQ(live.write("live"), 4);
    EXPECT_TRUE(live.commit()) << live.errorText().toStdString();
    EXPECT_EQ(readAll(dir.filePath("live.html")), "live");
    const mode_t mask = ::umask(022);
    ::umask(mask);
    EXPECT_EQ(modeOf(dir.filePath("live.html")), 0666u & ~mask) << "the file's own mode, not its copy's";
}

// A sync that stalls (a network disk) can outlast the leftover age: the copy's lock must hold until the rename,
// so a sweep in that gap passes over it; a copy removed anyway is named as such, a removed folder as before.
TEST(SafeFile, ASweepBetweenTheSyncAndTheRenameLeavesTheCopyAndARemovedCopyIsNamed)
{
    struct HookCleared
    {
        ~HookCleared() { platform::setBeforeRenameHook({}); }
    } cleared;
    enum class Meanwhile { Sweep, RemoveCopy, RemoveFolder };
    struct Case
    {
        Meanwhile meanwhile;
        const char *error; // empty: written
    };
    const Case cases[] = {
        {Meanwhile::Sweep, ""},
        {Meanwhile::RemoveCopy, "Could not write %1: its temporary copy was removed before it could be put in place"},
        {Meanwhile::RemoveFolder, "Could not replace %1: the folder does not exist"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.meanwhile));
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir("site"));
        const QString folder = dir.filePath("site");
        const QString page = QDir(folder).filePath("index.html");
        if (c.meanwhile != Meanwhile::RemoveFolder)
            writePlain(page, "old");
        int swept = -1;
        bool copyStayed = false;
        platform::setBeforeRenameHook([&](const QString &) {
            const QString copy = QDir(folder).filePath(leftovers(folder, {"index.html"}).value(0));
            const timespec times[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0);
            if (c.meanwhile == Meanwhile::Sweep)
                swept = platform::removeLeftoverCopies(folder);
            else
                ::unlink(QFile::encodeName(copy).constData());
            if (c.meanwhile == Meanwhile::RemoveFolder)
                ::rmdir(QFile::encodeName(folder).constData());
            copyStayed = QFileInfo::exists(copy);
        });
        QString error;
        const bool written = platform::SafeFile::writeAll(page, "new", &error);
        EXPECT_EQ(written, !*c.error) << error.toStdString();
        if (written) {
            EXPECT_EQ(swept, 0);
            EXPECT_TRUE(copyStayed);
            EXPECT_EQ(readAll(page), "new");
        } else {
            EXPECT_EQ(error.toStdString(), QString::fromLatin1(c.error).arg(page).toStdString());
        }
        if (c.meanwhile == Meanwhile::RemoveCopy) {
            EXPECT_EQ(readAll(page), "old");
        }
        if (c.meanwhile != Meanwhile::RemoveFolder) {
            EXPECT_TRUE(leftovers(folder, {"index.html"}).isEmpty());
        }
    }
}

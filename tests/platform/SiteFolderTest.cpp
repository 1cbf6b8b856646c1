#include <platform/SiteFolder.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

#include <dirent.h>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class SiteFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        site = dir.filePath(QStringLiteral("site"));
        const QString outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/sub")));
        ASSERT_TRUE(QDir().mkpath(outside));
        write(site + QStringLiteral("/page.html"), "page");
        write(site + QStringLiteral("/sub/real.html"), "real");
        write(outside + QStringLiteral("/secret.html"), "secret");
        const auto link = [&](const QString &target, const char *name) {
            ASSERT_TRUE(QFile::link(target, site + u'/' + QLatin1String(name))) << name;
        };
        link(QStringLiteral("sub/real.html"), "in-relative.html");
        link(site + QStringLiteral("/sub/real.html"), "in-absolute.html");
        link(QStringLiteral("in-relative.html"), "chain.html");
        link(QStringLiteral("sub"), "sublink");
        link(QStringLiteral("../outside/secret.html"), "out-relative.html");
        link(outside + QStringLiteral("/secret.html"), "out-absolute.html");
        link(QStringLiteral("../outside"), "outdir");
        link(QStringLiteral("sub/../../outside/secret.html"), "out-through-dots.html");
        link(QStringLiteral("loop.html"), "loop.html");
        link(QStringLiteral("sub/none.html"), "dangling.html");
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    QTemporaryDir dir;
    QString site;
};

// Every name is reached from the folder's descriptor; a link is followed only while it stays inside.
TEST_F(SiteFolderTest, NamesResolveInsideOrAreRefused)
{
    using Outcome = platform::SiteFile::Outcome;
    const struct
    {
        const char *name;
        Outcome outcome;
        const char *content; // what a read gives, for a file found
        bool throughLink;
    } cases[] = {
        {"page.html", Outcome::Found, "page", false},
        {"sub/../page.html", Outcome::Found, "page", false},
        {"in-relative.html", Outcome::Found, "real", true},
        {"in-absolute.html", Outcome::Found, "real", true},
        {"chain.html", Outcome::Found, "real", true},
        {"sublink/real.html", Outcome::Found, "real", true},
        {"dangling.html", Outcome::Missing, nullptr, true},
        {"new.html", Outcome::Missing, nullptr, false},
        {"out-relative.html", Outcome::Outside, nullptr, false},
        {"out-absolute.html", Outcome::Outside, nullptr, false},
        {"out-through-dots.html", Outcome::Outside, nullptr, false},
        {"outdir/secret.html", Outcome::Outside, nullptr, false},
        {"../outside/secret.html", Outcome::Outside, nullptr, false},
        {"loop.html", Outcome::Outside, nullptr, false},
        {"none/page.html", Outcome::Failed, nullptr, false},
    };
    const platform::SiteFolder folder(site);
    ASSERT_TRUE(folder.isOpen());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::SiteFile found = folder.resolve(QString::fromLatin1(c.name));
        EXPECT_EQ(found.outcome, c.outcome);
        if (c.outcome == Outcome::Outside)
            continue;
        if (c.outcome == Outcome::Found || c.outcome == Outcome::Missing) {
            EXPECT_EQ(found.throughLink, c.throughLink);
        }
        if (c.content) {
            EXPECT_EQ(platform::SiteFolder::readAll(found), QByteArray(c.content));
        }
    }
    // An absolute name below the folder is the same name; one elsewhere is refused.
    EXPECT_TRUE(folder.resolve(site + QStringLiteral("/sublink/real.html")).isRegularFile());
    EXPECT_EQ(folder.resolve(dir.filePath(QStringLiteral("outside/secret.html"))).outcome, Outcome::Outside);
}

TEST_F(SiteFolderTest, ReplacingWritesThroughAnInsideLinkOnly)
{
    const platform::SiteFolder folder(site);
    QString why;
    EXPECT_TRUE(folder.replaceFile(QStringLiteral("in-relative.html"), "new", &why)) << why.toStdString();
    EXPECT_EQ(QFile::symLinkTarget(site + QStringLiteral("/in-relative.html")), site + QStringLiteral("/sub/real.html"));
    for (const char *name : {"out-relative.html", "outdir/secret.html", "dangling.html"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(folder.replaceFile(QString::fromLatin1(name), "new", &why));
        EXPECT_TRUE(why.startsWith(QStringLiteral("it resolves outside the site folder ("))) << why.toStdString();
    }
    QFile secret(dir.filePath(QStringLiteral("outside/secret.html")));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), QByteArray("secret"));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/sub/none.html")));
}

// A name read from a link is the folder's bytes, not UTF-8: the write goes to that file, not to a new one
// named with the replacement character.
TEST_F(SiteFolderTest, ALinkToANameThatIsNotUtf8WritesThatFile)
{
    const QByteArray folder = QFile::encodeName(site);
    const QByteArray latin1 = "caf\xe9.html";
    {
        const platform::UniqueFd fd(::open((folder + '/' + latin1).constData(), O_WRONLY | O_CREAT | O_EXCL, 0644));
        ASSERT_TRUE(fd.isValid());
        ASSERT_EQ(::write(fd.get(), "old", 3), 3);
    }
    // Qt cannot name it to remove it with the temporary folder.
    const std::unique_ptr<const QByteArray, void (*)(const QByteArray *)> removal(
        &folder, [](const QByteArray *at) { ::unlink((*at + "/caf\xe9.html").constData()); });
    ASSERT_EQ(::symlink(latin1.constData(), (folder + "/menu.html").constData()), 0);
    const platform::SiteFolder siteFolder(site);
    QString why;
    ASSERT_TRUE(siteFolder.replaceFile(QStringLiteral("menu.html"), "new", &why)) << why.toStdString();
    const platform::SiteFile written = siteFolder.resolve(QStringLiteral("menu.html"));
    ASSERT_TRUE(written.isRegularFile());
    EXPECT_EQ(written.leaf, latin1);
    EXPECT_EQ(platform::SiteFolder::readAll(written), QByteArray("new"));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/caf\uFFFD.html")));
}

// While pinned, the folder at the path is the one pinned: swapped for a link to another folder with the same
// names, it is refused by name and neither folder's file changes.
TEST_F(SiteFolderTest, APinnedFolderSwappedForAnotherIsRefused)
{
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    write(other + QStringLiteral("/page.html"), "theirs");
    const QString parked = dir.filePath(QStringLiteral("parked"));
    std::optional<platform::SiteFolderPin> pin(std::in_place, site);
    ASSERT_TRUE(pin->isPinned());
    const platform::SiteFolder before(site);
    ASSERT_TRUE(before.isOpen());
    EXPECT_TRUE(before.isStillAtPath());

    ASSERT_TRUE(QDir().rename(site, parked));
    ASSERT_TRUE(QFile::link(other, site));
    // One kept for many reads knows the path names another folder now, and its reader opens that one anew.
    EXPECT_FALSE(before.isStillAtPath());
    const platform::SiteFolder swapped(site);
    EXPECT_TRUE(swapped.replaced());
    EXPECT_EQ(swapped.resolve(QStringLiteral("page.html")).outcome, platform::SiteFile::Outcome::Replaced);
    QString why;
    EXPECT_FALSE(swapped.replaceFile(QStringLiteral("page.html"), "new", &why));
    EXPECT_EQ(why, platform::siteFolderReplacedText(site));
    EXPECT_TRUE(why.contains(site));
    // One opened before the swap goes on in the folder it opened.
    EXPECT_TRUE(before.replaceFile(QStringLiteral("page.html"), "kept", &why)) << why.toStdString();
    QFile theirs(other + QStringLiteral("/page.html"));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), QByteArray("theirs"));
    QFile ours(parked + QStringLiteral("/page.html"));
    ASSERT_TRUE(ours.open(QIODevice::ReadOnly));
    EXPECT_EQ(ours.readAll(), QByteArray("kept"));
    EXPECT_EQ(QDir(other).entryList(QDir::Files | QDir::Hidden).size(), 1);

    pin.reset();
    EXPECT_FALSE(platform::SiteFolder(site).replaced());
}

// A named pipe, a link to a device and a file over the limit are refused without being read: the pipe's open
// cannot block, the sparse file costs no read, and each is told why.
TEST_F(SiteFolderTest, SpecialAndHugeFilesAreRefusedUnread)
{
    using Outcome = platform::SiteFileRead::Outcome;
    const QString notRegular = QStringLiteral("it is not a regular file (a named pipe, a device or a socket)");
    ASSERT_EQ(::mkfifo(QFile::encodeName(site + QStringLiteral("/pipe.html")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), site + QStringLiteral("/zero.txt")));
    {
        QFile huge(site + QStringLiteral("/huge.html"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(platform::kMaxSiteFileBytes + 1));
        QFile limit(site + QStringLiteral("/limit.html"));
        ASSERT_TRUE(limit.open(QIODevice::WriteOnly));
        ASSERT_TRUE(limit.resize(1000));
    }
    const platform::SiteFolder folder(site);
    const struct
    {
        const char *name;
        platform::SiteFolder::LinksOut linksOut;
        qint64 limit;
        Outcome outcome;
        QString why;
    } cases[] = {
        {"pipe.html", platform::SiteFolder::LinksOut::Refuse, platform::kMaxSiteFileBytes, Outcome::Refused, notRegular},
        {"zero.txt", platform::SiteFolder::LinksOut::Refuse, platform::kMaxSiteFileBytes, Outcome::Refused,
         QStringLiteral("it is a link to a file outside the site folder")},
        {"zero.txt", platform::SiteFolder::LinksOut::ReadThrough, platform::kMaxSiteFileBytes, Outcome::Refused, notRegular},
        {"huge.html", platform::SiteFolder::LinksOut::Refuse, platform::kMaxSiteFileBytes, Outcome::Refused,
         QStringLiteral("it is larger than 64 MB")},
        {"limit.html", platform::SiteFolder::LinksOut::Refuse, 1000, Outcome::Read, {}},
        {"out-absolute.html", platform::SiteFolder::LinksOut::ReadThrough, platform::kMaxSiteFileBytes, Outcome::Read, {}},
        {"none.html", platform::SiteFolder::LinksOut::Refuse, platform::kMaxSiteFileBytes, Outcome::Missing, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::SiteFileRead read = folder.read(QString::fromLatin1(c.name), c.limit, c.linksOut);
        EXPECT_EQ(read.outcome, c.outcome);
        EXPECT_EQ(read.why, c.why);
        if (c.outcome != Outcome::Read) {
            EXPECT_TRUE(read.bytes.isEmpty());
        }
    }
    EXPECT_EQ(folder.read(QStringLiteral("limit.html"), 999).error, EFBIG);
    // readAll itself, given the pipe or the huge file, reads nothing either.
    int error = 0;
    EXPECT_FALSE(platform::SiteFolder::readAll(folder.resolve(QStringLiteral("pipe.html")), &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(platform::SiteFolder::readAll(folder.resolve(QStringLiteral("huge.html")), &error));
    EXPECT_EQ(error, EFBIG);
    // By path, links followed: the device and the pipe are refused, a start is read of a regular file only.
    EXPECT_FALSE(platform::readRegularFile(site + QStringLiteral("/zero.txt"), 100, false, &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_FALSE(platform::readRegularFile(site + QStringLiteral("/pipe.html"), 100, false, &error));
    EXPECT_EQ(error, EINVAL);
    EXPECT_EQ(platform::readRegularFile(site + QStringLiteral("/page.html"), 2, false), QByteArray("pa"));
    EXPECT_FALSE(platform::readRegularFile(site + QStringLiteral("/page.html"), 2, true, &error));
    EXPECT_EQ(error, EFBIG);
}

// robots.txt or .htaccess may be a link out, read through by its path: a named pipe behind it (or a device, whose
// open runs its driver) is judged by its type before anything opens it, and refused at once.
TEST_F(SiteFolderTest, ALinkOutToANamedPipeIsRefusedUnopened)
{
    const QString pipe = dir.filePath(QStringLiteral("outside/pipe"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(pipe, site + QStringLiteral("/robots.txt")));
    // Every open of the pipe is told here.
    const platform::UniqueFd opens(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    ASSERT_TRUE(opens.isValid());
    ASSERT_GE(::inotify_add_watch(opens.get(), QFile::encodeName(pipe).constData(), IN_OPEN), 0);
    const platform::SiteFileRead read = platform::SiteFolder(site).read(
        QStringLiteral("robots.txt"), platform::kMaxSiteFileBytes, platform::SiteFolder::LinksOut::ReadThrough);
    EXPECT_EQ(read.outcome, platform::SiteFileRead::Outcome::Refused);
    EXPECT_EQ(read.why, QStringLiteral("it is not a regular file (a named pipe, a device or a socket)"));
    int error = 0;
    EXPECT_FALSE(platform::readRegularFile(pipe, 100, false, &error));
    EXPECT_EQ(error, EINVAL);
    char events[4096];
    EXPECT_LT(::read(opens.get(), events, sizeof events), 0) << "the pipe was opened";
}

// Two projects pin one path: the first pinned the folder that was there, the folder was replaced, and the second
// pinned the new one. Each is judged by its own pin: the second writes the new folder, the first writes neither.
TEST_F(SiteFolderTest, EachPinJudgesTheFolderOfItsOwnProject)
{
    const QString parked = dir.filePath(QStringLiteral("parked"));
    const platform::SiteFolderPin first(site);
    const platform::FolderItem firstsFolder = platform::FolderItem(site).WithSitePin(first.id());
    ASSERT_TRUE(QDir().rename(site, parked));
    ASSERT_TRUE(QDir().mkpath(site));
    write(site + QStringLiteral("/page.html"), "new folder");
    const platform::SiteFolderPin second(site);
    const platform::FolderItem secondsFolder = platform::FolderItem(site).WithSitePin(second.id());
    ASSERT_TRUE(first.isPinned() && second.isPinned());

    QString why;
    EXPECT_TRUE(platform::SiteFolder(secondsFolder).replaceFile(QStringLiteral("page.html"), "second's", &why)) << why.toStdString();
    EXPECT_FALSE(platform::SiteFolder(firstsFolder).replaceFile(QStringLiteral("page.html"), "first's", &why));
    EXPECT_EQ(why, platform::siteFolderReplacedText(site));
    // A copy keeps its pin; a folder without one is refused while any pin on the path holds another folder.
    const platform::FolderItem copy = secondsFolder;
    EXPECT_FALSE(platform::SiteFolder(copy).replaced());
    EXPECT_TRUE(platform::SiteFolder(site).replaced());
    EXPECT_EQ(platform::SiteFolder::readAll(platform::SiteFolder(copy).resolve(QStringLiteral("page.html"))), QByteArray("second's"));
    QFile old(parked + QStringLiteral("/page.html"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("page"));
}

namespace {

// The highest descriptor open now.
int highestOpenDescriptor()
{
    int highest = 2;
    if (DIR *fds = ::opendir("/proc/self/fd")) {
        while (const dirent *entry = ::readdir(fds))
            highest = std::max(highest, std::atoi(entry->d_name));
        ::closedir(fds);
    }
    return highest;
}

// Lowers this process's soft limit of open descriptors while it lives.
class DescriptorLimit
{
public:
    explicit DescriptorLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_NOFILE, &m_old);
        rlimit lowered = m_old;
        lowered.rlim_cur = limit;
        m_set = ::setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
    ~DescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_old); }
    DescriptorLimit(const DescriptorLimit &) = delete;
    DescriptorLimit &operator=(const DescriptorLimit &) = delete;
    bool isSet() const { return m_set; }

private:
    rlimit m_old {};
    bool m_set = false;
};

} // namespace

// A page far more folders down than descriptors may be open is read and replaced, also through a link that
// climbs with "..".
TEST_F(SiteFolderTest, APageThousandsOfFoldersDownNeedsFewDescriptors)
{
    constexpr int kDepth = 1100;
    QString relative;
    {
        platform::UniqueFd level(::open(QFile::encodeName(site).constData(), O_RDONLY | O_DIRECTORY));
        for (int i = 0; i < kDepth; ++i) {
            ASSERT_EQ(::mkdirat(level.get(), "d", 0755), 0) << i;
            level = platform::UniqueFd(::openat(level.get(), "d", O_RDONLY | O_DIRECTORY));
            ASSERT_TRUE(level.isValid()) << i;
            relative += QStringLiteral("d/");
        }
        const platform::UniqueFd page(::openat(level.get(), "page.html", O_WRONLY | O_CREAT, 0644));
        ASSERT_EQ(::write(page.get(), "deep", 4), 4);
        ASSERT_EQ(::symlinkat("../d/page.html", level.get(), "up.html"), 0);
    }
    const platform::SiteFolder folder(site);
    const DescriptorLimit limit(rlim_t(highestOpenDescriptor() + 16));
    ASSERT_TRUE(limit.isSet());
    const platform::SiteFile found = folder.resolve(relative + QStringLiteral("page.html"));
    ASSERT_TRUE(found.isRegularFile()) << found.error;
    EXPECT_EQ(platform::SiteFolder::readAll(found), QByteArray("deep"));
    QString why;
    EXPECT_TRUE(folder.replaceFile(relative + QStringLiteral("up.html"), "new", &why)) << why.toStdString();
    EXPECT_EQ(platform::SiteFolder::readAll(folder.resolve(relative + QStringLiteral("page.html"))), QByteArray("new"));
}

} // namespace

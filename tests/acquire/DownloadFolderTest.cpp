// The folder a new download takes: the usual name while it is missing or empty, else the first free
// numbered one, held from every other download, of this process or another copy; what was there before is
// never touched.
#include <tests/support/TempHome.h>

#include <acquire/DownloadFolder.h>
#include <platform/SafeFile.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <ctime>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr auto kCrawl = DownloadFolder::Writer::Crawl;
constexpr auto kMirror = DownloadFolder::Writer::Mirror;

void writeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("page");
}

TEST(DownloadFolder, TakesTheUsualNameOnlyWhileItHoldsNothing)
{
    enum class Kind { Folder, Empty, File, Hidden, Link, Subfolder, Marked };
    struct Entry
    {
        const char *name;
        Kind kind;
    };
    struct Case
    {
        const char *what;
        std::vector<Entry> present;
        const char *taken;
    };
    const Case cases[] = {
        {"missing", {}, "site"},
        {"empty", {{"site", Kind::Empty}}, "site"},
        {"holds files", {{"site", Kind::Folder}}, "site 2"},
        {"holds a hidden file only", {{"site", Kind::Hidden}}, "site 2"},
        {"holds an empty folder only", {{"site", Kind::Subfolder}}, "site 2"},
        {"numbered ones taken", {{"site", Kind::Folder}, {"site 2", Kind::Folder}, {"site 3", Kind::Folder}}, "site 4"},
        {"an empty numbered one", {{"site", Kind::Folder}, {"site 2", Kind::Empty}}, "site 2"},
        {"a killed download's, nothing but its mark", {{"site", Kind::Marked}}, "site"},
        {"a file at the name", {{"site", Kind::File}, {"site 2", Kind::File}}, "site 3"},
        {"a link to an empty folder", {{"site", Kind::Link}}, "site 2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        const QString parent = home.path() + QStringLiteral("/downloads");
        const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
        ASSERT_TRUE(QDir().mkpath(parent));
        ASSERT_TRUE(QDir().mkpath(elsewhere));
        for (const Entry &e : c.present) {
            const QString path = parent + u'/' + QString::fromUtf8(e.name);
            if (e.kind == Kind::Marked) {
                DownloadFolder::Take(platform::FolderItem(parent), QString::fromUtf8(e.name), kMirror).reset();
                ASSERT_TRUE(QFileInfo::exists(path + u'/' + QLatin1String(DownloadFolder::kMarkName)));
                continue;
            }
            QFile file(e.kind == Kind::File ? path
                           : path + (e.kind == Kind::Hidden ? QStringLiteral("/.orvanta-download.part")
                                                            : QStringLiteral("/index.html")));
            if (e.kind == Kind::Link) {
                ASSERT_TRUE(QFile::link(elsewhere, path));
                continue;
            }
            ASSERT_TRUE(QDir().mkpath(e.kind == Kind::File ? parent : path));
            if (e.kind == Kind::Subfolder) {
                ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/images")));
                continue;
            }
            if (e.kind != Kind::Empty) {
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write("edited");
            }
        }
        const DownloadFolder::Claim claim = DownloadFolder::Take(platform::FolderItem(parent), QStringLiteral("site"), kCrawl);
        ASSERT_FALSE(claim.isNull());
        const platform::FolderItem &taken = claim.folder();
        EXPECT_EQ(taken.NativePath(), parent + u'/' + QString::fromUtf8(c.taken));
        EXPECT_EQ(claim.numbered(), taken.Name() != QLatin1String("site"));
        EXPECT_TRUE(QFileInfo(taken.NativePath()).isDir());
        EXPECT_FALSE(QFileInfo(taken.NativePath()).isSymLink());
        // Nothing but the download's mark.
        EXPECT_EQ(QDir(taken.NativePath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QLatin1String(DownloadFolder::kMarkName)});
        for (const Entry &e : c.present) {
            if (e.kind == Kind::Folder) {
                QFile kept(parent + u'/' + QString::fromUtf8(e.name) + QStringLiteral("/index.html"));
                ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
                EXPECT_EQ(kept.readAll(), "edited");
            }
        }
        EXPECT_TRUE(QDir(elsewhere).isEmpty());
    }
}

TEST(DownloadFolder, TwoDownloadsOfOneNameGetTwoFoldersAndOnlyWhatOneMadeIsGivenBack)
{
    TempHome home;
    const platform::FolderItem parent(home.path());
    DownloadFolder::Claim first = DownloadFolder::Take(parent, QStringLiteral("site"), kCrawl);
    DownloadFolder::Claim second = DownloadFolder::Take(parent, QStringLiteral("site"), kCrawl);
    EXPECT_EQ(first.folder().Name(), QStringLiteral("site"));
    EXPECT_EQ(second.folder().Name(), QStringLiteral("site 2")) << "the first, empty still, is another download's";
    EXPECT_TRUE(first.made());
    EXPECT_FALSE(first.numbered());
    EXPECT_TRUE(second.numbered());
    // Given back unused, an empty folder the download made goes and its name is free again; one with files stays.
    QFile arrived(second.folder().NativePath() + QStringLiteral("/index.html"));
    ASSERT_TRUE(arrived.open(QIODevice::WriteOnly));
    arrived.close();
    const QString firstPath = first.folder().NativePath();
    first.giveBack();
    second.giveBack();
    EXPECT_TRUE(first.isNull());
    EXPECT_FALSE(QFileInfo::exists(firstPath));
    EXPECT_TRUE(QFileInfo::exists(arrived.fileName()));
    DownloadFolder::Claim again = DownloadFolder::Take(parent, QStringLiteral("site"), kCrawl);
    EXPECT_EQ(again.folder().Name(), QStringLiteral("site"));
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site"), kCrawl).folder().Name(), QStringLiteral("site 3"));
    // A download whose hold ended leaves its empty folder to the next.
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site"), kCrawl).folder().Name(), QStringLiteral("site 3"));

    // An empty folder the user made at a numbered name is taken, and given back as it was.
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/mine")));
    writeFile(home.path() + QStringLiteral("/mine/page.html"));
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/mine 2")));
    DownloadFolder::Claim users = DownloadFolder::Take(parent, QStringLiteral("mine"), kCrawl);
    EXPECT_EQ(users.folder().Name(), QStringLiteral("mine 2"));
    EXPECT_FALSE(users.made());
    users.giveBack();
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/mine 2")).isDir()) << "the user's folder was removed";
    EXPECT_TRUE(QDir(home.path() + QStringLiteral("/mine 2")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        << "the mark stayed";

    EXPECT_TRUE(DownloadFolder::Take(platform::FolderItem(home.path() + QStringLiteral("/missing")), QStringLiteral("site"), kCrawl).isNull());
    EXPECT_TRUE(DownloadFolder::Take(parent, QStringLiteral(".."), kCrawl).isNull());
    EXPECT_TRUE(DownloadFolder::Take(parent, QStringLiteral("a/b"), kCrawl).isNull());
}

// Dated as a copy whose writer was killed some minutes ago.
void makeStale(const QString &path)
{
    const timespec old{::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60, 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << qPrintable(path);
}

// A folder passed over for a new number may be a killed download's, which no project will ever open and sweep. It
// is swept only when a download marked it, and then only of the copies its writer makes where it writes them, by the
// sweep's rules (regular files, stale, unlocked); no link is followed, and a folder another download holds is not
// touched. A folder of the user's own files in the download folder, or one whose mark is not a download's, stays whole.
TEST(DownloadFolder, APassedOverFolderLosesOnlyTheCopiesItsMarkedWriterLeft)
{
    TempHome home;
    const platform::FolderItem parent(home.path());
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    enum Folder { Crawled, Mirrored, Users, FakeMark };
    struct File
    {
        const char *path;
        bool stale;
        bool crawlSweeps;
        bool mirrorSweeps;
    };
    const File files[] = {
        {"index.html", true, false, false},
        {".orvanta-download.part", true, true, false},
        {"docs/.orvanta-download-new-3.part", true, true, false},
        {".robots.txt.orvanta-Zx81aq", true, true, false},        // the safe writer's, where the crawl keeps robots.txt
        {"..orvanta-download.orvanta-Mk12Ab", true, true, true},  // the mark's own safe copy
        {"docs/deep/.guide.html.a1B2c3.part", true, false, true}, // the FTP mirror's
        {"drafts/.chapter1.odt.a1B2c3.part", true, false, true},
        {"backup/2020/.photos.tar.Zz9999.part", true, false, true},
        {".git/.pack.XyZ123.part", true, false, true},
        {".orvanta-download-2.part", false, false, false}, // written a moment ago
        {"docs/.guide.html.b7C8d9.part", false, false, false},
        {"docs/.robots.txt.orvanta-Zx81aq", true, false, false}, // no robots.txt is written below the top
        {"docs/.page.html.orvanta-Pq34rs", true, false, false},
        {".index.html.part", true, false, false},
        {"docs/.guide.html.a1B2c.part", true, false, false},
        {"docs/.guide.html.a1B2c\xd9\xa3.part", true, false, false}, // an Arabic-Indic digit
        {"notes.orvanta-download.part", true, false, false},
        {"docs/deep/guide.html", true, false, false},
    };
    const auto folderOf = [&](Folder f) {
        return home.path() + u'/' + QLatin1String(f == Crawled ? "site" : f == Mirrored ? "mirror" : f == Users ? "My account" : "faked");
    };
    for (const Folder f : {Crawled, Mirrored, Users, FakeMark}) {
        const QString folder = folderOf(f);
        // A download killed before its project was made: its hold ended, its mark stays.
        if (f == Crawled || f == Mirrored)
            DownloadFolder::Take(parent, QFileInfo(folder).fileName(), f == Crawled ? kCrawl : kMirror).reset();
        ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/.orvanta-download-4.part"))); // a folder of a copy's name
        if (f == FakeMark) {
            QFile mark(folder + u'/' + QLatin1String(DownloadFolder::kMarkName));
            ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
            mark.write("my own notes\n");
        }
        for (const File &file : files) {
            const QString path = folder + u'/' + QString::fromUtf8(file.path);
            ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            writeFile(path);
            if (file.stale)
                makeStale(path);
        }
        const QString target = elsewhere + QStringLiteral("/.orvanta-download-1.part");
        writeFile(target);
        makeStale(target);
        ASSERT_TRUE(QFile::link(target, folder + QStringLiteral("/.orvanta-download-1.part")));
    }

    // A folder of files another download holds: its copies may be that download's.
    const DownloadFolder::Claim held = DownloadFolder::Take(parent, QStringLiteral("held"), kCrawl);
    const QString heldCopy = held.folder().NativePath() + QStringLiteral("/.orvanta-download.part");
    writeFile(heldCopy);
    writeFile(held.folder().NativePath() + QStringLiteral("/index.html"));
    makeStale(heldCopy);

    for (const QString &name : {QStringLiteral("site"), QStringLiteral("mirror"), QStringLiteral("My account"),
                               QStringLiteral("faked"), QStringLiteral("held")})
        EXPECT_EQ(DownloadFolder::Take(parent, name, kMirror).folder().Name(), name + QStringLiteral(" 2"));
    DownloadFolder::WaitForSweeps();
    for (const Folder f : {Crawled, Mirrored, Users, FakeMark}) {
        const QString folder = folderOf(f);
        SCOPED_TRACE(folder.toStdString());
        for (const File &file : files) {
            const bool swept = f == Crawled ? file.crawlSweeps : f == Mirrored && file.mirrorSweeps;
            EXPECT_EQ(QFileInfo::exists(folder + u'/' + QString::fromUtf8(file.path)), !swept) << file.path;
        }
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/.orvanta-download-1.part")).isSymLink());
        EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/.orvanta-download-4.part")).isDir());
        EXPECT_EQ(QFileInfo::exists(folder + u'/' + QLatin1String(DownloadFolder::kMarkName)), f != Users);
    }
    EXPECT_TRUE(QFileInfo::exists(elsewhere + QStringLiteral("/.orvanta-download-1.part")));
    EXPECT_TRUE(QFileInfo::exists(heldCopy));
}

// Every name, the usual one too, is cut at a whole character so that it and its number fit in 255 bytes.
TEST(DownloadFolder, ANameAlwaysFitsInOneFileName)
{
    TempHome home;
    const platform::FolderItem parent(home.path());
    const QString fits = QString(127, QChar(0xe9)) + u'x'; // 254 + 1 bytes: a number's cut falls inside an "é"
    const QString tooLong = QString(150, QChar(0xe9));    // 300 bytes
    struct Case
    {
        const QString &name;
        QString first;
        QString numbered;
    };
    for (const Case &c : {Case{fits, fits, QString(126, QChar(0xe9)) + QStringLiteral(" 2")},
                          Case{tooLong, QString(127, QChar(0xe9)), QString(126, QChar(0xe9)) + QStringLiteral(" 2")}}) {
        SCOPED_TRACE(c.name.toUtf8().size());
        EXPECT_EQ(DownloadFolder::Candidate(c.name, 0), c.first);
        EXPECT_EQ(DownloadFolder::Candidate(c.name, 1), c.numbered);
        for (int index : {0, 1, 99})
            EXPECT_LE(DownloadFolder::Candidate(c.name, index).toUtf8().size(), 255);
        const DownloadFolder::Claim first = DownloadFolder::Take(parent, c.name, kCrawl);
        ASSERT_FALSE(first.isNull()) << "the usual name was refused";
        EXPECT_EQ(first.folder().Name(), c.first);
        const DownloadFolder::Claim second = DownloadFolder::Take(parent, c.name, kCrawl);
        EXPECT_EQ(second.folder().Name(), c.numbered);
        EXPECT_TRUE(QFileInfo(second.folder().NativePath()).isDir());
    }
}

// The descriptors this process has open, below `limit`.
int openDescriptors(int limit = 1024)
{
    int open = 0;
    for (int fd = 0; fd < limit; ++fd)
        open += ::fcntl(fd, F_GETFD) != -1;
    return open;
}

// With 300 earlier downloads of a name and 256 descriptors, a take passes over every earlier folder holding none of
// them open, and takes the next; with no descriptor to judge a folder by, it fails saying why and makes none. Either
// way no descriptor stays open but the claim's. Each take runs in a forked child with its descriptors limited.
TEST(DownloadFolder, ATakeHoldsAFewDescriptorsHoweverManyFoldersItPassesOver)
{
    TempHome home;
    const QString parent = home.path() + QStringLiteral("/downloads");
    ASSERT_TRUE(QDir().mkpath(parent));
    constexpr int kEarlier = 300;
    constexpr int kLimit = 256;
    for (int i = 0; i < kEarlier; ++i) {
        // Every other one a download's, marked: its sweep too must do with few descriptors.
        const QString name = DownloadFolder::Candidate(QStringLiteral("site"), i);
        if (i % 2 == 0)
            DownloadFolder::Take(platform::FolderItem(parent), name, kCrawl).reset();
        ASSERT_TRUE(QDir().mkpath(parent + u'/' + name));
        writeFile(parent + u'/' + name + QStringLiteral("/index.html"));
    }
    DownloadFolder::WaitForSweeps();
    const auto folders = [&] { return QDir(parent).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(); };
    ASSERT_EQ(folders(), kEarlier);

    struct Case
    {
        const char *what;
        int spare; // descriptors left free under the limit; 0: all it leaves
        const char *taken;
        const char *why;
    };
    const Case cases[] = {
        {"256 descriptors", 0, "site 301", ""},
        {"one descriptor left", 1, "", "Could not open the folder "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        int answer[2];
        ASSERT_EQ(::pipe(answer), 0);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Only system calls and Take's here; nothing may return into the test program.
            try {
                ::close(answer[0]);
                const rlimit limit{kLimit, kLimit};
                if (::setrlimit(RLIMIT_NOFILE, &limit) != 0)
                    ::_exit(1);
                std::vector<int> filling;
                if (c.spare > 0) {
                    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;)
                        filling.push_back(fd);
                    for (int i = 0; i < c.spare; ++i) {
                        ::close(filling.back());
                        filling.pop_back();
                    }
                }
                const int before = openDescriptors(kLimit);
                QString why;
                DownloadFolder::Claim claim = DownloadFolder::Take(platform::FolderItem(parent), QStringLiteral("site"), kCrawl, &why);
                DownloadFolder::WaitForSweeps();
                const int held = openDescriptors(kLimit) - before;
                const QString taken = claim.isNull() ? QString() : claim.folder().Name();
                claim.reset();
                const int left = openDescriptors(kLimit) - before;
                for (int fd : filling)
                    ::close(fd);
                const QByteArray all = QStringList{taken, why, QString::number(held), QString::number(left),
                                                   QString::number(folders())}
                                           .join(u'\t')
                                           .toUtf8()
                                       + '\n';
                ::_exit(::write(answer[1], all.constData(), size_t(all.size())) == all.size() ? 0 : 1);
            } catch (...) {
                ::_exit(2);
            }
        }
        ::close(answer[1]);
        QByteArray out;
        char buffer[512];
        for (ssize_t n; (n = ::read(answer[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, n);
        ::close(answer[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << out.toStdString();
        const QStringList parts = QString::fromUtf8(out.endsWith('\n') ? out.chopped(1) : out).split(u'\t');
        ASSERT_EQ(parts.size(), 5) << out.toStdString();
        EXPECT_EQ(parts[0], QString::fromUtf8(c.taken));
        EXPECT_TRUE(parts[1].startsWith(QString::fromUtf8(c.why))) << parts[1].toStdString();
        if (*c.why != '\0') {
            EXPECT_TRUE(parts[1].endsWith(QStringLiteral("Too many open files"))) << parts[1].toStdString();
        }
        EXPECT_EQ(parts[2], QLatin1String(*c.taken != '\0' ? "1" : "0")) << "descriptors held after the take";
        EXPECT_EQ(parts[3], QLatin1String("0")) << "descriptors left after the claim";
        EXPECT_EQ(parts[4].toInt(), kEarlier + (*c.taken != '\0' ? 1 : 0)) << "folders";
        ASSERT_EQ(folders(), kEarlier + (*c.taken != '\0' ? 1 : 0));
        QDir(parent + QStringLiteral("/site 301")).removeRecursively();
    }
}

// Another copy of the application: a forked child that takes a folder, writes its name on a pipe and holds
// it until it is killed. It makes only system calls and Take's.
class OtherCopy
{
public:
    // With `start`, a pipe, the copy waits until the parent closes its writing end.
    OtherCopy(const QString &parent, const QString &name, const int *start = nullptr)
    {
        int answer[2];
        if (::pipe(answer) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(answer[0]);
            char go = 0;
            if (start != nullptr && (::close(start[1]) != 0 || ::read(start[0], &go, 1) < 0))
                ::_exit(1);
            const DownloadFolder::Claim claim = DownloadFolder::Take(platform::FolderItem(parent), name, kCrawl);
            const QByteArray taken = claim.folder().Name().toUtf8() + '\n';
            if (::write(answer[1], taken.constData(), size_t(taken.size())) != taken.size())
                ::_exit(1);
            ::pause();
            ::_exit(0);
        }
        ::close(answer[1]);
        m_answer = answer[0];
    }
    ~OtherCopy()
    {
        kill();
        if (m_answer >= 0)
            ::close(m_answer);
    }
    OtherCopy(const OtherCopy &) = delete;
    OtherCopy &operator=(const OtherCopy &) = delete;

    // The folder's name the copy took ("" for none); "<no answer>" when it ended first.
    QString taken()
    {
        QByteArray line;
        char c = 0;
        while (m_answer >= 0 && ::read(m_answer, &c, 1) == 1 && c != '\n')
            line += c;
        return c == '\n' ? QString::fromUtf8(line) : QStringLiteral("<no answer>");
    }
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    int m_answer = -1;
};

// Two copies downloading at once never share a folder: not one the other just made, not an empty one it took.
// A killed copy's hold dies with it, so its empty folder is taken again.
TEST(DownloadFolder, AFolderAnotherCopyHoldsIsNotTakenUntilItsProcessEnds)
{
    TempHome home;
    const platform::FolderItem parent(home.path());
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/Local ftp")));
    OtherCopy made(home.path(), QStringLiteral("site"));
    OtherCopy empty(home.path(), QStringLiteral("Local ftp"));
    ASSERT_EQ(made.taken(), QStringLiteral("site"));
    ASSERT_EQ(empty.taken(), QStringLiteral("Local ftp"));
    {
        const DownloadFolder::Claim mine = DownloadFolder::Take(parent, QStringLiteral("site"), kCrawl);
        EXPECT_EQ(mine.folder().Name(), QStringLiteral("site 2"));
        const DownloadFolder::Claim ftp = DownloadFolder::Take(parent, QStringLiteral("Local ftp"), kCrawl);
        EXPECT_EQ(ftp.folder().Name(), QStringLiteral("Local ftp 2"));
    }
    made.kill();
    empty.kill();
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site"), kCrawl).folder().Name(), QStringLiteral("site"));
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("Local ftp"), kCrawl).folder().Name(), QStringLiteral("Local ftp"));
}

// Copies that take one name at the same moment each get a folder of their own.
TEST(DownloadFolder, CopiesStartingTogetherGetAFolderEach)
{
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/race 3"))); // an empty one among them
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    std::vector<std::unique_ptr<OtherCopy>> copies;
    for (int i = 0; i < 6; ++i)
        copies.push_back(std::make_unique<OtherCopy>(home.path(), QStringLiteral("race"), start));
    ::close(start[0]);
    ::close(start[1]); // every copy starts now
    QStringList taken;
    for (const auto &copy : copies)
        taken << copy->taken();
    taken.sort();
    EXPECT_EQ(taken, (QStringList{QStringLiteral("race"), QStringLiteral("race 2"), QStringLiteral("race 3"),
                                  QStringLiteral("race 4"), QStringLiteral("race 5"), QStringLiteral("race 6")}));
}

} // namespace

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
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("page");
}

TEST(DownloadFolder, TakesTheUsualNameOnlyWhileItHoldsNothing)
{
    enum class Kind { Folder, Empty, File, Hidden, Link, Subfolder };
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
        const DownloadFolder::Claim claim = DownloadFolder::Take(platform::FolderItem(parent), QStringLiteral("site"));
        ASSERT_FALSE(claim.isNull());
        const platform::FolderItem &taken = claim.folder();
        EXPECT_EQ(taken.NativePath(), parent + u'/' + QString::fromUtf8(c.taken));
        EXPECT_EQ(claim.numbered(), taken.Name() != QLatin1String("site"));
        EXPECT_TRUE(QFileInfo(taken.NativePath()).isDir());
        EXPECT_FALSE(QFileInfo(taken.NativePath()).isSymLink());
        EXPECT_TRUE(QDir(taken.NativePath()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot));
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
    DownloadFolder::Claim first = DownloadFolder::Take(parent, QStringLiteral("site"));
    DownloadFolder::Claim second = DownloadFolder::Take(parent, QStringLiteral("site"));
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
    DownloadFolder::Claim again = DownloadFolder::Take(parent, QStringLiteral("site"));
    EXPECT_EQ(again.folder().Name(), QStringLiteral("site"));
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site")).folder().Name(), QStringLiteral("site 3"));
    // A download whose hold ended leaves its empty folder to the next.
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site")).folder().Name(), QStringLiteral("site 3"));

    // An empty folder the user made at a numbered name is taken, and given back as it was.
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/mine")));
    writeFile(home.path() + QStringLiteral("/mine/page.html"));
    ASSERT_TRUE(QDir().mkpath(home.path() + QStringLiteral("/mine 2")));
    DownloadFolder::Claim users = DownloadFolder::Take(parent, QStringLiteral("mine"));
    EXPECT_EQ(users.folder().Name(), QStringLiteral("mine 2"));
    EXPECT_FALSE(users.made());
    users.giveBack();
    EXPECT_TRUE(QFileInfo(home.path() + QStringLiteral("/mine 2")).isDir()) << "the user's folder was removed";

    EXPECT_TRUE(DownloadFolder::Take(platform::FolderItem(home.path() + QStringLiteral("/missing")), QStringLiteral("site")).isNull());
    EXPECT_TRUE(DownloadFolder::Take(parent, QStringLiteral("..")).isNull());
    EXPECT_TRUE(DownloadFolder::Take(parent, QStringLiteral("a/b")).isNull());
}

// Dated as a copy whose writer was killed some minutes ago.
void makeStale(const QString &path)
{
    const timespec old{::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60, 0};
    const timespec times[2] = {old, old};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0) << qPrintable(path);
}

// A folder passed over for a new number may be a killed download's, which no project will ever open and sweep:
// the copies the downloads write through go from its whole tree, by the sweep's rules (regular files, stale,
// unlocked); nothing else does, no link is followed, and a folder another download holds is not touched.
TEST(DownloadFolder, APassedOverFolderLosesOnlyTheCopiesAKilledDownloadLeft)
{
    TempHome home;
    const QString site = home.path() + QStringLiteral("/site");
    const QString elsewhere = home.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/docs/deep")));
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/.orvanta-download-4.part"))); // a folder of a copy's name
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    struct File
    {
        const char *path;
        bool stale;
        bool swept;
    };
    const File files[] = {
        {"index.html", true, false},
        {".orvanta-download.part", true, true},
        {"docs/.orvanta-download-new-3.part", true, true},
        {"docs/deep/.guide.html.a1B2c3.part", true, true}, // the FTP mirror's
        {".robots.txt.orvanta-Zx81aq", true, true},         // the safe writer's
        {".orvanta-download-2.part", false, false},         // written a moment ago
        {".index.html.part", true, false},
        {"docs/.guide.html.a1B2c.part", true, false},
        {"notes.orvanta-download.part", true, false},
        {"docs/deep/guide.html", true, false},
    };
    for (const File &f : files) {
        writeFile(site + u'/' + QString::fromUtf8(f.path));
        if (f.stale)
            makeStale(site + u'/' + QString::fromUtf8(f.path));
    }
    const QString target = elsewhere + QStringLiteral("/.orvanta-download-1.part");
    writeFile(target);
    makeStale(target);
    ASSERT_TRUE(QFile::link(target, site + QStringLiteral("/.orvanta-download-1.part")));

    // A folder of files another download holds: its copies may be that download's.
    const platform::FolderItem parent(home.path());
    const DownloadFolder::Claim held = DownloadFolder::Take(parent, QStringLiteral("held"));
    const QString heldCopy = held.folder().NativePath() + QStringLiteral("/.orvanta-download.part");
    writeFile(heldCopy);
    writeFile(held.folder().NativePath() + QStringLiteral("/index.html"));
    makeStale(heldCopy);

    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site")).folder().Name(), QStringLiteral("site 2"));
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("held")).folder().Name(), QStringLiteral("held 2"));
    DownloadFolder::WaitForSweeps();
    for (const File &f : files)
        EXPECT_EQ(QFileInfo::exists(site + u'/' + QString::fromUtf8(f.path)), !f.swept) << f.path;
    EXPECT_TRUE(QFileInfo(site + QStringLiteral("/.orvanta-download-1.part")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(target));
    EXPECT_TRUE(QFileInfo(site + QStringLiteral("/.orvanta-download-4.part")).isDir());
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
        const DownloadFolder::Claim first = DownloadFolder::Take(parent, c.name);
        ASSERT_FALSE(first.isNull()) << "the usual name was refused";
        EXPECT_EQ(first.folder().Name(), c.first);
        const DownloadFolder::Claim second = DownloadFolder::Take(parent, c.name);
        EXPECT_EQ(second.folder().Name(), c.numbered);
        EXPECT_TRUE(QFileInfo(second.folder().NativePath()).isDir());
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
            const DownloadFolder::Claim claim = DownloadFolder::Take(platform::FolderItem(parent), name);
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
        const DownloadFolder::Claim mine = DownloadFolder::Take(parent, QStringLiteral("site"));
        EXPECT_EQ(mine.folder().Name(), QStringLiteral("site 2"));
        const DownloadFolder::Claim ftp = DownloadFolder::Take(parent, QStringLiteral("Local ftp"));
        EXPECT_EQ(ftp.folder().Name(), QStringLiteral("Local ftp 2"));
    }
    made.kill();
    empty.kill();
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("site")).folder().Name(), QStringLiteral("site"));
    EXPECT_EQ(DownloadFolder::Take(parent, QStringLiteral("Local ftp")).folder().Name(), QStringLiteral("Local ftp"));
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

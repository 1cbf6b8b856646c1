// Where crawled addresses land below the site folder: the table of ordinary addresses, the hostile ones
// that try to climb or smuggle separators and control characters, and the checks on disk.
#include <tests/support/TempHome.h>

#include <acquire/CrawlPaths.h>
#include <platform/SafeFile.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks how LocalPath turns an address into a path below the site folder, then how long names are
// cut and how a host becomes a folder name. It works on texts alone; no site folder is set up.
TEST(CrawlPaths, AddressesMapBelowTheSiteFolder)
{
    // 303 bytes; with p.php in front the name has 308, above the 255 that one name may take.
    const QString longQuery = QStringLiteral("?q=") + QString(300, u'x');
    struct Case
    {
        const char *url;
        bool onPage;
        QString expected;
    };
    // The flag decides for /products: on a page it becomes a folder with an index file, otherwise
    // a plain file. A slash inside a query turns into #47, 47 being its character code; a colon is
    // dropped in a query and becomes a semicolon in a path. Of the escapes, %C3%A9 and %2F are
    // decoded, while %5C, %00 and %0A stay as written.
    const Case cases[] = {
        {"http://h.example/", true, QStringLiteral("index.html")},
        {"http://h.example", false, QStringLiteral("index.html")},
        {"http://h.example/products/", true, QStringLiteral("products/index.html")},
        {"http://h.example/products", true, QStringLiteral("products/index.html")},
        {"http://h.example/products", false, QStringLiteral("products")},
        {"http://h.example/a.b/intro", true, QStringLiteral("a.b/intro")},
        {"http://h.example/shop.php?id=3", true, QStringLiteral("shop.php?id=3")},
        {"http://h.example/go.php?to=/a:b", true, QStringLiteral("go.php?to=#47ab")},
        {"http://h.example/dir/page.html#part", true, QStringLiteral("dir/page.html")},
        {"http://h.example/?page=2", true, QStringLiteral("index.html?page=2")},
        {"http://h.example?to=/a", true, QStringLiteral("index.html?to=#47a")},
        {"http://h.example/%C3%A9t%C3%A9.html", true, QStringLiteral("été.html")},
        {"http://h.example/a:b.html", true, QStringLiteral("a;b.html")},
        // Hostile: nothing climbs, nothing smuggles a separator or a control character.
        {"http://h.example/../../etc/x", false, QStringLiteral("etc/x")},
        {"http://h.example/%2e%2e/x", false, QStringLiteral("x")},
        {"http://h.example/%2e%2e/%2E%2E/", false, QStringLiteral("index.html")},
        {"http://h.example/a\\b", false, QStringLiteral("a%5Cb")},
        {"http://h.example/a%5Cb", false, QStringLiteral("a%5Cb")},
        {"http://h.example/%00", false, QStringLiteral("%00")},
        {"http://h.example/x%0Ay.html", false, QStringLiteral("x%0Ay.html")},
        {"http://h.example/a%2Fb.html", false, QStringLiteral("a/b.html")},
        {"http://h.example//evil.example/x", false, QStringLiteral("evil.example/x")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(CrawlPaths::LocalPath(QString::fromUtf8(c.url), c.onPage, QStringLiteral("index.html")), c.expected);
    }
    EXPECT_EQ(CrawlPaths::LocalPath(QStringLiteral("http://h.example/docs/"), true, QStringLiteral("  ")),
              QStringLiteral("docs/index.html"));
    EXPECT_EQ(CrawlPaths::LocalPath(QStringLiteral("http://h.example/docs/"), true, QStringLiteral("default.htm")),
              QStringLiteral("docs/default.htm"));

    // A long part is cut to 255 bytes with a hash of its whole text: two long names stay two files.
    const QString a = CrawlPaths::LocalPath(QStringLiteral("http://h.example/p.php") + longQuery, true, {});
    // The extra y lies past the cut, so only the hash can tell the two names apart.
    const QString b = CrawlPaths::LocalPath(QStringLiteral("http://h.example/p.php") + longQuery + u'y', true, {});
    EXPECT_EQ(a.toUtf8().size(), CrawlPaths::kMaxComponentBytes);
    EXPECT_TRUE(a.startsWith(QStringLiteral("p.php?q=xxx")));
    EXPECT_NE(a, b);
    const QString wide = CrawlPaths::SafeComponent(QString(200, QChar(0x00e9))); // 400 bytes of two-byte letters
    // Not an exact size: two-byte letters need not fill an odd number of bytes.
    EXPECT_LE(wide.toUtf8().size(), CrawlPaths::kMaxComponentBytes);
    EXPECT_TRUE(QString::fromUtf8(wide.toUtf8()) == wide); // no letter cut in half

    EXPECT_EQ(CrawlPaths::SiteFolderName(QStringLiteral("127.0.0.1:8080")), QStringLiteral("127.0.0.1;8080"));
    // An escaped slash keeps the name one level deep, so the dots inside it climb nowhere; a bare
    // .. gives an empty name.
    EXPECT_EQ(CrawlPaths::SiteFolderName(QStringLiteral("a/../b")), QStringLiteral("a%2F..%2Fb"));
    EXPECT_EQ(CrawlPaths::SiteFolderName(QStringLiteral("..")), QString());
}

// FileFor returns the item for a relative path and makes the folders on the way; a null item means
// refusal. The tree below offers one obstacle of each kind: a link that leads out, a plain file
// and a folder.
TEST(CrawlPaths, FilesStayInsideTheSiteFolderOnDisk)
{
    TempHome home;
    const QString site = home.path() + QStringLiteral("/site");
    const QString outside = home.path() + QStringLiteral("/outside");
    QDir().mkpath(site);
    QDir().mkpath(outside);
    ASSERT_TRUE(QFile::link(outside, site + QStringLiteral("/out")));
    QFile plain(site + QStringLiteral("/plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    QDir().mkpath(site + QStringLiteral("/folder"));
    const platform::FolderItem folder(site);

    const platform::FolderItem made = CrawlPaths::FileFor(folder, QStringLiteral("a/b/c.html"));
    ASSERT_FALSE(made.isNull());
    EXPECT_EQ(made.NativePath(), site + QStringLiteral("/a/b/c.html"));
    EXPECT_TRUE(QFileInfo(site + QStringLiteral("/a/b")).isDir());

    EXPECT_TRUE(CrawlPaths::FileFor(folder, QStringLiteral("out/x.html")).isNull());
    // sub does not exist behind the link: had FileFor made folders through it, outside would no
    // longer be empty.
    EXPECT_TRUE(CrawlPaths::FileFor(folder, QStringLiteral("out/sub/x.html")).isNull());
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_TRUE(CrawlPaths::FileFor(folder, QStringLiteral("plain/x.html")).isNull());
    EXPECT_TRUE(CrawlPaths::FileFor(folder, QStringLiteral("folder")).isNull());
    EXPECT_TRUE(CrawlPaths::FileFor(platform::FolderItem(site + QStringLiteral("/missing")), QStringLiteral("x")).isNull());
}

// WritePage writes a page by way of a temporary copy, named after the helper number, that then
// takes the page's name. The cases run on the same tree, so a later one sees what earlier ones
// wrote.
TEST(CrawlPaths, APageIsWrittenBelowItsFolderAndNeverThroughALink)
{
    TempHome home;
    const QString site = home.path() + QStringLiteral("/site");
    const QString outside = home.path() + QStringLiteral("/outside");
    const QString victim = home.path() + QStringLiteral("/victim.txt");
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto get = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    QDir().mkpath(site + QStringLiteral("/d"));
    QDir().mkpath(site + QStringLiteral("/folder"));
    QDir().mkpath(outside);
    put(victim, "precious");
    put(site + QStringLiteral("/old.html"), "old");
    put(site + QStringLiteral("/d/old.html"), "old");
    ASSERT_TRUE(QFile::link(outside, site + QStringLiteral("/out")));
    ASSERT_TRUE(QFile::link(victim, site + QStringLiteral("/linked.html")));
    // A hard link is a second name of the same file, and a test for symbolic links does not show
    // it: opening and truncating helper 2's copy here would empty victim.txt.
    ASSERT_EQ(::link(QFile::encodeName(victim).constData(),
                     QFile::encodeName(site + QStringLiteral("/d/") + QString::fromLatin1(CrawlPaths::TemporaryName(2))).constData()),
              0);
    const CrawlPaths::OpenFolder root = CrawlPaths::OpenFolder::ofPath(site);
    ASSERT_TRUE(root.isValid());

    struct Case
    {
        const char *path;
        int helper;
        bool written;
    };
    // Unlike FileFor, WritePage makes no folders, so missing/x.html fails. d/../x.html is refused
    // although it would end inside the site.
    for (const Case &c : {Case{"new.html", 0, true}, Case{"d/new.html", 1, true}, Case{"old.html", 0, true},
                          Case{"d/old.html", 1, true},
                          Case{"linked.html", 0, true},   // the link is replaced, its target kept
                          Case{"d/old.html", 2, false},   // the copy's name is taken by a link to another file
                          Case{"out/x.html", 0, false},   // a level is a link
                          Case{"folder", 0, false}, Case{"missing/x.html", 0, false}, Case{"../x.html", 0, false},
                          Case{"d/../x.html", 0, false}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CrawlPaths::WritePage(root, QString::fromLatin1(c.path), "new", c.helper, -1), c.written);
        if (c.written) {
            EXPECT_EQ(get(site + u'/' + QLatin1String(c.path)), "new");
            // Reading linked.html would give the new text even if the page had gone through the
            // link, so the link itself and the victim are checked too.
            EXPECT_FALSE(QFileInfo(site + u'/' + QLatin1String(c.path)).isSymLink());
        }
    }
    // Covers both ways to the file: the symbolic link and the hard link at the copy's name.
    EXPECT_EQ(get(victim), "precious");
    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_FALSE(QFile::exists(home.path() + QStringLiteral("/x.html")));
    // Hidden is needed to see copies, whose names start with a dot. This lists the top level, not
    // d, where the hard link was planted.
    EXPECT_EQ(QDir(site).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"linked.html", "new.html", "old.html"})) << "no copy is left";
}

// A page is streamed into its copy and takes its name only when whole: while it is written the name is free
// (or holds the old page), a name taken meanwhile is replaced rather than written through, and a kill in the
// middle leaves only the copy, which the sweep of a crawl's start removes.
TEST(CrawlPaths, APageTakesItsNameOnlyWhenWhole)
{
    TempHome home;
    const QString site = home.path() + QStringLiteral("/site");
    const QString victim = home.path() + QStringLiteral("/victim.txt");
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    const auto get = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const auto entries = [&site] {
        return QDir(site + QStringLiteral("/d")).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System
                                                           | QDir::NoDotAndDotDot);
    };
    ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/d")));
    put(victim, "precious");
    put(site + QStringLiteral("/d/old.html"), "old");
    const CrawlPaths::OpenFolder root = CrawlPaths::OpenFolder::ofPath(site);
    ASSERT_TRUE(root.isValid());
    // Past the writer's gathering, so the first piece is on the disk while the rest is still to come.
    const QByteArray first(512 * 1024, 'a');
    // Another letter than the first piece, so a lost or swapped piece shows in the comparison.
    const QByteArray rest(512 * 1024, 'b');

    enum class During { Nothing, Link, Folder };
    struct Case
    {
        const char *name;
        During during;
        bool saved;
        const char *before; // what the name shows while the page is written
    };
    for (const Case &c : {Case{"new.html", During::Nothing, true, "<missing>"}, Case{"old.html", During::Nothing, true, "old"},
                          Case{"linked.html", During::Link, true, "<missing>"},
                          Case{"folder.html", During::Folder, false, "<missing>"}}) {
        SCOPED_TRACE(c.name);
        const QString path = site + QStringLiteral("/d/") + QLatin1String(c.name);
        CrawlPaths::PageFile file(root, QStringLiteral("d/") + QLatin1String(c.name), 1);
        ASSERT_TRUE(file.isOpen());
        ASSERT_TRUE(file.write(first));
        EXPECT_EQ(get(path), c.before);
        if (c.during == During::Link) {
            ASSERT_TRUE(QFile::link(victim, path));
        } else if (c.during == During::Folder) {
            ASSERT_TRUE(QDir().mkdir(path));
        }
        ASSERT_TRUE(file.write(rest));
        // Read through the planted link, the name shows the victim's text; a folder cannot be
        // opened as a file, so there the missing marker still fits.
        EXPECT_EQ(get(path), c.during == During::Link ? QByteArray("precious") : QByteArray(c.before));
        // A link gives way to the page, a folder does not: commit then fails, and the copy has to
        // go as well.
        EXPECT_EQ(file.commit(-1), c.saved);
        if (c.saved) {
            EXPECT_EQ(get(path), first + rest);
            EXPECT_FALSE(QFileInfo(path).isSymLink()) << "the link is replaced, not written through";
        }
    }
    EXPECT_EQ(get(victim), "precious");
    EXPECT_EQ(entries(), (QStringList{"folder.html", "linked.html", "new.html", "old.html"})) << "no copy is left";

    // A crawl killed while it writes a new page and an existing one.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // SIGKILL ends the child with no destructor run, so both copies stay on the disk. The child
    // uses no test macros; if a step fails it leaves by _exit, which skips the exit handlers
    // inherited from the parent, and the status check below reports it.
    if (child == 0) {
        CrawlPaths::PageFile added(root, QStringLiteral("d/killed.html"), 0);
        // Different helper numbers give the two writers different copy names in the same folder.
        CrawlPaths::PageFile replaced(root, QStringLiteral("d/old.html"), 2);
        if (added.isOpen() && added.write(first) && added.write(rest) && replaced.isOpen() && replaced.write(rest)
            && replaced.write(first))
            ::raise(SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer did not get to its kill";
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/d/killed.html"))) << "no cut page under the page's name";
    EXPECT_EQ(get(site + QStringLiteral("/d/old.html")), first + rest) << "the old page stays";
    // The four names from the loop plus the two copies of the killed child.
    EXPECT_EQ(entries().size(), 6);
    // The sweeps (a crawl's start, a project's opening) take them once they are past the leftover age; a copy
    // a live writer holds stays, however old the server's time it carries.
    CrawlPaths::PageFile live(root, QStringLiteral("d/live.html"), 1);
    ASSERT_TRUE(live.isOpen());
    ASSERT_TRUE(live.write(first));
    // The flag marks a page that is new: killed.html and live.html had no old file, old.html did.
    // The live copy stands last, which copies.last() relies on further down.
    const QStringList copies{QString::fromLatin1(CrawlPaths::TemporaryName(0, true)),
                             QString::fromLatin1(CrawlPaths::TemporaryName(2)),
                             QString::fromLatin1(CrawlPaths::TemporaryName(1, true))};
    for (const QString &copy : copies)
        ASSERT_TRUE(QFile::exists(site + QStringLiteral("/d/") + copy)) << copy.toStdString();
    EXPECT_EQ(platform::removeLeftoverCopies(root.fd(), true), 0) << "killed a moment ago";
    // The access time is left alone; the modification time goes 60 seconds past the leftover age.
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60, 0}};
    for (const QString &copy : copies)
        ::utimensat(AT_FDCWD, QFile::encodeName(site + QStringLiteral("/d/") + copy).constData(), old, 0);
    // The three copies are now equally old; the two of the killed child go, the one still open
    // stays.
    EXPECT_EQ(platform::removeLeftoverCopies(root.fd(), true), 2);
    EXPECT_EQ(entries(), (QStringList{copies.last(), "folder.html", "linked.html", "new.html", "old.html"}));
    // That commit succeeds shows that the sweep left the live copy in place.
    ASSERT_TRUE(live.commit(0)) << "the epoch: older than any sweep's age";
    EXPECT_EQ(get(site + QStringLiteral("/d/live.html")), first);
}

// The sweeps know every name a page's copy can have, and only those.
TEST(CrawlPaths, TheSweepsKnowThePageCopiesNames)
{
    for (int helper : {0, 1, 2, 17})
        for (bool newPage : {false, true})
            EXPECT_TRUE(platform::isPageCopyName(CrawlPaths::TemporaryName(helper, newPage))) << helper << newPage;
    // Near misses: a wrong word or nothing where the number belongs, two numbers, a missing first
    // dot, a longer ending. A file wrongly taken for a copy could be deleted by a sweep.
    for (const char *name : {".orvanta-download-x.part", ".orvanta-download-newer.part", ".orvanta-download-.part",
                             ".orvanta-download.part.keep", "orvanta-download.part", ".orvanta-download-new-.part",
                             ".orvanta-download-1-2.part", ".orvanta-download.partx"})
        EXPECT_FALSE(platform::isPageCopyName(name)) << name;
}

} // namespace

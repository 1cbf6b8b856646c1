// Page, robots.txt and .htaccess writes stay inside the site folder when its names are swapped for links.
#include <analysis/HTMLFileParser.h>
#include <analysis/HTTPRobots.h>
#include <analysis/chtaccessReader.h>
#include <platform/SiteFolder.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

class SiteFileLinks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        site = dir.filePath(QStringLiteral("site"));
        outside = dir.filePath(QStringLiteral("outside"));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/blog")));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/conf")));
        ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/blog")));
    }
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        out.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
    }
    // Puts a link to `target` at `path` in one rename, as another program replacing a file would.
    static bool swapForLink(const QString &path, const QString &target)
    {
        const QByteArray temporary = QFile::encodeName(path + QStringLiteral(".swap"));
        ::unlink(temporary.constData());
        return ::symlink(QFile::encodeName(target).constData(), temporary.constData()) == 0
            && std::rename(temporary.constData(), QFile::encodeName(path).constData()) == 0;
    }
    // Every file of the outside folder, "name=bytes" a line.
    std::string outsideFiles() const
    {
        QStringList names;
        for (const QFileInfo &info : QDir(outside).entryInfoList(QDir::Files | QDir::Hidden))
            names << info.fileName() + u'=' + QString::fromLatin1(read(info.filePath()));
        return names.join(u'\n').toStdString();
    }

    QTemporaryDir dir;
    QString site, outside;
};

// The page is loaded, then it or its folder becomes a link out of the site: the save refuses and names it.
TEST_F(SiteFileLinks, APageSwappedForALinkAfterLoadingIsRefused)
{
    const struct
    {
        const char *swapped; // what becomes a link, below the site folder
        const char *target;  // below the outside folder
    } cases[] = {{"blog/post.html", "blog/post.html"}, {"blog", "blog"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.swapped);
        QDir(site + QStringLiteral("/blog")).removeRecursively();
        QFile::remove(site + QStringLiteral("/blog"));
        ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/blog")));
        write(site + QStringLiteral("/blog/post.html"), "<html><head></head></html>");
        write(outside + QStringLiteral("/blog/post.html"), "<html><head></head>theirs</html>");
        const QString pagePath = site + QStringLiteral("/blog/post.html");

        HTMLFileParser page;
        page.SetSiteFolder(platform::FolderItem(site));
        ASSERT_TRUE(page.LoadFile(platform::FolderItem(pagePath)));
        page.SetHeadCode(QStringLiteral("<x>"));
        if (QByteArray(c.swapped) == "blog") {
            ASSERT_TRUE(QDir(site).rename(QStringLiteral("blog"), QStringLiteral("conf/old-blog")));
            ASSERT_TRUE(QFile::link(outside + QStringLiteral("/blog"), site + QStringLiteral("/blog")));
        } else {
            ASSERT_TRUE(swapForLink(site + u'/' + QLatin1String(c.swapped), outside + u'/' + QLatin1String(c.target)));
        }
        EXPECT_FALSE(page.SaveFile());
        EXPECT_TRUE(page.RefusedOutside());
        EXPECT_EQ(page.LastError(), pagePath + QStringLiteral(" is a link to a file outside the site folder"));
        EXPECT_EQ(read(outside + QStringLiteral("/blog/post.html")), QByteArray("<html><head></head>theirs</html>"));
        EXPECT_EQ(QDir(outside + QStringLiteral("/blog")).entryList(QDir::Files | QDir::Hidden).size(), 1);

        // Read the same way: the link is not read through either.
        HTMLFileParser again;
        again.SetSiteFolder(platform::FolderItem(site));
        EXPECT_FALSE(again.LoadFile(platform::FolderItem(pagePath)));
        EXPECT_TRUE(again.RefusedOutside());
        QDir(site + QStringLiteral("/conf/old-blog")).removeRecursively();
    }

    // A link that stays inside is written through and stays a link.
    write(site + QStringLiteral("/conf/real.html"), "<html><head></head></html>");
    ASSERT_TRUE(QFile::link(QStringLiteral("conf/real.html"), site + QStringLiteral("/alias.html")));
    HTMLFileParser page;
    page.SetSiteFolder(platform::FolderItem(site));
    ASSERT_TRUE(page.LoadFile(platform::FolderItem(site + QStringLiteral("/alias.html"))));
    page.SetHeadCode(QStringLiteral("<x>"));
    ASSERT_TRUE(page.SaveFile()) << page.LastError().toStdString();
    EXPECT_TRUE(QFileInfo(site + QStringLiteral("/alias.html")).isSymLink());
    EXPECT_TRUE(read(site + QStringLiteral("/conf/real.html")).contains("<x>"));
}

// Another program flips the name between a link inside and a link out while the settings are saved again and
// again: no save lands outside, and each refused one says why.
TEST_F(SiteFileLinks, ALinkFlippedDuringSavesNeverTakesAWriteOutside)
{
    const platform::FolderItem folder(site);
    HTTPRobots robots;
    ASSERT_TRUE(robots.SetRule({QStringLiteral("*")}, QStringLiteral("/private/"), QStringLiteral("Disallow")));
    chtaccessReader htaccess;
    const struct
    {
        const char *name;
        std::function<bool(QString *)> save;
    } cases[] = {
        {"robots.txt", [&](QString *why) { return robots.SaveRobots(folder, why); }},
        {".htaccess", [&](QString *why) { return htaccess.WriteContent(folder, why); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        write(outside + u'/' + name, "theirs");
        write(site + QStringLiteral("/conf/") + name, "ours");
        const std::string before = outsideFiles();

        std::atomic<bool> stop{false};
        std::thread flipper([&] {
            for (int i = 0; i < 200000 && !stop; ++i)
                swapForLink(site + u'/' + name, i % 2 ? outside + u'/' + name : QStringLiteral("conf/") + name);
        });
        int refused = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (int i = 0; i < 400 && std::chrono::steady_clock::now() < deadline; ++i) {
            QString why;
            if (!c.save(&why)) {
                ++refused;
                EXPECT_TRUE(why.contains(QStringLiteral("outside the site folder"))) << why.toStdString();
            }
        }
        stop = true;
        flipper.join();
        EXPECT_EQ(outsideFiles(), before);
        EXPECT_GT(refused, 0) << "the flips were seen";
    }
}

// A page that is a link to a name that is not UTF-8 is saved into the file the link names.
TEST_F(SiteFileLinks, ALinkToAPageNamedInAnotherCharsetIsSavedIntoThatPage)
{
    const QByteArray folder = QFile::encodeName(site);
    const QByteArray latin1 = folder + "/caf\xe9.html";
    {
        const int fd = ::open(latin1.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray bytes = "<html><head></head></html>";
        EXPECT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    ASSERT_EQ(::symlink("caf\xe9.html", (folder + "/menu.html").constData()), 0);
    HTMLFileParser page;
    page.SetSiteFolder(platform::FolderItem(site));
    ASSERT_TRUE(page.LoadFile(platform::FolderItem(site + QStringLiteral("/menu.html"))));
    page.SetHeadCode(QStringLiteral("<x>"));
    EXPECT_TRUE(page.SaveFile()) << page.LastError().toStdString();
    QByteArray written;
    if (const int fd = ::open(latin1.constData(), O_RDONLY); fd >= 0) {
        char buffer[256];
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        written = QByteArray(buffer, n > 0 ? n : 0);
        ::close(fd);
    }
    EXPECT_TRUE(written.contains("<x>")) << written.constData();
    EXPECT_NE(::access((folder + "/caf\xef\xbf\xbd.html").constData(), F_OK), 0); // no page made beside it
    ::unlink(latin1.constData()); // Qt cannot name it to remove it with the temporary folder
}

// The site folder is pinned, a page loaded; then the whole folder is swapped for a link to another one with the
// same names. The page, robots.txt and .htaccess saves are refused naming the folder, and neither folder changes.
TEST_F(SiteFileLinks, ASiteFolderSwappedForAnotherAfterPinningIsNeverWritten)
{
    const QString twin = dir.filePath(QStringLiteral("twin"));
    const QString parked = dir.filePath(QStringLiteral("parked"));
    ASSERT_TRUE(QDir().mkpath(twin + QStringLiteral("/blog")));
    for (const QString &root : {site, twin})
        for (const char *name : {"blog/post.html", "robots.txt", ".htaccess"})
            write(root + u'/' + QLatin1String(name), "<html><head></head>" + root.toUtf8() + "</html>");
    const platform::SiteFolderPin pin(site);
    const platform::FolderItem folder(site);
    HTMLFileParser page;
    page.SetSiteFolder(folder);
    ASSERT_TRUE(page.LoadFile(platform::FolderItem(site + QStringLiteral("/blog/post.html"))));
    page.SetHeadCode(QStringLiteral("<x>"));
    HTTPRobots robots;
    ASSERT_TRUE(robots.SetRule({QStringLiteral("*")}, QStringLiteral("/private/"), QStringLiteral("Disallow")));
    chtaccessReader htaccess;

    ASSERT_TRUE(QDir().rename(site, parked));
    ASSERT_TRUE(QFile::link(twin, site));
    const QString told = platform::siteFolderReplacedText(site);
    EXPECT_FALSE(page.SaveFile());
    EXPECT_TRUE(page.RefusedReplaced());
    EXPECT_EQ(page.LastError(), told);
    EXPECT_FALSE(page.LoadFile(platform::FolderItem(site + QStringLiteral("/blog/post.html"))));
    EXPECT_EQ(page.LastError(), told);
    QString why;
    EXPECT_FALSE(robots.SaveRobots(folder, &why));
    EXPECT_EQ(why, told);
    why.clear();
    EXPECT_FALSE(htaccess.WriteContent(folder, &why));
    EXPECT_EQ(why, told);
    for (const QString &root : {parked, twin}) {
        const QString was = root == parked ? site : twin;
        for (const char *name : {"blog/post.html", "robots.txt", ".htaccess"})
            EXPECT_EQ(read(root + u'/' + QLatin1String(name)), "<html><head></head>" + was.toUtf8() + "</html>") << name;
        EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden).size(), 2);
    }
}

} // namespace

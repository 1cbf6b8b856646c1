// The site settings without their window: what Load reads from the project and the site folder, what
// Update writes (the user's lines kept), what it refuses, and how it names the files it could not write.
#include <local/sitesettings/SiteSettingsStore.h>

#include <analysis/chtaccessReader.h>
#include <db/DBAnalyze.h>
#include <platform/Dialogs.h>
#include <platform/RecordSet.h>
#include <platform/SafeFile.h>
#include <platform/SiteFolder.h>
#include <platform/ui/Picture.h>
#include <tests/support/SmallDisk.h>
#include <tests/support/TempHome.h>
#include <tests/support/Unprivileged.h>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <functional>

namespace {

using SiteSettingsStore::BlockedPage;

// Runs SiteSettingsStore against a temporary site with a robots.txt, a .htaccess and a project
// database that lists its pages. Most tests follow one path: Load fills a Values, the test changes
// some fields, Update writes what differs, and the Outcome is compared with the bytes on disk.
// Update judges changes against what was loaded, so tests take their Values from Load instead of
// building them by hand. Failures are brought about through injected faults, a hook before the
// rename, file modes, a full disk, and folders standing where files belong.
class SiteSettingsStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // In place before the project is created, so that no dialog on the way waits for an
        // answer.
        platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) {
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        site = home.path() + QStringLiteral("/site");
        QDir().mkpath(site + QStringLiteral("/blog"));
        write(QStringLiteral("index.html"), "<html><head></head><body></body></html>");
        // The space in the name matters: the project and .htaccess hold it as %20, while the
        // settings show it as a space.
        write(QStringLiteral("blog/my post.html"), "<html><head></head><body></body></html>");
        write(QStringLiteral("logo.png"), "\x89PNG");
        // Two agent groups, with lines that have no row in the settings (the comment, Crawl-delay,
        // Allow, Host) among the rules, so a careless rewrite would lose or move them.
        write(QStringLiteral("robots.txt"), "# Crawlers of example.com\n"
                                           "User-agent: *\n"
                                           "Crawl-delay: 10\n"
                                           "Disallow: /private/\n"
                                           "Allow: /private/open.html\n"
                                           "User-agent: Googlebot\n"
                                           "Disallow: /drafts/\n"
                                           "Host: example.com\n"
                                           "\n"
                                           "Sitemap: http://www.example.com/sitemap.xml\n");
        // The marked block holds a www redirect, an encoded 404 address and the listing option;
        // the AddType line outside it belongs to the user. There is no newline after the closing
        // marker, and Update has to leave it so.
        write(QStringLiteral(".htaccess"), "AddType text/html .shtml\n"
                                          "####--- Orvatna ---####\n"
                                          "RewriteEngine On\nRewriteBase /\n"
                                          "RewriteCond %{HTTP_HOST} !^www.example.com$ [NC]\n"
                                          "RewriteRule ^(.*)$ http://www.example.com/$1 [L,R=301]\n"
                                          "ErrorDocument 404 http://www.example.com/blog/my%20post.html\n"
                                          "Options All -Indexes\n"
                                          "<Files .htaccess>\norder allow,deny\ndeny from all\n</Files>\n"
                                          "####--- /Orvatna ---####");
        db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(home.path()));
        // A fatal failure here skips the test body, so no test runs on a project that was not
        // created.
        ASSERT_EQ(db.LastErrorCode(), 0);
        db.setInHibitMsgBox(true);
        db.SetWebsiteFolder(platform::FolderItem(site));
        db.SetDomainName(QStringLiteral("example.com"));
        // Only the head code is stored. The footer is left unset, to show what Load gives for it.
        db.SetSiteHeaderContent(QStringLiteral("<script>ga()</script>"));
        // Two pages that exist, a picture, and a page with no file, so that the list of 404 rows
        // has something to leave out.
        for (const char *page : {"index.html", "blog/my post.html", "logo.png", "gone.html"}) {
            platform::Date stored;
            db.ourSiteAddURL(platform::FolderItem(site + QLatin1Char('/') + QString::fromLatin1(page)), platform::Date(), true, stored);
        }
    }
    // The responder is static, so it would otherwise answer for the tests that follow.
    void TearDown() override { platform::Dialogs::setTestResponder({}); }

    // Truncates a file that is already there. The parent folder must exist, and a failed ASSERT
    // returns to the caller, which carries on.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(site + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Gives empty bytes for a file that cannot be opened, so a missing file and an empty one look
    // alike here; tests that care use QFile::exists.
    QByteArray read(const QString &relative)
    {
        QFile f(site + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Carries no pin, so it stands for whatever folder is at the path when it is used.
    platform::FolderItem folder() const { return platform::FolderItem(site); }

    // Declared first and so destroyed last, after the database that was created inside it.
    TempHome home;
    QString site;
    DBAnalyze db;
};

} // namespace

TEST_F(SiteSettingsStoreTest, LoadShowsTheProjectAndBothFiles)
{
    const SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
    EXPECT_EQ(values.headerCode, QStringLiteral("<script>ga()</script>"));
    // An unset footer reads as empty; in Qt a null string and an empty one compare equal.
    EXPECT_EQ(values.footerCode, QString());
    EXPECT_EQ(values.domain, QStringLiteral("example.com"));
    // Comes from the www host in the rewrite lines of the block, not from the project, which holds
    // plain example.com.
    EXPECT_EQ(values.preferredDomain, chtaccessReader::domainWWW);
    EXPECT_TRUE(values.hideDirectoryListings);
    EXPECT_TRUE(values.forward404);
    EXPECT_EQ(values.page404, QStringLiteral("blog/my post.html")) << "the 404 path is shown as its row";
    // Disallow rules only: the Allow rule has no row.
    EXPECT_EQ(values.blockedPages, (QList<BlockedPage>{{"/private/", "*"}, {"/drafts/", "Googlebot"}}));
    EXPECT_EQ(values.sitemaps, QStringList{QStringLiteral("http://www.example.com/sitemap.xml")});
    EXPECT_TRUE(values.favicon.isNull());

    // Neither file: the defaults.
    QFile::remove(site + QStringLiteral("/robots.txt"));
    // With both files gone, what remains comes from the project alone. Load has to cope with that,
    // as a new site may have neither.
    QFile::remove(site + QStringLiteral("/.htaccess"));
    const SiteSettingsStore::Values none = SiteSettingsStore::Load(db, folder());
    EXPECT_TRUE(none.blockedPages.isEmpty());
    EXPECT_TRUE(none.sitemaps.isEmpty());
    EXPECT_EQ(none.preferredDomain, chtaccessReader::domainNoPreference);
    EXPECT_FALSE(none.forward404);
    EXPECT_FALSE(none.hideDirectoryListings);
}

TEST_F(SiteSettingsStoreTest, UpdateWritesBothFilesKeepingTheUsersLines)
{
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
    // Scheme, www and the trailing slash are all dropped before the domain is stored, so
    // example.com is what the project holds below.
    values.domain = QStringLiteral("https://www.example.com/");
    values.preferredDomain = chtaccessReader::domainNonWWW;
    values.page404 = QStringLiteral("blog/my post.html");
    // One rule stays, the one for Googlebot goes, and two come for new agents. Googlebot-Image
    // must get a group of its own and not join that of Googlebot, although the name starts the
    // same.
    values.blockedPages = {{"/private/", "*"}, {"/tmp/", "msnbot"}, {"/tmp/", "Googlebot-Image"}};
    values.sitemaps = {QStringLiteral("http://www.example.com/sitemap.xml"), QStringLiteral("http://www.example.com/news.xml")};
    values.footerCode = QStringLiteral("<p>(c)</p>");
    // The null picture means there is no favicon to write.
    const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, nullptr);
    EXPECT_TRUE(outcome.written);
    // The message stays empty when all was saved; text in it tells of something that was not.
    EXPECT_EQ(outcome.message, QString());

    // The row for /drafts/ went, two came for agents without a group: each rule changed in its group,
    // every other line as it stood, the sitemaps replaced.
    EXPECT_EQ(read(QStringLiteral("robots.txt")), QByteArray("# Crawlers of example.com\n"
                                                            "User-agent: *\n"
                                                            "Crawl-delay: 10\n"
                                                            "Disallow: /private/\n"
                                                            "Allow: /private/open.html\n"
                                                            "User-agent: Googlebot\n"
                                                            "Disallow:\n"
                                                            "Host: example.com\n"
                                                            "\n"
                                                            "User-Agent:msnbot\n"
                                                            "Disallow: /tmp/\n"
                                                            "\n"
                                                            "User-Agent:Googlebot-Image\n"
                                                            "Disallow: /tmp/\n"
                                                            "\n"
                                                            "Sitemap: http://www.example.com/sitemap.xml\n"
                                                            "Sitemap: http://www.example.com/news.xml\n"));
    EXPECT_EQ(read(QStringLiteral(".htaccess")), QByteArray("AddType text/html .shtml\n"
                                                           "####--- Orvatna ---####\n"
                                                           "RewriteEngine On\nRewriteBase /\n"
                                                           "RewriteCond %{HTTP_HOST} !^example.com$ [NC]\n"
                                                           "RewriteRule ^(.*)$ http://example.com/$1 [L,R=301]\n"
                                                           "ErrorDocument 404 http://example.com/blog/my%20post.html\n"
                                                           "Options All -Indexes\n"
                                                           "<Files .htaccess>\norder allow,deny\ndeny from all\n</Files>\n"
                                                           "####--- /Orvatna ---####"));
    EXPECT_EQ(db.GetDomainName(), QStringLiteral("example.com"));
    EXPECT_EQ(db.GetSiteFooterContent(), QStringLiteral("<p>(c)</p>"));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/favicon.ico"))) << "no favicon, no favicon.ico";

    // Read back: the same values; a second Update gives the same files.
    const QByteArray robots = read(QStringLiteral("robots.txt"));
    // Loaded afresh, so the second Update works from what the first one wrote and not from values
    // kept in memory.
    const SiteSettingsStore::Values back = SiteSettingsStore::Load(db, folder());
    EXPECT_EQ(back.page404, values.page404);
    EXPECT_EQ(back.blockedPages, (QList<BlockedPage>{{"/private/", "*"}, {"/tmp/", "msnbot"}, {"/tmp/", "Googlebot-Image"}}));
    SiteSettingsStore::Update(&db, folder(), back, nullptr);
    // Saving unchanged settings must be stable: no group, blank line or sitemap may be added a
    // second time.
    EXPECT_EQ(read(QStringLiteral("robots.txt")), robots);
}

TEST_F(SiteSettingsStoreTest, UpdateWithAFaviconWritesFaviconIco)
{
    platform::Picture favicon(32, 32);
    favicon.image().fill(qRgb(200, 30, 30));
    // The values go back as loaded, so the picture is the only thing new to this Update.
    const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), SiteSettingsStore::Load(db, folder()), &favicon);
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(read(QStringLiteral("favicon.ico")).size(), 1150);
}

TEST_F(SiteSettingsStoreTest, FilesThatCannotBeWrittenAreNamedAndTheOthersStillWritten)
{
    // A folder where each file should be: nothing can read or replace it, whoever runs the test.
    QFile::remove(site + QStringLiteral("/.htaccess"));
    // Unlike a permission bit, a folder in the file's place stops a privileged user too, so this
    // test needs no unprivileged run.
    QDir().mkpath(site + QStringLiteral("/.htaccess"));
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
    values.sitemaps = {QStringLiteral("http://www.example.com/other.xml")};
    values.preferredDomain = chtaccessReader::domainWWW; // so .htaccess is written too
    SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, nullptr);
    // True although a file failed: written says that Update went through, while failedFiles says
    // what did not reach the disk.
    EXPECT_TRUE(outcome.written);
    EXPECT_EQ(outcome.failedFiles, QStringList{site + QStringLiteral("/.htaccess")});
    EXPECT_TRUE(outcome.message.contains(site + QStringLiteral("/.htaccess"))) << outcome.message.toStdString();
    // A failure on .htaccess must not keep robots.txt from being written.
    EXPECT_TRUE(read(QStringLiteral("robots.txt")).endsWith("Sitemap: http://www.example.com/other.xml\n"));

    QFile::remove(site + QStringLiteral("/robots.txt"));
    QDir().mkpath(site + QStringLiteral("/robots.txt"));
    QDir().mkpath(site + QStringLiteral("/favicon.ico"));
    platform::Picture favicon(16, 16);
    outcome = SiteSettingsStore::Update(&db, folder(), values, &favicon);
    // The order is fixed: .htaccess, robots.txt, then favicon.ico.
    EXPECT_EQ(outcome.failedFiles, (QStringList{site + QStringLiteral("/.htaccess"), site + QStringLiteral("/robots.txt"),
                                                site + QStringLiteral("/favicon.ico")}));
    EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("Some of your site settings could not be saved.")));
}

// The site folder was replaced since the project pinned it: Update writes into neither folder and names the
// replaced folder for each file it would have written, .htaccess (which it could not read) as robots.txt.
TEST_F(SiteSettingsStoreTest, AReplacedSiteFolderIsNamedForEachFile)
{
    // Records which folder is at the path now. It has to be taken before the rename below, or it
    // would pin the replacement.
    const platform::SiteFolderPin pin(site);
    // Gives the folder item the pin's id, so that it stands for this very folder and not just for
    // its path.
    const platform::FolderItem pinned = folder().WithSitePin(pin.id());
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, pinned);
    // Both files get a change, a sitemap here and the www preference below; without one, Update
    // would have no reason to write them and nothing to name.
    values.sitemaps = {QStringLiteral("http://www.example.com/other.xml")};
    values.preferredDomain = chtaccessReader::domainNonWWW;
    const QString parked = home.path() + QStringLiteral("/parked");
    ASSERT_TRUE(QDir().rename(site, parked));
    // An empty folder now stands at the old path. By path alone it would pass for the site.
    ASSERT_TRUE(QDir().mkpath(site));
    const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, pinned, values, nullptr);
    EXPECT_EQ(outcome.failedFiles, (QStringList{site + QStringLiteral("/.htaccess"), site + QStringLiteral("/robots.txt")}));
    const QString told = platform::siteFolderReplacedText(site);
    // The colon is part of the name, so the check holds that the reason comes straight after the
    // path, for each file.
    for (const char *name : {"/.htaccess: ", "/robots.txt: "}) {
        EXPECT_TRUE(outcome.message.contains(site + QLatin1String(name) + told)) << name << outcome.message.toStdString();
    }
    EXPECT_TRUE(QDir(site).isEmpty());
    EXPECT_TRUE(QFile(parked + QStringLiteral("/.htaccess")).open(QIODevice::ReadOnly));
    // The original folder, now under another name, must not get the new sitemap either.
    QFile robots(parked + QStringLiteral("/robots.txt"));
    ASSERT_TRUE(robots.open(QIODevice::ReadOnly));
    EXPECT_FALSE(robots.readAll().contains("other.xml"));
}

TEST_F(SiteSettingsStoreTest, AFailedWriteKeepsTheOldFileAndNamesItsCause)
{
    struct Case
    {
        // One round: the file to hit, the step that fails, the errno, and the words the message
        // must use for it.
        const char *file;
        unsigned fault;
        int error;
        const char *cause;
    };
    // Each of the three files fails in two different ways, and favicon.ico covers the rename, the
    // last step before a file is replaced.
    const Case cases[] = {
        {"robots.txt", platform::FaultWrite, ENOSPC, "the disk is full"},
        {"robots.txt", platform::FaultSync, EIO, "input/output error"},
        {".htaccess", platform::FaultWrite, ENOSPC, "the disk is full"},
        {".htaccess", platform::FaultSync, EIO, "input/output error"},
        {"favicon.ico", platform::FaultWrite, ENOSPC, "the disk is full"},
        {"favicon.ico", platform::FaultRename, EIO, "input/output error"},
    };
    // Gives the favicon rounds old bytes to keep. It need not be a real icon, since only the bytes
    // are compared.
    write(QStringLiteral("favicon.ico"), "an old icon");
    platform::Picture favicon(16, 16);
    favicon.image().fill(qRgb(200, 30, 30));
    // Makes the values differ from round to round. The files that do not fail are saved each time,
    // so a repeated value would count as unchanged and would not be written.
    int round = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.fault));
        const QString name = QString::fromLatin1(c.file);
        const QString path = site + QLatin1Char('/') + name;
        // Read anew in each round, because earlier rounds wrote this file whenever another one was
        // the target.
        const QByteArray before = read(name);
        SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
        // A new sitemap each round, so robots.txt has something to write.
        values.sitemaps = {QStringLiteral("http://www.example.com/map%1.xml").arg(++round)};
        // And a new 404 page, so .htaccess has something to write.
        values.forward404 = true;
        // Round 1 gives missing1.html, round 2 missing2.html. The page does not exist, and Update
        // takes it all the same.
        values.page404 = QStringLiteral("missing%1.html").arg(round);
        // The path keeps the fault to one file, so the other two show that the save goes on around
        // it.
        platform::injectFileFaults(c.fault, c.error, QLatin1Char('/') + name);
        const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, &favicon);
        // Cleared before the checks, so that the next round starts without this fault.
        platform::clearFileFaults();
        EXPECT_EQ(read(name), before);
        // Exactly one failed file, which also means the other two were written.
        EXPECT_EQ(outcome.failedFiles, QStringList{path});
        EXPECT_TRUE(outcome.message.contains(QStringLiteral("This file could not be written: ") + path + QStringLiteral(": ")
                                             + QString::fromLatin1(c.cause) + u'.'))
            << outcome.message.toStdString();
        // The path must be told once, not once for the file and again inside the cause.
        EXPECT_EQ(outcome.message.count(path), 1) << outcome.message.toStdString();
        // No temporary copy may be left behind. These copies are hidden files, hence the extra
        // filter.
        EXPECT_TRUE(QDir(site).entryList({QStringLiteral("*.orvanta-*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Another program removes the writer's copy just before its rename while the folder stands: each file is named
// with the writer's own words for it, as Apply names a page, not as a missing folder.
TEST_F(SiteSettingsStoreTest, ACopyRemovedBeforeItsRenameIsNamedAsSuch)
{
    // Takes the global hook away even if a round is left early, since its lambda refers to
    // variables that are gone by then.
    struct HookCleared
    {
        ~HookCleared() { platform::setBeforeRenameHook({}); }
    } cleared;
    write(QStringLiteral("favicon.ico"), "an old icon");
    platform::Picture favicon(16, 16);
    favicon.image().fill(qRgb(30, 200, 30));
    int round = 0;
    for (const char *file : {"robots.txt", ".htaccess", "favicon.ico"}) {
        SCOPED_TRACE(file);
        const QString name = QString::fromLatin1(file);
        const QString path = site + QLatin1Char('/') + name;
        const QByteArray before = read(name);
        platform::setBeforeRenameHook([&](const QString &written) {
            // Compared by full path, so only the file of this round loses its copy.
            if (written != path)
                return;
            // The copy's name is a dot, the file name and a suffix, so for .htaccess the pattern
            // starts with two dots: ..htaccess.orvanta-*.
            for (const QString &copy : QDir(site).entryList({u'.' + name + QStringLiteral(".orvanta-*")}, QDir::Files | QDir::Hidden))
                QFile::remove(site + QLatin1Char('/') + copy);
        });
        SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
        // A new address and a new 404 page each round, so that both text files have something to
        // write whichever one is the target.
        values.sitemaps = {QStringLiteral("http://www.example.com/removed%1.xml").arg(++round)};
        values.forward404 = true;
        values.page404 = QStringLiteral("removed%1.html").arg(round);
        const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, &favicon);
        // Must be cleared within the round: name and path, which the lambda refers to, end with
        // the loop body.
        platform::setBeforeRenameHook({});
        EXPECT_EQ(read(name), before);
        EXPECT_EQ(outcome.failedFiles, QStringList{path});
        EXPECT_TRUE(outcome.message.contains(path + QStringLiteral(": its temporary copy was removed before it could be put in place.")))
            << outcome.message.toStdString();
        // The message must not blame a missing folder, since the site folder is still there.
        EXPECT_FALSE(outcome.message.contains(QStringLiteral("does not exist"))) << outcome.message.toStdString();
    }
}

TEST_F(SiteSettingsStoreTest, FilesTheUserMayNotWriteAreListedAsFailedAndKeepTheirBytesAndMode)
{
    // A privileged user can write a file of mode 0444, so the checks hold only in an unprivileged
    // run.
    if (!runHereUnprivileged())
        return;
    write(QStringLiteral("favicon.ico"), "an old icon");
    const QStringList names = {QStringLiteral(".htaccess"), QStringLiteral("robots.txt"), QStringLiteral("favicon.ico")};
    QList<QByteArray> before;
    QStringList paths;
    for (const QString &name : names) {
        paths << site + QLatin1Char('/') + name;
        before << read(name);
        // The folder stays writable, so a rename over the file would be let through by the system.
        // The test therefore shows that the file's own mode is respected too.
        ASSERT_EQ(::chmod(QFile::encodeName(paths.last()).constData(), 0444), 0);
    }
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
    // Changes robots.txt, as the next line does .htaccess, so that with the favicon each of the
    // three files has a write to refuse.
    values.sitemaps = {QStringLiteral("http://www.example.com/other.xml")};
    values.page404 = QStringLiteral("missing.html");
    platform::Picture favicon(16, 16);
    const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, &favicon);
    // Joined into one string, which checks the order as well and prints readably when it fails.
    EXPECT_EQ(outcome.failedFiles.join(u' ').toStdString(), paths.join(u' ').toStdString());
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names.at(i).toStdString());
        EXPECT_TRUE(outcome.message.contains(paths.at(i) + QStringLiteral(": permission denied."))) << outcome.message.toStdString();
        EXPECT_EQ(outcome.message.count(paths.at(i)), 1) << outcome.message.toStdString();
        EXPECT_EQ(read(names.at(i)), before.at(i));
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(paths.at(i)).constData(), &after), 0);
        // The mask leaves out the file type bits of st_mode; without it the comparison with 0444
        // could not hold.
        EXPECT_EQ(after.st_mode & 07777, 0444u);
    }
}

TEST_F(SiteSettingsStoreTest, OnAFullDiskRobotsTxtStaysWholeAndTheMessageSaysTheDiskIsFull)
{
    SmallDisk disk(256 * 1024);
    // Where the small disk cannot be set up, the test is skipped with the reason, not failed.
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const platform::FolderItem small(disk.path());
    QByteArray robots = "User-agent: *\n";
    // Each rule carries the length so far, so no two are alike: the first line is 14 bytes, giving
    // /private/14/, and that rule adds 23, so the next is /private/37/. The loop stops once the
    // text has at least 5104 bytes.
    while (robots.size() < 5104)
        robots += "Disallow: /private/" + QByteArray::number(robots.size()) + "/\n";
    {
        // The inner scope closes the file, so its bytes are on the disk before Load reads it.
        QFile f(disk.filePath(QStringLiteral("robots.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(robots), robots.size());
    }
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, small);
    // A sitemap and one more rule make the new robots.txt longer than the old one.
    values.sitemaps = {QStringLiteral("http://www.example.com/sitemap.xml")};
    values.blockedPages.append({QStringLiteral("/more/"), QStringLiteral("*")});
    // Filled only after robots.txt is written and loaded, so that the lack of space meets Update
    // and nothing before it.
    disk.fillLeaving(0);
    const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, small, values, nullptr);
    QFile f(disk.filePath(QStringLiteral("robots.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The old file must be there byte for byte, neither cut short nor emptied, though the new one
    // found no room.
    EXPECT_EQ(f.readAll(), robots);
    // Asks only that robots.txt is among the failed files; the test does not depend on whether
    // others fail as well.
    EXPECT_TRUE(outcome.failedFiles.contains(disk.filePath(QStringLiteral("robots.txt"))));
    EXPECT_TRUE(outcome.message.contains(disk.filePath(QStringLiteral("robots.txt")) + QStringLiteral(": the disk is full.")))
        << outcome.message.toStdString();
}

TEST_F(SiteSettingsStoreTest, OptionsTheProjectCouldNotRecordAreTold)
{
    // Makes SQLite refuse each insert into options with this text. A temporary trigger belongs to
    // the connection and is gone when the database is closed.
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE INSERT ON options "
                                             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
    values.headerCode = QStringLiteral("<script>new()</script>");
    const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, nullptr);
    // No file failed, so a caller that looks only at failedFiles would miss this; the message is
    // where it is told.
    EXPECT_TRUE(outcome.failedFiles.isEmpty());
    // All three options are named although only the head code was changed. The \r parts the
    // heading from the detail.
    EXPECT_EQ(outcome.message.toStdString(),
              "Some of your site settings could not be saved.\rThe project could not record the head code, the footer code "
              "and the domain: database or disk is full.");
}

TEST_F(SiteSettingsStoreTest, OnlyTheFilesWhoseSettingsChangedAreWritten)
{
    struct Case
    {
        const char *what;
        // Applied to freshly loaded values, so a row states only what the user changed.
        std::function<void(SiteSettingsStore::Values &)> change;
        // Whether .htaccess exists afterwards; it is removed before each round, so existing means
        // written.
        bool htaccessWritten;
        bool robotsWritten;
    };
    const Case cases[] = {
        {"nothing", [](SiteSettingsStore::Values &) {}, false, false},
        {"a robots.txt row", [](SiteSettingsStore::Values &v) { v.blockedPages.append(SiteSettingsStore::BlockedPage{QStringLiteral("/tmp/"), QStringLiteral("*")}); }, false, true},
        {"the header code", [](SiteSettingsStore::Values &v) { v.headerCode = QStringLiteral("<b>"); }, false, false},
        {"the preferred domain", [](SiteSettingsStore::Values &v) { v.preferredDomain = chtaccessReader::domainWWW; }, true, false},
        {"the 404 page", [](SiteSettingsStore::Values &v) {
             // Set together with the page, since Update refuses a ticked 404 box without one.
             v.forward404 = true;
             v.page404 = QStringLiteral("index.html");
         }, true, false},
        {"the domain, which the 404 line names", [](SiteSettingsStore::Values &v) {
             // The 404 line holds a full address, so the domain is part of the file's content and
             // has to be right when the line is written.
             v.forward404 = true;
             v.page404 = QStringLiteral("index.html");
             v.domain = QStringLiteral("other.org");
         }, true, false},
        {"the domain typed another way", [](SiteSettingsStore::Values &v) { v.domain = QStringLiteral("http://www.example.com/"); },
         false, false},
    };
    // A site with no .htaccess: a save of other settings must not create one.
    QFile::remove(site + QStringLiteral("/.htaccess"));
    const QByteArray robots = read(QStringLiteral("robots.txt"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // An earlier round may have created it, and then its presence would prove nothing.
        QFile::remove(site + QStringLiteral("/.htaccess"));
        // Brings back the text of the start, so that a difference seen below comes from this
        // round.
        write(QStringLiteral("robots.txt"), robots);
        SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
        c.change(values);
        const SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, nullptr);
        EXPECT_TRUE(outcome.written);
        EXPECT_EQ(outcome.message, QString());
        EXPECT_EQ(QFile::exists(site + QStringLiteral("/.htaccess")), c.htaccessWritten);
        // Compares the bytes, so this says whether the content changed.
        EXPECT_EQ(read(QStringLiteral("robots.txt")) != robots, c.robotsWritten);
        EXPECT_FALSE(QFile::exists(site + QStringLiteral("/favicon.ico")));
        // One round stores other.org in the project; the next has to start from example.com again.
        db.SetDomainName(QStringLiteral("example.com"));
    }

    // Without a record of what was loaded, the file as it is stands in: the same settings write nothing.
    write(QStringLiteral(".htaccess"), "# mine\n");
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
    // Takes away the loaded state that Update otherwise compares with.
    values.htaccessAsLoaded.reset();
    SiteSettingsStore::Update(&db, folder(), values, nullptr);
    EXPECT_EQ(read(QStringLiteral(".htaccess")), QByteArray("# mine\n"));
}

TEST_F(SiteSettingsStoreTest, AnotherChangeInTheBlockKeepsThe404LineAsReadAndTheListingOption)
{
    // The user changes the preferred domain only: the 404 path keeps the file's bytes (no re-encoding,
    // nothing after a carriage return joined to it), and the listing option reads back as it was.
    const struct
    {
        // The case, the line placed in the block, and the path that has to come back out of it
        // unchanged.
        const char *name;
        QByteArray line;
        const char *path;
    } cases[] = {
        {"a carriage return inside the path", "ErrorDocument 404 /missing.html Option\r\rs All -Indexes", "/missing.html Option"},
        {"a space the row would encode", "ErrorDocument 404 /blog/my post.html", "/blog/my post.html"},
        {"an encoding the row would not keep", "ErrorDocument 404 /a%2Fb.html", "/a%2Fb.html"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        write(QStringLiteral(".htaccess"), "####--- Orvatna ---####\n" + c.line + "\n####--- /Orvatna ---####");
        SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
        ASSERT_TRUE(values.forward404);
        // In the first case the text after the carriage returns, joined to the path's end, would
        // read "Options All -Indexes" and tick this box.
        EXPECT_FALSE(values.hideDirectoryListings);
        // Unrelated to the 404 line, but it makes Update build the whole block again.
        values.preferredDomain = chtaccessReader::domainNonWWW;
        EXPECT_TRUE(SiteSettingsStore::Update(&db, folder(), values, nullptr).written);
        const QByteArray written = read(QStringLiteral(".htaccess"));
        // The newlines on both sides make this a whole line: the domain is put in front, and
        // nothing may follow the path. For /a%2Fb.html, decoding and encoding again would have
        // lost the %2F.
        EXPECT_TRUE(written.contains(QByteArray("\nErrorDocument 404 http://example.com") + c.path + '\n')) << written.constData();
        const SiteSettingsStore::Values back = SiteSettingsStore::Load(db, folder());
        EXPECT_FALSE(back.hideDirectoryListings);
        EXPECT_EQ(back.preferredDomain, chtaccessReader::domainNonWWW);
        // The row shown for the page is the same before and after, though the line now has a host.
        EXPECT_EQ(back.page404, values.page404);
    }
}

TEST_F(SiteSettingsStoreTest, UpdateRefusesWithoutAPageForThe404BoxOrWithoutAFolder)
{
    const QByteArray htaccess = read(QStringLiteral(".htaccess"));
    SiteSettingsStore::Values values = SiteSettingsStore::Load(db, folder());
    // A change that would be visible in the project if the refused Update saved anything.
    values.domain = QStringLiteral("other.org");
    // The 404 box is still ticked from Load, so this leaves it without a page.
    values.page404.clear();
    SiteSettingsStore::Outcome outcome = SiteSettingsStore::Update(&db, folder(), values, nullptr);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.message, SiteSettingsStore::kChoose404Page());
    EXPECT_EQ(read(QStringLiteral(".htaccess")), htaccess);
    // A refusal comes before anything is stored, so the project still has the old domain.
    EXPECT_EQ(db.GetDomainName(), QStringLiteral("example.com"));

    // Clears the first ground for refusal, so that the next one can only be the folder.
    values.forward404 = false;
    outcome = SiteSettingsStore::Update(&db, platform::FolderItem(site + QStringLiteral("/missing")), values, nullptr);
    EXPECT_FALSE(outcome.written);
    EXPECT_TRUE(outcome.message.startsWith(QStringLiteral("Your site settings could not be saved.\r") + site + QStringLiteral("/missing\n")))
        << "a missing folder is named: " << outcome.message.toStdString();
    // A null project is refused through the outcome; it must not crash.
    EXPECT_FALSE(SiteSettingsStore::Update(nullptr, folder(), values, nullptr).written);
    EXPECT_EQ(db.GetDomainName(), QStringLiteral("example.com"));

    // Unticked: no 404 line.
    EXPECT_TRUE(SiteSettingsStore::Update(&db, folder(), values, nullptr).written);
    EXPECT_FALSE(read(QStringLiteral(".htaccess")).contains("ErrorDocument"));
}

// Needs neither a site nor a project, since the conversions work on strings alone.
TEST(SiteSettingsStorePaths, The404PathIsPercentEncodedAndReadsBackAsItsRow)
{
    const struct
    {
        // The row as the user sees it, and the path as it goes into .htaccess. Slashes, the colon,
        // and the ?, & and = of a query stay; spaces, line ends, the percent sign and bytes beyond
        // ASCII are encoded.
        const char *row;
        const char *path;
    } cases[] = {
        {"index.html", "/index.html"},
        {"blog/my post.html", "/blog/my%20post.html"},
        {"evil.html\r\nRedirect 301 / http://bad.example/", "/evil.html%0D%0ARedirect%20301%20/%20http://bad.example/"},
        {"page.php?id=3&x=y", "/page.php?id=3&x=y"},
        {"100%.html", "/100%25.html"},
        {"caf\xc3\xa9.html", "/caf%C3%A9.html"},
    };
    for (const auto &c : cases) {
        // Read as UTF-8: the é is the two bytes C3 A9, and these are what appears encoded as
        // %C3%A9.
        const QString row = QString::fromUtf8(c.row);
        SCOPED_TRACE(c.row);
        const QString path = SiteSettingsStore::ErrorDocumentPath(row);
        EXPECT_EQ(path, QString::fromUtf8(c.path));
        // A raw line end would begin a new directive in .htaccess, and a raw space would split the
        // argument.
        EXPECT_FALSE(path.contains(QLatin1Char(' ')) || path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n')));
        // Through a written and read block, back to the row.
        chtaccessReader writer;
        // The block holds a full address, so the writer needs a domain to put before the path and
        // the reader has to take it off again.
        writer.domain = QStringLiteral("example.com");
        writer.ErrorDocument404 = path;
        chtaccessReader reader;
        reader.ParseContent(writer.BuildContent());
        EXPECT_EQ(SiteSettingsStore::PageOfErrorDocument(reader.ErrorDocument404), row);
    }
}

TEST_F(SiteSettingsStoreTest, PageRowsListExistingWebPagesAndSelectIgnoringCaseAndALeadingSlash)
{
    // An optional, so that no project (no value) can be told from a project without pages (an
    // empty list).
    const std::optional<QStringList> rows = SiteSettingsStore::SitePageRows(&db);
    ASSERT_TRUE(rows);
    // The picture and the deleted page get no row.
    QStringList sorted = *rows;
    sorted.sort();
    EXPECT_EQ(sorted, (QStringList{QStringLiteral("blog/my post.html"), QStringLiteral("index.html")}));
    const int post = static_cast<int>(rows->indexOf(QStringLiteral("blog/my post.html")));
    // The three spellings differ in the leading slash and in case, and all must find the same row.
    for (const char *path : {"/blog/my post.html", "blog/my post.html", "BLOG/MY POST.HTML"})
        EXPECT_EQ(SiteSettingsStore::FindPageRow(*rows, QString::fromLatin1(path)), post) << path;
    EXPECT_EQ(SiteSettingsStore::FindPageRow({"a.html", "A.html"}, QStringLiteral("a.HTML")), 0) << "the first equal row";
    // Taking one slash off leaves /index.html, which matches no row.
    EXPECT_EQ(SiteSettingsStore::FindPageRow(*rows, QStringLiteral("//index.html")), -1) << "one leading slash only";
    EXPECT_EQ(SiteSettingsStore::FindPageRow(*rows, QStringLiteral("missing.html")), -1);
    // With a null project the optional itself has no value.
    EXPECT_FALSE(SiteSettingsStore::SitePageRows(nullptr));
}

TEST_F(SiteSettingsStoreTest, AWrittenPageIsRecordedAsApplyRecordsIt)
{
    // Marks every page as changed from outside, so that the 0 read below can only come from the
    // recording.
    db.SQLExecute(QStringLiteral("UPDATE ourWebsite SET modifiedOutside=1"));
    const platform::FolderItem page(site + QStringLiteral("/blog/my post.html"));
    // These bytes are not written to the file. The body found in the project below therefore has
    // to come from this argument and not from the disk.
    const QByteArray written = "<html><head><!--head_code_set-->x<!--/head_code_set--></head><body><h1>new</h1></body></html>";
    EXPECT_TRUE(SiteSettingsStore::RecordWrittenPage(db, page, written));
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(
        QStringLiteral("SELECT ourWebsite.modifiedOutside, ourWebsite.fileModified, body.content FROM ourWebsite "
                       "JOIN body ON body.urlid=ourWebsite.urlid WHERE ourWebsite.url=?"),
        {QStringLiteral("blog/my%20post.html")});
    // A failed query gives no record set, which must be ruled out before it is used.
    ASSERT_TRUE(rs);
    ASSERT_EQ(rs->RecordCount(), 1);
    // Fields count from 1, in the order of the SELECT.
    EXPECT_EQ(rs->IdxField(1).Int64Value(), 0);
    // The date, unlike the body, is that of the file on disk.
    EXPECT_EQ(rs->IdxField(2).StringValue(), page.ModificationDate().SQLDateTime());
    EXPECT_EQ(rs->IdxField(3).StringValue(), QString::fromLatin1(written));
    // Indexed again: the heading stands where the written page has it.
    QList<qint32> positions;
    // The project keeps the address encoded, so the query has to ask for my%20post.html and not
    // for the file name.
    db.GetHeaderPositionsForURL(db.SQLSelect(QStringLiteral("SELECT urlid FROM ourWebsite WHERE url=?"),
                                             {QStringLiteral("blog/my%20post.html")})->IdxField(1).Int64Value(),
                                positions);
    // The heading is at offset 67: 12 for <html><head>, 42 for the head block, 7 for </head> and 6
    // for <body>. An index left from the old page would have no heading at all.
    EXPECT_EQ(positions, QList<qint32>{static_cast<qint32>(written.indexOf("<h1>"))});
    // A page that the project does not list gives false.
    EXPECT_FALSE(SiteSettingsStore::RecordWrittenPage(db, platform::FolderItem(site + QStringLiteral("/unlisted.html")), "x"));
}

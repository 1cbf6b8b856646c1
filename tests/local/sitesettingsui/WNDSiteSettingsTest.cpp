// The site settings window driven as a user does, offscreen: ShowMe's control values, Update's files,
// the lists' add and remove buttons, tabs with their page and title, the stored place and tab, the close
// guard while head and footer code is applied, and the favicon.
#include <local/sitesettingsui/WNDSiteSettings.h>

#include <db/DBAnalyze.h>
#include <foundation/Preferences.h>
#include <platform/MainThread.h>
#include <platform/RecordSet.h>
#include <platform/ScriptedDialogs.h>
#include <platform/ui/Screens.h>
#include <tests/support/SmallDisk.h>
#include <tests/support/TempHome.h>
#include <tests/support/Unprivileged.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QProgressBar>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

bool waitFor(const std::function<bool()> &done)
{
    return platform::waitUntil(done, QDeadlineTimer(15000));
}

class WNDSiteSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        site = home.path() + QStringLiteral("/site");
        QDir().mkpath(site + QStringLiteral("/blog"));
        write(QStringLiteral("index.html"), "<html><head><title>Home</title></head><body>Hi</body></html>");
        write(QStringLiteral("blog/post.html"), "<html><head></head><body>Post</body></html>");
        write(QStringLiteral("robots.txt"), "User-agent: *\nCrawl-delay: 5\nDisallow: /private/\nAllow: /private/ok.html\n"
                                           "User-agent: Googlebot\nDisallow: /drafts/\n\nSitemap: http://www.example.com/sitemap.xml\n");
        write(QStringLiteral(".htaccess"), "# mine\n####--- Orvatna ---####\nErrorDocument 404 /blog/post.html\n####--- /Orvatna ---####");
        db = makeProject(QStringLiteral("project.orvp"), site);
        db->SetDomainName(QStringLiteral("example.com"));
        db->SetSiteHeaderContent(QStringLiteral("<script>ga()</script>"));
        for (const char *page : {"index.html", "blog/post.html"}) {
            platform::Date stored;
            db->ourSiteAddURL(platform::FolderItem(site + QLatin1Char('/') + QString::fromLatin1(page)), platform::Date(), true, stored);
        }
        db->CommitDB();
    }
    void TearDown() override
    {
        platform::setScreenSource({});
        if (db)
            db->setInHibitMsgBox(true); // a test that let the project's boxes show may have left its disk full
        if (WNDSiteSettings::hasInstance()) {
            WNDSiteSettings *window = WNDSiteSettings::Instance();
            if (window->applier().isRunning()) {
                platform::ScriptedDialogs dialogs;
                waitFor([window] { return !window->applier().isRunning(); });
                window->applier().Tick();
            }
            // Values a test left un-Updated are dropped with the window, unasked.
            platform::ScriptedDialogs dialogs;
            dialogs.answer(platform::Dialogs::Button::Alternate);
            window->close();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The project's file in home, or in projectFolder when given.
    std::shared_ptr<DBAnalyze> makeProject(const QString &name, const QString &folder, const QString &projectFolder = {})
    {
        auto project = std::make_shared<DBAnalyze>();
        project->NewDB(name, platform::FolderItem(projectFolder.isEmpty() ? home.path() : projectFolder));
        EXPECT_EQ(project->LastErrorCode(), 0);
        project->setInHibitMsgBox(true);
        project->SetWebsiteFolder(platform::FolderItem(folder));
        return project;
    }
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(site + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString &relative)
    {
        QFile f(site + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    WNDSiteSettings *shown()
    {
        WNDSiteSettings *window = WNDSiteSettings::Instance();
        EXPECT_TRUE(window->ShowMe(db, platform::FolderItem(site)));
        return window;
    }
    static void click(QWidget *widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }
    static void clickTab(WNDSiteSettings *window, int index) { click(window->Tabs1, QPoint(26 * index + 13, 11)); }

    TempHome home;
    QString site;
    std::shared_ptr<DBAnalyze> db;
};

} // namespace

TEST_F(WNDSiteSettingsTest, ShowMeFillsEveryControlFromTheProjectAndBothFiles)
{
    WNDSiteSettings *window = shown();
    EXPECT_EQ(window->Title(), QStringLiteral("Domain \u2013 site")) << "the tab and the project it shows";
    EXPECT_EQ(window->PagePanel1->currentIndex(), 0);
    EXPECT_EQ(window->txtDomain->Text(), QStringLiteral("example.com"));
    EXPECT_EQ(window->txtHeaderCode->Text(), QStringLiteral("<script>ga()</script>"));
    EXPECT_TRUE(window->rdoDomainNone->isChecked());
    EXPECT_TRUE(window->chkUseNotFoundURL->Value());
    EXPECT_TRUE(window->popWebpages->isEnabled());
    EXPECT_EQ(window->popWebpages->Text(), QStringLiteral("blog/post.html"));
    EXPECT_EQ(window->popWebpages->ListCount(), 2);
    EXPECT_FALSE(window->chkHideDirectoryListings->isVisible());
    ASSERT_EQ(window->LSTBlockedPages->ListCount(), 2) << "Disallow rules only";
    EXPECT_EQ(window->LSTBlockedPages->Cell(0, 0), QStringLiteral("/private/"));
    EXPECT_EQ(window->LSTBlockedPages->Cell(0, 1), QStringLiteral("*"));
    EXPECT_EQ(window->LSTBlockedPages->Cell(1, 1), QStringLiteral("Googlebot"));
    ASSERT_EQ(window->LSTSitemaps->ListCount(), 1);
    EXPECT_EQ(window->LSTSitemaps->Cell(0, 0), QStringLiteral("http://www.example.com/sitemap.xml"));
    EXPECT_TRUE(window->PBUpdate->isEnabled());

    // Without a project: everything reset, Update and the pages disabled.
    EXPECT_TRUE(window->ShowMe(nullptr, platform::FolderItem()));
    EXPECT_EQ(window->LSTBlockedPages->ListCount(), 0);
    EXPECT_EQ(window->txtDomain->Text(), QString());
    EXPECT_FALSE(window->chkUseNotFoundURL->Value());
    EXPECT_FALSE(window->PBUpdate->isEnabled());
    EXPECT_FALSE(window->PagePanel1->isEnabled());
}

// robots.txt a link to /dev/zero and .htaccess a named pipe: the window reads neither (it would read without end
// or hang), names both as it opens, and Update writes over neither.
TEST_F(WNDSiteSettingsTest, RobotsAndHtaccessThatAreNotRegularFilesAreNamedAndLeftAsTheyAre)
{
    const QString robots = site + QStringLiteral("/robots.txt");
    const QString htaccess = site + QStringLiteral("/.htaccess");
    QFile::remove(robots);
    QFile::remove(htaccess);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), robots));
    ASSERT_EQ(::mkfifo(QFile::encodeName(htaccess).constData(), 0600), 0);
    platform::ScriptedDialogs dialogs;
    WNDSiteSettings *window = shown();
    EXPECT_EQ(dialogs.count(), 0); // not under the click that opened the window
    ASSERT_TRUE(platform::waitUntil([&] { return dialogs.count() == 1; }, QDeadlineTimer(10000)));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Some of your site settings could not be read."));
    const QString notRegular = QStringLiteral(" was not read: it is not a regular file (a named pipe, a device or a socket)");
    for (const QString &path : {robots, htaccess})
        EXPECT_TRUE(dialogs.last().explanation.contains(path + notRegular)) << dialogs.last().explanation.toStdString();
    EXPECT_EQ(window->LSTBlockedPages->ListCount(), 0);

    // A preferred domain changes the .htaccess block, a robots row robots.txt.
    click(window->rdoDomainWWW, QPoint(8, 8));
    ASSERT_TRUE(window->rdoDomainWWW->isChecked());
    clickTab(window, 1);
    click(window->AddRemoveButtons1, QPoint(10, 12));
    click(window->PBUpdate, QPoint(50, 11));
    ASSERT_EQ(dialogs.count(), 2);
    for (const QString &path : {robots, htaccess})
        EXPECT_TRUE(dialogs.last().explanation.contains(path + QStringLiteral(": it could not be read, so it is left as it is.")))
            << dialogs.last().explanation.toStdString();
    EXPECT_TRUE(QFileInfo(robots).isSymLink());
    EXPECT_EQ(QFileInfo(robots).symLinkTarget(), QStringLiteral("/dev/zero"));
    struct stat info {};
    ASSERT_EQ(::lstat(QFile::encodeName(htaccess).constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(WNDSiteSettingsTest, UpdateWritesTheControlsBackKeepingTheUsersLines)
{
    WNDSiteSettings *window = shown();
    window->txtDomain->setText(QStringLiteral("http://www.example.com/"));
    click(window->rdoDomainWWW, QPoint(5, 10));
    window->popWebpages->setListIndex(window->popWebpages->findText(QStringLiteral("index.html")));
    clickTab(window, 1);
    click(window->AddRemoveButtons1, QPoint(10, 12));
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_EQ(read(QStringLiteral(".htaccess")), QByteArray("# mine\n####--- Orvatna ---####\n"
                                                           "RewriteEngine On\nRewriteBase /\n"
                                                           "RewriteCond %{HTTP_HOST} !^www.example.com$ [NC]\n"
                                                           "RewriteRule ^(.*)$ http://www.example.com/$1 [L,R=301]\n"
                                                           "ErrorDocument 404 http://www.example.com/index.html\n"
                                                           "<Files .htaccess>\norder allow,deny\ndeny from all\n</Files>\n"
                                                           "####--- /Orvatna ---####"));
    // The new row's rule joins the "*" group; every other line stays as it stood.
    EXPECT_EQ(read(QStringLiteral("robots.txt")), QByteArray("User-agent: *\nCrawl-delay: 5\nDisallow: /private/\n"
                                                            "Allow: /private/ok.html\nDisallow: /pagename.html\n"
                                                            "User-agent: Googlebot\nDisallow: /drafts/\n"
                                                            "\nSitemap: http://www.example.com/sitemap.xml\n"));
    EXPECT_EQ(db->GetDomainName(), QStringLiteral("example.com"));
    EXPECT_EQ(window->txtDomain->Text(), QStringLiteral("http://www.example.com/")) << "the field keeps what was typed";

    // Ticked with no page chosen: asked for a page, nothing written.
    platform::ScriptedDialogs dialogs;
    const QByteArray htaccess = read(QStringLiteral(".htaccess"));
    window->popWebpages->setListIndex(-1);
    window->txtDomain->setText(QStringLiteral("other.org"));
    click(window->PBUpdate, QPoint(50, 11));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Choose the page for 404 not found pages."));
    EXPECT_EQ(read(QStringLiteral(".htaccess")), htaccess);
    EXPECT_EQ(db->GetDomainName(), QStringLiteral("example.com"));
}

TEST_F(WNDSiteSettingsTest, ARobotsRowSavesRobotsTxtAloneAndAPickedFaviconOnce)
{
    QFile::remove(site + QStringLiteral("/.htaccess"));
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(picture.save(home.path() + QStringLiteral("/icon.png")));
    db->SaveFaviconData(QByteArray()); // none stored yet
    WNDSiteSettings *window = shown();
    clickTab(window, 1);
    click(window->AddRemoveButtons1, QPoint(10, 12));
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_TRUE(read(QStringLiteral("robots.txt")).contains("Disallow: /pagename.html\n"));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/.htaccess"))) << "nobody asked for one";
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/favicon.ico")));

    // A picked favicon is written by the next Update, and not again by the one after.
    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::FolderItem(home.path() + QStringLiteral("/icon.png")));
    clickTab(window, 0);
    click(window->PBSelectFavicon, QPoint(100, 11));
    click(window->PBUpdate, QPoint(50, 11));
    ASSERT_TRUE(QFile::exists(site + QStringLiteral("/favicon.ico")));
    QFile::remove(site + QStringLiteral("/favicon.ico"));
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/favicon.ico")));
    EXPECT_FALSE(QFile::exists(site + QStringLiteral("/.htaccess")));
    EXPECT_EQ(dialogs.count(), 1) << "no message: every file asked for was written";

    // The preferred domain is .htaccess's: now it is written.
    click(window->rdoDomainWWW, QPoint(5, 10));
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_TRUE(read(QStringLiteral(".htaccess")).contains("RewriteCond %{HTTP_HOST} !^www.example.com$ [NC]\n"));
}

TEST_F(WNDSiteSettingsTest, ListButtonsAddAndRemoveRows)
{
    WNDSiteSettings *window = shown();
    clickTab(window, 1);
    MegaListbox *blocked = window->LSTBlockedPages;
    const QPoint add(10, 12), remove(35, 12);
    click(window->AddRemoveButtons1, remove);
    EXPECT_EQ(blocked->ListCount(), 2) << "remove with no row selected changes nothing";
    click(window->AddRemoveButtons1, add);
    click(window->AddRemoveButtons1, add);
    ASSERT_EQ(blocked->ListCount(), 4);
    EXPECT_EQ(blocked->Cell(3, 0), QStringLiteral("pagename.html"));
    EXPECT_EQ(blocked->Cell(3, 1), QStringLiteral("*"));
    EXPECT_EQ(blocked->ListIndex(), -1) << "adding selects nothing";
    blocked->setListIndex(3);
    click(window->AddRemoveButtons1, remove);
    EXPECT_EQ(blocked->ListCount(), 3);
    EXPECT_EQ(blocked->ListIndex(), 2) << "the row now last is selected";
    blocked->setListIndex(0);
    click(window->AddRemoveButtons1, remove);
    EXPECT_EQ(blocked->Cell(0, 0), QStringLiteral("/drafts/"));
    EXPECT_EQ(blocked->ListIndex(), 0);

    clickTab(window, 2);
    MegaListbox *sitemaps = window->LSTSitemaps;
    const struct
    {
        const char *domain;
        const char *row;
    } rows[] = {{"", "http://www./sitemap.xml"}, {"https://example.com", "http://www.https://example.com/sitemap.xml"}};
    for (const auto &r : rows) {
        window->txtDomain->setText(QString::fromLatin1(r.domain));
        click(window->AddRemoveButtons2, add);
        EXPECT_EQ(sitemaps->Cell(sitemaps->ListCount() - 1, 0), QString::fromLatin1(r.row));
    }
    EXPECT_EQ(sitemaps->ListCount(), 3);
    sitemaps->setListIndex(1);
    click(window->AddRemoveButtons2, remove);
    EXPECT_EQ(sitemaps->ListCount(), 2);
    EXPECT_EQ(sitemaps->ListIndex(), -1) << "no sitemap row selected afterwards";
}

TEST_F(WNDSiteSettingsTest, ADoubleClickEditsThePathButNotTheBot)
{
    WNDSiteSettings *window = shown();
    clickTab(window, 1);
    SiteSettingsList *blocked = window->LSTBlockedPages;
    const int rowY = platform::Listbox::HeadingHeight + 12;
    QTest::mouseDClick(blocked->viewport(), Qt::LeftButton, {}, QPoint(200, rowY));
    EXPECT_EQ(blocked->ActiveCell(), nullptr) << "no editor over the Bot column";
    QTest::mouseDClick(blocked->viewport(), Qt::LeftButton, {}, QPoint(40, rowY));
    ASSERT_NE(blocked->ActiveCell(), nullptr);
    EXPECT_EQ(blocked->ActiveCell()->Text(), QStringLiteral("/private/"));
}

TEST_F(WNDSiteSettingsTest, TheLabelTogglesThe404BoxAndTheBoxThePopup)
{
    WNDSiteSettings *window = shown();
    ASSERT_TRUE(window->chkUseNotFoundURL->Value());
    QTest::mousePress(window->Label3, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(window->Label3, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(window->chkUseNotFoundURL->Value());
    EXPECT_FALSE(window->popWebpages->isEnabled());
    QTest::mousePress(window->Label3, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(window->chkUseNotFoundURL->Value());
    EXPECT_TRUE(window->popWebpages->isEnabled());
    EXPECT_TRUE(window->popWebpages->SelectPage(QStringLiteral("/BLOG/POST.HTML")));
    EXPECT_EQ(window->popWebpages->Text(), QStringLiteral("blog/post.html"));
    EXPECT_FALSE(window->popWebpages->SelectPage(QStringLiteral("missing.html")));
    EXPECT_EQ(window->popWebpages->Text(), QStringLiteral("blog/post.html"));
}

TEST_F(WNDSiteSettingsTest, TabsShowTheirPageAndTitleAndThePlaceAndTabAreStored)
{
    platform::setScreenSource([] {
        platform::ScreenInfo screen;
        screen.Width = 1600;
        screen.Height = 1000;
        screen.AvailableTop = 25;
        screen.AvailableWidth = 1600;
        screen.AvailableHeight = 975;
        return QList<platform::ScreenInfo>{screen};
    });
    WNDSiteSettings *window = shown();
    const struct
    {
        int tab;
        const char *title;
    } tabs[] = {{1, "Robots \u2013 site"}, {3, "site"}, {3, "site"}, {2, "Sitemap \u2013 site"}};
    for (const auto &t : tabs) {
        clickTab(window, t.tab);
        EXPECT_EQ(window->PagePanel1->currentIndex(), t.tab);
        // The long label does not fit beside the name: the tab shows it, the title names the project.
        EXPECT_EQ(window->Title(), QString::fromUtf8(t.title));
    }
    window->move(300, 200);
    ASSERT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(WNDSiteSettings::hasInstance());
    EXPECT_EQ(Preferences::IntegerValue(QStringLiteral("WNDSiteSettings_TabIndex"), -9), 2);

    // Reopened: the stored tab and, on an available screen, the stored place; a place above the
    // available area and a tab index outside the tabs are not used.
    const struct
    {
        int left, top, index;
        bool placed;
        int tab;
    } cases[] = {{300, 25, 2, true, 2}, {300, 24, 1, false, 1}, {5000, 300, 7, false, 0}, {300, 200, -3, true, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.top);
        Preferences::setIntegerValue(QStringLiteral("WNDSiteSettings_Left"), c.left);
        Preferences::setIntegerValue(QStringLiteral("WNDSiteSettings_Top"), c.top);
        Preferences::setIntegerValue(QStringLiteral("WNDSiteSettings_TabIndex"), c.index);
        window = shown();
        EXPECT_EQ(window->Tabs1->ActiveTabIndex(), c.tab);
        EXPECT_EQ(window->PagePanel1->currentIndex(), c.tab);
        EXPECT_EQ(window->pos() == QPoint(c.left, c.top), c.placed);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(WNDSiteSettingsTest, ApplyToEntireSiteKeepsTheWindowOpenUntilItEndsAndRecordsThePages)
{
    db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET modifiedOutside=1"));
    db->CommitDB();
    auto other = makeProject(QStringLiteral("other.orvp"), home.path());
    WNDSiteSettings *window = shown();
    clickTab(window, 3);
    window->txtFooterCode->setPlainText(QStringLiteral("<p>(c)</p>"));
    platform::ScriptedDialogs dialogs;
    click(window->PBApplytoSite, QPoint(60, 11));
    ASSERT_TRUE(window->applier().isRunning());
    EXPECT_FALSE(window->PBApplytoSite->isEnabled()) << "no second apply while one runs";
    EXPECT_TRUE(window->PBApplyProg->isVisible());

    EXPECT_FALSE(window->close());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Your website is being updated."));
    EXPECT_TRUE(dialogs.last().explanation.endsWith(QStringLiteral("in order to close this window.")))
        << dialogs.last().explanation.toStdString();
    EXPECT_TRUE(WNDSiteSettings::hasInstance());
    // A quit is refused as well, and told as a quit.
    EXPECT_FALSE(platform::Window::quitApplication());
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_TRUE(dialogs.last().explanation.endsWith(QStringLiteral("in order to quit."))) << dialogs.last().explanation.toStdString();
    EXPECT_TRUE(window->isVisible());

    // Another project is refused while the walk writes this one's pages.
    EXPECT_FALSE(window->ShowMe(other, platform::FolderItem(home.path())));
    EXPECT_EQ(dialogs.count(), 3);
    EXPECT_EQ(window->txtDomain->Text(), QStringLiteral("example.com"));

    ASSERT_TRUE(waitFor([window] { return !window->applier().isRunning(); }));
    window->applier().timer().fire();
    EXPECT_EQ(window->lblAppleStatus->text(), QStringLiteral("Settings applied"));
    EXPECT_TRUE(window->lblAppleStatus->isVisible());
    EXPECT_FALSE(window->PBApplyProg->isVisible());
    EXPECT_TRUE(window->PBApplytoSite->isEnabled());
    EXPECT_TRUE(read(QStringLiteral("blog/post.html")).contains("<!--code_set--><p>(c)</p><!--/code_set-->"));
    std::unique_ptr<platform::RecordSet> rs = db->SQLSelect(
        QStringLiteral("SELECT count(*) FROM ourWebsite JOIN body ON body.urlid=ourWebsite.urlid WHERE modifiedOutside=0 "
                       "AND body.content LIKE '%<p>(c)</p>%'"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).Int64Value(), 2) << "both pages recorded as Apply records them";
    EXPECT_TRUE(window->close());
}

// The project's file on a disk with no room: the run's mark cannot be stored, so the run does not begin. One box
// says why; no page is written and the project keeps neither the mark nor the codes, also once the disk has room.
// The disk may refuse the statements themselves, or only their commit (the long code's new pages), after which
// they are kept pending for the next commit.
TEST_F(WNDSiteSettingsTest, WithoutRoomForItsMarkApplyToEntireSiteDoesNotStartAndSaysWhyInOneBox)
{
    const struct
    {
        const char *disk;
        qint64 left;
        QString footer;
    } cases[] = {
        {"no room at all", 0, QStringLiteral("<p>(c)</p>")},
        {"room for the statements, not for their commit", 48 * 1024, QStringLiteral("<p>%1</p>").arg(QString(256 * 1024, u'c'))},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.disk);
        SmallDisk disk(1024 * 1024);
        if (!disk.ok())
            GTEST_SKIP() << disk.why().toStdString();
        db = makeProject(QStringLiteral("full.orvp"), site, disk.path());
        db->SetSiteFooterContent(QStringLiteral("<p>old</p>"));
        db->CommitDB();
        db->setInHibitMsgBox(false); // as the project's window opens it: every failure would be a box
        const QByteArray before[] = {read(QStringLiteral("index.html")), read(QStringLiteral("blog/post.html"))};
        WNDSiteSettings *window = shown();
        clickTab(window, 3);
        window->txtFooterCode->setPlainText(c.footer);
        disk.fillLeaving(c.left);

        platform::ScriptedDialogs dialogs;
        click(window->PBApplytoSite, QPoint(60, 11));
        EXPECT_FALSE(window->applier().isRunning());
        ASSERT_EQ(dialogs.count(), 1) << dialogs.last().message.toStdString();
        EXPECT_EQ(dialogs.last().message, QStringLiteral("Apply to Entire Site did not start."));
        EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("full"))) << dialogs.last().explanation.toStdString();
        EXPECT_EQ(dialogs.last().parent, window);
        EXPECT_TRUE(window->PBApplytoSite->isEnabled());
        EXPECT_FALSE(window->PBApplyProg->isVisible());
        EXPECT_EQ(read(QStringLiteral("index.html")), before[0]);
        EXPECT_EQ(read(QStringLiteral("blog/post.html")), before[1]);
        EXPECT_FALSE(db->SiteCodeRunUnfinished());
        EXPECT_TRUE(window->hasUnUpdatedValues()) << "the typed code is still the user's to keep or drop";

        // Room again: what was pending reaches the file, and it holds no run that never began.
        QFile::remove(disk.filePath(QStringLiteral("filler")));
        EXPECT_TRUE(db->CommitDB());
        DBAnalyze reopened;
        reopened.NewDB(platform::FolderItem(disk.filePath(QStringLiteral("full.orvp"))));
        EXPECT_FALSE(reopened.SiteCodeRunUnfinished());
        EXPECT_EQ(reopened.GetSiteFooterContent().left(40).toStdString(), "<p>old</p>");
        window->txtFooterCode->setPlainText(QStringLiteral("<p>old</p>")); // as loaded: the next case's show asks nothing
        db->setInHibitMsgBox(true);
    }
}

// The disk fills under the run, so the project can record none of the pages written: the run goes on and says so
// once, at its end, not in a box a page.
TEST_F(WNDSiteSettingsTest, ARunWhosePagesCannotBeRecordedSaysSoInOneBoxAtItsEnd)
{
    SmallDisk disk(1024 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    for (int i = 0; i < 6; ++i)
        write(QStringLiteral("blog/page%1.html").arg(i), "<html><head><title>Page</title></head><body>" + QByteArray(4000, 'p') + "</body></html>");
    db = makeProject(QStringLiteral("full.orvp"), site, disk.path());
    for (QDirIterator it(site, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        platform::Date stored;
        db->ourSiteAddURL(platform::FolderItem(it.next()), platform::Date(), true, stored);
    }
    db->CommitDB();
    db->setInHibitMsgBox(false);
    WNDSiteSettings *window = shown();
    clickTab(window, 3);
    window->txtFooterCode->setPlainText(QStringLiteral("<p>(c)</p>"));
    FISiteSettingsIterator &walk = window->applier().iterator();
    walk.onPageWritten = [&disk, record = walk.onPageWritten](const platform::FolderItem &page, const QByteArray &content,
                                                             const mAnalyze::PageRewrite &rewrite) {
        disk.fillLeaving(0); // the mark is in the file: the disk fills as the pages are written
        return record(page, content, rewrite);
    };

    platform::ScriptedDialogs dialogs;
    click(window->PBApplytoSite, QPoint(60, 11));
    ASSERT_TRUE(window->applier().isRunning());
    ASSERT_TRUE(waitFor([window] { return !window->applier().isRunning(); }));
    window->applier().timer().fire();
    ASSERT_EQ(dialogs.count(), 1) << dialogs.requests().first().message.toStdString();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("The pages were written, but the project could not record them all."));
    EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("full"))) << dialogs.last().explanation.toStdString();
    EXPECT_EQ(window->lblAppleStatus->text(), QStringLiteral("Pages written\nnot all recorded"));
    for (QDirIterator it(site, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString page = it.next();
        EXPECT_TRUE(read(page.mid(site.size() + 1)).contains("<p>(c)</p>")) << page.toStdString();
    }
    QFile::remove(disk.filePath(QStringLiteral("filler")));
}

TEST_F(WNDSiteSettingsTest, APickedPictureBecomesTheFaviconAndADamagedIconLeavesIt)
{
    QImage wide(512, 256, QImage::Format_ARGB32);
    wide.fill(qRgb(20, 120, 220));
    ASSERT_TRUE(wide.save(home.path() + QStringLiteral("/wide.png")));
    write(QStringLiteral("../broken.ico"), QByteArray("\0\0\1\0\1\0\x10\x10\0\0\1\0\x20\0\xff\xff\xff\x7f\x16\0\0\0", 22));
    WNDSiteSettings *window = shown();
    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::FolderItem(home.path() + QStringLiteral("/wide.png")));
    click(window->PBSelectFavicon, QPoint(100, 11));
    ASSERT_NE(window->favicon(), nullptr);
    EXPECT_EQ(window->favicon()->Width(), 512);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Select Favicon"));
    EXPECT_EQ(dialogs.last().prompt, QStringLiteral("Select an image for your favicon..."));
    EXPECT_EQ(dialogs.last().parent, window) << "a sheet of the settings window";
    EXPECT_EQ(dialogs.last().filters, QStringLiteral("image (*.jpeg *.JPEG *.jpg *.JPG *.png *.PNG *.gif *.GIF *.ico *.ICO)"));
    EXPECT_EQ(db->GetFaviconData().size(), QSize(512, 256));
    // The preview: 16 by 8, four pixels down.
    const QImage preview = window->CVFavIcon->grab().toImage();
    EXPECT_EQ(QColor(preview.pixel(8, 6)), QColor(20, 120, 220));
    EXPECT_NE(QColor(preview.pixel(8, 1)), QColor(20, 120, 220));

    dialogs.answer(platform::FolderItem(home.path() + QStringLiteral("/broken.ico")));
    click(window->PBSelectFavicon, QPoint(100, 11));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Don't understand the format of this file."));
    EXPECT_EQ(window->favicon()->Width(), 512) << "the favicon stays";

    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_EQ(read(QStringLiteral("favicon.ico")).size(), 1150);
}

TEST_F(WNDSiteSettingsTest, PagesNotWrittenAreCountedInTheStatusAndNamedInAMessage)
{
    if (!runHereUnprivileged())
        return;
    WNDSiteSettings *window = shown();
    platform::ScriptedDialogs dialogs;
    QFile::setPermissions(site + QStringLiteral("/blog"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    click(window->PBApplytoSite, QPoint(60, 11));
    ASSERT_TRUE(waitFor([window] { return !window->applier().isRunning(); }));
    window->applier().timer().fire();
    QFile::setPermissions(site + QStringLiteral("/blog"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(window->lblAppleStatus->text(), QStringLiteral("Settings applied\n1 page not updated"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.last().explanation.contains(site + QStringLiteral("/blog/post.html")));
}

TEST_F(WNDSiteSettingsTest, APageWrittenThatTheProjectCouldNotRecordIsToldInTheStatusAndAMessage)
{
    // The project refuses the page's new stored text, as a full disk would.
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ourWebsite "
                                              "WHEN NEW.url LIKE '%post.html' "
                                              "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")));
    WNDSiteSettings *window = shown();
    platform::ScriptedDialogs dialogs;
    click(window->PBApplytoSite, QPoint(60, 11));
    ASSERT_TRUE(waitFor([window] { return !window->applier().isRunning(); }));
    window->applier().timer().fire();
    EXPECT_TRUE(read(QStringLiteral("blog/post.html")).contains("<script>ga()</script>"));
    EXPECT_EQ(window->lblAppleStatus->text(), QStringLiteral("Pages written\nnot all recorded"));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("The pages were written, but the project could not record them all."));
    EXPECT_TRUE(dialogs.last().explanation.contains(site + QStringLiteral("/blog/post.html (database or disk is full)")))
        << dialogs.last().explanation.toStdString();
}

TEST_F(WNDSiteSettingsTest, FilesThatLeadOutOfTheSiteFolderAreNotWrittenAndNamed)
{
    // robots.txt and .htaccess link to files outside the site, favicon.ico to a file not there yet.
    const QString outside = home.path() + QStringLiteral("/outside");
    QDir().mkpath(outside);
    for (const char *name : {"robots.txt", ".htaccess"}) {
        const QString file = QString::fromLatin1(name);
        ASSERT_TRUE(QFile::rename(site + QLatin1Char('/') + file, outside + QLatin1Char('/') + file));
        ASSERT_TRUE(QFile::link(outside + QLatin1Char('/') + file, site + QLatin1Char('/') + file));
    }
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/favicon.ico"), site + QStringLiteral("/favicon.ico")));
    const auto outsideFile = [&](const char *name) {
        QFile f(outside + QLatin1Char('/') + QString::fromLatin1(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    const QByteArray robots = outsideFile("robots.txt"), htaccess = outsideFile(".htaccess");
    QImage picture(16, 16, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(picture.save(home.path() + QStringLiteral("/icon.png")));

    WNDSiteSettings *window = shown();
    ASSERT_EQ(window->LSTBlockedPages->ListCount(), 2) << "a link is read through";
    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::FolderItem(home.path() + QStringLiteral("/icon.png")));
    click(window->PBSelectFavicon, QPoint(100, 11));
    window->txtDomain->setText(QStringLiteral("example.org"));
    clickTab(window, 1);
    click(window->AddRemoveButtons1, QPoint(10, 12));
    click(window->PBUpdate, QPoint(50, 11));

    EXPECT_EQ(outsideFile("robots.txt"), robots);
    EXPECT_EQ(outsideFile(".htaccess"), htaccess);
    EXPECT_FALSE(QFile::exists(outside + QStringLiteral("/favicon.ico")));
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Some of your site settings could not be saved."));
    // Each file named once, with its cause.
    for (const char *name : {"/robots.txt", "/.htaccess", "/favicon.ico"})
        EXPECT_EQ(dialogs.last().explanation.count(site + QString::fromLatin1(name) + u':'), 1)
            << name << " in " << dialogs.last().explanation.toStdString();
    EXPECT_EQ(dialogs.last().explanation.count(site), 3) << dialogs.last().explanation.toStdString();
    EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("resolves outside the site folder")))
        << dialogs.last().explanation.toStdString();
    EXPECT_EQ(db->GetDomainName(), QStringLiteral("example.org")) << "the other settings are saved";

    // The link gone, the next Update writes the row the refused one could not.
    ASSERT_TRUE(QFile::remove(site + QStringLiteral("/robots.txt")));
    ASSERT_TRUE(QFile::copy(outside + QStringLiteral("/robots.txt"), site + QStringLiteral("/robots.txt")));
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_TRUE(read(QStringLiteral("robots.txt")).contains("Disallow: /pagename.html\n"));
    EXPECT_EQ(outsideFile("robots.txt"), robots);
}

TEST_F(WNDSiteSettingsTest, RowsShowGroupsByTheirAgentsAndFollowTheFileAfterUpdate)
{
    write(QStringLiteral("robots.txt"), "User-agent: *\nDisallow: /\n\nUser-agent: Googlebot\nUser-agent: Bingbot\nDisallow: /private/\n");
    WNDSiteSettings *window = shown();
    clickTab(window, 1);
    SiteSettingsList *blocked = window->LSTBlockedPages;
    ASSERT_EQ(blocked->ListCount(), 2);
    EXPECT_EQ(blocked->Cell(1, 1), QStringLiteral("Googlebot, Bingbot")) << "one row for the group of two agents";

    // A row for Bingbot alone (its Bot picked from the column's options): Bingbot gets a group of its own,
    // and the list shows the rows the file now holds.
    click(window->AddRemoveButtons1, QPoint(10, 12));
    blocked->setCell(2, 0, QStringLiteral("/tmp/"));
    blocked->setCell(2, 1, QStringLiteral("Bingbot"));
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_EQ(read(QStringLiteral("robots.txt")), QByteArray("User-agent: *\nDisallow: /\n\n"
                                                            "User-Agent:Bingbot\nDisallow: /private/\nDisallow: /tmp/\n\n"
                                                            "User-agent: Googlebot\nDisallow: /private/\n"));
    ASSERT_EQ(blocked->ListCount(), 4);
    EXPECT_EQ(blocked->Cell(3, 0), QStringLiteral("/private/"));
    EXPECT_EQ(blocked->Cell(3, 1), QStringLiteral("Googlebot"));

    // Those rows are what the next Update changes: Googlebot's rule goes, its group stays allowed everything.
    blocked->setListIndex(3);
    click(window->AddRemoveButtons1, QPoint(35, 12));
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_EQ(read(QStringLiteral("robots.txt")), QByteArray("User-agent: *\nDisallow: /\n\n"
                                                            "User-Agent:Bingbot\nDisallow: /private/\nDisallow: /tmp/\n\n"
                                                            "User-agent: Googlebot\nDisallow:\n"));
}

TEST_F(WNDSiteSettingsTest, TheTwoWritingButtonsSayWhatEachWrites)
{
    WNDSiteSettings *window = shown();
    const std::pair<QWidget *, const char *> buttons[] = {{window->PBApplytoSite, "every page"},
                                                          {window->PBUpdate, "robots.txt, .htaccess and favicon.ico"}};
    for (const auto &[button, says] : buttons)
        EXPECT_TRUE(button->toolTip().contains(QLatin1String(says))) << button->toolTip().toStdString();
}

TEST_F(WNDSiteSettingsTest, UpdateWithTheSiteFolderRenamedAwayNamesItAndWritesNothing)
{
    WNDSiteSettings *window = shown();
    window->txtDomain->setText(QStringLiteral("example.org"));
    const QString away = home.path() + QStringLiteral("/site-renamed");
    ASSERT_TRUE(QDir().rename(site, away));
    const QByteArray robots = [&] {
        QFile f(away + QStringLiteral("/robots.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    platform::ScriptedDialogs dialogs;
    click(window->PBUpdate, QPoint(50, 11));

    ASSERT_EQ(dialogs.count(), 1) << "a box, not only a beep";
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Your site settings could not be saved."));
    EXPECT_TRUE(dialogs.last().explanation.startsWith(site + u'\n')) << dialogs.last().explanation.toStdString();
    EXPECT_EQ(dialogs.last().parent, window);
    EXPECT_EQ(db->GetDomainName(), QStringLiteral("example.com")) << "nothing recorded either";
    EXPECT_FALSE(QFileInfo::exists(site));
    QFile f(away + QStringLiteral("/robots.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), robots);
}

// Values typed but not Updated are not dropped unasked: closing asks as the project's window asks about its
// edits. Cancel keeps the window and the values; "Don't Update" keeps what the project has a place for (the
// domain; a robots row lives only in robots.txt) and writes no file; Update writes as the button does.
TEST_F(WNDSiteSettingsTest, ClosingWithValuesNotUpdatedAsksAndKeepsWhatTheAnswerSays)
{
    const QByteArray robots = read(QStringLiteral("robots.txt"));
    const QByteArray htaccess = read(QStringLiteral(".htaccess"));
    const auto typeDomain = [](WNDSiteSettings *window, const QString &domain) {
        window->txtDomain->setFocus();
        window->txtDomain->selectAll();
        QTest::keyClicks(window->txtDomain, domain);
    };
    WNDSiteSettings *window = shown();
    typeDomain(window, QStringLiteral("typed.example.org"));
    clickTab(window, 1);
    click(window->AddRemoveButtons1, QPoint(10, 12));
    {
        platform::ScriptedDialogs dialogs;
        dialogs.answer(platform::Dialogs::Button::Cancel);
        EXPECT_FALSE(window->close());
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().message, QStringLiteral("Would you like to update your site settings?"));
        EXPECT_EQ(dialogs.last().actionCaption, QStringLiteral("&Update"));
        EXPECT_EQ(dialogs.last().alternateCaption, QStringLiteral("&Don't Update"));
        EXPECT_TRUE(window->isVisible());
        EXPECT_EQ(window->txtDomain->Text(), QStringLiteral("typed.example.org"));

        dialogs.answer(platform::Dialogs::Button::Alternate);
        EXPECT_TRUE(window->close());
        EXPECT_EQ(dialogs.count(), 2);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(db->GetDomainName(), QStringLiteral("typed.example.org"));
    EXPECT_EQ(read(QStringLiteral("robots.txt")), robots);
    EXPECT_EQ(read(QStringLiteral(".htaccess")), htaccess);

    // The next open shows the kept domain, and nothing more to ask about; Update then writes the kept domain
    // into .htaccess, whose block was written for the domain before.
    platform::ScriptedDialogs dialogs;
    window = shown();
    EXPECT_EQ(window->txtDomain->Text(), QStringLiteral("typed.example.org"));
    EXPECT_EQ(window->LSTBlockedPages->ListCount(), 2) << "the row had no place but robots.txt";
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_TRUE(read(QStringLiteral(".htaccess")).contains("ErrorDocument 404 http://www.typed.example.org/blog/post.html\n"));
    EXPECT_EQ(read(QStringLiteral("robots.txt")), robots) << "no row changed";

    // Update as the answer: written as the button writes, and the window closes.
    clickTab(window, 1);
    click(window->AddRemoveButtons1, QPoint(10, 12));
    dialogs.answer(platform::Dialogs::Button::Action);
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(read(QStringLiteral("robots.txt")).contains("Disallow: /pagename.html\n"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Nothing typed: nothing asked.
    window = shown();
    EXPECT_TRUE(window->close());
    EXPECT_EQ(dialogs.count(), 1);
}

// The window names its project and follows the project in front, as a palette follows the front document:
// Update then writes into the project it names, never into the one it was opened from.
TEST_F(WNDSiteSettingsTest, FollowsTheProjectInFrontAndWritesOnlyIntoTheOneItNames)
{
    const QString otherSite = home.path() + QStringLiteral("/other-site");
    QDir().mkpath(otherSite);
    {
        QFile f(otherSite + QStringLiteral("/robots.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("User-agent: *\nDisallow: /old/\n");
    }
    const QByteArray robots = read(QStringLiteral("robots.txt"));
    auto other = makeProject(QStringLiteral("bakery.orvp"), otherSite);
    other->SetDomainName(QStringLiteral("bakery.example"));
    other->CommitDB();
    QObject otherWindow;
    QObject firstWindow;

    platform::ScriptedDialogs dialogs;
    WNDSiteSettings *window = shown();
    clickTab(window, 0);
    window->Follow(&otherWindow, other, platform::FolderItem(otherSite));
    EXPECT_EQ(window->Title(), QStringLiteral("Domain \u2013 other-site"));
    EXPECT_EQ(window->txtDomain->Text(), QStringLiteral("bakery.example"));
    ASSERT_EQ(window->LSTBlockedPages->ListCount(), 1);
    clickTab(window, 1);
    click(window->AddRemoveButtons1, QPoint(10, 12));
    click(window->PBUpdate, QPoint(50, 11));
    EXPECT_TRUE(QFile(otherSite + QStringLiteral("/robots.txt")).size() > 30);
    EXPECT_EQ(read(QStringLiteral("robots.txt")), robots) << "the first project's folder is left alone";
    EXPECT_EQ(dialogs.count(), 0);

    // Values not Updated: asked first. Cancel stays, and the same project is not asked about again until
    // another came to the front; "Don't Update" keeps the domain in the project it was typed for.
    window->txtDomain->setText(QStringLiteral("typed.bakery.example"));
    dialogs.answer(platform::Dialogs::Button::Cancel);
    window->Follow(&firstWindow, db, platform::FolderItem(site));
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("other-site"))) << "the question names the project";
    EXPECT_EQ(window->Title(), QStringLiteral("Robots \u2013 other-site"));
    window->Follow(&firstWindow, db, platform::FolderItem(site));
    EXPECT_EQ(dialogs.count(), 1);
    window->Follow(&otherWindow, other, platform::FolderItem(otherSite));
    dialogs.answer(platform::Dialogs::Button::Alternate);
    window->Follow(&firstWindow, db, platform::FolderItem(site));
    EXPECT_EQ(dialogs.count(), 2);
    EXPECT_EQ(window->Title(), QStringLiteral("Robots \u2013 site"));
    EXPECT_EQ(window->txtDomain->Text(), QStringLiteral("example.com"));
    EXPECT_EQ(other->GetDomainName(), QStringLiteral("typed.bakery.example"));
    EXPECT_EQ(db->GetDomainName(), QStringLiteral("example.com"));

    // While head and footer code is written into the shown project's pages, the window stays with it.
    clickTab(window, 3);
    click(window->PBApplytoSite, QPoint(60, 11));
    ASSERT_TRUE(window->applier().isRunning());
    window->Follow(&otherWindow, other, platform::FolderItem(otherSite));
    EXPECT_EQ(window->Title(), QStringLiteral("site"));
    EXPECT_EQ(dialogs.count(), 2);
}

// The title names the project as its window does (the site folder's name, not the project file's), and that
// name reads whole on every tab: where the tab's label does not fit beside it, the name stands alone.
TEST_F(WNDSiteSettingsTest, TheTitleNamesTheProjectAsItsWindowDoesAndReadsWhole)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    const QFontMetrics metrics(font);
    for (const char *folderName : {"Local ftp", "127.0.0.1:23080", "www.a-long-host-name.example.org"}) {
        SCOPED_TRACE(folderName);
        const QString folder = home.path() + u'/' + QString::fromLatin1(folderName);
        QDir().mkpath(folder);
        auto project = makeProject(QStringLiteral("ftpsite.example.orvp"), folder);
        project->CommitDB();
        WNDSiteSettings *window = WNDSiteSettings::Instance();
        ASSERT_TRUE(window->ShowMe(project, platform::FolderItem(folder)));
        for (int tab = 0; tab < 4; ++tab) {
            clickTab(window, tab);
            const QString title = window->Title();
            EXPECT_TRUE(title.endsWith(QString::fromLatin1(folderName))) << title.toStdString();
            EXPECT_FALSE(title.contains(QStringLiteral("ftpsite"))) << title.toStdString();
            if (title != QString::fromLatin1(folderName)) {
                EXPECT_LE(metrics.horizontalAdvance(title), window->titleRoom()) << title.toStdString();
            }
        }
        ASSERT_TRUE(window->close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Cancel in the question the close asks, and Later in the one about an unfinished run, leave the palette the
// active window, though the desktop put the window behind in front when the box closed: the next Ctrl+W goes to
// the palette.
TEST_F(WNDSiteSettingsTest, ThePaletteIsActiveAgainAfterCancelOrLaterInItsQuestions)
{
    QWidget behind;
    behind.resize(400, 300);
    behind.show();
    const QString otherSite = home.path() + QStringLiteral("/other-site");
    QDir().mkpath(otherSite);
    auto unfinished = makeProject(QStringLiteral("unfinished.orvp"), otherSite);
    unfinished->SetSiteCodeRunUnfinished(true);
    unfinished->CommitDB();
    QObject unfinishedWindow;
    int asked = 0;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &) {
        ++asked;
        behind.activateWindow();
        EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == &behind; }));
        return platform::Dialogs::Response{platform::Dialogs::Button::Cancel, {}};
    });
    const struct
    {
        const char *question;
        std::function<void(WNDSiteSettings *)> ask;
    } cases[] = {
        {"Would you like to update your site settings?",
         [&](WNDSiteSettings *window) {
             window->txtDomain->setText(QStringLiteral("typed.example.org"));
             QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
             if (asked == 0) {
                 EXPECT_FALSE(window->close()); // no menu bar here to take Ctrl+W: the close it stands for
             }
         }},
        {"Apply to Entire Site did not finish.",
         [&](WNDSiteSettings *window) {
             window->Follow(&unfinishedWindow, unfinished, platform::FolderItem(otherSite));
             waitFor([&] { return asked > 0; }); // asked once the showing is done
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.question);
        WNDSiteSettings *window = shown();
        window->activateWindow();
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == window; }));
        asked = 0;
        c.ask(window);
        ASSERT_EQ(asked, 1);
        EXPECT_TRUE(window->isVisible());
        // A parentless tool window counts itself active whatever is in front: the application's active window tells.
        EXPECT_TRUE(waitFor([&] { return QApplication::activeWindow() == window; }));
        window->txtDomain->setText(QStringLiteral("example.com")); // as loaded: the next case asks only its own
    }
    platform::Dialogs::setTestResponder({});
}

// The status under "Apply to Entire Site" speaks of the project shown: a run's end on one project is not read as
// another's, whether that one comes to the front or is shown anew.
TEST_F(WNDSiteSettingsTest, ARunsEndStatusIsNotShownForAnotherProject)
{
    const QString otherSite = home.path() + QStringLiteral("/other-site");
    QDir().mkpath(otherSite);
    auto other = makeProject(QStringLiteral("other.orvp"), otherSite);
    QObject otherWindow;
    const struct
    {
        const char *way;
        std::function<void(WNDSiteSettings *)> showOther;
    } cases[] = {
        {"another project's window comes to the front",
         [&](WNDSiteSettings *window) { window->Follow(&otherWindow, other, platform::FolderItem(otherSite)); }},
        {"a new project is shown", [&](WNDSiteSettings *window) {
             EXPECT_TRUE(window->ShowMe(makeProject(QStringLiteral("new.orvp"), otherSite), platform::FolderItem(otherSite)));
         }},
    };
    platform::ScriptedDialogs dialogs;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.way);
        WNDSiteSettings *window = shown();
        clickTab(window, 3);
        click(window->PBApplytoSite, QPoint(60, 11));
        ASSERT_TRUE(waitFor([window] { return !window->applier().isRunning(); }));
        window->applier().timer().fire();
        ASSERT_EQ(window->lblAppleStatus->text(), QStringLiteral("Settings applied"));
        ASSERT_TRUE(window->lblAppleStatus->isVisible());
        c.showOther(window);
        EXPECT_EQ(window->Title(), QStringLiteral("other-site"));
        EXPECT_FALSE(window->lblAppleStatus->isVisible()) << window->lblAppleStatus->text().toStdString();
    }
    EXPECT_EQ(dialogs.count(), 0) << dialogs.last().message.toStdString();
}

// An "Apply to Entire Site" that did not run to its end (a logout, a crash) stays marked in the project: the
// next show says so and offers to finish. Finish writes the code into the pages that lack it, never twice, and
// clears the mark; a run to its end leaves none.
TEST_F(WNDSiteSettingsTest, AnUnfinishedApplyToEntireSiteIsToldAndFinishedWithoutDoublingTheCode)
{
    const QByteArray code = "<!--code_set--><p>(c)</p><!--/code_set-->";
    db->SetSiteFooterContent(QStringLiteral("<p>(c)</p>"));
    // As the run left it: one page written, the other not yet.
    write(QStringLiteral("index.html"), "<html><head><title>Home</title></head><body>Hi" + code + "</body></html>");
    db->SetSiteCodeRunUnfinished(true);
    db->CommitDB();

    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::Dialogs::Button::Cancel);
    WNDSiteSettings *window = shown();
    EXPECT_TRUE(window->lblAppleStatus->isVisible());
    EXPECT_TRUE(window->lblAppleStatus->text().contains(QStringLiteral("Not applied"))) << window->lblAppleStatus->text().toStdString();
    ASSERT_TRUE(waitFor([&] { return dialogs.count() == 1; }));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Apply to Entire Site did not finish."));
    EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("site"))) << "the project named";
    EXPECT_EQ(dialogs.last().actionCaption, QStringLiteral("&Finish"));
    EXPECT_EQ(dialogs.last().parent, window);
    EXPECT_FALSE(window->applier().isRunning()) << "Later starts nothing";
    EXPECT_EQ(read(QStringLiteral("blog/post.html")), QByteArray("<html><head></head><body>Post</body></html>"));
    ASSERT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    dialogs.answer(platform::Dialogs::Button::Action);
    window = shown();
    ASSERT_TRUE(waitFor([&] { return dialogs.count() == 2 && !window->applier().isRunning(); }));
    window->applier().timer().fire();
    EXPECT_EQ(window->lblAppleStatus->text(), QStringLiteral("Settings applied"));
    for (const char *page : {"index.html", "blog/post.html"}) {
        const QByteArray bytes = read(QString::fromLatin1(page));
        EXPECT_EQ(bytes.count(code), 1) << page << ": " << bytes.toStdString();
    }
    EXPECT_FALSE(db->SiteCodeRunUnfinished());
    ASSERT_TRUE(window->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    window = shown();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.count(), 2) << "nothing left to finish";
    EXPECT_FALSE(window->lblAppleStatus->isVisible());
}

// A new robots.txt row is written as a path ("/" before a page name), since RFC 9309 crawlers match rules
// against the address's path; rows that are paths or "*" patterns already are written as they are.
TEST_F(WNDSiteSettingsTest, ARobotsRowIsWrittenAsAPath)
{
    const struct
    {
        const char *typed;
        const char *written;
    } cases[] = {{"pagename.html", "/pagename.html"}, {"blog/post.html", "/blog/post.html"},
                 {"/already/a/path.html", "/already/a/path.html"}, {"*.pdf", "*.pdf"}, {"*/tmp/", "*/tmp/"}};
    WNDSiteSettings *window = shown();
    clickTab(window, 1);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        click(window->AddRemoveButtons1, QPoint(10, 12));
        const int row = window->LSTBlockedPages->ListCount() - 1;
        window->LSTBlockedPages->setCell(row, 0, QString::fromLatin1(c.typed));
        click(window->PBUpdate, QPoint(50, 11));
        const QByteArray robots = read(QStringLiteral("robots.txt"));
        EXPECT_TRUE(robots.contains(QByteArray("Disallow: ") + c.written + '\n')) << robots.toStdString();
        EXPECT_FALSE(window->hasUnUpdatedValues());
    }
}

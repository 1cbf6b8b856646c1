// "Apply to Entire Site" on a temporary site: blocks replaced not stacked, the pages left alone, failures named.
#include <local/sitesettings/SiteCodeApplier.h>

#include <db/DBAnalyze.h>
#include <platform/Dialogs.h>
#include <platform/SafeFile.h>
#include <platform/SiteFolder.h>
#include <tests/support/LinkSwapper.h>
#include <tests/support/TempHome.h>
#include <tests/support/Unprivileged.h>

#include <QDir>
#include <cerrno>
#include <unistd.h>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Runs SiteCodeApplier over a small temporary site with its own project database, then compares
// the pages' bytes, the status text and the progress values with what is expected. SetUp builds
// pages that each stand for one case: no blocks yet, old blocks, a widget, a hidden folder, a
// picture. Most tests go through apply(), which starts the run, waits for it and ticks the applier
// by hand to collect the status. Hooks on the iterator have to be set before that call, while
// apply() itself replaces onFinished and onProgress.
class SiteCodeApplierTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before the project is created, so that a dialog asked for at any later step is
        // answered with Action instead of waiting for a user.
        platform::Dialogs::setTestResponder([](const platform::Dialogs::Request &) {
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        site = home.path() + QStringLiteral("/site");
        QDir().mkpath(site + QStringLiteral("/blog"));
        QDir().mkpath(site + QStringLiteral("/.git"));
        // Has neither block, so an apply has to insert both: one before </head>, the other before
        // </body>.
        write(QStringLiteral("index.html"), "<html><head><title>Home</title></head><body><p>Hi</p></body></html>");
        // The head block here is closed but the foot block has no end marker, so a replacement has
        // to decide for itself where the old foot ends.
        write(QStringLiteral("blog/post.html"),
              "<html><head><!--head_code_set-->old head<!--/head_code_set--></head><body>x<!--code_set-->old foot and more</body></html>");
        // Has a head and a body like the other pages, yet the tests expect it unchanged and leave
        // it out of the page count, which is 2.
        write(QStringLiteral("Widget.html"), "<html><head></head><body></body></html>");
        write(QStringLiteral(".git/page.html"), "<html><head></head><body></body></html>");
        write(QStringLiteral("logo.png"), "\x89PNG not really");
        db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(home.path()));
        // A fatal failure in SetUp keeps the test body from running, but TearDown still runs and
        // clears the responder.
        ASSERT_EQ(db.LastErrorCode(), 0);
        db.setInHibitMsgBox(true);
        db.SetWebsiteFolder(platform::FolderItem(site));
    }
    // The responder is static and outlives the fixture, so it has to be taken away or later tests
    // would get its answers.
    void TearDown() override { platform::Dialogs::setTestResponder({}); }

    // The folder must exist already. A failed ASSERT leaves only this helper, not the test that
    // called it. The bytes are flushed when f is destroyed, so the file can be read as soon as
    // this returns.
    void write(const QString &relative, const QByteArray &bytes)
    {
        QFile f(site + QLatin1Char('/') + relative);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A file that cannot be opened reads as an empty string, the same as an empty file, so compare
    // the result with text that is not empty.
    std::string read(const QString &relative)
    {
        QFile f(site + QLatin1Char('/') + relative);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    // Runs one whole apply and returns its status, which stays empty if onFinished is not called.
    // The onFinished left on the applier refers to the local status, so a test that ticks again
    // afterwards must set its own first.
    QString apply(const QString &head, const QString &foot)
    {
        QString status;
        applier.onFinished = [&](const QString &s) { status = s; };
        applier.onProgress = [&](int maximum, int value) { bars.emplace_back(maximum, value); };
        EXPECT_TRUE(applier.Start(db, head, foot));
        EXPECT_TRUE(applier.timer().isCounting());
        EXPECT_EQ(applier.timer().Period(), 300);
        EXPECT_FALSE(applier.Start(db, head, foot)) << "a second apply waits for the first";
        // Wait comes before Tick so that the tick finds the run over: it then stops the timer and
        // hands the status to onFinished. Ticking by hand also spares the tests an event loop.
        applier.iterator().Wait();
        applier.Tick();
        EXPECT_FALSE(applier.timer().isCounting());
        return status;
    }

    // Members are destroyed in reverse order, so the applier goes before the database it was
    // started with, and both go before the temporary home.
    TempHome home;
    QString site;
    DBAnalyze db;
    SiteCodeApplier applier;
    // Pairs of maximum and value in the order reported. They add up over all the apply() calls of
    // a test.
    std::vector<std::pair<int, int>> bars;
};

} // namespace

TEST_F(SiteCodeApplierTest, AppliedTwiceLeavesOneBlockOfEachWithTheSecondCode)
{
    const std::string widget = read(QStringLiteral("Widget.html"));
    const std::string hidden = read(QStringLiteral(".git/page.html"));
    const std::string picture = read(QStringLiteral("logo.png"));
    QStringList recorded;
    // An empty string returned from this hook means the page was recorded; other text is taken as
    // the reason it was not.
    applier.iterator().onPageWritten = [&](const platform::FolderItem &page, const QByteArray &, const mAnalyze::PageRewrite &) {
        recorded << page.Name();
        return QString();
    };
    EXPECT_EQ(apply(QStringLiteral("<script>first</script>"), QStringLiteral("first foot")), QStringLiteral("Settings applied"));
    EXPECT_EQ(apply(QStringLiteral("<script>ga()</script>"), QStringLiteral("<p>(c) 2026</p>")), QStringLiteral("Settings applied"));

    // The title stays, and the first run's code is gone from both blocks.
    EXPECT_EQ(read(QStringLiteral("index.html")),
              "<html><head><title>Home</title><!--head_code_set--><script>ga()</script><!--/head_code_set--></head><body><p>Hi</p>"
              "<!--code_set--><p>(c) 2026</p><!--/code_set--></body></html>");
    // Without an end marker the old foot runs up to </body>: "old foot and more" is replaced, the
    // x before the marker stays, and the new block is closed.
    EXPECT_EQ(read(QStringLiteral("blog/post.html")),
              "<html><head><!--head_code_set--><script>ga()</script><!--/head_code_set--></head><body>x<!--code_set--><p>(c) 2026</p>"
              "<!--/code_set--></body></html>");
    EXPECT_EQ(read(QStringLiteral("Widget.html")), widget);
    EXPECT_EQ(read(QStringLiteral(".git/page.html")), hidden) << "hidden folders are left alone";
    EXPECT_EQ(read(QStringLiteral("logo.png")), picture);
    EXPECT_EQ(db.GetSiteHeaderContent(), QStringLiteral("<script>ga()</script>"));
    EXPECT_EQ(db.GetSiteFooterContent(), QStringLiteral("<p>(c) 2026</p>"));
    // Sorted because the order of the walk is not part of the check. Two pages in two runs with
    // different codes make four entries.
    recorded.sort();
    EXPECT_EQ(recorded, (QStringList{"index.html", "index.html", "post.html", "post.html"}));
    // The bar: unknown, then the count, then full at the end; the picture counts, hidden files do not.
    ASSERT_GE(bars.size(), 3u);
    // A maximum of -1 stands for a count not known yet.
    EXPECT_EQ(bars[0].first, -1);
    EXPECT_EQ(bars.back().first, bars.back().second);
    // The four are index.html, blog/post.html, Widget.html and logo.png. It is a lower bound, so
    // entries counted beyond these do not fail the test.
    EXPECT_GE(bars.back().first, 4);
}

TEST_F(SiteCodeApplierTest, PagesNotReadOrWrittenAreCountedAndNamed)
{
    // Permission bits do not hold back a privileged user, so the rest runs only where this returns
    // true.
    if (!runHereUnprivileged())
        return;
    // The folder loses its write bit, not the page. The page can still be read, but the writer
    // cannot create its temporary copy beside it.
    QFile::setPermissions(site + QStringLiteral("/blog"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QString status = apply(QString(), QString());
    // Given back before the checks, since files in a folder without the write bit cannot be
    // removed when the temporary home is cleared.
    QFile::setPermissions(site + QStringLiteral("/blog"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(status, QStringLiteral("Settings applied: 1 of 2 pages written; not written: ") + site
                          + QStringLiteral("/blog/post.html (permission denied)"));
}

TEST_F(SiteCodeApplierTest, APageWhoseWriteFailsKeepsItsBytesAndIsNamedWithTheCause)
{
    struct Case
    {
        // The step of the write that is made to fail, the errno it fails with, and the words the
        // status must use for it.
        unsigned fault;
        int error;
        const char *cause;
    };
    for (const Case &c : {Case{platform::FaultWrite, ENOSPC, "the disk is full"}, Case{platform::FaultSync, EIO, "input/output error"}}) {
        SCOPED_TRACE(c.cause);
        const std::string before = read(QStringLiteral("blog/post.html"));
        QStringList recorded;
        applier.iterator().onPageWritten = [&](const platform::FolderItem &page, const QByteArray &, const mAnalyze::PageRewrite &) {
            recorded << page.Name();
            return QString();
        };
        // The path limits the fault to post.html, so index.html is still written in the same run
        // and the status can say 1 of 2.
        platform::injectFileFaults(c.fault, c.error, QStringLiteral("/post.html"));
        // The errno goes into the code so that each round has a different one. With the same code,
        // index.html would be unchanged in the second round and would not be recorded.
        const QString status = apply(QStringLiteral("<script>%1</script>").arg(c.error), QString());
        platform::clearFileFaults();
        EXPECT_EQ(read(QStringLiteral("blog/post.html")), before);
        // The hook hears only of pages that reached the disk, so the failed page is missing here.
        EXPECT_EQ(recorded, QStringList{"index.html"});
        EXPECT_EQ(status, QStringLiteral("Settings applied: 1 of 2 pages written; not written: ") + site
                              + QStringLiteral("/blog/post.html (") + QString::fromLatin1(c.cause) + u')');
        // The failed write must also remove its temporary copy. QDir::Hidden is needed because the
        // copy's name starts with a dot.
        EXPECT_TRUE(QDir(site + QStringLiteral("/blog")).entryList({QStringLiteral("*.orvanta-*")}, QDir::Files | QDir::Hidden).isEmpty());
    }
}

// Another program removes the writer's copy of a page just before its rename while the folder stands: the page
// is named with the writer's own words for it, as Apply names it, not as a missing folder.
TEST_F(SiteCodeApplierTest, APageWhoseCopyIsRemovedBeforeItsRenameIsNamedAsSuch)
{
    // The hook is global and its lambda refers to a local of this test, so it is cleared on every
    // way out of the test.
    struct HookCleared
    {
        ~HookCleared() { platform::setBeforeRenameHook({}); }
    } cleared;
    const QString blog = site + QStringLiteral("/blog");
    const std::string before = read(QStringLiteral("blog/post.html"));
    // The hook is given the path of the page about to be replaced. Returning early for the others
    // lets index.html be written as usual.
    platform::setBeforeRenameHook([&](const QString &written) {
        if (!written.endsWith(QStringLiteral("/post.html")))
            return;
        for (const QString &copy : QDir(blog).entryList({QStringLiteral(".post.html.orvanta-*")}, QDir::Files | QDir::Hidden))
            QFile::remove(blog + QLatin1Char('/') + copy);
    });
    const QString status = apply(QStringLiteral("<script>removed</script>"), QString());
    platform::setBeforeRenameHook({});
    EXPECT_EQ(read(QStringLiteral("blog/post.html")), before);
    EXPECT_EQ(status, QStringLiteral("Settings applied: 1 of 2 pages written; not written: ") + site
                          + QStringLiteral("/blog/post.html (its temporary copy was removed before it could be put in place)"));
}

TEST_F(SiteCodeApplierTest, APageWrittenButNotRecordedCountsAsWrittenAndIsNamedApart)
{
    applier.iterator().onPageWritten = [&](const platform::FolderItem &page, const QByteArray &, const mAnalyze::PageRewrite &) {
        // Only post.html gets a reason back, so index.html must not appear in the status.
        return page.Name() == QStringLiteral("post.html") ? QStringLiteral("database or disk is full") : QString();
    };
    const QString status = apply(QStringLiteral("<script>ga()</script>"), QString());
    // The new code is on disk although recording failed: the page is not rolled back and counts
    // among the 2 written.
    EXPECT_NE(read(QStringLiteral("blog/post.html")).find("<script>ga()</script>"), std::string::npos);
    EXPECT_EQ(status, QStringLiteral("Settings applied: 2 of 2 pages written; written, but the project could not record them: ")
                          + site + QStringLiteral("/blog/post.html (database or disk is full)"));
}

TEST_F(SiteCodeApplierTest, EmptyCodesGiveEmptyBlocks)
{
    // Empty codes still leave both pairs of markers, with nothing between them.
    EXPECT_EQ(apply(QString(), QString()), QStringLiteral("Settings applied"));
    EXPECT_EQ(read(QStringLiteral("index.html")),
              "<html><head><title>Home</title><!--head_code_set--><!--/head_code_set--></head><body><p>Hi</p><!--code_set--><!--/code_set--></body></html>");
}

TEST_F(SiteCodeApplierTest, TheSameCodeAgainWritesAndRecordsNothing)
{
    const QString head = QStringLiteral("<script>ga()</script>");
    const QString foot = QStringLiteral("<p>(c) 2026</p>");
    EXPECT_EQ(apply(head, foot), QStringLiteral("Settings applied"));
    EXPECT_EQ(applier.iterator().PagesWritten(), 2);
    const std::string page = read(QStringLiteral("index.html"));
    // An old date on the pages shows whether they were written again.
    const QDateTime old(QDate(2001, 2, 3), QTime(4, 5, 6));
    for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("blog/post.html")}) {
        QFile file(site + QLatin1Char('/') + name);
        // ReadWrite, because WriteOnly would truncate the page; setFileTime needs the file open.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(old, QFileDevice::FileModificationTime));
    }
    QStringList recorded;
    // Set after the first apply, so it hears only of the second.
    applier.iterator().onPageWritten = [&](const platform::FolderItem &written, const QByteArray &, const mAnalyze::PageRewrite &) {
        recorded << written.Name();
        return QString();
    };
    EXPECT_EQ(apply(head, foot), QStringLiteral("Settings applied"));
    EXPECT_TRUE(recorded.isEmpty());
    // The counts belong to the last run alone: 2 written after the first, then 0 written and 2
    // unchanged.
    EXPECT_EQ(applier.iterator().PagesWritten(), 0);
    EXPECT_EQ(applier.iterator().PagesUnchanged(), 2);
    EXPECT_EQ(read(QStringLiteral("index.html")), page);
    for (const QString &name : {QStringLiteral("index.html"), QStringLiteral("blog/post.html")})
        EXPECT_EQ(QFileInfo(site + QLatin1Char('/') + name).lastModified(), old) << name.toStdString();
}

// Another program swaps pages and folders for links out of the site during the walk: nothing outside changes,
// and the pages refused are named in the status.
TEST_F(SiteCodeApplierTest, PagesAndFoldersSwappedForLinksOutAreNeverWrittenThrough)
{
    // Lies beside the site folder, not in it, and holds the same relative names, so a link put in
    // place of a page or folder leads to a file that exists.
    const QString outside = home.path() + QStringLiteral("/outside");
    const QString parking = home.path() + QStringLiteral("/parking");
    ASSERT_TRUE(QDir().mkpath(parking));
    QStringList pages;
    // Five folders of 20 pages, on both sides. Each outside page holds its own name, so a write
    // through a link, even of another page's text, shows.
    for (int d = 0; d < 5; ++d)
        for (int p = 0; p < 20; ++p) {
            const QString name = QStringLiteral("d%1/p%2.html").arg(d).arg(p);
            pages << name;
            ASSERT_TRUE(QDir().mkpath(site + QStringLiteral("/d%1").arg(d)));
            ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/d%1").arg(d)));
            write(name, "<html><head></head><body>ours</body></html>");
            QFile theirs(outside + u'/' + name);
            ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
            theirs.write("<html><head></head><body>theirs " + name.toUtf8() + "</body></html>");
        }
    // This link is in place before the run, so the walk meets it in its listing.
    ASSERT_TRUE(QFile::remove(site + QStringLiteral("/d0/p0.html")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/d0/p0.html"), site + QStringLiteral("/d0/p0.html")));
    // A relative target is resolved from the folder of the link: two steps up from site/d1 is the
    // home folder, which holds outside.
    ASSERT_TRUE(QFile::link(QStringLiteral("../../outside/d0/p1.html"), site + QStringLiteral("/d1/linked.html")));

    // Folders d2 and d3 are swapped whole, d4 page by page. d0 and d1 are left out, so what is
    // checked in them does not depend on timing.
    QStringList churn{QStringLiteral("d2"), QStringLiteral("d3")};
    for (int p = 0; p < 20; ++p)
        churn << QStringLiteral("d4/p%1.html").arg(p);
    testsupport::LinkSwapper swapper(site, outside, parking, churn);
    swapper.start();
    const QString status = apply(QStringLiteral("<meta name=\"x\">"), QStringLiteral("<p>foot</p>"));
    // Stopped before the checks so that the tree no longer changes while it is read.
    swapper.stop();

    for (const QString &name : std::as_const(pages)) {
        QFile theirs(outside + u'/' + name);
        ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
        EXPECT_EQ(theirs.readAll(), "<html><head></head><body>theirs " + name.toUtf8() + "</body></html>") << name.toStdString();
    }
    // Still 20 files in each folder, hidden ones included: no temporary copy was left outside
    // either.
    for (int d = 0; d < 5; ++d)
        EXPECT_EQ(QDir(outside + QStringLiteral("/d%1").arg(d)).entryList(QDir::Files | QDir::Hidden).size(), 20);
    // Shows that the run did write pages; a run that refused everything would pass the checks
    // above.
    EXPECT_NE(read(QStringLiteral("d1/p0.html")).find("<p>foot</p>"), std::string::npos);

    // The walk passes over a link it lists; one met as a page (swapped in after the listing) is refused and named.
    EXPECT_FALSE(status.contains(QStringLiteral("d0/p0.html"))) << status.toStdString();
    // Drops the results of the run, so that "0 of 2" below counts just the two pages handed over
    // here.
    applier.iterator().ClearResults();
    // Calling ProcessPage directly stands in for a page that became a link after its folder was
    // listed, without depending on timing.
    for (const char *name : {"/d0/p0.html", "/d1/linked.html"})
        applier.iterator().ProcessPage(platform::FolderItem(site + QString::fromLatin1(name)));
    QString told;
    applier.onFinished = [&](const QString &s) { told = s; };
    applier.Tick();
    for (const char *name : {"/d0/p0.html", "/d1/linked.html"})
        EXPECT_TRUE(told.contains(site + QString::fromLatin1(name) + QStringLiteral(" is a link to a file outside the site folder")))
            << name << "\n" << told.toStdString();
    EXPECT_TRUE(told.startsWith(QStringLiteral("Settings applied: 0 of 2 pages written; not written: "))) << told.toStdString();
    // Read again because the direct calls came after the check of all outside pages.
    QFile theirs(outside + QStringLiteral("/d0/p0.html"));
    ASSERT_TRUE(theirs.open(QIODevice::ReadOnly));
    EXPECT_EQ(theirs.readAll(), QByteArray("<html><head></head><body>theirs d0/p0.html</body></html>"));
}

// The site folder is swapped for a link to another folder with the same pages once the run has counted it:
// the walk writes neither folder and names each page with the folder replaced.
TEST_F(SiteCodeApplierTest, ASiteFolderSwappedForAnotherDuringTheRunIsNeverWritten)
{
    const QString twin = home.path() + QStringLiteral("/twin");
    const QString parked = home.path() + QStringLiteral("/parked");
    const QByteArray page = "<html><head></head><body>same</body></html>";
    ASSERT_TRUE(QDir().mkpath(twin + QStringLiteral("/blog")));
    // Both folders get the same bytes, so the content of a page cannot give the swap away.
    for (const QString &root : {site, twin})
        for (const char *name : {"index.html", "blog/post.html"}) {
            QFile out(root + u'/' + QLatin1String(name));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
            out.write(page);
        }
    bool swapped = false;
    QString status;
    applier.onFinished = [&](const QString &s) { status = s; };
    // The swap waits for a maximum of 0 or more, which means the count is done, and the flag keeps
    // it from happening twice.
    applier.onProgress = [&](int maximum, int) {
        if (maximum >= 0 && !swapped)
            swapped = QDir().rename(site, parked) && QFile::link(twin, site);
    };
    // Started here and not through apply(), which would replace the onProgress that does the swap.
    ASSERT_TRUE(applier.Start(db, QStringLiteral("<meta name=\"x\">"), QStringLiteral("<p>foot</p>")));
    applier.iterator().Wait();
    applier.Tick();
    // Without the swap, the checks below would say nothing.
    ASSERT_TRUE(swapped);

    // After the swap, parked is the original site folder and the site path leads to twin.
    for (const QString &root : {twin, parked})
        for (const char *name : {"index.html", "blog/post.html"}) {
            QFile in(root + u'/' + QLatin1String(name));
            ASSERT_TRUE(in.open(QIODevice::ReadOnly));
            EXPECT_EQ(in.readAll(), page) << root.toStdString() << ' ' << name;
        }
    const QString told = platform::siteFolderReplacedText(site);
    for (const char *name : {"/index.html", "/blog/post.html"})
        EXPECT_TRUE(status.contains(site + QString::fromLatin1(name) + QStringLiteral(" (") + told + u')'))
            << name << "\n" << status.toStdString();
}

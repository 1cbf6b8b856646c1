// The website download pane and the page re-download window, driven as the user drives them, against
// scripted servers on 127.0.0.1; the crawl list's status column read from its own pixels (run at scale
// 1 and, as "CrawlListPainting.*.scale2", on a double-resolution screen).
#include "ProjectListFixture.h"

#include <tests/support/LocalHttpServer.h>

#include <acquire/CrawlPaths.h>
#include <acquire/ProjectFiles.h>
#include <acquire/ui/WNDUpdateWebPage.h>
#include <acquire/ui/cLSTWebsiteList.h>
#include <acquire/ui/ccDownloadURL.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/TransportableDictionary.h>
#include <platform/ui/MenuItem.h>
#include <prefs/SiteProfile.h>
#include <platform/SafeFile.h>
#include <prefs/ui/WNDPreferences.h>
#include <foundation/messenger.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <ui/Labels.h>
#include <ui/TigerButton.h>
#include <ui/cBeginButton.h>

#include <QProgressBar>
#include <QSignalSpy>
#include <QPushButton>
#include <QStackedWidget>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// Adds the Content-Type header by hand on top of HttpResponse::ok(), so the pages in these tests
// are declared as HTML, while the 404, silent and robots.txt answers are built without it.
HttpResponse html(const QByteArray &body)
{
    HttpResponse r = HttpResponse::ok(body);
    r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
    return r;
}

// Extends the project list fixture with a download folder under the test's home and the
// preferences that a crawl reads. The helpers go through real mouse and key events, so a disabled
// control or lost focus shows up as a failing check. CrawlListPainting below is an alias of this
// class and shares its set-up.
class CrawlPane : public ProjectListTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because the lines after it build on the fixture's home
        // folder and write preferences.
        ProjectListTest::SetUp();
        QDir().mkpath(downloads());
        Preferences::setFolderItemValue(QString::fromLatin1(PreferenceKeys::kWebsiteDirLocation),
                                        platform::FolderItem(downloads()));
        Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlDispatchInterval), 0);
    }
    QString downloads() const { return home.path() + QStringLiteral("/downloads"); }
    // QTest sends press and release before it returns, so the effects of a click handler can be
    // checked on the next line, as the Stop checks below do without waiting.
    static void click(TigerButton &button) { QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(10, 9)); }
    // A failed ASSERT in here returns from this helper alone, not from the test. Callers wrap the
    // call in ASSERT_NO_FATAL_FAILURE so that they don't go on with a pane that was not exposed.
    static void show(ccDownloadURL &pane)
    {
        pane.resize(780, 380);
        pane.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    }
    // Selecting the old text first makes the first key replace it: typing "abcd" after "abc"
    // leaves "abcd", not "abcabcd".
    static void type(ccDownloadURL &pane, const QString &text)
    {
        pane.txtURL->setFocus();
        pane.txtURL->selectAll();
        QTest::keyClicks(pane.txtURL, text);
    }
};

// A small site: the start page and two pages.
HttpResponse smallSite(const HttpRequest &r)
{
    // The links are relative, and neither target page links further, so a crawl of this site ends
    // by itself after three pages. Other requests, robots.txt among them, fall through to the 404.
    if (r.target == "/")
        return html("<html><title>Home</title><a href=\"a.html\">a</a> <a href=\"b.html\">b</a></html>");
    if (r.target == "/a.html" || r.target == "/b.html")
        return html("<html><title>Page</title><p>text</p></html>");
    return HttpResponse::withStatus(404);
}

// Follows the whole path: tile, pane, address check, crawl, project file, and the analysis window
// listing what was downloaded.
TEST_F(CrawlPane, TheURLTileCrawlsTheSiteAndOpensTheProject)
{
    LocalHttpServer server(smallSite);
    // The factory is installed before showList(), because the window gets its crawl pane from it;
    // the dynamic_cast below would otherwise have no ccDownloadURL to find.
    WNDLocalDocuments::setCrawlPaneFactory([](QWidget *page) { return std::make_unique<ccDownloadURL>(page); });
    WNDLocalDocuments &window = showList();
    ASSERT_TRUE(window.cBeginButton3->isEnabled());
    QTest::mouseClick(window.cBeginButton3, Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_EQ(window.PagePanel1->currentIndex(), 2);
    auto *pane = dynamic_cast<ccDownloadURL *>(window.ccDownloadURL1);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->isVisible());
    type(*pane, server.url().mid(7)); // without "http://"
    QTest::keyClick(pane->txtURL, Qt::Key_Return);
    EXPECT_EQ(pane->txtURL->Text(), server.url());
    ASSERT_TRUE(testsupport::waitUntil([] { return !analysisWindows().isEmpty(); }));
    const QString name = QStringLiteral("127.0.0.1:") + QString::number(server.port()) + QStringLiteral(".orvp");
    EXPECT_TRUE(QFile::exists(projectPath(name))) << name.toStdString();
    const QString site = downloads() + QStringLiteral("/Orvanta Websites/127.0.0.1;") + QString::number(server.port());
    for (const char *page : {"index.html", "a.html", "b.html"})
        EXPECT_TRUE(QFile::exists(site + u'/' + QLatin1String(page))) << page;
    // The new project's window lists the crawled pages.
    WNDAnalysisLocal *analysis = analysisWindows().first();
    // A spy counts signals emitted after it is made, so this relies on the site finishing its load
    // later than the window's appearance. wait() then runs the event loop for up to 30 seconds.
    QSignalSpy loaded(analysis, &WNDAnalysisLocal::siteLoaded);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(30000));
    QStringList rows;
    for (int row = 0; row < analysis->LSTWebPages->ListCount(); ++row)
        rows << analysis->LSTWebPages->Cell(row, 0);
    for (const char *page : {"index.html", "a.html", "b.html"})
        EXPECT_TRUE(rows.contains(QLatin1String(page))) << page;
    settle();
    EXPECT_EQ(WNDLocalDocuments::existing(), nullptr);
}

// A project selected before the URL tile had enabled Next, which does nothing on the crawl's page: from Get to the
// crawl's end Next is disabled, a selection does not enable it, and Stop still makes and opens the project.
TEST_F(CrawlPane, NextIsDisabledWhileTheCrawlRuns)
{
    // slow.html is accepted but left unanswered, which keeps the crawl running for as long as the
    // test needs. robots.txt has its own branch because it would otherwise fall into the silent
    // one too.
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/")
            return html("<a href=\"slow.html\">slow</a>");
        if (r.target == "/robots.txt")
            return HttpResponse::withStatus(404);
        HttpResponse silent;
        silent.mode = HttpResponse::Mode::Silent;
        return silent;
    });
    makeProject(QStringLiteral("earlier.example"), site());
    // A second project is needed so that the click during the crawl is a real change of selection,
    // from row 0 to row 1.
    makeProject(QStringLiteral("other.example"), site());
    WNDLocalDocuments::setCrawlPaneFactory([](QWidget *page) { return std::make_unique<ccDownloadURL>(page); });
    WNDLocalDocuments &window = showList();
    clickRow(*window.LSTProjects, 0);
    ASSERT_TRUE(window.PBNext->isEnabled());
    QTest::mouseClick(window.cBeginButton3, Qt::LeftButton, {}, QPoint(100, 40));
    auto *pane = dynamic_cast<ccDownloadURL *>(window.ccDownloadURL1);
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(window.PBNext->isEnabled()) << "a tile leaves Next as it came";
    type(*pane, server.url());
    QTest::keyClick(pane->txtURL, Qt::Key_Return);
    // Checked before the event loop runs again, so this covers the time between Return and the
    // server's answer, when the crawl has no rows yet.
    EXPECT_FALSE(window.PBNext->isEnabled()) << "the address is being checked";
    // The two rows are the start page and slow.html. Once both are listed the crawl can't finish
    // by itself, so the checks up to Stop see it running.
    ASSERT_TRUE(testsupport::waitUntil([&] { return pane->LSTExternalFiles->ListCount() == 2; }));
    EXPECT_TRUE(pane->isDownloading());
    EXPECT_FALSE(window.PBNext->isEnabled());
    clickRow(*window.LSTProjects, 1);
    // Proves that the click did select the row; without it, Next staying disabled would say
    // nothing about selections.
    ASSERT_EQ(window.LSTProjects->ListIndex(), 1);
    EXPECT_FALSE(window.PBNext->isEnabled()) << "a selection during the crawl";
    click(*pane->PBStop);
    // Stop has made the project and opened its window by the time the click returns, so there is
    // no wait here.
    ASSERT_EQ(analysisWindows().size(), 1);
    settle();
    EXPECT_EQ(WNDLocalDocuments::existing(), nullptr);
}

// A second crawl of a host goes into "<host> 2", and its project's file is named after that folder, as its
// window is: "127.0.0.1:80801.orvp" would read as another port.
TEST_F(CrawlPane, ASecondCrawlOfAHostIsAProjectNamedAfterItsFolder)
{
    LocalHttpServer server(smallSite);
    WNDLocalDocuments::setCrawlPaneFactory([](QWidget *page) { return std::make_unique<ccDownloadURL>(page); });
    const QString host = QStringLiteral("127.0.0.1;") + QString::number(server.port());
    // The rounds depend on their order: the first takes the plain folder name, and its folder must
    // still be there for the second to get " 2".
    for (const QString &folder : {host, host + QStringLiteral(" 2")}) {
        SCOPED_TRACE(folder.toStdString());
        // The first round's window stays open, so the second waits for one more window than before
        // instead of for a fixed number.
        const qsizetype windowsBefore = analysisWindows().size();
        WNDLocalDocuments &window = showList();
        QTest::mouseClick(window.cBeginButton3, Qt::LeftButton, {}, QPoint(100, 40));
        auto *pane = dynamic_cast<ccDownloadURL *>(window.ccDownloadURL1);
        ASSERT_NE(pane, nullptr);
        type(*pane, server.url());
        QTest::keyClick(pane->txtURL, Qt::Key_Return);
        ASSERT_TRUE(testsupport::waitUntil([&] { return analysisWindows().size() == windowsBefore + 1; }));
        settle();
        const QString name = windowsBefore == 0 ? QStringLiteral("127.0.0.1:") + QString::number(server.port()) : folder;
        const platform::FolderItem project(projectPath(name + QStringLiteral(".orvp")));
        EXPECT_TRUE(project.Exists()) << QDir(projects.NativePath()).entryList(QDir::Files).join(u'|').toStdString();
        EXPECT_EQ(ProjectFiles::ReadSiteFolder(project).NativePath(),
                  downloads() + QStringLiteral("/Orvanta Websites/") + folder);
        QStringList titles;
        for (WNDAnalysisLocal *local : analysisWindows())
            titles << local->windowTitle().remove(QStringLiteral("[*]"));
        EXPECT_TRUE(titles.contains(QStringLiteral("Local Analysis: ") + folder)) << titles.join(u'|').toStdString();
    }
    // Exactly two files: the second crawl neither overwrote the first project nor left an extra
    // one.
    EXPECT_EQ(QDir(projects.NativePath()).entryList({QStringLiteral("*.orvp")}, QDir::Files).size(), 2);
}

// Runs one pane, without the wizard around it, through three stages in order: when Get is enabled,
// a failed address check, and a crawl that is paused and then stopped. The later stages reuse the
// pane, so they also show that a failure leaves it usable.
TEST_F(CrawlPane, GetRuleCheckFailurePauseAndStop)
{
    platform::ScriptedDialogs user;
    // Three kinds of answer: 404 for "/missing/" makes the address check fail, "/" gives the crawl
    // a page with one link, and the linked page stays silent so that the crawl stalls.
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/missing/" || r.target == "/robots.txt")
            return HttpResponse::withStatus(404);
        if (r.target == "/")
            return html("<a href=\"slow.html\">slow</a>");
        HttpResponse silent;
        silent.mode = HttpResponse::Mode::Silent;
        return silent;
    });
    ccDownloadURL pane;
    ASSERT_NO_FATAL_FAILURE(show(pane));
    int done = 0;
    pane.onDone = [&done](const QString &, const platform::FolderItem &) { ++done; };

    // Get waits for more than 3 bytes of UTF-8: "aé" is three, "aéé" five.
    type(pane, QStringLiteral("abc"));
    EXPECT_FALSE(pane.PBGetWebsite->isEnabled());
    type(pane, QStringLiteral("abcd"));
    EXPECT_TRUE(pane.PBGetWebsite->isEnabled());
    pane.txtURL->setText(QStringLiteral("aé")); // typed through an input method: QTest types ASCII only
    EXPECT_FALSE(pane.PBGetWebsite->isEnabled());
    // Three characters, as "abc" is, but 1 + 2 + 2 = 5 bytes. That Get is enabled here and not for
    // "abc" shows that bytes are counted, not characters.
    pane.txtURL->setText(QStringLiteral("aéé"));
    EXPECT_TRUE(pane.PBGetWebsite->isEnabled());

    // A check that fails gives the field back, focused and selected.
    type(pane, server.url(QStringLiteral("/missing/")));
    QTest::mouseClick(pane.PBGetWebsite, Qt::LeftButton);
    // The field is disabled as soon as Get is clicked. Without this check the wait below could
    // succeed before the address check had even begun.
    EXPECT_FALSE(pane.txtURL->isEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return pane.txtURL->isEnabled(); }));
    EXPECT_EQ(pane.txtStatus->Text(), QStringLiteral("Error downloading website."));
    ASSERT_EQ(user.count(), 1);
    EXPECT_TRUE(user.last().message.startsWith(QStringLiteral("Your website could not be downloaded.\n\n")));
    // The selection spans the whole address, so the next key typed replaces it.
    EXPECT_EQ(pane.txtURL->selectedText(), pane.txtURL->Text());
    EXPECT_TRUE(pane.PBGetWebsite->isEnabled());

    // A crawl that stalls: Pause, then Stop while paused ends it once; Pause keeps "Resume".
    type(pane, server.url());
    QTest::mouseClick(pane.PBGetWebsite, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return pane.LSTExternalFiles->ListCount() == 2; }));
    EXPECT_TRUE(pane.PBPause->isEnabled());
    EXPECT_FALSE(pane.PopProfiles->isEnabled());
    EXPECT_EQ(pane.txtStatus->Text(), QStringLiteral("Downloading website."));
    EXPECT_EQ(pane.LSTExternalFiles->Cell(0, 0), server.url());
    click(*pane.PBPause);
    EXPECT_EQ(pane.PBPause->text, QStringLiteral("Resume"));
    EXPECT_TRUE(pane.crawl().isPaused());
    click(*pane.PBStop);
    // The count is already 1 when the click returns. It is read again after the queued events are
    // delivered, which would expose a second completion sent later.
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(pane.PBPause->isEnabled());
    EXPECT_FALSE(pane.PBStop->isEnabled());
    EXPECT_EQ(pane.PBPause->text, QStringLiteral("Resume"));
    // Two rows are listed, but only the start page has settled; slow.html was still waiting when
    // Stop came, so it counts in the total and not in the finished part.
    EXPECT_EQ(pane.lblFIles->Text(), QStringLiteral("1/2"));
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(done, 1);
}

// Dead links and excluded ones settle as surely as pages: at the end the counter reads N/N and the bar is full.
TEST_F(CrawlPane, TheCounterEndsFullWhenMostLinksAreDead)
{
    // Being constexpr, it can be read inside the server's lambda without a capture.
    constexpr int kDead = 40;
    LocalHttpServer server([](const HttpRequest &r) {
        // Disallow rules match by prefix, so "/private" covers the link to private.html and that
        // row ends as excluded instead of as a 404.
        if (r.target == "/robots.txt")
            return HttpResponse::ok("User-agent: *\nDisallow: /private\n");
        if (r.target == "/") {
            QByteArray links = "<a href=\"private.html\"></a>";
            for (int i = 0; i < kDead; ++i)
                links += "<a href=\"gone" + QByteArray::number(i) + ".html\"></a>";
            return html(links);
        }
        return HttpResponse::withStatus(404);
    });
    ccDownloadURL pane;
    ASSERT_NO_FATAL_FAILURE(show(pane));
    int done = 0;
    pane.onDone = [&done](const QString &, const platform::FolderItem &) { ++done; };
    type(pane, server.url());
    QTest::mouseClick(pane.PBGetWebsite, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done > 0; }, 30000));
    // 40 dead links, the start page and the excluded page make 42, so the label must read "42/42".
    const QString all = QString::number(kDead + 2);
    EXPECT_EQ(pane.lblFIles->Text(), all + u'/' + all);
    EXPECT_EQ(pane.PBProgress->maximum(), kDead + 2);
    EXPECT_EQ(pane.PBProgress->value(), pane.PBProgress->maximum());
}

// Destroying the pane while a request is in flight must close its connections without reporting a
// completion.
TEST_F(CrawlPane, ClosingThePaneMidCrawlRaisesNothing)
{
    LocalHttpServer server([](const HttpRequest &r) {
        HttpResponse silent;
        silent.mode = HttpResponse::Mode::Silent;
        if (r.target == "/robots.txt")
            return HttpResponse::withStatus(404);
        return r.target == "/" ? html("<a href=\"slow.html\"></a>") : silent;
    });
    // Declared outside the inner block because onDone holds a reference to it: it has to outlive
    // the pane, and it is read after the pane is gone.
    int done = 0;
    {
        ccDownloadURL pane;
        pane.onDone = [&done](const QString &, const platform::FolderItem &) { ++done; };
        pane.txtURL->setText(server.url());
        QTest::mouseClick(pane.PBGetWebsite, Qt::LeftButton);
        // Waits for both a running socket and the second row, so that the pane is destroyed during
        // the request for slow.html, not between two requests.
        ASSERT_TRUE(testsupport::waitUntil([&] { return pane.crawl().SocketRunning() && pane.crawl().rowCount() == 2; }));
    }
    // The server's own counts show the closing: the wait ends when as many connections have closed
    // as were opened. Queued events are delivered after that, so a late completion would still be
    // counted.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.closedCount() == server.connectionCount(); }));
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(done, 0);
}

// Takes the place of the window that asked for the update and keeps what it is sent. Entry i of
// messages belongs with entry i of values.
struct RecordingCaller final : messenger
{
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        messages << name;
        values << value;
        return true;
    }
    QStringList messages;
    QVariantList values;
};

TEST_F(CrawlPane, ReDownloadedPagesReplaceTheirFilesAndAFailedOneStaysAsItWas)
{
    // The pages carry a link so that following it would show up in the server's requests. The 500
    // answer has a body of its own, which would be seen in two.html if it were written over the
    // page.
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target == "/two.html") {
            HttpResponse error = HttpResponse::withStatus(500);
            error.body = "server error page";
            return error;
        }
        return html("fresh " + r.target + " <a href=\"other.html\"></a>");
    });
    // urls and files run in parallel: entry i of files is where the page at entry i of urls is to
    // be written.
    QStringList urls;
    QList<platform::FolderItem> files;
    for (const char *name : {"one.html", "two.html", "sub/three.html"}) {
        const QString path = sitePath() + u'/' + QLatin1String(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("edited ") + name);
        urls << server.url(QStringLiteral("/") + QLatin1String(name));
        files << platform::FolderItem(path);
    }
    // A killed earlier run's copies (made exclusively, each had failed its page at every later run), and a copy
    // another run is writing now, which stays.
    const timespec old[2] = {{0, UTIME_OMIT}, {std::time(nullptr) - platform::kLeftoverCopyAgeSeconds - 60, 0}};
    // Four helper numbers in two folders make eight old copies. The subfolder is included because
    // sub/three.html is written there, not in the site's root.
    QStringList stale;
    for (const char *folder : {"", "/sub"})
        for (int helper = 0; helper < 4; ++helper)
            stale << sitePath() + QLatin1String(folder) + u'/' + QString::fromLatin1(CrawlPaths::TemporaryName(helper));
    // Number 9 lies outside the 0 to 3 used above, so this name does not collide with an old copy.
    // Its modification time is left at the moment of writing, which is what marks it as in use.
    const QString live = sitePath() + u'/' + QString::fromLatin1(CrawlPaths::TemporaryName(9));
    for (const QString &copy : stale + QStringList{live}) {
        QFile f(copy);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("half a page");
        // Closed before its time is set back, since buffered data written out later would make the
        // modification time current again.
        f.close();
        if (copy != live)
            ::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), old, 0);
    }
    RecordingCaller caller;
    QWidget parent;
    parent.show();
    platform::ScriptedDialogs told;
    auto *sheet = new WNDUpdateWebPage(&parent);
    sheet->UpdateURLS(&caller, server.url(), urls, files);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->Title(), QStringLiteral("Update Webpage"));
    cLSTWebsiteList &list = *sheet->ccDownloadURL1->LSTExternalFiles;
    // UpdateURLS() has filled the rows and set the totals before it returns; the event loop has
    // not run yet, so the progress still stands at 0 of 3.
    ASSERT_EQ(list.ListCount(), 3);
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(list.Cell(row, 0), urls.at(row));
        EXPECT_EQ(list.Cell(row, 1), urls.at(row));
        // The tag of column 0 carries the file that the row's page goes to, so a row keeps its
        // address and its destination together.
        EXPECT_EQ(list.CellTag(row, 0).value<platform::FolderItem>().NativePath(), files.at(row).NativePath());
    }
    EXPECT_EQ(sheet->ccDownloadURL1->lblFIles->Max(), 3);
    EXPECT_EQ(sheet->ccDownloadURL1->PBProgress->maximum(), 3);
    EXPECT_EQ(sheet->ccDownloadURL1->PBProgress->value(), 0);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !caller.messages.isEmpty(); }));
    // Runs what is still queued after the first message, so that a second message would make the
    // comparison below fail.
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(caller.messages, QStringList{QStringLiteral("Selected Pages Updated")});
    // With the files the run wrote: not the page the server failed.
    EXPECT_EQ(caller.values.value(0).toStringList(), (QStringList{files[0].NativePath(), files[2].NativePath()}));
    // Told before the message, over the sheet: the page the server failed, with its status, beside the count.
    ASSERT_EQ(told.count(), 1);
    EXPECT_EQ(told.last().message, QStringLiteral("Not all of the web pages were replaced."));
    EXPECT_EQ(told.last().explanation, QStringLiteral("2 of 3 web pages were replaced with the server's copy. These pages "
                                                      "keep their files as they were:\n\n")
                                           + urls[1] + QStringLiteral(": the server answered HTTP 500"));
    const auto read = [](const platform::FolderItem &file) {
        QFile f(file.NativePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // The target begins with a slash, hence "fresh /one.html". The link is expected exactly as
    // served: a re-download does not rewrite it.
    EXPECT_EQ(read(files[0]), "fresh /one.html <a href=\"other.html\"></a>");
    EXPECT_EQ(read(files[1]), "edited two.html");
    EXPECT_EQ(read(files[2]), "fresh /sub/three.html <a href=\"other.html\"></a>");
    for (const HttpRequest &r : server.requests())
        EXPECT_NE(r.target, "/other.html"); // no link is followed
    EXPECT_FALSE(QFile::exists(sitePath() + QStringLiteral("/robots.txt")));
    for (const QString &copy : stale)
        EXPECT_FALSE(QFile::exists(copy)) << copy.toStdString();
    EXPECT_TRUE(QFile::exists(live)) << "another run's copy";
    sheet->close();
    EXPECT_TRUE(sheet->isVisible()); // only its caller closes it
    // A QPointer turns null when its object is deleted, so it can tell after settle() that
    // closeCurrent() destroyed the sheet and did not merely hide it.
    QPointer<WNDUpdateWebPage> guard(sheet);
    WNDUpdateWebPage::closeCurrent();
    settle();
    EXPECT_TRUE(guard.isNull());
}

TEST_F(CrawlPane, ProfilesComeFromTheSettingsAndEditProfilesOpensThePreferences)
{
    // Replaces the whole stored set of profiles, so leaving a name out of the next call removes
    // that profile, and changing it acts as a rename.
    const auto store = [](const QStringList &names) {
        auto profiles = std::make_shared<TransportableDictionary>();
        for (const QString &name : names)
            profiles->setValue(name, SiteProfiles::MakeSettings({}, {QStringLiteral("sid")}, QStringLiteral("default.htm"), false));
        Preferences::setObjectValue(QString::fromLatin1(PreferenceKeys::kSiteProfiles), profiles);
    };
    store({QStringLiteral("Docs"), QStringLiteral("Shop")});
    ccDownloadURL pane;
    ASSERT_NO_FATAL_FAILURE(show(pane));
    TigerButton &popup = *pane.PopProfiles;
    QStringList rows;
    for (int i = 0; i < popup.ListCount(); ++i)
        rows << popup.List(i);
    EXPECT_EQ(rows, (QStringList{"Select Profile", "-", "Docs", "Shop", "-", "Edit Profiles..."}));

    // The user picks "Shop" from the menu, then "Edit Profiles...".
    const auto choose = [&popup](const QString &text) {
        // Answers the popup's menu in the user's place: the chooser returns the item with the
        // wanted text, or null for no choice when there is none. It is removed after the click so
        // that it does not answer a later menu.
        platform::MenuItem::setChooser([text](platform::MenuItem &menu, QPoint) -> platform::MenuItem * {
            for (int i = 0; i < menu.Count(); ++i)
                if (menu.Item(i)->Text() == text)
                    return menu.Item(i);
            return nullptr;
        });
        QTest::mouseClick(&popup, Qt::LeftButton, {}, QPoint(10, 9));
        platform::MenuItem::setChooser({});
    };
    choose(QStringLiteral("Shop"));
    EXPECT_EQ(popup.text, QStringLiteral("Shop"));
    // These are the last two values given to MakeSettings() in store(), which shows that choosing
    // a profile passes its settings on to the crawl and doesn't just change the caption.
    EXPECT_EQ(pane.crawl().defaultFileName(), QStringLiteral("default.htm"));
    EXPECT_FALSE(pane.crawl().relinkFiles());
    choose(QStringLiteral("Edit Profiles..."));
    ASSERT_TRUE(WNDPreferences::hasInstance());
    EXPECT_EQ(WNDPreferences::Instance()->currentPane(), 1);
    // "Edit Profiles..." is a command, not a choice: the profile picked before stays in the popup.
    EXPECT_EQ(popup.text, QStringLiteral("Shop"));
    WNDPreferences::Instance()->close(); // closing deletes it
    settle();

    // Renamed in the preferences meanwhile: back at the window, the popup offers "Select Profile".
    store({QStringLiteral("Docs"), QStringLiteral("Store")});
    pane.Event_Activate();
    EXPECT_EQ(popup.text, QStringLiteral("Select Profile"));
    // Still six rows, with two profiles as before: the heading, a separator, "Docs", "Store", a
    // separator and the edit command.
    EXPECT_EQ(popup.ListCount(), 6);
    store({QStringLiteral("Docs")});
    choose(QStringLiteral("Docs"));
    // "Docs" is still stored, so this activation keeps the choice, in contrast to the one above,
    // where the chosen name had disappeared.
    pane.Event_Activate();
    EXPECT_EQ(popup.text, QStringLiteral("Docs"));
}

using CrawlListPainting = CrawlPane;

TEST_F(CrawlListPainting, TheStatusColumnShowsBarsAndFailureWords)
{
    cLSTWebsiteList list;
    list.setColumnCount(3);
    // Column 0 takes 60% of the width, column 1 has none and serves to hold the state tag, and
    // column 2 gets the rest. In a list 500 wide, the status column is a little under 200.
    list.setColumnWidths(QStringLiteral("60%,0,*"));
    list.setDefaultRowHeight(22);
    list.resize(500, 200);
    struct Row
    {
        int state;
        QString text;
    };
    // State 0 is waiting, 1 downloading, 2 done and 3 failed. While downloading, the text sets the
    // bar's length: "50/100" fills half and "30/300" a tenth, while "Downloading..." has no
    // numbers and leaves the frame empty.
    const Row rows[] = {{0, {}}, {1, QStringLiteral("Downloading...")}, {1, QStringLiteral("50/100")},
                        {1, QStringLiteral("30/300")}, {2, QStringLiteral("Done")}, {3, QStringLiteral("Not Found")}};
    for (const Row &r : rows) {
        list.AddRow(QStringLiteral("http://example.com/page.html"), {});
        const int last = list.LastIndex();
        list.setCellTag(last, 1, r.state);
        list.setCell(last, 2, r.text);
    }
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QImage image = list.viewport()->grab().toImage();
    // The list reports its geometry in logical units, but the grabbed image has device pixels.
    // Coordinates are multiplied by this ratio before a pixel is read, which lets the same checks
    // run at scale 1 and 2.
    const double scale = image.devicePixelRatio();
    const int left = list.ColumnLeft(2);
    const int width = list.ColumnWidthActual(2);
    // With rows 22 high, row 2 gives the header's height + 44 + 11.
    const auto rowMiddle = [&](int row) { return list.HeaderHeight() + row * list.RowHeight() + list.RowHeight() / 2; };
    // The share of the bar's width filled with the ink colour, read along the row's middle line.
    const auto filled = [&](int row) {
        int n = 0, all = 0;
        // Steps of 1/scale visit one device pixel at a time, and the 5 units left out at both ends
        // keep the bar's frame out of the count.
        for (double x = left + 5; x < left + width - 5; x += 1.0 / scale, ++all) {
            const QColor c = image.pixelColor(int(x * scale), int(rowMiddle(row) * scale));
            // A pixel counts as ink when its red, green and blue each lie from 83 to 121, a band
            // around 102 that tolerates small differences in shade.
            n += qAbs(c.red() - 102) < 20 && qAbs(c.green() - 102) < 20 && qAbs(c.blue() - 102) < 20 ? 1 : 0;
        }
        return double(n) / all;
    };
    EXPECT_LT(filled(0), 0.02); // waiting: nothing
    EXPECT_LT(filled(1), 0.05); // no byte yet: an empty frame
    EXPECT_NEAR(filled(2), 0.5, 0.08);
    EXPECT_NEAR(filled(3), 0.1, 0.08);
    EXPECT_GT(filled(4), 0.9);
    // The failed row's words in the ink colour, not a bar.
    int ink = 0;
    for (double x = left + 4; x < left + width; x += 1.0 / scale)
        for (double y = rowMiddle(5) - 6; y < rowMiddle(5) + 6; y += 1.0 / scale) {
            const QColor c = image.pixelColor(int(x * scale), int(y * scale));
            // Looser than the bar's test, because smoothed letters are mostly lighter than the
            // full ink colour. The scan covers a band 12 units high instead of one line, so that
            // it doesn't depend on where the strokes fall.
            ink += c.red() < 170 && c.green() < 170 ? 1 : 0;
        }
    EXPECT_GT(ink, 10);
    // The middle line runs through the letters and may meet some ink, so the limit is well above
    // zero but far below what a full bar gives.
    EXPECT_LT(filled(5), 0.3);
}

} // namespace

// The main road through the shell: the start window's first tile, the empty project list, the wizard's
// local-folder page over a copy of the PostgreSQL manual (package postgresql-doc-15), the new project
// open in a local analysis window, and the list and menus afterwards.
#include "ShellFixture.h"

#include <tests/support/LocalHttpServer.h>

#include <acquire/ProjectFiles.h>
#include <acquire/ui/WNDLocalDocuments.h>
#include <acquire/ui/WNDUpdateWebPage.h>
#include <acquire/ui/ccDownloadURL.h>
#include <foundation/messenger.h>
#include <ftp/publishui/WNDFTPUpload.h>
#include <local/window/LocalWindowOpeners.h>
#include <local/window/TBLocalAnalysis.h>
#include <platform/SecretStore.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <foundation/FileCommands.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/ScriptedDialogs.h>
#include <platform/ui/Screens.h>
#include <platform/ui/TextField.h>
#include <ui/Labels.h>
#include <ui/MegaListbox.h>
#include <ui/cBeginButton.h>

#include <QApplication>
#include <QPointer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <mutex>
#include <utility>
#include <vector>

namespace {

// Takes projects through the running application: made by the wizard, by ProjectFiles::Create or
// straight in the database, then opened in an analysis window, listed, cascaded and published; one
// test fetches a page again from a local server. Sites and projects lie under the fixture's
// temporary home, and an answer to a dialog is queued before the step that asks for it. Closed
// windows go by deferred delete, so the tests deliver those events before they check that a window
// is gone. This report view takes the place of the real one and shows nothing.
struct RecordingReport final : QWidget, ReportView
{
    using QWidget::QWidget;
    void LoadPage(const QString &, const platform::FolderItem &) override { ++pages; }
    void ExecuteJavaScript(const QString &) override {}
    int pages = 0;
};

const QString kManual = QStringLiteral("/usr/share/doc/postgresql-doc-15/html");

class ProjectsRoad : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        static std::once_flag extensions;
        // The extensions are loaded once for the process, however many of these tests run in it.
        std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });
        // Set before a test opens a project, so that the analysis windows get this view.
        WNDAnalysisLocal::setReportViewFactory([](QWidget *parent) { return new RecordingReport(parent); });
    }
    // Windows go first, then their pending deletes, then the factory, and the base fixture last,
    // so that nothing made by a test outlives what it was made with.
    void TearDown() override
    {
        // existing() gives null when the list was never opened or is already gone; deleting null
        // does nothing.
        delete WNDLocalDocuments::existing();
        // Deleting a window takes its own top-level dialogs with it: hold guarded pointers.
        QList<QPointer<WNDAnalysisLocal>> windows;
        // The windows are gathered before the first delete. Deleting inside this loop could leave
        // later entries of the widget list pointing at destroyed dialogs.
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *local = qobject_cast<WNDAnalysisLocal *>(widget))
                windows << local;
        // A window that went with an earlier one reads as null here, and its delete does nothing.
        for (const QPointer<WNDAnalysisLocal> &window : windows)
            delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WNDAnalysisLocal::setReportViewFactory({});
        ShellTest::TearDown();
    }
    static void click(QWidget *widget, QPoint at) { QTest::mouseClick(widget, Qt::LeftButton, {}, at); }
    // Counts only visible windows, so one that is closed but still waiting for its deferred delete
    // is left out. The order is that of Qt's top-level list, which is not the order of opening.
    static QList<WNDAnalysisLocal *> analysisWindows()
    {
        QList<WNDAnalysisLocal *> windows;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *local = qobject_cast<WNDAnalysisLocal *>(widget); local != nullptr && local->isVisible())
                windows << local;
        return windows;
    }
    // Gives the middle of a row in viewport coordinates, below the header. With a header of 20 and
    // rows of 18, row 0 gives y = 20 + 0 + 9 = 29 and row 2 gives 20 + 36 + 9 = 65. Scrolling is
    // not counted, so the list must be at its top.
    static QPoint rowPoint(const MegaListbox &list, int row)
    {
        return QPoint(60, list.HeaderHeight() + row * list.RowHeight() + list.RowHeight() / 2);
    }
};

TEST_F(ProjectsRoad, FromTheStartTileToAnOpenProject)
{
    if (!QFileInfo(kManual + QStringLiteral("/index.html")).exists())
        GTEST_SKIP() << "postgresql-doc-15 is not installed";
    const QString copy = home.path() + QStringLiteral("/sites/postgresql");
    QDir().mkpath(copy);
    QStringList pages;
    // Takes the files of the top folder only. Everything is copied, but only the .html names are
    // kept as the rows to expect later.
    for (const QString &name : QDir(kManual).entryList(QDir::Files)) {
        ASSERT_TRUE(QFile::copy(kManual + u'/' + name, copy + u'/' + name));
        if (name.endsWith(QLatin1String(".html")))
            pages << name;
    }
    platform::ScriptedDialogs user;

    WNDBegin *start = WNDBegin::instance();
    start->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(start));
    click(start->cBeginButton1, QPoint(200, 40));
    WNDLocalDocuments *list = WNDLocalDocuments::existing();
    ASSERT_NE(list, nullptr);
    // The keys typed below need an active window, not merely an exposed one.
    ASSERT_TRUE(QTest::qWaitForWindowActive(list));
    EXPECT_EQ(list->LSTProjects->ListCount(), 0);

    click(list->cBeginButton1, QPoint(100, 40));
    QTest::keyClicks(list->txtDomain, QStringLiteral("HTTPS://WWW.postgresql.org"));
    QTest::keyClick(list->txtDomain, Qt::Key_Tab);
    EXPECT_EQ(list->txtDomain->Text(), QStringLiteral("postgresql.org"));
    // Queued before the click, because the folder dialog is asked and answered inside it.
    user.answer(platform::FolderItem(copy));
    click(list->PushButton3, QPoint(10, 10));
    ASSERT_TRUE(list->PBNext->isEnabled());
    click(list->PBNext, QPoint(10, 10));

    ASSERT_EQ(analysisWindows().size(), 1);
    WNDAnalysisLocal *analysis = analysisWindows().first();
    QSignalSpy loaded(analysis, &WNDAnalysisLocal::siteLoaded);
    // The site loads while events run. The count is looked at first because wait() only notices
    // signals that come after it starts, so one already recorded would otherwise cost the full two
    // minutes and fail.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(120000));
    QStringList rows;
    for (int row = 0; row < analysis->LSTWebPages->ListCount(); ++row)
        rows << analysis->LSTWebPages->Cell(row, 0);
    for (const QString &page : pages)
        EXPECT_TRUE(rows.contains(page)) << page.toStdString();
    // Each copied page must have its row, and at most one row may be there beyond them: 1000 pages
    // allow 1001 rows.
    EXPECT_LE(rows.size(), pages.size() + 1);
    // The wizard closed itself when the project opened; this delivers its delete so that the next
    // check sees it gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WNDLocalDocuments::existing(), nullptr);

    const platform::FolderItem file(home.dataPath() + QStringLiteral("/Orvanta/Local Projects/postgresql.org.orvp"));
    ASSERT_TRUE(file.Exists());
    EXPECT_EQ(ProjectFiles::ReadSiteFolder(file), platform::FolderItem(copy));
    {
        // NewDB on a file that exists opens it with its contents, since the domain read next is
        // the one the wizard stored. The block ends this second use of the file before the windows
        // are driven again.
        DBAnalyze db;
        db.NewDB(file);
        EXPECT_EQ(db.GetDomainName(), QStringLiteral("postgresql.org"));
    }

    // The tile again: one row with its path; a double-click brings the open window forward.
    click(start->cBeginButton1, QPoint(200, 40));
    // Fetched again because the earlier list was destroyed; the old pointer must not be used.
    list = WNDLocalDocuments::existing();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->LSTProjects->ListCount(), 1);
    EXPECT_EQ(list->LSTProjects->Cell(0, 0), QStringLiteral("postgresql.org.orvp"));
    // One click only selects the row and shows its site folder; opening takes the double-click
    // below.
    click(list->LSTProjects->viewport(), rowPoint(*list->LSTProjects, 0));
    EXPECT_EQ(list->LBLPath->Text(), FileCommands::GetDisplayPath(platform::FolderItem(copy)));
    QTest::mouseDClick(list->LSTProjects->viewport(), Qt::LeftButton, {}, rowPoint(*list->LSTProjects, 0));
    // Compares the whole list, so a second window for the same project would fail here as surely
    // as a missing one.
    EXPECT_EQ(analysisWindows(), QList<WNDAnalysisLocal *>{analysis});
    EXPECT_EQ(platform::Window::frontToBack().value(0), analysis);
    // The list stays open when the double-click reaches a project that already has its window,
    // whereas finishing the wizard closed it.
    EXPECT_EQ(WNDLocalDocuments::existing(), list);

    // The items' enabled state is worked out on request, so it is refreshed before it is read.
    bar().enableItems();
    EXPECT_TRUE(item("WindowAnalyseWebsite").Enabled());
    EXPECT_TRUE(bar().choose(item("WindowAnalyseWebsite")));
    EXPECT_EQ(WNDLocalDocuments::existing(), list);

    // The analysis window's "Projects" item reaches the same list, made anew once closed.
    list->close();
    // Without this, existing() could still give the closed list, and the check below would not
    // show that a new one was made.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    analysis->TBLocalAnalysis1->TBOpen->action()->trigger();
    ASSERT_NE(WNDLocalDocuments::existing(), nullptr);
    EXPECT_TRUE(WNDLocalDocuments::existing()->isVisible());
    EXPECT_EQ(WNDLocalDocuments::existing()->LSTProjects->ListCount(), 1);
}

// A project named on the command line: a real one opens in its window (once, however often it is named);
// a missing or damaged one is named in a message and no window stays.
TEST_F(ProjectsRoad, AProjectFileNamedOnTheCommandLineOpensOrIsNamedInAMessage)
{
    const QString site = home.path() + QStringLiteral("/sites/blue");
    QDir().mkpath(site);
    QFile page(site + QStringLiteral("/index.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html><head><title>Blue widgets</title></head><body><h1>Blue</h1></body></html>");
    // Closed before the project is made, so that the page's text is on disk by then.
    page.close();
    platform::FolderItem made;
    // On success the project's file is handed back in made, and its path is what a command line
    // would name.
    ASSERT_EQ(ProjectFiles::Create(platform::FolderItem(home.path()), QStringLiteral("blue.example"), platform::FolderItem(site), made),
              ProjectFiles::CreateResult::Created);
    const QString good = made.NativePath();
    const QString damaged = home.path() + QStringLiteral("/damaged.orvp");
    QFile bytes(damaged);
    ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
    // 37 characters 40 times over make 1480 bytes: a file with plenty in it, none of it a
    // database, unlike the empty one below.
    bytes.write(QByteArray("not a database at all, just some text").repeated(40));
    bytes.close();

    const QString half = home.path() + QStringLiteral("/half.orvp"); // a creation ended before its first write
    QFile(half).open(QIODevice::WriteOnly);

    // The message must match in full; the cause need only occur in the explanation, which must
    // also name the path.
    struct Case
    {
        QString path;
        const char *message;
        const char *cause;
    };
    // The first two paths lead to no file at all, the last two to a file that cannot be opened.
    // Each pair shares its message, so the cause is what tells its two cases apart.
    const Case failing[] = {{home.path() + QStringLiteral("/gone.orvp"), "The project file could not be found.", "does not exist"},
                            {home.path(), "The project file could not be found.", "not a file"},
                            {damaged, "The project file could not be opened.", "is damaged"},
                            {half, "The project file could not be opened.", "never finished"}};
    for (const Case &c : failing) {
        SCOPED_TRACE(c.path.toStdString());
        // One message for one fault, with no window behind it.
        std::vector<std::pair<platform::Dialogs::Request, qsizetype>> told;
        // Notes, with each request, how many analysis windows are visible at the moment of asking.
        // Counting after the call would miss a window that showed behind the box and closed again.
        platform::Dialogs::setTestResponder([&told](const platform::Dialogs::Request &request) {
            told.emplace_back(request, analysisWindows().size());
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
        });
        EXPECT_FALSE(app->OpenProjectFile(c.path));
        // Taken out before the first ASSERT, which may leave the test: the responder refers to
        // told, which ends with this pass of the loop.
        platform::Dialogs::setTestResponder({});
        ASSERT_EQ(told.size(), 1u);
        EXPECT_EQ(told[0].first.message, QString::fromLatin1(c.message));
        EXPECT_TRUE(told[0].first.explanation.contains(c.path));
        EXPECT_TRUE(told[0].first.explanation.contains(QLatin1String(c.cause))) << told[0].first.explanation.toStdString();
        EXPECT_EQ(told[0].second, 0);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(analysisWindows().isEmpty());
    }

    platform::ScriptedDialogs user;
    // If the opening fails, the text of the last box goes into the report; the count is checked
    // first because there may have been none.
    ASSERT_TRUE(app->OpenProjectFile(good)) << (user.count() ? user.last().message.toStdString() : std::string());
    ASSERT_EQ(analysisWindows().size(), 1);
    WNDAnalysisLocal *analysis = analysisWindows().first();
    EXPECT_TRUE(analysis->project().isDBOpened(platform::FolderItem(good)));
    // Naming an open project again still counts as success, though it must add no window.
    ASSERT_TRUE(app->OpenProjectFile(good));
    EXPECT_EQ(analysisWindows(), QList<WNDAnalysisLocal *>{analysis});
}

// Two projects opened one after the other: the second window does not lie exactly over the first (which
// keeps the place it took), it steps a title bar right and down from it.
TEST_F(ProjectsRoad, ASecondProjectsWindowIsCascadedFromTheFirst)
{
    QStringList projects;
    for (const QString &domain : {QStringLiteral("blue.example"), QStringLiteral("green.example")}) {
        const QString site = home.path() + QStringLiteral("/sites/") + domain;
        QDir().mkpath(site);
        QFile page(site + QStringLiteral("/index.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Widgets</title></head><body><h1>Widgets</h1></body></html>");
        page.close();
        platform::FolderItem made;
        ASSERT_EQ(ProjectFiles::Create(platform::FolderItem(home.path()), domain, platform::FolderItem(site), made),
                  ProjectFiles::CreateResult::Created);
        projects << made.NativePath();
    }
    // A screen with room for both, so that the cascade need not start again at an edge.
    platform::setScreenSource([] { return QList<platform::ScreenInfo>{{0, 0, 2560, 1600, 0, 0, 2560, 1600}}; });
    // A guard rather than a last line, so that the real screens come back even when an ASSERT ends
    // the test early.
    const auto screens = qScopeGuard([] { platform::setScreenSource({}); });
    platform::ScriptedDialogs user;
    ASSERT_TRUE(app->OpenProjectFile(projects[0]));
    ASSERT_EQ(analysisWindows().size(), 1);
    WNDAnalysisLocal *first = analysisWindows().first();
    // Kept before the second project opens, to show afterwards that the first window was not
    // moved.
    const QPoint place = first->pos();
    ASSERT_TRUE(app->OpenProjectFile(projects[1]));
    ASSERT_EQ(analysisWindows().size(), 2);
    // The window list has no order to rely on, so the second window is found as the one that is
    // not the first.
    WNDAnalysisLocal *second = analysisWindows().constLast() == first ? analysisWindows().constFirst() : analysisWindows().constLast();
    ASSERT_NE(second, first);
    EXPECT_EQ(first->pos(), place);
    // If the first window stands at (100, 80), the second must stand at (126, 106).
    EXPECT_EQ(second->pos(), place + QPoint(26, 26)) << "offscreen there is no title bar to measure: the step is 26";
}

} // namespace

namespace {

// Plays the window that asked for the re-download: it keeps the name of each message, drops the
// value and reports it as handled.
struct ReDownloadCaller final : messenger
{
    bool SendMessage(const QString &name, const QVariant &) override
    {
        messages << name;
        return true;
    }
    QStringList messages;
};

// What the application installs for site acquisition: the URL tile's pane and the re-download window.
TEST_F(ProjectsRoad, TheApplicationGivesTheURLTileItsPaneAndFetchesPagesAgain)
{
    // instance() makes the window if there is none, where existing() would only look for one.
    WNDLocalDocuments *list = WNDLocalDocuments::instance();
    list->ShowME(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    EXPECT_TRUE(list->cBeginButton3->isEnabled());
    // The cast shows that the tile holds the real download pane, not merely some widget in its
    // place.
    EXPECT_NE(dynamic_cast<ccDownloadURL *>(list->ccDownloadURL1), nullptr);

    // Answers every request with the same fresh page, so the file can only change to this text if
    // it was fetched.
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &) {
        return testsupport::HttpResponse::ok("<html>fresh</html>");
    });
    const QString page = home.path() + QStringLiteral("/site/page.html");
    QDir().mkpath(home.path() + QStringLiteral("/site"));
    {
        QFile f(page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html>old</html>");
    }
    ReDownloadCaller caller;
    LocalWindowOpeners &open = LocalWindowOpeners::instance();
    ASSERT_TRUE(open.reDownload && open.closeReDownload);
    // The two lists go together by position: the first URL is written over the first file. The
    // messages come later, so caller must live until the wait below has ended.
    ASSERT_TRUE(open.reDownload(server.url(), {server.url(QStringLiteral("/page.html"))}, {platform::FolderItem(page)}, caller));
    QPointer<WNDUpdateWebPage> sheet = WNDUpdateWebPage::current();
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !caller.messages.isEmpty(); }));
    // The whole list is compared: one message, sent once, and no other.
    EXPECT_EQ(caller.messages, QStringList{QStringLiteral("Selected Pages Updated")});
    QFile f(page);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "<html>fresh</html>");
    // The sheet does not go by itself when the pages are done; its caller closes it through this
    // opener.
    open.closeReDownload();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

} // namespace

// A site whose last "Apply to Entire Site" did not finish: Publish from its window asks before anything is sent,
// and Cancel dials nothing.
TEST_F(ProjectsRoad, PublishingASiteWhoseApplyToEntireSiteDidNotFinishAsksFirst)
{
    platform::SecretStore::Install(std::make_shared<platform::MemorySecretStore>());
    // Takes the memory store out again however the test ends, so that later tests do not find it.
    const auto store = qScopeGuard([] { platform::SecretStore::Install(nullptr); });
    const QString site = home.path() + QStringLiteral("/sites/marked.example");
    QDir().mkpath(site);
    {
        // The block closes both the page and the database before the application opens the
        // project.
        QFile page(site + QStringLiteral("/index.html"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html><head><title>Home</title></head><body>Hi</body></html>");
        DBAnalyze db;
        db.NewDB(QStringLiteral("marked.orvp"), platform::FolderItem(home.path()));
        db.SetWebsiteFolder(platform::FolderItem(site));
        db.SetSiteCodeRunUnfinished(true); // as a run ended by a kill leaves it
        db.SaveDB();
    }
    platform::ScriptedDialogs user;
    ASSERT_TRUE(app->OpenProjectFile(home.path() + QStringLiteral("/marked.orvp")));
    ASSERT_EQ(analysisWindows().size(), 1);
    analysisWindows().first()->TBLocalAnalysis1->ToolItem2->action()->trigger();
    ASSERT_TRUE(WNDFTPUpload::hasInstance());
    WNDFTPUpload *publish = WNDFTPUpload::Instance();
    publish->TXTServer->setText(QStringLiteral("127.0.0.1:9"));
    // Counted from here, so that only boxes brought up by the click matter. The answer is queued
    // before the click because the question is asked inside it.
    const int before = user.count();
    user.answer(platform::Dialogs::Button::Cancel);
    QTest::mouseClick(publish->BTNUpload, Qt::LeftButton);
    ASSERT_EQ(user.count(), before + 1);
    EXPECT_EQ(user.last().message, QStringLiteral("Apply to Entire Site did not finish."));
    EXPECT_EQ(user.last().actionCaption, QStringLiteral("&Publish"));
    EXPECT_EQ(user.last().cancelCaption, QStringLiteral("&Cancel"));
    EXPECT_EQ(user.last().parent, publish);
    // Upload enabled and Stop disabled is how the window stands with no transfer running.
    EXPECT_TRUE(publish->BTNUpload->isEnabled()) << "nothing dialed";
    EXPECT_FALSE(publish->BTNStop->isEnabled());
    publish->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

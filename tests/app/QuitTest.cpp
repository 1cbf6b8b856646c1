// File > Quit (Ctrl+Q) with an edit not yet applied: every window that may refuse is asked before any
// window closes, and Cancel leaves every window open.
#include "ShellFixture.h"

#include <tests/support/ChildRun.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/RunningLoop.h>
#include <tests/support/SmallDisk.h>

#include <acquire/ProjectFiles.h>
#include <acquire/ui/WNDLocalDocuments.h>
#include <acquire/ui/ccDownloadURL.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/myResources.h>
#include <platform/ui/TextField.h>
#include <ui/cBeginButton.h>

#include <acquire/ui/WNDUpdateWebPage.h>
#include <analysis/mAnalyze.h>
#include <db/DBAnalyze.h>
#include <local/sitesettingsui/WNDSiteSettings.h>
#include <local/window/TBLocalAnalysis.h>
#include <local/window/WNDAnalysisLocal.h>
#include <platform/RecordSet.h>
#include <platform/ScriptedDialogs.h>
#include <platform/ui/Application.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace {

struct StillReport final : QWidget, ReportView
{
    using QWidget::QWidget;
    void LoadPage(const QString &, const platform::FolderItem &) override {}
    void ExecuteJavaScript(const QString &) override {}
};

class QuitTest : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        static std::once_flag extensions;
        std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });
        WNDAnalysisLocal::setReportViewFactory([](QWidget *parent) { return new StillReport(parent); });
        const QString from = QStringLiteral(ORVANTA_FIXTURES "/localsite");
        for (QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString file = it.next();
            const QString target = site() + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(file, target);
            QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        DBAnalyze db;
        db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        db.SetWebsiteFolder(platform::FolderItem(site()));
        db.SaveDB();
    }
    void TearDown() override
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *local = qobject_cast<WNDAnalysisLocal *>(widget))
                m_windows << local;
        for (const QPointer<WNDAnalysisLocal> &window : std::as_const(m_windows))
            delete window.data();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WNDAnalysisLocal::setReportViewFactory({});
        ShellTest::TearDown();
    }
    QString site() const { return m_dir.filePath(QStringLiteral("site")); }

    // The project open in its window, its site loaded (by default the project of m_dir).
    WNDAnalysisLocal *openedProject(const QString &file = {})
    {
        {
            platform::ScriptedDialogs told;
            const bool opened = app->OpenProjectFile(file.isEmpty() ? m_dir.filePath(QStringLiteral("project.orvp")) : file);
            EXPECT_TRUE(opened) << told.last().message.toStdString() << " " << told.last().explanation.toStdString();
            if (!opened)
                return nullptr;
        }
        WNDAnalysisLocal *window = nullptr;
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *local = qobject_cast<WNDAnalysisLocal *>(widget); local != nullptr && local->isVisible())
                window = local;
        if (window == nullptr)
            return nullptr;
        m_windows << window;
        QSignalSpy loaded(window, &WNDAnalysisLocal::siteLoaded);
        if (!window->LSTWebPages->isEnabled() && !loaded.wait(30000))
            return nullptr;
        return window;
    }

    // The project open in its window, a page's title edited as the user types it.
    WNDAnalysisLocal *editedProject(const QString &file = {})
    {
        WNDAnalysisLocal *window = openedProject(file);
        if (window == nullptr)
            return nullptr;
        for (int row = 0; row < window->LSTWebPages->ListCount(); ++row)
            if (window->LSTWebPages->Cell(row, 0) == QLatin1String("about.html"))
                window->LSTWebPages->setListIndex(row);
        window->TMRSelection.fire();
        window->txtTitle->setFocus();
        window->txtTitle->moveCursor(QTextCursor::End);
        QTest::keyClicks(window->txtTitle, QStringLiteral(" edited"));
        return window;
    }

    // Ctrl+Q in the window, in the running event loop (a quit ends only a running loop). The loop ends
    // with the quit or, when the quit was refused, right after the key; no timer outlives it.
    static void pressQuit(QWidget *window)
    {
        testsupport::inRunningLoop([window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
    }

    // The project's Site Settings, opened from its window's toolbar.
    static WNDSiteSettings *siteSettings(WNDAnalysisLocal &window)
    {
        window.TBLocalAnalysis1->ToolItem3->action()->trigger();
        return WNDSiteSettings::hasInstance() ? WNDSiteSettings::Instance() : nullptr;
    }
    static void clickTab(WNDSiteSettings &settings, int index)
    {
        QTest::mouseClick(settings.Tabs1, Qt::LeftButton, {}, QPoint(26 * index + 13, 11));
    }
    QByteArray siteFile(const QString &name) const
    {
        QFile file(site() + u'/' + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }

    QTemporaryDir m_dir;
    QList<QPointer<WNDAnalysisLocal>> m_windows;
};

} // namespace

TEST_F(QuitTest, UnappliedEditsAreAskedAboutBeforeAnyWindowCloses)
{
    if (!runHereInOwnProcess())
        return;
    using Button = platform::Dialogs::Button;
    struct Case
    {
        Button answer;
        bool quits;
    } cases[] = {{Button::Cancel, false}, {Button::Alternate, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.answer));
        QPointer<WNDBegin> start = WNDBegin::instance();
        start->Show();
        // Other windows, as the spy windows are (Qt closes windows in no fixed order).
        std::vector<std::unique_ptr<BorderWindow>> others;
        for (int i = 0; i < 4; ++i) {
            others.push_back(std::make_unique<BorderWindow>());
            others.back()->Show();
        }
        QPointer<WNDAnalysisLocal> local = editedProject();
        ASSERT_NE(local, nullptr);
        ASSERT_TRUE(local->isWindowModified());
        QApplication::setActiveWindow(local);
        ASSERT_TRUE(QTest::qWaitForWindowActive(local));

        platform::ScriptedDialogs dialogs;
        dialogs.answer(c.answer);
        pressQuit(local);
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().message, QStringLiteral("Would you like to apply your SEO changes to your website?"));
        EXPECT_EQ(start && start->isVisible(), !c.quits);
        EXPECT_EQ(local && local->isVisible(), !c.quits);
        for (const std::unique_ptr<BorderWindow> &other : others)
            EXPECT_EQ(other->isVisible(), !c.quits);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (local) {
            // Left open: closed without the question for the next case.
            local->project().SetSaved(true, -1);
            local->close();
        }
        delete WNDBegin::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

TEST_F(QuitTest, ApplyAllChosenAtQuitWritesThePagesThenQuits)
{
    if (!runHereInOwnProcess())
        return;
    QPointer<WNDBegin> start = WNDBegin::instance();
    start->Show();
    QPointer<WNDAnalysisLocal> local = editedProject();
    ASSERT_NE(local, nullptr);
    QApplication::setActiveWindow(local);
    ASSERT_TRUE(QTest::qWaitForWindowActive(local));
    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::Dialogs::Button::Action);
    pressQuit(local);
    // Nothing closed while the pages are written.
    EXPECT_TRUE(start && start->isVisible());
    ASSERT_TRUE(local && local->isVisible());
    ASSERT_TRUE(local->project().ApplyAllRunning());

    // The run ends, the window closes and the quit goes on: every window closes.
    QTimer drive;
    QElapsedTimer closedFor; // the quit ends the loop soon after the last window closes, not at once
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (local && local->project().applyAllTimer())
            local->project().applyAllTimer()->fire();
        if (!(start && start->isVisible()) && !(local && local->isVisible())) {
            if (!closedFor.isValid())
                closedFor.start();
            else if (closedFor.elapsed() > 5000)
                QCoreApplication::exit(2); // the quit did not end the loop
        }
    });
    drive.start(10);
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    bound.start(30000);
    EXPECT_EQ(platform::Application::exec(), 0) << "the windows did not close, or the loop went on";
    EXPECT_EQ(dialogs.last().message, QStringLiteral("All of your web pages have been updated."));
    QFile page(site() + QStringLiteral("/about.html"));
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_TRUE(page.readAll().contains(" edited</title>"));
}


// The page-update sheet closes only when its caller says so, but not against a quit that every window
// agreed to: refused then, it would leave the quit half done.
TEST_F(QuitTest, APageUpdateSheetDoesNotStopAQuitHalfWay)
{
    if (!runHereInOwnProcess())
        return;
    QPointer<WNDBegin> start = WNDBegin::instance();
    start->Show();
    std::vector<std::unique_ptr<BorderWindow>> others;
    for (int i = 0; i < 3; ++i) {
        others.push_back(std::make_unique<BorderWindow>());
        others.back()->Show();
    }
    QPointer<WNDUpdateWebPage> sheet = new WNDUpdateWebPage(); // deletes itself once closed
    sheet->Show();
    sheet->close();
    EXPECT_TRUE(sheet->isVisible()) << "the desktop's close does nothing";
    // File > Quit, as the menu runs it, in the running loop (the sheet keeps the keys from other windows).
    platform::ScriptedDialogs dialogs;
    testsupport::inRunningLoop([] { platform::Window::quitApplication(); });
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_FALSE(sheet && sheet->isVisible());
    EXPECT_FALSE(start && start->isVisible());
    for (const std::unique_ptr<BorderWindow> &other : others)
        EXPECT_FALSE(other->isVisible());
    delete WNDBegin::existing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
}

// How a quit comes: File > Quit's key, the session manager's end of the session (Qt sends the
// application a quit), closing the last window, or SIGTERM (a logout, a shutdown), which nobody answers:
// by itself, or while the key's question is up in a real box.
enum class QuitWay { Key, SessionEnd, LastWindowClosed, Terminate, TerminateWhileAsked };

static std::string wayName(const ::testing::TestParamInfo<QuitWay> &info)
{
    switch (info.param) {
    case QuitWay::Key:
        return "CtrlQ";
    case QuitWay::SessionEnd:
        return "SessionEnd";
    case QuitWay::LastWindowClosed:
        return "LastWindowClosed";
    case QuitWay::Terminate:
        return "SIGTERM";
    case QuitWay::TerminateWhileAsked:
        return "SIGTERMWhileAsked";
    }
    return {};
}

class QuitDuringCrawl : public QuitTest, public ::testing::WithParamInterface<QuitWay>
{
protected:
    static void quit(QuitWay way, QWidget *window)
    {
        if (way == QuitWay::Terminate) {
            // The signal's quit ends the loop; the guard only ends a loop that it left running.
            QTimer signal, guard;
            signal.setSingleShot(true);
            guard.setSingleShot(true);
            QObject::connect(&signal, &QTimer::timeout, [] { ::raise(SIGTERM); });
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            signal.start(0);
            guard.start(30000);
            EXPECT_EQ(platform::Application::exec(), 0) << "SIGTERM did not quit";
            return;
        }
        if (way == QuitWay::TerminateWhileAsked) {
            // Ctrl+Q's question waits in its box's loop when the signal comes.
            QTimer press, signal, guard;
            press.setSingleShot(true);
            guard.setSingleShot(true);
            QObject::connect(&press, &QTimer::timeout, [window] { QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier); });
            QObject::connect(&signal, &QTimer::timeout, [&signal] {
                if (QApplication::activeModalWidget() != nullptr && QApplication::activeModalWidget()->isVisible()) {
                    signal.stop();
                    ::raise(SIGTERM);
                }
            });
            QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
            press.start(0);
            signal.start(20);
            guard.start(30000);
            EXPECT_EQ(platform::Application::exec(), 0) << "SIGTERM did not quit";
            EXPECT_FALSE(signal.isActive()) << "no box came";
            return;
        }
        testsupport::inRunningLoop([way, window] {
            switch (way) {
            case QuitWay::Key:
                QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
                break;
            case QuitWay::SessionEnd: {
                QEvent quit(QEvent::Quit);
                QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
                break;
            }
            case QuitWay::LastWindowClosed:
                QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
                break;
            case QuitWay::Terminate:
            case QuitWay::TerminateWhileAsked:
                break;
            }
        });
    }
};

// A quit while the wizard crawls a site asks about the download first, however a person asks for it.
// Cancel leaves the crawl and the window as they were; Quit ends the crawl as its Stop does (a project
// of what came, in the list, its site folder the crawl's) and the application quits. SIGTERM asks
// nothing and ends it so at once.
TEST_P(QuitDuringCrawl, AsksAndEndsItAsStopDoes)
{
    if (!runHereInOwnProcess())
        return;
    const QString downloads = m_dir.filePath(QStringLiteral("downloads"));
    QDir().mkpath(downloads);
    Preferences::setFolderItemValue(QString::fromLatin1(PreferenceKeys::kWebsiteDirLocation), platform::FolderItem(downloads));
    Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlDispatchInterval), 0);
    // The start page comes at once; the page it links to never does, so the crawl runs until it is ended.
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &r) {
        if (r.target == "/") {
            testsupport::HttpResponse page = testsupport::HttpResponse::ok("<html><a href=\"slow.html\">slow</a></html>");
            page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html")));
            return page;
        }
        if (r.target == "/robots.txt")
            return testsupport::HttpResponse::withStatus(404);
        testsupport::HttpResponse silent;
        silent.mode = testsupport::HttpResponse::Mode::Silent;
        return silent;
    });
    const QString site = downloads + QStringLiteral("/Orvanta Websites/127.0.0.1;") + QString::number(server.port());
    const QString project = myResources::GetAppSupportFolder().NativePath() + QStringLiteral("/127.0.0.1:")
                            + QString::number(server.port()) + QStringLiteral(".orvp");

    QPointer<WNDLocalDocuments> wizard = WNDLocalDocuments::instance();
    wizard->ShowME(nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(wizard));
    QTest::mouseClick(wizard->cBeginButton3, Qt::LeftButton, {}, QPoint(100, 40));
    ASSERT_EQ(wizard->PagePanel1->currentIndex(), 2);
    auto *pane = dynamic_cast<ccDownloadURL *>(wizard->ccDownloadURL1);
    ASSERT_NE(pane, nullptr);
    pane->txtURL->setFocus();
    QTest::keyClicks(pane->txtURL, server.url());
    QTest::keyClick(pane->txtURL, Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return QFile::exists(site + QStringLiteral("/index.html")); }));
    ASSERT_TRUE(pane->crawl().isRunning());

    using Button = platform::Dialogs::Button;
    const bool asks = GetParam() != QuitWay::Terminate && GetParam() != QuitWay::TerminateWhileAsked;
    for (const Button answer : asks ? std::vector{Button::Cancel, Button::Action} : std::vector{Button::Action}) {
        SCOPED_TRACE(int(answer));
        const bool quits = answer == Button::Action;
        QApplication::setActiveWindow(wizard);
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard));
        // The box asked while the signal comes is a real one.
        std::optional<platform::ScriptedDialogs> dialogs;
        if (GetParam() != QuitWay::TerminateWhileAsked)
            dialogs.emplace();
        if (dialogs)
            dialogs->answer(answer);
        quit(GetParam(), wizard);
        if (dialogs && !asks) {
            EXPECT_EQ(dialogs->count(), 0);
        } else if (dialogs) {
            ASSERT_EQ(dialogs->count(), 1);
            EXPECT_EQ(dialogs->last().message, QStringLiteral("Your website is still being downloaded."));
            EXPECT_EQ(dialogs->last().explanation, QStringLiteral("If you quit now, the download stops as the Stop button stops it."));
        }
        EXPECT_EQ(wizard && wizard->isVisible(), !quits);
        EXPECT_EQ(QFile::exists(project), quits);
        if (!quits) {
            EXPECT_TRUE(pane->crawl().isRunning()) << "Cancel keeps the crawl";
            EXPECT_TRUE(pane->isDownloading());
        }
    }
    // What Stop leaves: the project of what came, its site folder the crawl's; no window opens on it.
    EXPECT_EQ(ProjectFiles::ReadSiteFolder(platform::FolderItem(project)).NativePath(), site);
    EXPECT_TRUE(QFile::exists(site + QStringLiteral("/index.html")));
    for (QWidget *widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<WNDAnalysisLocal *>(widget) && widget->isVisible()) << "a window opened during the quit";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(wizard.isNull());
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitDuringCrawl,
                         ::testing::Values(QuitWay::Key, QuitWay::SessionEnd, QuitWay::LastWindowClosed, QuitWay::Terminate,
                                           QuitWay::TerminateWhileAsked),
                         wayName);

// A title typed into the selected page's pane and not applied, then a quit, however it comes: asked, the user
// answers "Don't Apply"; unasked (SIGTERM, also while Ctrl+Q's question is up), the title is kept all the same.
// Either way it is in the project and the page's file is as it was.
class QuitWithTypedTitle : public QuitDuringCrawl
{
};

TEST_P(QuitWithTypedTitle, KeepsItInTheProjectAndWritesNoPage)
{
    if (!runHereInOwnProcess())
        return;
    const QString about = site() + QStringLiteral("/about.html");
    QFile before(about);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    QPointer<WNDAnalysisLocal> local = editedProject();
    ASSERT_NE(local, nullptr);
    const qint64 id = local->SelectedPageId();
    ASSERT_GT(id, 0);
    QApplication::setActiveWindow(local);
    ASSERT_TRUE(QTest::qWaitForWindowActive(local));
    std::optional<platform::ScriptedDialogs> dialogs;
    if (GetParam() != QuitWay::TerminateWhileAsked) {
        dialogs.emplace();
        dialogs->answer(platform::Dialogs::Button::Alternate);
    }
    quit(GetParam(), local);
    if (dialogs) {
        EXPECT_EQ(dialogs->count(), GetParam() == QuitWay::Terminate ? 0 : 1);
    }
    EXPECT_FALSE(local && local->isVisible());
    QFile after(about);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes) << "no page file is written";
    DBAnalyze db;
    db.NewDB(platform::FolderItem(m_dir.filePath(QStringLiteral("project.orvp"))));
    EXPECT_EQ(db.GetTitleForURL(id), QStringLiteral("About the bakery edited"));
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWithTypedTitle,
                         ::testing::Values(QuitWay::Key, QuitWay::SessionEnd, QuitWay::LastWindowClosed, QuitWay::Terminate,
                                           QuitWay::TerminateWhileAsked),
                         wayName);

// A title typed and not applied, then the window closed or the application quit while the project's disk is full:
// the close cannot write the project, so the window stays open with the change and one box says why
// (after the question); a close once space is back writes it. SIGTERM, which nobody answers, ends all the same with
// no box, and the debug log says the change could not be written and is lost.
class QuitOnAFullDisk : public QuitDuringCrawl
{
};

TEST_P(QuitOnAFullDisk, KeepsTheWindowWithItsChangesUntilACloseCanWriteThem)
{
    if (!runHereInOwnProcess())
        return;
    SmallDisk disk(16 << 20);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const QString file = disk.filePath(QStringLiteral("project.orvp"));
    {
        DBAnalyze db;
        db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(disk.path()));
        db.SetWebsiteFolder(platform::FolderItem(site()));
        db.SaveDB();
    }
    QPointer<WNDAnalysisLocal> local = editedProject(file);
    ASSERT_NE(local, nullptr);
    const qint64 id = local->SelectedPageId();
    ASSERT_GT(id, 0);
    QApplication::setActiveWindow(local);
    ASSERT_TRUE(QTest::qWaitForWindowActive(local));
    disk.fillLeaving(0);
    RuntimeExceptionPlus::ClearDebugLog();
    const bool unasked = GetParam() == QuitWay::Terminate;
    {
        platform::ScriptedDialogs dialogs;
        dialogs.answer(platform::Dialogs::Button::Alternate);
        quit(GetParam(), local);
        if (unasked) {
            EXPECT_EQ(dialogs.count(), 0) << dialogs.last().message.toStdString();
            EXPECT_FALSE(local && local->isVisible());
            EXPECT_TRUE(RuntimeExceptionPlus::GetDebugLog().contains(QStringLiteral("could not be written and are lost")));
        } else {
            ASSERT_EQ(dialogs.count(), 2) << "the question, then one box";
            EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("because the disk is full")))
                << dialogs.last().explanation.toStdString();
            ASSERT_TRUE(local && local->isVisible());
            EXPECT_TRUE(local->isWindowModified());
            EXPECT_EQ(local->txtTitle->Text(), QStringLiteral("About the bakery edited")) << "kept in its pane";
        }
    }
    ASSERT_TRUE(QFile::remove(disk.filePath(QStringLiteral("filler"))));
    if (!unasked) {
        platform::ScriptedDialogs dialogs;
        dialogs.answer(platform::Dialogs::Button::Alternate);
        EXPECT_TRUE(local->close());
        EXPECT_EQ(dialogs.count(), 1) << dialogs.last().message.toStdString();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    DBAnalyze db;
    db.NewDB(platform::FolderItem(file));
    EXPECT_EQ(db.GetTitleForURL(id), unasked ? QStringLiteral("About the bakery") : QStringLiteral("About the bakery edited"));
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitOnAFullDisk,
                         ::testing::Values(QuitWay::Key, QuitWay::SessionEnd, QuitWay::LastWindowClosed, QuitWay::Terminate),
                         wayName);

// A domain typed into Site Settings and a robots row added, neither Updated, then a quit: asked, the user
// answers "Don't Update"; unasked, the same is kept. The domain is in the project; no site file is written.
class QuitWithSiteSettingsTyped : public QuitDuringCrawl
{
};

TEST_P(QuitWithSiteSettingsTyped, KeepsTheDomainInTheProjectAndWritesNoFile)
{
    if (!runHereInOwnProcess())
        return;
    QPointer<WNDAnalysisLocal> local = openedProject();
    ASSERT_NE(local, nullptr);
    QPointer<WNDSiteSettings> settings = siteSettings(*local);
    ASSERT_NE(settings, nullptr);
    settings->txtDomain->setFocus();
    QTest::keyClicks(settings->txtDomain, QStringLiteral("typed.example.org"));
    clickTab(*settings, 1);
    QTest::mouseClick(settings->AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 12));
    ASSERT_EQ(settings->LSTBlockedPages->ListCount(), 1);
    QApplication::setActiveWindow(local);
    ASSERT_TRUE(QTest::qWaitForWindowActive(local));
    std::optional<platform::ScriptedDialogs> dialogs;
    if (GetParam() != QuitWay::TerminateWhileAsked) {
        dialogs.emplace();
        dialogs->answer(platform::Dialogs::Button::Alternate);
    }
    quit(GetParam(), local);
    if (dialogs && GetParam() == QuitWay::Terminate) {
        EXPECT_EQ(dialogs->count(), 0);
    } else if (dialogs) {
        ASSERT_EQ(dialogs->count(), 1);
        EXPECT_EQ(dialogs->last().message, QStringLiteral("Would you like to update your site settings?"));
    }
    EXPECT_FALSE(settings && settings->isVisible());
    EXPECT_FALSE(local && local->isVisible());
    for (const char *name : {"robots.txt", ".htaccess", "favicon.ico"})
        EXPECT_EQ(siteFile(QString::fromLatin1(name)), QByteArray("(none)")) << name;
    DBAnalyze db;
    db.NewDB(platform::FolderItem(m_dir.filePath(QStringLiteral("project.orvp"))));
    EXPECT_EQ(db.GetDomainName(), QStringLiteral("typed.example.org"));
}

INSTANTIATE_TEST_SUITE_P(Ways, QuitWithSiteSettingsTyped,
                         ::testing::Values(QuitWay::Key, QuitWay::SessionEnd, QuitWay::Terminate, QuitWay::TerminateWhileAsked),
                         wayName);

// SIGTERM while "Apply to Entire Site" writes the pages: no box waits for nobody. The run ends between two
// pages, the pages written so far are recorded in the project, and the application quits.
TEST_F(QuitTest, SIGTERMDuringApplyToEntireSiteEndsTheRunAndQuitsWithNoBox)
{
    if (!runHereInOwnProcess())
        return;
    QDir().mkpath(site() + QStringLiteral("/many"));
    for (int i = 0; i < 40; ++i) {
        QFile page(site() + QStringLiteral("/many/page%1.html").arg(i));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write(QStringLiteral("<html><head><title>Page %1</title></head><body><p>Text %1</p></body></html>").arg(i).toUtf8());
    }
    QPointer<WNDAnalysisLocal> local = openedProject();
    ASSERT_NE(local, nullptr);
    QPointer<WNDSiteSettings> settings = siteSettings(*local);
    ASSERT_NE(settings, nullptr);
    clickTab(*settings, 3);
    settings->txtFooterCode->setPlainText(QStringLiteral("<p>(c)</p>"));

    // The signal comes once the first page is written and recorded, and the walk goes on only once the quit has
    // stopped it: the run is under way when the quit comes, however the machine's load shares the time.
    FISiteSettingsIterator &walk = settings->applier().iterator();
    std::atomic<bool> signalled{false};
    walk.onPageWritten = [&walk, &signalled, record = walk.onPageWritten](const platform::FolderItem &page, const QByteArray &content,
                                                                          const mAnalyze::PageRewrite &rewrite) {
        const QString why = record(page, content, rewrite);
        if (!signalled.exchange(true)) {
            ::raise(SIGTERM);
            while (!walk.Stopping())
                platform::Thread::Sleep(1); // gives the main thread the lock, so it takes the signal
        }
        return why;
    };
    platform::ScriptedDialogs dialogs;
    bool wasRunning = false;
    QTimer start, guard;
    start.setSingleShot(true);
    guard.setSingleShot(true);
    QObject::connect(&start, &QTimer::timeout, [&] {
        QTest::mouseClick(settings->PBApplytoSite, Qt::LeftButton, {}, QPoint(60, 11));
        wasRunning = settings->applier().isRunning();
    });
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    start.start(0);
    guard.start(30000);
    EXPECT_EQ(platform::Application::exec(), 0) << "SIGTERM did not quit";
    EXPECT_TRUE(wasRunning);
    EXPECT_EQ(dialogs.count(), 0) << dialogs.last().message.toStdString();
    EXPECT_FALSE(settings && settings->isVisible());
    EXPECT_FALSE(local && local->isVisible());

    EXPECT_TRUE(signalled);
    int written = 0;
    int pages = 0;
    for (QDirIterator it(site(), {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        QFile page(it.next());
        ++pages;
        if (page.open(QIODevice::ReadOnly) && page.readAll().contains("<p>(c)</p>"))
            ++written;
    }
    EXPECT_GE(written, 1);
    EXPECT_LT(written, pages) << "the run ended between two pages";
    DBAnalyze db;
    db.NewDB(platform::FolderItem(m_dir.filePath(QStringLiteral("project.orvp"))));
    EXPECT_EQ(db.GetSiteFooterContent(), QStringLiteral("<p>(c)</p>"));
    EXPECT_TRUE(db.SiteCodeRunUnfinished()) << "the next show of the settings tells and offers to finish";
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(
        QStringLiteral("SELECT count(*) FROM ourWebsite JOIN body ON body.urlid=ourWebsite.urlid WHERE modifiedOutside=0 "
                       "AND body.content LIKE '%<p>(c)</p>%'"));
    ASSERT_TRUE(rs);
    EXPECT_EQ(rs->IdxField(1).Int64Value(), written) << "every page written is recorded as written";
}

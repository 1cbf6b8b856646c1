// The competitor research windows as the application wires them: the chooser opens the real spy window, and
// the spy window's toolbar reaches the real gathering sheet and report window.
#include "ShellFixture.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <db/records/mSPY.h>
#include <spy/details/DetailsSettings.h>
#include <spy/gatherui/WNDGatherLinks.h>
#include <spy/projectsui/ProjectsList.h>
#include <spy/projectsui/WNDSpyProjects.h>
#include <spy/reportsui/WNDSpyReports.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <support/csvui/ImportCSVWindow.h>
#include <tests/support/LocalHttpServer.h>
#include <ui/AddRemoveButtons.h>
#include <ui/cBeginButton.h>

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>

namespace {

class SpyShell : public ShellTest
{
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        mSPY::CreateHeadingMaps(); // as the application's start does
        registry = std::make_unique<DBInternal>();
        registry->CreateSupportDB(QStringLiteral("Orvanta"));
        ASSERT_EQ(registry->LastErrorCode(), 0);
        DBGlobals::SetMyDB(registry.get());
        WNDGatherLinks::setScriptUpdater([this] { ++updaterCalls; });
    }
    void TearDown() override
    {
        if (WNDGatherLinks *sheet = WNDGatherLinks::Current())
            sheet->close();
        if (WNDSpyReports::hasInstance())
            WNDSpyReports::Instance()->close();
        for (WNDSEOSpy *window : WNDSEOSpy::openWindows())
            window->close();
        delete WNDSpyProjects::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WNDGatherLinks::setScriptUpdater({});
        DBGlobals::SetMyDB(nullptr);
        registry.reset();
        ShellTest::TearDown();
    }

    // A new project made in the chooser and opened with its button; its spy window.
    WNDSEOSpy *openNewProject(const QString &name)
    {
        WNDSpyProjects *chooser = WNDSpyProjects::instance();
        chooser->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(chooser));
        QTest::mouseClick(chooser->AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 10));
        platform::TextField *cell = chooser->LSTProjects->ActiveCell();
        if (cell == nullptr)
            return nullptr;
        QTest::keyClicks(cell, name);
        QTest::keyClick(cell, Qt::Key_Return);
        chooser->LSTProjects->setListIndex(chooser->LSTProjects->ListCount() - 1);
        QTest::mouseClick(chooser->btnAnalyze, Qt::LeftButton, {}, QPoint(40, 10));
        return WNDSEOSpy::openWindows().value(0);
    }

    std::unique_ptr<DBInternal> registry;
    int updaterCalls = 0;
    platform::ScriptedDialogs dialogs;
};

TEST_F(SpyShell, TheChooserOpensTheSpyWindowWhoseToolbarReachesGatheringAndReports)
{
    WNDBegin *start = WNDBegin::instance();
    start->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(start));
    QTest::mouseClick(start->cBeginButton2, Qt::LeftButton, {}, QPoint(200, 40));
    WNDSpyProjects *chooser = WNDSpyProjects::existing();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser));

    // A new project, named as the user types it, then opened with the chooser's button.
    QTest::mouseClick(chooser->AddRemoveButtons1, Qt::LeftButton, {}, QPoint(10, 10));
    platform::TextField *cell = chooser->LSTProjects->ActiveCell();
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, QStringLiteral("Tomato Growers"));
    QTest::keyClick(cell, Qt::Key_Return);
    ASSERT_EQ(chooser->LSTProjects->ListCount(), 1);
    chooser->LSTProjects->setListIndex(0);
    ASSERT_TRUE(chooser->btnAnalyze->isEnabled());
    QTest::mouseClick(chooser->btnAnalyze, Qt::LeftButton, {}, QPoint(40, 10));

    ASSERT_EQ(WNDSEOSpy::openWindows().size(), 1);
    WNDSEOSpy *spy = WNDSEOSpy::openWindows().front();
    EXPECT_EQ(spy->database(), chooser->LSTProjects->GetDB(0).get());
    // A project without URLs starts with its first scan, which in a fresh installation (no backlink engine
    // scripts yet) sends the user to the script updater instead of an empty gathering sheet.
    EXPECT_TRUE(testsupport::waitUntil([&] { return updaterCalls == 1; }, 5000));
    EXPECT_EQ(updaterCalls, 1);
    EXPECT_EQ(WNDGatherLinks::Current(), nullptr);

    // Opened again, the same window comes to the front.
    QTest::mouseClick(chooser->btnAnalyze, Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(WNDSEOSpy::openWindows().size(), 1);
    EXPECT_EQ(platform::Window::frontToBack().value(0), spy);

    spy->tlreports->action()->trigger();
    ASSERT_TRUE(WNDSpyReports::hasInstance());
    EXPECT_TRUE(WNDSpyReports::Instance()->isVisible());
    EXPECT_EQ(WNDSpyReports::Instance()->database().get(), spy->database());
}

// OK in "Please update your search engine scripts" of an empty project's first scan opens the updater in front
// of the spy window, and active.
TEST_F(SpyShell, TheUpdaterOfTheFirstScanOpensInFrontOfTheSpyWindow)
{
    QWidget updater;
    updater.setWindowTitle(QStringLiteral("Update Search Engine Scripts"));
    updater.resize(300, 120);
    // As the updater shows itself.
    WNDGatherLinks::setScriptUpdater([&] {
        ++updaterCalls;
        updater.show();
        updater.activateWindow();
    });
    WNDSEOSpy *spy = openNewProject(QStringLiteral("Tomato Growers"));
    ASSERT_NE(spy, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return updaterCalls == 1; }, 5000));
    EXPECT_EQ(dialogs.requests().value(0).message, QStringLiteral("Please update your search engine scripts"));
    EXPECT_EQ(dialogs.requests().value(0).parent, spy) << "the box opens over the spy window";
    EXPECT_TRUE(QTest::qWaitForWindowActive(&updater, 3000));
    EXPECT_EQ(QApplication::activeWindow(), &updater);
    EXPECT_FALSE(spy->isActiveWindow());
}

TEST_F(SpyShell, UpdateLinksWithoutEngineScriptsSendsToTheUpdaterAndKeepsTheApplication)
{
    // The imported pages and the detail services answer on loopback.
    testsupport::LocalHttpServer server([](const testsupport::HttpRequest &) { return testsupport::HttpResponse::withStatus(404); });
    for (const char *key : {DetailsSettings::kPageRankHost, DetailsSettings::kDeliciousHost, DetailsSettings::kPlusOneHost,
                            DetailsSettings::kFacebookHost, DetailsSettings::kDMOZHost, DetailsSettings::kAlexaHost})
        Preferences::setStringValue(QString::fromLatin1(key), server.url(QString()));
    const QString csv = home.dataPath() + QStringLiteral("/links.csv");
    {
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("%1\n%2\n").arg(server.url(QStringLiteral("/a")), server.url(QStringLiteral("/b"))).toUtf8());
    }
    // The user takes a moment over each box: the loop runs meanwhile, as under a real box, and a sheet
    // whose run ends in that time closes before the answer.
    QPointer<WNDGatherLinks> asking;
    QStringList boxes;
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &request) {
        if (request.kind == platform::Dialogs::Kind::OpenFile)
            return platform::Dialogs::Response{platform::Dialogs::Button::Action, platform::FolderItem(csv)};
        boxes << request.message;
        asking = WNDGatherLinks::Current();
        testsupport::waitUntil([&] { return !asking || asking->isClosing() || !asking->Run().HasStarted(); }, 60000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    platform::Window::setModalRunner([](platform::Window &window) {
        if (auto *sheet = qobject_cast<ImportCSVWindow *>(&window))
            QTest::mouseClick(sheet->BtnOK, Qt::LeftButton);
    });

    WNDSEOSpy *spy = openNewProject(QStringLiteral("Tomato Growers"));
    ASSERT_NE(spy, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return updaterCalls == 1; }, 5000));
    ASSERT_EQ(updaterCalls, 1) << "the first scan of the empty project";
    spy->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(spy));
    ASSERT_TRUE(bar().choose(item("ImportCSV")));
    platform::Window::setModalRunner({});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !spy->isReading(); })); // the lists are read off the main thread
    ASSERT_EQ(spy->LSTResults->ListCount(), 2);

    // Both rows selected, then Update Links; OK in the box.
    boxes.clear();
    QTest::mouseClick(spy->LSTResults->viewport(), Qt::LeftButton, {}, QPoint(30, 5));
    QTest::mouseClick(spy->LSTResults->viewport(), Qt::LeftButton, Qt::ShiftModifier, QPoint(30, 27));
    ASSERT_EQ(spy->LSTResults->SelCount(), 2);
    spy->TBMain1->TIUpdate->action()->trigger();
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Please update your search engine scripts")});
    EXPECT_EQ(updaterCalls, 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(asking.isNull()) << "the sheet is gone once the box has returned";
    EXPECT_EQ(WNDGatherLinks::Current(), nullptr);
    ASSERT_EQ(WNDSEOSpy::openWindows().value(0), spy);
    EXPECT_TRUE(spy->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !spy->isReading(); }));
    EXPECT_EQ(spy->LSTResults->ListCount(), 2);
}

} // namespace

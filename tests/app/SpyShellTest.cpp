// The competitor research windows as the application wires them: the chooser opens the real spy window, and
// the spy window's toolbar reaches the real gathering sheet and report window.
#include "ShellFixture.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <db/records/mSPY.h>
#include <spy/gatherui/WNDGatherLinks.h>
#include <spy/projectsui/ProjectsList.h>
#include <spy/projectsui/WNDSpyProjects.h>
#include <spy/reportsui/WNDSpyReports.h>
#include <spy/windowui/WNDSEOSpy.h>
#include <ui/AddRemoveButtons.h>
#include <ui/cBeginButton.h>

#include <QAction>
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

} // namespace

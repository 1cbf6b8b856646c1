// The shell's ways to the spy project chooser: the start window's second tile and Window > Competitor
// Analysis, both enabled now that the chooser is registered, reaching the one chooser.
#include "ShellFixture.h"

#include <spy/projectsui/WNDSpyProjects.h>
#include <ui/cBeginButton.h>

#include <QTest>

namespace {

class SpyChooserShell : public ShellTest
{
protected:
    void TearDown() override
    {
        delete WNDSpyProjects::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ShellTest::TearDown();
    }
};

TEST_F(SpyChooserShell, TheTileAndTheWindowMenuShowTheOneChooser)
{
    WNDBegin *start = WNDBegin::instance();
    start->Show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(start));
    ASSERT_EQ(WNDSpyProjects::existing(), nullptr);
    QTest::mouseClick(start->cBeginButton2, Qt::LeftButton, {}, QPoint(200, 40));
    WNDSpyProjects *chooser = WNDSpyProjects::existing();
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(chooser));
    EXPECT_EQ(platform::Window::frontToBack().value(0), chooser);

    start->Show();
    bar().enableItems();
    EXPECT_TRUE(item("WindowCompetitorAnalysis").Enabled());
    EXPECT_TRUE(bar().choose(item("WindowCompetitorAnalysis")));
    EXPECT_EQ(WNDSpyProjects::existing(), chooser);
    EXPECT_EQ(platform::Window::frontToBack().value(0), chooser);

    // Closed, the next choice makes a fresh one.
    chooser->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(WNDSpyProjects::existing(), nullptr);
    EXPECT_TRUE(bar().choose(item("WindowCompetitorAnalysis")));
    ASSERT_NE(WNDSpyProjects::existing(), nullptr);
    EXPECT_TRUE(WNDSpyProjects::existing()->isVisible());
}

} // namespace

// The window's frame across a quit and a new start under a real window manager (the window's frame is
// the manager's): maximised with the title bar's button, it opens maximised again.
#include "WindowFixture.h"

#include <tests/support/WindowManagerDisplay.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

namespace {

// Shown and framed by the manager, its frame settled (a manager may place a window in more than one step).
bool framed(QWidget &w)
{
    if (!QTest::qWaitForWindowExposed(&w))
        return false;
    QRect last;
    int steady = 0;
    return testsupport::waitUntil([&] {
        steady = w.frameGeometry() == last && w.frameGeometry() != w.geometry() ? steady + 1 : 0;
        last = w.frameGeometry();
        return steady >= 10;
    }, 10000);
}

} // namespace

TEST_F(WindowFixture, MaximisedWithTheTitleBarItOpensMaximisedAfterARestart)
{
    if (!runHereUnderWindowManager())
        return;
    const int screenWidth = QGuiApplication::primaryScreen()->availableGeometry().width();
    const auto storedNormal = [this] {
        const auto value = [](const char *part) {
            return Preferences::IntegerValue(QStringLiteral("WNDAnalysisLocal") + QLatin1String(part), -1);
        };
        return QRect(value("_Left"), value("_Top"), value("_Width"), value("_Height") + window->content()->y());
    };
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(framed(*window));
    const QRect normal(window->pos(), window->size()); // the frame's place, the window's size
    // The title bar's button: the manager maximises, Qt learns it afterwards.
    window->windowHandle()->setWindowStates(Qt::WindowMaximized);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->isMaximized() && window->width() == screenWidth; }, 10000));
    window->close();
    ASSERT_FALSE(window->isVisible());

    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("WNDAnalysisLocal_Maximized"), false));
        EXPECT_EQ(storedNormal(), normal) << "the frame it returns to";
        window = std::make_unique<WNDAnalysisLocal>();
        ASSERT_TRUE(openProject());
        ASSERT_TRUE(framed(*window));
        EXPECT_TRUE(window->isMaximized());
        EXPECT_EQ(window->width(), screenWidth);
        // The buttons under the panes follow the right edge.
        EXPECT_EQ(window->btnApply->mapTo(window.get(), QPoint(0, 0)).x() + window->btnApply->width(), screenWidth - 20);
        window->close();
    }
    EXPECT_EQ(storedNormal(), normal);
}

// The window's frame under a real window manager (the window's frame is the manager's): maximised with the
// title bar's button it opens maximised again after a restart; Zoom and the title bar toggle between the
// maximised and the user's frame; a stored frame larger than the screen opens fitted into it.
#include "WindowFixture.h"

#include <tests/support/WindowManagerDisplay.h>
#include <tests/support/XPointer.h>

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

// The window's frame and size steady at the frame's place and size given (a manager answers in steps).
bool settlesAt(QWidget &w, const QRect &frameAndSize)
{
    int steady = 0;
    return testsupport::waitUntil([&] {
        steady = QRect(w.pos(), w.size()) == frameAndSize && w.frameGeometry().topLeft() == frameAndSize.topLeft() ? steady + 1 : 0;
        return steady >= 10;
    }, 10000);
}

// The normal frame stored: the frame's place, the window's size.
QRect storedNormal(const WNDAnalysisLocal &window)
{
    const auto value = [](const char *part) {
        return Preferences::IntegerValue(QStringLiteral("WNDAnalysisLocal") + QLatin1String(part), -1);
    };
    return QRect(value("_Left"), value("_Top"), value("_Width"), value("_Height") + window.content()->y());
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

// Window > Zoom twice gives back the frame the user gave the window, place and size, and the title bar's
// double-click then toggles between the same two frames; the normal frame stored is the user's throughout.
TEST_F(WindowFixture, ZoomTwiceGivesBackTheUsersFrameAndTheTitleBarTogglesTheSame)
{
    if (!runHereUnderWindowManager())
        return;
    XPointer pointer;
    ASSERT_TRUE(pointer.ready()) << "no XTEST on the display";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(framed(*window));
    const QRect user(161, 160, 1000, 645); // the frame's place, the window's size
    window->move(user.topLeft());
    window->resize(user.size());
    ASSERT_TRUE(settlesAt(*window, user));
    // Maximised, its place and size told (the manager's steps come one after the other) and steady.
    const auto maximised = [&] {
        return testsupport::waitUntil([&] {
            return window->isMaximized() && window->geometry().left() == area.left() && window->width() == area.width();
        }, 10000) && framed(*window);
    };
    const auto doubleClickTitleBar = [&] {
        const QRect frame = window->frameGeometry();
        return pointer.doubleClick(QPoint(frame.center().x(), (frame.top() + window->geometry().top()) / 2));
    };

    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        window->MenuAction(QStringLiteral("WindowZoom"));
        ASSERT_TRUE(maximised());
        EXPECT_EQ(storedNormal(*window), user);
        window->MenuAction(QStringLiteral("WindowZoom"));
        EXPECT_EQ(storedNormal(*window), user) << "the maximised frame while the manager restores";
        EXPECT_TRUE(settlesAt(*window, user)) << "at " << window->x() << "," << window->y() << " " << window->width() << "x"
                                              << window->height();
        EXPECT_FALSE(window->isMaximized());
        EXPECT_EQ(storedNormal(*window), user);
        EXPECT_FALSE(Preferences::BooleanValue(QStringLiteral("WNDAnalysisLocal_Maximized"), true));
    }

    ASSERT_TRUE(doubleClickTitleBar());
    ASSERT_TRUE(maximised()) << "the title bar's double-click maximises";
    EXPECT_EQ(storedNormal(*window), user);
    ASSERT_TRUE(doubleClickTitleBar());
    EXPECT_TRUE(settlesAt(*window, user)) << "at " << window->x() << "," << window->y() << " " << window->width() << "x"
                                          << window->height();
    EXPECT_FALSE(window->isMaximized());
    EXPECT_EQ(storedNormal(*window), user);
}

// Zoom right after the title bar gave a zoomed window back its frame maximises at the first choice, and
// the Zoom after it gives back that same frame.
TEST_F(WindowFixture, ZoomRightAfterTheTitleBarsRestoreMaximisesAtOnce)
{
    if (!runHereUnderWindowManager())
        return;
    XPointer pointer;
    ASSERT_TRUE(pointer.ready()) << "no XTEST on the display";
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(framed(*window));
    const QRect user(141, 150, 980, 625);
    window->move(user.topLeft());
    window->resize(user.size());
    ASSERT_TRUE(settlesAt(*window, user));
    const auto maximised = [&] {
        return testsupport::waitUntil([&] {
            return window->isMaximized() && window->geometry().left() == area.left() && window->width() == area.width();
        }, 10000) && framed(*window);
    };

    window->MenuAction(QStringLiteral("WindowZoom"));
    ASSERT_TRUE(maximised());
    const QRect frame = window->frameGeometry();
    ASSERT_TRUE(pointer.doubleClick(QPoint(frame.center().x(), (frame.top() + window->geometry().top()) / 2)));
    ASSERT_TRUE(settlesAt(*window, user)) << "the title bar restores";
    ASSERT_FALSE(window->isMaximized());

    window->MenuAction(QStringLiteral("WindowZoom"));
    EXPECT_TRUE(maximised()) << "the first Zoom after the title bar's restore";
    window->MenuAction(QStringLiteral("WindowZoom"));
    EXPECT_TRUE(settlesAt(*window, user)) << "at " << window->x() << "," << window->y() << " " << window->width() << "x"
                                          << window->height();
    EXPECT_FALSE(window->isMaximized());
}

// A stored frame larger than the screen's available area opens fitted into it, its bottom bar on the screen.
TEST_F(WindowFixture, AStoredFrameLargerThanTheScreenOpensFittedIntoIt)
{
    if (!runHereUnderWindowManager())
        return;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    Preferences::setIntegerValue(QStringLiteral("WNDAnalysisLocal_Left"), 160);
    Preferences::setIntegerValue(QStringLiteral("WNDAnalysisLocal_Top"), 159);
    Preferences::setIntegerValue(QStringLiteral("WNDAnalysisLocal_Width"), area.width() + 160);
    Preferences::setIntegerValue(QStringLiteral("WNDAnalysisLocal_Height"), area.height() - 3);
    ASSERT_TRUE(openProject());
    ASSERT_TRUE(framed(*window));
    EXPECT_TRUE(area.contains(window->frameGeometry())) << window->frameGeometry().x() << "," << window->frameGeometry().y() << " "
                                                        << window->frameGeometry().width() << "x" << window->frameGeometry().height();
    EXPECT_FALSE(window->isMaximized());
    const QRect apply(window->btnApply->mapToGlobal(QPoint(0, 0)), window->btnApply->size());
    EXPECT_TRUE(area.contains(apply)) << "Apply at " << apply.x() << "," << apply.y();
    EXPECT_EQ(storedNormal(*window), QRect(window->pos(), window->size())) << "the fitted frame is stored";
    EXPECT_LE(storedNormal(*window).width(), area.width());
}

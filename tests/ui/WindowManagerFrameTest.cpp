// Remembered frames under a real window manager, where a window has a title bar above its content and
// maximising is the manager's: the place, size and maximised state a window closes with come back.
#include <tests/support/LocalHttpServer.h>
#include <tests/support/WindowManagerDisplay.h>

#include <foundation/Preferences.h>
#include <ui/WindowMenuWindow.h>

#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>

#include <memory>
#include <ostream>

// Rectangles in failures as x,y wxh.
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

namespace {

int stored(const char *part)
{
    return Preferences::IntegerValue(QStringLiteral("WMFrame") + QLatin1String(part), -1);
}

QRect storedFrame()
{
    return QRect(stored("_Left"), stored("_Top"), stored("_Width"), stored("_Height"));
}

// A window shown as the application opens one, once the manager has framed it and the frame's place
// has settled (a manager may place a window in more than one step).
std::unique_ptr<WindowMenuWindow> shownWindow()
{
    auto w = std::make_unique<WindowMenuWindow>();
    w->IgnoreFromWindowMenu = true;
    w->RememberFrame(QStringLiteral("WMFrame"));
    w->setBounds(300, 300, 500, 400);
    w->Show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    EXPECT_TRUE(testsupport::waitUntil([&] { return w->frameGeometry() != w->geometry(); }, 10000)) << "no frame";
    QRect last;
    int steady = 0;
    testsupport::waitUntil([&] {
        steady = w->frameGeometry() == last ? steady + 1 : 0;
        last = w->frameGeometry();
        return steady >= 10;
    }, 5000);
    return w;
}

bool settlesAt(QWidget &w, const QRect &frameAndSize)
{
    return testsupport::waitUntil([&] { return QRect(w.pos(), w.size()) == frameAndSize; }, 10000);
}

} // namespace

TEST(RememberedFrameUnderAWindowManager, PlaceSizeAndMaximisedComeBackExactly)
{
    if (!runHereUnderWindowManager())
        return;
    Preferences::Reset();
    const QRect normal(150, 130, 420, 310); // the frame's place, the content's size
    {
        std::unique_ptr<WindowMenuWindow> w = shownWindow();
        w->move(normal.topLeft());
        w->resize(normal.size());
        ASSERT_TRUE(settlesAt(*w, normal)) << "at " << w->x() << "," << w->y();
        EXPECT_EQ(w->frameGeometry().topLeft(), normal.topLeft());
        EXPECT_EQ(storedFrame(), normal);
        w->close();
    }
    for (int start = 1; start <= 2; ++start) {
        SCOPED_TRACE(start);
        std::unique_ptr<WindowMenuWindow> w = shownWindow();
        EXPECT_EQ(QRect(w->frameGeometry().topLeft(), w->size()), normal);
        EXPECT_EQ(storedFrame(), normal) << "the place did not creep";
        w->close();
    }
    {
        // Maximised with the title bar's button: the manager maximises and Qt learns it afterwards.
        std::unique_ptr<WindowMenuWindow> w = shownWindow();
        w->windowHandle()->setWindowStates(Qt::WindowMaximized);
        ASSERT_TRUE(testsupport::waitUntil([&] { return w->isMaximized() && w->width() > normal.width() + 200; }, 10000));
        EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("WMFrame_Maximized"), false));
        EXPECT_EQ(storedFrame(), normal) << "the normal frame stays stored while maximised";
        w->close();
    }
    {
        std::unique_ptr<WindowMenuWindow> w = shownWindow();
        EXPECT_TRUE(w->isMaximized());
        EXPECT_GT(w->width(), normal.width() + 200);
        EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("WMFrame_Maximized"), false));
        EXPECT_EQ(storedFrame(), normal);
        // Zoom returns to the normal frame.
        w->MenuAction(QStringLiteral("WindowZoom"));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !w->isMaximized(); }, 10000));
        EXPECT_TRUE(settlesAt(*w, normal)) << "at " << w->x() << "," << w->y() << " " << w->width() << "x" << w->height();
        EXPECT_FALSE(Preferences::BooleanValue(QStringLiteral("WMFrame_Maximized"), true));
        EXPECT_EQ(storedFrame(), normal);
    }
    Preferences::Reset();
}

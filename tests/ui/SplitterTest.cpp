/*
 * Places panes around a Splitter in an 800 by 400 window, drags the bar with simulated mouse
 * events and checks the geometry that results, then samples the pixels of the bar itself. pane()
 * and bar() create children of the window, so their coordinates share one origin, and onSplit
 * counts the finished drags in splits. Layout is set before window.show(), and drag() works from
 * wherever the bar is at that moment, so successive drags in a test build on each other.
 */
#include <ui/Splitter.h>
#include <ui/cListHeaders.h>

#include <platform/ui/Canvas.h>
#include <platform/ui/ProgressWheel.h>
#include <platform/ui/Window.h>

#include <gtest/gtest.h>

#include <QTabWidget>
#include <QTest>

#include <memory>

namespace {

class SplitBar : public ::testing::Test
{
protected:
    SplitBar()
    {
        window.setBounds(100, 100, 800, 400);
    }

    platform::Canvas *pane(int x, int y, int w, int h, QWidget *parent = nullptr)
    {
        // Created with a parent, so Qt deletes it together with the window or page it sits in.
        auto *canvas = new platform::Canvas(parent != nullptr ? parent : &window);
        canvas->setGeometry(x, y, w, h);
        return canvas;
    }

    Splitter *bar(int x, int y, int w, int h)
    {
        auto *b = new Splitter(&window);
        b->setGeometry(x, y, w, h);
        b->onSplit = [this] { ++splits; };
        return b;
    }

    // A drag by (dx, dy) from the middle of the bar, as the user makes it.
    static void drag(Splitter *b, int dx, int dy)
    {
        // Local to the bar, so the same drag works after the bar has moved.
        const QPoint from(b->width() / 2, b->height() / 2);
        QTest::mousePress(b, Qt::LeftButton, {}, from);
        QTest::mouseMove(b, from + QPoint(dx, dy));
        QTest::mouseRelease(b, Qt::LeftButton, {}, from + QPoint(dx, dy));
    }

    platform::Window window;
    int splits = 0;
};

TEST_F(SplitBar, TheLimitsClampAVerticalDrag)
{
    platform::Canvas *left = pane(0, 50, 120, 300);
    Splitter *b = bar(120, 50, 5, 300);
    platform::Canvas *right = pane(125, 50, 675, 300);
    b->Minimum = 100;
    window.show();
    // 50 to the left would put the bar at 70; Minimum stops it at 100. It moves by 20, which the
    // left pane loses and the right one gains: 675 + 20 = 695.
    drag(b, -50, 0);
    EXPECT_EQ(splits, 1);
    EXPECT_EQ(b->x(), 100);
    EXPECT_EQ(left->geometry(), QRect(0, 50, 100, 300));
    EXPECT_EQ(right->geometry(), QRect(105, 50, 695, 300));

    b->move(600, 50);
    // Maximum is measured from the far side of the container: 800 - 150 = 650 is the limit for the
    // right edge of the bar, so x can reach 645 and 45 of the 100 asked for remain.
    b->Maximum = 150;
    drag(b, 100, 0);
    EXPECT_EQ(b->x() + b->width(), 650); // moved by 45
    EXPECT_EQ(splits, 2);

    drag(b, 20, 0); // already at the limit: nothing moves, Split still comes
    EXPECT_EQ(b->x() + b->width(), 650);
    EXPECT_EQ(splits, 3);
    EXPECT_EQ(b->cursor().shape(), Qt::SplitHCursor);
}

TEST_F(SplitBar, OnlyTheNeighboursInTheSameContainerAndPageChange)
{
    Splitter *b = bar(300, 50, 5, 300);
    platform::Canvas *within = pane(0, 50, 300, 300);    // exactly the bar's span
    platform::Canvas *taller = pane(0, 40, 200, 320);    // reaches above the span
    platform::Canvas *avoided = pane(305, 60, 200, 100);
    platform::Canvas *movable = pane(305, 0, 100, 20);   // outside the span, listed as movable
    auto *tabs = new QTabWidget(&window);
    tabs->setGeometry(400, 50, 400, 300);
    tabs->addTab(new QWidget, QStringLiteral("One"));
    tabs->addTab(new QWidget, QStringLiteral("Two"));
    platform::Canvas *onPage = pane(320, 60, 50, 50, tabs->widget(1));
    // This pane touches the bar and lies within its span, so only the list keeps it from being
    // moved.
    b->AvoidControls = {avoided};
    b->AddMovableItem = {movable};
    window.show();
    drag(b, 30, 0);
    EXPECT_EQ(within->width(), 330);
    EXPECT_EQ(taller->width(), 200);
    EXPECT_EQ(avoided->geometry(), QRect(305, 60, 200, 100));
    // Moved by 30 and made 30 narrower, so its right edge stays at 405.
    EXPECT_EQ(movable->geometry(), QRect(335, 0, 70, 20));
    // Its numbers would place it beside the bar, but its parent is a tab page, not the container
    // of the bar.
    EXPECT_EQ(onPage->geometry(), QRect(320, 60, 50, 50));
    EXPECT_TRUE(b->IsAvoidControl(avoided));
    EXPECT_FALSE(b->IsAvoidControl(within));
}

TEST_F(SplitBar, AHorizontalBarMovesAHeaderBarAndAWheelWithTheirHeights)
{
    platform::Canvas *above = pane(0, 0, 800, 200);
    Splitter *b = bar(0, 200, 800, 5);
    auto *header = new cListHeaders(&window);
    header->setGeometry(0, 205, 800, 18);
    platform::Canvas *list = pane(0, 223, 800, 177);
    auto *wheel = new platform::ProgressWheel(&window);
    wheel->setGeometry(10, 380, 16, 16);
    platform::Canvas *movable = pane(820, 0, 10, 10);
    b->AddMovableItem = {movable}; // a horizontal bar does not consult it
    window.show();
    drag(b, 0, 30);
    EXPECT_EQ(above->height(), 230);
    // Header and wheel shift by 30 and keep their heights, while the list below the header moves
    // and shrinks: 177 - 30 = 147, with its lower edge still at 400.
    EXPECT_EQ(header->geometry(), QRect(0, 235, 800, 18));
    EXPECT_EQ(list->geometry(), QRect(0, 253, 800, 147));
    EXPECT_EQ(wheel->geometry(), QRect(10, 410, 16, 16));
    EXPECT_EQ(movable->geometry(), QRect(820, 0, 10, 10));
    EXPECT_EQ(b->cursor().shape(), Qt::SplitVCursor);
}

TEST_F(SplitBar, NoPaneGoesBelowZero)
{
    platform::Canvas *left = pane(0, 50, 120, 300);
    Splitter *b = bar(120, 50, 5, 300);
    platform::Canvas *right = pane(125, 50, 40, 300);
    window.show();
    // The right pane has only 40 to give, so the drag ends there: the bar goes from 120 to 160 and
    // the pane is left with a width of 0.
    drag(b, 100, 0);
    EXPECT_EQ(right->geometry(), QRect(165, 50, 0, 300));
    EXPECT_EQ(b->x(), 160);
    drag(b, -500, 0);
    EXPECT_EQ(left->width(), 0);
    EXPECT_EQ(b->x(), 0);
}

TEST_F(SplitBar, GripDotsOnlyInAnActiveWindow)
{
    Splitter *vertical = bar(100, 50, 5, 300);
    Splitter *horizontal = bar(200, 100, 300, 5);
    Splitter *transparent = bar(600, 50, 5, 300);
    transparent->DrawTransparent = true;
    int customPaints = 0;
    transparent->onCustomPaint = [&customPaints](platform::Graphics &) { ++customPaints; };
    window.show();
    // The dots are drawn only while the window is active, so activation has to be complete before
    // grab().
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QImage v = vertical->grab().toImage();
    // Five dots, 4 apart, around the middle of the bar at x = 2 and y = 150, each with a light one
    // a pixel to the right and below.
    for (int dy : {-8, -4, 0, 4, 8}) {
        EXPECT_EQ(v.pixel(2, 150 + dy), Splitter::kDot) << dy;
        EXPECT_EQ(v.pixel(3, 151 + dy), Splitter::kDotLight) << dy;
    }
    EXPECT_EQ(v.pixel(0, 0), Splitter::kEdge);
    EXPECT_EQ(v.pixel(0, 299), Splitter::kEdge);
    EXPECT_EQ(v.pixel(0, 1), Splitter::kGradientTop);
    const QImage h = horizontal->grab().toImage();
    for (int dx : {-8, -4, 0, 4, 8})
        EXPECT_EQ(h.pixel(150 + dx, 2), Splitter::kDot) << dx;
    transparent->grab();
    // Showing the window may already have painted this bar, so the exact number is left open.
    EXPECT_GE(customPaints, 1);

    vertical->setEnabled(false);
    const QImage disabled = vertical->grab().toImage();
    // Disabling takes away the dots but not the edge lines, though the window is still active.
    EXPECT_NE(disabled.pixel(2, 150), Splitter::kDot);
    EXPECT_EQ(disabled.pixel(0, 0), Splitter::kEdge);
}

} // namespace

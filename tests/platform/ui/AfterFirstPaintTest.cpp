#include <platform/MainThread.h>
#include <platform/ui/AfterFirstPaint.h>

#include <gtest/gtest.h>

#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace {

class CountingWindow final : public QWidget
{
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *) override
    {
        ++paints;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

bool waitFor(const std::function<bool()> &done)
{
    return platform::waitUntil(done, QDeadlineTimer(15000));
}

// As at start-up: asked for before the first window is shown, run once that window has painted.
TEST(AfterFirstPaint, RunsOnceTheFirstWindowHasPainted)
{
    QObject context;
    int runs = 0;
    int paintsWhenRun = -1;
    auto window = std::make_unique<CountingWindow>();
    platform::afterFirstPaint(&context, [&] {
        ++runs;
        paintsWhenRun = window->paints;
    });
    window->resize(200, 100);
    window->show();
    ASSERT_TRUE(waitFor([&] { return runs > 0; }));
    EXPECT_GE(paintsWhenRun, 1);
    window->update();
    ASSERT_TRUE(waitFor([&] { return window->paints > paintsWhenRun; }));
    EXPECT_EQ(runs, 1);
}

// No window awaits its first paint (a test, a start without windows): the loop's first pass runs it.
TEST(AfterFirstPaint, RunsOnTheFirstPassWithoutAWindow)
{
    QObject context;
    bool ran = false;
    platform::afterFirstPaint(&context, [&] { ran = true; });
    EXPECT_FALSE(ran); // never inside the call
    EXPECT_TRUE(waitFor([&] { return ran; }));
}

TEST(AfterFirstPaint, NothingRunsWhenTheContextGoesFirst)
{
    auto context = std::make_unique<QObject>();
    bool ran = false;
    platform::afterFirstPaint(context.get(), [&] { ran = true; });
    context.reset();
    // Two passes: as many as the action would have needed.
    bool passed = false;
    QTimer::singleShot(0, [&] { QTimer::singleShot(0, [&] { passed = true; }); });
    ASSERT_TRUE(waitFor([&] { return passed; }));
    EXPECT_FALSE(ran);
}

} // namespace

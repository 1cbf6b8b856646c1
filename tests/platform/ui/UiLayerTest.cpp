/*
 * Checks the building blocks of the platform layer: fonts, key texts, pictures, timers, ticks, and
 * the canvas, window and menu classes. Input and time are largely driven by hand: mouse and key
 * events are made in the test, menu choices are queued, timers are fired by a call and ticks are
 * set. Only the single-shot timer and the menu bar cases wait for something real. Where order
 * matters, the handlers write to one shared QStringList, and comparing it with the expected list
 * checks both the order and the number of calls.
 */
#include <platform/Fonts.h>
#include <platform/RuntimeException.h>
#include <platform/Ticks.h>
#include <platform/Timer.h>
#include <platform/ui/Canvas.h>
#include <platform/ui/Keys.h>
#include <platform/ui/MenuItem.h>
#include <platform/ui/Picture.h>
#include <platform/ui/Window.h>

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QSignalSpy>
#include <QTest>

using namespace platform;

namespace {

// Size 0 asks for the named font's own size: 13 pixels for "System" or an empty name, 11 for
// "SmallSystem", in any letter case. A given size wins, so "SmallSystem" at 22 is 22 pixels.
TEST(Fonts, SystemNamesAndSizesArePixels)
{
    struct Case
    {
        const char *name;
        double size;
        int pixels;
    } const cases[] = {{"System", 0, 13}, {"system", 0, 13}, {"", 0, 13}, {"SmallSystem", 0, 11},
                       {"smallsystem", 0, 11}, {"SmallSystem", 22, 22}, {"DejaVu Sans", 9, 9}};
    for (const Case &c : cases)
        EXPECT_EQ(Font(QString::fromLatin1(c.name), c.size).pixelSize(), c.pixels) << c.name << " " << c.size;
    // QFontInfo reports the font really matched, not the one requested, so DejaVu Sans must be
    // installed where this runs.
    EXPECT_EQ(QFontInfo(Font(QStringLiteral("SmallSystem"))).family(), QStringLiteral("DejaVu Sans"));
}

// The events for special keys carry no text, so keyText has to derive the character from the key.
// Backtab, which arrives with Shift, gives the same 9 as Tab.
TEST(Keys, FrameworkCharacters)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
        int code;
    } const cases[] = {{Qt::Key_Backspace, {}, {}, 8},   {Qt::Key_Tab, {}, {}, 9},       {Qt::Key_Backtab, Qt::ShiftModifier, {}, 9},
                       {Qt::Key_Left, {}, {}, 28},       {Qt::Key_Right, {}, {}, 29},    {Qt::Key_Up, {}, {}, 30},
                       {Qt::Key_Down, {}, {}, 31},       {Qt::Key_Delete, {}, {}, 127},  {Qt::Key_Return, {}, {}, 13},
                       {Qt::Key_A, {}, QStringLiteral("a"), 'a'}};
    for (const Case &c : cases) {
        const QKeyEvent event(QEvent::KeyPress, c.key, c.modifiers, c.text);
        const QString text = keyText(event);
        // Must stop the case here, because at(0) below needs a character to read.
        ASSERT_EQ(text.size(), 1) << c.key;
        EXPECT_EQ(text.at(0).unicode(), c.code) << c.key;
    }
}

// In a mask, black keeps the picture opaque and white makes it transparent.
TEST(Picture, MaskIsMadeBlackAndWhiteMakesTransparent)
{
    Picture picture(20, 10);
    EXPECT_FALSE(picture.hasMask());
    EXPECT_EQ(picture.composed().pixelColor(5, 5), QColor(Qt::white));
    {
        // The block ends the use of g before the picture is read back.
        auto g = picture.graphics();
        g->setForeColor(QColor(0x88, 0x99, 0xBC));
        g->FillRect(0, 0, 20, 10);
    }
    // The first call creates the mask, which starts black, so the picture still shows at full
    // alpha.
    Picture &mask = picture.Mask();
    EXPECT_EQ(mask.image().pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(picture.composed().pixelColor(3, 3).alpha(), 255);
    {
        auto g = mask.graphics();
        g->setForeColor(Qt::white);
        // Only x 0 to 9 turns white: the pixel at 3 becomes transparent, while the one at 15 keeps
        // its colour.
        g->FillRect(0, 0, 10, 10);
    }
    const QImage shown = picture.composed();
    EXPECT_EQ(shown.pixelColor(3, 3).alpha(), 0);
    EXPECT_EQ(shown.pixelColor(15, 3), QColor(0x88, 0x99, 0xBC));
    EXPECT_EQ(picture.Mask().Width(), 20);
}

TEST(Picture, TransformMapsEveryChannel)
{
    Picture picture(4, 4);
    {
        auto g = picture.graphics();
        // Three different channel values, so a channel that was skipped or swapped would show in
        // the result.
        g->setForeColor(QColor(10, 100, 200));
        g->FillRect(0, 0, 4, 4);
        EXPECT_EQ(g->Pixel(1, 1), QColor(10, 100, 200));
    }
    // One table serves all the channels: 10, 100 and 200 become 245, 155 and 55.
    std::array<int, 256> invert{};
    for (int i = 0; i < 256; ++i)
        invert[static_cast<size_t>(i)] = 255 - i;
    picture.Transform(invert);
    EXPECT_EQ(picture.image().pixelColor(2, 2), QColor(245, 155, 55));
}

// Calling fire() stands in for the timeout. It does nothing in ModeOff, acts once and switches off
// in ModeSingle, and can be repeated in ModeMultiple, so the count goes 0, 1, 3.
TEST(Timer, ModesAndResetAreDrivenWithoutWaiting)
{
    Timer timer;
    int fired = 0;
    timer.onAction = [&](Timer &) { ++fired; };
    EXPECT_TRUE(timer.isCounting()); // a new timer runs in mode 2
    timer.setMode(Timer::ModeOff);
    EXPECT_FALSE(timer.isCounting());
    timer.fire();
    EXPECT_EQ(fired, 0);
    timer.setPeriod(1000);
    timer.setMode(Timer::ModeSingle);
    EXPECT_TRUE(timer.isCounting());
    timer.fire();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(timer.Mode(), Timer::ModeOff);
    EXPECT_FALSE(timer.isCounting());
    timer.setMode(Timer::ModeMultiple);
    timer.fire();
    timer.fire();
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(timer.Mode(), Timer::ModeMultiple);
    timer.Reset();
    EXPECT_TRUE(timer.isCounting());
}

TEST(Timer, FiresOnItsOwnInModeSingle)
{
    Timer timer;
    // onAction is a plain callback, which a spy cannot watch. The handler therefore renames the
    // timer, and the signal sent for the new name ends the wait.
    QSignalSpy spy(&timer, &QObject::objectNameChanged);
    timer.onAction = [](Timer &t) { t.setObjectName(QStringLiteral("fired")); };
    timer.setPeriod(1);
    timer.setMode(Timer::ModeSingle);
    ASSERT_TRUE(spy.wait(5000));
}

TEST(Ticks, DrivenTicksReplaceTheClockWhileTheyLive)
{
    const int before = Ticks();
    {
        // The driven value holds only for this object's lifetime; the end of the block brings the
        // real clock back.
        DrivenTicks ticks(5000);
        EXPECT_EQ(Ticks(), 5000);
        ticks.advance(31);
        EXPECT_EQ(Ticks(), 5031);
    }
    // Together the two bounds show a clock that went on from before, not one left at the driven
    // 5031.
    EXPECT_GE(Ticks(), before);
    EXPECT_LT(Ticks(), before + 600);
}

// Writes its object name to the log when opened. Both log and the name must be set before the
// window is first shown.
class RecordingCanvas : public Canvas
{
public:
    using Canvas::Canvas;
    QStringList *log = nullptr;

protected:
    void Open() override
    {
        log->append(objectName());
        Canvas::Open();
    }
};

// The second canvas sits inside a plain widget, so nested controls must be found too. Showing the
// window again after hiding it opens nothing a second time, and the log stays at 3 entries.
TEST(Window, OpensItsControlsInCreationOrderThenItself)
{
    QStringList log;
    Window window;
    auto *first = new RecordingCanvas(&window);
    first->setObjectName(QStringLiteral("first"));
    first->log = &log;
    auto *box = new QWidget(&window);
    auto *second = new RecordingCanvas(box);
    second->setObjectName(QStringLiteral("second"));
    second->log = &log;
    window.onOpen = [&] { log << QStringLiteral("window"); };
    window.show();
    EXPECT_EQ(log, (QStringList{QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("window")}));
    window.hide();
    window.show();
    EXPECT_EQ(log.size(), 3);
}

TEST(Canvas, PressAnsweredTrueTakesTheDragAndTheRelease)
{
    Canvas canvas;
    canvas.resize(100, 50);
    QStringList log;
    // The answer onMouseDown gives. While it is false, the release after the press is not
    // reported.
    bool take = false;
    canvas.onMouseDown = [&](int x, int y) {
        log << QStringLiteral("down %1,%2").arg(x).arg(y);
        return take;
    };
    canvas.onMouseDrag = [&](int x, int y) { log << QStringLiteral("drag %1,%2").arg(x).arg(y); };
    canvas.onMouseUp = [&](int x, int y) { log << QStringLiteral("up %1,%2").arg(x).arg(y); };
    canvas.show();
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(log, QStringList{QStringLiteral("down 10,10")});
    take = true;
    log.clear();
    QTest::mousePress(&canvas, Qt::LeftButton, {}, QPoint(10, 10));
    // No button changes during a move, hence NoButton, but the left one is listed as held, which
    // makes this a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(30, 12), canvas.mapToGlobal(QPointF(30, 12)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&canvas, &move);
    QTest::mouseRelease(&canvas, Qt::LeftButton, {}, QPoint(30, 12));
    EXPECT_EQ(log, (QStringList{QStringLiteral("down 10,10"), QStringLiteral("drag 30,12"), QStringLiteral("up 30,12")}));
}

TEST(MenuItem, PopUpAnswersTheScriptedChoiceAndFindsItemsByName)
{
    MenuItem menu;
    menu.Append(QStringLiteral("*"), 0);
    menu.Append(QStringLiteral("Googlebot"), 1);
    MenuItem &last = menu.Append(QStringLiteral("msnbot"), 2);
    last.setName(QStringLiteral("Robots"));
    bool acted = false;
    // The assignment is also the return value, so the handler sets the flag and answers true.
    last.onAction = [&] { return acted = true; };
    ScriptedMenus user;
    // Choices are used up in the order queued: 2 picks the last item, -1 picks nothing.
    user.choose(2);
    user.choose(-1);
    EXPECT_EQ(menu.PopUp(), &last);
    EXPECT_TRUE(acted);
    EXPECT_EQ(user.lastTexts(), (QStringList{QStringLiteral("*"), QStringLiteral("Googlebot"), QStringLiteral("msnbot")}));
    EXPECT_EQ(menu.PopUp(), nullptr);
    EXPECT_EQ(menu.PopUp(), nullptr); // nothing queued: dismissed
    EXPECT_EQ(user.shown(), 3);
    // The name was set as "Robots", so the search ignores case. Item(3) is one past the last index
    // and gives null.
    EXPECT_EQ(menu.Find(QStringLiteral("robots")), &last);
    EXPECT_EQ(menu.Item(3), nullptr);
}

// Enables a single menu item and logs the commands it gets. Its handle flag decides whether a
// command stops here or goes on to the window.
class CommandCanvas : public Canvas
{
public:
    using Canvas::Canvas;
    bool handle = true;
    QStringList *log = nullptr;
    void EnableMenuItems() override { MenuBar::instance().item(QStringLiteral("EditSelectAll"))->setEnabled(true); }
    bool MenuAction(const QString &name) override
    {
        log->append(QStringLiteral("control ") + name);
        return handle;
    }
};

// Owns the log that the canvas writes to as well, so one list shows who was asked first.
class CommandWindow : public Window
{
public:
    QStringList log;
    bool MenuAction(const QString &name) override
    {
        log.append(QStringLiteral("window ") + name);
        return true;
    }
};

TEST(MenuBar, CommandsReachTheFocusedControlThenItsWindow)
{
    CommandWindow window;
    auto *canvas = new CommandCanvas(&window);
    canvas->log = &window.log;
    canvas->setFocusPolicy(Qt::StrongFocus);
    window.show();
    window.activateWindow();
    canvas->setFocus();
    // A widget has the keyboard focus only while its window is active, so the commands must not be
    // sent earlier.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    MenuBar &bar = MenuBar::instance();
    bar.enableItems();
    EXPECT_TRUE(bar.item(QStringLiteral("EditSelectAll"))->Enabled());
    EXPECT_FALSE(bar.item(QStringLiteral("EditCopy"))->Enabled());
    EXPECT_TRUE(bar.runCommand(QStringLiteral("EditSelectAll")));
    canvas->handle = false;
    // The item is disabled, yet runCommand still delivers the command. The canvas now answers
    // false, so the window gets it next.
    EXPECT_TRUE(bar.runCommand(QStringLiteral("EditCopy")));
    EXPECT_EQ(window.log, (QStringList{QStringLiteral("control EditSelectAll"), QStringLiteral("control EditCopy"),
                                       QStringLiteral("window EditCopy")}));
}

} // namespace

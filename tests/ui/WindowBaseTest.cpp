/*
 * Opens real windows and checks what they leave behind: items in the application's Window menu,
 * geometry, band presses, drawn pixels and stored preferences. Much of the state is shared by the
 * whole process: the menu bar, the front-to-back window order, the screen source and the
 * preferences. The fixtures therefore put back what their tests change, and tests outside them use
 * only windows of their own. Menu items are compared after an explicit menu update, because closed
 * or renamed windows show up there only then. Frame tests write or read the preferences around
 * Show(), which is where a remembered frame is applied.
 */
#include <ui/BorderWindow.h>
#include <foundation/Preferences.h>
#include <ui/WindowMenuWindow.h>

#include <platform/ui/Screens.h>
#include <platform/ui/Toolbar.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>
#include <ostream>
#include <vector>

// Rectangles in failures as x,y wxh.
inline void PrintTo(const QRect &r, std::ostream *os)
{
    *os << r.x() << ',' << r.y() << ' ' << r.width() << 'x' << r.height();
}

using platform::MenuBar;
using platform::MenuItem;

namespace {

// The menu bar's Window menu, as the application's bar holds it; emptied of window items between tests.
class WindowMenu : public ::testing::Test
{
protected:
    // The bar outlives each test, so the menu is appended only when a lookup by name finds none
    // yet.
    void SetUp() override
    {
        if (MenuBar::instance().item(QStringLiteral("WindowMenu")) == nullptr)
            WindowMenuManager::AppendWindowMenu(MenuBar::instance().root());
    }
    void TearDown() override
    {
        // The windows go before the menu update below. In the other order the update would still
        // find them open and their items would stay for the next test.
        windows.clear();
        platform::setScreenSource({});
        MenuBar::instance().enableItems(); // items of closed windows leave
    }

    // The reference stays good while more windows are opened: the vector moves its unique_ptrs
    // when it grows, not the windows. It ends with windows.clear(), so a test that clears in a
    // loop must open again before using a window.
    WindowMenuWindow &open(const QString &title, platform::Window::Frame frame = platform::Window::Document)
    {
        windows.push_back(std::make_unique<WindowMenuWindow>(frame));
        WindowMenuWindow &w = *windows.back();
        w.setTitle(title);
        w.setBounds(100, 100, 300, 200);
        w.Show();
        return w;
    }

    // Dereferences the lookup without a check and so relies on SetUp() having appended the menu.
    static MenuItem &menu() { return *MenuBar::instance().item(QStringLiteral("WindowMenu")); }

    // The window items after a menu update: their texts, the checked ones marked with "*".
    static QStringList windowItems()
    {
        // Tests also call this function just for this update and drop the result.
        MenuBar::instance().enableItems();
        QStringList texts;
        // The cast picks out the items that stand for windows. Other items in the same menu are
        // skipped, so tests need not know how many there are.
        for (int i = 0; i < menu().Count(); ++i)
            if (dynamic_cast<WindowMenuItem *>(menu().Item(i)) != nullptr)
                texts << menu().Item(i)->Text() + (menu().Item(i)->Checked() ? QStringLiteral("*") : QString());
        return texts;
    }

    std::vector<std::unique_ptr<WindowMenuWindow>> windows;
};

TEST_F(WindowMenu, ItemsInOpeningOrderWithTheCheckOnTheFrontOrdinaryWindow)
{
    open(QStringLiteral("Alpha"));
    WindowMenuWindow &beta = open(QStringLiteral("Beta"));
    open(QStringLiteral("Gamma"));
    open(QStringLiteral("Tools"), platform::Window::Floating); // frontmost, yet no item and no check
    EXPECT_EQ(windowItems(), QStringList({"Alpha", "Beta", "Gamma*"})); // "Untitled" left at the first update

    // The new title reaches the item at the next update. Show() moves the check to Beta, while its
    // item keeps the second place: items follow opening order, not stacking order.
    beta.setTitle(QStringLiteral("Beta renamed"));
    beta.Show();
    EXPECT_EQ(windowItems(), QStringList({"Alpha", "Beta renamed*", "Gamma"}));

    WindowMenuWindow &hidden = open(QStringLiteral("Hidden"));
    hidden.IgnoreFromWindowMenu = true; // too late: it opened with an item
    // Here the flag is set before Show(), so the window opens without an item, unlike the one
    // above.
    WindowMenuWindow ignoring;
    ignoring.IgnoreFromWindowMenu = true;
    ignoring.Show();
    EXPECT_EQ(windowItems(), QStringList({"Alpha", "Beta renamed", "Gamma", "Hidden"})); // front has no item
    // With a front window that has no item there is no place in the list to step from, and the
    // front window stays where it is.
    WindowMenuManager::NextWindow();
    EXPECT_EQ(platform::Window::frontToBack().value(0), &ignoring);
}

TEST_F(WindowMenu, ItemsShowTheTitleWithoutTheModifiedPlaceholder)
{
    // Titles follow Qt's placeholder rule: a single [*] marks where the modified sign goes and is
    // dropped from the shown text, while a doubled one stands for a literal [*]. "Brackets [*][*]
    // kept[*]" thus loses its last placeholder and keeps one [*] from the pair. Other brackets, as
    // in "Plain [x]", are left alone.
    struct Case
    {
        const char *title;
        bool modified;
        const char *shown;
    } cases[] = {
        {"Local Analysis: pgsite[*]", false, "Local Analysis: pgsite"},
        {"Local Analysis: pgsite[*]", true, "Local Analysis: pgsite"},
        {"[*]Orvanta", true, "Orvanta"},
        {"Brackets [*][*] kept[*]", true, "Brackets [*] kept"},
        {"Plain [x]", false, "Plain [x]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title);
        WindowMenuWindow &w = open(QString::fromUtf8(c.title));
        w.setWindowModified(c.modified);
        EXPECT_EQ(w.Title(), QString::fromUtf8(c.shown));
        // The window just opened is both the last item and the front one, hence the last text with
        // the check mark added.
        EXPECT_EQ(windowItems().constLast(), QString::fromUtf8(c.shown) + u'*');
        // Clears per case, so that the next window is again the only one open.
        windows.clear();
    }
}

TEST_F(WindowMenu, NextWindowStepsInOpeningOrderAndWraps)
{
    WindowMenuWindow &a = open(QStringLiteral("A"));
    WindowMenuWindow &b = open(QStringLiteral("B"));
    WindowMenuWindow &c = open(QStringLiteral("C"));
    // Opening left C in front; this puts A there, so the step below goes from the first item to
    // the second.
    a.Show();
    windowItems();
    EXPECT_TRUE(a.MenuAction(QStringLiteral("WindowNextWindow")));
    EXPECT_EQ(platform::Window::frontToBack().value(0), &b);
    // C was opened last, so the next step has to wrap round to A, although B was in front a moment
    // ago.
    c.Show();
    windowItems();
    WindowMenuManager::NextWindow();
    EXPECT_EQ(platform::Window::frontToBack().value(0), &a);
}

// Choosing a window in the Window menu of another window's bar, as a click does: the window comes back
// from minimised (a maximised one still maximised), in front and active.
TEST_F(WindowMenu, ChoosingAWindowInTheMenuRestoresRaisesAndActivatesIt)
{
    // Both passes go through the same steps; only the state that the chosen window must come back
    // to differs.
    for (const bool maximized : {false, true}) {
        SCOPED_TRACE(maximized ? "maximised" : "normal");
        WindowMenuWindow &chosen = open(QStringLiteral("Chosen"));
        if (maximized)
            chosen.showMaximized();
        WindowMenuWindow &front = open(QStringLiteral("Front"));
        // The menu is reached through a bar attached to the other window, so the click arrives
        // while the chosen window is neither active nor visible.
        QMenuBar *bar = MenuBar::instance().attach(&front, true);
        ASSERT_NE(bar, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&front));
        // Minimised first, and the other window activated afterwards. The checks at the end then
        // see a real change in each of the three: minimised state, order and activation.
        chosen.showMinimized();
        QApplication::setActiveWindow(&front);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
        ASSERT_TRUE(chosen.isMinimized());

        // Found by its text among the bar's titles. It stays null when no title matches, which the
        // assertion after the loop turns into a failure instead of a crash.
        QMenu *windowMenu = nullptr;
        for (QAction *title : bar->actions())
            if (title->menu() != nullptr && title->text() == QLatin1String("Window"))
                windowMenu = title->menu();
        ASSERT_NE(windowMenu, nullptr);
        // The menu has to be on the screen before the click: the entry's rectangle is taken from
        // the menu's own layout, and the press is sent to the menu in those coordinates.
        windowMenu->popup(front.mapToGlobal(QPoint(10, 10)));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(windowMenu));
        QAction *entry = nullptr;
        for (QAction *action : windowMenu->actions())
            if (action->text() == QLatin1String("Chosen"))
                entry = action;
        ASSERT_NE(entry, nullptr);
        ASSERT_TRUE(entry->isEnabled());
        QTest::mouseClick(windowMenu, Qt::LeftButton, {}, windowMenu->actionGeometry(entry).center());

        EXPECT_FALSE(chosen.isMinimized());
        // Restoring must clear only the minimised state. A plain switch to the normal state would
        // pass the first round and fail the maximised one.
        EXPECT_EQ(chosen.isMaximized(), maximized);
        EXPECT_EQ(platform::Window::frontToBack().value(0), &chosen);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&chosen));
        EXPECT_EQ(QApplication::activeWindow(), &chosen);
        // Without this the second round would have two windows titled "Chosen", and the search by
        // text could not tell them apart.
        windows.clear();
    }
}

TEST_F(WindowMenu, AClosedWindowsItemStaysUntilTheNextUpdate)
{
    open(QStringLiteral("A"));
    WindowMenuWindow &b = open(QStringLiteral("B"));
    windowItems();
    b.close();
    // Reads the menu directly, because windowItems() would run the very update whose absence is
    // tested here.
    QStringList before;
    for (int i = 0; i < menu().Count(); ++i)
        before << menu().Item(i)->Text();
    EXPECT_TRUE(before.contains(QStringLiteral("B")));
    // After the update B is gone, and the check has passed to A, the window now in front.
    EXPECT_EQ(windowItems(), QStringList({"A*"}));
}

TEST_F(WindowMenu, TwoZoomsRestoreTheExactBoundsAndTheMenuFollowsTheButtons)
{
    WindowMenuWindow &w = open(QStringLiteral("Zoomed"));
    // These are the bounds the first zoom has to remember. The ones set while zoomed, 10, 10, 500,
    // 500, must not replace them, so the second zoom returns to 120, 140, 420, 310.
    w.setBounds(120, 140, 420, 310);
    EXPECT_FALSE(w.MenuAction(QStringLiteral("WindowZoom"))); // not handled: later handlers may answer
    EXPECT_TRUE(w.IsZoomed);
    EXPECT_TRUE(w.isMaximized());
    w.setBounds(10, 10, 500, 500); // moved in between
    w.MenuAction(QStringLiteral("WindowZoom"));
    EXPECT_FALSE(w.IsZoomed);
    EXPECT_FALSE(w.isMaximized());
    EXPECT_EQ(w.geometry(), QRect(120, 140, 420, 310));

    // Enabling follows the window's buttons one by one: without the minimise button only that item
    // goes grey, while Zoom stays enabled. The action itself checks the button too, as the direct
    // call below shows.
    w.setMinimizeButton(false);
    w.EnableMenuItems();
    EXPECT_FALSE(MenuBar::instance().item(QStringLiteral("WindowMinimize"))->Enabled());
    EXPECT_TRUE(MenuBar::instance().item(QStringLiteral("WindowZoom"))->Enabled());
    w.MenuAction(QStringLiteral("WindowMinimize"));
    EXPECT_FALSE(w.isMinimized()); // no minimise button: nothing happens
    w.setMinimizeButton(true);
    w.MenuAction(QStringLiteral("WindowMinimize"));
    EXPECT_TRUE(w.isMinimized());
}

TEST_F(WindowMenu, BringAllToFrontKeepsTheOrder)
{
    WindowMenuWindow &a = open(QStringLiteral("A"));
    WindowMenuWindow &b = open(QStringLiteral("B"));
    WindowMenuWindow &c = open(QStringLiteral("C"));
    // Opening puts each window in front, which gives C, B, A; showing B again makes it B, C, A.
    // The assertion pins this down first, since an order equal to the opening order or its reverse
    // could come out right by accident.
    b.Show();
    const QList<platform::Window *> order = {&b, &c, &a};
    ASSERT_EQ(platform::Window::frontToBack(), order);
    WindowMenuManager::BringAllToFront();
    EXPECT_EQ(platform::Window::frontToBack(), order);
}

TEST_F(WindowMenu, GatherWindowsCentresInsideTheMainScreensAvailableRectangle)
{
    // Two screens side by side. The first four numbers of each are the whole screen, the last four
    // its available part. On the first screen that part starts at 64, 27 and measures 1440 by 873.
    platform::setScreenSource([] {
        return QList<platform::ScreenInfo>{{0, 0, 1504, 900, 64, 27, 1440, 873}, {1504, 0, 1920, 1080, 1504, 0, 1920, 1080}};
    });
    WindowMenuWindow &small = open(QStringLiteral("Small"));
    small.setBounds(1700, 500, 600, 400);
    WindowMenuWindow &tall = open(QStringLiteral("Tall"));
    tall.setBounds(1600, 0, 1600, 1000);
    WindowMenuWindow &withBar = open(QStringLiteral("With toolbar"));
    withBar.setBounds(0, 0, 300, 1000);
    auto *bar = new platform::Toolbar(&withBar);
    bar->show();
    WindowMenuManager::GatherWindows();
    // Centred in the available part: (1440 - 600) / 2 = 420 across and (873 - 400) / 2 = 236 down,
    // the half point dropped. The window came from the second screen and keeps its size.
    EXPECT_EQ(small.geometry(), QRect(64 + 420, 27 + 236, 600, 400));
    EXPECT_EQ(tall.geometry().topLeft(), QPoint(64, 27)); // wider and taller than the screen
    // Across it is plain centring, (1440 - 300) / 2 = 570. Down, this window is 1000 points high
    // like the one before, yet with its toolbar it lands 122 points below the top of the area
    // instead of at it.
    EXPECT_EQ(withBar.geometry().topLeft(), QPoint(64 + 570, 27 + 122));
}

TEST_F(WindowMenu, FindBestScreenTakesTheMostOverlapOnTheScreensAtTheWindowsTop)
{
    WindowMenuWindow &w = open(QStringLiteral("W"));
    platform::setScreenSource([] { return QList<platform::ScreenInfo>{{0, 0, 1440, 900, 0, 0, 1440, 900}}; });
    // Far outside the only screen, to show that the answer does not depend on the position when
    // there is just one.
    w.setBounds(5000, 5000, 100, 100);
    EXPECT_EQ(WindowMenuManager::FindBestScreen(&w), 0); // one screen: no question asked
    platform::setScreenSource([] {
        return QList<platform::ScreenInfo>{{0, 0, 1440, 900, 0, 0, 1440, 900}, {1440, 0, 1920, 1080, 1440, 0, 1920, 1080}};
    });
    // The screens meet at x = 1440. A window at 1200 covers 240 points of the first and 360 of the
    // second, so 1 wins; at 900 it is 540 against 60, so 0. At 1140 both get 300, and the tie goes
    // to the later screen. A top of 2000 lies on neither screen and gives 0.
    struct Case
    {
        QRect bounds;
        int screen;
    } const cases[] = {{{1500, 100, 600, 400}, 1}, {{1200, 100, 600, 400}, 1}, {{900, 100, 600, 400}, 0},
                       {{100, 2000, 600, 400}, 0}, {{1140, 100, 600, 400}, 1}};
    for (const Case &c : cases) {
        w.setBounds(c.bounds.x(), c.bounds.y(), c.bounds.width(), c.bounds.height());
        EXPECT_EQ(WindowMenuManager::FindBestScreen(&w), c.screen) << c.bounds.x();
    }
}

TEST(WindowMenuWindowCalls, ProcessControlTable)
{
    platform::Window window;
    // setParent() hands each control to the window, which deletes it at the end of the test. The
    // controls in the table are created with plain new and have no other owner.
    auto place = [&window](QWidget *w, int top, int height) {
        w->setParent(&window);
        w->setGeometry(10, top, 80, height);
        return w;
    };
    auto *editable = new QComboBox;
    editable->setEditable(true);
    auto *smallPopup = new QComboBox;
    // The font is given as a dynamic property by name, and it has to be set before
    // ProcessControl() reads it. It decides how far a popup moves: 2 points up with the small
    // font, 1 without.
    smallPopup->setProperty("TextFont", QStringLiteral("SmallSystem"));
    auto *smallLabel = new QLabel(QStringLiteral("Label"));
    smallLabel->setProperty("TextFont", QStringLiteral("SmallSystem"));
    auto *emptyGroup = new QGroupBox;
    // Tops and heights before and after the call. The correction depends on the kind of control
    // and on its height: a button 17 high keeps its top and grows to 20, while one 20 high moves
    // up 2 and grows to 23. A line edit ends 20 high either way, but only the 22 high one moves
    // down. A group box changes only when it has no caption: 7 up and 3 higher.
    struct Case
    {
        QWidget *control;
        int top;
        int height;
        int newTop;
        int newHeight;
    } const cases[] = {
        {editable, 50, 20, 51, 20},
        {new QPushButton(QStringLiteral("OK")), 50, 17, 50, 20},
        {new QPushButton(QStringLiteral("OK")), 50, 20, 48, 23},
        {new QLineEdit, 50, 19, 50, 20},
        {new QLineEdit, 50, 22, 51, 20},
        {new QPlainTextEdit, 50, 60, 51, 58},
        {smallPopup, 50, 20, 48, 20},
        {new QComboBox, 50, 20, 49, 20},
        {emptyGroup, 50, 100, 43, 103},
        {new QGroupBox(QStringLiteral("Options")), 50, 100, 50, 100},
        {smallLabel, 50, 16, 50, 16},
        {new QLabel(QStringLiteral("Plain")), 50, 16, 50, 16},
    };
    for (const Case &c : cases) {
        place(c.control, c.top, c.height);
        WindowMenuWindow::ProcessControl(c.control);
        EXPECT_EQ(c.control->y(), c.newTop) << c.control->metaObject()->className() << " " << c.height;
        EXPECT_EQ(c.control->height(), c.newHeight) << c.control->metaObject()->className() << " " << c.height;
    }
    // Both small controls get an 11 pixel font, including the label whose geometry is left alone.
    EXPECT_EQ(smallLabel->font().pixelSize(), 11);
    EXPECT_EQ(smallPopup->font().pixelSize(), 11);
    // Its parent is the group box, so place() is not used: that would move it to the window. Its y
    // counts from the top of the box.
    auto *inside = new QLabel(QStringLiteral("In the box"), emptyGroup);
    inside->setGeometry(4, 10, 60, 16);
    WindowMenuWindow::ProcessControl(inside);
    EXPECT_EQ(inside->y(), 15); // inside a group box without a caption: 5 lower
}

TEST(WindowMenuWindowCalls, SmoothResizeKeepsTheTopLeftCorner)
{
    SmoothWindow w;
    w.setBounds(50, 60, 300, 200);
    w.show();
    // The first two arguments are added to the size, not a new size: 300 + 40 = 340 and 200 + 155
    // = 355. The geometry is read right after the call, so the resize must be complete when it
    // returns.
    w.SmoothResize(40, 155, 10);
    EXPECT_EQ(w.geometry(), QRect(50, 60, 340, 355));
    // Here the arguments are absolute and the top comes before the left: 70, 80 ends up as x = 80,
    // y = 70.
    w.SmoothMovementZorp(70, 80, 200, 100);
    EXPECT_EQ(w.geometry(), QRect(80, 70, 200, 100));
}

TEST(BorderWindowBands, PressesInTheBandsGoNoFurther)
{
    BorderWindow w;
    w.setBounds(100, 100, 500, 600);
    // -1 is no possible position of the presses below, so it means that the handler was not
    // called.
    int pressedAt = -1;
    w.onMouseDown = [&pressedAt](int, int y) {
        pressedAt = y;
        return true;
    };
    w.show();
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 595));
    EXPECT_EQ(pressedAt, 595); // no band before SetBorder
    w.SetBorder(0, 41);
    // With a bottom band of 41 in a window 600 high the limit is 600 - 41 = 559. A press at 559
    // still reaches the handler, one at 560 does not. A top band of 0 takes nothing away, so y = 0
    // gets through.
    struct Case
    {
        int y;
        bool raised;
    } const cases[] = {{559, true}, {560, false}, {0, true}};
    for (const Case &c : cases) {
        pressedAt = -1;
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, c.y));
        QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(10, c.y));
        EXPECT_EQ(pressedAt == c.y, c.raised) << c.y;
    }
    EXPECT_TRUE(w.SetBorderChecked(20, 30));
    // Both limits belong to the content: 20 at the top, and 600 - 30 = 570 at the bottom. One
    // point further out, at 19 and 571, the press is swallowed.
    for (const Case &c : {Case{19, false}, Case{20, true}, Case{570, true}, Case{571, false}}) {
        pressedAt = -1;
        QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, c.y));
        EXPECT_EQ(pressedAt == c.y, c.raised) << c.y;
    }
    // The bands set above do not show up in this record: it is 16 zero bytes even with 20 and 30
    // in force.
    const auto border = w.GetWindowBorder();
    EXPECT_EQ(border.StringValue(true), QByteArray(16, '\0'));
}

TEST(BorderWindowBands, TheBottomBandIsDrawnBottomPointsHigh)
{
    BorderWindow w;
    w.setBounds(100, 100, 400, 300);
    w.SetBorder(0, 41);
    w.show();
    const QImage shot = w.grab().toImage();
    // The band fills the rows 259 to 299 of a window 300 high, 41 in all, and its first row is the
    // line. Row 258 still has the plain window colour, and the last row must not.
    EXPECT_EQ(shot.pixel(200, 300 - 41), BorderWindow::kBandLine);
    EXPECT_EQ(shot.pixel(200, 300 - 42), w.palette().color(QPalette::Window).rgba());
    EXPECT_NE(shot.pixel(200, 299), w.palette().color(QPalette::Window).rgba());
}

TEST(BorderWindowBands, ActivationMinimisingAndFileClose)
{
    BorderWindow w;
    // All four handlers write to one list, so order and repeats can be checked as well as the
    // events themselves.
    QStringList events;
    w.onActivate = [&events] { events << QStringLiteral("Activate"); };
    w.onDeactivate = [&events] { events << QStringLiteral("Deactivate"); };
    w.onMinimize = [&events] { events << QStringLiteral("Minimize"); };
    w.onRestore = [&events] { events << QStringLiteral("Restore"); };
    w.Show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    EXPECT_TRUE(w.Active());
    w.showMinimized();
    EXPECT_TRUE(w.Minimized());
    w.showNormal();
    EXPECT_FALSE(w.Minimized());
    EXPECT_TRUE(events.startsWith({"Activate"}));
    EXPECT_TRUE(events.contains(QStringLiteral("Minimize")));
    // Equal first and last positions mean that one showNormal() does not raise Restore twice.
    EXPECT_EQ(events.indexOf(QStringLiteral("Restore")), events.lastIndexOf(QStringLiteral("Restore")));
    EXPECT_TRUE(w.MenuAction(QStringLiteral("FileClose")));
    EXPECT_TRUE(w.isClosed());
    EXPECT_FALSE(w.isVisible());
}

TEST(BorderWindowSupportRecords, MakeRectAndTheBorderMetrics)
{
    const QByteArray rect = SmoothWindow::MakeRect(10, 20, 100, 50);
    ASSERT_EQ(rect.size(), 8);
    // The record is four 16-bit numbers in the machine's byte order, so they can be copied
    // straight into an array. The arguments are left, top, width and height, while the record
    // holds edges: 20 + 50 = 70 for the bottom, 10 + 100 = 110 for the right.
    qint16 values[4];
    std::memcpy(values, rect.constData(), 8);
    EXPECT_EQ(values[0], 20);  // top
    EXPECT_EQ(values[1], 10);  // left
    EXPECT_EQ(values[2], 70);  // bottom
    EXPECT_EQ(values[3], 110); // right

    // Only the third number is not zero. It takes bytes 8 to 11 of the 16, which is why the loop
    // below compares just those, back to front.
    BorderWindowSupport::HIContentBorderMetrics metrics{0, 0, 41, 0};
    const QByteArray stored = metrics.StringValue(true);
    const QByteArray swapped = metrics.StringValue(false);
    ASSERT_EQ(stored.size(), 16);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(swapped[8 + i], stored[8 + 3 - i]);
    // Swaps the numbers in place, so the form asked for with true now equals what false gave
    // before.
    metrics.EndianSwap();
    EXPECT_EQ(metrics.StringValue(true), swapped);

    SmoothWindow w;
    w.setMinimizeButton(false);
    EXPECT_TRUE(w.MinimizeButton()); // the setter changes nothing
}

} // namespace

namespace {

// A window whose frame is remembered under "TestFrame", with 20 points of bars above its content.
std::unique_ptr<WindowMenuWindow> rememberingWindow()
{
    auto w = std::make_unique<WindowMenuWindow>();
    // Keeps these windows out of the Window menu, which the fixture using them does not tidy up.
    w->IgnoreFromWindowMenu = true;
    w->RememberFrame(QStringLiteral("TestFrame"), [] { return 20; });
    // The place and size the window keeps when nothing usable is stored. Set before Show(), they
    // do not overwrite a stored frame: tests that fill the preferences first still get it back.
    w->setBounds(10, 10, 300, 200);
    return w;
}

// Takes the ending of the key, such as "_Left" for "TestFrame_Left". A missing key gives -1, which
// no test here expects as a stored value.
int stored(const char *part)
{
    return Preferences::IntegerValue(QStringLiteral("TestFrame") + QLatin1String(part), -1);
}

// Every test starts with empty preferences and a single screen of 1440 by 900, so places and fits
// can be worked out by hand whatever the real display is. Both are put back afterwards, since they
// belong to the whole process.
class RememberedFrame : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::Reset();
        platform::setScreenSource([] { return QList<platform::ScreenInfo>{{0, 0, 1440, 900, 0, 0, 1440, 900}}; });
    }
    void TearDown() override
    {
        platform::setScreenSource({});
        Preferences::Reset();
    }
};

} // namespace

TEST_F(RememberedFrame, PlaceSizeAndMaximisedComeBackAfterARestart)
{
    {
        // Moved and resized, then the application quits with the window open.
        std::unique_ptr<WindowMenuWindow> w = rememberingWindow();
        w->Show();
        w->move(150, 130);
        w->resize(420, 310);
        // Stored as soon as the window has moved or been resized. There is no close() in this
        // block; the window is simply destroyed at its end.
        EXPECT_EQ(stored("_Left"), 150);
        EXPECT_EQ(stored("_Top"), 130);
        EXPECT_EQ(stored("_Width"), 420);
        EXPECT_EQ(stored("_Height"), 290) << "the content's height, below the bars";
    }
    {
        std::unique_ptr<WindowMenuWindow> w = rememberingWindow();
        w->Show();
        // The stored content height of 290 plus 20 of bars gives the window's 310 again.
        EXPECT_EQ(QRect(w->pos(), w->size()), QRect(150, 130, 420, 310));
        EXPECT_FALSE(w->isMaximized());
        w->MenuAction(QStringLiteral("WindowZoom"));
        ASSERT_TRUE(w->isMaximized());
        // The fallback is the opposite of the expected value, here and in the last block, so a key
        // that was not written cannot pass.
        EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("TestFrame_Maximized"), false));
        EXPECT_EQ(stored("_Left"), 150) << "the normal frame stays stored while maximised";
        EXPECT_EQ(stored("_Width"), 420);
        // Closed while maximised, so that the next window has to open that way and still know the
        // normal frame.
        w->close();
    }
    {
        // Maximised again, and Zoom returns to the normal frame.
        std::unique_ptr<WindowMenuWindow> w = rememberingWindow();
        w->Show();
        EXPECT_TRUE(w->isMaximized());
        w->MenuAction(QStringLiteral("WindowZoom"));
        EXPECT_FALSE(w->isMaximized());
        EXPECT_EQ(QRect(w->pos(), w->size()), QRect(150, 130, 420, 310));
        EXPECT_FALSE(Preferences::BooleanValue(QStringLiteral("TestFrame_Maximized"), true));
    }
}

// A second and third window of the kind opened while the first is on the screen: the first takes its stored
// frame (or the place it was given), each next one steps a title bar right and down from the one in front,
// starting again at the screen's edge where the step would leave the screen.
TEST_F(RememberedFrame, AnotherWindowOfTheKindIsCascadedFromTheOneInFront)
{
    // The step is 26 points both ways, so 150, 130 leads to 176, 156 and 202, 182. In the corner
    // case the second window would start at 1026 and, 420 wide, end at 1446, beyond the 1440 of
    // the screen. It goes to 0, 0 instead, and the third steps on from there.
    struct Case
    {
        const char *what;
        std::optional<QPoint> stored;
        QList<QPoint> places; // of the first, second and third window
    } const cases[] = {
        {"a stored place", QPoint(150, 130), {{150, 130}, {176, 156}, {202, 182}}},
        {"none stored", std::nullopt, {{8, 8}, {34, 34}, {60, 60}}}, // offscreen frames the place given (10, 10) by 2
        {"near the screen's corner", QPoint(1000, 560), {{1000, 560}, {0, 0}, {26, 26}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Windows of the previous case have stored their own places, which would otherwise count
        // as the stored frame of this one.
        Preferences::Reset();
        if (c.stored) {
            Preferences::setIntegerValue(QStringLiteral("TestFrame_Left"), c.stored->x());
            Preferences::setIntegerValue(QStringLiteral("TestFrame_Top"), c.stored->y());
            Preferences::setIntegerValue(QStringLiteral("TestFrame_Width"), 420);
            Preferences::setIntegerValue(QStringLiteral("TestFrame_Height"), 290);
        }
        // Keeps the earlier windows open while the next one is shown, since a window cascades only
        // from one on the screen. The vector ends with the case, so the next case begins with a
        // first window again.
        std::vector<std::unique_ptr<WindowMenuWindow>> windows;
        QList<QPoint> places;
        for (int i = 0; i < 3; ++i) {
            windows.push_back(rememberingWindow());
            windows.back()->Show();
            places << windows.back()->pos();
        }
        EXPECT_EQ(places, c.places);
    }
}

TEST_F(RememberedFrame, APlaceNoScreenShowsKeepsTheDefaultPlaceButTakesTheSize)
{
    // A place counts only if enough of the window would show. At -400 a window 420 wide leaves 20
    // points visible, and at 1400, 880 only a corner of 40 by 20 is left; both are refused.
    // Touching the left edge at 0 is fine.
    struct Case
    {
        QPoint stored;
        bool placed;
    } cases[] = {
        {{5000, 5000}, false}, // a screen that is gone
        {{-400, 100}, false},  // the title bar off the left edge
        {{1400, 880}, false},  // only a corner left on the screen
        {{0, 100}, true},      // on the screen's edge
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.x());
        Preferences::setIntegerValue(QStringLiteral("TestFrame_Left"), c.stored.x());
        Preferences::setIntegerValue(QStringLiteral("TestFrame_Top"), c.stored.y());
        Preferences::setIntegerValue(QStringLiteral("TestFrame_Width"), 420);
        Preferences::setIntegerValue(QStringLiteral("TestFrame_Height"), 290);
        std::unique_ptr<WindowMenuWindow> w = rememberingWindow();
        w->Show();
        // The two branches measure differently: the stored place is that of the frame, as pos()
        // gives it, while the default was given with setBounds() and is compared with geometry(),
        // which leaves the frame out.
        if (c.placed)
            EXPECT_EQ(w->pos(), c.stored);
        else
            EXPECT_EQ(w->geometry().topLeft(), QPoint(10, 10)) << "the place it was given";
        // The size is taken from the preferences in both cases, also when the place is refused.
        EXPECT_EQ(w->size(), QSize(420, 310));
    }
}

TEST_F(RememberedFrame, AManagerThatMovesAndResizesBeforeItTellsTheStateKeepsTheNormalFrame)
{
    std::unique_ptr<WindowMenuWindow> w = rememberingWindow();
    w->Show();
    w->move(150, 130);
    w->resize(420, 310);
    // Maximised the way a window manager may do it: the new frame first, filling the screen, then the state.
    const QSize bars = w->frameGeometry().size() - w->size();
    // For a moment this looks like an ordinary move and resize by the user. If it were kept as
    // such, 0, 0 and the size of the screen would replace the normal frame, and Zoom would have
    // nothing to return to. The state follows only after both steps, so the stored frame has to
    // survive them.
    w->move(0, 0);
    w->resize(QSize(1440, 900) - bars);
    ASSERT_EQ(w->frameGeometry(), QRect(0, 0, 1440, 900));
    w->setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(w->isMaximized());
    EXPECT_TRUE(Preferences::BooleanValue(QStringLiteral("TestFrame_Maximized"), false));
    EXPECT_EQ(QRect(stored("_Left"), stored("_Top"), stored("_Width"), stored("_Height")), QRect(150, 130, 420, 290));
}

// A stored frame that does not fit the screen's available area (under a top panel here) is fitted into it
// as the window opens: shrunk where it is larger, moved in where it reaches past an edge.
TEST_F(RememberedFrame, AFrameThatDoesNotFitTheScreenIsFittedIntoItAtOpen)
{
    // The panel takes the top 30 points, so the available area runs from y = 30 to 900.
    platform::setScreenSource([] { return QList<platform::ScreenInfo>{{0, 0, 1440, 900, 0, 30, 1440, 870}}; });
    // With 20 points of bars and the frame's 2 on each side, a stored 400 by 300 needs 404 by 324.
    // Its place becomes 1440 - 404 = 1036 and 900 - 324 = 576. The oversized frame shrinks to 1440
    // - 4 = 1436 and 870 - 4 = 866. At -100 only the left edge is moved in, and a frame that fits
    // is not touched.
    struct Case
    {
        const char *what;
        QRect stored; // the frame's place, the content's size
        QRect opened; // the frame's place, the window's size (the offscreen frame adds 2 points each side)
    } const cases[] = {
        {"larger than the area", {160, 159, 1600, 897}, {0, 30, 1436, 866}},
        {"past the right and bottom edges", {1200, 700, 400, 300}, {1036, 576, 400, 320}},
        {"past the left edge", {-100, 40, 400, 300}, {0, 40, 400, 320}},
        {"inside", {150, 130, 420, 290}, {150, 130, 420, 310}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Preferences::Reset();
        Preferences::setIntegerValue(QStringLiteral("TestFrame_Left"), c.stored.x());
        Preferences::setIntegerValue(QStringLiteral("TestFrame_Top"), c.stored.y());
        Preferences::setIntegerValue(QStringLiteral("TestFrame_Width"), c.stored.width());
        Preferences::setIntegerValue(QStringLiteral("TestFrame_Height"), c.stored.height());
        std::unique_ptr<WindowMenuWindow> w = rememberingWindow();
        w->Show();
        EXPECT_EQ(QRect(w->pos(), w->size()), c.opened);
        // What is stored is the fitted frame.
        EXPECT_EQ(QRect(stored("_Left"), stored("_Top"), stored("_Width"), stored("_Height") + 20), QRect(w->pos(), w->size()));
    }
}

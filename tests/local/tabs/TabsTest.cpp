// The site-settings tab strip driven as a user does: clicks, hovers, the overflow menu, help tags and drags.
#include <local/tabs/Tabs.h>

#include <platform/Desktop.h>
#include <platform/ui/MenuItem.h>

#include <QApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds a one-pixel-wide vertical gradient as a tab face. Dividing by height - 1 puts the exact
// top colour in row 0 and the exact bottom colour in the last row; a height of 1 would divide by
// zero, so it takes the top colour. From red 249 to 217 over 23 rows, row 2 is about 246 and row
// 12 about 232, which the pixel checks further down rely on.
platform::Picture column(const QColor &top, const QColor &bottom, int height = 23)
{
    platform::Picture p(1, height);
    for (int y = 0; y < height; ++y) {
        const double t = height > 1 ? double(y) / (height - 1) : 0;
        p.image().setPixel(0, y, QColor::fromRgbF(top.redF() + (bottom.redF() - top.redF()) * t,
                                                  top.greenF() + (bottom.greenF() - top.greenF()) * t,
                                                  top.blueF() + (bottom.blueF() - top.blueF()) * t).rgb());
    }
    return p;
}

platform::Picture solid(int w, int h, QRgb colour)
{
    platform::Picture p(w, h);
    p.image().fill(colour);
    return p;
}

// A strip set up as the site-settings window does: 336 × 23, tabs of 26, the gradient set, icon tabs.
struct Strip
{
    // Declared before tabs, because the strip is created as a child of this window, which also
    // deletes it.
    QWidget window;
    Tabs *tabs = new Tabs(&window);
    QStringList actions;
    std::vector<std::pair<int, int>> shownTags;
    QStringList tagTexts;
    int hidden = 0;

    // Runs the strip through its opening, so a test can use the tabs as soon as the constructor
    // returns. The callbacks are set before show(), as opening fills the strip and an event raised
    // then would be recorded too.
    explicit Strip(int count = 4, double scale = 1)
    {
        // The handler belongs to the desktop, not to this strip, and captures this; the destructor
        // has to take it away before the recording members are gone.
        platform::Desktop::setHelpTagHandler({[this](int x, int y, const QString &text) {
                                                  shownTags.emplace_back(x, y);
                                                  tagTexts << text;
                                              },
                                              [this] { ++hidden; }});
        window.resize(400, 60);
        tabs->setGeometry(0, 0, 336, 23);
        tabs->scaleFactor = [scale] { return scale; };
        tabs->showHelpTags = true;
        tabs->DontShowArrow = true;
        tabs->onOpen = [this, count] {
            tabs->TabWidth = 26;
            const platform::Picture line = solid(1, 23, qRgb(166, 166, 166));
            const platform::Picture normal = column(QColor(249, 249, 249), QColor(217, 217, 217));
            const platform::Picture pressed = column(QColor(200, 200, 200), QColor(170, 170, 170));
            tabs->MakeTabPictures(0, column(QColor(236, 236, 236), QColor(200, 200, 200)),
                                  column(QColor(236, 236, 236), QColor(200, 200, 200)), line);
            tabs->MakeTabPictures(1, normal, normal, line);
            tabs->MakeTabPictures(2, pressed, pressed, line);
            tabs->MakeTabPictures(3, pressed, pressed, line);
            tabs->TabBack = normal;
            // The names repeat every four tabs, so the recorded actions add the tab's index: tab
            // 12 is "Domain" again and shows up as "Domain12", distinct from "Domain0".
            const char *names[] = {"Domain", "Robots", "Sitemap", "Header & Footer Code"};
            for (int i = 0; i < count; ++i) {
                auto tab = std::make_shared<TabData>();
                tab->LabelAlign = 1;
                tab->AddCustomPicture(solid(16, 16, qRgb(30, 90, 200)));
                tab->AddTabOption(QStringLiteral("label"), QString::fromLatin1(names[i % 4]));
                tab->AddTabOption(QStringLiteral("Index"), i);
                tabs->AppendTab(tab);
            }
        };
        tabs->onTabAction = [this](TabData &tab) { actions << tab.GetTabOption("label").toString() + QString::number(tab.TabIndex); };
        window.show();
        // EXPECT rather than ASSERT, since a fatal assertion returns a value-less return and
        // cannot stand in a constructor. Clicks and grabs need the window exposed first.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    ~Strip() { platform::Desktop::setHelpTagHandler({}); }

    QImage shot() { return tabs->grab().toImage(); }
};

} // namespace

// With tabs of 26, the first tab starts at 1 and the following ones at multiples of 26, so tab 0
// covers x 1 to 25. The view is 336 less 20 for the overflow zone, 316; twelve tabs end at 312 and
// fit, while a thirteenth would end at 338.
TEST(Tabs, AppendingGeometryAndQueries)
{
    Strip strip(13);
    Tabs &tabs = *strip.tabs;
    EXPECT_TRUE(strip.actions.isEmpty()) << "the first tab is selected without an event";
    EXPECT_TRUE(tabs.GetTab(0)->Selected);
    EXPECT_EQ(tabs.GetTab(0)->left(), 1);
    EXPECT_EQ(tabs.GetTab(1)->left(), 26);
    EXPECT_EQ(tabs.ViewWidth(), 316);
    EXPECT_EQ(tabs.VisibleCount(), 12);
    EXPECT_EQ(tabs.IsOverTab(25), tabs.GetTab(0));
    EXPECT_EQ(tabs.IsOverTab(26), tabs.GetTab(1));
    // Tab 12 would begin at 312, but it is hidden, so the four points left before the overflow
    // zone belong to no tab.
    EXPECT_FALSE(tabs.IsOverTab(312));
    TabData foreign;
    // A tab that is not in the strip also gives index 0, so the result alone does not tell it from
    // the first tab. An option that was never set reads as -1.
    EXPECT_EQ(tabs.GetTabIndex(&foreign), 0);
    EXPECT_EQ(foreign.GetTabOption("nothing").toInt(), -1);
    // With the flag cleared directly, ActiveTabIndex() still gives 0 while ActiveTab() is null;
    // only the latter tells that nothing is selected.
    tabs.GetTab(0)->Selected = false;
    EXPECT_EQ(tabs.ActiveTabIndex(), 0);
    EXPECT_FALSE(tabs.ActiveTab());
}

TEST(Tabs, ClicksSelectAndTheOverflowMenuReachesHiddenTabs)
{
    Strip strip(13);
    Tabs &tabs = *strip.tabs;
    // x = 62 lies in tab 2, which covers 52 to 77.
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(26 * 2 + 10, 10));
    EXPECT_EQ(strip.actions, QStringList{"Sitemap2"});
    EXPECT_EQ(tabs.ActiveTabIndex(), 2);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(26 * 2 + 10, 10));
    EXPECT_EQ(strip.actions.size(), 2) << "a click on the selected tab raises the event again";
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(0, 10));
    EXPECT_EQ(strip.actions.size(), 2) << "x = 0 is outside";

    platform::ScriptedMenus user;
    // The choice must be waiting before the click, because the menu opens and is answered while
    // the click is handled. Entry 0 is tab 12, the first hidden one.
    user.choose(0);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(326, 10));
    EXPECT_EQ(user.shown(), 1);
    EXPECT_EQ(user.lastTexts().size(), 1) << "tabs 12 onward";
    EXPECT_EQ(tabs.ActiveTabIndex(), 12);
    EXPECT_EQ(strip.actions.last(), "Domain12");

    // Four tabs end at 104 and none is hidden, so a click in the overflow zone opens no menu and
    // selects nothing.
    Strip fits(4);
    platform::ScriptedMenus nobody;
    QTest::mouseClick(fits.tabs, Qt::LeftButton, {}, QPoint(326, 10));
    EXPECT_EQ(nobody.shown(), 0);
    EXPECT_TRUE(fits.actions.isEmpty());
}

TEST(Tabs, RemovalReselects)
{
    struct Case
    {
        int count, selected, removed;
        int expectSelected; // -1: none
        bool event;
    };
    // In order: removing the selected last tab selects its predecessor; removing the selected
    // first tab selects the one that slides into index 0; removing the only tab leaves no
    // selection and raises no event; removing an unselected tab leaves the selection alone.
    for (const Case &c : {Case{3, 2, 2, 1, true}, Case{3, 0, 0, 0, true}, Case{1, 0, 0, -1, false}, Case{3, 0, 1, 0, false}}) {
        Strip strip(c.count);
        Tabs &tabs = *strip.tabs;
        tabs.SelectTab(c.selected, true);
        // Drops what the selection above may have recorded, so that only the removal's events are
        // counted.
        strip.actions.clear();
        // Holding the removed tab keeps it alive, so the later comparison with LastSelectedTab is
        // against a real object and not a reused address.
        const TabPtr removed = tabs.GetTab(c.removed);
        tabs.RemoveTab(c.removed);
        EXPECT_EQ(tabs.TabCount(), c.count - 1);
        EXPECT_EQ(strip.actions.size(), c.event ? 1 : 0) << c.count << c.removed;
        if (c.expectSelected >= 0) {
            ASSERT_TRUE(tabs.ActiveTab());
            EXPECT_EQ(tabs.ActiveTab()->TabIndex, c.expectSelected);
        } else {
            EXPECT_FALSE(tabs.ActiveTab());
        }
        EXPECT_NE(tabs.LastSelectedTab, removed) << "no reference to a removed tab";
        // The tabs behind the gap must be renumbered, or their stored index would no longer match
        // their place.
        for (int i = 0; i < tabs.TabCount(); ++i)
            EXPECT_EQ(tabs.GetTab(i)->TabIndex, i);
    }
    Strip strip(4);
    // Hovering tab 1 first gives RemoveAllTabs() a hovered tab to forget as well as a selected
    // one.
    QTest::mouseMove(strip.tabs, QPoint(40, 10));
    strip.tabs->RemoveAllTabs();
    EXPECT_FALSE(strip.tabs->LastSelectedTab);
    EXPECT_FALSE(strip.tabs->LastMouseOverTab);
    EXPECT_EQ(strip.tabs->LastLeft, 0);
}

TEST(Tabs, HelpTagAfterTheDelayMovesAtOnceAndHidesOnExit)
{
    Strip strip(4);
    Tabs &tabs = *strip.tabs;
    QTest::mouseMove(&tabs, QPoint(30, 10));
    ASSERT_TRUE(tabs.helpTagTimer().isCounting());
    EXPECT_TRUE(strip.tagTexts.isEmpty());
    EXPECT_EQ(tabs.helpTagTimer().Period(), 1000);
    // Fired by hand, so the test does not wait out the 1000 ms period.
    tabs.helpTagTimer().fire();
    ASSERT_EQ(strip.tagTexts, QStringList{"Robots"});
    // The lower left corner of tab 1 in screen coordinates: the tag starts somewhat to the left of
    // it and exactly at the strip's bottom edge.
    const QPoint below = tabs.mapToGlobal(QPoint(26, 23));
    EXPECT_LT(strip.shownTags[0].first, below.x());
    EXPECT_EQ(strip.shownTags[0].second, below.y());
    QTest::mouseMove(&tabs, QPoint(60, 10));
    EXPECT_EQ(strip.tagTexts.last(), "Sitemap") << "while a tag shows, the next one comes at once";
    // Sent directly, so the exit is handled at once and does not depend on where the real pointer
    // is.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tabs, &leave);
    EXPECT_FALSE(tabs.helpTagShowing());
    EXPECT_FALSE(tabs.helpTagTimer().isCounting());
    EXPECT_GT(strip.hidden, 0);
}

TEST(Tabs, ADragHeldOverATabSelectsIt)
{
    Strip strip(4);
    Tabs &tabs = *strip.tabs;
    // Must outlive the drag event, which keeps only a pointer to it.
    QMimeData data;
    data.setText("page.html");
    // The drag comes in over tab 2 as the window system delivers it, then moves as the tracker reports.
    QDragEnterEvent enter(QPoint(60, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&tabs, &enter);
    EXPECT_TRUE(enter.isAccepted());
    // Positions go in as screen coordinates, since Dragging() takes them that way; each call must
    // report the drag as handled.
    auto move = [&](int x) { EXPECT_TRUE(tabs.Dragging(3, tabs.mapToGlobal(QPoint(x, 10)))); };
    move(62);
    ASSERT_TRUE(tabs.dragTimer().isCounting());
    move(30); // crossing onto another tab stops the count
    EXPECT_FALSE(tabs.dragTimer().isCounting());
    // Both moves stay on tab 1, so the count starts afresh for it and firing the timer selects
    // "Robots1", not the tab the drag came in over.
    move(32);
    move(33);
    tabs.dragTimer().fire();
    EXPECT_EQ(strip.actions, QStringList{"Robots1"});
    EXPECT_FALSE(tabs.Dragging(2, tabs.mapToGlobal(QPoint(30, 10)))) << "only a drag moving inside the window counts";
    // y = 40 is below the strip's height of 23.
    EXPECT_FALSE(tabs.Dragging(3, tabs.mapToGlobal(QPoint(30, 40))));
}

TEST(Tabs, PictureButtonsTakePressAndRelease)
{
    Strip strip(2);
    Tabs &tabs = *strip.tabs;
    // Data turns the icon into a button: in the other tests the icons have none, and a click on
    // one selects its tab.
    tabs.GetTab(1)->CustomPictures[0].Data = "close";
    int downs = 0;
    std::vector<int> actions;
    tabs.onMouseDownOnTabPicture = [&](TabPicture &, int) { ++downs; };
    tabs.onPictureAction = [&](int index, TabPicture &) { actions.push_back(index); };
    // The icon begins 4 points into the tab, at 30, and is 16 wide, to 45. So at + 6 = 36 is on
    // it, while at + 20 = 50 is off it but still on tab 1.
    const int at = tabs.GetTab(1)->left() + 4;
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(at + 6, 10));
    EXPECT_EQ(downs, 1);
    // The reported index is the tab's, 1, not the picture's place in the tab, which is 0.
    EXPECT_EQ(actions, std::vector<int>{1});
    EXPECT_TRUE(strip.actions.isEmpty()) << "a picture press does not select the tab";
    QTest::mousePress(&tabs, Qt::LeftButton, {}, QPoint(at + 6, 10));
    QTest::mouseRelease(&tabs, Qt::LeftButton, {}, QPoint(at + 20, 10));
    EXPECT_EQ(actions.size(), 1u) << "a release outside the picture does nothing";
}

TEST(Tabs, PaintedLookAtBothScales)
{
    Strip strip(4);
    Tabs &tabs = *strip.tabs;
    QImage image = strip.shot();
    // Tab 1 (normal): gradient face, grey line at its right edge, the icon from x 4 + its left.
    EXPECT_EQ(QColor(image.pixel(26 + 25, 12)).red(), 166);
    // The mask drops the alpha byte, leaving only the colour to compare.
    EXPECT_EQ(image.pixel(26 + 10, 12) & 0xFFFFFF, qRgb(30, 90, 200) & 0xFFFFFF);
    EXPECT_GT(QColor(image.pixel(26 + 22, 2)).red(), 240);
    // The selected tab's face is darker than a normal one.
    EXPECT_LT(QColor(image.pixel(22, 12)).red(), QColor(image.pixel(26 + 22, 12)).red());
    // The filler from 104 to 316, the overflow zone clear with the arrow hidden.
    EXPECT_GT(QColor(image.pixel(200, 2)).red(), 240);
    EXPECT_EQ(image.pixel(326, 12), tabs.palette().window().color().rgb());

    // Hover: the tab is drawn with the hovered picture, and again without it once the pointer leaves.
    QTest::mouseMove(&tabs, QPoint(26 * 2 + 20, 12));
    image = strip.shot();
    // x = 74 is right of the icon, so the bare face shows. In row 3 the normal gradient is about
    // 245 and the pressed one about 196; the bounds 210 and 240 tell them apart.
    EXPECT_LT(QColor(image.pixel(26 * 2 + 22, 3)).red(), 210);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&tabs, &leave);
    image = strip.shot();
    EXPECT_GT(QColor(image.pixel(26 * 2 + 22, 3)).red(), 240);

    // At scale 2 a 26 × 23 tab is a 52 × 46 image; a 32-pixel icon covers 16 points from 2 points in.
    Strip sharp(4, 2);
    TabData &tab = *sharp.tabs->GetTab(1);
    tab.CustomPictures[0] = TabPicture{solid(32, 32, qRgb(200, 30, 30)), {}, {}, {}};
    // The picture was replaced behind the tab's back, so it must be told to draw its image anew.
    tab.NeedsUpdate = true;
    const platform::Picture &big = tab.Image(2);
    EXPECT_EQ(big.Width(), 52);
    EXPECT_EQ(big.Height(), 46);
    // The icon covers pixels 4 to 35: both ends are checked, and pixel 3 just before it must still
    // be face.
    EXPECT_EQ(big.image().pixel(4, 23) & 0xFFFFFF, qRgb(200, 30, 30) & 0xFFFFFF);
    EXPECT_NE(big.image().pixel(3, 23) & 0xFFFFFF, qRgb(200, 30, 30) & 0xFFFFFF);
    EXPECT_EQ(big.image().pixel(35, 23) & 0xFFFFFF, qRgb(200, 30, 30) & 0xFFFFFF);
}

TEST(Tabs, CaptionsAreShortenedInTheMiddle)
{
    Strip strip(0);
    Tabs &tabs = *strip.tabs;
    // Opening made the pictures but no tabs and set a width of 26; the wider one has to be in
    // place before the tab is appended.
    tabs.TabWidth = 90;
    auto tab = std::make_shared<TabData>(QStringLiteral("Header & Footer Code of the Site"));
    tabs.AppendTab(tab);
    QStringList messages;
    TabData::setMissingPicturesHandler([&](const QString &m) { messages << m; });
    // Paints at once rather than later, so any complaint arrives while the handler is still set.
    tabs.repaint();
    TabData::setMissingPicturesHandler({});
    EXPECT_TRUE(messages.isEmpty());
    // The caption is cut in the middle to fit the tab, measured in its own bold font, at both scales.
    for (double scale : {1.0, 2.0}) {
        tab->NeedsUpdate = true;
        const QImage image = tab->Image(scale).image();
        int rightmostInk = -1;
        for (int x = 0; x < image.width(); ++x)
            for (int y = 0; y < image.height(); ++y)
                if (qRed(image.pixel(x, y)) < 120)
                    rightmostInk = std::max(rightmostInk, x);
        EXPECT_GT(rightmostInk, image.width() / 2) << scale;
        EXPECT_LT(rightmostInk, image.width() - 1) << "the caption ends inside its tab at scale " << scale;
    }
    // Never appended to a strip, so it has neither pictures nor a size; the size is given by hand,
    // and drawing it must report the missing pictures exactly once.
    TabData orphan(QStringLiteral("x"));
    orphan.TabWidth = 20;
    orphan.Height = 20;
    TabData::setMissingPicturesHandler([&](const QString &m) { messages << m; });
    orphan.Image(1);
    TabData::setMissingPicturesHandler({});
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith("Did not specify any Tab Pictures"));
}

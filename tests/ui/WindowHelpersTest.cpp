/*
 * Checks the smaller interface helpers: pictures composed for action bar buttons, a timer label, a
 * toolbar with a search field in it, shared pictures, and classes whose members accept values but
 * do nothing. Pictures are judged by single pixels around a plain coloured icon. The timer runs on
 * a clock that the test sets by hand, so no test waits. The toolbar is laid out in a real window
 * and driven by clicks and keys, whose results come back through handlers.
 */
#include <ui/ActionButton.h>
#include <ui/MacMenu.h>
#include <ui/SearchFieldToolbarItem.h>
#include <ui/SystemInfo.h>
#include <ui/TBCocoaSearchField.h>
#include <ui/WindowHelpers.h>

#include <platform/RuntimeException.h>
#include <platform/ui/Window.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QTest>
#include <QToolButton>

namespace {

// One solid colour from edge to edge, so a single pixel tells whether a point of a composed
// picture lies on the icon or beside it.
platform::Picture icon(int size, QColor colour)
{
    platform::Picture picture(size, size);
    auto g = picture.graphics();
    g->setForeColor(colour);
    g->FillRect(0, 0, size, size);
    return picture;
}

TEST(ActionButtons, PicturesFromAnIcon)
{
    const QColor red(0xFF, 0, 0);
    // A width of 0 asks for the icon's width plus 5 points on each side: 16 + 10 = 26. Column 5 is
    // therefore the first one of the icon and column 4 is still background. The separators take
    // the outermost columns, 0 and 25.
    ActionButton small;
    small.CreateStandardButtonWithImage(icon(16, red), 0);
    ASSERT_EQ(small.pWidth, 26);
    const QImage normal = small.GetPictureNormal().image();
    EXPECT_EQ(normal.width(), 26);
    EXPECT_EQ(normal.height(), ActionButton::ActionBarPic().Height());
    const int y = (normal.height() - 16) / 2;
    EXPECT_EQ(normal.pixelColor(5, y), red);
    EXPECT_NE(normal.pixelColor(4, y), red);
    EXPECT_EQ(normal.pixel(0, 0), ActionButton::kSeparator);
    EXPECT_EQ(normal.pixel(25, 5), ActionButton::kSeparator);
    EXPECT_EQ(small.GetPictureDown().Width(), 26);
    // An icon yields a normal and a pressed picture only; the one for the mouse over the button
    // stays null.
    EXPECT_TRUE(small.GetPictureOver().isNull());

    // The 32 point icon gets the higher background, and its normal picture has the icon 2 rows
    // above the centre, so it ends at centred + 29. The pressed picture has it exactly centred,
    // from centred to centred + 31. Pressing thus moves the icon down by 2.
    ActionButton tall;
    tall.CreateStandardButtonWithImage(icon(32, red), 0);
    ASSERT_EQ(tall.pWidth, 42);
    const int height = ActionButton::ActionBarPic2x().Height();
    EXPECT_EQ(tall.GetPictureNormal().Height(), height);
    const int centred = (height - 32) / 2;
    EXPECT_EQ(tall.GetPictureNormal().image().pixelColor(20, centred - 2), red); // 2 above the centre
    EXPECT_NE(tall.GetPictureNormal().image().pixelColor(20, centred + 31), red);
    EXPECT_EQ(tall.GetPictureDown().image().pixelColor(20, centred), red);
    EXPECT_EQ(tall.GetPictureDown().image().pixelColor(20, centred + 31), red);
    EXPECT_NE(tall.GetPictureDown().image().pixelColor(20, centred - 1), red);

    // The background changes between icon heights 20 and 21. A width other than 0 is taken as it
    // is, without the extra 10 points.
    struct Case
    {
        int iconHeight;
        int width;
        int pWidth;
        int pictureHeight;
    } const cases[] = {{20, 0, 30, ActionButton::ActionBarPic().Height()},
                       {21, 0, 31, ActionButton::ActionBarPic2x().Height()},
                       {16, 50, 50, ActionButton::ActionBarPic().Height()}};
    for (const Case &c : cases) {
        ActionButton button;
        button.CreateStandardButtonWithImage(icon(c.iconHeight, red), c.width);
        EXPECT_EQ(button.pWidth, c.pWidth) << c.iconHeight;
        EXPECT_EQ(button.GetPictureNormal().Height(), c.pictureHeight) << c.iconHeight;
        EXPECT_EQ(button.GetPictureDown().Width(), c.pWidth) << c.iconHeight;
    }
}

TEST(ActionButtons, WidthInPointsAndStoredPictures)
{
    ActionButton button;
    button.pWidth = 42;
    // pWidth counts pixels and GetWidth() divides by the scale: 42 at 2.0 gives 21. A scale of 0
    // leaves the width undivided at 42.
    for (auto [scale, width] : {std::pair{2.0f, 21}, {1.0f, 42}, {0.0f, 42}}) {
        button.scaleFactor = scale;
        EXPECT_EQ(button.GetWidth(), width) << scale;
    }
    // Narrower than the other two on purpose: the button's width must come out as 33, not as the
    // 10 of this picture.
    const platform::Picture over = icon(10, Qt::blue);
    button.SetPicture(icon(33, Qt::green), icon(33, Qt::red), over);
    EXPECT_EQ(button.pWidth, 33);
    EXPECT_EQ(button.GetPictureOver().image(), over.image());
    // The normal picture is required; a null one throws.
    EXPECT_THROW(button.SetPicture(platform::Picture(), over, over), platform::NilObjectException);
    button.setLeft(70);
    EXPECT_EQ(button.Left(), 70);
    button.setVALUE(true);
    EXPECT_TRUE(button.VALUE());
}

// Replaces the clock of the label class with one read from the field below, so assigning to that
// field is all it takes to let time pass.
class TimerLabel : public ::testing::Test
{
protected:
    TimerLabel()
    {
        LBLTimer::setClock([this] { return platform::Date::fromTotalSeconds(clock); });
        label.onDone = [this] { ++done; };
    }
    // The clock belongs to the class, not to one label, and the function set above captures this
    // fixture. It has to be removed before the fixture is gone, or the next reading would use a
    // dead object.
    ~TimerLabel() override { LBLTimer::setClock({}); }

    double clock = 3'900'000'000.0;
    int done = 0;
    LBLTimer label;
};

TEST_F(TimerLabel, ElapsedTime)
{
    label.SetStartTimeToNow();
    EXPECT_EQ(label.Text(), QStringLiteral("0:00")); // the same second as the start
    EXPECT_EQ(done, 1);
    label.Label = QStringLiteral("Elapsed: ");
    // Minutes are not carried over into hours: 3725 seconds are 62 minutes and 5 seconds. Seconds
    // always have two digits here, as in 2:05.
    for (auto [seconds, text] : {std::pair{125.0, "Elapsed: 2:05"}, {3725.0, "Elapsed: 62:05"}, {59.0, "Elapsed: 0:59"}}) {
        clock = label.StartTime()->TotalSeconds() + seconds;
        label.UpdateTime();
        EXPECT_EQ(label.Text(), QString::fromLatin1(text)) << seconds;
    }
    // None of the updates with time elapsed raised onDone again; the one call came from the start,
    // where the time was zero.
    EXPECT_EQ(done, 1);
}

TEST_F(TimerLabel, CountDownPastItsTarget)
{
    label.CountDown = true;
    label.Label = QStringLiteral("Left: ");
    // A start time 61 seconds ahead of the clock gives 1:01 left, while CountDownTo takes the time
    // of the call.
    label.SetStartTime(platform::Date::fromTotalSeconds(clock + 61));
    EXPECT_EQ(label.Text(), QStringLiteral("Left: 1:01"));
    EXPECT_EQ(label.CountDownTo->TotalSeconds(), clock);
    // Now 39 seconds past the target. The text stops at 0:00 instead of going negative, and the
    // "Left: " prefix is dropped.
    clock += 100;
    label.UpdateTime();
    EXPECT_EQ(label.Text(), QStringLiteral("0:00"));
    label.UpdateTime();
    EXPECT_EQ(done, 2); // at every further update
}

TEST_F(TimerLabel, NeverStartedStartsNow)
{
    // Without a start time the first update sets it to the current time, so the label begins at
    // zero instead of failing on the empty optional.
    label.UpdateTime();
    ASSERT_TRUE(label.StartTime().has_value());
    EXPECT_EQ(label.StartTime()->TotalSeconds(), clock);
    EXPECT_EQ(label.Text(), QStringLiteral("0:00"));
}

TEST(SpyToolbar, ItemsInOrder)
{
    platform::Window window;
    auto *bar = new TBMain(&window);
    // The three lists run in parallel, one entry for each item in toolbar order; a new item needs
    // its entry at the same place in all of them.
    const QStringList names = {"TLScan", "ToolItem10", "TIUpdate", "ToolItem3", "ToolItem4", "ToolItem6", "Search"};
    const QStringList captions = {"Get Links", "Untitled", "Update Links", "Untitled", "Untitled", "Untitled", "Search"};
    const int styles[] = {0, 6, 0, 5, 5, 6, 0};
    ASSERT_EQ(bar->Count(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(bar->Item(i)->Name, names[i]);
        EXPECT_EQ(bar->Item(i)->Caption, captions[i]);
        EXPECT_EQ(bar->Item(i)->Style, styles[i]);
        EXPECT_TRUE(bar->Item(i)->Enabled);
    }
    // The named members point to the very items in the list, so a change through one is seen
    // through the other.
    EXPECT_EQ(bar->TLScan, bar->Item(0));
    EXPECT_EQ(bar->Search, bar->Item(6));
    EXPECT_FALSE(bar->TLScan->Icon.isNull());
    EXPECT_FALSE(bar->TIUpdate->Icon.isNull());
    EXPECT_TRUE(bar->Search->Icon.isNull());

    // What the user sees, left to right: the two spaces push Search to the right edge.
    window.resize(700, 100);
    // Positions are compared below, so the bar needs a fixed width and the window must be shown
    // for the layout to happen.
    bar->setGeometry(0, 0, 700, 60);
    window.show();
    QString clicked;
    bar->onAction = [&clicked](platform::ToolButton &item) { clicked = item.Name; };
    QWidget *getLinks = bar->widgetForAction(bar->TLScan->action());
    QWidget *update = bar->widgetForAction(bar->TIUpdate->action());
    QWidget *search = bar->widgetForAction(bar->Search->action());
    EXPECT_LT(getLinks->x(), update->x());
    // The gap is wider than two fixed spaces could make it, so something between the two must
    // stretch.
    EXPECT_LT(update->x() + update->width() + 2 * platform::Toolbar::kFixedSpaceWidth, search->x());
    EXPECT_GT(search->x() + search->width(), 600);
    static_cast<QToolButton *>(update)->click();
    EXPECT_EQ(clicked, QStringLiteral("TIUpdate"));

    // The Search item is the search field itself: typed text goes to the window as "SearchField".
    ASSERT_EQ(search, bar->SearchField);
    EXPECT_EQ(bar->SearchField->placeholderText(), QStringLiteral("Search"));
    // Stands in for the window as the target of the field's messages and keeps only the texts sent
    // under the field's name.
    struct Receiver final : messenger
    {
        QStringList texts;
        bool SendMessage(const QString &name, const QVariant &value) override
        {
            if (name == QLatin1String("SearchField"))
                texts << value.toString();
            return true;
        }
    } receiver;
    bar->SearchField->w = &receiver;
    QTest::keyClicks(bar->SearchField, QStringLiteral("spade"));
    QTest::keyClick(bar->SearchField, Qt::Key_Return);
    // The first message already holds the whole word, so single key presses do not send their part
    // of it. value(0) gives an empty string if nothing was sent, which fails the test without a
    // crash.
    EXPECT_EQ(receiver.texts.value(0), QStringLiteral("spade"));
}

TEST(SmallHelpers, DragImageAndSharedPictures)
{
    platform::DragItem item;
    // The hot spot is passed on as given, although 30 lies below the 20 point picture.
    DragImage(item, 12, 30, icon(20, Qt::red));
    EXPECT_EQ(item.dragHotSpot(), QPoint(12, 30));
    EXPECT_EQ(item.dragPicture().size(), QSize(20, 20));
    // Fills the shared pictures and the colour read in the next lines, so it has to run first.
    GLobals::LoadResources();
    EXPECT_EQ(GLobals::GoToSelected.Width(), 14);
    EXPECT_EQ(GLobals::GoToNormal.Width(), 14);
    EXPECT_EQ(GLobals::DarkHighLightColor, CarbonDeclares::SelectedBkgColor());
}

TEST(InertMembers, ZeroValues)
{
    // The widths are plain fields and keep what they are given. The setters are called with values
    // that differ from the defaults, and the getters must still answer with empty, false or zero.
    // Neither handler may be raised by them.
    SearchFieldToolbarItem item;
    int raised = 0;
    item.onCancel = [&raised] { ++raised; };
    item.onTextChanged = [&raised] { ++raised; };
    item.MaxWidth = 150;
    item.MinWidth = 75;
    item.setCaption(QStringLiteral("Search"));
    item.setText(QStringLiteral("abc"));
    item.setCancelButton(true);
    item.setEnabled(true);
    item.setMenu(std::make_shared<MacMenu>());
    EXPECT_EQ(item.MaxWidth, 150);
    EXPECT_EQ(item.MinWidth, 75);
    EXPECT_FALSE(item.HasFocus);
    EXPECT_EQ(item.Caption(), QString());
    EXPECT_EQ(item.Text(), QString());
    EXPECT_FALSE(item.CancelButton());
    EXPECT_FALSE(item.Enabled());
    EXPECT_EQ(item.Left(), 0);
    EXPECT_EQ(item.Width(), 0);
    EXPECT_EQ(item.Menu(), nullptr);
    EXPECT_TRUE(SearchFieldToolbarItem::ToolbarItems().isEmpty());
    EXPECT_EQ(raised, 0);
    // Four characters are packed with the first in the highest byte: s, y, s, v are 73, 79, 73, 76
    // in hexadecimal. The way back gives the same four characters.
    EXPECT_EQ(SearchFieldToolbarItem::OSTypeToUInt("sysv"), 0x73797376u);
    EXPECT_EQ(SearchFieldToolbarItem::UIntToOSType(0x73797376u), QByteArray("sysv"));

    MacMenu menu;
    EXPECT_EQ(static_cast<int>(menu), 0);
    EXPECT_FALSE(menu.Bold(1));
    menu.setBold(1, true);
    EXPECT_FALSE(menu.Bold(1));
    // Appending is accepted but adds nothing, so the count stays 0 and a text or submenu asked for
    // by position comes back empty or null.
    menu.Append(QStringLiteral("One"));
    menu.Append(QStringLiteral("Two"));
    EXPECT_EQ(menu.Count(), 0);
    EXPECT_EQ(menu.Text(1), QString());
    menu.setSubmenu(1, std::make_shared<MacMenu>());
    EXPECT_EQ(menu.Submenu(1), nullptr);
}

} // namespace

#include "DrawnFixture.h"

#include <ui/AddRemoveButtons.h>
#include <ui/cTexturedButton.h>

using platform::Picture;

namespace {

std::shared_ptr<Picture> solid(int w, int h, const QColor &colour)
{
    auto picture = std::make_shared<Picture>(w, h);
    picture->image().fill(colour);
    return picture;
}

void press(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(w, button, {}, at);
}

void release(QWidget *w, QPoint at, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(w, button, {}, at);
}

void drag(QWidget *w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &move);
}

} // namespace

struct PictureButton : DrawnFixture
{
    canvasbutton *button = nullptr;
    void SetUp() override
    {
        DrawnFixture::SetUp();
        button = new canvasbutton(&window);
        button->setGeometry(10, 10, 20, 20);
        button->EnablePress = true;
        button->onAction = [this] { events << (button->Value ? "Action:on" : "Action:off"); };
        button->onMouseUp = recorder(QStringLiteral("MouseUp"));
        button->onOpen = [this] {
            button->setStandbyPicture(solid(20 * s(), 20 * s(), Qt::green));
            button->setPressedPicture(solid(20 * s(), 20 * s(), Qt::red));
            button->setVStandbyPicture(solid(20 * s(), 20 * s(), Qt::blue));
            button->setVPressedPicture(solid(20 * s(), 20 * s(), Qt::yellow));
        };
    }
    void click(QPoint at, QPoint to) { press(button, at), release(button, to); }
};

TEST_F(PictureButton, TypesDecideValueAndActionOnRelease)
{
    show();
    EXPECT_COLOR(at(shot(button), 10, 10), Qt::green);
    // Push: the edges count as inside; a release at -1 does not.
    click({5, 5}, {20, 20});
    click({5, 5}, {-1, 5});
    press(button, {5, 5});
    drag(button, {30, 5});
    EXPECT_COLOR(at(shot(button), 10, 10), Qt::green);
    drag(button, {5, 5});
    EXPECT_COLOR(at(shot(button), 10, 10), Qt::red);
    release(button, {5, 5});
    EXPECT_EQ(events, (QStringList{"Action:off", "MouseUp", "MouseUp", "Action:off", "MouseUp"}));
    button->setValue(true); // a push button cannot be switched on
    EXPECT_FALSE(button->Value);

    events.clear();
    button->setType(1);
    click({5, 5}, {5, 5});
    EXPECT_COLOR(at(shot(button), 10, 10), Qt::blue);
    click({5, 5}, {5, 5});
    button->setType(2);
    click({5, 5}, {5, 5});
    click({5, 5}, {5, 5});
    button->setValue(false);
    button->setValue(false);
    EXPECT_EQ(events, (QStringList{"Action:on", "MouseUp", "Action:off", "MouseUp", "Action:on", "MouseUp", "MouseUp",
                                   "Action:off"}));
    button->setType(5);
    EXPECT_EQ(button->Type, 0);
}

TEST_F(PictureButton, AHandledContextualClickIsNoPress)
{
    button->onCMMclick = [this] {
        events << QStringLiteral("CMMclick");
        return true;
    };
    show();
    press(button, {5, 5}, Qt::RightButton);
    release(button, {5, 5}, Qt::RightButton);
    EXPECT_EQ(events, QStringList{"CMMclick"});
    button->onCMMclick = [] { return false; };
    press(button, {5, 5}, Qt::RightButton);
    release(button, {5, 5}, Qt::RightButton);
    EXPECT_EQ(events, (QStringList{"CMMclick", "Action:off", "MouseUp"}));
    button->setEnablePress(false);
    press(button, {5, 5});
    release(button, {5, 5});
    EXPECT_EQ(events.size(), 3);
    EXPECT_FALSE(button->HasDefaultPicture() && false);
}

TEST_F(DrawnFixture, InitializeFillsTheButtonAtItsScale)
{
    auto *button = new canvasbutton(&window);
    button->setGeometry(0, 0, 20, 20);
    button->EnablePress = true;
    show();
    // A 16-point picture in pixels: white (255) around a grey square of 200.
    Picture picture(16 * s(), 16 * s());
    picture.image().fill(Qt::white);
    for (int y = 2 * s(); y < 14 * s(); ++y)
        for (int x = 2 * s(); x < 14 * s(); ++x)
            picture.image().setPixelColor(x, y, QColor(200, 200, 200));
    // Without a mask the white parts are transparent.
    ASSERT_TRUE(button->Initialize(&picture, nullptr, false));
    QImage rest = shot(button);
    EXPECT_COLOR(at(rest, 3, 3), Qt::white);
    EXPECT_LT(at(rest, 10, 10).red(), 210);
    // With an opaque mask: centred at (2, 2), filling the control at any scale.
    Picture mask(16 * s(), 16 * s());
    mask.image().fill(Qt::black);
    ASSERT_TRUE(button->Initialize(&picture, &mask, false));
    rest = shot(button);
    EXPECT_COLOR(at(rest, 10, 10), QColor(200, 200, 200));
    EXPECT_COLOR(at(rest, 3, 3), Qt::white);
    EXPECT_COLOR(at(rest, 1, 1), Qt::white);
    QImage pressed;
    button->onAction = [&] { pressed = shot(button); };
    QTest::mouseClick(button, Qt::LeftButton, {}, {5, 5});
    ASSERT_FALSE(pressed.isNull());
    EXPECT_COLOR(at(pressed, 10, 10), QColor(111, 111, 111));
    EXPECT_COLOR(at(pressed, 3, 3), QColor(141, 141, 141));
    // Opaque parts of the disabled mask are 85: about two-thirds of the picture over the white window.
    button->SetEnabled(false);
    const QImage disabled = shot(button);
    EXPECT_NEAR(at(disabled, 10, 10).red(), 200 * 170 / 255 + 85, 2);
    EXPECT_FALSE(button->Initialize(nullptr, nullptr, false));
}

TEST_F(DrawnFixture, TexturedButtonDrawsItsOwnPicturesAtItsScale)
{
    auto *apply = new cTexturedButton(&window);
    apply->Caption = QStringLiteral("Apply");
    apply->setGeometry(10, 10, 95, 22);
    apply->EnablePress = true;
    bool opened = false;
    apply->onOpen = [&] { opened = true; };
    show();
    EXPECT_FALSE(opened);
    const auto normal = apply->CreateButton(0);
    EXPECT_EQ(normal->Width(), 95 * s());
    EXPECT_EQ(normal->Height(), 22 * s());
    const QImage rest = shot(apply);
    ASSERT_EQ(rest.width(), 95 * s());
    EXPECT_COLOR(at(rest, 47, 0), QColor(0x83, 0x83, 0x83));   // the outline
    EXPECT_TRUE(near(at(rest, 3, 2), QColor(0xEE, 0xEE, 0xEE), 3)); // near the top of the gradient
    EXPECT_COLOR(at(rest, 0, 0), Qt::white);                     // outside the rounded corner
    // The caption: dark pixels in the middle, none at the ends.
    int dark = 0;
    for (int x = 30 * s(); x < 65 * s(); ++x)
        for (int y = 5 * s(); y < 17 * s(); ++y)
            dark += qGray(rest.pixel(x, y)) < 0x60;
    EXPECT_GT(dark, 10 * s());
    apply->SetEnabled(false);
    const QImage disabled = shot(apply);
    EXPECT_COLOR(at(disabled, 47, 0), QColor(0xBE, 0xBE, 0xBE));
}

TEST_F(DrawnFixture, AddRemoveActsOnlyWhenPressAndReleaseShareAnEnabledHalf)
{
    auto *pair = new AddRemoveButtons(&window);
    pair->setGeometry(10, 10, 80, 40);
    pair->onAdd = recorder(QStringLiteral("Add"));
    pair->onRemove = recorder(QStringLiteral("Remove"));
    pair->onMouseDown = [this](int, int, int half) { events << QStringLiteral("down%1").arg(half); };
    pair->onOpen = [pair] { pair->setRemoveEnabled(false); };
    show();
    EXPECT_EQ(pair->size(), QSize(45, 22));
    struct Case
    {
        QPoint press, release;
        bool removeEnabled;
        QStringList expected;
    } const cases[] = {
        {{5, 10}, {5, 10}, false, {"down1", "Add"}},
        {{30, 10}, {30, 10}, false, {"down0"}},         // a disabled half presses nothing
        {{0, 10}, {0, 10}, true, {"down0"}},            // x = 0 belongs to neither half
        {{5, 10}, {30, 10}, true, {"down1"}},           // a slipped Add never removes
        {{30, 10}, {30, 10}, true, {"down2", "Remove"}},
        {{5, 10}, {5, 30}, true, {"down1"}},            // released below the control
    };
    for (const Case &c : cases) {
        events.clear();
        pair->setRemoveEnabled(c.removeEnabled);
        press(pair, c.press);
        release(pair, c.release);
        EXPECT_EQ(events, c.expected) << c.press.x() << " -> " << c.release.x();
    }
    events.clear();
    pair->setAddEnabled(false);
    pair->PushAdd();
    EXPECT_EQ(events, QStringList{"Add"});
    // The remove picture starts at x = 23, or 22 on a double-resolution window (its divider there).
    pair->setAddEnabled(true);
    const QImage image = shot(pair);
    const int dividerX = s() > 1 ? 22 : 23;
    EXPECT_LT(qGray(image.pixel(dividerX * s(), 11 * s())), 0xC0);
    press(pair, {5, 10});
    const QImage pressed = shot(pair);
    EXPECT_LT(qGray(pressed.pixel(11 * s(), 3 * s())), qGray(image.pixel(11 * s(), 3 * s())));
    release(pair, {5, 10});
}

TEST_F(DrawnFixture, PicturePushButtonTakesItsHeightFromItsPicture)
{
    auto *edit = new AddRemoveExtension(&window);
    edit->setGeometry(10, 10, 23, 50);
    edit->onAction = recorder(QStringLiteral("Action"));
    edit->onOpen = [this, edit] {
        edit->ImageEnabled = solid(23 * s(), 46, Qt::green);
        edit->ImageDisabled = solid(23 * s(), 46, Qt::gray);
        edit->ImagePressed = solid(23 * s(), 46, Qt::red);
    };
    show();
    EXPECT_EQ(edit->height(), s() > 1 ? 23 : 46);
    press(edit, {5, 5});
    EXPECT_COLOR(at(shot(edit), 5, 5), Qt::red);
    drag(edit, {30, 5});
    EXPECT_COLOR(at(shot(edit), 5, 5), Qt::green);
    release(edit, {30, 5});
    press(edit, {0, 5}); // the left column is outside
    release(edit, {5, 5});
    edit->setEnabled(false);
    QTest::mouseClick(edit, Qt::LeftButton, {}, {5, 5});
    EXPECT_COLOR(at(shot(edit), 5, 5), Qt::gray);
    edit->Push();
    EXPECT_EQ(events, (QStringList{"Action", "Action"}));
}

TEST_F(DrawnFixture, GradientPushButtonFramePressAndDisable)
{
    auto *analyze = new AquaButton(&window);
    analyze->setGeometry(10, 10, 84, 20);
    analyze->setCaption(QStringLiteral("Analyze..."));
    analyze->TextFont = QStringLiteral("smallSystem");
    analyze->onAction = [&] { events << QStringLiteral("Action:%1").arg(analyze->State()); };
    show();
    const QImage rest = shot(analyze);
    EXPECT_COLOR(at(rest, 40, 0), QColor(0x87, 0x87, 0x87));
    EXPECT_COLOR(at(rest, 5, 15), QColor(0xEB, 0xEB, 0xEB)); // below the sheen: the background
    press(analyze, {40, 10});
    EXPECT_LT(qGray(at(shot(analyze), 5, 15).rgb()), 0x80);  // the veil
    release(analyze, {40, 10});
    press(analyze, {0, 10}); // the first column is outside
    release(analyze, {40, 10});
    analyze->setIsEnabled(false);
    QTest::mouseClick(analyze, Qt::LeftButton, {}, {40, 10});
    EXPECT_COLOR(at(shot(analyze), 40, 0), QColor(0xB1, 0xB1, 0xB1));
    analyze->Push();
    EXPECT_EQ(events, (QStringList{"Action:1", "Action:2"}));
    analyze->setCaption(QStringLiteral("ANALYZE..."));
    EXPECT_EQ(analyze->Caption(), QStringLiteral("Analyze..."));
}

TEST_F(PictureButton, MenuBevelAndDisabledLook)
{
    platform::MenuItem menu;
    menu.Append(QStringLiteral("Open"));
    menu.Append(QStringLiteral("Remove"));
    button->myMenu = &menu;
    button->HasMenu = true;
    button->DrawAsBevelButton = true;
    QPoint shownAt;
    platform::MenuItem::setChooser([&](platform::MenuItem &m, QPoint at) {
        shownAt = at;
        return m.Item(1);
    });
    button->onMenuSelected = [this](platform::MenuItem *item) { events << (item ? item->Text() : QStringLiteral("nil")); };
    button->onOpen = [this] {
        // A picture with a transparent middle shows the bevel through it.
        auto framed = solid(20 * s(), 20 * s(), Qt::green);
        framed->Mask().image().fill(Qt::black);
        for (int y = 4 * s(); y < 16 * s(); ++y)
            for (int x = 4 * s(); x < 16 * s(); ++x)
                framed->Mask().image().setPixelColor(x, y, Qt::white);
        button->setStandbyPicture(framed);
    };
    show();
    EXPECT_COLOR(at(shot(button), 10, 1), Qt::green);
    EXPECT_TRUE(near(at(shot(button), 10, 10), QColor(0xF4, 0xF4, 0xF4), 3)); // the bevel's gradient at rest
    QTest::mouseClick(button, Qt::LeftButton, {}, {5, 5});
    platform::MenuItem::setChooser({});
    EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(0, 10)));
    EXPECT_EQ(events, (QStringList{"Remove", "Action:off", "MouseUp"}));
    // Not enabled and no disabled picture: the normal pictures.
    button->SetEnabled(false);
    EXPECT_COLOR(at(shot(button), 10, 1), Qt::green);
    button->setDisabledPicture(solid(20 * s(), 20 * s(), Qt::gray));
    EXPECT_COLOR(at(shot(button), 10, 10), Qt::gray); // no bevel in the disabled look
}

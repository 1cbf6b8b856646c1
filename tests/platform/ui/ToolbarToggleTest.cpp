// Toggle items of a window's toolbar: a click flips the pressed state before Action sees the item, and the
// owner's setPushed shows on the item at once.
#include <platform/ui/Toolbar.h>

#include <QAction>
#include <QTest>

#include <gtest/gtest.h>

TEST(ToolbarToggle, AClickFlipsThePressedStateBeforeAction)
{
    QWidget window;
    auto *bar = new platform::Toolbar(&window);
    auto toggle = std::make_unique<platform::ToolButton>();
    toggle->Name = QStringLiteral("TBGeneral");
    toggle->Style = platform::ToolButton::StyleToggleButton;
    // Set before Append, so the isChecked test below shows that the starting state is carried over
    // to the item's QAction.
    toggle->Pushed = true;
    platform::ToolButton &item = bar->Append(std::move(toggle));
    auto push = std::make_unique<platform::ToolButton>();
    push->Name = QStringLiteral("TBOther");
    platform::ToolButton &plain = bar->Append(std::move(push));
    QList<bool> seen;
    // Pushed is recorded as it stands during the call. The item starts pressed, so two clicks must
    // give false, then true; a flip made after the call would give true, then false.
    bar->onAction = [&seen](platform::ToolButton &clicked) { seen << clicked.Pushed; };
    window.show();

    EXPECT_TRUE(item.action()->isCheckable());
    EXPECT_TRUE(item.action()->isChecked());
    EXPECT_FALSE(plain.action()->isCheckable());
    QWidget *button = bar->widgetForAction(item.action());
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_FALSE(item.Pushed);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_TRUE(item.Pushed);
    // Compared before the push button is clicked, since that click goes through the same handler
    // and would add a third entry.
    EXPECT_EQ(seen, (QList<bool>{false, true}));

    item.setPushed(false);
    EXPECT_FALSE(item.action()->isChecked());
    QWidget *other = bar->widgetForAction(plain.action());
    // A push item's action is not checkable, so the click leaves both Pushed and the checked state
    // false.
    QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
    EXPECT_FALSE(plain.Pushed) << "a push button keeps no state";
    EXPECT_FALSE(plain.action()->isChecked());
}

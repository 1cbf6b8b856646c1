#include "DrawnFixture.h"

#include <ui/EnhancedControls.h>
#include <ui/TigerButton.h>

#include <platform/Fonts.h>
#include <platform/RuntimeException.h>
#include <platform/ui/MenuItem.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QSignalSpy>

struct Tiger : DrawnFixture
{
    TigerButton *button = nullptr;
    void SetUp() override
    {
        DrawnFixture::SetUp();
        button = new TigerButton(&window);
        button->setGeometry(10, 10, 178, 22);
        button->HasMenu = true;
        button->AlignCaption = 2;
        button->text = QStringLiteral("Select Keyword");
        button->onChange = [this] { events << QStringLiteral("Change:%1:%2").arg(button->ListIndex()).arg(button->text); };
        button->onUserChange = recorder(QStringLiteral("UserChange"));
        button->onAction = recorder(QStringLiteral("Action"));
        for (const char *engine : {"Google", "Bing", "Yahoo"})
            button->AddRow(QString::fromLatin1(engine));
    }
};

TEST_F(Tiger, SelectionEventsFromCode)
{
    show();
    EXPECT_EQ(button->height(), 18);
    button->setListIndex(1);
    button->setListIndex(1); // the same index again raises Change
    button->setListIndex(-1); // no selection; the caption stays
    EXPECT_EQ(events, (QStringList{"Change:1:Bing", "Change:1:Bing", "Change:-1:Bing"}));
    events.clear();
    button->SetTo(QStringLiteral("yahoo"));
    button->SetTo(QStringLiteral("Ask"));          // no row: shown, selection kept, no event
    button->SetTo(QString());
    button->SetListIndex(0, false);
    EXPECT_EQ(events, QStringList{"Change:2:Yahoo"});
    EXPECT_EQ(button->text, QStringLiteral("Google"));
    EXPECT_EQ(button->GetRowByText(QStringLiteral("bing")), 1);
    EXPECT_EQ(button->GetRowByText(QStringLiteral("Ask")), 0);

    // A row inserted before the selected one: ListIndex keeps naming it.
    button->setListIndex(1);
    button->InsertRow(0, QStringLiteral("DuckDuckGo"));
    EXPECT_EQ(button->ListIndex(), 2);
    EXPECT_EQ(button->List(button->ListIndex()), QStringLiteral("Bing"));
    button->InsertRow(99, QStringLiteral("Ask"));
    EXPECT_EQ(button->List(4), QStringLiteral("Ask"));
    EXPECT_EQ(button->lastIndex, 99);
    button->AddRow(QStringLiteral("Baidu"), QVariant(qint64(12345)));
    EXPECT_EQ(button->RowTag(5).typeId(), QMetaType::QString);
    EXPECT_EQ(button->RowTag(5).toString(), QStringLiteral("12345"));
    EXPECT_FALSE(button->RowTag(6).isValid());
    EXPECT_THROW(button->List(6), platform::OutOfBoundsException);
    EXPECT_THROW(button->setListIndex(6), platform::OutOfBoundsException);
    EXPECT_THROW(button->SetListIndex(-2, true), platform::OutOfBoundsException);

    events.clear();
    button->RemoveRow(3);
    EXPECT_EQ(events, QStringList{"Change:0:DuckDuckGo"});
    button->DeleteAllRows();
    EXPECT_EQ(button->ListIndex(), -1);
    EXPECT_EQ(button->text, QString());
    button->AddRow(QStringLiteral("Only"));
    button->setListIndex(0);
    events.clear();
    button->RemoveRow(0); // the only row: nothing is selected, Change still raised
    EXPECT_EQ(events, QStringList{"Change:-1:Only"});
}

TEST_F(Tiger, MenuChoicesAndPushButtonClicks)
{
    button->setListIndex(0);
    show();
    events.clear();
    QPoint shownAt;
    QStringList checks;
    platform::MenuItem::setChooser([&](platform::MenuItem &menu, QPoint at) -> platform::MenuItem * {
        shownAt = at;
        checks.clear();
        for (int i = 0; i < menu.Count(); ++i)
            checks << (menu.Item(i)->Checked() ? "x" : "-");
        return menu.Item(2);
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, {50, 8});
    EXPECT_EQ(shownAt, button->mapToGlobal(QPoint(1, 1)));
    EXPECT_EQ(checks, (QStringList{"x", "-", "-"}));
    EXPECT_EQ(events, (QStringList{"UserChange", "Change:2:Yahoo"}));
    events.clear();
    button->text = QStringLiteral("Other");
    QTest::mouseClick(button, Qt::LeftButton, {}, {50, 8}); // the selected row again: only its text comes back
    EXPECT_EQ(button->text, QStringLiteral("Yahoo"));
    platform::MenuItem::setChooser([](platform::MenuItem &, QPoint) -> platform::MenuItem * { return nullptr; });
    QTest::mouseClick(button, Qt::LeftButton, {}, {50, 8});
    EXPECT_TRUE(events.isEmpty());
    EXPECT_FALSE(button->Value()); // the menu took the release: the pressed look ends with it
    platform::MenuItem::setChooser({});

    button->HasMenu = false;
    QTest::mouseClick(button, Qt::LeftButton, {}, {50, 8});
    QTest::mousePress(button, Qt::LeftButton, {}, {50, 8});
    QTest::mouseRelease(button, Qt::LeftButton, {}, {178, 8}); // width - 1 is the last point inside
    EXPECT_EQ(events, QStringList{"Action"});
}

TEST_F(Tiger, PicturesAndMiddleShortenedCaption)
{
    QString caption = QStringLiteral("Keyword");
    QFont font = platform::Font(QStringLiteral("SmallSystem"));
    while (QFontMetricsF(font).horizontalAdvance(caption) < 200)
        caption += QStringLiteral(" keyword");
    button->text = caption;
    show();
    ASSERT_EQ(button->pictures().size(), 3u);
    EXPECT_EQ(button->pictures()[0].Width(), 178 * s());
    EXPECT_EQ(button->pictures()[0].Height(), 16 * s());
    const QImage image = shot(button);
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 3 * s(); y < 13 * s(); ++y)
            if (qGray(image.pixel(x, y)) < 0x70 && x < (178 - 20) * s()) {
                if (first < 0)
                    first = x;
                last = x;
            }
    ASSERT_GE(first, 0);
    EXPECT_LT(last - first, 156 * s());
    // The arrow at the right end: dark pixels near (W - 15, 9).
    EXPECT_LT(qGray(image.pixel((178 - 15) * s(), 8 * s())), 0x90);
    button->setEnabled(false);
    const QImage disabled = shot(button);
    EXPECT_COLOR(at(disabled, 89, 0), QColor(0xBE, 0xBE, 0xBE));
}

TEST_F(DrawnFixture, EnhancedPopupTellsTheUsersChoiceFromCode)
{
    auto *popup = new EnhancedPopup(&window);
    popup->setGeometry(10, 10, 160, 24);
    popup->AddRow(QStringLiteral("English"), QStringLiteral("en"));
    popup->AddRow(QStringLiteral("German"), qint64(7));
    popup->AddRow(QStringLiteral("French"));
    popup->onChange = [&] { events << QStringLiteral("Change:%1:%2").arg(popup->ListIndex()).arg(popup->LastSelectedIndex); };
    popup->onUserSelected = recorder(QStringLiteral("UserSelected"));
    popup->onMouseDown = [&](int, int) {
        events << QStringLiteral("MouseDown");
        return false;
    };
    show();
    events.clear();
    popup->setListIndex(1);
    popup->SelectText(QStringLiteral("FRENCH"));
    popup->SelectText(QStringLiteral("Dutch"));
    popup->SelectRowTagInt64(7);
    popup->SelectRowTag(QString()); // the first row without a tag
    popup->SelectRowTagVariant(QVariant(QStringLiteral("en")));
    EXPECT_EQ(events, (QStringList{"Change:1:0", "Change:2:1", "Change:1:2", "Change:2:1", "Change:0:2"}));

    // The user opens the menu and picks a row.
    events.clear();
    // The press opens the menu, which takes the release.
    QTest::mousePress(popup, Qt::LeftButton, {}, {20, 12});
    QAbstractItemView *view = popup->view();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    // The menu ignores a release right after it opened (a click's own): the user picks with the keys.
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(events, (QStringList{"MouseDown", "UserSelected", "Change:2:0"}));
    EXPECT_EQ(popup->LastSelectedIndex, 2);

    // Opened and dismissed: the press ends with the menu, so a later change by code is not the user's.
    events.clear();
    QTest::mousePress(popup, Qt::LeftButton, {}, {20, 12});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(view->window()));
    EXPECT_TRUE(popup->UserMouseDown);
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(popup->UserMouseDown);
    popup->setListIndex(0);
    EXPECT_EQ(events, (QStringList{"MouseDown", "Change:0:2"}));
}

TEST_F(DrawnFixture, EnhancedCheckboxSetsItsValueWithoutAction)
{
    auto *box = new EnhancedCheckbox(QStringLiteral("Add Footer"), &window);
    box->setGeometry(10, 10, 160, 24);
    box->onAction = [&] { events << QStringLiteral("Action:%1").arg(box->Value()); };
    show();
    box->SetValueNoAction(true);
    EXPECT_TRUE(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton, {}, {8, 12});
    box->DontFireAction = true;
    box->setValue(true);
    box->SetValueNoAction(false);
    EXPECT_FALSE(box->DontFireAction);
    box->setValue(true);
    EXPECT_EQ(events, (QStringList{"Action:0", "Action:1"}));
}

TEST_F(Tiger, TheDotIsDrawnOnThePaintNotIntoThePicture)
{
    button->HasMenu = false;
    button->hasDot = true;
    button->dotColor = QColor(0xC0, 0x20, 0x20);
    show();
    const QImage stored = button->pictures()[0].image();
    const QImage first = shot(button);
    button->repaint();
    const QImage second = shot(button);
    EXPECT_EQ(button->pictures()[0].image(), stored);
    EXPECT_EQ(first, second);
    EXPECT_COLOR(at(second, 11, 9), QColor(0xC0, 0x20, 0x20));
}

TEST_F(Tiger, TheOpenMenuShowsItsRowsInTheButtonsTextSize)
{
    show();
    int shown = 0;
    QStringList rows;
    // The real menu: read while it is open, then dismissed as a user would with Escape.
    QTimer::singleShot(0, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = menu->fontInfo().pixelSize();
        for (QAction *action : menu->actions())
            rows << action->text();
        QTest::keyClick(menu, Qt::Key_Escape);
    });
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 8));
    EXPECT_EQ(rows, (QStringList{"Google", "Bing", "Yahoo"}));
    EXPECT_EQ(shown, platform::Font(QStringLiteral("SmallSystem")).pixelSize());
}

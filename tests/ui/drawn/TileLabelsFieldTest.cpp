#include "DrawnFixture.h"

#include <ui/IconCanvases.h>
#include <ui/Labels.h>
#include <ui/TBCocoaSearchField.h>
#include <ui/cBeginButton.h>

#include <platform/Desktop.h>

TEST_F(DrawnFixture, StartTileShadesFadeAndClick)
{
    auto *tile = new cBeginButton(&window);
    tile->setGeometry(4, 4, 408, 82);
    tile->header = QStringLiteral("New Project");
    tile->Description = QStringLiteral("Analyze a web site on this computer.");
    tile->onAction = recorder(QStringLiteral("Action"));
    show();
    ASSERT_NE(tile->fader(), nullptr);
    // Over white, the pixel's grey is the fill's transparency byte.
    auto shade = [&] { return at(shot(tile), 400, 4).red(); };
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(tile, &enter);
    EXPECT_NEAR(shade(), 194, 1);
    EXPECT_EQ(tile->cursor().shape(), Qt::PointingHandCursor);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(tile, &leave);
    EXPECT_EQ(tile->fader()->Period(), 45);
    EXPECT_NEAR(shade(), 194, 1);
    // The steps below are the test's own: a slow run must not see the real 45 ms ticks between them.
    tile->fader()->setPeriod(24 * 3600 * 1000);
    QList<int> fade;
    for (int tick = 0; tick < 11; ++tick) {
        tile->fader()->fire();
        fade << shade();
    }
    const QList<int> expected{197, 201, 204, 208, 212, 215, 219, 222, 226, 230, 230};
    for (int i = 0; i < 11; ++i)
        EXPECT_NEAR(fade[i], expected[i], 1) << "tick " << i + 1;
    EXPECT_FALSE(tile->fader()->isCounting());

    // Pressed at rest: 136 alone; a release on the edge raises nothing.
    QTest::mousePress(tile, Qt::LeftButton, {}, {200, 40});
    EXPECT_NEAR(shade(), 136, 1);
    QTest::mouseRelease(tile, Qt::LeftButton, {}, {408, 40});
    QTest::mouseClick(tile, Qt::LeftButton, {}, {200, 40});
    EXPECT_EQ(events, QStringList{"Action"});
}

TEST_F(DrawnFixture, StartTileIconMovesTheText)
{
    auto *tile = new cBeginButton(&window);
    tile->setGeometry(0, 0, 408, 82);
    auto icon = std::make_shared<platform::Picture>(128, 128);
    icon->image().fill(QColor(200, 100, 0));
    tile->setIconRetina(icon);
    tile->header = QStringLiteral("Open");
    show();
    const QImage image = shot(tile);
    EXPECT_COLOR(at(image, 12, 41), QColor(200, 100, 0));
    EXPECT_NE(at(image, 75, 41), QColor(200, 100, 0));
    QTest::mousePress(tile, Qt::LeftButton, {}, {200, 40});
    EXPECT_COLOR(at(shot(tile), 12, 41), QColor(111, 55, 0)); // the darkened copy while pressed
    QTest::mouseRelease(tile, Qt::LeftButton, {}, {200, 40});
}

TEST_F(DrawnFixture, IconCanvasesPickTheirPictures)
{
    auto *icon = new cAppIcon(&window);
    icon->setGeometry(0, 0, 100, 100);
    auto *retina = new cRetinaCanvas(&window);
    retina->setGeometry(100, 0, 100, 100);
    retina->picNormal = std::make_shared<platform::Picture>(40, 40);
    retina->picNormal->image().fill(Qt::red);
    auto *any = new cAppIconAnySize(&window);
    any->setGeometry(200, 0, 64, 64);
    show();
    const QImage drawn = shot(icon);
    EXPECT_NE(at(drawn, 32, 32), QColor(Qt::white)); // the icon, 64 x 64 in the corner
    EXPECT_COLOR(at(drawn, 80, 80), Qt::white);
    EXPECT_COLOR(at(drawn, 1, 1), Qt::white);          // its mask makes the corners transparent
    // Only the picture for the main display's scale: no fall-back.
    EXPECT_COLOR(at(shot(retina), 10, 10), s() > 1 ? QColor(Qt::white) : QColor(Qt::red));
    EXPECT_COLOR(at(shot(any), 32, 1), Qt::white); // drawn from y = 2
    EXPECT_EQ(any->isRetina, s() > 1);
}

TEST_F(DrawnFixture, LinkTextOpensOnlyOnAReleaseStrictlyInside)
{
    QStringList opened;
    platform::Desktop::setOpenURLHandler([&](const QString &url) {
        opened << url;
        return true;
    });
    auto *link = new LinkText(&window);
    link->setGeometry(10, 10, 200, 20);
    link->setText(QStringLiteral("/home/user/Sites/bluewidgets"));
    show();
    EXPECT_EQ(link->TextColor(), QColor(0, 0, 0xFF));
    EXPECT_TRUE(link->Underline());
    QTest::mouseClick(link, Qt::LeftButton, {}, {20, 10}); // no URL: no reaction
    link->setSURL(QStringLiteral("file:///home/user/Sites/bluewidgets"));
    QTest::mousePress(link, Qt::LeftButton, {}, {20, 10});
    EXPECT_EQ(link->TextColor(), QColor(0x33, 0x66, 0xFF));
    QTest::mouseRelease(link, Qt::LeftButton, {}, {0, 10}); // on the left edge: outside
    EXPECT_EQ(link->TextColor(), QColor(0, 0x66, 0x99));
    QTest::mouseClick(link, Qt::LeftButton, {}, {20, 10});
    link->setSURL(QString());
    EXPECT_EQ(link->TextColor(), QColor(0, 0, 0));
    EXPECT_FALSE(link->Underline());
    QTest::mouseClick(link, Qt::LeftButton, {}, {20, 10});
    EXPECT_EQ(opened, QStringList{"file:///home/user/Sites/bluewidgets"});
    platform::Desktop::setOpenURLHandler({});
}

TEST_F(DrawnFixture, CounterAndCondensedLabels)
{
    auto *counter = new cLabelCounter(&window);
    counter->update();
    EXPECT_EQ(counter->text(), QStringLiteral("0/0"));
    counter->setMax(10);
    counter->setCurrentCount(2);
    counter->Add(5);
    EXPECT_EQ(counter->text(), QStringLiteral("3/10"));

    auto *condensed = new cCondensesLabel(&window);
    condensed->setGeometry(0, 30, 120, 18);
    const QString path = QStringLiteral("/home/user/Sites/bluewidgets/public_html/products/garden");
    condensed->setText(path);
    show();
    EXPECT_EQ(condensed->toolTip(), path);
    const QImage image = shot(condensed);
    int last = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 0x80)
                last = x;
    EXPECT_GT(last, 100 * s()); // shortened in the middle, it still fills the width
    EXPECT_LT(last, 120 * s());
}

namespace {

struct Receiver : messenger
{
    QStringList got;
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        got << name + QLatin1Char('=') + value.toString();
        return true;
    }
};

} // namespace

TEST_F(DrawnFixture, SearchFieldSendsItsTextOnEachAction)
{
    Receiver receiver;
    auto *field = new TBCocoaSearchField(10, 10, 200, 22, &window);
    field->w = &receiver;
    show();
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Return); // empty: still sent
    QTest::keyClicks(field, QStringLiteral("spade"));
    EXPECT_TRUE(field->typingPause().isCounting());
    field->typingPause().fire(); // half a second after the last key
    QTest::keyClick(field, Qt::Key_Return);
    field->clear();
    EXPECT_EQ(receiver.got, (QStringList{"SearchField=", "SearchField=spade", "SearchField=spade", "SearchField="}));
    EXPECT_EQ(field->stringValue(), QString());
}

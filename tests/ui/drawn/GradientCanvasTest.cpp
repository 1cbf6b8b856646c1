#include "DrawnFixture.h"

#include <ui/GradientCanvas.h>

struct Strip : DrawnFixture
{
    GradientCanvas *strip = nullptr;
    std::vector<std::shared_ptr<GradientButton>> segments;

    void SetUp() override
    {
        DrawnFixture::SetUp();
        strip = new GradientCanvas(&window);
        strip->setGeometry(0, 0, 400, 24);
        strip->onButtonAction = [this](GradientButton &segment, int index) {
            events << QStringLiteral("Action:%1:%2").arg(index).arg(segment.GetCaption());
        };
        strip->onShowPopup = [this](GradientButton &segment) { events << QStringLiteral("Popup:") + segment.GetCaption(); };
    }
    GradientButton &add(const QString &caption, const std::function<void(GradientButton &)> &set = {})
    {
        auto segment = std::make_shared<GradientButton>(caption);
        if (set)
            set(*segment);
        segments.push_back(segment);
        strip->AddButton(segment);
        return *segment;
    }
    // The drawn left edge of segment i (labels advance by their width - 5, others by width + 5).
    int left(int i) const
    {
        int x = 10;
        for (int j = 0; j < i; ++j)
            x += segments[size_t(j)]->ButtonWidth + (segments[size_t(j)]->isText ? -5 : 5);
        return x;
    }
    void click(int i, int to = -1)
    {
        const int x = left(i) + segments[size_t(i)]->ButtonWidth / 2;
        QTest::mousePress(strip, Qt::LeftButton, {}, {x, 12});
        QTest::mouseRelease(strip, Qt::LeftButton, {}, {to < 0 ? x : left(to) + segments[size_t(to)]->ButtonWidth / 2, 12});
    }
};

TEST_F(Strip, SegmentsOfEveryKindOnClick)
{
    strip->TextSize = 11;
    add(QStringLiteral("Show: "), [](GradientButton &b) { b.isText = true; });
    add(QStringLiteral("Results"), [](GradientButton &b) { b.Sticky = true; });
    add(QStringLiteral("Title"), [](GradientButton &b) { b.Toggle = true; });
    add(QStringLiteral("Links"));
    add(QStringLiteral("criteria"), [](GradientButton &b) {
        b.Popup = true;
        b.Tag = QStringLiteral("criteria");
    });
    show();
    strip->repaint();
    click(1);
    click(1);
    EXPECT_TRUE(segments[1]->Pressed()); // Sticky: no click releases it
    click(2);
    EXPECT_TRUE(segments[2]->Pressed());
    click(2);
    EXPECT_FALSE(segments[2]->Pressed());
    click(3);
    EXPECT_FALSE(segments[3]->Pressed());
    click(3, 2); // released on another segment: nothing
    click(4);
    click(0);
    EXPECT_EQ(events, (QStringList{"Action:1:Results", "Action:1:Results", "Action:2:Title", "Action:2:Title",
                                   "Action:3:Links", "Popup:criteria", "Action:0:Show: "}));
    EXPECT_EQ(strip->GetSelectedButtonCaption(), QStringLiteral("Results"));
    strip->setValue(1, false);
    EXPECT_EQ(strip->GetSelectedButtonCaption(), QString());
    EXPECT_EQ(strip->GetButtonByTag(QStringLiteral("criteria")), segments[4].get());
    EXPECT_EQ(strip->GetButtonByTag(QStringLiteral("none")), nullptr);
    EXPECT_EQ(strip->GetButtonIndexByTag(QStringLiteral("none")), -1);
    events.clear();
    strip->Pressbutton(4); // a popup segment pressed by code still raises ButtonAction
    strip->Pressbutton(9);
    EXPECT_EQ(events, QStringList{"Action:4:criteria"});
    // Outside the picture band nothing is hit.
    EXPECT_EQ(strip->IsOnButton(left(3) + 5, 1), -1);
}

TEST_F(Strip, WidthsAndTheFlexibleSpace)
{
    add(QString());
    add(QString(), [](GradientButton &b) { b.Popup = true; });
    add(QStringLiteral("Analyze: "), [](GradientButton &b) { b.isText = true; });
    add(QString(), [](GradientButton &b) { b.IsFlexSpace = true; });
    GradientButton &last = add(QStringLiteral("Export"));
    show();
    strip->repaint();
    EXPECT_EQ(segments[0]->ButtonWidth, 24);
    EXPECT_EQ(segments[1]->ButtonWidth, 30);
    // The segment after the space ends 15 pixels before the right edge: pressed, its picture shows there.
    strip->setValue(4, true);
    const QImage image = shot(strip);
    const QColor background = at(image, 400 - 14, 12);
    int right = -1;
    for (int x = 300; x < 400; ++x)
        if (qAbs(qGray(at(image, x, 12).rgb()) - qGray(background.rgb())) > 20)
            right = x;
    EXPECT_EQ(right, 400 - 15 - 1);
    EXPECT_EQ(strip->IsOnButton(400 - 15 - last.ButtonWidth + 6, 12), 4);
}

#include "DrawnFixture.h"

#include <ui/mGraphics.h>

#include <QtMath>

using platform::Picture;

namespace {

QImage surface(int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

} // namespace

TEST(mGraphics, GradientLinesRunFromStartToEndColour)
{
    QImage image = surface(30, 20);
    {
        QPainter painter(&image);
        platform::Graphics g(painter, 30, 20, &image);
        mGraphics::gradient(g, 0, 20, 0, 10, QColor(0, 0, 0), QColor(200, 100, 50), true);
        // Extent 0: one line in the start colour, no division by zero.
        mGraphics::gradient(g, 0, 20, 15, 0, QColor(10, 20, 30), QColor(200, 100, 50), true);
    }
    EXPECT_EQ(image.pixelColor(5, 0), QColor(0, 0, 0));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(100, 50, 25));
    EXPECT_EQ(image.pixelColor(5, 10), QColor(200, 100, 50));
    EXPECT_EQ(image.pixelColor(20, 10), QColor(200, 100, 50)); // the width argument is the end x
    EXPECT_EQ(image.pixelColor(21, 10), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 11), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(5, 15), QColor(10, 20, 30));

    QImage full = surface(30, 20);
    {
        QPainter painter(&full);
        platform::Graphics g(painter, 30, 20, &full);
        mGraphics::gradient(g, 1, 18, QColor(0, 0, 0), QColor(180, 180, 180));
    }
    EXPECT_EQ(full.pixelColor(0, 0), QColor(Qt::white));
    EXPECT_EQ(full.pixelColor(0, 1), QColor(0, 0, 0));
    EXPECT_EQ(full.pixelColor(29, 19), QColor(180, 180, 180));
}

TEST(mGraphics, ScaleAspectRatioNeverEnlarges)
{
    auto picture = std::make_shared<Picture>(100, 50);
    const auto half = mGraphics::ScaleAspectRatio(picture, 50, 50);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->Width(), 50);
    EXPECT_EQ(half->Height(), 25);
    EXPECT_EQ(mGraphics::ScaleAspectRatio(picture, 200, 200), picture);
    const auto byHeight = mGraphics::ScaleAspectRatio(picture, 0, 20);
    EXPECT_EQ(byHeight->Width(), 40);
    EXPECT_EQ(byHeight->Height(), 20);
    EXPECT_EQ(mGraphics::ScaleAspectRatio(picture, 0, 0), nullptr);
    EXPECT_EQ(mGraphics::ScaleAspectRatio(nullptr, 10, 10), nullptr);
}

TEST(mGraphics, CenterTextWrapsAtWordsAndEndsOfLine)
{
    QImage image = surface(300, 200);
    QPainter painter(&image);
    platform::Graphics g(painter, 300, 200, &image);
    const int first = qCeil(g.StringWidth(QStringLiteral("alpha ")));
    const int both = first + qCeil(g.StringWidth(QStringLiteral("beta")));
    int used = 0;
    mGraphics::CenterText(g, QStringLiteral("alpha beta"), 0, 0, both, 100, used, 0, 0, QStringLiteral(" "));
    EXPECT_EQ(used, 2 * g.TextHeight());
    mGraphics::CenterText(g, QStringLiteral("alpha beta"), 0, 0, both + 1, 100, used, 0, 0, QStringLiteral(" "));
    EXPECT_EQ(used, g.TextHeight());
    // Two ends of line in a row leave one empty line; an unknown alignment draws nothing but counts.
    mGraphics::CenterText(g, QStringLiteral("a\n\nb"), 0, 0, 300, 100, used, 7, 0, QStringLiteral(" "));
    EXPECT_EQ(used, 3 * g.TextHeight());
    // A width of 0: an empty line first, then each word on its own.
    mGraphics::CenterText(g, QStringLiteral("a b c"), 0, 0, 0, 100, used, 0, 0, QStringLiteral(" "));
    EXPECT_EQ(used, 4 * g.TextHeight());
}

TEST(mGraphics, MouseDownPicDarkensInPlaceAndReflectionFades)
{
    Picture picture(4, 1);
    const int values[] = {0, 9, 18, 180};
    for (int x = 0; x < 4; ++x)
        picture.image().setPixelColor(x, 0, QColor(values[x], values[x], values[x]));
    Picture &same = mGraphics::MakeMouseDownPic(picture);
    EXPECT_EQ(&same, &picture);
    const int expected[] = {0, 5, 10, 100};
    for (int x = 0; x < 4; ++x)
        EXPECT_EQ(picture.image().pixelColor(x, 0).red(), expected[x]);

    Picture source(40, 40);
    source.image().fill(Qt::red);
    for (int x = 0; x < 40; ++x)
        source.image().setPixelColor(x, 39, Qt::blue);
    Picture reflection = mGraphics::GetOnlyReflection2(source, 0.5f);
    ASSERT_EQ(reflection.Width(), 40);
    ASSERT_EQ(reflection.Height(), 20);
    EXPECT_EQ(reflection.image().pixelColor(3, 0), QColor(Qt::blue)); // the source's bottom row, flipped up
    EXPECT_EQ(reflection.Mask().image().pixelColor(3, 0), QColor(Qt::black));
    EXPECT_EQ(reflection.Mask().image().pixelColor(3, 19), QColor(Qt::white));
    // One row high: that row stays opaque.
    Picture thin = mGraphics::GetOnlyReflection2(source, 1.0f / 40);
    ASSERT_EQ(thin.Height(), 1);
    EXPECT_EQ(thin.Mask().image().pixelColor(0, 0), QColor(Qt::black));
}

TEST_F(DrawnFixture, DoubleBufferCanvasReportsItsSizeBeforePainting)
{
    auto *canvas = new DoubleBufferCanvas(&window);
    canvas->setGeometry(0, 0, 50, 20);
    canvas->onBufferSizeChanged = recorder(QStringLiteral("size"));
    canvas->onPaint = [this](platform::Graphics &) { events << QStringLiteral("paint"); };
    show();
    canvas->repaint();
    EXPECT_EQ(events.mid(0, 3), (QStringList{"size", "paint", "paint"}));
    events.clear();
    canvas->CV_NoUpdate = true;
    canvas->resize(60, 20);
    canvas->repaint();
    EXPECT_TRUE(events.isEmpty());
    canvas->CV_NoUpdate = false;
    canvas->Redraw();
    EXPECT_EQ(events, (QStringList{"size", "paint"}));
}

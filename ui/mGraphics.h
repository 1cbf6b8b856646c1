#pragma once

#include <platform/ui/Canvas.h>
#include <platform/ui/Graphics.h>
#include <platform/ui/Picture.h>

#include <QColor>
#include <QString>

#include <functional>
#include <memory>

// Stateless drawing helpers shared by the drawn controls.
namespace mGraphics {

// A two-colour gradient, one line per step from the first to the last (both included). Vertical: rows
// top..top+height, each line from x = left to x = width (an end coordinate). Horizontal: columns
// left..left+width, each from y = top to y = height. An extent of 0 draws its one line in startColor.
void gradient(platform::Graphics &g, int left, int width, int top, int height, const QColor &startColor,
              const QColor &endColor, bool vertical);
// The vertical form over the whole width of g (lines from -1 to g's width + 5).
void gradient(platform::Graphics &g, int top, int height, const QColor &startColor, const QColor &endColor);

// The picture scaled down into the box with its aspect ratio (a limit <= 0 is no limit on that side);
// the picture itself when it already fits; nil for a nil picture or two zero limits. Never enlarges.
std::shared_ptr<platform::Picture> ScaleAspectRatio(const std::shared_ptr<platform::Picture> &picture, int maxWidth,
                                                    int maxHeight);

// Draws text wrapped at width into the box: alignment 0 left, 1 centred, 2 right; placement 0 from the
// top, 1 centred vertically (any other starts at y 0 of g). usedHeight gets the height of the lines.
void CenterText(platform::Graphics &g, const QString &text, int left, int top, int width, int height, int &usedHeight,
                int alignment, int placement, const QString &separator);

// The picture mirrored top to bottom, fraction times its height tall, its mask fading from the opaque
// top row to a transparent bottom row (a result one row high stays opaque).
platform::Picture GetOnlyReflection2(const platform::Picture &picture, float fraction);

// Darkens the picture in place (each channel i / 1.8) and returns it.
platform::Picture &MakeMouseDownPic(platform::Picture &picture);

// QImage's mirror and smooth scaling, applied to the picture and its mask alike.
platform::Picture VMirror(const platform::Picture &picture);
platform::Picture ScaleImageAndMask(const platform::Picture &picture, int width, int height);

// A map of 256 channel values, entry i = f(i) with the fraction dropped.
std::array<int, 256> channelMap(const std::function<double(int)> &f);

} // namespace mGraphics

// A canvas base for owner-drawn controls: Paint comes after BufferSizeChanged when the size changed
// since the last paint; while CV_NoUpdate is true nothing is painted and nothing raised.
class DoubleBufferCanvas : public platform::Canvas
{
    Q_OBJECT

public:
    explicit DoubleBufferCanvas(QWidget *parent = nullptr);

    bool CV_NoUpdate = false;
    // Repaints the whole control now, its background not erased first.
    void Redraw() { repaint(); }

    std::function<void()> onBufferSizeChanged;

protected:
    void Paint(platform::Graphics &g) override;
    virtual void BufferSizeChanged();

private:
    int lastWidth = 0;
    int lastHeight = 0;
};

/*
 * Draws gradients and wrapped text, derives scaled, mirrored, faded and darkened pictures, and
 * raises a size-change notice before a canvas paints. The picture helpers build on each other:
 * aspect-ratio scaling works out a size and leaves the pixels to ScaleImageAndMask, the reflection
 * starts from VMirror, and the mouse-down look goes through a channelMap table. They hold no state
 * between calls; DoubleBufferCanvas does, remembering the size it last painted at.
 */
#include "mGraphics.h"

#include <platform/text.h>
#include <platform/ui/Events.h>

#include <QtMath>

namespace mGraphics {

using platform::Graphics;
using platform::Picture;

void gradient(Graphics &g, int left, int width, int top, int height, const QColor &startColor, const QColor &endColor,
              bool vertical)
{
    const int n = vertical ? height : width;
    const int first = vertical ? top : left;
    // The bound is inclusive, so n + 1 lines are drawn and t reaches exactly 1 on the last; a
    // negative n draws nothing. With n = 4, the second line has t = 0.25 and u = 0.75, so red
    // going from 0 to 200 gives 50.
    for (int i = first; i <= first + n; ++i) {
        // One step only (n == 0): its line is the start colour.
        const double t = n == 0 ? 0.0 : double(i - first) / n;
        const double u = n == 0 ? 1.0 : double(first + n - i) / n;
        g.setForeColor(QColor(int(t * endColor.red() + u * startColor.red()),
                              int(t * endColor.green() + u * startColor.green()),
                              int(t * endColor.blue() + u * startColor.blue())));
        if (vertical)
            g.DrawLine(left, i, width, i);
        else
            g.DrawLine(i, top, i, height);
    }
}

void gradient(Graphics &g, int top, int height, const QColor &startColor, const QColor &endColor)
{
    gradient(g, -1, g.Width() + 5, top, height, startColor, endColor, true);
}

std::shared_ptr<Picture> ScaleAspectRatio(const std::shared_ptr<Picture> &picture, int maxWidth, int maxHeight)
{
    if (!picture || (maxWidth == 0 && maxHeight == 0))
        return nullptr;
    const double fx = maxWidth > 0 ? double(maxWidth) / picture->Width() : 1.0;
    const double fy = maxHeight > 0 ? double(maxHeight) / picture->Height() : 1.0;
    // The tighter side decides: 200x100 into 100x80 gives 0.5 and 0.8, so the result is 100x50. A
    // factor above 1 ends in returning the shared original below.
    const double f = qMin(fx, fy);
    const int newWidth = int(qMax(1.0, f * picture->Width()));
    const int newHeight = int(qMax(1.0, f * picture->Height()));
    if (newWidth < picture->Width() || newHeight < picture->Height())
        return std::make_shared<Picture>(ScaleImageAndMask(*picture, newWidth, newHeight));
    return picture;
}

void CenterText(Graphics &g, const QString &text, int left, int top, int width, int height, int &usedHeight,
                int alignment, int placement, const QString &separator)
{
    const QString eol = platform::EndOfLine();
    QString prepared = text;
    // The added blank lets a space separator split right after a line break, so the break stays at
    // the end of its word and marks where the line closes.
    prepared.replace(eol, eol + QLatin1Char(' '));
    const QStringList words = prepared.split(separator);
    QStringList lines;
    QString current;
    double running = 0;
    QString tail = separator;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &word = words[i];
        const bool last = i == words.size() - 1;
        if (word.contains(eol)) {
            QString rest = word;
            rest.remove(rest.indexOf(eol), eol.size());
            lines << current + rest;
            current.clear();
            running = 0;
            continue;
        }
        // Nothing is appended after the last word, so its measured width must not include a
        // separator.
        if (last)
            tail.clear();
        running += qCeil(g.StringWidth(word + tail));
        // A line that would exactly reach width wraps too: at width 100, 60 plus a 40 wide word
        // starts a new line.
        if (running >= width) {
            lines << current;
            current.clear();
            running = g.StringWidth(word);
        }
        current += word;
        if (!last)
            current += separator;
    }
    if (!current.isEmpty())
        lines << current;
    int y = 0;
    if (placement == 0)
        y = top;
    else if (placement == 1)
        y = top + int((height - double(g.TextHeight()) * lines.size()) / 2);
    for (const QString &line : lines) {
        int x = left;
        bool draw = true;
        if (alignment == 1)
            x = left + (width - int(g.StringWidth(line))) / 2;
        else if (alignment == 2)
            x = int(left + width - g.StringWidth(line));
        else if (alignment != 0)
            draw = false;
        // An unknown alignment draws nothing, but y still advances, so usedHeight is still set.
        if (draw)
            g.DrawString(line, x, y + g.TextAscent());
        y += g.TextHeight();
    }
    // Measured from top, so with placement 1 it includes the gap above the first line: 20 + 60
    // gives 80.
    usedHeight = y - top;
}

Picture VMirror(const Picture &picture)
{
    Picture result(picture.image().mirrored(false, true));
    if (picture.hasMask())
        result.Mask() = Picture(const_cast<Picture &>(picture).Mask().image().mirrored(false, true));
    return result;
}

Picture ScaleImageAndMask(const Picture &picture, int width, int height)
{
    Picture result(picture.image().scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    if (picture.hasMask())
        result.Mask() = Picture(const_cast<Picture &>(picture).Mask().image().scaled(
            width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    return result;
}

Picture GetOnlyReflection2(const Picture &picture, float fraction)
{
    const int width = picture.Width();
    const int height = qMax(1, int(picture.Height() * double(fraction)));
    Picture result(width, height);
    Picture source = picture;
    const Picture mirrored = VMirror(source);
    {
        auto g = result.graphics();
        g->painter().setCompositionMode(QPainter::CompositionMode_Source);
        // The full-height mirror is drawn into a shorter picture, so what remains is the bottom
        // part of the original, upside down.
        g->DrawImage(mirrored.image(), 0, 0);
    }
    Picture mirroredMask(source.Mask().image().mirrored(false, true));
    QImage &mask = result.Mask().image();
    {
        QPainter painter(&mask);
        painter.drawImage(0, 0, mirroredMask.image());
    }
    // Black in the mask is opaque and white transparent. Only fully black pixels take the ramp, so
    // parts already masked out keep their value; five rows get 0, 64, 128, 191, 255.
    for (int r = 0; r < height; ++r) {
        // One row alone stays opaque: it is both the top and the bottom row.
        const int v = height == 1 ? 0 : qRound(double(r) / (height - 1) * 255);
        // The cast needs a mask image with 32 bits per pixel.
        auto *line = reinterpret_cast<QRgb *>(mask.scanLine(r));
        for (int x = 0; x < width; ++x)
            if ((line[x] & 0xFFFFFF) == 0 && qAlpha(line[x]) == 255)
                line[x] = qRgb(v, v, v);
    }
    return result;
}

Picture &MakeMouseDownPic(Picture &picture)
{
    // Changes the caller's picture, so a second call darkens it again: 255 becomes 141, then 78.
    picture.Transform(channelMap([](int i) { return i / 1.8; }));
    return picture;
}

std::array<int, 256> channelMap(const std::function<double(int)> &f)
{
    std::array<int, 256> map{};
    for (int i = 0; i < 256; ++i)
        map[static_cast<size_t>(i)] = int(f(i));
    return map;
}

} // namespace mGraphics

DoubleBufferCanvas::DoubleBufferCanvas(QWidget *parent) : platform::Canvas(parent) {}

void DoubleBufferCanvas::Paint(platform::Graphics &g)
{
    // Returning before the size check leaves a resize pending, to be raised by the first paint
    // after updates resume.
    if (CV_NoUpdate)
        return;
    if (width() != lastWidth || height() != lastHeight) {
        // Stored before the call, so a paint triggered from the handler does not raise the same
        // change again.
        lastWidth = width();
        lastHeight = height();
        BufferSizeChanged();
    }
    platform::Canvas::Paint(g);
}

void DoubleBufferCanvas::BufferSizeChanged()
{
    // An override that does not call this base version keeps the callback from being raised.
    platform::fire(onBufferSizeChanged);
}

/*
 * Draws shapes, text and images through a borrowed QPainter, with the colour, pen size and font
 * kept here rather than on the painter. Each drawing method hands over the state it needs as it
 * draws, so changing a property does not touch the painter. Methods that turn on antialiasing or
 * smoothing do so between save and restore, because later calls share the painter; DrawRect,
 * DrawLine and DrawString leave their pen, brush or font set on it. The font setters rebuild one
 * QFont, which both drawing and measuring use.
 */
#include "Graphics.h"

#include "Picture.h"

#include <platform/Fonts.h>

#include <QFontMetricsF>
#include <QPainterPath>

namespace platform {

Graphics::Graphics(QPainter &painter, int width, int height, QImage *surface)
    : m_painter(painter), m_surface(surface), m_width(width), m_height(height)
{
    updateFont();
}

// The font is taken as given and updateFont is not called, so it must already fit fontName and
// fontSize. The next change of a font property replaces it with one built from the stored values.
Graphics::Graphics(QPainter &painter, int width, int height, QImage *surface, const QString &fontName,
                   double fontSize, const QFont &font)
    : m_painter(painter), m_surface(surface), m_width(width), m_height(height), m_fontName(fontName),
      m_fontSize(fontSize), m_font(font)
{
}

void Graphics::setTextFont(const QString &name)
{
    if (name == m_fontName)
        return;
    m_fontName = name;
    updateFont();
}

void Graphics::setTextSize(double size)
{
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    updateFont();
}

void Graphics::setBold(bool bold)
{
    if (bold == m_bold)
        return;
    m_bold = bold;
    updateFont();
}

void Graphics::setItalic(bool italic)
{
    m_italic = italic;
    updateFont();
}

void Graphics::setUnderline(bool underline)
{
    if (underline == m_underline)
        return;
    m_underline = underline;
    updateFont();
}

void Graphics::updateFont()
{
    m_font = Font(m_fontName, m_fontSize, m_bold, m_italic);
    // The font was just built anew from name, size, bold and italic, so the underline has to be
    // put on again after each rebuild.
    m_font.setUnderline(m_underline);
}

QPen Graphics::pen() const
{
    QPen pen(m_color);
    // A QPen has a single width, so the larger of the two sizes counts: a pen of 1 by 3 draws 3
    // wide.
    pen.setWidth(qMax(m_penWidth, m_penHeight));
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

void Graphics::FillRect(int x, int y, int width, int height)
{
    m_painter.fillRect(x, y, width, height, m_color);
}

void Graphics::DrawRect(int x, int y, int width, int height)
{
    // The framework's outline lies inside the rectangle.
    const int inset = qMax(m_penWidth, m_penHeight);
    m_painter.setPen(pen());
    m_painter.setBrush(Qt::NoBrush);
    // A stroke is centred on its path, so the path moves in by half the pen. A 10 by 10 box at (0,
    // 0) with a pen of 2 has its path from 1 to 9, and the stroke covers 0 to 10.
    m_painter.drawRect(QRectF(x + inset / 2.0, y + inset / 2.0, width - inset, height - inset));
}

void Graphics::FillRoundRect(int x, int y, int width, int height, int cornerWidth, int cornerHeight)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_color);
    // The corner sizes are full widths while Qt takes radii: a corner width of 10 becomes a radius
    // of 5.
    m_painter.drawRoundedRect(QRectF(x, y, width, height), cornerWidth / 2.0, cornerHeight / 2.0);
    m_painter.restore();
}

void Graphics::DrawRoundRect(int x, int y, int width, int height, int cornerWidth, int cornerHeight)
{
    const int inset = qMax(m_penWidth, m_penHeight);
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setPen(pen());
    m_painter.setBrush(Qt::NoBrush);
    m_painter.drawRoundedRect(QRectF(x + inset / 2.0, y + inset / 2.0, width - inset, height - inset),
                              cornerWidth / 2.0, cornerHeight / 2.0);
    m_painter.restore();
}

void Graphics::FillOval(int x, int y, int width, int height)
{
    m_painter.save();
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_color);
    m_painter.drawEllipse(QRectF(x, y, width, height));
    m_painter.restore();
}

void Graphics::DrawLine(int x1, int y1, int x2, int y2)
{
    // The ends may come in either order: from 2 to 5, or from 5 to 2, four points are filled.
    // Other lines go through the pen.
    if (y1 == y2 && m_penWidth == 1 && m_penHeight == 1) {
        // A one-point line covers both end points, as the framework draws it.
        m_painter.fillRect(qMin(x1, x2), y1, qAbs(x2 - x1) + 1, 1, m_color);
        return;
    }
    m_painter.setPen(pen());
    m_painter.drawLine(x1, y1, x2, y2);
}

void Graphics::FillPolygon(std::initializer_list<int> points)
{
    QPolygon polygon;
    // An odd last value has no partner and is left out; testing the neighbour also keeps the step
    // of two from running past the end.
    for (auto it = points.begin(); it != points.end() && std::next(it) != points.end(); it += 2)
        polygon << QPoint(*it, *std::next(it));
    m_painter.save();
    m_painter.setPen(QPen(m_color, 1));
    m_painter.setBrush(m_color);
    m_painter.drawPolygon(polygon);
    m_painter.drawPoints(polygon); // the framework's fill covers its corner points too
    m_painter.restore();
}

void Graphics::DrawString(const QString &text, double x, double y, int wrapWidth)
{
    m_painter.setPen(m_color);
    m_painter.setFont(m_font);
    if (wrapWidth <= 0) {
        m_painter.drawText(QPointF(x, y), text);
        return;
    }
    const QFontMetricsF metrics(m_font);
    // In a rectangle, text starts at the top edge, so the rectangle begins one ascent above y to
    // put the first baseline on y. Its great height keeps it from limiting the number of lines.
    m_painter.drawText(QRectF(x, y - metrics.ascent(), wrapWidth, 100000), Qt::TextWordWrap | Qt::AlignLeft, text);
}

void Graphics::DrawPicture(const Picture &picture, int x, int y)
{
    DrawImage(picture.composed(), x, y);
}

void Graphics::DrawPicture(const Picture &picture, int x, int y, int destWidth, int destHeight, int sourceX,
                           int sourceY, int sourceWidth, int sourceHeight)
{
    const QImage image = picture.composed();
    // A negative source size stands for the image's full width or height.
    const QRect source(sourceX, sourceY, sourceWidth < 0 ? image.width() : sourceWidth,
                       sourceHeight < 0 ? image.height() : sourceHeight);
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter.drawImage(QRect(x, y, destWidth, destHeight), image, source);
    m_painter.restore();
}

void Graphics::DrawImage(const QImage &image, int x, int y, int destWidth, int destHeight)
{
    if (destWidth < 0 || destHeight < 0) {
        // An image keeps its point size: a double-size image (device pixel ratio 2) covers half its pixels.
        m_painter.drawImage(QPoint(x, y), image);
        return;
    }
    m_painter.save();
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    m_painter.drawImage(QRect(x, y, destWidth, destHeight), image);
    m_painter.restore();
}

double Graphics::StringWidth(const QString &text) const
{
    return QFontMetricsF(m_font).horizontalAdvance(text);
}

int Graphics::TextHeight() const
{
    // Rounded up, so that a layout in whole points has room for the font: 14.2 gives 15.
    return qCeil(QFontMetricsF(m_font).height());
}

int Graphics::TextAscent() const
{
    return qCeil(QFontMetricsF(m_font).ascent());
}

QColor Graphics::Pixel(int x, int y) const
{
    // A point outside the surface gives an invalid colour too, so callers should test isValid
    // before using the answer.
    if (m_surface == nullptr || !m_surface->rect().contains(x, y))
        return {};
    return m_surface->pixelColor(x, y);
}

void Graphics::setPixel(int x, int y, const QColor &color)
{
    // Goes through the painter, so it needs no surface and leaves the current colour and pen
    // alone.
    m_painter.fillRect(x, y, 1, 1, color);
}

} // namespace platform

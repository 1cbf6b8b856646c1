#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace platform {

class Picture;

// The framework's drawing surface over a QPainter. Coordinates are points from the surface's top left
// (a cell's graphics starts at the cell); colours may carry transparency. Text is drawn with its baseline
// at the given y. The painter is borrowed: it must outlive the Graphics.
class Graphics
{
public:
    Graphics(QPainter &painter, int width, int height, QImage *surface = nullptr);
    // With the font already made for that name and size (a list's cells share one).
    Graphics(QPainter &painter, int width, int height, QImage *surface, const QString &fontName, double fontSize,
             const QFont &font);

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    QColor ForeColor() const { return m_color; }
    void setForeColor(const QColor &color) { m_color = color; }
    int PenWidth() const { return m_penWidth; }
    void setPenWidth(int width) { m_penWidth = qMax(1, width); }
    int PenHeight() const { return m_penHeight; }
    void setPenHeight(int height) { m_penHeight = qMax(1, height); }

    QString TextFont() const { return m_fontName; }
    void setTextFont(const QString &name);
    double TextSize() const { return m_fontSize; }
    void setTextSize(double size);
    bool Bold() const { return m_bold; }
    void setBold(bool bold);
    bool Italic() const { return m_italic; }
    void setItalic(bool italic);
    bool Underline() const { return m_underline; }
    void setUnderline(bool underline);
    const QFont &font() const { return m_font; }

    void FillRect(int x, int y, int width, int height);
    void DrawRect(int x, int y, int width, int height);
    void FillRoundRect(int x, int y, int width, int height, int cornerWidth, int cornerHeight);
    void DrawRoundRect(int x, int y, int width, int height, int cornerWidth, int cornerHeight);
    void FillOval(int x, int y, int width, int height);
    void DrawLine(int x1, int y1, int x2, int y2);
    // Corners as x1, y1, x2, y2, ...
    void FillPolygon(std::initializer_list<int> points);
    // Draws text with its baseline at y; wrapWidth > 0 wraps it into lines of that width.
    void DrawString(const QString &text, double x, double y, int wrapWidth = 0);
    void DrawPicture(const Picture &picture, int x, int y);
    void DrawPicture(const Picture &picture, int x, int y, int destWidth, int destHeight, int sourceX = 0,
                     int sourceY = 0, int sourceWidth = -1, int sourceHeight = -1);
    void DrawImage(const QImage &image, int x, int y, int destWidth = -1, int destHeight = -1);

    double StringWidth(const QString &text) const;
    int TextHeight() const;
    int TextAscent() const;

    // The colour at a point of a surface that is a picture; an invalid colour on a screen surface.
    QColor Pixel(int x, int y) const;
    void setPixel(int x, int y, const QColor &color);

    QPainter &painter() { return m_painter; }

private:
    void updateFont();
    QPen pen() const;

    QPainter &m_painter;
    QImage *m_surface;
    int m_width;
    int m_height;
    QColor m_color = Qt::black;
    int m_penWidth = 1;
    int m_penHeight = 1;
    QString m_fontName = QStringLiteral("System");
    double m_fontSize = 0;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    QFont m_font;
};

} // namespace platform

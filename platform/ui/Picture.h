#pragma once

#include "Graphics.h"

#include <QImage>
#include <QPainter>

#include <array>
#include <memory>

namespace platform {

// The framework's picture: an image in points and a Mask made on first use, in which black is opaque
// and white transparent (greys in between). A new picture is opaque white; its new mask is black.
// Its graphics count in pixels; a double-resolution picture is made twice the size and drawn at half.
class Picture
{
public:
    Picture() = default;
    Picture(int width, int height);
    explicit Picture(const QImage &image);
    Picture(const Picture &other);
    Picture &operator=(const Picture &other);
    Picture(Picture &&) noexcept = default;
    Picture &operator=(Picture &&) noexcept = default;
    ~Picture();

    bool isNull() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }   // in pixels, as the framework counts a picture
    int Height() const { return m_image.height(); }

    // Drawing on the picture: the returned object paints until it goes.
    class Drawing
    {
    public:
        explicit Drawing(QImage &image);
        Graphics &operator*() { return m_graphics; }
        Graphics *operator->() { return &m_graphics; }

    private:
        QPainter m_painter;
        Graphics m_graphics;
    };
    Drawing graphics() { return Drawing(m_image); }

    // The mask, made black (all opaque) the first time it is asked for.
    Picture &Mask();
    bool hasMask() const { return m_mask != nullptr; }

    // RGBSurface.Transform: every pixel's red, green and blue go through the map.
    void Transform(const std::array<int, 256> &map);

    const QImage &image() const { return m_image; }
    QImage &image() { return m_image; }
    // The image with the mask applied as transparency; kept until the image or the mask changes.
    QImage composed() const;

private:
    QImage m_image;
    std::unique_ptr<Picture> m_mask;
    mutable QImage m_composed;
    mutable qint64 m_composedImageKey = 0;
    mutable qint64 m_composedMaskKey = 0;
};

} // namespace platform

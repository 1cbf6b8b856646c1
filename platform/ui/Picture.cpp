/*
 * Holds an image in premultiplied form together with an optional mask that is itself a Picture.
 * Drawing and Transform change the stored image, while composed joins image and mask into a cached
 * copy and leaves both as they are. The cache is tied to the cache keys of the two images, so the
 * methods that change them need not reset it.
 */
#include "Picture.h"

namespace platform {

// A QImage without width or height would be null, so a size of 0 or less becomes 1.
Picture::Picture(int width, int height)
    : m_image(qMax(1, width), qMax(1, height), QImage::Format_ARGB32_Premultiplied)
{
    m_image.fill(Qt::white);
}

Picture::Picture(const QImage &image) : m_image(image.convertToFormat(QImage::Format_ARGB32_Premultiplied)) {}

Picture::Picture(const Picture &other)
    : m_image(other.m_image), m_mask(other.m_mask ? std::make_unique<Picture>(*other.m_mask) : nullptr)
{
}

Picture &Picture::operator=(const Picture &other)
{
    if (this != &other) {
        m_image = other.m_image;
        m_mask = other.m_mask ? std::make_unique<Picture>(*other.m_mask) : nullptr;
    }
    return *this;
}

Picture::~Picture() = default;

Picture::Drawing::Drawing(QImage &image)
    : m_painter(&image), m_graphics(m_painter, image.width(), image.height(), &image)
{
}

Picture &Picture::Mask()
{
    if (!m_mask) {
        m_mask = std::make_unique<Picture>(m_image.width(), m_image.height());
        m_mask->m_image.fill(Qt::black);
    }
    return *m_mask;
}

void Picture::Transform(const std::array<int, 256> &map)
{
    // The map applies to plain colour values, so alpha must not be multiplied in: red 200 at alpha
    // 128 is stored as 100, but map[200] is wanted.
    m_image = m_image.convertToFormat(QImage::Format_ARGB32);
    auto channel = [&map](int value) { return qBound(0, map[static_cast<size_t>(value)], 255); };
    for (int y = 0; y < m_image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(m_image.scanLine(y));
        for (int x = 0; x < m_image.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgba(channel(qRed(pixel)), channel(qGreen(pixel)), channel(qBlue(pixel)), qAlpha(pixel));
        }
    }
    m_image = m_image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage Picture::composed() const
{
    if (!m_mask)
        return m_image;
    // Any change through image() or Mask() detaches the image and so changes its cache key.
    if (!m_composed.isNull() && m_composedImageKey == m_image.cacheKey()
        && m_composedMaskKey == m_mask->m_image.cacheKey())
        return m_composed;
    QImage result = m_image.convertToFormat(QImage::Format_ARGB32);
    const QImage &mask = m_mask->m_image;
    for (int y = 0; y < result.height() && y < mask.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(result.scanLine(y));
        const auto *maskLine = reinterpret_cast<const QRgb *>(mask.constScanLine(y));
        for (int x = 0; x < result.width() && x < mask.width(); ++x) {
            // Black gives 255 and white 0. Grey 128 gives 127, so a pixel of alpha 200 ends at 200
            // * 127 / 255 = 99. Pixels beyond a smaller mask keep their own alpha.
            const int opacity = 255 - qGray(maskLine[x]);
            line[x] = qRgba(qRed(line[x]), qGreen(line[x]), qBlue(line[x]), qAlpha(line[x]) * opacity / 255);
        }
    }
    m_composed = result.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    m_composedImageKey = m_image.cacheKey();
    m_composedMaskKey = m_mask->m_image.cacheKey();
    return m_composed;
}

} // namespace platform

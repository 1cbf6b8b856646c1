/*
 * Turns two-part bitmap strips into translucent gutter pictures and keeps them. The marker
 * accessors go through marker(), which looks in the cache, then loads the strip through
 * loadMaskedPicture(), and falls back to drawnMarker() when that yields a null image. The cache
 * and the folder are file-wide state without a lock. setMarkerFolder() changes both, so it ends
 * the life of marker references handed out before.
 */
#include "EditorPictures.h"

#include <QPainter>
#include <QPainterPath>

#include <map>

namespace EditorPictures {

namespace {
QString s_folder = QStringLiteral(":/editor/markers/");

enum class Marker { Start, End, Folded, Bookmark, Trail };

// The drawn stand-in for a strip that cannot be read: the same shapes in grey, so a gutter never
// loses its markers.
QImage drawnMarker(Marker which)
{
    QImage image(11, 11, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(which == Marker::Bookmark ? QColor(0x4A7FD0) : QColor(0x707070));
    switch (which) {
    case Marker::Start:
        p.drawPolygon(QPolygonF({QPointF(1, 3), QPointF(10, 3), QPointF(5.5, 9)}));
        break;
    case Marker::End:
        p.drawPolygon(QPolygonF({QPointF(1, 9), QPointF(10, 9), QPointF(5.5, 3)}));
        break;
    case Marker::Folded:
        p.drawPolygon(QPolygonF({QPointF(3, 1), QPointF(3, 10), QPointF(9, 5.5)}));
        break;
    case Marker::Bookmark:
        p.drawRect(2, 1, 7, 9);
        break;
    case Marker::Trail:
        p.setBrush(QColor(0xD8D8D8));
        p.drawRoundedRect(0, 2, 11, 7, 3, 3);
        break;
    }
    return image;
}

std::map<Marker, QImage> made; // main thread only

// The reference points into the map. std::map nodes stay put when others are added, so it holds
// until setMarkerFolder() clears the map. A drawn fallback is stored too, so an unreadable strip
// is tried once.
const QImage &marker(Marker which, const char *file)
{
    auto it = made.find(which);
    if (it != made.end())
        return it->second;
    QImage image = loadMaskedPicture(QImage(s_folder + QLatin1String(file)));
    if (image.isNull())
        image = drawnMarker(which);
    return made[which] = image;
}

} // namespace

QColor LighterColor(const QColor &c, int amount)
{
    // Only the upper end is capped, and alpha is not carried over: (250, 100, 0) with 20 gives an
    // opaque (255, 120, 20).
    return QColor(std::min(255, c.red() + amount), std::min(255, c.green() + amount), std::min(255, c.blue() + amount));
}

int LongestCommonPrefixIndex(const QString &first, const QString &second)
{
    const qsizetype n = std::min(first.size(), second.size());
    qsizetype i = 0;
    while (i < n && first[i].toCaseFolded() == second[i].toCaseFolded())
        ++i;
    return int(i);
}

QImage loadMaskedPicture(const QImage &source)
{
    if (source.isNull() || source.width() < 2)
        return {};
    // A strip 22 wide gives a picture 11 wide; with an odd width the last column is not read.
    const int half = source.width() / 2;
    QImage result(half, source.height(), QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y) {
        for (int x = 0; x < half; ++x) {
            const QColor colour = source.pixelColor(x, y);
            const int maskValue = qGray(source.pixel(x + half, y));
            QColor c = colour;
            // The alpha is the mask inverted: grey 0 gives 255, grey 85 gives 170, grey 255 gives
            // 0.
            c.setAlpha(255 - maskValue);
            result.setPixelColor(x, y, c);
        }
    }
    return result;
}

const QImage &BlockStartImage() { return marker(Marker::Start, "blockStartMarker.bmp"); }
const QImage &BlockEndImage() { return marker(Marker::End, "blockEndMarker.bmp"); }
const QImage &BlockFoldedImage() { return marker(Marker::Folded, "blockFoldedMarker.bmp"); }
const QImage &BookmarkImage() { return marker(Marker::Bookmark, "bookmarksimg.bmp"); }
const QImage &BlockFoldedTrailImage() { return marker(Marker::Trail, "blockFoldedTrailMarker.bmp"); }

const QImage &RightMarginLineImage()
{
    static const QImage line = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        // 0xAA is 170, which leaves an alpha of 85 out of 255.
        image.setPixelColor(0, 0, QColor(255, 0, 0, 255 - 0xAA));
        return image;
    }();
    return line;
}

void setMarkerFolder(const QString &folder)
{
    made.clear();
    // The slash is added here, so a folder is passed without one.
    s_folder = folder.isEmpty() ? QStringLiteral(":/editor/markers/") : folder + QLatin1Char('/');
}

} // namespace EditorPictures

/*
 * Decodes the images of an .ico file into a list and picks or scales one to 16 × 16. ParseICO
 * walks the directory and passes each entry's bytes to ParseICOEntry, which appends one element
 * per decoded PNG or bitmap. Damage sets Error but leaves the elements already read in Icons, and
 * Favicon() does not look at Error, so callers test it first.
 */
#include "IconSet.h"

#include <platform/BinaryStream.h>

#include <QFile>

namespace local {

namespace {

// Bytes of a bitmap row, rounded up to a multiple of 4: 17 pixels of 24 bits are 408 bits, 51
// bytes, padded to 52.
int paddedRow(qint64 bits)
{
    return static_cast<int>(((bits + 7) / 8 + 3) / 4 * 4);
}

bool isPNG(const QByteArray &data)
{
    return data.size() >= 8 && data.startsWith("\x89PNG");
}

} // namespace

IconSet::IconSet(const QByteArray &data)
{
    if (data.left(4).compare("icns", Qt::CaseInsensitive) == 0)
        ParseICNS(data, false);
    else
        ParseICO(data, false);
}

IconSet IconSet::FromFile(const QString &path)
{
    QFile file(path);
    // Error stays false here, so a caller that must tell an unreadable file from an empty one
    // tests that itself, as ReadPickedFile does.
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    // The size is looked at before the file is read into memory; peek leaves the position at the
    // start for readAll.
    if (file.size() > iconObject::kMaxIcoBytes && file.peek(4).compare("icns", Qt::CaseInsensitive) != 0) {
        IconSet set;
        set.damaged();
        return set;
    }
    return IconSet(file.readAll());
}

void IconSet::damaged()
{
    Error = true;
    ErrorMessage = QStringLiteral("Don't understand the format of this file.");
}

void IconSet::ParseICNS(const QByteArray &, bool clearFirst)
{
    if (clearFirst)
        Clear(); // an .icns gives no elements
}

void IconSet::ParseICO(const QByteArray &data, bool clearFirst)
{
    if (clearFirst)
        Clear();
    // Tested here as well, for bytes that did not come through FromFile.
    if (data.size() > iconObject::kMaxIcoBytes) {
        damaged();
        return;
    }
    platform::BinaryStream stream(data);
    stream.SetLittleEndian(true);
    // The bytes 00 00 01 00 read as little-endian: a reserved 0, then type 1 for icons. A cursor
    // has type 2 and reads as 131072.
    if (stream.ReadUInt32() != 65536)
        return; // not an icon file (a cursor, say): nothing
    if (data.size() < 6) {
        damaged(); // cut inside the entry count
        return;
    }
    const int count = stream.ReadUInt16();
    for (int i = 0; i < count; ++i) {
        // A directory cut anywhere, at a record's start too, is damaged.
        if (stream.Position() + 16 > data.size()) {
            damaged();
            return;
        }
        // Skips the directory's own width, height, colour count, planes and depth; ParseICOEntry
        // takes these from the entry.
        stream.SetPosition(stream.Position() + 8);
        const qint64 size = stream.ReadUInt32();
        const qint64 offset = stream.ReadUInt32();
        // Both values are 32-bit and added as 64-bit, so the sum cannot wrap. The stream stays in
        // the directory, so the entries after a bad one are still read.
        if (offset + size > data.size()) {
            damaged();
            continue;
        }
        if (!ParseICOEntry(data.mid(offset, size)))
            damaged();
    }
}

bool IconSet::ParseICOEntry(const QByteArray &entry)
{
    if (entry.isEmpty())
        return true;
    if (isPNG(entry)) {
        // Modern icons store their big sizes as PNG; decode them rather than misread them as bitmaps. The cap is
        // looked at before anything is decoded.
        const QSize declared = DeclaredPNGSize(entry);
        // Without a readable header the declared size is -1 × -1 and passes; the decoded picture
        // is then measured below.
        if (declared.width() > iconObject::kMaxEntrySide || declared.height() > iconObject::kMaxEntrySide)
            return false;
        PicturePtr picture = PictureFromPNG(entry);
        if (!picture || picture->Width() > iconObject::kMaxEntrySide || picture->Height() > iconObject::kMaxEntrySide)
            return false;
        auto element = std::make_shared<IconElement>();
        element->BitMap = picture;
        // Recorded as 32-bit whatever the PNG stores, so it ranks with 32-bit bitmaps in
        // Favicon().
        element->Depth = 32;
        element->AlphaDepth = 8;
        Icons.append(element);
        return true;
    }
    if (entry.size() < 40)
        return false;
    platform::BinaryStream in(entry);
    in.SetLittleEndian(true);
    in.ReadUInt32();
    const int32_t width = in.ReadInt32();
    // The stored height counts the colour rows and the mask rows together: 32 for a 16-pixel icon.
    const int32_t height = in.ReadInt32() / 2;
    in.ReadUInt16();
    const int bits = in.ReadUInt16();
    in.SetPosition(40);
    if (width < 1 || height < 1 || width > iconObject::kMaxEntrySide || height > iconObject::kMaxEntrySide)
        return false;

    // A full table for the depth, 16 colours for 4 bits, so no index read from the pixels can lie
    // beyond it.
    const int tableSize = bits <= 8 ? 1 << bits : 0;
    const bool decoded = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    const qint64 pixelRows = decoded ? static_cast<qint64>(paddedRow(static_cast<qint64>(width) * bits)) * height : 0;
    const qint64 maskRows = static_cast<qint64>(paddedRow(width)) * height;
    // Makes sure each pixel row below is complete before it is indexed. The mask is left out
    // because an entry with an alpha channel may lack one; it is checked when needed.
    if (entry.size() < 40 + 4LL * tableSize + pixelRows)
        return false;

    QVector<QColor> table;
    for (int i = 0; i < tableSize; ++i) {
        const int blue = in.ReadUInt8();
        const int green = in.ReadUInt8();
        const int red = in.ReadUInt8();
        in.ReadUInt8();
        table.append(BGR(blue, green, red));
    }
    auto picture = std::make_shared<platform::Picture>(width, height);
    QImage &colour = picture->image();
    QImage &mask = picture->Mask().image();
    bool alphaSeen = false;
    if (decoded) {
        const int rowBytes = paddedRow(static_cast<qint64>(width) * bits);
        // Bitmap rows are stored bottom row first.
        for (int y = height - 1; y >= 0; --y) {
            const QByteArray row = in.Read(rowBytes);
            const auto byteAt = [&row](qint64 i) { return static_cast<uint8_t>(row[static_cast<int>(i)]); };
            for (int x = 0; x < width; ++x) {
                QColor c;
                switch (bits) {
                case 1: c = table[(byteAt(x / 8) >> (7 - x % 8)) & 1]; break;
                case 4: c = table[x % 2 == 0 ? byteAt(x / 2) >> 4 : byteAt(x / 2) & 0x0F]; break;
                case 8: c = table[byteAt(x)]; break;
                case 16: c = ColorFrom16Bit(byteAt(2 * x) | byteAt(2 * x + 1) << 8); break;
                case 24: c = BGR(byteAt(3 * x), byteAt(3 * x + 1), byteAt(3 * x + 2)); break;
                default: {
                    c = BGR(byteAt(4 * x), byteAt(4 * x + 1), byteAt(4 * x + 2));
                    const int alpha = byteAt(4 * x + 3);
                    alphaSeen = alphaSeen || alpha < 255;
                    mask.setPixel(x, y, qRgb(255 - alpha, 255 - alpha, 255 - alpha));
                }
                }
                colour.setPixel(x, y, c.rgb());
            }
        }
    }
    auto element = std::make_shared<IconElement>();
    // When all alpha bytes are 255 the alpha channel tells nothing, so the 1-bit mask must be
    // present and replaces the one set above.
    if (bits == 32 && alphaSeen) {
        element->AlphaDepth = 8;
    } else {
        if (entry.size() < in.Position() + maskRows)
            return false;
        for (int y = height - 1; y >= 0; --y) {
            const QByteArray row = in.Read(paddedRow(width));
            for (int x = 0; x < width; ++x) {
                const bool transparent = static_cast<uint8_t>(row[x / 8]) & (0x80 >> (x % 8));
                mask.setPixel(x, y, transparent ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            }
        }
        element->AlphaDepth = 1;
    }
    element->BitMap = picture;
    element->Depth = bits;
    element->SetColorMap(table);
    Icons.append(element);
    return true;
}

QColor IconSet::ColorFrom16Bit(int value)
{
    // Five bits each of red, green and blue from the most significant end, the top bit unused, widened to 8.
    auto widen = [](int five) { return five << 3 | five >> 2; };
    // Repeating the top bits makes the full range reachable: 31 becomes 248 | 7 = 255, and 16
    // becomes 128 | 4 = 132.
    return QColor(widen(value >> 10 & 31), widen(value >> 5 & 31), widen(value & 31));
}

PicturePtr IconSet::Favicon()
{
    if (Icons.isEmpty())
        return std::make_shared<platform::Picture>(16, 16);
    const auto isFavicon = [](const IconElement &e) { return e.Width() == 16 && e.Height() == 16; };
    // The first element is the fallback of any size. A later 16 × 16 one replaces it if it is not
    // 16 × 16 itself or has a lower depth; on equal depth the earlier stays.
    std::shared_ptr<IconElement> choice = Icons.first();
    for (int i = 1; i < Icons.size(); ++i) {
        const auto &candidate = Icons[i];
        if (!isFavicon(*candidate))
            continue;
        if (!isFavicon(*choice) || candidate->Depth > choice->Depth)
            choice = candidate;
    }
    // This is the element's own picture, not a copy, so a caller that draws on it changes the set.
    if (isFavicon(*choice))
        return choice->BitMap;
    // Colour and mask scaled apart; the element's own picture is left as it was.
    platform::Picture &source = *choice->BitMap;
    auto result = std::make_shared<platform::Picture>(16, 16);
    auto draw = [](QImage &target, const QImage &image) {
        QPainter painter(&target);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QRect(0, 0, 16, 16), image);
    };
    draw(result->image(), source.image());
    draw(result->Mask().image(), source.Mask().image());
    return result;
}

} // namespace local

/*
 * Reads and writes .icns and .ico files through one store, DataStorage, keyed by pixel size.
 * Entries of an .ico are decoded while the file is read, but .icns elements are stored as raw
 * records, which RetrieveData decodes on first request and replaces with the picture. Masks are
 * grey images in which white means transparent, so alpha is inverted on the way in and out. PNG
 * data passes through the function members ReadAlphaData and GetAlphaData. Failures to open or
 * save are left in Error and ErrorMessage.
 */
#include "iconObject.h"

#include <platform/BinaryStream.h>
#include <platform/SafeFile.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <cstdio>
#include <limits>

namespace local {

namespace {

// One sink shared by all icon objects, created on first use so that it exists whenever it is asked
// for.
std::function<void(const QString &)> &consoleSink()
{
    static std::function<void(const QString &)> sink;
    return sink;
}

const QString kUnknownFormat = QStringLiteral("Don't understand the format of this file.");

// Opacity of a pixel as the mask tells it: 255 minus the mask's red.
int alphaAt(const platform::Picture &picture, int x, int y)
{
    // Tested before Mask() is called, because that call gives a picture without a mask an opaque
    // one. The cast is needed only because Mask() is not const.
    if (!picture.hasMask())
        return 255;
    return 255 - qRed(const_cast<platform::Picture &>(picture).Mask().image().pixel(x, y));
}

void setGrey(QImage &image, int x, int y, int grey)
{
    image.setPixel(x, y, qRgb(grey, grey, grey));
}

// Draws source stretched into target (pixels), smoothly.
void drawScaled(QImage &target, const QRect &rect, const QImage &source)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Source mode replaces the target's pixels instead of blending with them, which a mask needs
    // to keep its exact greys.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(rect, source);
}

// One .icns element type and how its data is stored.
struct IcnsElement
{
    const char *type;
    int size;
    // Used only in messages; decoding goes by recordType.
    int depth;
    // 0 is a complete image, 1 packed colour planes, 2 an 8-bit mask. StoreData and RetrieveData
    // branch on these values.
    int recordType;
};

// A colour type and its mask type carry the same size, which is what brings their two records
// together in one slot.
constexpr IcnsElement kIcnsElements[] = {
    {"ic09", 512, 32, 0}, {"ic08", 256, 32, 0}, {"ic07", 128, 32, 0}, {"ic06", 48, 32, 0},
    {"ic05", 32, 32, 0},  {"ic04", 16, 32, 0},  {"it32", 128, 32, 1}, {"t8mk", 128, 8, 2},
    {"ih32", 48, 32, 1},  {"h8mk", 48, 8, 2},   {"il32", 32, 32, 1},  {"l8mk", 32, 8, 2},
    {"is32", 16, 32, 1},  {"s8mk", 16, 8, 2},
};

bool isPNG(const QByteArray &head)
{
    return head.size() >= 4 && static_cast<uint8_t>(head[0]) == 0x89 && head.mid(1, 3) == "PNG";
}

// Bytes of one 1-bit row: whole bytes, padded to 4.
int maskRowBytes(int width)
{
    // 16 pixels need 2 bytes, padded to 4; 48 pixels need 6, padded to 8.
    return ((width + 7) / 8 + 3) / 4 * 4;
}

} // namespace

void iconObject::SetConsole(std::function<void(const QString &)> sink)
{
    // An empty function brings back the output to stderr.
    consoleSink() = std::move(sink);
}

void iconObject::console(const QString &line)
{
    if (consoleSink())
        consoleSink()(line);
    else
        std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
}

PicturePtr PictureFromPNG(const QByteArray &data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    reader.setAllocationLimit(64); // MB; an icon needs far less
    // Asked from the header, so a picture over the cap is refused before its pixels are decoded.
    const QSize declared = reader.size();
    if (declared.width() > iconObject::kMaxEntrySide || declared.height() > iconObject::kMaxEntrySide)
        return nullptr;
    // Converting a null image gives a null image, so the test below also catches a failed read.
    const QImage image = reader.read().convertToFormat(QImage::Format_ARGB32);
    if (image.isNull())
        return nullptr;
    QImage opaque = image.convertToFormat(QImage::Format_RGB32);
    auto picture = std::make_shared<platform::Picture>(opaque);
    // Transparency moves from the alpha channel into the mask, inverted: alpha 200 becomes grey
    // 55.
    QImage &mask = picture->Mask().image();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            setGrey(mask, x, y, 255 - qAlpha(image.pixel(x, y)));
    return picture;
}

QSize DeclaredPNGSize(const QByteArray &data)
{
    // The signature (8 bytes), then the IHDR chunk: its length, "IHDR", the width and the height (big-endian).
    if (data.size() < 24 || !isPNG(data) || data.mid(12, 4) != "IHDR")
        return {};
    // Going through uint8_t keeps bytes of 128 and more from turning negative, and 64 bits hold
    // the full unsigned range.
    const auto be32 = [&data](int at) {
        return qint64(uint8_t(data[at])) << 24 | qint64(uint8_t(data[at + 1])) << 16 | qint64(uint8_t(data[at + 2])) << 8
               | qint64(uint8_t(data[at + 3]));
    };
    const qint64 width = be32(16);
    const qint64 height = be32(20);
    constexpr qint64 kMax = std::numeric_limits<int>::max();
    // Clamped, not cut: a width of 4294967295 becomes 2147483647 and still fails the callers' size
    // caps, where a plain conversion could turn it into -1 and pass.
    return QSize(int(std::min(width, kMax)), int(std::min(height, kMax)));
}

QByteArray PNGFromPicture(const platform::Picture &picture)
{
    // The reverse of PictureFromPNG: colour and mask are joined into one image with alpha, opaque
    // where the picture has no mask.
    QImage image(picture.Width(), picture.Height(), QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = picture.image().pixel(x, y);
            image.setPixel(x, y, qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), alphaAt(picture, x, y)));
        }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

iconObject::iconObject()
    : ReadAlphaData(PictureFromPNG), GetAlphaData([](int, const platform::Picture &p) { return PNGFromPicture(p); })
{
    Reset();
}

// The delegated constructor sets the codecs first, since opening a file may already need
// ReadAlphaData.
iconObject::iconObject(const QString &file) : iconObject()
{
    if (!file.isEmpty())
        OpenAsIcon(file);
}

void iconObject::Reset()
{
    // Only the pictures go; Error, ErrorMessage and FileFormat keep their values.
    DataStorage.clear();
}

// Replaces whatever the slot holds. A null picture is stored as Empty, which RetrieveData answers
// with null.
void iconObject::StoreData(int size, PicturePtr picture)
{
    if (picture)
        DataStorage[size] = std::move(picture);
    else
        DataStorage[size] = Empty{};
}

void iconObject::StoreData(int size, int format, int depth, int type, const QByteArray &data)
{
    // One record: format, depth, type (a byte each), the data length (4 bytes, big-endian on both sides), the data.
    QByteArray record;
    // A 16-pixel mask makes a record of 263 bytes: format, 8, 2, then 00 00 01 00 for the length
    // of 256, then the data.
    record.append(static_cast<char>(format & 0xFF));
    record.append(static_cast<char>(depth & 0xFF));
    record.append(static_cast<char>(type & 0xFF));
    const auto n = static_cast<uint32_t>(data.size());
    for (int shift = 24; shift >= 0; shift -= 8)
        record.append(static_cast<char>((n >> shift) & 0xFF));
    record.append(data);

    const auto found = DataStorage.find(size);
    if (found == DataStorage.end()) {
        DataStorage[size] = record;
        return;
    }
    // Null once the slot has been decoded or set to a picture or Empty. Raw records cannot be
    // added to those, so the call only logs and drops the data.
    auto *block = std::get_if<QByteArray>(&found->second);
    const QString what = QStringLiteral("Error Adding %1 of depth %2 of type %3").arg(size).arg(depth & 0xFF).arg(type & 0xFF);
    if (!block) {
        console(what + QStringLiteral(" because there is something in memory that shouldn't be!"));
        return;
    }
    if (block->isEmpty()) {
        console(what + QStringLiteral(" because the memory space is empty."));
        return;
    }
    // Byte 2 is the type of the block's first record. A complete image that came first therefore
    // keeps the slot, and a packed pair of the same size is dropped.
    if (block->size() > 2 && (*block)[2] == 0)
        return; // a complete image is never joined by other records
    block->append(record);
}

// The picture of a slot, decoded from its raw records if need be. The stored picture itself is
// returned, not a copy, so drawing on it changes the store.
PicturePtr iconObject::RetrieveData(int size)
{
    const auto found = DataStorage.find(size);
    if (found == DataStorage.end())
        return nullptr;
    if (auto *picture = std::get_if<PicturePtr>(&found->second))
        return *picture;
    if (std::holds_alternative<Empty>(found->second))
        return nullptr;
    const QByteArray block = std::get<QByteArray>(found->second);
    if (block.isEmpty()) {
        Error = true;
        ErrorMessage = QStringLiteral("Don't know why but the MemoryBlock is NIL when it dhouldn't be.");
        console(ErrorMessage);
        return nullptr;
    }
    auto current = std::make_shared<platform::Picture>(size, size);
    platform::BinaryStream stream(block);
    stream.SetLittleEndian(false);
    // A record has 7 header bytes, so at least 8 bytes must remain for one with data.
    while (stream.Position() + 7 < stream.Length()) {
        const int format = stream.ReadUInt8();
        stream.ReadUInt8(); // depth: only for messages
        const int type = stream.ReadUInt8();
        const qint64 n = stream.ReadUInt32();
        const qint64 start = stream.Position();
        if (format == kICNS) {
            if (type == 0 || type == 1) {
                // Makes a new picture, so the colour record has to come before its mask; a mask
                // drawn earlier would be lost. It is null for a damaged element, and the mask
                // after it is then skipped.
                current = read32BitIcon(stream, size, n);
            } else if (type == 2 && current) {
                stream.SetPosition(start);
                const PicturePtr mask = read8bitMask(stream, size, n);
                QPainter painter(&current->Mask().image());
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                // read8bitMask has already inverted the opacity, so its greys are copied
                // unchanged.
                painter.drawImage(0, 0, mask->image());
            }
        }
        // Goes by the stored length, so the next record is found however much the decoder
        // consumed.
        stream.SetPosition(start + n);
    }
    // The result replaces the raw records, so decoding happens once. A failure is kept too, as
    // Empty.
    if (current)
        found->second = current;
    else
        found->second = Empty{};
    return current;
}

PicturePtr iconObject::AlphaDataOpen(const QByteArray &data)
{
    return ReadAlphaData ? ReadAlphaData(data) : nullptr;
}

QByteArray iconObject::AlphaDataSave(int format, const platform::Picture &picture)
{
    return GetAlphaData ? GetAlphaData(format, picture) : QByteArray();
}

// Picks a picture in three steps: the exact slot, then the nearest larger one, then the largest
// smaller one. An exact match is the stored picture itself; anything else is scaled into a new
// one.
PicturePtr iconObject::BestIcon(int size)
{
    static constexpr int kAscending[] = {kTiny, kSmall, kWindowsToolBar, kLarge, kHuge, kThumbnail, kHiRes256, kHiRes512};
    for (const int slot : kAscending)
        if (slot == size)
            if (auto exact = RetrieveData(slot))
                return exact;
    // With pictures at 32 and 128 only, a request for 40 takes the 128 and scales it down, which
    // loses less than enlarging the 32.
    PicturePtr source;
    for (const int slot : kAscending)
        if ((size <= slot || slot == kHiRes512) && (source = RetrieveData(slot)))
            break;
    // Nothing large enough was found, so the slots are searched from the largest down.
    if (!source)
        for (auto it = std::rbegin(kAscending); it != std::rend(kAscending) && !source; ++it)
            source = RetrieveData(*it);
    if (!source)
        return nullptr;

    auto result = std::make_shared<platform::Picture>(size, size);
    const QImage keptMask = source->Mask().image(); // a source without a mask gets an opaque one
    drawScaled(result->image(), QRect(0, 0, size, size), source->image());
    drawScaled(result->Mask().image(), QRect(0, 0, size, size), keptMask);
    return result;
}

PicturePtr iconObject::Operator_Convert()
{
    // Tried from the largest down, so the first hit is the most detailed of these slots.
    for (const int slot : {kHiRes512, kHiRes256, kThumbnail, kLarge, kWindowsToolBar, kSmall})
        if (auto picture = RetrieveData(slot))
            return picture;
    return nullptr;
}

// Fits a picture into a square without distorting it, centred. Width and height must be above 0,
// because both are used as divisors.
PicturePtr MakeCorrectSize(platform::Picture &picture, int size)
{
    auto result = std::make_shared<platform::Picture>(size, size);
    const int width = picture.Width();
    const int height = picture.Height();
    double scale = static_cast<double>(size) / width;
    // Scaling by width would make it too tall, so the height decides. A 32 × 64 picture into 16
    // starts at 0.5, which gives a height of 32; the scale becomes 0.25 and the result is 8 × 16,
    // placed at x = 4.
    if (size < scale * height)
        scale = static_cast<double>(size) / height;
    const int w = static_cast<int>(width * scale);
    const int h = static_cast<int>(scale * height);
    const int x = static_cast<int>((size - w) / 2.0);
    const int y = static_cast<int>((size - h) / 2.0);
    drawScaled(result->image(), QRect(x, y, w, h), picture.image());
    if (picture.hasMask()) {
        QImage &mask = result->Mask().image();
        // White first, so the margins beside the fitted picture are transparent.
        mask.fill(Qt::white);
        drawScaled(mask, QRect(x, y, w, h), picture.Mask().image());
    }
    return result;
}

// ---- reading ----

void iconObject::OpenAsIcon(const QString &file, const QByteArray &block)
{
    Error = false;
    ErrorMessage.clear();
    QByteArray bytes;
    // The block counts only when no file name is given.
    if (file.isEmpty()) {
        bytes = block;
    } else {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            // Returns before Reset(), so pictures loaded earlier and their FileFormat stay.
            Error = true;
            ErrorMessage = QStringLiteral("Unable to open the file");
            return;
        }
        // The magic decides the size cap: an .ico is refused over 4 MB before it is read whole.
        const QByteArray head = in.peek(4);
        // Only an .ico is capped; an .icns of any size is read whole. peek does not move the
        // position, so readAll still starts at the magic.
        if (head != QByteArrayLiteral("\x00\x00\x01\x00") || in.size() <= kMaxIcoBytes)
            bytes = in.readAll();
        else
            bytes = head; // too big: the magic alone, which fails below as a cut header
    }
    Reset();
    platform::BinaryStream stream(bytes);
    const QByteArray magic = stream.Read(4);
    if (magic.compare("icns", Qt::CaseInsensitive) == 0) {
        stream.SetLittleEndian(false);
        FileFormat = kICNS;
        readICNS(stream);
    } else if (magic == QByteArrayLiteral("\x00\x00\x01\x00")) {
        stream.SetLittleEndian(true);
        FileFormat = kICO;
        // The cap is repeated for data passed in memory. One damaged entry discards the whole
        // file, including entries already stored.
        if (bytes.size() > kMaxIcoBytes || (file.isEmpty() && block.size() > kMaxIcoBytes) || !processICO(stream)) {
            Reset();
            Error = true;
            ErrorMessage = kUnknownFormat;
            FileFormat = kNoFormat;
        }
    } else {
        Error = true;
        ErrorMessage = kUnknownFormat;
        FileFormat = kNoFormat;
    }
}

void iconObject::readICNS(platform::BinaryStream &stream)
{
    // The total length from the file header. The walk ends there or at the end of the data,
    // whichever comes first.
    const qint64 total = stream.ReadUInt32();
    while (stream.Position() < total && !stream.AtEOF()) {
        const qint64 start = stream.Position();
        const QByteArray type = stream.Read(4);
        const qint64 length = stream.ReadUInt32();
        // An element's length includes its own type and length fields, 8 bytes.
        const qint64 n = length - 8;
        // Also keeps the walk moving: a length of 0 would set the position back to this element's
        // start and repeat it for ever.
        if (n < 1 || stream.Position() + n > stream.Length())
            break;
        const QByteArray data = stream.Read(n);
        // A type that is not in the table is passed over without an error.
        for (const auto &element : kIcnsElements)
            if (type.compare(element.type, Qt::CaseInsensitive) == 0) {
                StoreData(element.size, kICNS, element.depth, element.recordType, data);
                break;
            }
        stream.SetPosition(start + length);
    }
}

// Reads every ICO entry into its slot. False when the file is damaged: the header, the directory, an entry or its
// pixels run past the data, a side is 0 or over the cap (PNG entries too), or a colour index lies beyond the colour
// table. An entry fills a slot only when it is square at the slot's side; any other entry is dropped.
bool iconObject::processICO(platform::BinaryStream &stream)
{
    // The directory is addressed in the whole file, while each entry gets its own copy of its
    // bytes, so reading one entry cannot run into the next.
    const QByteArray &all = stream.Data();
    if (all.size() < 6)
        return false; // cut inside the entry count
    stream.SetPosition(0);
    stream.ReadUInt16();
    stream.ReadUInt16();
    const int count = stream.ReadUInt16();
    for (int entry = 0; entry < count; ++entry) {
        // Directory records are 16 bytes after a 6-byte header, so entry 2 starts at 38.
        const qint64 directory = 6 + 16LL * entry;
        if (directory + 16 > all.size())
            return false;
        stream.SetPosition(directory + 2);
        const int colourCount = stream.ReadUInt8();
        stream.ReadUInt8();
        stream.ReadUInt16();
        stream.ReadUInt16();
        const qint64 dataSize = stream.ReadUInt32();
        const qint64 offset = stream.ReadUInt32();
        // Two 32-bit values added as 64-bit, so a huge offset cannot wrap around and pass.
        if (offset + dataSize > all.size())
            return false;
        // The signature test and the header size both need 4 bytes.
        if (dataSize < 4)
            continue; // an empty entry: no image
        const QByteArray data = all.mid(offset, dataSize);

        PicturePtr image;
        if (isPNG(data)) {
            // Capped as bitmaps are; the declared size is looked at before anything is decoded.
            const QSize declared = DeclaredPNGSize(data);
            if (declared.width() > kMaxEntrySide || declared.height() > kMaxEntrySide)
                return false;
            // A PNG that cannot be decoded gives null and is dropped further down; it does not
            // make the file damaged.
            image = AlphaDataOpen(data);
            // Measured again on the result, because a header that could not be read passes the
            // test above as -1 × -1.
            if (image && (image->Width() > kMaxEntrySide || image->Height() > kMaxEntrySide))
                return false;
        } else {
            platform::BinaryStream in(data);
            in.SetLittleEndian(true);
            // 40 is the length of the bitmap header, stored as its first field.
            if (in.ReadUInt32() != 40)
                continue; // neither PNG nor a bitmap: no image
            const int32_t width = in.ReadInt32();
            const int32_t storedHeight = in.ReadInt32();
            in.ReadUInt16();
            const int bits = in.ReadUInt16();
            // Six fields of 4 bytes end the 40-byte header, which leaves the stream at the colour
            // table.
            for (int i = 0; i < 6; ++i)
                in.ReadUInt32();
            // The stored height covers the colour rows and the mask rows, so 64 means a 32-pixel
            // icon.
            const int height = storedHeight / 2;
            if (width < 1 || height < 1 || width > kMaxEntrySide || height > kMaxEntrySide)
                return false;
            // The directory's count is a single byte and cannot say 256, so 8-bit entries have a
            // fixed table size.
            const int tableSize = bits == 8 ? 256 : colourCount;
            const qint64 pixelRow = ((static_cast<qint64>(width) * bits + 7) / 8 + 3) / 4 * 4;
            const qint64 maskRows = static_cast<qint64>(maskRowBytes(width)) * height;
            // The least the entry must hold, so that the rows read below are complete before they
            // are indexed. A 48-pixel entry of 8 bits with 256 colours needs 40 + 1024 + 48 × 48 +
            // 8 × 48 = 3752 bytes. For 32 bits no mask rows are asked for, since the alpha bytes
            // supply the mask.
            qint64 needed = 40 + 4LL * tableSize;
            if (bits == 1)
                needed += maskRows;
            else if (bits == 4 || bits == 8)
                needed += pixelRow * height + maskRows;
            else if (bits == 32)
                needed += pixelRow * height;
            if (data.size() < needed)
                return false;

            // Table entries are stored blue, green, red and a spare byte.
            QVector<QRgb> table;
            for (int i = 0; i < tableSize; ++i) {
                const int blue = in.ReadUInt8();
                const int green = in.ReadUInt8();
                const int red = in.ReadUInt8();
                in.ReadUInt8();
                table.append(qRgb(red, green, blue));
            }
            image = std::make_shared<platform::Picture>(width, height);
            QImage &colour = image->image();
            QImage &mask = image->Mask().image();
            // 1-bit rows, bottom row first; a set bit paints white.
            auto read1Bit = [&in, width, height](QImage &surface) {
                const int rowBytes = maskRowBytes(width);
                for (int y = height - 1; y >= 0; --y) {
                    const QByteArray row = in.Read(rowBytes);
                    for (int x = 0; x < width; ++x)
                        if (static_cast<uint8_t>(row[x / 8]) & (0x80 >> (x % 8)))
                            surface.setPixel(x, y, qRgb(255, 255, 255));
                }
            };
            switch (bits) {
            case 1:
                read1Bit(colour);
                break;
            case 4:
            case 8:
                for (int y = height - 1; y >= 0; --y) {
                    const QByteArray row = in.Read(pixelRow);
                    for (int x = 0; x < width; ++x) {
                        // At 4 bits two pixels share a byte, the left one in the high half: pixel
                        // 5 is the low half of byte 2.
                        const auto byte = static_cast<uint8_t>(row[x * bits / 8]);
                        const int index = bits == 8 ? byte : (x % 2 == 0 ? byte >> 4 : byte & 0x0F);
                        // The table can be shorter than the depth allows, because the 4-bit count
                        // comes from the directory.
                        if (index >= table.size())
                            return false;
                        colour.setPixel(x, y, table[index]);
                    }
                }
                // Follows the colour rows in the stream, so it has to be read after them. Set bits
                // become white, which is transparent.
                read1Bit(mask);
                break;
            case 32:
                for (int y = height - 1; y >= 0; --y)
                    for (int x = 0; x < width; ++x) {
                        const int blue = in.ReadUInt8();
                        const int green = in.ReadUInt8();
                        const int red = in.ReadUInt8();
                        const int alpha = in.ReadUInt8();
                        colour.setPixel(x, y, qRgb(red, green, blue));
                        setGrey(mask, x, y, 255 - alpha);
                    }
                break;
            default:
                break; // not decoded: the image stays as made
            }
        }
        if (!image || image->Width() != image->Height())
            continue; // no slot holds a picture that is not square
        // A later entry of the same width replaces an earlier one, whatever their depths.
        switch (image->Width()) {
        case kSmall:
        case kWindowsToolBar:
        case kLarge:
        case kHuge:
        case kThumbnail:
        case kHiRes256:
            StoreData(image->Width(), image);
            break;
        default:
            break; // no slot of that width
        }
    }
    return true;
}

PicturePtr iconObject::read32BitIcon(platform::BinaryStream &stream, int size, qint64 length)
{
    const qint64 start = stream.Position();
    const qint64 end = start + length;
    // Tells raw pixels from packed ones. A raw 16-pixel element has 1024 bytes, 4 per pixel; the
    // packed form written below has 816, which divides down to 3.
    const qint64 perPixel = length / (static_cast<qint64>(size) * size);
    const QByteArray head = stream.Read(4);
    // The four bytes were only looked at; each branch reads from the start again.
    stream.SetPosition(start);
    // A JPEG 2000 box or a PNG stream (what our writer puts into complete-image elements) goes to the codec. Its
    // picture must have the size the element's type names: any other is damaged, and the slot stays empty.
    if ((head.size() == 4 && head == QByteArrayLiteral("\x00\x00\x00\x0c")) || isPNG(head)) {
        const QByteArray data = stream.Read(length);
        const QSize declared = DeclaredPNGSize(data);
        // A PNG that declares the wrong size is refused before decoding. Other data has no
        // declared size here, so it is decoded and its picture measured afterwards.
        PicturePtr decoded = declared.isValid() && declared != QSize(size, size) ? nullptr : AlphaDataOpen(data);
        // Falls back to the declared size when nothing was decoded, so the message can still name
        // it.
        const QSize got = decoded ? QSize(decoded->Width(), decoded->Height()) : declared;
        if (got.isValid() && got != QSize(size, size)) {
            console(QStringLiteral("Skipped a damaged %1 element: its picture is %2 x %3").arg(size).arg(got.width()).arg(got.height()));
            return nullptr;
        }
        return decoded;
    }

    auto picture = std::make_shared<platform::Picture>(size, size);
    QImage &colour = picture->image();
    // Raw pixels are stored as alpha, red, green and blue, top row first.
    if (perPixel == 4) {
        QImage &mask = picture->Mask().image();
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const int alpha = stream.ReadUInt8();
                const int red = stream.ReadUInt8();
                const int green = stream.ReadUInt8();
                const int blue = stream.ReadUInt8();
                setGrey(mask, x, y, 255 - alpha);
                colour.setPixel(x, y, qRgb(red, green, blue));
            }
        return picture;
    }
    // Skips four leading zero bytes, which write32BitICNSicon puts before the planes of a
    // 128-pixel picture. Anything else is already packed data, so the position goes back.
    if (stream.ReadUInt32() != 0)
        stream.SetPosition(start);
    const qint64 pixels = static_cast<qint64>(size) * size;
    // The red, green and blue planes follow one another, each packed on its own. Data that ends
    // early leaves the remaining pixels as they were made.
    for (int plane = 0; plane < 3; ++plane) {
        qint64 count = 0;
        auto put = [&](int value) {
            if (count >= pixels)
                return; // past the plane's last pixel: dropped
            const int x = static_cast<int>(count % size);
            const int y = static_cast<int>(count / size);
            QRgb pixel = colour.pixel(x, y);
            // Changes one channel and keeps those set by the planes before it.
            pixel = plane == 0 ? qRgb(value, qGreen(pixel), qBlue(pixel))
                  : plane == 1 ? qRgb(qRed(pixel), value, qBlue(pixel))
                               : qRgb(qRed(pixel), qGreen(pixel), value);
            colour.setPixel(x, y, pixel);
            ++count;
        };
        while (count < pixels && stream.Position() < end && !stream.AtEOF()) {
            const int control = stream.ReadUInt8();
            // A run: the control byte minus 125 copies of the next byte, so 128 means 3 and 255
            // means 130.
            if (control >= 128) {
                const int value = stream.ReadUInt8();
                for (int i = 0; i < control - 125; ++i)
                    put(value);
            } else {
                // Literal values: the control byte plus one of them, so 0 means 1 and 127 means
                // 128. The test against end keeps a cut packet out of the next record.
                for (int i = 0; i <= control && stream.Position() < end; ++i)
                    put(stream.ReadUInt8());
            }
        }
    }
    return picture;
}

// Reads size × size opacity bytes into the colour image of a new picture, inverted to mask greys.
// The record's length is not used.
PicturePtr iconObject::read8bitMask(platform::BinaryStream &stream, int size, qint64)
{
    auto picture = std::make_shared<platform::Picture>(size, size);
    QImage &image = picture->image();
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            setGrey(image, x, y, 255 - stream.ReadUInt8());
    return picture;
}

// ---- writing ----

QByteArray iconObject::IconData(int kind)
{
    // 0 keeps the format the object already has. Any other kind becomes its FileFormat, which
    // SaveAsIcon then uses to choose the extension.
    if (kind != 0)
        FileFormat = kind;
    if (FileFormat != kICNS && FileFormat != kICO && FileFormat != kICNSCompleteOnly) {
        Error = true;
        ErrorMessage = QStringLiteral("Cannot save a file in an unknown format");
        return {};
    }
    platform::BinaryStream out;
    if (FileFormat == kICO)
        writeICO(out);
    else
        writeICNS(out);
    return out.Data();
}

void iconObject::SaveAsIcon(const QString &file, int kind)
{
    const QByteArray data = IconData(kind);
    // An Error left from an earlier call does not stop the save as long as there are bytes to
    // write.
    if (data.isEmpty() && Error)
        return;
    const QFileInfo info(file);
    QString name = info.fileName();
    // The extension is added, not exchanged: "logo.png" saved as .ico becomes "logo.png.ico".
    if (FileFormat == kICNS && !name.endsWith(QStringLiteral(".icns"), Qt::CaseInsensitive))
        name += QStringLiteral(".icns");
    else if (FileFormat == kICO && !name.endsWith(QStringLiteral(".ico"), Qt::CaseInsensitive))
        name += QStringLiteral(".ico");

    // A hidden copy renamed over the target: a failed write never leaves half an icon. A symbolic link at
    // the name is written through, to the file it names.
    platform::SafeFile target(platform::linkTargetOrSelf(info.dir().filePath(name)));
    if (!target.writeWhole(data)) {
        Error = true;
        ErrorMessage = target.errorText();
        ErrorCause = target.errorCause();
    }
}

void iconObject::writeICNS(platform::BinaryStream &out)
{
    out.SetLittleEndian(false);
    out.Write("icns");
    // A placeholder for the total length, filled in once all elements are written.
    out.WriteUInt32(0);
    // A complete-image element is written only with data: an empty one would end every reader there.
    auto complete = [&](const char *type, const PicturePtr &picture) {
        if (!picture)
            return;
        const QByteArray payload = AlphaDataSave(3, *picture);
        if (payload.isEmpty())
            return;
        out.Write(type);
        out.WriteUInt32(static_cast<uint32_t>(payload.size() + 8));
        out.Write(payload);
    };
    // Writes the colour element and then its mask, the order RetrieveData needs to join them.
    auto packed = [&](const char *colourType, const char *maskType, const PicturePtr &picture) {
        if (!picture)
            return;
        out.Write(colourType);
        write32BitICNSicon(*picture, out, 0);
        out.Write(maskType);
        write8BitICNSmask(*picture, out);
    };
    complete("ic09", HiRes512());
    if (FileFormat == kICNS) {
        complete("ic08", HiRes256());
        packed("it32", "t8mk", Thumbnail());
        packed("ih32", "h8mk", Huge());
        packed("il32", "l8mk", Large());
        packed("is32", "s8mk", Small());
    } else {
        complete("ic07", Thumbnail());
    }
    // Goes back to the placeholder after the 4-byte magic; the total includes the header itself.
    out.SetPosition(4);
    out.WriteUInt32(static_cast<uint32_t>(out.Length()));
    out.SetPosition(out.Length());
}

void iconObject::write32BitICNSicon(const platform::Picture &image, platform::BinaryStream &stream, int mode)
{
    const qint64 lengthAt = stream.Position();
    // The length is not known until the planes are packed, so it is patched in at the end.
    stream.WriteUInt32(0);
    if (mode == 3) {
        stream.Write(AlphaDataSave(3, image));
    } else {
        // The four zero bytes that read32BitIcon skips at this size.
        if (image.Width() == 128)
            stream.WriteUInt32(0);
        const QImage &colour = image.image();
        for (int plane = 0; plane < 3; ++plane)
            for (int y = 0; y < image.Height(); ++y)
                // One literal packet a row; a packet holds at most 128 values.
                for (int x0 = 0; x0 < image.Width(); x0 += 128) {
                    const int run = std::min(128, image.Width() - x0);
                    // The control byte is the count less one: a row of 16 pixels is written as 15
                    // and 16 values, 17 bytes, so three planes of 16 rows make 816.
                    stream.WriteUInt8(static_cast<uint8_t>(run - 1));
                    for (int x = x0; x < x0 + run; ++x) {
                        const QRgb pixel = colour.pixel(x, y);
                        stream.WriteUInt8(static_cast<uint8_t>(plane == 0 ? qRed(pixel) : plane == 1 ? qGreen(pixel) : qBlue(pixel)));
                    }
                }
    }
    const qint64 end = stream.Length();
    stream.SetPosition(lengthAt);
    // Counts from the length field to the end, plus the 4-byte type the caller wrote before it:
    // 824 for a 16-pixel picture with 816 bytes of data.
    stream.WriteUInt32(static_cast<uint32_t>(end - lengthAt + 4));
    stream.SetPosition(end);
}

void iconObject::write8BitICNSmask(const platform::Picture &image, platform::BinaryStream &stream)
{
    // The 8 bytes are the element's type and length, which makes 264 for 16 × 16.
    stream.WriteUInt32(static_cast<uint32_t>(image.Width() * image.Height() + 8));
    for (int y = 0; y < image.Height(); ++y)
        for (int x = 0; x < image.Width(); ++x)
            stream.WriteUInt8(static_cast<uint8_t>(alphaAt(image, x, y)));
}

// Bytes of the mask that follows the pixels in an .ico entry: 4 per row for 16 pixels, 64 in all.
int iconObject::calculate1BitMaskSize(const platform::Picture &image)
{
    return maskRowBytes(image.Width()) * image.Height();
}

void iconObject::writeICO(platform::BinaryStream &out)
{
    out.SetLittleEndian(true);
    // The reserved field, then type 1, which marks icons as opposed to cursors.
    out.WriteUInt16(0);
    out.WriteUInt16(1);

    // Entries are collected before anything about them is written, because the count and the
    // offsets depend on which slots really have data.
    struct Entry
    {
        PicturePtr picture;
        QByteArray payload; // PNG for the 256-pixel entry
        uint32_t size = 0;
    };
    std::vector<Entry> entries;
    for (const int slot : {kSmall, kWindowsToolBar, kLarge, kHuge, kThumbnail, kHiRes256}) {
        PicturePtr picture = RetrieveData(slot);
        if (!picture)
            continue;
        Entry entry{picture, {}, 0};
        if (slot == kHiRes256) {
            entry.payload = AlphaDataSave(4, *picture);
            if (entry.payload.isEmpty())
                continue; // no data: an entry of size 0 would be a broken file
            entry.size = static_cast<uint32_t>(entry.payload.size());
        } else {
            // Header, 32-bit pixels and 1-bit mask. A 16-pixel entry has 40 + 1024 + 64 = 1128
            // bytes; with the 22 bytes of file header and directory the file has 1,150.
            entry.size = static_cast<uint32_t>(40 + picture->Width() * picture->Height() * 4 + calculate1BitMaskSize(*picture));
        }
        entries.push_back(std::move(entry));
    }
    out.WriteUInt16(static_cast<uint16_t>(entries.size()));
    // The first image follows the directory: at 22 with one entry, at 54 with three.
    uint32_t offset = static_cast<uint32_t>(6 + 16 * entries.size());
    for (const Entry &entry : entries) {
        // A side of 256 does not fit in a byte and is written as 0, which is how the format
        // expresses it.
        out.WriteUInt8(static_cast<uint8_t>(entry.picture->Width() & 0xFF));
        out.WriteUInt8(static_cast<uint8_t>(entry.picture->Height() & 0xFF));
        out.WriteUInt8(0);
        out.WriteUInt8(0);
        out.WriteUInt16(1);
        out.WriteUInt16(32);
        out.WriteUInt32(entry.size);
        out.WriteUInt32(offset);
        offset += entry.size;
    }
    // The same order as the directory, because its offsets were added up that way.
    for (const Entry &entry : entries) {
        if (!entry.payload.isEmpty()) {
            out.Write(entry.payload);
            continue;
        }
        const platform::Picture &picture = *entry.picture;
        const int width = picture.Width();
        const int height = picture.Height();
        out.WriteUInt32(40);
        out.WriteUInt32(static_cast<uint32_t>(width));
        // Doubled, since the format counts the mask rows as part of the height; processICO halves
        // it again.
        out.WriteUInt32(static_cast<uint32_t>(height * 2));
        out.WriteUInt16(1);
        out.WriteUInt16(32);
        out.WriteUInt32(0);
        out.WriteUInt32(static_cast<uint32_t>(width * height * 4 + calculate1BitMaskSize(picture)));
        for (int i = 0; i < 4; ++i)
            out.WriteUInt32(0);
        // Bottom row first, each pixel as blue, green, red and alpha.
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) {
                const QRgb pixel = picture.image().pixel(x, y);
                out.WriteUInt8(static_cast<uint8_t>(qBlue(pixel)));
                out.WriteUInt8(static_cast<uint8_t>(qGreen(pixel)));
                out.WriteUInt8(static_cast<uint8_t>(qRed(pixel)));
                out.WriteUInt8(static_cast<uint8_t>(alphaAt(picture, x, y)));
            }
        const int rowBytes = maskRowBytes(width);
        for (int y = height - 1; y >= 0; --y) {
            // Starts all zero, so the padding bytes and the opaque pixels need no further work.
            QByteArray row(rowBytes, '\0');
            for (int x = 0; x < width; ++x) {
                // Transparent (bit 1) where the mask is at least half white.
                const QRgb m = picture.hasMask() ? const_cast<platform::Picture &>(picture).Mask().image().pixel(x, y) : qRgb(0, 0, 0);
                if (std::max({qRed(m), qGreen(m), qBlue(m)}) >= 128)
                    row[x / 8] = static_cast<char>(static_cast<uint8_t>(row[x / 8]) | (0x80 >> (x % 8)));
            }
            out.Write(row);
        }
    }
}

} // namespace local

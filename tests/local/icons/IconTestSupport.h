/*
 * Builds icon data byte by byte, so that tests can feed the readers exact layouts, wrong ones
 * included, and check what comes out. The little-endian helpers serve Bitmap and ico(): the result
 * of Bitmap::bytes() becomes the data of an IcoEntry, and ico() works out the offsets. The
 * big-endian one serves icnsElement() and icns(), whose elements are joined by the caller before
 * they are wrapped. The builders check none of their arguments. In pictures the mask is grey, with
 * 255 for transparent and 0 for opaque.
 */
#pragma once
// Builders for icon bytes in the tests: ICO entries and files, ICNS elements, little test pictures.

#include <local/icons/iconObject.h>

#include <QByteArray>
#include <QtEndian>

#include <functional>
#include <vector>

namespace icontest {

inline void le16(QByteArray &b, int v) { b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); }
// The wide parameter lets a test write values outside a signed 32-bit field; just the low four
// bytes are stored.
inline void le32(QByteArray &b, qint64 v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
inline void be32(QByteArray &b, qint64 v)
{
    for (int i = 3; i >= 0; --i)
        b.append(char((v >> (8 * i)) & 0xFF));
}
// The readers do no range check, so the caller must know that the bytes from at onwards exist.
inline quint32 readLE32(const QByteArray &b, int at) { return qFromLittleEndian<quint32>(b.constData() + at); }
inline quint16 readLE16(const QByteArray &b, int at) { return qFromLittleEndian<quint16>(b.constData() + at); }
inline quint32 readBE32(const QByteArray &b, int at) { return qFromBigEndian<quint32>(b.constData() + at); }

// Rounds up to whole bytes, then to a multiple of four: 10 bits take 2 bytes and become 4, 72 bits
// take 9 and become 12.
inline int padded(qint64 bits) { return int(((bits + 7) / 8 + 3) / 4 * 4); }

// A bitmap entry: header, colour table, pixel rows (bottom row first, padded), then the AND mask unless omitted.
// pixel(x, y) gives the stored value: an index, a 16/24-bit value or BGRA packed as 0xAARRGGBB.
struct Bitmap
{
    int width = 16, height = 16, bits = 32;
    std::vector<quint32> table; // 0x00RRGGBB
    std::function<quint32(int, int)> pixel = [](int, int) { return 0xFF000000u; };
    std::function<bool(int, int)> transparent = [](int, int) { return false; };
    bool withMask = true;

    QByteArray bytes() const
    {
        QByteArray b;
        le32(b, 40);
        le32(b, width);
        // The height field covers the colour rows and the mask rows together, so 16 becomes 32; it
        // stays doubled when the mask is left out.
        le32(b, height * 2);
        le16(b, 1);
        le16(b, bits);
        // Six zero fields bring the header to the 40 bytes it declares.
        for (int i = 0; i < 6; ++i)
            le32(b, 0);
        for (quint32 c : table) {
            b.append(char(c & 0xFF)).append(char((c >> 8) & 0xFF)).append(char((c >> 16) & 0xFF)).append('\0');
        }
        for (int y = height - 1; y >= 0; --y) {
            QByteArray row(padded(qint64(width) * bits), '\0');
            for (int x = 0; x < width; ++x) {
                const quint32 v = pixel(x, y);
                switch (bits) {
                // The leftmost pixel is the highest bit of its byte.
                case 1: if (v) row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8))); break;
                // The left pixel of a pair takes the upper half. The value is not cut to four
                // bits, so an index above 15 would spill into its neighbour.
                case 4: row[x / 2] = char(uchar(row[x / 2]) | (x % 2 == 0 ? v << 4 : v)); break;
                case 8: row[x] = char(v); break;
                case 16: row[2 * x] = char(v & 0xFF); row[2 * x + 1] = char(v >> 8); break;
                case 24: row[3 * x] = char(v & 0xFF); row[3 * x + 1] = char(v >> 8); row[3 * x + 2] = char(v >> 16); break;
                case 32:
                    row[4 * x] = char(v & 0xFF); row[4 * x + 1] = char(v >> 8);
                    row[4 * x + 2] = char(v >> 16); row[4 * x + 3] = char(v >> 24);
                    break;
                }
            }
            b.append(row);
        }
        if (withMask)
            for (int y = height - 1; y >= 0; --y) {
                QByteArray row(padded(width), '\0');
                for (int x = 0; x < width; ++x)
                    if (transparent(x, y))
                        row[x / 8] = char(uchar(row[x / 8]) | (0x80 >> (x % 8)));
                b.append(row);
            }
        return b;
    }
};

// An .ico file of the given entries (width byte, colour count byte, data).
struct IcoEntry
{
    // Stored in one byte, so 256 is written as 0.
    int width;
    int colours;
    QByteArray data;
};
inline QByteArray ico(const std::vector<IcoEntry> &entries, int type = 1)
{
    QByteArray b;
    le16(b, 0);
    le16(b, type);
    le16(b, int(entries.size()));
    // Data begins after the 6-byte header and 16 bytes for each entry: with two entries the first
    // starts at 38.
    qint64 offset = 6 + 16 * qint64(entries.size());
    for (const IcoEntry &e : entries) {
        // The width serves as the height byte too, so the true height of an entry that is not
        // square stands in its data alone.
        b.append(char(e.width & 0xFF)).append(char(e.width & 0xFF)).append(char(e.colours)).append('\0');
        le16(b, 1);
        // The directory says 32 bits whatever the data holds; the depth has to be taken from the
        // bitmap header.
        le16(b, 32);
        le32(b, e.data.size());
        le32(b, offset);
        offset += e.data.size();
    }
    for (const IcoEntry &e : entries)
        b.append(e.data);
    return b;
}

inline QByteArray icnsElement(const char *type, const QByteArray &data)
{
    QByteArray b(type, 4);
    // The length counts its own 8-byte header.
    be32(b, data.size() + 8);
    return b + data;
}
inline QByteArray icns(const QByteArray &elements, qint64 total = -1)
{
    QByteArray b("icns");
    // A total given by the caller is written as it is, which allows lengths that do not match the
    // data.
    be32(b, total < 0 ? elements.size() + 8 : total);
    return b + elements;
}

// A picture of w × h whose colour and mask follow the functions.
inline local::PicturePtr picture(int w, int h, const std::function<QRgb(int, int)> &colour,
                                 const std::function<int(int, int)> &maskGrey = {})
{
    auto p = std::make_shared<platform::Picture>(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            p->image().setPixel(x, y, colour(x, y));
    // Without a mask function the picture's Mask() is not touched at all.
    if (maskGrey)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int g = maskGrey(x, y);
                p->Mask().image().setPixel(x, y, qRgb(g, g, g));
            }
    return p;
}

// Forces the alpha byte to 255, so that the result can be compared with qRgb values.
inline QRgb rgbAt(const local::PicturePtr &p, int x, int y) { return p->image().pixel(x, y) | 0xFF000000u; }
inline int maskAt(const local::PicturePtr &p, int x, int y) { return qRed(p->Mask().image().pixel(x, y)); }

} // namespace icontest

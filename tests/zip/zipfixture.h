/*
 * Assembles a complete zip archive in memory from a list of entries and reports where its parts
 * begin. One pass over the entries writes the local records and collects the central directory
 * beside them; the directory and the end record are appended afterwards. Tests can then overwrite
 * single fields at the reported offsets.
 */
#pragma once

#include <support/zip/zipcrc.h>

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <cstdint>

// Builds small archives byte by byte, so that each malformed case can change exactly one field.
namespace zipfixture {

struct Entry
{
    Entry(const QByteArray &entryName, const QByteArray &entryData = {}) : name(entryName), data(entryData) {}
    QByteArray name;
    QByteArray data;
    bool deflate = false;
    uint16_t versionNeeded = 20;
    uint16_t flags = 0;
    QByteArray extra;
    QByteArray comment;
    uint32_t external = 0x81A40000; // a regular file, rw-r--r--, made on Unix
};

struct Built
{
    QByteArray bytes;
    // One offset per entry, in the order given to build.
    QList<int64_t> localOffsets;
    int64_t directoryOffset = 0;
    int64_t endOffset = 0;
};

inline QByteArray le16(uint16_t v)
{
    // Shifting and masking fix the byte order whatever the host's is: 0x0314 becomes 14 03.
    const char bytes[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
    return QByteArray(bytes, 2);
}
inline QByteArray le32(uint32_t v)
{
    return le16(static_cast<uint16_t>(v & 0xFFFF)) + le16(static_cast<uint16_t>(v >> 16));
}

inline QByteArray rawDeflate(const QByteArray &data)
{
    z_stream z {};
    // Negative window bits give a bare deflate stream, without the zlib header and checksum, which
    // is what a zip entry holds.
    deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    // Room for the worst case lets the single Z_FINISH call below complete the stream.
    QByteArray out(static_cast<qsizetype>(compressBound(data.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(static_cast<qsizetype>(z.total_out));
    deflateEnd(&z);
    return out;
}

inline Built build(const QList<Entry> &entries, const QByteArray &archiveComment = {})
{
    Built b;
    QByteArray directory;
    for (const Entry &e : entries) {
        const QByteArray stored = e.deflate ? rawDeflate(e.data) : e.data;
        // The checksum covers the uncompressed data, also for a deflated entry.
        const uint32_t crc = zipcrc::Crc32(e.data);
        const uint16_t method = e.deflate ? 8 : 0;
        // Both headers carry this same run of fields, so building it once keeps them in agreement.
        const QByteArray common = le16(e.flags) + le16(method) + le16(0x6000) + le16(0x5A21) + le32(crc) +
                                  le32(static_cast<uint32_t>(stored.size())) +
                                  le32(static_cast<uint32_t>(e.data.size())) +
                                  le16(static_cast<uint16_t>(e.name.size())) +
                                  le16(static_cast<uint16_t>(e.extra.size()));
        b.localOffsets.append(b.bytes.size());
        // The directory record needs the offset of the local record, so it is built before that
        // record is appended to the bytes.
        directory += le32(0x02014B50) + QByteArray("\x14\x03", 2) + le16(e.versionNeeded) + common +
                     le16(static_cast<uint16_t>(e.comment.size())) + le16(0) + le16(0) + le32(e.external) +
                     le32(static_cast<uint32_t>(b.bytes.size())) + e.name + e.extra + e.comment;
        b.bytes += le32(0x04034B50) + le16(e.versionNeeded) + common + e.name + e.extra + stored;
    }
    // For one stored entry "f.txt" holding "new", the local record takes 30 + 5 + 3 = 38 bytes, so
    // the directory starts at 38. It takes 46 + 5 = 51 bytes, and the end record starts at 89.
    b.directoryOffset = b.bytes.size();
    b.bytes += directory;
    b.endOffset = b.bytes.size();
    const auto count = static_cast<uint16_t>(entries.size());
    b.bytes += le32(0x06054B50) + le16(0) + le16(0) + le16(count) + le16(count) +
               le32(static_cast<uint32_t>(directory.size())) + le32(static_cast<uint32_t>(b.directoryOffset)) +
               le16(static_cast<uint16_t>(archiveComment.size())) + archiveComment;
    return b;
}

// While the field lies inside b, the length does not change and the offsets in Built stay valid.
inline void put16(QByteArray &b, int64_t at, uint16_t v) { b.replace(at, 2, le16(v)); }
inline void put32(QByteArray &b, int64_t at, uint32_t v) { b.replace(at, 4, le32(v)); }

} // namespace zipfixture

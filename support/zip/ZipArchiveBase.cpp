#include "ZipArchiveBase.h"

#include "ZipEntry.h"
#include "ZipProgressNotifier.h"
#include "zipbytes.h"

#include <platform/BinaryStream.h>
#include <platform/Thread.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

using namespace ZipConfig;
using zipbytes::le16;
using zipbytes::le32;

namespace {

const QString kNotZip = QStringLiteral("File does not appear to be a Zip file ('PK' header missing)");
const QString kNoDirectory = QStringLiteral("Central Directory not found; probably a damaged Zip file");
const QString kMultiSegment =
    QStringLiteral("This is part of a multi-segment archive, which is not supported by the ZipArchive class");
const QString kSizeCorrupted = QStringLiteral("Central Directory is corrupted.");
const QString kRecordCorrupted = QStringLiteral("Central Directory is corrupted");
const QString kOverlap = QStringLiteral("Central Directory is corrupted: entries overlap one another");
const QString kNoMemory = QStringLiteral("There is not enough memory available to read the archive directory");
const QString kNewerFormat = QStringLiteral("Archive was written in a newer format than what this software "
                                            "supports (it supports up to v2.0 archives)");

constexpr int64_t kEndRecordSize = 22;
constexpr int64_t kEndSearchSpan = 65560;
constexpr int64_t kDescriptorWindow = 0x40000;
constexpr int64_t kDescriptorSize = 16;
constexpr int64_t kDescriptorLookahead = 20;
constexpr uint16_t kMaxVersionNeeded = 20;

} // namespace

ZipArchiveBase::ZipArchiveBase() = default;

QByteArray ZipArchiveBase::z_pathToEncName(const QString &path) const
{
    QString p = path;
    if (p.isEmpty())
        p = QStringLiteral("/");
    else if (p != QLatin1String("/") && p.startsWith(QLatin1Char('/')))
        p.remove(0, 1);
    return d.encodeForZip(p);
}
ZipArchiveBase::~ZipArchiveBase() = default;

void ZipArchiveBase::progress(bool &aborted)
{
    if (d.monitor && d.zipStream)
        d.monitor->ZipProgress(nullptr, d.zipStream->Length(), d.zipStream->Position(), aborted);
}

void ZipArchiveBase::z_readDirectory(bool scanLocal, bool mergeDitto, bool &aborted)
{
    d.entries_1.assign(1, nullptr);
    platform::BinaryStream &s = *d.zipStream;
    s.SetLittleEndian(true);
    s.SetPosition(0);
    const uint32_t first = s.ReadUInt32();
    if (first != kLocalHeaderSignature && first != kEndRecordSignature) {
        errmsg = kNotZip;
        return;
    }
    ZipArchiveData::NameTable names;
    if (scanLocal)
        scanLocalHeaders(aborted);
    else
        readCentralDirectory();
    // The name table is needed only when some entry has a companion's name.
    if (entriesRead && mergeDitto) {
        const bool any = std::any_of(d.entries_1.cbegin() + 1, d.entries_1.cend(),
                                     [](const std::shared_ptr<ZipEntry> &e) { return e->z_hasDittoName(); });
        if (any) {
            for (int i = 1; i <= d.EntryUBound(); ++i)
                names.insert(ZipArchiveData::nameKey(d.entries_1[i]->z_origEncodedName()), d.entries_1[i]);
            d.mergeDittoEntries(names);
        }
    }
}

void ZipArchiveBase::readCentralDirectory()
{
    platform::BinaryStream &s = *d.zipStream;
    const int64_t length = s.Length();

    // The end record nearest to the end of the stream, read with one read of the tail.
    const int64_t highest = length - kEndRecordSize;
    const int64_t lowest = std::max<int64_t>(0, highest - kEndSearchSpan);
    int64_t endPos = -1;
    if (highest >= 0) {
        s.SetPosition(lowest);
        const QByteArray tail = s.Read(length - lowest);
        for (int64_t p = highest; p >= lowest; --p) {
            if (le32(tail, p - lowest) == kEndRecordSignature) {
                endPos = p;
                break;
            }
        }
    }
    if (endPos < 0) {
        errmsg = kNoDirectory;
        centralDirCorrupted = true;
        return;
    }

    s.SetPosition(endPos);
    const QByteArray end = s.Read(kEndRecordSize);
    const uint16_t commentLength = le16(end, 20);
    if (commentLength > 0)
        comment_ = s.Read(commentLength); // cut short at the end of the stream, never beyond it

    // Zip64 archives mark themselves with a locator before the end record or with saturated fields; they are
    // newer than this format, not damaged.
    bool zip64Locator = false;
    if (endPos >= 20) {
        s.SetPosition(endPos - 20);
        zip64Locator = s.ReadUInt32() == kZip64LocatorSignature;
    }
    const uint32_t dirSize = le32(end, 12);
    const uint32_t dirOffset = le32(end, 16);
    if (zip64Locator || dirSize == 0xFFFFFFFF || dirOffset == 0xFFFFFFFF) {
        errmsg = kNewerFormat;
        return;
    }

    if (le16(end, 4) != 0 || le16(end, 6) != 0 || le16(end, 8) != le16(end, 10)) {
        errmsg = kMultiSegment;
        return;
    }
    startOfDirInArchive = dirOffset;
    int64_t expected = le16(end, 8);
    const int64_t size = static_cast<int32_t>(dirSize);
    // A negative size (read as signed) is as corrupt as one too small for its records.
    if (size < 46 * expected || size < 0) {
        errmsg = kSizeCorrupted;
        centralDirCorrupted = true;
        return;
    }
    // The directory must end where its end record begins, or before.
    const int64_t dirEnd = startOfDirInArchive + size;
    if (dirEnd > endPos) {
        errmsg = kRecordCorrupted;
        centralDirCorrupted = true;
        return;
    }

    if (expected > 0 || size > 0) {
        try {
            // Asked for but never touched, so the test costs no page of memory.
            const auto probe = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(4 * size));
        } catch (const std::bad_alloc &) {
            errmsg = kNoMemory;
            return;
        }
        // The directory in one read (with a header's length beyond it, as record-by-record reads would
        // see there), cut into each entry's blocks.
        s.SetPosition(startOfDirInArchive);
        const QByteArray dir = s.Read(std::min<int64_t>(length, dirEnd + LongFileHeader::kSize) - startOfDirInArchive);
        const int64_t recordsEnd = dirEnd - startOfDirInArchive;
        if (dir.size() < recordsEnd) { // a read that came up short: no record may reach past the bytes read
            errmsg = kRecordCorrupted;
            centralDirCorrupted = true;
            return;
        }
        const auto slice = [&dir](int64_t at, int64_t count) {
            return count > 0 ? QByteArray(dir.constData() + at, static_cast<qsizetype>(count)) : QByteArray();
        };
        d.entries_1.reserve(d.entries_1.size() + static_cast<size_t>(expected)); // at most 65,535
        int64_t at = 0;
        do {
            if (dir.size() - at < LongFileHeader::kSize || le32(dir, at) != kCentralHeaderSignature) {
                errmsg = kRecordCorrupted;
                centralDirCorrupted = true;
                return;
            }
            if (le16(dir, at + 6) > kMaxVersionNeeded) {
                errmsg = kNewerFormat;
                return;
            }
            const int64_t nameLength = le16(dir, at + 28);
            const int64_t extraLength = le16(dir, at + 30);
            const int64_t commentLen = le16(dir, at + 32);
            const QByteArray header = slice(at, LongFileHeader::kSize);
            at += LongFileHeader::kSize;
            // Name, extra field and comment lie inside the directory.
            if (at + nameLength + extraLength + commentLen > recordsEnd) {
                errmsg = kRecordCorrupted;
                centralDirCorrupted = true;
                return;
            }
            const QByteArray name = slice(at, nameLength);
            at += nameLength;
            std::shared_ptr<ZipExtraField> extra; // none: the entry shares the one empty field
            if (extraLength > 0) {
                extra = std::make_shared<ZipExtraField>(slice(at, extraLength));
                extra->Lock();
            }
            at += extraLength;
            const QByteArray comment = slice(at, commentLen);
            at += commentLen;
            auto entry = std::make_shared<ZipEntry>(&d, header, name, extra, comment);
            d.entries_1.push_back(entry);
            if (expected == 0)
                centralDirCorrupted = true; // more records than announced: read-only from here on
            else
                --expected;
            if ((d.entries_1.size() & 63) == 0) // often enough for the other threads, seldom enough to cost nothing
                platform::Thread::YieldToNext();
        } while (at < recordsEnd);
        if (!entriesApart(startOfDirInArchive)) {
            errmsg = kOverlap;
            centralDirCorrupted = true;
            return;
        }
    }
    entriesRead = true;
}

// Overlapping entries would let a small archive extract the same bytes many times over. Each entry is taken
// to span its local header and compressed data (30 bytes plus the compressed size: the least it can take, so
// a sound archive never counts as overlapping). Entries may share a start only as fake duplicates: second
// names for the same stored bytes, recognised as the writing side makes them, of which one entry is the
// real one.
bool ZipArchiveBase::entriesApart(int64_t dirStart)
{
    struct Span
    {
        int64_t start;
        int64_t end;
        int index;
    };
    std::vector<Span> spans;
    spans.reserve(d.entries_1.size());
    for (int i = 1; i <= d.EntryUBound(); ++i) {
        const QByteArray &h = d.entries_1[i]->z_Header();
        const int64_t start = le32(h, 42);
        spans.push_back({start, start + ShortFileHeader::kSize + le32(h, 20), i});
    }
    const auto byStart = [](const Span &a, const Span &b) {
        return a.start != b.start ? a.start < b.start : a.index < b.index;
    };
    // Most archives list their entries in the order of their data.
    if (!std::is_sorted(spans.begin(), spans.end(), byStart))
        std::sort(spans.begin(), spans.end(), byStart);
    int64_t reach = 0;
    size_t groupFirst = 0;
    int realOnes = 0; // entries of the current group that are not fake duplicates
    for (size_t k = 0; k < spans.size(); ++k) {
        const Span &span = spans[k];
        if (span.end > dirStart)
            return false;
        const QByteArray &h = d.entries_1[span.index]->z_Header();
        if (k > 0 && span.start == spans[groupFirst].start) {
            const QByteArray &first = d.entries_1[spans[groupFirst].index]->z_Header();
            // Method, then CRC-32 and both sizes.
            if (h.mid(10, 2) != first.mid(10, 2) || h.mid(16, 12) != first.mid(16, 12))
                return false;
            if (k == groupFirst + 1)
                realOnes = d.isFakeEntry(first, -1) ? 0 : 1;
            realOnes += d.isFakeEntry(h, -1) ? 0 : 1;
            if (realOnes > 1)
                return false;
            continue;
        }
        if (span.start < reach)
            return false;
        reach = span.end;
        groupFirst = k;
        if (k % 1024 == 1023)
            platform::Thread::YieldToNext();
    }
    return true;
}

void ZipArchiveBase::scanLocalHeaders(bool &aborted)
{
    platform::BinaryStream &s = *d.zipStream;
    centralDirCorrupted = true;
    d.entries_1.assign(1, nullptr);
    progress(aborted);
    const int64_t length = s.Length();
    s.SetPosition(0);
    while (s.Position() + ShortFileHeader::kSize < length) {
        const int64_t at = s.Position();
        ShortFileHeader local;
        local.StringValue(true, s.Read(ShortFileHeader::kSize));
        LongFileHeader central = z_convertShortToLongHeader(local);
        central.localHeaderOffset = static_cast<uint32_t>(at);
        QByteArray header = central.StringValue(true);
        if (local.signature != kLocalHeaderSignature || local.versionNeeded > kMaxVersionNeeded)
            break;
        if (s.Position() + local.nameLength + local.extraLength > length)
            break; // a name or extra field cut off by the end of the stream
        const QByteArray name = s.Read(local.nameLength);
        auto extra = std::make_shared<ZipExtraField>(s.Read(local.extraLength));
        extra->Lock();
        auto entry = std::make_shared<ZipEntry>(&d, header, name, extra, QByteArray());
        d.entries_1.push_back(entry);
        if (local.compressedSize == 0 && (local.flags & 0x0008)) {
            const bool found = z_findEndOfData(s, entry->z_Header(), aborted);
            if (!found)
                break;
        } else {
            s.SetPosition(s.Position() + local.compressedSize);
            // A sequential writer puts a signed descriptor behind the data even when the sizes are known.
            if (local.flags & 0x0008) {
                const int64_t after = s.Position();
                if (s.ReadUInt32() == kDataDescriptorSignature) {
                    zipbytes::put32(entry->z_Header(), 16, s.ReadUInt32()); // the CRC is only here
                    s.SetPosition(after + kDescriptorSize);
                } else
                    s.SetPosition(after);
            }
        }
        progress(aborted);
        platform::Thread::YieldToNext();
    }
    entriesRead = true;
}

LongFileHeader ZipArchiveBase::z_convertShortToLongHeader(const ShortFileHeader &local)
{
    LongFileHeader h;
    h.signature = local.signature;
    h.versionNeeded = local.versionNeeded;
    h.flags = local.flags;
    h.method = local.method;
    h.time = local.time;
    h.date = local.date;
    h.crc = local.crc;
    h.compressedSize = local.compressedSize;
    h.uncompressedSize = local.uncompressedSize;
    h.nameLength = local.nameLength;
    h.extraLength = local.extraLength;
    return h;
}

bool ZipArchiveBase::z_findEndOfData(platform::BinaryStream &stream, QByteArray &header, bool &cancel)
{
    const int64_t start = stream.Position();
    const int64_t length = stream.Length();
    const QByteArray signature = zipbytes::bytes32(kDataDescriptorSignature);
    for (;;) {
        const int64_t windowStart = stream.Position();
        const QByteArray window = stream.Read(kDescriptorWindow);
        if (window.size() < kDescriptorSize)
            break;
        // Every candidate in the window is examined, so a stray signature inside the data cannot hide the
        // real descriptor behind it.
        for (qsizetype i = window.indexOf(signature); i >= 0; i = window.indexOf(signature, i + 1)) {
            const int64_t descriptorPos = windowStart + i;
            if (i + kDescriptorSize > window.size())
                break; // seen again, whole, by the next window
            bool accepted = false;
            if (length - descriptorPos < kDescriptorLookahead) {
                accepted = true;
            } else if (i + kDescriptorLookahead <= window.size()) {
                const uint32_t next = le32(window, i + kDescriptorSize);
                accepted = next == kLocalHeaderSignature || next == kCentralHeaderSignature;
            }
            if (!accepted)
                continue;
            const uint32_t crc = le32(window, i + 4);
            const uint32_t compressed = le32(window, i + 8);
            const uint32_t uncompressed = le32(window, i + 12);
            if (static_cast<int64_t>(compressed) == descriptorPos - start) {
                zipbytes::put32(header, 16, crc);
                zipbytes::put32(header, 20, compressed);
                zipbytes::put32(header, 24, uncompressed);
            } else {
                // The descriptor belongs to an earlier entry of unknown size: that entry is completed in
                // place, and this one keeps what it has up to the descriptor.
                const int previous = z_findPreviousEntry(compressed, descriptorPos);
                if (previous > 0) {
                    QByteArray &h = d.entries_1[previous]->z_Header();
                    zipbytes::put32(h, 16, crc);
                    zipbytes::put32(h, 20, compressed);
                    zipbytes::put32(h, 24, uncompressed);
                }
                zipbytes::put32(header, 20, static_cast<uint32_t>(descriptorPos - start));
                zipbytes::put32(header, 24, 0xFFFFFFFF);
            }
            stream.SetPosition(descriptorPos + kDescriptorSize);
            return true;
        }
        if (stream.AtEOF())
            break;
        stream.SetPosition(stream.Position() - kDescriptorLookahead);
        if (d.monitor)
            d.monitor->ZipProgress(nullptr, length, stream.Position(), cancel);
        platform::Thread::YieldToNext();
    }
    zipbytes::put32(header, 20, static_cast<uint32_t>(stream.Position() - start));
    zipbytes::put32(header, 24, 0xFFFFFFFF);
    return false;
}

int ZipArchiveBase::z_findPreviousEntry(int64_t size, int64_t descriptorPos)
{
    for (int n = d.EntryUBound(); n >= 1; --n) {
        const QByteArray &h = d.entries_1[n]->z_Header();
        if (le32(h, 24) == 0xFFFFFFFF) {
            const int64_t dataStart = int64_t(le32(h, 42)) + 30 + le16(h, 28) + le16(h, 30) + le16(h, 32);
            if (descriptorPos - dataStart == size)
                return n;
        }
        platform::Thread::YieldToNext();
    }
    return 0;
}

void ZipArchiveBase::z_Swap(int i, int j)
{
    std::swap(compactEntries[i], compactEntries[j]);
    std::swap(compactOffset[i], compactOffset[j]);
}

void ZipArchiveBase::z_ArrayQuickSort(int lo, int hi)
{
    while (lo < hi) {
        const int m = z_partition(lo, hi);
        z_ArrayQuickSort(lo, m);
        platform::Thread::YieldToNext();
        lo = m + 1;
    }
}

// Hoare partition that follows the pivot as it is swapped, so the pivot never needs to be copied out.
int ZipArchiveBase::z_partition(int lo, int hi)
{
    int p = (lo + hi) / 2;
    int i = lo - 1;
    int j = hi + 1;
    for (;;) {
        do {
            --j;
        } while (j != p && z_Compare(j, p) >= 0);
        do {
            ++i;
        } while (i != p && z_Compare(i, p) <= 0);
        if (i >= j)
            break;
        z_Swap(i, j);
        if (i == p) {
            p = j;
            ++j;
        } else if (j == p) {
            p = i;
            --i;
        }
    }
    return p == hi ? p - 1 : p;
}

bool ZipArchiveBase::z_copy(int64_t from, int64_t to, int64_t count)
{
    if (from == to)
        return true;
    platform::BinaryStream &s = *d.zipStream;
    while (count > 0) {
        const int64_t n = std::min<int64_t>(count, d.copyChunkSize);
        s.SetPosition(from);
        const QByteArray piece = s.Read(n);
        s.SetPosition(to);
        if (piece.size() != n || !s.Write(piece))
            return false;
        platform::Thread::YieldToNext();
        count -= n;
        from += n;
        to += n;
    }
    return true;
}

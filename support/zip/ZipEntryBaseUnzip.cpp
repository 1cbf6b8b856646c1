/*
 * Extracts an entry's data and the Mac metadata that may come with it. z_unzip compares the local
 * and central headers, then reads stored or inflated bytes in chunks and sends them to the data or
 * resource stream. z_unzipMBHdr turns either kind of Mac header into the same 128-byte MacBinary
 * block, whose fork lengths then steer the loop. An entry with an AppleDouble companion is copied
 * first, after which z_unzip runs on the companion for the resource fork and header.
 * z_adjustMacFilename works on an item already on disk.
 */
#include "ZipEntryBase.h"

#include "SeqDataStreams.h"
#include "ZStream.h"
#include "ZipArchiveData.h"
#include "ZipBinaryStreamReader.h"
#include "ZipConfig.h"
#include "ZipEntry.h"
#include "ZipProgressNotifier.h"
#include "zipbytes.h"
#include "zipcrc.h"

#include <platform/BinaryStream.h>
#include <platform/TextEncoding.h>
#include <platform/Thread.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <ctime>

using zipbytes::le16;
using zipbytes::le32;

namespace {
// With this bit set the CRC and sizes follow the data, so the local header need not hold them and
// the central values are used instead.
constexpr uint16_t kDescriptorFlag = 0x0008;
// The fixed part of the header ends with the two-byte entry count at offset 24; the entry table
// starts right after it.
constexpr int64_t kAppleDoubleMinimum = 26;
// This one read has to hold the entry table and the Finder info, since z_unzipMBHdr sees nothing
// beyond it. It has room for at most 19 table entries: (256 - 26) / 12.
constexpr int64_t kAppleDoubleFirstRead = 256;
constexpr int64_t kMacBinaryHeader = 128;

// Reading outside the array gives 0, so a caller cannot tell a missing field from a zero one.
// putBE32 likewise drops a write that does not fit.
uint32_t be32(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromBigEndian<uint32_t>(b.constData() + at) : 0;
}
void putBE32(QByteArray &b, qsizetype at, uint32_t v)
{
    if (at >= 0 && at + 4 <= b.size())
        qToBigEndian(v, b.data() + at);
}
} // namespace

int32_t ZipEntryBase::UTCOffsetInMinutes()
{
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    // tm_gmtoff counts seconds east of UTC, with any daylight saving time now in force: 7200 gives
    // 120, and zones west of Greenwich give negative minutes.
    return static_cast<int32_t>(local.tm_gmtoff / 60);
}

// For the MacBinary case, finding no header is no error: the result is true and macBinaryHeader
// stays as it was, which z_unzip takes to mean ordinary data.
bool ZipEntryBase::z_unzipMBHdr(bool fromAppleDouble, const QByteArray &data,
                                std::optional<QByteArray> &macBinaryHeader, int64_t &forkOffset)
{
    if (!fromAppleDouble) {
        // Padding a short read to 128 bytes keeps the fixed offsets below within the block.
        QByteArray block = data.left(kMacBinaryHeader).leftJustified(kMacBinaryHeader, '\0', true);
        if (z_MBHdrLevel(block) >= 1) {
            // The data fork follows the 128-byte header and is padded to a multiple of 128. For
            // 1000 bytes of data, 1255 rounded down gives 1152, which is 128 + 1024. The sum is
            // made in 64 bits so that it cannot wrap.
            forkOffset = static_cast<uint32_t>((be32(block, 83) + 255ULL) & ~uint64_t(127));
            macBinaryHeader = std::move(block);
        }
        return true;
    }
    // An AppleDouble file has no such block, so one is built from zeros. The data length at 83
    // stays 0 here, because the data fork is in another entry; z_unzip fills it in afterwards.
    macBinaryHeader = QByteArray(kMacBinaryHeader, '\0');
    QByteArray &h = *macBinaryHeader;
    // Shorter than the fixed AppleDouble header is as invalid as a wrong magic number.
    if (data.size() < kAppleDoubleMinimum || be32(data, 0) != 0x00051607) {
        m_errmsg = QStringLiteral("Invalid AppleDouble header");
        return false;
    }
    // The count is signed, so a negative one means no entries. The loop also ends where the bytes
    // at hand end, even if the count promises more.
    int count = qFromBigEndian<int16_t>(data.constData() + 24);
    for (qsizetype at = 26; count > 0 && at + 12 <= data.size(); at += 12, --count) {
        const uint32_t id = be32(data, at);
        // Kept signed: an offset of 2 GiB or more turns negative, which the Finder info check
        // refuses and z_unzip does not treat as a fork within the first read.
        const auto offset = static_cast<int64_t>(static_cast<int32_t>(be32(data, at + 4)));
        const uint32_t length = be32(data, at + 8);
        if (id == 9) {
            if (length < 32) {
                m_errmsg = QStringLiteral("Invalid AppleDouble FInfo entry");
                return false;
            }
            // The Finder info must lie wholly within the bytes passed in, as no more are fetched
            // for it.
            if (offset < 0 || offset + 32 > data.size()) {
                m_errmsg = QStringLiteral("Inaccessible AppleDouble FInfo entry");
                return false;
            }
            // The first 16 bytes hold type, creator, flags, position and folder, in the order
            // MacBinary wants from 65 on.
            h.replace(65, 16, data.mid(offset, 16));
            h[106] = data.at(offset + 24);
            h[107] = data.at(offset + 25);
            // The copy puts both Finder flag bytes at 73 and 74, but MacBinary keeps the low one
            // at 101 and wants 74 zero. It must be moved before 74 is cleared.
            h[101] = h.at(74);
            h[74] = '\0';
        } else if (id == 2) {
            // Only the place and length are noted; z_unzip reads the fork itself.
            forkOffset = offset;
            putBE32(h, 87, length);
        }
        platform::Thread::YieldToNext();
    }
    int32_t accessTime = 0;
    int32_t modTime = 0;
    if (m_extra->GetUnixTimes(accessTime, modTime)) {
        // Mac times count local seconds from 1904, Unix times UTC seconds from 1970, 2082844800
        // seconds later. A Unix time of 0 at UTC+1 becomes 2082848400. The modification time fills
        // both the creation and the modification field.
        const auto t = static_cast<uint32_t>(int64_t(modTime) + 2082844800LL + 60LL * UTCOffsetInMinutes());
        putBE32(h, 91, t);
        putBE32(h, 95, t);
    }
    return true;
}

// Header checks come before any stream is opened. Once the loop has started, most errors only set
// a flag, so that the closing steps below it still run; the result is then chosen in the order
// aborted, failed, write error, wrong length.
bool ZipEntryBase::z_unzip(SeqDataOutputStream *dataOut, SeqDataOutputStream *rsrcOut, bool decodeMacBinary,
                           bool headerOnly, std::optional<QByteArray> &macBinaryHeader, bool ignoreMetaErrors,
                           bool &aborted)
{
    aborted = false;
    // The caller may pass a used object; a value afterwards means that this call found a header.
    macBinaryHeader.reset();
    bool macBinaryFirst = decodeMacBinary;
    bool appleDoubleFirst = false;
    platform::BinaryStream *s = m_d ? m_d->zipStream.get() : nullptr;
    if (!s) {
        m_errmsg = QStringLiteral("Archive is closed");
        return false;
    }
    s->SetPosition(le32(m_header, 42));
    if (s->ReadUInt32() != ZipConfig::kLocalHeaderSignature) {
        m_errmsg = QStringLiteral("Invalid Local File Header signature (archive appears to be severely corrupted)");
        return false;
    }
    // The signature is already consumed, so each offset below is four less than in the full local
    // header: the CRC is at 10, not 14.
    const QByteArray local = s->Read(26);
    if (local.size() < 26) {
        m_errmsg = QStringLiteral("Incomplete");
        return false;
    }
    const uint16_t localFlags = le16(local, 2);
    const uint16_t method = le16(local, 4);
    uint32_t crc = le32(local, 10);
    int64_t compressed = le32(local, 14);
    int64_t size = le32(local, 18);
    // Skips the local name and extra field, whose lengths may differ from the central ones, to the
    // first byte of data.
    s->SetPosition(s->Position() + le16(local, 22) + le16(local, 24));

    const int64_t centralCompressed = le32(m_header, 20);
    const int64_t centralSize = le32(m_header, 24);
    if (m_thisIsTheAppleDoubleEntry) {
        appleDoubleFirst = true;
        macBinaryFirst = false;
    } else if (macBinaryFirst) {
        // With a companion the Mac header and resource fork come from there, so this entry's own
        // data is copied as it is.
        if (m_appleDoubleEntry) {
            macBinaryFirst = false;
        } else if (size < kMacBinaryHeader) {
            // Data this short cannot hold a MacBinary header, so a request for the header alone
            // succeeds with none.
            if (headerOnly)
                return true;
            macBinaryFirst = false;
        }
    }
    if (localFlags & kDescriptorFlag) {
        crc = le32(m_header, 16);
        compressed = centralCompressed;
        size = centralSize;
        if (appleDoubleFirst && size < kAppleDoubleMinimum) {
            if (headerOnly)
                return true;
            m_errmsg = QStringLiteral("The AppleDouble header is too short (<") + QString::number(kAppleDoubleMinimum) +
                       QStringLiteral(" bytes)");
            return false;
        }
    }
    const uint16_t centralFlags = le16(m_header, 8);
    // Accepts a local header that lacks only the descriptor bit, such as 0x0800 against a central
    // 0x0808. The local CRC and sizes are then in use and must match like the others.
    const bool fake = (centralFlags & kDescriptorFlag) && localFlags == (centralFlags & 0xFFF7);
    if (method != le16(m_header, 10) || crc != le32(m_header, 16) || compressed != centralCompressed ||
        size != centralSize || (localFlags != centralFlags && !fake)) {
        m_errmsg = QStringLiteral("File Headers mismatch");
        return false;
    }
    if (localFlags & 0x0001) {
        m_errmsg = QStringLiteral("Unsupported format (encrypted)");
        return false;
    }
    // Declared before z, which is built on it, so that z is destroyed first.
    std::unique_ptr<ZipBinaryStreamReader> reader;
    std::unique_ptr<ZStream> z;
    if (method == 8) {
        // With the prefix in front and CRC and size behind, the raw deflate data takes the form of
        // a gzip member, whose end check covers both values.
        const QByteArray trailer = zipbytes::bytes32(crc) + zipbytes::bytes32(static_cast<uint32_t>(size));
        reader = std::make_unique<ZipBinaryStreamReader>(*s, compressed, zlib_prefix, trailer);
        z = std::make_unique<ZStream>(*reader);
        if (z->ErrorValue() != 0) {
            z_setError(z->ErrorValue());
            return false;
        }
    } else if (method != 0) {
        m_errmsg = QStringLiteral("Unsupported compression method (") + QString::number(method) + QLatin1Char(')');
        return false;
    }
    // A stored entry is read straight from the archive, but never beyond its own data.
    const int64_t storedEnd = s->Position() + compressed;

    SeqDataOutputStream *current = nullptr;
    if (dataOut && !headerOnly) {
        if (!dataOut->Open()) {
            m_errmsg = QStringLiteral("Opening destination file failed");
            return false;
        }
        dataOut->PreAllocate(static_cast<uint64_t>(size));
        current = dataOut;
    }
    // The floor keeps chunk + carry above zero: after the largest first read it is still 2048 -
    // 256 = 1792. m_d cannot be null here, as the stream came from it.
    const int64_t chunk = std::max<int64_t>(2048, m_d->copyChunkSize);
    int64_t remaining = size;
    // Counts bytes read from the entry, headers and padding included, not bytes written. It thus
    // also serves as the position to compare with forkOffset.
    int64_t produced = 0;
    // Zero or negative: it shortens the read after a Mac header by the bytes already taken, so
    // that both together make one chunk.
    int64_t carry = 0;
    int64_t dataLeft = 0;
    int64_t rsrcLeft = 0;
    int64_t forkOffset = 0;
    // Resource fork bytes that came along with the first AppleDouble read and wait for their
    // stream.
    QByteArray pending;
    QByteArray held; // the first read's bytes when they held no Mac header
    bool split = false;
    bool rsrcStarted = false;
    bool failed = false;
    bool writeFailed = false;
    bool firstPass = true;
    uint32_t running = 0;
    // Holds only if the object really is a ZipEntry, so z_unzip must not be called on a bare
    // ZipEntryBase.
    auto *self = static_cast<ZipEntry *>(this);
    ZipProgressNotifier *monitor = m_d->monitor;
    // The monitor may already ask to stop here; the loop then never starts, but the streams are
    // still closed below.
    if (monitor && !headerOnly)
        monitor->ZipProgress(self, compressed, 0, aborted);

    // Reads up to want bytes by either method. An inflate error sets failed and its message here,
    // while a short read is left for the loop to notice. The running CRC is kept for stored data
    // only.
    auto read = [&](int64_t want) {
        QByteArray bytes;
        if (z) {
            bytes = z->Read(want);
            if (z->ErrorValue() != 0) {
                failed = true;
                z_setError(z->ErrorValue());
            }
        } else {
            bytes = s->Read(std::max<int64_t>(0, std::min(want, storedEnd - s->Position())));
            running = zipcrc::Crc32(bytes, running);
        }
        return bytes;
    };
    // Switches output from the data fork to the resource fork, closing the first before opening
    // the second. On false, writeFailed tells a failed close from a failed open. Without rsrcOut
    // the fork is still read but goes nowhere.
    auto startResource = [&](int64_t preAllocate) {
        rsrcStarted = true;
        if (dataOut && !dataOut->Close()) {
            writeFailed = true;
            return false;
        }
        current = nullptr;
        if (rsrcOut) {
            if (!rsrcOut->Open()) {
                m_errmsg = QStringLiteral("Opening destination rsrc fork failed");
                return false;
            }
            rsrcOut->PreAllocate(static_cast<uint64_t>(preAllocate));
            current = rsrcOut;
        }
        return true;
    };
    bool rsrcOpenFailed = false;

    // A split entry passes through data fork, gap, resource fork and rest. With 1000 data and 500
    // resource bytes in 1664, the reads are 128 for the header, 1000, a gap of 24 up to offset
    // 1152, 500, and 12 bytes of padding.
    while (remaining > 0 && !aborted) {
        int64_t want = 0;
        if (!split) {
            want = std::min(chunk + carry, remaining);
        } else if (dataLeft > 0) {
            want = std::min(chunk + carry, dataLeft);
            dataLeft -= want;
        } else if (produced < forkOffset) {
            // The gap before the resource fork, in chunks rather than one read of whatever size it claims.
            want = std::min(forkOffset - produced, chunk);
            current = nullptr;
        } else if (rsrcLeft > 0) {
            if (!rsrcStarted) {
                if (!startResource(rsrcLeft)) {
                    if (!writeFailed)
                        rsrcOpenFailed = true;
                    break;
                }
            }
            want = std::min(chunk + carry, rsrcLeft);
            rsrcLeft -= want;
        } else {
            // Bytes after both forks are read but not written, so that the length and CRC checks
            // still cover the whole entry.
            current = nullptr;
            want = std::min(chunk + carry, remaining);
        }
        want = std::min(want, remaining);
        carry = 0;
        // Noted before firstPass is cleared, since the steps after the read depend on it.
        const bool headerRead = firstPass && (appleDoubleFirst || macBinaryFirst);
        if (firstPass) {
            if (appleDoubleFirst)
                want = std::min(remaining, kAppleDoubleFirstRead);
            else if (macBinaryFirst)
                want = kMacBinaryHeader;
        }
        firstPass = false;
        QByteArray bytes = read(want);
        const int64_t n = bytes.size();
        produced += n;
        // An inflate error has already set its own message, which "Incomplete" must not replace.
        if (!failed && n != want) {
            failed = true;
            m_errmsg = QStringLiteral("Incomplete");
        }
        if (headerRead && !failed) {
            carry = -want;
            forkOffset = 0;
            if (!z_unzipMBHdr(appleDoubleFirst, bytes, macBinaryHeader, forkOffset)) {
                failed = true;
                break;
            }
            if (macBinaryHeader) {
                const QByteArray &h = *macBinaryHeader;
                // A fork is gathered whole before it reaches its sidecar: one larger than the limit is refused
                // before any of it is read.
                const int64_t forkLength = be32(h, 87);
                if (rsrcOut && !headerOnly && forkLength > ZipConfig::MaxResourceForkBytes) {
                    m_errmsg = QStringLiteral("The resource fork is too large (") + QString::number(forkLength) +
                               QStringLiteral(" bytes; the limit is ") +
                               QString::number(ZipConfig::MaxResourceForkBytes) + QStringLiteral(" bytes)");
                    failed = true;
                    break;
                }
                // An AppleDouble fork can begin inside the first read. At offset 82 with 286
                // bytes, a read of 256 already holds 174 of them, leaving 112 in rsrcLeft.
                if (appleDoubleFirst && forkOffset > 0 && forkOffset < n)
                    pending = bytes.mid(forkOffset).left(be32(h, 87));
                // The header bytes steer the split and are not part of either fork, so they must
                // not reach the data stream.
                bytes.clear();
                split = true;
                dataLeft = be32(h, 83);
                rsrcLeft = int64_t(be32(h, 87)) - pending.size();
                // A fork wholly inside the first read leaves rsrcLeft at 0, and the loop would
                // never open its stream; it is written here instead.
                if (!headerOnly && !pending.isEmpty() && rsrcLeft == 0) {
                    if (!startResource(be32(h, 87))) {
                        if (!writeFailed)
                            rsrcOpenFailed = true;
                        break;
                    }
                    if (current && !current->Write(pending)) {
                        writeFailed = true;
                        break;
                    }
                    pending.clear();
                }
                if (remaining < forkOffset + rsrcLeft)
                    break;
            } else if (current && remaining > want) {
                // Ordinary data after all: held for the next write, so the first chunk costs no write of its own.
                held = bytes;
                bytes.clear();
            }
            appleDoubleFirst = false;
            macBinaryFirst = false;
        }
        // The first read has answered the question. What is left in remaining tells the end check
        // below that the data was not read through.
        if (headerOnly) {
            remaining -= n;
            break;
        }
        if (current) {
            // These bytes come earlier in the fork than the ones just read, so they go in front.
            if (!pending.isEmpty()) {
                bytes.prepend(pending);
                pending.clear();
            }
            if (!held.isEmpty() && current == dataOut && !headerRead) {
                bytes.prepend(held);
                held.clear();
            }
            // Bytes that arrived before a read error are still written; the failure ends the loop
            // just after.
            if (!bytes.isEmpty() && !current->Write(bytes)) {
                writeFailed = true;
                break;
            }
        }
        if (failed)
            break;
        remaining -= want;
        if (z && monitor && remaining > 0) {
            // Capped one below the total, so that the full value is reported only by the call
            // after the loop. Stored entries get just the opening and the closing call.
            const int64_t done = std::min(compressed - reader->Remaining(), compressed - 1);
            monitor->ZipProgress(self, compressed, done, aborted);
        }
        platform::Thread::YieldToNext();
    }
    // Bytes are still held here only if the monitor stopped the loop right after the first read.
    if (!held.isEmpty() && current == dataOut && !writeFailed && !dataOut->Write(held))
        writeFailed = true;
    if (rsrcOpenFailed)
        return false; // the data fork is written and closed already

    // Asks for one byte past the expected size. That takes the stream to its end, where the
    // trailer counts, and a byte actually returned means the data is longer than the headers say.
    // After a partial header read the stream is still midway, so the test is left out.
    if (z && !failed && !aborted && !writeFailed && !(headerOnly && remaining > 0)) {
        const QByteArray more = z->Read(1);
        if (z->ErrorValue() != 0) {
            z_setError(z->ErrorValue());
            failed = true;
        } else if (!more.isEmpty()) {
            m_errmsg = QStringLiteral("File corrupted");
            failed = true;
        }
    }
    // A stored entry's CRC-32 is checked too, so damaged data is never reported as good.
    if (!z && !failed && !aborted && !writeFailed && !headerOnly && remaining == 0 && running != crc) {
        m_errmsg = QStringLiteral("Damaged");
        failed = true;
    }
    if (monitor && !headerOnly)
        monitor->ZipProgress(self, compressed, compressed, aborted);
    // A failed close counts as a write error, like a failed write.
    if (rsrcOut && rsrcStarted && !rsrcOut->Close())
        writeFailed = true;
    if (dataOut && !headerOnly && !dataOut->Close())
        writeFailed = true;

    // Runs once this entry's own data is complete. The companion gets no data stream, only the
    // resource one, and fills macBinaryHeader for the caller.
    if (!failed && !writeFailed && !aborted && decodeMacBinary && m_appleDoubleEntry) {
        const std::shared_ptr<ZipEntry> companion = m_appleDoubleEntry;
        bool companionAborted = false;
        const bool ok = companion->z_unzip(nullptr, rsrcOut, true, headerOnly, macBinaryHeader, false,
                                           companionAborted);
        aborted = aborted || companionAborted;
        if (!ok && !companionAborted) {
            // Here the data fork counts for more than its metadata: the header is dropped and the
            // entry still succeeds.
            if (ignoreMetaErrors) {
                macBinaryHeader.reset();
            } else {
                m_errmsg = QStringLiteral("Mac meta data is damaged: ") + companion->ErrorMessage();
                failed = true;
            }
        } else if (ok && macBinaryHeader) {
            // The companion knows nothing of this entry's data and left the data fork length at 0.
            putBE32(*macBinaryHeader, 83, static_cast<uint32_t>(size));
        }
    }
    if (centralSize == 0xFFFFFFFF)
        zipbytes::put32(m_header, 24, static_cast<uint32_t>(produced));

    if (aborted) {
        m_errmsg = QStringLiteral("Aborted");
        return false;
    }
    if (failed)
        return false;
    if (writeFailed) {
        // The stream that failed names the cause ("the disk is full"), where it knows one.
        QString cause;
        // Either stream may be null. The data stream is asked first, and the first one with both a
        // code and a text supplies the cause.
        for (SeqDataOutputStream *out : {dataOut, rsrcOut}) {
            int32_t code = 0;
            QString text;
            if (out)
                out->GetErrorDescription(code, text);
            if (code != 0 && !text.isEmpty()) {
                cause = text;
                break;
            }
        }
        m_errmsg = cause.isEmpty() ? QStringLiteral("File write error") : QStringLiteral("File write error: ") + cause;
        return false;
    }
    // Catches a loop that ended early without setting an error of its own.
    if (!headerOnly && produced != size) {
        m_errmsg = QStringLiteral("Data appears to be corrupted");
        return false;
    }
    return true;
}

QString ZipEntryBase::z_adjustMacFilename(const QByteArray &macName, int32_t scriptCode, const QString &itemPath)
{
    QString encodingName = QStringLiteral("macintosh");
    // Bit 128 marks the script code as set, and the low seven bits name the script: 135 is 128 +
    // 7, Cyrillic. Without the bit the name is read as Mac Roman.
    if (scriptCode & 128) {
        switch (scriptCode & 127) {
        case 0:
            break;
        case 7:
            encodingName = QStringLiteral("MAC-CYRILLIC");
            break;
        case 29:
            encodingName = QStringLiteral("MAC-CENTRALEUROPE");
            break;
        default:
            return itemPath; // no such encoding here
        }
    }
    const platform::TextEncoding encoding(encodingName);
    if (!encoding.IsValid() || macName.isEmpty())
        return itemPath;
    const QString name = encoding.Decode(macName);
    const QFileInfo info(itemPath);
    const QString current = info.fileName();
    if (name.contains(QLatin1Char('/')) || name.contains(QChar(0)) || name == QLatin1String(".") ||
        name == QLatin1String(".."))
        return itemPath;
    // Renames only if the item still has the cleaned form of the Mac name and also matches the
    // entry's last path component, ignoring case. An item that was given some other name on
    // extraction therefore keeps it.
    if (current == name || current.compare(ZipArchiveData::cleanName(name), Qt::CaseInsensitive) != 0 ||
        Path().isEmpty() || current.compare(Path().last(), Qt::CaseInsensitive) != 0)
        return itemPath;
    const QString renamed = info.path() + QLatin1Char('/') + name;
    // Never over another item of that name.
    if (::renameat2(AT_FDCWD, QFile::encodeName(itemPath).constData(), AT_FDCWD,
                    QFile::encodeName(renamed).constData(), RENAME_NOREPLACE) != 0)
        return itemPath;
    return renamed;
}

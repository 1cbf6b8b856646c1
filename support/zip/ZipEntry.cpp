#include "ZipEntry.h"

#include "ZStream.h"
#include "ZipArchiveData.h"
#include "ZipBinaryStreamReader.h"
#include "ZipConfig.h"
#include "ZipProgressNotifier.h"
#include "zipbytes.h"
#include "zipcrc.h"

#include <platform/BinaryStream.h>
#include <platform/Thread.h>

#include <algorithm>

using zipbytes::le16;
using zipbytes::le32;

namespace {
constexpr int64_t kChunk = 64 * 1024;
constexpr uint16_t kDescriptorFlag = 0x0008;
constexpr int64_t kReserveLimit = 4 * 1024 * 1024;
} // namespace

int64_t ZipEntry::Size() const { return le32(m_header, 24); }
int64_t ZipEntry::CompressedSize() const { return le32(m_header, 20); }
uint32_t ZipEntry::CRC() const { return le32(m_header, 16); }
int32_t ZipEntry::Method() const { return le16(m_header, 10); }
bool ZipEntry::IsEncrypted() const { return le16(m_header, 8) & 0x0001; }

bool ZipEntry::ExtractToMemory(QByteArray &out)
{
    out.clear();
    bool aborted = false;
    return unzip(&out, aborted);
}

bool ZipEntry::Verify()
{
    bool aborted = false;
    return unzip(nullptr, aborted);
}

// Reads the entry's data and checks it; out receives the bytes unless it is null (a verify run).
bool ZipEntry::unzip(QByteArray *out, bool &aborted)
{
    aborted = false;
    platform::BinaryStream *s = m_d ? m_d->zipStream.get() : nullptr;
    if (!s) {
        m_errmsg = QStringLiteral("Archive is closed");
        return false;
    }
    const uint16_t centralFlags = le16(m_header, 8);
    s->SetPosition(le32(m_header, 42));
    if (s->ReadUInt32() != ZipConfig::kLocalHeaderSignature) {
        m_errmsg = QStringLiteral("Invalid Local File Header signature (archive appears to be severely corrupted)");
        return false;
    }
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
    s->SetPosition(s->Position() + le16(local, 22) + le16(local, 24));
    if (localFlags & kDescriptorFlag) {
        crc = CRC();
        compressed = CompressedSize();
        size = Size();
    }
    // Flags may differ only as a writer of data descriptors leaves them: bit 3 set centrally alone.
    const bool fake = (centralFlags & kDescriptorFlag) && localFlags == (centralFlags & ~kDescriptorFlag);
    if (method != Method() || crc != CRC() || compressed != CompressedSize() || size != Size() ||
        (localFlags != centralFlags && !fake)) {
        m_errmsg = QStringLiteral("File Headers mismatch");
        return false;
    }
    if (localFlags & 0x0001) {
        m_errmsg = QStringLiteral("Unsupported format (encrypted)");
        return false;
    }
    if (method != 0 && method != 8) {
        m_errmsg = QStringLiteral("Unsupported compression method (") + QString::number(method) + QLatin1Char(')');
        return false;
    }
    if (out && size > s_memoryLimit) {
        m_errmsg = QStringLiteral("The entry is too large to extract into memory (") + QString::number(size) +
                   QStringLiteral(" bytes)");
        return false;
    }
    // The declared size is only a hint until the data bears it out.
    if (out)
        out->reserve(std::min<int64_t>(size, kReserveLimit));

    ZipProgressNotifier *monitor = m_d->monitor;
    int64_t produced = 0;
    auto progressed = [&]() {
        if (monitor)
            monitor->ZipProgress(this, size, produced, aborted);
        platform::Thread::YieldToNext();
        if (aborted)
            m_errmsg = QStringLiteral("Aborted");
        return !aborted;
    };

    if (method == 0) {
        // A stored entry's CRC-32 is computed as it is read, so damaged data is never reported as good.
        uint32_t running = 0;
        while (produced < size) {
            const int64_t want = std::min(kChunk, size - produced);
            const QByteArray piece = s->Read(want);
            running = zipcrc::Crc32(piece, running);
            if (out)
                out->append(piece);
            produced += piece.size();
            if (piece.size() != want) {
                m_errmsg = QStringLiteral("Incomplete");
                return false;
            }
            if (!progressed())
                return false;
        }
        if (running != crc) {
            m_errmsg = QStringLiteral("Damaged");
            return false;
        }
        return true;
    }

    const QByteArray trailer = zipbytes::bytes32(crc) + zipbytes::bytes32(static_cast<uint32_t>(size));
    ZipBinaryStreamReader reader(*s, compressed, zlib_prefix, trailer);
    ZStream z(reader);
    while (produced < size) {
        const int64_t want = std::min(kChunk, size - produced);
        const QByteArray piece = z.Read(want);
        if (out)
            out->append(piece);
        produced += piece.size();
        if (z.ErrorValue() != 0) {
            z_setError(z.ErrorValue());
            return false;
        }
        if (piece.size() != want) {
            m_errmsg = QStringLiteral("Incomplete");
            return false;
        }
        if (!progressed())
            return false;
    }
    // The trailer (CRC-32 and length) is checked once the member ends; nothing may follow the data.
    const QByteArray more = z.Read(1);
    if (z.ErrorValue() != 0) {
        z_setError(z.ErrorValue());
        return false;
    }
    if (!more.isEmpty()) {
        m_errmsg = QStringLiteral("File corrupted");
        return false;
    }
    if (produced != size) {
        m_errmsg = QStringLiteral("Data appears to be corrupted");
        return false;
    }
    return true;
}

/*
 * Finds and builds the Mac and Unix blocks of an entry's extra field. The constructor walks the
 * blocks once and keeps the position of the Mac one, or the times if a lone Unix block is all
 * there is; the getters work from that. MacBlock writes the layout that GetTypeCreatorName reads,
 * so the two must change together.
 */
#include "ZipExtraField.h"

#include "zipbytes.h"

#include <algorithm>

using zipbytes::le16;
using zipbytes::le32;

namespace {
constexpr uint16_t kMacLongId = 0x2605;
constexpr uint16_t kMacShortId = 0x2705;
const QByteArray kZpit("ZPIT");

// Gives exactly four bytes, cut or padded with NUL, so that the replace calls in MacBlock never
// change the block's length.
QByteArray fourBytes(const QByteArray &code)
{
    QByteArray b = code.left(4);
    b.append(QByteArray(4 - b.size(), '\0'));
    return b;
}
} // namespace

ZipExtraField::ZipExtraField(const QByteArray &raw) : m_data(raw)
{
    const qsizetype n = m_data.size();
    if (n == 0)
        return;
    for (qsizetype p = 0; p + 4 < n;) {
        const qsizetype size = le16(m_data, p + 2);
        // An empty block, or one reaching past the end, stops the walk; blocks found before it
        // still count.
        if (size < 1 || p + size + 4 > n)
            break;
        const uint16_t id = le16(m_data, p);
        if (size >= 12 && m_data.mid(p + 4, 4) == kZpit && (id == kMacLongId || id == kMacShortId))
            m_zpitRec = p; // the last such block wins
        p += size + 4;
    }
    // Times are taken only when the 12 bytes of this block are the whole field.
    if (m_zpitRec < 0 && n == 12 && m_data.startsWith(QByteArray("\x55\x58\x08\x00", 4))) {
        m_hasUXonly = true;
        m_accTime = static_cast<int32_t>(le32(m_data, 4));
        m_modTime = static_cast<int32_t>(le32(m_data, 8));
    }
}

bool ZipExtraField::GetTypeCreatorName(QByteArray &type, QByteArray &creator, QByteArray &name) const
{
    const qsizetype r = m_zpitRec;
    if (r < 0)
        return false;
    const uint16_t id = le16(m_data, r);
    const qsizetype size = le16(m_data, r + 2);
    if ((id == kMacLongId && size < 13) || (id == kMacShortId && size < 12))
        return false;
    QByteArray storedName;
    qsizetype k = 0;
    if (id == kMacLongId) {
        const auto length = static_cast<uint8_t>(m_data.at(r + 8));
        // The codes follow the length byte and name. A five-byte name gives k = 6, which puts them
        // at r + 14 and r + 18 and needs a size of at least 18.
        k = length + 1;
        // A name that would put the codes outside the block is refused rather than read past it.
        if (k + 12 > size)
            return false;
        storedName = m_data.mid(r + 9, length);
    }
    type = m_data.mid(r + k + 8, 4);
    creator = m_data.mid(r + k + 12, 4);
    name = storedName;
    return true;
}

bool ZipExtraField::GetUnixTimes(int32_t &accessTime, int32_t &modTime) const
{
    // An access time of 0 stands for no times at all, even if a modification time was read.
    if (m_accTime == 0)
        return false;
    accessTime = m_accTime;
    modTime = m_modTime;
    return true;
}

QByteArray ZipExtraField::MacBlock(const QByteArray &type, const QByteArray &creator, const QByteArray &name)
{
    // The length is one byte: a longer name is cut at 255 bytes, backing off so that no UTF-8 character is
    // split.
    qsizetype cut = std::min<qsizetype>(name.size(), 255);
    if (cut < name.size())
        while (cut > 0 && (static_cast<uint8_t>(name.at(cut)) & 0xC0) == 0x80)
            --cut;
    const QByteArray stored = name.left(cut);
    const qsizetype k = stored.isEmpty() ? 0 : stored.size() + 1;
    // Without a name this makes 16 bytes with a size field of 12, the least the constructor
    // accepts; a five-byte name makes 22 and 18.
    QByteArray b(k + 16, '\0');
    zipbytes::put16(b, 0, k > 0 ? kMacLongId : kMacShortId);
    zipbytes::put16(b, 2, static_cast<uint16_t>(b.size() - 4));
    b.replace(4, 4, kZpit);
    if (k > 0) {
        b[8] = static_cast<char>(stored.size());
        b.replace(9, stored.size(), stored);
    }
    b.replace(k + 8, 4, fourBytes(type));
    b.replace(k + 12, 4, fourBytes(creator));
    return b;
}

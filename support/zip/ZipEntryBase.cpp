/*
 * Builds an entry from its central header block and stored strings, then answers questions derived
 * from them. The constructor decodes the name once, and the folder and ditto flags follow from
 * that text at once, while the path components wait for the first Path() call. The MacBinary test
 * and its CRC work on a block handed in by the extraction code, which also records its errors
 * through z_setError.
 */
#include "ZipEntryBase.h"

#include "ZipArchiveData.h"
#include "ZipConfig.h"
#include "ZipEntry.h"
#include "zipbytes.h"

#include <platform/TextEncoding.h>

// The length is given because the literal holds NUL bytes: measured as a C string it would end
// after three. z_unzip puts these ten bytes before deflate data.
const QByteArray ZipEntryBase::zlib_prefix("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x07", 10);

namespace {
constexpr uint16_t kUtf8NameFlag = 0x0800;
}

ZipEntryBase::ZipEntryBase(ZipArchiveData *d, const QByteArray &header, const QByteArray &storedName,
                           std::shared_ptr<ZipExtraField> extra, const QByteArray &storedComment)
    : m_d(d), m_header(header), m_zipEncName(storedName), m_zipEncComment(storedComment), m_extra(std::move(extra))
{
    // Later code reads and patches fixed offsets up to the four bytes at 42, so the block must
    // have its full size; a short one is filled with zeros.
    if (m_header.size() != ZipConfig::LongFileHeader::kSize)
        m_header.resize(ZipConfig::LongFileHeader::kSize, '\0');
    if (!m_extra) {
        // An empty, locked field never changes, so all entries without one share it.
        static const std::shared_ptr<ZipExtraField> empty = [] {
            auto field = std::make_shared<ZipExtraField>();
            field->Lock();
            return field;
        }();
        m_extra = empty;
    }
    const uint16_t flags = zipbytes::le16(m_header, 8);
    m_sysEncName = m_d ? m_d->decodeFromZip(m_zipEncName, flags) : decodeName(m_zipEncName, flags);
    m_sysEncComment = m_d ? m_d->decodeFromZip(m_zipEncComment, flags) : decodeName(m_zipEncComment, flags);
    // Must come after m_sysEncName is set, as both flags are taken from the decoded text.
    z_checkRawPath();
}

QString ZipEntryBase::decodeName(const QByteArray &stored, uint16_t flags)
{
    if ((flags & kUtf8NameFlag) || platform::TextEncoding::IsValidUTF8(stored))
        return QString::fromUtf8(stored);
    // Reached only without the flag and with invalid UTF-8; a lone byte 0x82, for example, becomes
    // "é". Plain ASCII is valid UTF-8 and has already returned.
    static const platform::TextEncoding cp437(QStringLiteral("CP437"));
    return cp437.Decode(stored);
}

void ZipEntryBase::z_checkRawPath()
{
    // From views of the name, so that opening an archive makes no strings per component; the colon
    // replacement of Path() never changes ".", "..", "._" or "__MACOSX".
    const QStringView name(m_sysEncName);
    m_isFolder = name.endsWith(QLatin1Char('/'));
    // Without a slash lastIndexOf gives -1, so the whole name is the last component. "a/b/" gives
    // an empty one.
    const QStringView last = name.sliced(name.lastIndexOf(QLatin1Char('/')) + 1);
    // The first component Path() keeps: "." and ".." go, and an empty or ".." last one.
    bool firstIsMacOSX = false;
    for (qsizetype from = 0;;) {
        const qsizetype slash = name.indexOf(QLatin1Char('/'), from);
        if (slash < 0) {
            firstIsMacOSX = last == QLatin1String("__MACOSX");
            break;
        }
        const QStringView c = name.sliced(from, slash - from);
        // An empty component is not skipped, just as Path() keeps it: "./__MACOSX/x" sets the
        // flag, "/__MACOSX/x" does not.
        if (c != QLatin1String(".") && c != QLatin1String("..")) {
            firstIsMacOSX = c == QLatin1String("__MACOSX");
            break;
        }
        from = slash + 1;
    }
    m_hasDittoName = last.startsWith(QLatin1String("._")) || firstIsMacOSX;
}

const QStringList &ZipEntryBase::Path() const
{
    // The method is const yet fills m_path, so call_once lets threads sharing the entry make the
    // first call together. ".." is dropped, not resolved: "a/../b" gives "a" and "b".
    std::call_once(m_pathMade, [this] {
        const QChar colon = ZipConfig::EmulateOSXRenaming ? QLatin1Char('/') : QLatin1Char('-');
        const QString &name = m_sysEncName;
        auto component = [&](qsizetype from, qsizetype to) {
            QString c = name.mid(from, to - from);
            if (c.contains(QLatin1Char(':')))
                c.replace(QLatin1Char(':'), colon);
            return c;
        };
        qsizetype from = 0;
        for (qsizetype slash = name.indexOf(QLatin1Char('/')); slash >= 0;
             slash = name.indexOf(QLatin1Char('/'), from)) {
            const QString c = component(from, slash);
            if (c != QLatin1String(".") && c != QLatin1String(".."))
                m_path.append(c);
            from = slash + 1;
        }
        const QString last = component(from, name.size());
        // The name of a folder ends in a slash and leaves an empty last component, so "a/b/" gives
        // just "a" and "b".
        if (!last.isEmpty() && last != QLatin1String(".."))
            m_path.append(last);
    });
    return m_path;
}

void ZipEntryBase::z_setError(int32_t code)
{
    if (code == -1)
        m_errmsg = QStringLiteral("Incomplete");
    else if (code == -3)
        m_errmsg = QStringLiteral("Damaged");
    else
        m_errmsg = QStringLiteral("Deflation error: ") + QString::number(code);
}

uint16_t ZipEntryBase::z_CRC(const QByteArray &block, qsizetype length)
{
    // Starts at zero and takes the high bit first, with polynomial 0x1021. The single byte 0x01
    // enters as 0x0100, reaches 0x8000 after seven shifts and leaves as 0x1021.
    uint16_t crc = 0;
    for (qsizetype i = 0; i < std::min(length, block.size()); ++i) {
        crc ^= static_cast<uint16_t>(static_cast<uint8_t>(block.at(i)) << 8);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return crc;
}

// Grades how surely the block is a MacBinary header: 0 for none, 1 for a plausible layout alone, 2
// for a matching CRC, 3 or 4 when "mBIN" is present as well. z_unzipMBHdr accepts 1 and above.
int32_t ZipEntryBase::z_MBHdrLevel(const QByteArray &block) const
{
    if (block.size() < 128)
        return 0;
    auto be16 = [&](int at) { return qFromBigEndian<uint16_t>(block.constData() + at); };
    auto byte = [&](int at) { return static_cast<uint8_t>(block.at(at)); };
    const int nameLength = byte(1);
    // Bytes 83 and 87 start the two big-endian fork lengths, so a set high bit would mean a fork
    // of 2 GiB or more and rules the block out.
    if (byte(0) != 0 || byte(82) != 0 || be16(126) != 0 || (byte(83) & 0x80) || (byte(87) & 0x80) ||
        nameLength < 1 || nameLength > 63)
        return 0;
    if (be16(124) == z_CRC(block, 124)) {
        if (block.mid(102, 4) == "mBIN")
            return byte(123) <= 130 ? 3 : 4;
        return 2;
    }
    // With no CRC to confirm it, this level must be switched on for the entry and takes only names
    // below 32 bytes.
    return m_supportMB1 && nameLength < 32 ? 1 : 0;
}

void ZipEntryBase::z_setAppleDoubleEntry(const std::shared_ptr<ZipEntry> &companion)
{
    // The companion must not be null. Its flag makes its own z_unzip parse an AppleDouble header,
    // whatever the caller asks for.
    m_appleDoubleEntry = companion;
    companion->m_thisIsTheAppleDoubleEntry = true;
}

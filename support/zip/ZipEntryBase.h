#pragma once

#include "ZipExtraField.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class SeqDataOutputStream;
class ZipArchiveData;
class ZipEntry;

// The core of one archive entry: its 46-byte central header block (little-endian), the stored name and comment
// bytes, its locked central extra field, and the views derived from them when the entry is made.
class ZipEntryBase
{
public:
    ZipEntryBase(ZipArchiveData *d, const QByteArray &header, const QByteArray &storedName,
                 std::shared_ptr<ZipExtraField> extra, const QByteArray &storedComment);
    virtual ~ZipEntryBase() = default;

    // The entry's own block, not a copy: changes to it change the entry.
    QByteArray &z_Header() { return m_header; }
    const QByteArray &z_Header() const { return m_header; }
    QByteArray z_origEncodedName() const { return m_zipEncName; }
    QByteArray z_origEncodedComment() const { return m_zipEncComment; }
    QByteArray StoredComment() const { return m_zipEncComment; }
    const ZipExtraField &Extra() const { return *m_extra; }

    QString Name() const { return m_sysEncName; }
    QString Comment() const { return m_sysEncComment; }
    // The components, made on first use: an archive's listing never needs them.
    const QStringList &Path() const;
    bool IsFolder() const { return m_isFolder; }
    bool z_hasDittoName() const { return m_hasDittoName; }
    QString ErrorMessage() const { return m_errmsg; }

    // Sets IsFolder and the AppleDouble name flag from the decoded name (the name never changes).
    void z_checkRawPath();
    void z_setError(int32_t code);
    // The MacBinary II header CRC-16 (XMODEM) of the first length bytes.
    static uint16_t z_CRC(const QByteArray &block, qsizetype length);
    int32_t z_MBHdrLevel(const QByteArray &block) const;
    static double z_ulongToDouble(int32_t value) { return value < 0 ? value + 4294967296.0 : value; }
    void EnableMacBinary1Detection(bool on) { m_supportMB1 = on; }
    void z_setAppleDoubleEntry(const std::shared_ptr<ZipEntry> &companion);
    std::shared_ptr<ZipEntry> AppleDoubleEntry() const { return m_appleDoubleEntry; }
    bool IsAppleDoubleEntry() const { return m_thisIsTheAppleDoubleEntry; }

    // The stored name as text: UTF-8 when flag bit 11 says so or the bytes are valid UTF-8, else CP437, so no
    // byte becomes U+FFFD and no two stored names decode alike.
    static QString decodeName(const QByteArray &stored, uint16_t flags);

    // The extraction engine: checks the local header against the central one, copies or inflates the data
    // into dataOut (and, decoding Mac data, the resource fork into rsrcOut), checking length and CRC-32.
    // False with ErrorMessage set on failure; aborted when the monitor asked to stop. The streams are
    // opened, pre-allocated and closed here.
    bool z_unzip(SeqDataOutputStream *dataOut, SeqDataOutputStream *rsrcOut, bool decodeMacBinary,
                 bool headerOnly, std::optional<QByteArray> &macBinaryHeader, bool ignoreMetaErrors,
                 bool &aborted);
    // A MacBinary header from an AppleDouble companion's first bytes or from the entry's own first 128
    // bytes, and where the resource fork starts in the data; false with ErrorMessage set for a damaged
    // AppleDouble header.
    bool z_unzipMBHdr(bool fromAppleDouble, const QByteArray &data, std::optional<QByteArray> &macBinaryHeader,
                      int64_t &forkOffset);
    // Renames the extracted item at itemPath to its Mac name when only cleaning told them apart; returns the
    // item's path afterwards. A name holding "/" or NUL, or "." or "..", is never given.
    QString z_adjustMacFilename(const QByteArray &macName, int32_t scriptCode, const QString &itemPath);
    // The offset of local time from UTC now, in minutes.
    static int32_t UTCOffsetInMinutes();

    static const QByteArray zlib_prefix;

protected:
    ZipArchiveData *m_d;
    QByteArray m_header;
    QByteArray m_zipEncName;
    QByteArray m_zipEncComment;
    std::shared_ptr<ZipExtraField> m_extra;
    QString m_sysEncName;
    QString m_sysEncComment;
    mutable std::once_flag m_pathMade;
    mutable QStringList m_path;
    bool m_isFolder = false;
    bool m_hasDittoName = false;
    bool m_supportMB1 = false;
    bool m_lockFiles = false;
    QString m_errmsg;
    std::shared_ptr<ZipEntry> m_appleDoubleEntry;
    bool m_thisIsTheAppleDoubleEntry = false;
};

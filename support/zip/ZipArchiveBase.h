#pragma once

#include "ZipArchiveData.h"
#include "ZipConfig.h"

#include <QByteArray>
#include <QString>

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <vector>

namespace platform {
class BinaryStream;
}
class ZipExtraField;
class ZipSeqOutputStream;
class ZipStoreItem;
class ZipStoreSource;

// The core of an archive: reading its directory, finding the end of entry data written with a descriptor, and
// the entry-order helpers the compaction uses.
class ZipArchiveBase
{
public:
    ZipArchiveBase();
    virtual ~ZipArchiveBase();

    // Reads the entries of d.zipStream; on success entriesRead is set, otherwise errmsg says why.
    void z_readDirectory(bool scanLocalHeaders, bool mergeDitto, bool &aborted);

    // With the stream at the first data byte of an entry written with a data descriptor: finds the descriptor
    // and fills CRC and sizes into the header block. False when the stream ended without one.
    bool z_findEndOfData(platform::BinaryStream &stream, QByteArray &header, bool &cancel);
    // The index of an earlier entry of unknown size whose data ends where a descriptor of that compressed
    // size begins; 0 when none.
    int z_findPreviousEntry(int64_t size, int64_t descriptorPos);
    static ZipConfig::LongFileHeader z_convertShortToLongHeader(const ZipConfig::ShortFileHeader &local);

    // Entry order for compaction: sorts compactEntries and compactOffset together by offset.
    void z_ArrayQuickSort(int lo, int hi);
    int z_partition(int lo, int hi);
    int z_Compare(int i, int j) const { return compactOffset[i] < compactOffset[j] ? -1 : 1; }
    void z_Swap(int i, int j);
    // Moves count bytes of the archive stream from one offset to a lower one (or a range not overlapping it),
    // in chunks of copyChunkSize. False when a read came up short or a write failed.
    bool z_copy(int64_t from, int64_t to, int64_t count);
    // The low 32 bits of a whole number, as a caller stores it in an unsigned 32-bit field.
    static int32_t z_dblToLong(double value)
    {
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(value)));
    }

    std::vector<QByteArray> compactEntries;
    std::vector<int64_t> compactOffset;

    // What a folder walk does with a Finder alias among a folder's items (Linux has none: all act as 0).
    enum MacAliasHandling : int32_t {
        AliasAsFile = 0,
        AliasSkip = 1,
        AliasResolveFilesSkipFolders = 2,
        AliasResolveFilesKeepFolders = 3
    };

    // Sets the refusal text of an operation that would change an archive not open for writing.
    void z_noWriteMsg() { errmsg = QStringLiteral("Archive was opened read-only"); }
    // The stored form of a path: "" becomes "/", one leading "/" goes, then the archive's name encoding.
    QByteArray z_pathToEncName(const QString &path) const;

    ZipArchiveData &Data() { return d; }
    QString ErrorMessage() const { return errmsg; }
    bool IsCorrupted() const { return centralDirCorrupted; }
    bool EntriesRead() const { return entriesRead; }
    QByteArray Comment() const { return comment_; }
    int64_t StartOfDirectory() const { return startOfDirInArchive; }

    // ---- Writing side: storing items, the directory writer, the folder walk ----
    // Writes one entry at the end of the entry data and appends it to the list: its index, 0 when the monitor
    // aborted, negative on failure (errmsg says why). The format's limits are checked before anything is
    // written.
    int32_t z_zip(ZipStoreSource *data, int32_t dataLength, ZipStoreSource *resource, int32_t resourceLength,
                  const QByteArray *macHeader, const QString &path, const QDateTime &date,
                  std::shared_ptr<ZipExtraField> extra, bool compress);
    uint64_t z_zipStreamPos() const;
    // The central directory and end record at startOfDirInArchive; the stream is cut behind them.
    bool z_writeDirectory();
    // The 128-byte MacBinary III header.
    static QByteArray z_makeMBHdr(uint64_t dataLength, int32_t resourceLength, const QByteArray &name,
                                  const QByteArray &type, const QByteArray &creator, const QDateTime &created,
                                  const QDateTime &modified, const ZipStoreItem *item);
    int64_t z_addItem(const ZipStoreItem &item, const QString &path, int32_t macFormat, bool sizeOnly, bool compress);
    int64_t z_addFolderContents(const QString &folder, const QString &path, MacAliasHandling aliasHandling,
                                int32_t macFormat, bool includeInvisibles, bool sizeOnly, bool compress);
    int64_t z_addFolderContents(const QString &folder, const QString &path, MacAliasHandling aliasHandling,
                                int32_t macFormat, bool includeInvisibles, bool sizeOnly, bool compress,
                                std::vector<ZipStoreItem> &files, std::vector<ZipStoreItem> &folders);
    void z_getAffectedFolderContents(const QString &folder, MacAliasHandling aliasHandling, bool includeInvisibles,
                                     std::vector<ZipStoreItem> &files, std::vector<ZipStoreItem> &folders);
    bool z_abort(const ZipStoreItem *item, int32_t code, const QString &message, bool canContinue);
    // An item name made fit for one path component (ZipArchiveData::cleanName).
    static QString cleanName(const QString &name);
    // The folder that holds the archive file; empty for an archive on a stream.
    virtual QString GetZippedFileDestion() const { return {}; }

    bool WriteMode() const { return writeMode; }
    bool WritesSequentially() const { return writeSequentially; }

    static constexpr int64_t kMaxArchiveBytes = 0x80000000LL; // 2 GiB: offsets are kept below it
    static constexpr int kMaxEntries = 65535;
    static constexpr int kMaxFieldBytes = 65535;

protected:
    // Called before the first byte of a change is written; the archive makes its working copy here.
    virtual bool z_prepareWrite() { return true; }
    bool z_out(const QByteArray &bytes);
    static void z_dosDateTime(const QDateTime &date, uint16_t &dosDate, uint16_t &dosTime);

    std::shared_ptr<ZipSeqOutputStream> seqOut;
    // Set once a store has put bytes on the sequential output that no entry accounts for.
    bool seqFailed = false;

    void readCentralDirectory();
    // Whether the local data of the entries read lie apart and before the directory at dirStart.
    bool entriesApart(int64_t dirStart);
    void scanLocalHeaders(bool &aborted);
    void progress(bool &aborted);

    ZipArchiveData d;
    QString errmsg;
    bool centralDirCorrupted = false;
    bool entriesRead = false;
    QByteArray comment_;
    int64_t startOfDirInArchive = 0;
    bool justCreated = false;
    bool mAddMacSpecifica = true;
    int64_t markDirStart = 0;
    bool marked = false;
    int32_t markEntries = 0;
    bool writeMode = false;
    bool writeSequentially = false;
};

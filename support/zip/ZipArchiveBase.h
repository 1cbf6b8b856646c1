#pragma once

#include "ZipArchiveData.h"
#include "ZipConfig.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {
class BinaryStream;
}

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

protected:
    void readCentralDirectory();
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

#pragma once

#include "ZipArchiveBase.h"

#include <QByteArray>
#include <QString>

#include <memory>

class ZipEntry;
class ZipFolderItem;
class ZipProgressNotifier;
class ZipSeqOutputStream;
class ZipStoreSource;

// One zip archive opened for reading, from a file or from bytes in memory. Failures are reported by the result
// and ErrorMessage; calls that break the contract (an index out of range, no archive open, a second Open) raise
// platform exceptions.
class ZipArchive : public ZipArchiveBase, public std::enable_shared_from_this<ZipArchive>
{
public:
    ZipArchive();
    ~ZipArchive() override;

    bool Open(const QString &path, bool scanLocalHeaders = false, bool mergeDitto = true);
    bool Open(std::unique_ptr<platform::BinaryStream> stream, bool scanLocalHeaders = false,
              bool mergeDitto = true);
    bool OpenBytes(const QByteArray &bytes, bool scanLocalHeaders = false, bool mergeDitto = true);
    bool IsOpen() const { return d.zipStream != nullptr; }
    // Writes the directory of a changed archive and closes it; false when that write failed (the stream is
    // closed all the same).
    bool Close();

    int EntryCount() const;
    ZipEntry *Entry(int index) const;
    void SetProgressNotifier(ZipProgressNotifier *monitor) { d.monitor = monitor; }

    // ---- Writing side ----
    // A change never costs the old archive: an archive opened for change is worked on in a copy beside it,
    // made at the first write, and Flush and Close put the copy in its place with one rename. A new archive
    // is written under a temporary name and gets its own only when Close succeeds.
    bool Create(const QString &path);
    // A missing or empty file gives a new archive; a damaged one opens read-only.
    bool OpenWritable(const QString &path, bool scanLocalHeaders = false);
    bool OpenForSequentialWriting(std::shared_ptr<ZipSeqOutputStream> output);
    // The archive holds the monitor (the zip thread) until the monitor is replaced or the archive goes.
    void SetProgressMonitor(std::shared_ptr<ZipProgressNotifier> monitor);
    QString ArchivePath() const { return theFile; }
    QString GetZippedFileDestion() const override;

    int32_t AddItemToRoot(const QString &item, int32_t macFormat, bool compress);
    int32_t AddItemWithRawPath(const QString &item, const QString &rawPath, int32_t macFormat);
    bool AddFolderContents(const QString &folder, const QString &destinationPath, int32_t macFormat,
                           MacAliasHandling aliasHandling, bool includeInvisibles);
    int32_t AddItemByStreams(ZipStoreSource *data, int32_t dataLength, ZipStoreSource *resource,
                             int32_t resourceLength, const QByteArray *macHeader, const QString &name,
                             std::shared_ptr<ZipExtraField> extra, const QDateTime &date);
    int32_t AddFakeDuplicate(ZipEntry *entry, const QString &name, const QDateTime &date,
                             std::shared_ptr<ZipExtraField> extra);
    int64_t CalcItemSize(const QString &item, int32_t macFormat);
    int64_t CalcFolderSize(const QString &folder, int32_t macFormat, MacAliasHandling aliasHandling,
                           bool includeInvisibles);

    bool RemoveEntry(int index);
    std::shared_ptr<ZipEntry> ReplaceEntry(int index, std::shared_ptr<ZipEntry> entry);
    int IndexOfEntry(const ZipEntry *entry) const;
    void Mark();
    bool Rollback();
    bool SetComment(const QByteArray &comment);
    bool Flush();
    bool Compact();

    static QByteArray MakeMacBinaryHeader(const QString &item);
    static QByteArray MakeMacBinaryHeader(const QString &item, uint64_t dataLength, int32_t resourceLength,
                                          const QString &name);
    static QByteArray MakeMacBinaryHeader(uint64_t dataLength, int32_t resourceLength, const QString &name,
                                          const QByteArray &type, const QByteArray &creator,
                                          const QDateTime &created, const QDateTime &modified);

    // The folder tree of the entries; built on first use, or again when asked.
    std::shared_ptr<ZipFolderItem> Tree(bool rebuild = false);

protected:
    bool z_prepareWrite() override;

private:
    bool commitWorkingCopy();
    void discardWorkingCopy();
    bool revertToLastCommit();

    QString theFile;       // the archive's own name
    QString workPath;      // the copy or the new file being written, until it takes the archive's name
    bool needCopy = false; // the next write first makes a working copy
    bool committed = false;
    std::shared_ptr<ZipProgressNotifier> monitorOwner;
    std::shared_ptr<ZipFolderItem> tree;
};

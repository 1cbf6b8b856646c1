#pragma once

#include "ZipArchiveBase.h"

#include <platform/FolderItem.h>
#include <platform/TextEncoding.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

class ZipEntry;
class ZipExtraField;
class ZipFolderItem;
class ZipProgressNotifier;
class ZipSeqOutputStream;
class ZipStoreSource;

// One zip archive, opened from a file or from bytes in memory. Failures are reported by the result and
// ErrorMessage; calls that break the contract (an index out of range, no archive open) raise platform
// exceptions.
class ZipArchive : public ZipArchiveBase, public std::enable_shared_from_this<ZipArchive>
{
public:
    ZipArchive();
    ~ZipArchive() override;

    static constexpr double Version = 3.0202;

    // ---- opening (the reading side)
    bool Open(const QString &path, bool scanLocalHeaders = false, bool mergeDitto = true);
    bool Open(std::unique_ptr<platform::BinaryStream> stream, bool scanLocalHeaders = false,
              bool mergeDitto = true);
    // An empty stream opens as a new, empty archive; nameEncoding nullptr means UTF-8.
    bool Open(std::unique_ptr<platform::BinaryStream> stream, bool writable,
              const platform::TextEncoding *nameEncoding, bool scanLocalHeaders, bool mergeDitto);
    // A missing file opened writable is created; nameEncoding nullptr means UTF-8.
    bool Open(const platform::FolderItem &file, bool writable, const platform::TextEncoding *nameEncoding,
              bool scanLocalHeaders = false, bool mergeDitto = true);
    bool Open(const platform::FolderItem &file, bool writable);
    bool OpenBytes(const QByteArray &bytes, bool scanLocalHeaders = false, bool mergeDitto = true);
    bool IsOpen() const { return d.zipStream != nullptr; }
    bool IsWritable() const { return d.zipStream != nullptr && writeMode; }
    bool UsesAppleDittoFormat() const { return d.dittoFormat; }
    // Length of the file the archive was opened from; NilObjectException for one opened on a stream.
    int64_t ArchiveSize() const;
    bool Close();

    ZipProgressNotifier *ProgressMonitor() const { return d.monitor; }
    void SetProgressMonitor(ZipProgressNotifier *monitor) { d.monitor = monitor; }
    void SetProgressNotifier(ZipProgressNotifier *monitor) { d.monitor = monitor; }
    int32_t DefaultOSMadeBy() const { return d.defaultOSMadeBy; }
    void SetDefaultOSMadeBy(int32_t host) { d.defaultOSMadeBy = host; }
    bool AddMacSpecifica() const { return mAddMacSpecifica; }
    void SetAddMacSpecifica(bool on) { mAddMacSpecifica = on; }

    // ---- entries, raw paths and names
    int EntryCount() const;
    ZipEntry *Entry(int index) const;
    int IndexOfEntry(const ZipEntry *entry) const;
    // The first entry at or after startIndex whose stored name equals path (leading "/" dropped, ASCII
    // letter case ignored); 0 when none.
    int EntryIdxByRawPath(const QString &path, int startIndex = 1) const;
    QStringList AllEntriesAsRawPaths() const;
    static QString RawPath(const QStringList &components);
    // The path of item below baseFolder; empty when it does not lie below it or baseFolder is no folder.
    static QString RawPath(const platform::FolderItem &baseFolder, const platform::FolderItem &item);
    static QString CleanName(const QString &name);
    static bool IsValidName(const QString &name);

    static platform::TextEncoding EncodedAsDOSLatinUS();
    static platform::TextEncoding EncodedAsWinLatin1();
    static platform::TextEncoding EncodedAsUnicode();
    static platform::TextEncoding EncodedAsMacDefault(); // Mac Roman: Linux has no system-font encoding

    // ---- extra fields
    std::shared_ptr<ZipExtraField> MakeZipExtraField(const platform::FolderItem &item);
    // A Mac block from the item's type and creator (from its sidecar) and the name; nullptr when the name is
    // empty and the item is a folder or has neither code.
    std::shared_ptr<ZipExtraField> MakeZipExtraField(const platform::FolderItem &item, const QString &name);
    std::shared_ptr<ZipExtraField> MakeZipExtraField(const QByteArray &raw);
    // The name is stored in the archive's name encoding, cut at 255 bytes on a character boundary.
    std::shared_ptr<ZipExtraField> MakeZipExtraField(const QByteArray &type, const QByteArray &creator,
                                                     const QString &name);

    // ---- writing side (declared by the writer's files below)
    // BEGIN writing side
    // A change never costs the old archive: an archive file opened for writing is worked on in a copy beside
    // it, made at the first write, and Flush and Close put the copy in its place with one rename. A new
    // archive is written under a temporary name and gets its own only when Close succeeds.
    bool Create(const QString &path);
    // Open(file, writable) for a path; the AppleDouble companions stay entries, so a rewritten directory keeps
    // them.
    bool OpenWritable(const QString &path, bool scanLocalHeaders = false);
    bool OpenForSequentialWriting(std::shared_ptr<ZipSeqOutputStream> output,
                                  const platform::TextEncoding *nameEncoding = nullptr);
    // The archive owns this monitor (the zip thread) until another one is set.
    void AdoptProgressMonitor(std::shared_ptr<ZipProgressNotifier> monitor);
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

    // The folder tree of the entries; built on first use, or again when asked. The archive must be held by a
    // std::shared_ptr.
    std::shared_ptr<ZipFolderItem> Tree(bool rebuild = false);

protected:
    bool z_prepareWrite() override;

private:
    bool commitWorkingCopy();
    void discardWorkingCopy();
    bool revertToLastCommit();

    QString archivePath;   // the archive's own name, for the copy and the rename
    QString workPath;      // the copy or the new file being written, until it takes the archive's name
    bool needCopy = false; // the next write first makes a working copy
    bool committed = false;
    std::shared_ptr<ZipProgressNotifier> monitorOwner;
    std::shared_ptr<ZipFolderItem> tree;
    // END writing side

private:
    bool openStream(std::unique_ptr<platform::BinaryStream> stream, bool writable, bool scanLocalHeaders,
                    bool mergeDitto);
};

#pragma once

#include "ZipEntryBase.h"

#include <platform/FolderItem.h>

#include <QDateTime>

#include <cstdint>
#include <memory>
#include <optional>

class SeqDataOutputStream;

// One entry of an open archive, numbered from 1 in directory order.
class ZipEntry : public ZipEntryBase
{
public:
    using ZipEntryBase::ZipEntryBase;

    // ---- properties over the central header
    int64_t Size() const;
    int64_t CompressedSize() const;
    uint32_t CRC() const;
    int32_t Method() const;
    int32_t CompressionMethod() const { return Method(); }
    bool IsEncrypted() const;
    bool IsTextFile() const;
    bool IsDirectory() const { return IsFolder(); }
    int32_t ExternalFileAttributes() const;
    int32_t OSMadeBy() const;
    // The whole stored name as text; Name is its last path component.
    QString RawPath() const { return ZipEntryBase::Name(); }
    QString Name() const;
    void GetPath(QStringList &components) const;
    bool SameRawPath(const QString &candidate) const;
    // The DOS date and time as local time; none when both are 0.
    std::optional<QDateTime> Time() const;
    // The local extra field, read from the archive; nullptr with ErrorMessage set when it cannot be read.
    std::shared_ptr<ZipExtraField> ExtraField();
    std::shared_ptr<ZipExtraField> ExtraFieldInCentralDir() const;

    // ---- changes; each marks the archive changed, so the next directory write stores it
    void SetComment(const QString &comment);
    void SetExtraFieldInCentralDir(std::shared_ptr<ZipExtraField> field);
    void SetExternalFileAttributes(int32_t value);
    void SetOSMadeBy(int32_t value);
    void SetTextFileFlag(bool flag);
    void EnableFileLocking(bool flag) { m_lockFiles = flag; }

    // ---- extraction
    // The data in memory; none on failure (ErrorMessage says why).
    std::optional<QByteArray> Extract(bool decodeMacBinary);
    bool Extract(bool decodeMacBinary, SeqDataOutputStream *dataOut, SeqDataOutputStream *rsrcOut,
                 std::optional<QByteArray> &macHeader);
    bool Extract(const platform::FolderItem &dest);
    // The entry as the item dest: a folder, a file (written under a temporary name beside it and renamed
    // over it only after the length and CRC-32 checks pass) or a link (refused when its target is absolute
    // or leads outside the destination). Nothing goes through a symbolic link below the destination.
    bool Extract(const platform::FolderItem &dest, bool decodeMacBinary, bool markExecutable, bool keepDamaged,
                 bool ignoreMacDataErrors);
    // The item for this entry below baseFolder, the folders on the way created one at a time, never through a
    // link; nil when a component cannot be used (NUL or "/" inside it, or a name too long for the file
    // system) or a folder on the way is a symbolic link. baseFolder is then the folder nothing of the next
    // Extract may leave. Folders made for an entry go again (when still empty) if the entry fails.
    platform::FolderItem MakeDestination(const platform::FolderItem &baseFolder, bool followAliases);
    // The same for the given components in place of the entry's own path.
    platform::FolderItem MakeDestination(const platform::FolderItem &baseFolder, const QStringList &components,
                                         bool followAliases);
    platform::FolderItem MakeDestinationChild(const platform::FolderItem &parent, const QString &component,
                                              bool followAliases);
    void ApplyMacBinaryInformation(const platform::FolderItem &item, const std::optional<QByteArray> &macHeader);
    bool GetMacBinaryHeader(std::optional<QByteArray> &macHeader);
    bool Verify();
    bool CanExtract() const;

    // Kept from the first reader: the data into memory, false with ErrorMessage on failure.
    bool ExtractToMemory(QByteArray &out);

    // Why the item at path cannot be made, when its name or the whole path is longer than the file system
    // takes; empty otherwise. failed: a call on the path gave ENAMETOOLONG already.
    static QString LengthProblem(const QString &path, bool failed = false);
    // Makes the folder `path` below `base` in its parent, each level opened from `base` without following a
    // link (a link on the way gives ELOOP or ENOTDIR); 0, or the errno.
    static int MakeFolderBelow(const QString &base, const QString &path);

    // Extraction into memory refuses entries above this size (bytes).
    static inline int64_t s_memoryLimit = 256LL * 1024 * 1024;

private:
    bool extractInto(const platform::FolderItem &dest, bool decodeMacBinary, bool markExecutable,
                     bool keepDamaged, bool ignoreMacDataErrors);
    // The folder nothing may leave: the base of the last MakeDestination when dest lies below it, else
    // dest's own folder.
    QString containmentRoot(const QString &destPath) const;
    // Removes the folders the last MakeDestination made, the empty ones, last first.
    void discardMadeFolders();
    // What the last MakeDestination left for the next Extract; made on first use, so that an entry
    // that is only listed carries none of it.
    struct Destination
    {
        QString base;
        QStringList madeFolders;
        // Why the last MakeDestination gave nil, when a reason is known; Extract without a destination says it.
        QString error;
    };
    Destination &destination();
    std::unique_ptr<Destination> m_destination;
};

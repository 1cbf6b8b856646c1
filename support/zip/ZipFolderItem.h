#pragma once

#include "ZipFolderItemBase.h"

#include <QDateTime>

#include <cstdint>

// A folder or file of an archive's folder tree: navigation, sizes, storing below it, deleting, extracting.
class ZipFolderItem : public ZipFolderItemBase
{
public:
    using ZipFolderItemBase::ZipFolderItemBase;

    // The root of a tree built from the archive's entries.
    static std::shared_ptr<ZipFolderItem> MakeRoot(const std::shared_ptr<ZipArchive> &archive);

    std::vector<std::shared_ptr<ZipFolderItem>> Children() const { return mChildrenArray; }
    std::shared_ptr<ZipEntry> Entry() const { return mEntry; }
    std::shared_ptr<ZipFolderItem> Child(const QString &name) const;
    QString Name() const { return mName; }
    bool HasChild(const QString &name) const { return Child(name) != nullptr; }
    bool HasChildren() const { return Count() > 0; }
    std::shared_ptr<ZipFolderItem> Parent() const;
    std::vector<std::shared_ptr<ZipEntry>> PreviousVersions() const { return mPrevInstances; }
    std::shared_ptr<ZipFolderItem> CreateEmptyFolder(const QString &name);
    bool Directory() const { return mIsFolder; }
    bool DeleteChild(const QString &name);
    bool StoreFolderContents(const QString &folder, bool includeInvisibles, int32_t mbMode,
                             ZipArchiveBase::MacAliasHandling aliasHandling);
    std::shared_ptr<ZipFolderItem> StoreFolderItem(const QString &item, bool includeInvisibles, int32_t mbMode,
                                                   ZipArchiveBase::MacAliasHandling aliasHandling);
    QStringList Path() const;
    QString RawPath() const { return Path().join(QLatin1Char('/')); }
    bool ExtractInto(const QString &dest);
    QString LastErrorMessage() const { return mErrMsg; }
    int Count() const { return static_cast<int>(mChildrenArray.size()); }
    int64_t TotalItemLength() const;
    int64_t TotalCompressedBytes() const;
    int64_t TotalItemCount() const;
    int64_t Length() const;
    bool Delete();
    std::shared_ptr<ZipFolderItem> Item(int index) const;
    QDateTime ModificationDate() const;
    std::shared_ptr<ZipFolderItem> StoreFile(const QString &file, const QString &name, int32_t mbMode);
    std::shared_ptr<ZipFolderItem> StoreStringAsFile(const QByteArray &data, const QString &name,
                                                     const QDateTime &modDate);
    // The file's bytes decoded as UTF-8, extracted in memory.
    bool ExtractFileAsString(QString &text);

private:
    // Extracts the node at components below base, the destination of the outermost call, which bounds every
    // item and link; made collects the folders the walk made.
    bool extractInto(const QString &base, const QStringList &components, QStringList &made);
    // Makes the folders of components below base one at a time, never through a link.
    bool makeFolder(const QString &base, const QStringList &components, QStringList &made);
    std::shared_ptr<ZipFolderItem> adopt(const QString &cleanedName, int index);
};

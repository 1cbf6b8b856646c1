#pragma once

#include "ZipArchiveBase.h"

#include <platform/Dictionary.h>

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ZipArchive;
class ZipArchiveData;
class ZipEntry;
class ZipFolderItem;
class ZipStoreItem;

// The folder tree of an archive: one node per path component, each entry on the node of its path, older
// entries of the same path kept as previous versions. Nodes hold their archive and parent weakly and own their
// children, which are keyed by their cleaned name (letter case ignored).
class ZipFolderItemBase : public std::enable_shared_from_this<ZipFolderItemBase>
{
public:
    ZipFolderItemBase(std::shared_ptr<std::weak_ptr<ZipArchive>> archive,
                      std::shared_ptr<std::weak_ptr<ZipFolderItemBase>> parent, QString name);
    virtual ~ZipFolderItemBase() = default;

    // The node at path[0..index] below this one; created on the way when asked, else nil when missing.
    std::shared_ptr<ZipFolderItem> findItem(const QStringList &path, int index, bool create);
    // Removes the node's subtree and all its entries from the archive and unlinks it from its parent.
    bool remove();
    std::shared_ptr<ZipArchive> zar() const;
    std::shared_ptr<ZipFolderItem> createChild(const QString &name);
    void setEntry(const std::shared_ptr<ZipEntry> &entry);
    // Cleans name, deletes a same-named child, and gives the raw path the new entry gets.
    bool prepareStore(QString &name, QString &rawPath);
    bool prepareStore(const std::vector<ZipStoreItem> &items);
    std::shared_ptr<ZipFolderItemBase> treeRoot();
    void resetError() { mErrMsg.clear(); }

protected:
    void buildTree(ZipArchiveData &d);
    std::shared_ptr<ZipFolderItem> childNamed(const QString &cleanedName) const;
    std::shared_ptr<ZipFolderItemBase> parentNode() const;
    std::shared_ptr<ZipFolderItem> self();

    // One weak reference object to the archive for the whole tree, one to each parent for all its children.
    std::shared_ptr<std::weak_ptr<ZipArchive>> mZar;
    std::shared_ptr<std::weak_ptr<ZipFolderItemBase>> mParent;
    std::shared_ptr<ZipEntry> mEntry;
    platform::Dictionary mChildrenDict; // cleaned name -> index key into mChildrenArray by identity
    std::vector<std::shared_ptr<ZipFolderItem>> mChildrenArray;
    std::vector<std::shared_ptr<ZipEntry>> mPrevInstances;
    bool mIsFolder = false;
    QString mName;
    QString mErrMsg;
};

/*
 * Keeps a tree of nodes over an archive's flat entry list and moves data between that tree and the
 * disk. A storing call deletes clashing children, has the archive append entries, then hangs those
 * entries on nodes, so list and tree must be changed in that order. Extraction walks down from a
 * node, making folders and letting entries unpack themselves below one fixed base. Nodes share one
 * weak reference to the archive, so it may be gone at any call and is checked before storing or
 * removing. Failures come back as false or null, with the reason text on the node that met them;
 * unusable arguments throw.
 */
#include "ZipFolderItem.h"

#include "ZipArchive.h"
#include "ZipConfig.h"
#include "ZipEntry.h"
#include "ZipStoreItem.h"
#include "ZipStoreSource.h"

#include <platform/RuntimeException.h>
#include <platform/Thread.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {
const QString kNoArchive = QStringLiteral("The archive of this item is closed");
}

// ---- The tree model ----

ZipFolderItemBase::ZipFolderItemBase(std::shared_ptr<std::weak_ptr<ZipArchive>> archive,
                                     std::shared_ptr<std::weak_ptr<ZipFolderItemBase>> parent, QString name)
    : mZar(std::move(archive)), mParent(std::move(parent)), mName(std::move(name))
{
}

// The unchecked downcast holds because both places that make nodes, MakeRoot and createChild, make
// a ZipFolderItem. The node must already be owned by a shared_ptr, so this cannot be used from a
// constructor.
std::shared_ptr<ZipFolderItem> ZipFolderItemBase::self()
{
    return std::static_pointer_cast<ZipFolderItem>(shared_from_this());
}

// Null once the archive is gone; otherwise the result keeps it alive for as long as the caller
// holds it.
std::shared_ptr<ZipArchive> ZipFolderItemBase::zar() const { return mZar ? mZar->lock() : nullptr; }

std::shared_ptr<ZipFolderItemBase> ZipFolderItemBase::parentNode() const
{
    return mParent ? mParent->lock() : nullptr;
}

// Expects a name that cleanName has already treated, since the children are keyed that way.
std::shared_ptr<ZipFolderItem> ZipFolderItemBase::childNamed(const QString &cleanedName) const
{
    const QVariant v = mChildrenDict.Lookup(cleanedName, QVariant());
    if (!v.isValid())
        return nullptr;
    // The dictionary holds the child's address as a plain number and owns nothing, so the address
    // is only compared here. The array supplies the shared owner that can be handed out.
    const auto *key = reinterpret_cast<const ZipFolderItem *>(v.value<quintptr>());
    for (const auto &c : mChildrenArray) {
        if (c.get() == key)
            return c;
    }
    return nullptr;
}

// Entries are taken in archive order, so of two with the same path the later becomes the node's
// entry and the earlier a previous version.
void ZipFolderItemBase::buildTree(ZipArchiveData &d)
{
    mIsFolder = true;
    // entries_1 counts from 1, and EntryUBound is the last valid index, not one past it.
    for (int i = 1; i <= d.EntryUBound(); ++i) {
        const std::shared_ptr<ZipEntry> &entry = d.entries_1[i];
        if (!entry)
            continue;
        // An empty path gives index -1, for which findItem returns the node itself, so such an
        // entry lands on the root.
        const QStringList path = entry->Path();
        if (auto node = findItem(path, static_cast<int>(path.size()) - 1, true))
            node->setEntry(entry);
        platform::Thread::YieldToNext();
    }
}

// Recurses from the end of the path to its start: for a/b/c and index 2 it first resolves a/b,
// which first resolves a, then looks for c in the result. With create false the first missing
// component ends the search with null.
std::shared_ptr<ZipFolderItem> ZipFolderItemBase::findItem(const QStringList &path, int index, bool create)
{
    if (index < 0)
        return self();
    auto parent = findItem(path, index - 1, create);
    if (!parent)
        return nullptr;
    // A path that goes on below a node makes it a folder, even when the archive has no entry for
    // it: "a/b.txt" alone gives a folder node "a" without an entry.
    parent->mIsFolder = true;
    const QString cleaned = ZipArchiveBase::cleanName(path.at(index));
    auto child = parent->childNamed(cleaned);
    if (!child && create)
        child = parent->createChild(path.at(index));
    return child;
}

// Does not look for an existing child of the same name; callers have searched for it or deleted it
// before.
std::shared_ptr<ZipFolderItem> ZipFolderItemBase::createChild(const QString &name)
{
    const QString cleaned = ZipArchiveBase::cleanName(name);
    // The first child makes the weak reference to this node and later ones borrow it from their
    // eldest sibling, so all children share one object.
    auto parentRef = mChildrenArray.empty() ? std::make_shared<std::weak_ptr<ZipFolderItemBase>>(shared_from_this())
                                            : mChildrenArray.front()->mParent;
    auto child = std::make_shared<ZipFolderItem>(mZar, parentRef, cleaned);
    mChildrenArray.push_back(child);
    // Dictionary and array must change together: remove() takes a node out of both, and childNamed
    // needs both to find one.
    mChildrenDict.Value(cleaned, QVariant::fromValue(reinterpret_cast<quintptr>(child.get())));
    return child;
}

// The folder mark is set but not cleared, so a node with children stays a folder even if a plain
// file entry of the same path follows.
void ZipFolderItemBase::setEntry(const std::shared_ptr<ZipEntry> &entry)
{
    if (entry->IsFolder())
        mIsFolder = true;
    if (mEntry)
        mPrevInstances.push_back(mEntry);
    mEntry = entry;
}

// Works from the leaves up and stops at the first failure; what was removed until then stays
// removed.
bool ZipFolderItemBase::remove()
{
    // Runs backwards because a removed child erases itself from this very array, which would shift
    // the items still to come in a forward loop. The local shared_ptr keeps the child alive while
    // it does so.
    for (auto i = static_cast<int>(mChildrenArray.size()) - 1; i >= 0; --i) {
        auto child = mChildrenArray[static_cast<size_t>(i)];
        if (!child->remove())
            return false;
        platform::Thread::YieldToNext();
    }
    // A child that reported success has unlinked itself from both containers, so anything left
    // means they no longer agree.
    if (!mChildrenArray.empty() || mChildrenDict.Count() > 0)
        throw platform::OutOfBoundsException(QStringLiteral("Internal error: ZipFolderItemBase.remove failed"));
    auto archive = zar();
    if (!archive) {
        mErrMsg = kNoArchive;
        return false;
    }
    if (mEntry) {
        // The index is looked up at the moment of removal and not kept, so a removal that moves
        // other entries does no harm.
        if (!archive->RemoveEntry(archive->IndexOfEntry(mEntry.get()))) {
            mErrMsg = archive->ErrorMessage();
            return false;
        }
        // Dropped at once, so that a second attempt after a failure further down does not ask for
        // the same entry again.
        mEntry.reset();
    }
    for (const auto &prev : mPrevInstances) {
        if (!archive->RemoveEntry(archive->IndexOfEntry(prev.get()))) {
            mErrMsg = archive->ErrorMessage();
            return false;
        }
    }
    mPrevInstances.clear();
    // The root has no parent: it loses its children and entries but is not unlinked from anything.
    if (auto parent = parentNode()) {
        if (parent->mChildrenDict.HasKey(mName))
            parent->mChildrenDict.Remove(mName);
        auto &siblings = parent->mChildrenArray;
        for (auto it = siblings.begin(); it != siblings.end(); ++it) {
            if (it->get() == this) {
                siblings.erase(it);
                break;
            }
        }
    }
    return true;
}

// On success name comes back cleaned and rawPath is the full path from the root: for a node at
// docs/old and the name a.txt it is docs/old/a.txt. The same-named child is already gone when the
// caller starts to store.
bool ZipFolderItemBase::prepareStore(QString &name, QString &rawPath)
{
    if (!zar()) {
        mErrMsg = kNoArchive;
        return false;
    }
    name = ZipArchiveBase::cleanName(name);
    if (childNamed(name) && !self()->DeleteChild(name))
        return false;
    QStringList path = self()->Path();
    path.append(name);
    rawPath = path.join(QLatin1Char('/'));
    return true;
}

bool ZipFolderItemBase::prepareStore(const std::vector<ZipStoreItem> &items)
{
    if (!zar()) {
        mErrMsg = kNoArchive;
        return false;
    }
    for (const ZipStoreItem &item : items) {
        const QString n = ZipArchiveBase::cleanName(item.Name());
        if (childNamed(n)) {
            if (!self()->DeleteChild(n))
                return false;
            // With no children left nothing can clash, so the remaining names need no check.
            if (mChildrenArray.empty())
                break;
        }
        platform::Thread::YieldToNext();
    }
    return true;
}

// Climbs until a node has no living parent. Parents are held weakly from below, so the local
// shared_ptr keeps the current one alive on the way.
std::shared_ptr<ZipFolderItemBase> ZipFolderItemBase::treeRoot()
{
    std::shared_ptr<ZipFolderItemBase> node = shared_from_this();
    while (auto parent = node->parentNode()) {
        node = parent;
        platform::Thread::YieldToNext();
    }
    return node;
}

// ---- The public item ----

std::shared_ptr<ZipFolderItem> ZipFolderItem::MakeRoot(const std::shared_ptr<ZipArchive> &archive)
{
    // The one weak reference made here is passed from node to node by createChild. The null parent
    // marks the root, which is how Path knows where to stop.
    auto root = std::make_shared<ZipFolderItem>(std::make_shared<std::weak_ptr<ZipArchive>>(archive), nullptr,
                                                QString());
    // Has to run after make_shared, since buildTree uses shared_from_this.
    root->buildTree(archive->Data());
    return root;
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::Child(const QString &name) const
{
    return childNamed(ZipArchiveBase::cleanName(name));
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::Parent() const
{
    return std::static_pointer_cast<ZipFolderItem>(parentNode());
}

// Counts from 0, unlike the archive's entry indexes; an index out of range gives null.
std::shared_ptr<ZipFolderItem> ZipFolderItem::Item(int index) const
{
    return index >= 0 && index < Count() ? mChildrenArray[static_cast<size_t>(index)] : nullptr;
}

// A node with an entry answers with the entry's own path. One without collects names upwards until
// it reaches the root, whose name is left out.
QStringList ZipFolderItem::Path() const
{
    if (mEntry)
        return mEntry->Path();
    QStringList out;
    const ZipFolderItem *node = this;
    std::shared_ptr<ZipFolderItem> keep;
    while (node->mParent) {
        out.prepend(node->mName);
        // Owns the parent that the raw pointer is about to refer to.
        keep = node->Parent();
        if (!keep)
            break;
        node = keep.get();
    }
    return out;
}

int64_t ZipFolderItem::Length() const { return mEntry && !mEntry->IsFolder() ? mEntry->Size() : 0; }

// Uncompressed bytes of the current files below the node; previous versions and the entries of
// folders themselves are not counted.
int64_t ZipFolderItem::TotalItemLength() const
{
    if (!mIsFolder)
        return mEntry ? mEntry->Size() : 0;
    int64_t sum = 0;
    for (const auto &c : mChildrenArray)
        sum += c->TotalItemLength();
    return sum;
}

int64_t ZipFolderItem::TotalCompressedBytes() const
{
    if (!mIsFolder)
        return mEntry ? mEntry->CompressedSize() : 0;
    int64_t sum = 0;
    for (const auto &c : mChildrenArray)
        sum += c->TotalCompressedBytes();
    return sum;
}

// The node counts itself: a folder with two files gives 3, an empty one gives 1.
int64_t ZipFolderItem::TotalItemCount() const
{
    if (!mIsFolder)
        return 1;
    int64_t sum = 1;
    for (const auto &c : mChildrenArray)
        sum += c->TotalItemCount();
    return sum;
}

// An invalid QDateTime when there is no entry or the entry has no usable time.
QDateTime ZipFolderItem::ModificationDate() const
{
    if (!mEntry)
        return {};
    return mEntry->Time().value_or(QDateTime());
}

// Gives a freshly stored entry its node. index is the 1-based number the archive returned, and
// prepareStore must have cleared the name first, or a second child would be made under it.
std::shared_ptr<ZipFolderItem> ZipFolderItem::adopt(const QString &cleanedName, int index)
{
    auto archive = zar();
    auto child = createChild(cleanedName);
    child->setEntry(archive->Data().entries_1[static_cast<size_t>(index)]);
    return child;
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::CreateEmptyFolder(const QString &name)
{
    resetError();
    QString cleaned = name;
    QString rawPath;
    if (!prepareStore(cleaned, rawPath))
        return nullptr;
    auto archive = zar();
    // Asked here because z_zip, called directly below, does not test for write mode itself as
    // z_addItem does.
    if (!archive->IsWritable()) {
        archive->z_noWriteMsg();
        mErrMsg = archive->ErrorMessage();
        return nullptr;
    }
    // The trailing slash is what makes the entry a folder; with no source and no length it
    // consists of headers alone.
    const int32_t index = archive->z_zip(nullptr, 0, nullptr, 0, nullptr, rawPath + QLatin1Char('/'),
                                         QDateTime::currentDateTime(), nullptr, false);
    if (index < 1) {
        mErrMsg = archive->ErrorMessage();
        return nullptr;
    }
    return adopt(cleaned, index);
}

bool ZipFolderItem::DeleteChild(const QString &name)
{
    resetError();
    auto child = Child(name);
    if (!child) {
        mErrMsg = QStringLiteral("item not found: ") + name;
        return false;
    }
    return child->remove();
}

bool ZipFolderItem::Delete()
{
    resetError();
    return remove();
}

// An empty path or a folder throws, while a failure to store returns null with the archive's
// message. Without a name the file's own is used.
std::shared_ptr<ZipFolderItem> ZipFolderItem::StoreFile(const QString &file, const QString &name, int32_t mbMode)
{
    resetError();
    if (file.isEmpty())
        throw platform::NilObjectException();
    const ZipStoreItem item(file);
    if (item.IsFolder())
        throw platform::RuntimeException();
    QString cleaned = name.isEmpty() ? item.Name() : name;
    QString rawPath;
    if (!prepareStore(cleaned, rawPath))
        return nullptr;
    auto archive = zar();
    const auto index = static_cast<int32_t>(archive->z_addItem(item, rawPath, mbMode, false, true));
    if (index < 1) {
        mErrMsg = archive->ErrorMessage();
        return nullptr;
    }
    return adopt(cleaned, index);
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::StoreStringAsFile(const QByteArray &data, const QString &name,
                                                                const QDateTime &modDate)
{
    resetError();
    if (name.isEmpty())
        throw platform::RuntimeException();
    QString cleaned = name;
    QString rawPath;
    if (!prepareStore(cleaned, rawPath))
        return nullptr;
    auto archive = zar();
    // The source lives on this stack frame and is only lent to the archive for the duration of the
    // call.
    ZipBytesSource source(data);
    const int32_t index = archive->AddItemByStreams(&source, static_cast<int32_t>(data.size()), nullptr, 0, nullptr,
                                                    rawPath, nullptr,
                                                    modDate.isValid() ? modDate : QDateTime::currentDateTime());
    if (index < 1) {
        mErrMsg = archive->ErrorMessage();
        return nullptr;
    }
    return adopt(cleaned, index);
}

bool ZipFolderItem::StoreFolderContents(const QString &folder, bool includeInvisibles, int32_t mbMode,
                                        ZipArchiveBase::MacAliasHandling aliasHandling)
{
    resetError();
    if (folder.isEmpty())
        throw platform::NilObjectException();
    auto archive = zar();
    if (!archive) {
        mErrMsg = kNoArchive;
        return false;
    }
    std::vector<ZipStoreItem> files;
    std::vector<ZipStoreItem> folders;
    // The lists are read once and used twice, for the clash check and for the storing, so both see
    // the same items.
    archive->z_getAffectedFolderContents(folder, aliasHandling, includeInvisibles, files, folders);
    // Clashes are looked for at this level only: an existing subfolder of the same name goes with
    // everything in it and is not merged.
    if (HasChildren() && (!prepareStore(files) || !prepareStore(folders)))
        return false;
    const QString prefix = RawPath() + QLatin1Char('/');
    // New entries are appended, so they are the ones after this count: with 10 before and 3
    // stored, entries 11 to 13 need nodes.
    const int before = archive->EntryCount();
    const int64_t r = archive->z_addFolderContents(folder, prefix, aliasHandling, mbMode, includeInvisibles, false,
                                                   true, files, folders);
    if (r != 0) {
        mErrMsg = archive->ErrorMessage();
        return false;
    }
    // Entry paths start at the root, so the search does too; findItem also makes the nodes of
    // nested folders on the way.
    auto root = std::static_pointer_cast<ZipFolderItem>(treeRoot());
    for (int i = before + 1; i <= archive->EntryCount(); ++i) {
        const auto &entry = archive->Data().entries_1[static_cast<size_t>(i)];
        const QStringList path = entry->Path();
        if (auto node = root->findItem(path, static_cast<int>(path.size()) - 1, true))
            node->setEntry(entry);
        platform::Thread::YieldToNext();
    }
    return true;
}

std::shared_ptr<ZipFolderItem> ZipFolderItem::StoreFolderItem(const QString &item, bool includeInvisibles,
                                                              int32_t mbMode,
                                                              ZipArchiveBase::MacAliasHandling aliasHandling)
{
    resetError();
    if (item.isEmpty())
        throw platform::NilObjectException();
    const ZipStoreItem it(item);
    if (!it.IsFolder())
        return StoreFile(item, QString(), mbMode);
    auto folder = CreateEmptyFolder(it.Name());
    if (!folder)
        return nullptr;
    // Hidden and system items count as content here, whatever includeInvisibles says.
    if (QDir(item).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        return folder;
    if (folder->StoreFolderContents(item, includeInvisibles, mbMode, aliasHandling))
        return folder;
    // Copied first because remove() may set the folder's own message, and then moved to this node,
    // the one the caller holds.
    const QString reason = folder->LastErrorMessage();
    folder->remove();
    mErrMsg = reason;
    return nullptr;
}

// For a file node dest is the full path of the file to write; for a folder node it is the folder
// that receives the contents, with no subfolder of the node's own name.
bool ZipFolderItem::ExtractInto(const QString &dest)
{
    resetError();
    if (!mIsFolder) {
        // dest names the file; its folder is the one nothing may leave.
        if (!mEntry) {
            mErrMsg = QStringLiteral("No entry to extract");
            return false;
        }
        const QFileInfo info(dest);
        // canonicalFilePath is empty for a folder that does not exist; the path is then used as
        // given.
        const QString folder = QFileInfo(info.path()).canonicalFilePath();
        QStringList made;
        return extractInto(folder.isEmpty() ? info.path() : folder, {info.fileName()}, made);
    }
    if (dest.isEmpty())
        throw platform::NilObjectException();
    const QFileInfo info(dest);
    if (!info.exists())
        QDir().mkpath(dest);
    else if (!info.isDir()) {
        mErrMsg = QStringLiteral("destination exists but is not a folder as required: ") + info.absoluteFilePath();
        return false;
    }
    // The destination the caller named is taken as it resolves; below it nothing is made or written through
    // a link, whichever node the extraction starts from.
    const QString base = QFileInfo(dest).canonicalFilePath();
    // Also catches a mkpath that failed, since the folder then does not resolve.
    if (base.isEmpty()) {
        mErrMsg = QStringLiteral("Folder creation failed");
        return false;
    }
    QString why;
    // Judged by the unpacked size before the first item is written.
    if (!ZipConfig::EnoughFreeSpace(base, TotalItemLength(), why)) {
        mErrMsg = why;
        return false;
    }
    QStringList made;
    if (extractInto(base, {}, made))
        return true;
    // The folders this call made go again when empty, so a failure leaves no half-made tree.
    auto archive = zar();
    // made lists outer folders before inner ones, so going backwards empties each before its turn.
    // rmdir refuses a folder that still has content, which keeps those holding extracted files.
    for (qsizetype i = made.size() - 1; i >= 0; --i) {
        if (::rmdir(QFile::encodeName(made.at(i)).constData()) == 0 && archive)
            archive->Data().knownFolders.remove(made.at(i));
    }
    return false;
}

// With base /out and components a, b it settles /out/a and then /out/a/b, so each step starts from
// a folder already checked.
bool ZipFolderItem::makeFolder(const QString &base, const QStringList &components, QStringList &made)
{
    auto archive = zar();
    // Folders checked earlier for this archive are remembered and not tested again; a folder that
    // is deleted must leave this set, as ExtractInto sees to.
    QSet<QString> *known = archive ? &archive->Data().knownFolders : nullptr;
    QString at = base;
    for (const QString &component : components) {
        if (component.isEmpty())
            continue; // "a//b": the empty component is its parent
        at += QLatin1Char('/') + component;
        if (known && known->contains(at))
            continue;
        if (const QString why = ZipEntry::LengthProblem(at); !why.isEmpty()) {
            mErrMsg = why;
            return false;
        }
        struct stat st;
        // lstat looks at the link itself where stat would follow it, so a link to a folder is
        // recognised below.
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0) {
            if (const int err = ZipEntry::MakeFolderBelow(base, at); err != 0) {
                mErrMsg = err == ELOOP || err == ENOTDIR
                              ? QStringLiteral("A folder on the way to the destination is a symbolic link. Won't write through it.")
                          : err == ENAMETOOLONG
                              ? ZipEntry::LengthProblem(at, true)
                              : QStringLiteral("Folder creation failed: ") + QString::fromLocal8Bit(::strerror(err));
                return false;
            }
            // Takes in only folders made here, so the cleanup in ExtractInto leaves those that
            // already existed alone.
            made.append(at);
        } else if (S_ISLNK(st.st_mode)) {
            mErrMsg = QStringLiteral("A folder on the way to the destination is a symbolic link. Won't write through it.");
            return false;
        } else if (!S_ISDIR(st.st_mode)) {
            mErrMsg = QStringLiteral("destination exists but is not a folder as required: ") + at;
            return false;
        }
        if (known)
            known->insert(at);
    }
    return true;
}

bool ZipFolderItem::extractInto(const QString &base, const QStringList &components, QStringList &made)
{
    resetError();
    if (mIsFolder) {
        if (!makeFolder(base, components, made))
            return false;
        // A copy, so that the loop keeps its footing and its nodes if the children change while
        // other threads run.
        const auto children = mChildrenArray;
        for (const auto &child : children) {
            QStringList below = components;
            below.append(child->mName);
            if (!child->extractInto(base, below, made))
                return false; // the child holds the reason
            platform::Thread::YieldToNext();
        }
        // A folder known only from the paths of its contents has nothing of its own to extract.
        if (!mEntry)
            return true;
    }
    if (!mEntry) {
        mErrMsg = QStringLiteral("No entry to extract");
        return false;
    }
    // The entry goes where its node lies below base, which bounds it and its links.
    const platform::FolderItem item = mEntry->MakeDestination(platform::FolderItem(base), components, false);
    if (!mEntry->Extract(item)) {
        mErrMsg = mEntry->ErrorMessage();
        return false;
    }
    // A folder the archive itself holds stays, even empty, when a later item fails.
    if (mIsFolder)
        made.removeAll(item.NativePath());
    return true;
}

// Only a file node with an entry has text to give, and text is left unchanged on failure. Bytes
// that are not valid UTF-8 turn into replacement characters.
bool ZipFolderItem::ExtractFileAsString(QString &text)
{
    resetError();
    if (mIsFolder || !mEntry)
        return false;
    QByteArray bytes;
    if (!mEntry->ExtractToMemory(bytes)) {
        mErrMsg = mEntry->ErrorMessage();
        return false;
    }
    text = QString::fromUtf8(bytes);
    return true;
}

/*
 * Runs whole-folder deletes, downloads and uploads as queues of smaller FTP steps. Each sequence
 * first asks for the current directory, which TreeSequence remembers, then lists or creates its
 * remote folder; the reply to that step queues the work for the entries found. Downloads nest a
 * sequence for each subfolder, sharing one opened local root. When its entries are queued, or on
 * the first protocol error, a sequence asks to go back to the remembered directory.
 */
#include "DirectorySequences.h"

#include "FTPListing.h"
#include "FTPModule.h"
#include "LocalFolder.h"
#include "ManagementActions.h"
#include "TransferActions.h"

#include <QDir>
#include <QFileInfo>

namespace {

// Code 0 sets this locally made response apart from server replies, which carry three-digit codes.
FTPResponse skipped(const QString &name, const QString &folder)
{
    return FTPResponse(0, QStringLiteral("skipped the entry \"%1\" of %2: a name that is not written").arg(name, folder), false);
}

} // namespace

void TreeSequence::GotDirectory(const QString &path)
{
    // Only the first report counts; later ones describe places the sequence itself moved to.
    if (!m_haveInitial)
        m_initial = path;
    m_haveInitial = true;
}

void TreeSequence::returnToInitial()
{
    if (m_haveInitial && CurrentDirectory().compare(m_initial, Qt::CaseInsensitive) != 0)
        ChangeDirectory(m_initial);
}

void TreeSequence::ProtocolError(const FTPResponse &reply)
{
    // Going back can fail as well. This test stops that second error from replacing the first
    // response or asking for the change again.
    if (Failed())
        return;
    SetFailed(true);
    SetFailedResponse(reply);
    // Clearing must come before returnToInitial, or the change back would be dropped with the
    // rest.
    Clear();
    returnToInitial();
}

DeleteDirectory::DeleteDirectory(const QString &remotePath) : m_path(remotePath) { InitializeOnce(); }

void DeleteDirectory::InitializeQueue()
{
    SetName(QStringLiteral("DELETE"));
    GetDirectory();
    ListFiles(m_path, false);
}

void DeleteDirectory::ListReceived(const std::shared_ptr<FTPListing> &listing, bool)
{
    if (!listing)
        return;
    const FTPListing visible = listing->VisibleFiles();
    for (int i = 0; i < visible.Count(); ++i) {
        const auto entry = visible.Item(i);
        if (!entry->IsSafeName())
            continue; // never deleted; the RMD then fails on the folder that still holds it
        Delete(entry->Path(), entry->IsDirectory());
    }
    // Queued after the entries, because the folder has to be empty before it can be removed.
    Perform(std::make_shared<DeleteAction>(listing->Path(), true));
    returnToInitial();
}

DownloadDirectory::DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText)
    : m_path(remotePath), m_folder(localFolder), m_custom(customMode), m_text(isText)
{
    // The one path taken as given (links in it followed); the tree below is reached from its descriptor.
    if (!QFileInfo::exists(m_folder))
        QDir().mkpath(m_folder);
    // A failed open is not reported here; m_rootError keeps the reason until the listing arrives.
    m_root = ::LocalFolder::Open(m_folder, &m_rootError);
    InitializeOnce();
}

// Used for subfolders: levels holds the names leading from the shared root down to this folder, so
// {"img", "icons"} stands for img/icons below it.
DownloadDirectory::DownloadDirectory(const QString &remotePath, std::shared_ptr<::LocalFolder> root,
                                     const QStringList &levels, const QString &localFolder, bool customMode,
                                     bool isText)
    : m_path(remotePath), m_folder(localFolder), m_root(std::move(root)), m_levels(levels), m_custom(customMode),
      m_text(isText)
{
    InitializeOnce();
}

void DownloadDirectory::InitializeQueue()
{
    SetName(QStringLiteral("DOWNLOAD"));
    GetDirectory();
    ListFiles(m_path, false);
}

void DownloadDirectory::ListReceived(const std::shared_ptr<FTPListing> &listing, bool)
{
    if (!listing)
        return;
    // Starts with the reason the root could not be opened, so that ProtocolError can pass it on
    // unless Walk writes its own.
    QString why = m_rootError;
    const std::shared_ptr<::LocalFolder> here = ::LocalFolder::Walk(m_root, m_levels, &why);
    if (!here) {
        ProtocolError(FTPResponse(0, why, false));
        return;
    }
    const QDir folder(m_folder);
    const FTPListing visible = listing->VisibleFiles();
    for (int i = 0; i < visible.Count(); ++i) {
        const auto entry = visible.Item(i);
        if (!entry->IsFile() && !entry->IsDirectory())
            continue; // links and devices are neither fetched nor followed
        if (!entry->IsSafeName()) {
            // A skipped entry is only recorded and the loop goes on, unlike the failed Walk above,
            // which ends the whole sequence.
            AddError(skipped(entry->Name(), listing->Path()));
            continue;
        }
        const QString local = folder.filePath(entry->Name());
        if (entry->IsFile()) {
            auto download = std::make_shared<DownloadAction>(entry->Path(), local, m_custom, m_text, false, 0);
            download->SetExpectedSize(static_cast<qint64>(entry->Size()));
            // Its folder is reached from the root again when the transfer starts, and held until it ends.
            download->SetLocalFolder([root = m_root, levels = m_levels](QString *error) {
                return ::LocalFolder::Walk(root, levels, error);
            }, entry->Name());
            Perform(std::static_pointer_cast<FTPAction>(download));
            continue;
        }
        // Made here when missing, and left again: a queued folder holds no descriptor while it waits.
        if (!here->Child(entry->Name(), &why)) {
            AddError(FTPResponse(0, QStringLiteral("skipped %1: %2").arg(entry->Path(), why), false));
            continue;
        }
        // The name is added to a copy of the levels. Appending to m_levels itself would place
        // every later sibling one folder too deep.
        Perform(std::make_shared<::DownloadDirectory>(entry->Path(), m_root, QStringList(m_levels) << entry->Name(),
                                                      local, m_custom, m_text));
    }
    returnToInitial();
}

UploadDirectory::UploadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText)
    : m_path(remotePath), m_folder(localFolder), m_custom(customMode), m_text(isText)
{
    InitializeOnce();
}

void UploadDirectory::InitializeQueue()
{
    SetName(QStringLiteral("UPLOAD"));
    GetDirectory();
    CreateDirectory(m_path);
}

void UploadDirectory::DirectoryCreated(const QString &path)
{
    // The path reported for the created folder replaces the requested one, and the remote names of
    // all entries are built on it.
    m_path = path;
    ChangeDirectory(path);
}

void UploadDirectory::ChangedDirectory(const QString &, bool)
{
    // Going back to the initial directory is a directory change too; without the flag it would
    // queue the whole folder a second time.
    if (!m_finished)
        processFolder();
}

void UploadDirectory::processFolder()
{
    // Leaving out links keeps a link to a parent folder from making the upload descend without
    // end. Hidden entries are not listed either, since QDir::Hidden is not set.
    const QFileInfoList entries = QDir(m_folder).entryInfoList(
        QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::NoSymLinks | QDir::Readable, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isSymLink() || !entry.isReadable())
            continue;
        const QString remote = FTPModule::RelativeToAbsolute(m_path, entry.fileName());
        if (entry.isDir())
            UploadFolder(entry.filePath(), remote, m_custom, m_text);
        else if (entry.isFile())
            UploadFile(entry.filePath(), remote, m_custom, m_text);
    }
    // Set before returnToInitial, whose directory change ends up in ChangedDirectory again.
    m_finished = true;
    returnToInitial();
}

void UploadDirectory::ProtocolError(const FTPResponse &reply)
{
    // Set before the base class asks for the change back, so that a failed upload does not start
    // processing its folder on arrival.
    if (!Failed())
        m_finished = true;
    TreeSequence::ProtocolError(reply);
}

#include "UploadQueue.h"

#include "FTPGMTOffset.h"
#include "PublishRules.h"

#include <ftp/FTPListing.h>
#include <ftp/FTPModule.h>
#include <ftp/FTPResponse.h>
#include <ftp/TransferActions.h>

#include <foundation/FileCommands.h>
#include <foundation/RuntimeExceptionPlus.h>

#include <platform/Dialogs.h>

#include <QDateTime>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

QString remoteName(const QString &name)
{
    QString colon = name;
    colon.replace(u'/', u':');
    return colon;
}

// A file changed longer ago than this lists newer than its local copy once uploaded (the measured offset
// sets the server's clock within the hour), so the skip rule keeps it and its server time is not asked.
constexpr qint64 kRecentNs = qint64(3600) * 1000000000;

std::shared_ptr<FTPCommand> modifyTime(const QString &remotePath)
{
    return std::make_shared<FTPCommand>(QStringLiteral("MDTM"), remotePath);
}

} // namespace

void UploadQueue::UploadItems(const QString &remotePath, const platform::FolderItem &folder, MessageSender *sender, bool contentsOnly)
{
    m_sender = sender;
    m_publishedDirectories.clear();
    Finished = false;
    m_stopReason.clear();
    m_stopRequested = false;
    m_partOnServer = false;
    m_sentFiles = 0;
    m_skippedFiles = 0;
    m_sessionFolder.clear();
    m_direct = false;
    myRemotePath = remotePath;
    if (!myRemotePath.startsWith(u'/'))
        myRemotePath.prepend(u'/');
    if (!myRemotePath.endsWith(u'/'))
        myRemotePath.append(u'/');
    m_siteFolder = folder;
    m_held.reset();
    m_contentsOnly = contentsOnly;
    m_items.clear();
    m_toldPending.clear();
    m_sent.clear();
    m_items.push_back({folder});
    GetNextItem();
}

void UploadQueue::send(const QString &name, const PublishValue &value, const PublishValue &extra)
{
    if (m_sender)
        m_sender->SendMessage(name, value, extra);
}

void UploadQueue::stop(const QString &message, const QString &explanation)
{
    // Nothing is queued: the walk is over and Finished stays false.
    m_step = Step::None;
    m_stopReason = message;
    platform::Dialogs::messageBox(message, explanation, platform::Dialogs::Icon::Caution);
    endEarly();
}

void UploadQueue::endEarly()
{
    m_step = Step::None;
    if (!m_partOnServer)
        return;
    // Left under its temporary name it would lie on the server for good; its reply ends the walk.
    m_partOnServer = false;
    m_step = Step::DeletingLeftPart;
    send(QStringLiteral("Deleting temporary file"), m_partPath);
    Delete(m_partPath, false);
}

bool UploadQueue::RequestStop()
{
    if (m_stopRequested)
        return false;
    m_stopRequested = true;
    if (m_step == Step::StoringDirect) {
        // Stored under its real name, the page on the server is cut wherever the store stops: it goes on.
        send(QStringLiteral("Finishing before the stop"), m_filePath);
        return false;
    }
    return m_step == Step::StoringPart;
}

void UploadQueue::leftPartGone()
{
    m_step = Step::None;
    // Stopped by the user: the folders that received files are still listed, for the record of what was sent.
    if (m_stopRequested)
        GetNextItem();
}

QString UploadQueue::remoteFolderOf(const platform::FolderItem &folder) const
{
    const QString site = m_siteFolder.NativePath();
    const QString path = folder.NativePath();
    if (path == site)
        return myRemotePath;
    QStringList parts = path.mid(site.size() + 1).split(u'/');
    for (QString &part : parts)
        part = remoteName(part);
    return myRemotePath + parts.join(u'/');
}

QString UploadQueue::sentKey(const platform::FolderItem &folder) const
{
    QString remote = remoteFolderOf(folder);
    if (remote.size() > 1 && remote.endsWith(u'/'))
        remote.chop(1);
    return remote;
}

void UploadQueue::GetNextItem()
{
    m_step = Step::None;
    // Stopped: nothing more is walked; the marks of the folders under way stay, so those that received
    // files are listed once more.
    if (m_stopRequested)
        std::erase_if(m_items, [](const Pending &pending) { return !pending.relist; });
    while (!m_items.empty() && m_items.back().relist) {
        const platform::FolderItem folder = m_items.back().item;
        m_items.pop_back();
        m_relisting = sentKey(folder);
        if (m_sent.value(m_relisting).empty())
            continue;
        // One listing for all the folder's sent files: what the server shows of each now is what the next
        // run's listing is compared with.
        m_step = Step::Relisting;
        ListFiles(remoteFolderOf(folder), true);
        return;
    }
    if (m_items.empty()) {
        // A folder swapped in at the site's path meanwhile: the run is not reported as the site published.
        if (!holdSite())
            return;
        Finished = !m_stopRequested;
        RuntimeExceptionPlus::DebugLog(Finished ? QStringLiteral("GetNextItem: Finished Publishing") : QStringLiteral("GetNextItem: Stopped"));
        return;
    }
    const Pending next = m_items.back();
    m_items.pop_back();
    const platform::FolderItem &item = next.item;
    if (!FileCommands::FileIsOK(item) || item.Alias()) {
        stop(ErrorWhileUploading() + QStringLiteral("\n\n") + FolderMoved());
        return;
    }
    if (!holdSite())
        return;
    const QString remote = remoteFolderOf(item);
    if (item.NativePath() == m_siteFolder.NativePath()) {
        m_currentDirectory = item;
        m_step = Step::CreatingFolder;
        CreateDirectory(myRemotePath);
        return;
    }
    if (item.IsFolder()) {
        m_currentDirectory = item;
        if (m_publishedDirectories.contains(remote)) {
            m_step = Step::Listing;
            ListFiles(remote, true);
            send(QStringLiteral("Directory already exists"), remote);
            return;
        }
        m_step = Step::CreatingFolder;
        RuntimeExceptionPlus::DebugLog(QStringLiteral("UploadQueue.GetNextItem: Sending create directory command: ") + remote);
        CreateDirectory(remote);
        return;
    }
    m_file = item;
    m_filePath = remote;
    m_asideOnServer = false;
    const qsizetype slash = remote.lastIndexOf(u'/');
    const QString name = remote.mid(slash + 1);
    m_partPath = remote.left(slash + 1) + PublishRules::PartName(name);
    m_asidePath = remote.left(slash + 1) + PublishRules::AsideName(name);
    m_recordedSeconds = next.recordedSeconds;
    m_listed = next.listed;
    if (m_recordedSeconds) {
        // Left out only while the server still gives the copy this project sent its time to the second.
        m_step = Step::CheckingTime;
        m_timeAskedMs = QDateTime::currentMSecsSinceEpoch();
        SendCommand(modifyTime(remote));
        return;
    }
    beginFile();
}

bool UploadQueue::holdSite()
{
    if (m_held && m_held->isStillAtPath())
        return true;
    auto fresh = std::make_shared<const platform::SiteFolder>(m_siteFolder);
    if (fresh->replaced()) {
        stop(platform::siteFolderReplacedText(fresh->path()));
        return false;
    }
    if (!fresh->isOpen()) {
        stop(ErrorWhileUploading() + QStringLiteral("\n\n") + FolderMoved());
        return false;
    }
    m_held = std::move(fresh);
    return true;
}

void UploadQueue::beginFile()
{
    if (!openFile())
        return;
    const QString &remote = m_filePath;
    const qsizetype slash = remote.lastIndexOf(u'/');
    RuntimeExceptionPlus::DebugLog(QStringLiteral("Sending publish file command: ") + remote);
    const QString folder = slash > 0 ? remote.left(slash) : QStringLiteral("/");
    if (folder != m_sessionFolder) {
        // Once per folder, not per file.
        m_sessionFolder = folder;
        m_step = Step::EnteringFolder;
        ChangeDirectory(folder);
        return;
    }
    storeFile();
}

bool UploadQueue::openFile()
{
    m_source.reset();
    const auto leftOut = [this](const QString &why) {
        send(QStringLiteral("File left out"), m_file.NativePath() + QStringLiteral(": ") + why);
        GetNextItem();
        return false;
    };
    const std::optional<QString> relative = m_held->relativePath(m_file.NativePath());
    if (!relative)
        return leftOut(QStringLiteral("it is not inside the site folder"));
    const platform::SiteFile found = m_held->resolve(*relative);
    switch (found.outcome) {
    case platform::SiteFile::Outcome::Replaced:
        stop(platform::siteFolderReplacedText(m_held->path()));
        return false;
    case platform::SiteFile::Outcome::Outside:
        return leftOut(QStringLiteral("it is a link to a file outside the site folder"));
    case platform::SiteFile::Outcome::Missing:
        stop(ErrorWhileUploading() + QStringLiteral("\n\n") + FolderMoved());
        return false;
    case platform::SiteFile::Outcome::Failed:
        if (found.error == ENOENT || found.error == ENOTDIR) {
            stop(ErrorWhileUploading() + QStringLiteral("\n\n") + FolderMoved());
            return false;
        }
        return leftOut(platform::siteFileRefusalText(found.error));
    case platform::SiteFile::Outcome::Found:
        break;
    }
    // Judged before it is opened, and opened so that nothing put at the name since can block or redirect it.
    if (!S_ISREG(found.info.st_mode))
        return leftOut(platform::siteFileRefusalText(S_ISDIR(found.info.st_mode) ? EISDIR : EINVAL));
    auto source = std::make_shared<platform::UniqueFd>(
        ::openat(found.folder.get(), found.leaf.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!source->isValid() || ::fstat(source->get(), &info) != 0)
        return leftOut(platform::siteFileRefusalText(errno));
    if (!S_ISREG(info.st_mode))
        return leftOut(platform::siteFileRefusalText(EINVAL));
    // The local file as it goes up: a change made after this is sent again next time.
    const PublishRules::LocalState local = PublishRules::StateOf(info);
    m_fileSize = local.size;
    m_fileModifiedNs = local.modifiedNs;
    m_fileChangedNs = local.changedNs;
    m_source = std::move(source);
    return true;
}

void UploadQueue::upload(const QString &remotePath)
{
    // The file on its way, not the last one passed over, for as long as its store takes.
    if (!m_stopRequested)
        send(QStringLiteral("Uploading file"), m_filePath);
    auto action = std::make_shared<UploadAction>(remotePath, m_file.NativePath(), QByteArray(), true, false, false);
    action->SetSource(m_source);
    Perform(std::static_pointer_cast<FTPAction>(action));
}

void UploadQueue::storeFile()
{
    if (m_stopRequested) {
        GetNextItem();
        return;
    }
    const QString name = m_filePath.mid(m_filePath.lastIndexOf(u'/') + 1);
    // A name with a leading space always goes up under the part name: stored directly it would land on
    // "_name", which may be a real file of the site.
    if (m_direct && !name.startsWith(u' ')) {
        m_step = Step::StoringDirect;
        upload(m_filePath);
    } else {
        m_step = Step::StoringPart;
        m_partOnServer = true;
        partsPending();
        upload(m_partPath);
    }
}

void UploadQueue::partsPending()
{
    if (!m_sender || m_toldPending.contains(m_partPath))
        return;
    // The folder's files still to walk lie at the back of the queue, down to its mark.
    QStringList batch{m_partPath};
    const qsizetype slash = m_filePath.lastIndexOf(u'/');
    const QString folder = m_filePath.left(slash + 1);
    for (auto it = m_items.rbegin(); it != m_items.rend() && !it->relist && batch.size() < kPartBatch; ++it)
        if (!it->folder)
            batch << folder + PublishRules::PartName(remoteName(it->item.Name()));
    // Those the list could not hold yet (long names) start a batch of their own when their turn comes.
    const qsizetype told = std::clamp<qsizetype>(m_sender->PartPending(batch), 1, batch.size());
    m_toldPending = QSet<QString>(batch.cbegin(), batch.cbegin() + told);
}

void UploadQueue::ChangedDirectory(const QString &, bool)
{
    if (m_step == Step::EnteringFolder)
        storeFile();
}

bool UploadQueue::admit(const platform::FolderItem &child, std::optional<platform::FolderItem::Kind> kind)
{
    const QString name = child.Name();
    if (!PublishRules::IsPublishableName(name))
        return false;
    if (!PublishRules::IsSendableName(name)) {
        send(QStringLiteral("Name left out"), child.NativePath());
        return false;
    }
    if (kind ? *kind == platform::FolderItem::Kind::Alias : child.Alias()) {
        send(QStringLiteral("Link left out"), child.NativePath());
        return false;
    }
    return true;
}

void UploadQueue::AddFiles(const platform::FolderItem &folder)
{
    m_items.push_back({folder, true});
    // The entries' kinds come from the folder's own listing, as for a listed folder.
    const int count = folder.Count();
    for (int i = 1; i <= count; ++i) {
        const platform::FolderItem child = folder.Child(folder.ItemName(i));
        if (child.isNull() || !admit(child, folder.ItemKind(i)))
            continue;
        Pending pending{child};
        pending.folder = folder.ItemKind(i) == platform::FolderItem::Kind::Folder;
        m_items.push_back(std::move(pending));
    }
}

void UploadQueue::DirectoryCreated(const QString &path)
{
    RuntimeExceptionPlus::DebugLog(QStringLiteral("UploadQueue.DirectoryCreated: Directory created at: ") + path);
    AddFiles(m_currentDirectory);
    send(QStringLiteral("Directory created"), path);
    GetNextItem();
}

void UploadQueue::ListReceived(const std::shared_ptr<FTPListing> &listing, bool)
{
    if (m_step == Step::Relisting) {
        relisted(listing);
        return;
    }
    if (m_step == Step::ListingPart) {
        const QString part = m_partPath.mid(m_partPath.lastIndexOf(u'/') + 1);
        qint64 size = -1;
        for (int i = 0; listing && i < listing->Count(); ++i)
            if (const auto entry = listing->Item(i); entry && entry->IsFile() && entry->Name() == part)
                size = static_cast<qint64>(entry->Size());
        checkedPart(size);
        return;
    }
    // A listing enters its folder and stays there.
    m_sessionFolder = remoteFolderOf(m_currentDirectory);
    if (m_sessionFolder.size() > 1 && m_sessionFolder.endsWith(u'/'))
        m_sessionFolder.chop(1);
    // A name table: one look-up per child, not a scan of the listing per child.
    QHash<QString, std::shared_ptr<FTPListItem>> byName;
    if (listing) {
        byName.reserve(listing->Count());
        for (int i = 0; i < listing->Count(); ++i)
            if (auto entry = listing->Item(i)) {
                const QString key = entry->Name().toLower();
                if (!byName.contains(key))
                    byName.insert(key, std::move(entry));
            }
    }
    m_items.push_back({m_currentDirectory, true});
    // The entries' kinds come from the folder's own listing: no stat per child for them.
    const int count = m_currentDirectory.Count();
    for (int i = 1; i <= count; ++i) {
        const platform::FolderItem child = m_currentDirectory.Child(m_currentDirectory.ItemName(i));
        if (child.isNull() || !admit(child, m_currentDirectory.ItemKind(i)))
            continue;
        bool skip = false;
        const bool isFolder = m_currentDirectory.ItemKind(i) == platform::FolderItem::Kind::Folder;
        Pending pending{child};
        pending.folder = isFolder;
        const auto found = byName.constFind(remoteName(child.Name()).toLower());
        if (found != byName.cend()) {
            const std::shared_ptr<FTPListItem> &entry = *found;
            // In UTC: the same instant, without a time-zone conversion for each step on a local time.
            if (entry->LastModified().isValid())
                entry->SetLastModified(entry->LastModified().toUTC().addSecs(static_cast<qint64>(TimeOffsetInSeconds)));
            skip = m_sender && m_sender->SendMessage(QStringLiteral("PreventPublishFile"), child, entry);
            if (skip && entry->IsDirectory())
                m_publishedDirectories.insert(entry->Path());
            if (!skip && !isFolder && m_sender && entry->IsFile()) {
                if (const std::optional<RecordedCopy> recorded = m_sender->RecordedServerTime(child, *entry)) {
                    // Vouched for by its listing entry: the copy this project sent, without a round trip.
                    skip = recorded->listingVouches;
                    pending.recordedSeconds = recorded->serverSeconds;
                    pending.listed = entry;
                }
            }
        }
        if (isFolder || !skip)
            m_items.push_back(std::move(pending));
        else {
            ++m_skippedFiles;
            send(QStringLiteral("Skipping file..."), (*found)->Path(), child.Length());
        }
    }
    GetNextItem();
}

void UploadQueue::relisted(const std::shared_ptr<FTPListing> &listing)
{
    // A listing enters its folder and stays there.
    m_sessionFolder = m_relisting;
    const std::vector<Sent> sent = m_sent.take(m_relisting);
    QHash<QString, std::shared_ptr<FTPListItem>> byName;
    for (int i = 0; listing && i < listing->Count(); ++i)
        if (auto entry = listing->Item(i); entry && entry->IsFile())
            byName.insert(entry->Name(), std::move(entry));
    for (const Sent &file : sent) {
        const auto found = byName.constFind(file.name);
        if (found == byName.cend() || !m_sender)
            continue;
        const std::shared_ptr<FTPListItem> &entry = *found;
        // Moved as the comparisons of the next run move theirs.
        if (entry->LastModified().isValid())
            entry->SetLastModified(entry->LastModified().toUTC().addSecs(static_cast<qint64>(TimeOffsetInSeconds)));
        m_sender->FilePublished({file.file, file.size, file.modifiedNs, entry, file.changedNs, file.serverSeconds, file.answeredMs});
    }
    GetNextItem();
}

void UploadQueue::ProtocolError(const FTPResponse &response)
{
    const int code = response.Code();
    const Step step = m_step;
    if (step == Step::DeletingLeftPart) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't delete the part left: ") + response.Message());
        // A 5xx: gone already, or kept from this account for good; another DELE changes nothing.
        if (code >= 500 && m_sender)
            m_sender->PartSettled(m_partPath);
        leftPartGone();
        return;
    }
    if (step == Step::Relisting) {
        // Nothing remembered: the folder's files are compared as before next time.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't list the published folder: ") + response.Message());
        m_sent.remove(m_relisting);
        GetNextItem();
        return;
    }
    if (step == Step::CheckingTime) {
        // No time to the second: the record cannot tell this project's copy from another, so the file goes.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("No server time of the published file: ") + response.Message());
        beginFile();
        return;
    }
    if (step == Step::RecordingTime) {
        fileRecorded(std::nullopt);
        return;
    }
    if (step == Step::EnteringFolder) {
        // The upload changes directories itself (and falls back to the full path), as it would anyway.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't enter folder: ") + response.Message());
        storeFile();
        return;
    }
    if (step == Step::CreatingFolder && (code == 550 || code == 250 || code == 521)) {
        const QString remote = remoteFolderOf(m_currentDirectory);
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Directory already exists at: ") + remote);
        // It was there already (or the server will not make it: its listing or first upload tells).
        if (doPublishAllFiles || m_stopRequested) {
            AddFiles(m_currentDirectory);
            send(QStringLiteral("Directory already exists"), remote);
            GetNextItem();
        } else {
            m_step = Step::Listing;
            ListFiles(remote, true);
            send(QStringLiteral("Directory already exists"), remote);
        }
        return;
    }
    if (step == Step::CheckingSize) {
        // No SIZE here: the part's listing line tells its size.
        const qsizetype slash = m_partPath.lastIndexOf(u'/');
        m_step = Step::ListingPart;
        ListFiles(slash > 0 ? m_partPath.left(slash) : QStringLiteral("/"), true);
        return;
    }
    if (step == Step::ListingPart) {
        checkedPart(-1);
        return;
    }
    if (step == Step::Renaming && code == 550) {
        // Many servers will not rename over an existing file: the live copy is renamed aside, the new one
        // in, then the old one deleted; so a page is on the server at every moment but one round trip, and
        // a session cut in it leaves both copies whole, named in the account's list for the next login to
        // put back.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't rename over the file: ") + response.Message());
        if (m_sender)
            m_sender->AsidePending(m_asidePath);
        m_step = Step::MovingAside;
        m_asideOnServer = true;
        Rename(m_filePath, m_asidePath);
        return;
    }
    if (step == Step::RenamingIn) {
        // The live copy is aside and the new one is not in: the old one goes back before the walk stops.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't rename the new copy in: ") + response.Message());
        m_refusal = refusalText(step, response);
        m_step = Step::RestoringAside;
        Rename(m_asidePath, m_filePath);
        return;
    }
    if (step == Step::RestoringAside) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't put the live copy back: ") + response.Message());
        stop(m_refusal.first, (m_refusal.second + u' ' + MissingPageText(m_filePath)).trimmed());
        return;
    }
    if (step == Step::DeletingAside) {
        // A 5xx: gone already, or kept from this account for good. Else the next login deletes it.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't delete the replaced copy: ") + response.Message());
        m_asideOnServer = false;
        if (code >= 500 && m_sender)
            m_sender->PartSettled(m_asidePath);
        fileDone();
        return;
    }
    if (step == Step::MovingAside && code == 550) {
        // The live copy stays as it was.
        m_asideOnServer = false;
        if (m_sender)
            m_sender->PartSettled(m_asidePath);
        // The server renames nothing: the rest of the run goes up under the real names.
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't rename file: ") + response.Message());
        send(QStringLiteral("Renames refused"),
             QStringLiteral("the server refuses renames (") + response.Message().trimmed()
                 + QStringLiteral("): the rest of this run uploads under the real names"));
        m_step = Step::DeletingPart;
        Delete(m_partPath, false);
        return;
    }
    if (step == Step::DeletingPart) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't delete part file: ") + response.Message());
        DeleteSuccess(m_partPath, false);
        return;
    }
    RuntimeExceptionPlus::DebugLog(QStringLiteral("UploadQueue.ProtocolError Error: ") + response.Message());
    StoreEnded(response);
    if (step == Step::MovingAside) {
        // Refused: the live copy stays where it is.
        m_asideOnServer = false;
        if (m_sender)
            m_sender->PartSettled(m_asidePath);
    }
    if (m_stopRequested) {
        // The store the owner dropped for the Stop (or a failure on the way out): no box, the part goes.
        endEarly();
        if (m_step == Step::None)
            GetNextItem();
        return;
    }
    const auto [message, explanation] = refusalText(step, response);
    stop(message, explanation);
}

QString UploadQueue::MissingPageText(const QString &page)
{
    return QStringLiteral("The page %1 is missing on the server until the next publish to this account puts it back.").arg(page);
}

QString UploadQueue::PageMissing() const
{
    return m_step == Step::MovingAside || m_step == Step::RenamingIn || m_step == Step::RestoringAside ? m_filePath : QString();
}

void UploadQueue::StoreEnded(const FTPResponse &reply)
{
    const int code = reply.Code();
    if (m_step == Step::StoringPart && code >= 400 && code != 425 && m_sender && !m_sender->StoreAnnounced())
        m_partOnServer = false;
}

QString UploadQueue::StepUnderWay() const
{
    const qsizetype slash = m_filePath.lastIndexOf(u'/');
    const QString fileFolder = slash > 0 ? m_filePath.left(slash) : QStringLiteral("/");
    const QString fileName = FTPModule::Quote(m_filePath.mid(slash + 1));
    switch (m_step) {
    case Step::CreatingFolder:
        return QStringLiteral("creating the folder %1").arg(remoteFolderOf(m_currentDirectory));
    case Step::Listing:
        return QStringLiteral("listing the folder %1").arg(remoteFolderOf(m_currentDirectory));
    case Step::Relisting:
        return QStringLiteral("listing the folder %1").arg(m_relisting);
    case Step::EnteringFolder:
        return QStringLiteral("entering the folder %1").arg(fileFolder);
    case Step::StoringPart:
    case Step::StoringDirect:
        return QStringLiteral("storing %1 in the folder %2").arg(fileName, fileFolder);
    case Step::CheckingSize:
    case Step::ListingPart:
        return QStringLiteral("checking the size of the uploaded copy of %1 in the folder %2").arg(fileName, fileFolder);
    case Step::Renaming:
    case Step::MovingAside:
    case Step::RenamingIn:
    case Step::RestoringAside:
        return QStringLiteral("putting the uploaded copy of %1 in place in the folder %2").arg(fileName, fileFolder);
    case Step::DeletingAside:
        return QStringLiteral("deleting the replaced copy of %1 in the folder %2").arg(fileName, fileFolder);
    case Step::CheckingTime:
    case Step::RecordingTime:
        return QStringLiteral("asking the server's time of %1 in the folder %2").arg(fileName, fileFolder);
    case Step::DeletingPart:
    case Step::DeletingLeftPart:
        return QStringLiteral("deleting the temporary file %1").arg(m_partPath);
    case Step::None:
        break;
    }
    return {};
}

std::pair<QString, QString> UploadQueue::refusalText(Step step, const FTPResponse &response) const
{
    // The server's own words, with their code when they have one (a web host asked about it needs it).
    const QString reply = (response.Code() != 0 ? response.Text() : response.Message()).trimmed();
    const qsizetype slash = m_filePath.lastIndexOf(u'/');
    const QString fileFolder = slash > 0 ? m_filePath.left(slash) : QStringLiteral("/");
    const QString fileName = m_filePath.mid(slash + 1);
    QString folder = remoteFolderOf(m_currentDirectory);
    QString message;
    switch (step) {
    case Step::CreatingFolder:
        message = QStringLiteral("The server refused to create the folder %1: %2").arg(folder, reply);
        break;
    case Step::Listing:
        // Code 0: the client's own bound (a listing larger than it holds), not the server's refusal.
        message = response.Code() == 0 ? QStringLiteral("The folder %1 could not be listed: %2").arg(folder, reply)
                                       : QStringLiteral("The server refused to list the folder %1: %2").arg(folder, reply);
        break;
    case Step::StoringPart:
    case Step::StoringDirect:
        folder = fileFolder;
        message = QStringLiteral("The server refused to store %1 in the folder %2: %3").arg(FTPModule::Quote(fileName), folder, reply);
        break;
    case Step::Renaming:
    case Step::MovingAside:
    case Step::RenamingIn:
        folder = fileFolder;
        message = QStringLiteral("The server refused to put the uploaded copy of %1 in place in the folder %2: %3")
                      .arg(FTPModule::Quote(fileName), folder, reply);
        break;
    default:
        message = QStringLiteral("The server refused a step of the publish in the folder %1: %2").arg(folder, reply);
        break;
    }
    // The codes servers answer a write the account may not make with, and a full disk or quota.
    const int code = response.Code();
    QString explanation;
    if (step == Step::Listing && code >= 500)
        explanation = QStringLiteral("The folder may not exist, or this account may not open it. Check the Directory Path.");
    else if (code == 550 || code == 553 || code == 532 || code == 450)
        explanation = QStringLiteral("This account may not write into %1. Check the Directory Path, or ask your web host which folder "
                                     "this account publishes into.")
                          .arg(folder);
    else if (code == 452 || code == 552)
        explanation = QStringLiteral("The server has no room left for it: its disk or the account's quota is full.");
    return {message, explanation};
}

void UploadQueue::FileComplete(const QString &, const QString &, const QByteArray &, bool, bool, bool, bool)
{
    RuntimeExceptionPlus::DebugLog(QStringLiteral("Uploaded: ") + m_file.Name());
    if (m_step == Step::StoringPart) {
        // A 226 does not prove the server has every byte: its size of the part does.
        m_step = Step::CheckingSize;
        SendCommand(std::make_shared<FTPCommand>(QStringLiteral("SIZE"), m_partPath));
        return;
    }
    fileDone();
}

void UploadQueue::CustomSuccess(const std::shared_ptr<FTPCommand> &, const FTPResponse &response)
{
    if (m_step == Step::CheckingTime || m_step == Step::RecordingTime) {
        const std::optional<qint64> seconds
            = response.Code() == 213 ? PublishRules::ParseModifyTime(response.Message()) : std::nullopt;
        if (m_step == Step::RecordingTime) {
            fileRecorded(seconds);
        } else if (seconds && seconds == m_recordedSeconds) {
            if (m_sender && m_listed)
                m_sender->ServerTimeConfirmed({m_listed, *seconds, m_timeAskedMs, QDateTime::currentMSecsSinceEpoch()});
            ++m_skippedFiles;
            send(QStringLiteral("Skipping file..."), m_listed ? m_listed->Path() : m_filePath, m_file.Length());
            GetNextItem();
        } else {
            beginFile();
        }
        return;
    }
    if (m_step != Step::CheckingSize)
        return;
    bool ok = false;
    const qint64 size = response.Message().trimmed().toLongLong(&ok);
    if (response.Code() == 213 && ok && size >= 0) {
        checkedPart(size);
        return;
    }
    ProtocolError(response);
}

void UploadQueue::checkedPart(qint64 size)
{
    // The file read, as it is now (it may have grown while it went up).
    struct stat info {};
    const qint64 local = m_source && ::fstat(m_source->get(), &info) == 0 ? static_cast<qint64>(info.st_size) : m_fileSize;
    if (size >= 0 && size != local) {
        stop(QStringLiteral("The server holds %1 of the %2 bytes of %3: the upload was cut short.").arg(size).arg(local).arg(m_filePath),
             QStringLiteral("The published copy was left as it was. Publish again to send the file whole."));
        return;
    }
    if (size < 0)
        RuntimeExceptionPlus::DebugLog(QStringLiteral("No size of the uploaded part: ") + m_partPath);
    m_step = Step::Renaming;
    Rename(m_partPath, m_filePath);
}

void UploadQueue::RenameSuccess(const QString &, const QString &)
{
    if (m_step == Step::MovingAside) {
        m_step = Step::RenamingIn;
        Rename(m_partPath, m_filePath);
        return;
    }
    if (m_step == Step::RestoringAside) {
        // The live copy is back as it was; the walk stops with the refusal of the new one.
        m_asideOnServer = false;
        if (m_sender)
            m_sender->PartSettled(m_asidePath);
        stop(m_refusal.first, m_refusal.second);
        return;
    }
    m_partOnServer = false;
    if (m_sender)
        m_sender->PartSettled(m_partPath);
    if (m_step == Step::RenamingIn) {
        m_step = Step::DeletingAside;
        Delete(m_asidePath, false);
        return;
    }
    fileDone();
}

void UploadQueue::DeleteSuccess(const QString &, bool)
{
    if (m_step == Step::DeletingLeftPart) {
        if (m_sender)
            m_sender->PartSettled(m_partPath);
        leftPartGone();
        return;
    }
    if (m_step == Step::DeletingAside) {
        m_asideOnServer = false;
        if (m_sender)
            m_sender->PartSettled(m_asidePath);
        fileDone();
        return;
    }
    m_partOnServer = false;
    if (m_sender)
        m_sender->PartSettled(m_partPath);
    const QString name = m_filePath.mid(m_filePath.lastIndexOf(u'/') + 1);
    if (name.startsWith(u' ')) {
        // Never stored directly (it would land on "_name"): the file stays unpublished this run.
        send(QStringLiteral("Can't rename file"), m_filePath);
        GetNextItem();
        return;
    }
    m_direct = true;
    if (m_stopRequested) {
        GetNextItem();
        return;
    }
    m_step = Step::StoringDirect;
    upload(m_filePath);
}

void UploadQueue::fileDone()
{
    m_source.reset();
    // With the server's clock unknown the listing's dates are moved by the unknown offset, and the skip rule
    // keeps nothing: every file needs the record.
    const bool clockUnknown = TimeOffsetInSeconds == FTPGMTOffset::kUnknown * 60 * 60;
    const bool recent = m_fileModifiedNs > QDateTime::currentMSecsSinceEpoch() * 1000000 - kRecentNs;
    // Asked at once, so that another upload soon after is not taken for this one.
    if (m_sender && m_sender->KeepsRecord() && (recent || clockUnknown)) {
        m_step = Step::RecordingTime;
        SendCommand(modifyTime(m_filePath));
        return;
    }
    fileRecorded(std::nullopt);
}

void UploadQueue::fileRecorded(std::optional<qint64> serverSeconds)
{
    const qsizetype slash = m_filePath.lastIndexOf(u'/');
    m_sent[slash > 0 ? m_filePath.left(slash) : QStringLiteral("/")].push_back(
        {m_file, m_filePath.mid(slash + 1), m_fileSize, m_fileModifiedNs, m_fileChangedNs, serverSeconds,
         serverSeconds ? QDateTime::currentMSecsSinceEpoch() : 0});
    ++m_sentFiles;
    send(QStringLiteral("File uploaded"), m_filePath);
    GetNextItem();
}

#include "DownloadQueue.h"

#include <analysis/mAnalyze.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <ftp/FTPListing.h>
#include <ftp/FTPModule.h>
#include <ftp/FTPResponse.h>
#include <ftp/ListAction.h>
#include <ftp/LocalFolder.h>
#include <ftp/ManagementActions.h>
#include <ftp/TransferActions.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>

#include <fcntl.h>
#include <sys/stat.h>

bool DownloadQueue::DownloadItems(const QString &remotePath, const QString &localFolder)
{
    m_majorError = false;
    m_rootFailed = false;
    m_remotePath = remotePath;
    if (!m_remotePath.startsWith(u'/'))
        m_remotePath.prepend(u'/');
    if (!m_remotePath.endsWith(u'/'))
        m_remotePath.append(u'/');
    m_root = QDir::cleanPath(localFolder);
    m_rootFolder.reset();
    m_unstamped.clear();
    m_clockAsked = m_clockKnown = false;
    m_clockOffset = 0;
    if (m_root.isEmpty() || !QDir().mkpath(m_root) || !QFileInfo(m_root).isDir())
        return false;
    // Every level below is opened from this descriptor: the root is the one path taken as given.
    m_rootFolder = LocalFolder::Open(m_root);
    if (!m_rootFolder)
        return false;
    myItems.append(remotePath);
    queueListing(remotePath, {}, true);
    return true;
}

void DownloadQueue::queueListing(const QString &remotePath, const QStringList &folder, bool root)
{
    m_queuedFolders.insert(remotePath);
    auto list = std::make_shared<ListAction>(remotePath, true);
    m_pending[list.get()] = Pending{true, root, false, folder, folder.join(u'/'), false, QString(), QDateTime()};
    Perform(std::static_pointer_cast<FTPAction>(list));
}

bool DownloadQueue::ActionCompleted(FTPStatus &status, const std::shared_ptr<FTPAction> &finished,
                                    std::shared_ptr<FTPAction> &next)
{
    // The queue raises the finished action's events from inside this call: they read what it stood for.
    m_finished = finished.get();
    const bool more = FTPQueue::ActionCompleted(status, finished, next);
    if (finished)
        m_pending.erase(finished.get());
    m_finished = nullptr;
    return more;
}

std::shared_ptr<LocalFolder> DownloadQueue::makeFolder(const QStringList &components, QString *error) const
{
    return LocalFolder::Walk(m_rootFolder, components, error);
}

void DownloadQueue::ListReceived(const std::shared_ptr<FTPListing> &listing, bool)
{
    const auto found = m_pending.find(m_finished);
    if (!listing || found == m_pending.end() || !found->second.listing)
        return;
    const QStringList folder = found->second.folder;
    // A folder the server names as one listed already (a link to a parent, two names for one folder) is
    // not walked again.
    const QString listed = listing->Path();
    if (!listed.isEmpty()) {
        if (m_listedFolders.contains(listed)) {
            send(QString(MessageNames::kUpdateFTP), QStringLiteral("Folder listed already: ") + FTPModule::LogEscaped(listed));
            return;
        }
        m_listedFolders.insert(listed);
    }
    bool inFolder = false;
    QSet<QString> files;
    std::shared_ptr<LocalFolder> directory;
    for (int i = 0; i < listing->Count(); ++i) {
        const std::shared_ptr<FTPListItem> entry = listing->Item(i);
        const QString name = entry->Name();
        if (name == u"." || name == u"..")
            continue;
        if (entry->IsLink()) {
            send(QString(MessageNames::kUpdateFTP), QStringLiteral("Link left out: ") + FTPModule::LogEscaped(entry->Path()));
            continue;
        }
        if (!entry->IsFile() && !entry->IsDirectory())
            continue; // devices, sockets and pipes are not a site's files
        const QString relative = (folder.isEmpty() ? QString() : folder.join(u'/') + u'/') + name;
        if (!entry->IsSafeName()) {
            leftOut(relative, QStringLiteral("a name that is not written"));
            continue;
        }
        QString local = name;
        local.replace(u':', u'-');
        if (entry->IsDirectory()) {
            if (!m_queuedFolders.contains(entry->Path()))
                queueListing(entry->Path(), QStringList(folder) << local, false);
            continue;
        }
        if (onlyWebPageFiles && !mAnalyze::checkIfCouldBeHTMLFile(name)) {
            send(QString(MessageNames::kUpdateFTP), QStringLiteral("File excluded by filter: ") + FTPModule::LogEscaped(name));
            continue;
        }
        if (!directory)
            directory = makeFolder(folder);
        if (!directory) {
            leftOut(relative, QStringLiteral("its local folder is a symbolic link or cannot be made"));
            continue;
        }
        const QString file = directory->FilePath(local);
        struct stat target {};
        if (::fstatat(directory->Descriptor(), QFile::encodeName(local).constData(), &target, AT_SYMLINK_NOFOLLOW) == 0
            && (S_ISLNK(target.st_mode) || S_ISDIR(target.st_mode))) {
            leftOut(relative, QStringLiteral("a symbolic link or a folder has its local name"));
            continue;
        }
        files.insert(local);
        if (!m_clockAsked)
            askClock(entry);
        // The folder's files go after one CWD into it: a download outside the current folder would change
        // there and back, two round trips a file.
        if (!inFolder && !listed.isEmpty()) {
            inFolder = true;
            auto change = std::make_shared<DirectoryAction>(listed);
            m_pending[change.get()] = Pending{false, false, true, folder, folder.join(u'/'), false, QString(), QDateTime()};
            Perform(std::static_pointer_cast<FTPAction>(change));
        }
        // Binary: the local copy is the server's bytes. A listed size is checked against what came; a
        // listed 0 may be a size the server does not know, so the file is fetched all the same.
        auto download = std::make_shared<DownloadAction>(entry->Path(), file, true, false, false, 0);
        // Its folder is opened again from the root when the download starts, and held until it ends.
        download->SetLocalFolder([this, folder](QString *error) { return makeFolder(folder, error); }, local);
        if (entry->Size() > 0)
            download->SetExpectedSize(static_cast<qint64>(entry->Size()));
        m_pending[download.get()] = Pending{false, false, false, folder, relative, false, local, entry->LastModified()};
        Perform(std::static_pointer_cast<FTPAction>(download));
    }
    // What a killed run left beside these files goes before they are fetched again; nothing else is touched.
    if (directory && !files.isEmpty()) {
        const int removed = directory->RemoveLeftovers(files);
        if (removed > 0)
            send(QString(MessageNames::kUpdateFTP),
                 QStringLiteral("Removed %1 temporary files of an earlier download in ").arg(removed)
                     + FTPModule::LogEscaped(directory->Path()));
    }
}

void DownloadQueue::askClock(const std::shared_ptr<FTPListItem> &entry)
{
    // A date listed with its time of day (ls shows one for the last six months) compared with MDTM's
    // gives the offset in whole hours; an older date is listed to the day only.
    const QDateTime listed = entry->LastModified();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    if (!listed.isValid() || listed < now.addDays(-150) || listed > now.addDays(2))
        return;
    m_clockAsked = true;
    auto command = std::make_shared<FTPCommand>(QStringLiteral("MDTM"), entry->Path());
    auto ask = std::make_shared<RawAction>(command, QString(), QString());
    Pending pending;
    pending.clock = true;
    pending.listed = listed;
    m_pending[ask.get()] = pending;
    Perform(std::static_pointer_cast<FTPAction>(ask));
}

void DownloadQueue::CustomSuccess(const std::shared_ptr<FTPCommand> &, const FTPResponse &reply)
{
    const auto found = m_pending.find(m_finished);
    if (found == m_pending.end() || !found->second.clock)
        return;
    // "213 YYYYMMDDhhmmss[.sss]", in UTC.
    QDateTime exact = QDateTime::fromString(reply.Message().trimmed().left(14), QStringLiteral("yyyyMMddHHmmss"));
    if (reply.Code() == 213 && exact.isValid()) {
        exact = QDateTime(exact.date(), exact.time(), QTimeZone::utc());
        const qint64 hours = qRound64(double(found->second.listed.secsTo(exact)) / 3600.0);
        m_clockOffset = hours * 3600;
        send(QString(MessageNames::kUpdateFTP), QStringLiteral("Server clock offset: %1 h").arg(hours));
    }
    m_clockKnown = true;
    for (const Arrived &file : std::exchange(m_unstamped, {}))
        stamp(file);
}

void DownloadQueue::stamp(const Arrived &file) const
{
    if (!file.listed.isValid())
        return;
    const std::shared_ptr<LocalFolder> folder = makeFolder(file.folder);
    if (!folder)
        return;
    const struct timespec times[2] = {{0, UTIME_NOW}, {static_cast<time_t>(file.listed.toSecsSinceEpoch() + m_clockOffset), 0}};
    ::utimensat(folder->Descriptor(), QFile::encodeName(file.name).constData(), times, AT_SYMLINK_NOFOLLOW);
}

void DownloadQueue::FileComplete(const QString &, const QString &, const QByteArray &, bool, bool, bool, bool)
{
    ++m_downloaded;
    const auto found = m_pending.find(m_finished);
    if (found != m_pending.end() && !found->second.name.isEmpty()) {
        const Arrived file{found->second.folder, found->second.name, found->second.listed};
        if (m_clockAsked && !m_clockKnown)
            m_unstamped.append(file);
        else
            stamp(file);
    }
    send(QString(MessageNames::kResetProgress), QString());
}

void DownloadQueue::ProtocolError(const FTPResponse &reply)
{
    const auto found = m_pending.find(m_finished);
    if (found != m_pending.end() && found->second.clock) {
        // No MDTM: the listing's dates stand as they are.
        m_clockKnown = true;
        for (const Arrived &file : std::exchange(m_unstamped, {}))
            stamp(file);
        return;
    }
    if (found != m_pending.end() && found->second.directory) {
        // Not a loss: each download that follows changes into its folder itself.
        send(QString(MessageNames::kUpdateFTP), FTPModule::LogEscaped(reply.Message()));
        return;
    }
    QString what;
    if (found != m_pending.end()) {
        what = found->second.relative;
        if (found->second.listing) {
            ++m_failedListings;
            m_rootFailed = m_rootFailed || found->second.root;
        } else {
            ++m_failedFiles;
        }
    } else {
        ++m_failedFiles;
    }
    m_majorError = true;
    // Names and replies come from the server: escaped, they cannot break or forge a transcript line.
    const QString message = FTPModule::LogEscaped(reply.Message());
    const QString text = what.isEmpty() ? message : FTPModule::LogEscaped(what) + QStringLiteral(": ") + message;
    send(QString(reply.Code() == 550 ? MessageNames::kProtocolError : MessageNames::kUpdateFTP), text);
}

void DownloadQueue::leftOut(const QString &what, const QString &why)
{
    ++m_failedFiles;
    m_majorError = true;
    send(QString(MessageNames::kUpdateFTP), QStringLiteral("Not downloaded: ") + FTPModule::LogEscaped(what) + QStringLiteral(" (") + why + u')');
}

void DownloadQueue::send(const QString &name, const QString &value)
{
    if (m != nullptr)
        m->SendMessage(name, value);
}

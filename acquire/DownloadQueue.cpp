#include "DownloadQueue.h"

#include <analysis/mAnalyze.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <ftp/FTPListing.h>
#include <ftp/FTPModule.h>
#include <ftp/ListAction.h>
#include <ftp/ManagementActions.h>
#include <ftp/TransferActions.h>

#include <QDir>
#include <QFileInfo>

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
    if (m_root.isEmpty() || !QDir().mkpath(m_root) || !QFileInfo(m_root).isDir())
        return false;
    myItems.append(remotePath);
    queueListing(remotePath, {}, true);
    return true;
}

void DownloadQueue::queueListing(const QString &remotePath, const QStringList &folder, bool root)
{
    m_queuedFolders.insert(remotePath);
    auto list = std::make_shared<ListAction>(remotePath, true);
    m_pending[list.get()] = Pending{true, root, false, folder, folder.join(u'/')};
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

QString DownloadQueue::makeFolder(const QStringList &components) const
{
    QString path = m_root;
    for (const QString &component : components) {
        path += u'/' + component;
        const QFileInfo info(path);
        if (info.isSymLink())
            return {};
        if (info.exists()) {
            if (!info.isDir())
                return {};
            continue;
        }
        if (!QDir().mkdir(path) || QFileInfo(path).isSymLink())
            return {};
    }
    return path;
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
        const QString directory = makeFolder(folder);
        if (directory.isEmpty()) {
            leftOut(relative, QStringLiteral("its local folder is a symbolic link or cannot be made"));
            continue;
        }
        const QString file = directory + u'/' + local;
        const QFileInfo target(file);
        if (target.isSymLink() || target.isDir()) {
            leftOut(relative, QStringLiteral("a symbolic link or a folder has its local name"));
            continue;
        }
        // The folder's files go after one CWD into it: a download outside the current folder would change
        // there and back, two round trips a file.
        if (!inFolder && !listed.isEmpty()) {
            inFolder = true;
            auto change = std::make_shared<DirectoryAction>(listed);
            m_pending[change.get()] = Pending{false, false, true, folder, folder.join(u'/')};
            Perform(std::static_pointer_cast<FTPAction>(change));
        }
        // Binary: the local copy is the server's bytes. A listed size is checked against what came; a
        // listed 0 may be a size the server does not know, so the file is fetched all the same.
        auto download = std::make_shared<DownloadAction>(entry->Path(), file, true, false, false, 0);
        if (entry->Size() > 0)
            download->SetExpectedSize(static_cast<qint64>(entry->Size()));
        m_pending[download.get()] = Pending{false, false, false, folder, relative};
        Perform(std::static_pointer_cast<FTPAction>(download));
    }
}

void DownloadQueue::FileComplete(const QString &, const QString &, const QByteArray &, bool, bool, bool, bool)
{
    ++m_downloaded;
    send(QString(MessageNames::kResetProgress), QString());
}

void DownloadQueue::ProtocolError(const FTPResponse &reply)
{
    const auto found = m_pending.find(m_finished);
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

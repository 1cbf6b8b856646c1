#pragma once

#include <ftp/FTPQueue.h>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_map>

class FTPListItem;
class LocalFolder;
class messenger;

// Mirrors a remote folder tree into a local folder, for a new project made from an FTP account. It is a
// queue on a logged-in FTPSocket: DownloadItems queues the root's listing (hidden entries included), and
// each listing queues its sub-folders' listings and its files' downloads behind what waits, so the tree
// is walked level by level. It reports to `m` ("Update_FTP" texts, "reset_progress" after each file,
// "Protocol_Error" for a 550).
//
// What the server names never leads outside the local folder: names that are empty, ".", "..", or hold
// "/", "\", NUL or control characters are left out (and counted), ":" becomes "-" locally, and nothing is
// written through a symbolic link below the local folder. Remote links are neither fetched nor followed,
// and a folder is listed once, so a loop ends. Files go in binary and are fetched whatever size the
// listing gives (a listed 0 may be a size the server does not know). Every failed listing or file counts:
// HasMajorError() is true after any of them, and RootFailed() when the remote folder itself could not be
// listed (nothing was mirrored).
//
// Local folders are opened level by level from the descriptor of the local root, never following a link,
// and each file is written and renamed inside its folder's descriptor. Temporary copies a killed run left
// beside a listed file (".<name>.XXXXXX.part") are removed when its folder is listed again. Each file
// keeps the remote modification time: the listing's date moved by the server clock's offset, which one
// MDTM (UTC) of a recently listed file tells (none: no offset), so a publish after the mirror finds the
// files unchanged.
class DownloadQueue : public FTPQueue
{
public:
    DownloadQueue() = default;

    messenger *m = nullptr;
    bool onlyWebPageFiles = false;
    // The remote folders given to DownloadItems, as given.
    QStringList myItems;

    // Prepares the run: the remote folder (as typed; empty lists the login folder) into the local folder,
    // which is made here. False when the local folder cannot be made (nothing is queued then).
    bool DownloadItems(const QString &remotePath, const QString &localFolder);

    bool HasMajorError() const { return m_majorError; }
    bool RootFailed() const { return m_rootFailed; }
    int FailedFiles() const { return m_failedFiles; }
    int FailedListings() const { return m_failedListings; }
    int FilesDownloaded() const { return m_downloaded; }
    QString myRemotePath() const { return m_remotePath; }
    QString LocalRoot() const { return m_root; }

protected:
    bool ActionCompleted(FTPStatus &status, const std::shared_ptr<FTPAction> &finished,
                         std::shared_ptr<FTPAction> &next) override;
    void ListReceived(const std::shared_ptr<FTPListing> &listing, bool allFiles) override;
    void FileComplete(const QString &remotePath, const QString &localFile, const QByteArray &data, bool customMode,
                      bool isText, bool upload, bool resumed) override;
    void ProtocolError(const FTPResponse &reply) override;
    void CustomSuccess(const std::shared_ptr<FTPCommand> &command, const FTPResponse &reply) override;

private:
    // What a queued action stands for: a folder listing (the local folder its entries go into, as path
    // components below the root) or a file (its local path relative to the root).
    struct Pending {
        bool listing = false;
        bool root = false;
        bool directory = false; // a change into a listed folder before its files
        QStringList folder;
        QString relative;
        bool clock = false;     // the MDTM that tells the server clock's offset
        QString name;           // a file's local name in `folder`, and its listed date
        QDateTime listed;
    };
    struct Arrived {
        QStringList folder;
        QString name;
        QDateTime listed;
    };
    void queueListing(const QString &remotePath, const QStringList &folder, bool root);
    // The local folder for the components, opened (and made) one level at a time below the root from
    // its parent's descriptor; null (and `error` set) when a level is a symbolic link or not a folder, or
    // cannot be made. Opened afresh for each use: a queue of thousands of folders holds no descriptors.
    std::shared_ptr<LocalFolder> makeFolder(const QStringList &components, QString *error = nullptr) const;
    void askClock(const std::shared_ptr<FTPListItem> &entry);
    void stamp(const Arrived &file) const;
    void leftOut(const QString &what, const QString &why);
    void send(const QString &name, const QString &value);

    QString m_remotePath;
    QString m_root;
    std::shared_ptr<LocalFolder> m_rootFolder; // every level below is opened from it
    // The server clock's offset to the listing's dates, once MDTM told it; files that came before wait.
    bool m_clockAsked = false;
    bool m_clockKnown = false;
    qint64 m_clockOffset = 0;
    QList<Arrived> m_unstamped;
    std::unordered_map<const FTPAction *, Pending> m_pending;
    const FTPAction *m_finished = nullptr; // the action whose events are being raised
    QSet<QString> m_queuedFolders;          // remote folders whose listing was queued
    QSet<QString> m_listedFolders;          // folders as the server named them when listed
    bool m_majorError = false;
    bool m_rootFailed = false;
    int m_failedFiles = 0;
    int m_failedListings = 0;
    int m_downloaded = 0;
};

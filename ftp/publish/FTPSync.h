#pragma once

// One publishing run on a control connection: login, a listing that proves the remote folder can be
// entered, the clock-offset measurement, then the upload queue. Everything the run meets becomes one of
// eight plain signals for the owner; the upload queue reports through SendMessage. Whatever ends the
// session (a 421, a lost connection, a time-out, the publishing folder refused) ends the run at once,
// with runDisconnected and the failure in words (Failure).

#include "UploadQueue.h"

#include <ftp/FTPSocket.h>

#include <QStringList>
#include <QTimer>

#include <functional>
#include <memory>

class FTPGMTOffset;
class PartCleanup;

class FTPSync : public FTPSocket, public MessageSender
{
    Q_OBJECT
public:
    using PreventPublishFile = std::function<bool(const platform::FolderItem &file, const FTPListItem &remote)>;
    using RecordedTime = std::function<std::optional<RecordedCopy>(const platform::FolderItem &file, const FTPListItem &remote)>;

    explicit FTPSync(QObject *parent = nullptr);
    ~FTPSync() override;

    void SyncFolders(const QString &remotePath, const platform::FolderItem &localFolder, const QString &host, const QString &user,
                     const QString &password, bool secure, int port);
    bool SendMessage(const QString &name, const PublishValue &value, const PublishValue &extra) override;
    void FilePublished(const PublishedFile &file) override;
    std::optional<RecordedCopy> RecordedServerTime(const platform::FolderItem &file, const FTPListItem &remote) override;
    void ServerTimeConfirmed(const ConfirmedCopy &copy) override;
    qsizetype PartPending(const QStringList &paths) override;
    void PartSettled(const QString &path) override;
    void AsidePending(const QString &path) override;
    bool KeepsRecord() const override { return static_cast<bool>(m_published); }
    bool StoreAnnounced() const override { return TransferAnnounced(); }
    bool IsWorking() const { return m_working; }
    // From SyncFolders until the run ends: done, a refused login, or the session's end (runDisconnected).
    bool IsRunning() const { return m_running; }
    // What ended the session, in words with the server's reply ("The server closed the session while
    // storing "a.html" in the folder /www: 421 Timeout."); empty unless runDisconnected ended the run.
    const QString &Failure() const { return m_failure; }
    // Ends the run as the publishing window's Stop does, and done(false) follows (Stopped() true): a store
    // of a temporary file under way is dropped (its data connection reset) and the file deleted, a file
    // already whole on the server is renamed into place, a store under a real name (a server that renames
    // nothing) runs to its end, nothing further is walked; the clock probe and the deletion of files left
    // by an earlier run finish first; then the session ends (QUIT). Past kStopGraceMs the session is closed
    // whatever is owed (but for a store under a real name, which only the step time-out ends): a temporary
    // file still on the server is then deleted in a new session at once, and kept in LeftParts for the
    // next login to the account when that fails too.
    void Stop();
    bool Stopped() const { return m_stopping; }
    static constexpr int kStopGraceMs = 10000;
    // The temporary files this run had to leave on the server (the next login to the account deletes them).
    const QStringList &LeftOnServer() const { return m_left; }
    // The page whose real name the session's end left missing on the server (its live copy renamed aside,
    // the new one not yet in); the next login to the account puts it back. Empty when none.
    const QString &PageMissing() const { return m_missing; }
    void SetIsWorking(bool working) { m_working = working; }
    // The owner's answer to "may this file be left out"; none: every namesake is uploaded.
    void SetPreventPublishFile(PreventPublishFile rule) { m_prevent = std::move(rule); }
    // Told of each file the run sent, with the server's listing of it just after (for a PublishRecord).
    void SetFilePublished(std::function<void(const PublishedFile &)> told) { m_published = std::move(told); }
    // The record's answer for a file the skip rule sends: the server time (MDTM) at which it stays, or that
    // its listing entry vouches for it.
    void SetRecordedTime(RecordedTime rule) { m_recorded = std::move(rule); }
    // Told of each recorded copy that MDTM still gave its time to (for the PublishRecord).
    void SetServerTimeConfirmed(std::function<void(const ConfirmedCopy &)> told) { m_confirmed = std::move(told); }

    QString remotePath;
    platform::FolderItem LocalFolder;
    bool doPublishAllFiles = false;
    int GMTOffset() const { return m_gmtOffset; }
    // The run's upload queue (null before the upload phase).
    const UploadQueue *Queue() const { return m_uploads.get(); }

signals:
    void updateStatus(const QString &status);
    // The run's upload queue has ended (or could not start: the site folder gone), or a Stop ended the run
    // in any phase; finished: its walk reached the end.
    void done(bool finished);
    void updateProgress(qint64 bytes);
    // The bytes of the file being stored that have gone, of its size.
    void fileProgress(qint64 sent, qint64 size);
    void publishLoginFailed();
    void publishLoggedIn();
    // The session ended under the run (a 421, a time-out, a lost connection, the publishing folder refused):
    // the run is over, Failure says why.
    void runDisconnected();

private:
    void onLoggedIn();
    void onQueueCompleted(FTPQueue *queue);
    // The stop's grace is over: see Stop.
    void graceOver();
    // The session ends with the upload's temporary file (if any) on the server: kept for the next login.
    void keepPartLeft();
    // A session opened only to delete what a stop left ended, whatever its outcome: the run ends.
    bool endCleanupSession();
    // The session failed: the run ends now, told in `what`.
    void sessionEnded(const QString &what);
    // The step under way, in words ("storing "a.html" in the folder /www"); empty between steps.
    QString stepText() const;
    // What failed with the session, in words (the step under way and the server's reply).
    QString lostText(const FTPResponse &response) const;
    // The run is over: the parts renamed or deleted, and those told pending that never went up, are
    // forgotten (not those it had to leave).
    void settleParts();
    // The run is over: running no more, then done.
    void finish(bool finished);
    void endStopped();

    int m_gmtOffset = -5000;
    bool m_isPublishing = false;
    bool m_working = false;
    bool m_listing = false;
    bool m_running = false;
    bool m_stopping = false;
    QTimer m_stopGrace;
    bool m_cleanupSession = false; // the session was opened after the stop's grace, only to delete the part left
    QString m_host;                // the account, as the run dialled it (LeftParts' key)
    int m_port = 21;
    QString m_user;
    QStringList m_left;
    QStringList m_pending;         // the batch of parts last told pending, in the account's list
    QStringList m_settled;         // parts renamed or deleted, still in the account's list
    QString m_marker;              // the clock probe's marker, as the list keeps it
    QString m_failure;
    QString m_missing;
    std::shared_ptr<PartCleanup> m_cleanup; // deletes the parts an earlier session left, at login
    std::shared_ptr<FTPGMTOffset> m_offset;
    std::shared_ptr<UploadQueue> m_uploads;
    PreventPublishFile m_prevent;
    std::function<void(const PublishedFile &)> m_published;
    RecordedTime m_recorded;
    std::function<void(const ConfirmedCopy &)> m_confirmed;
};

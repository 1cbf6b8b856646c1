#pragma once

// One publishing run on a control connection: login, a listing that proves the remote folder can be
// entered, the clock-offset measurement, then the upload queue. Everything the run meets becomes one of
// seven plain signals for the owner; the upload queue reports through SendMessage.

#include "UploadQueue.h"

#include <ftp/FTPSocket.h>

#include <functional>
#include <memory>

class FTPGMTOffset;

class FTPSync : public FTPSocket, public MessageSender
{
    Q_OBJECT
public:
    using PreventPublishFile = std::function<bool(const platform::FolderItem &file, const FTPListItem &remote)>;
    using RecordedTime = std::function<std::optional<qint64>(const platform::FolderItem &file, const FTPListItem &remote)>;

    explicit FTPSync(QObject *parent = nullptr);
    ~FTPSync() override;

    void SyncFolders(const QString &remotePath, const platform::FolderItem &localFolder, const QString &host, const QString &user,
                     const QString &password, bool secure, int port);
    bool SendMessage(const QString &name, const PublishValue &value, const PublishValue &extra) override;
    void FilePublished(const PublishedFile &file) override;
    std::optional<qint64> RecordedServerTime(const platform::FolderItem &file, const FTPListItem &remote) override;
    bool KeepsRecord() const override { return static_cast<bool>(m_published); }
    bool IsWorking() const { return m_working; }
    void SetIsWorking(bool working) { m_working = working; }
    // The owner's answer to "may this file be left out"; none: every namesake is uploaded.
    void SetPreventPublishFile(PreventPublishFile rule) { m_prevent = std::move(rule); }
    // Told of each file the run sent, with the server's listing of it just after (for a PublishRecord).
    void SetFilePublished(std::function<void(const PublishedFile &)> told) { m_published = std::move(told); }
    // The record's answer for a file the skip rule sends: the server time (MDTM) at which it stays.
    void SetRecordedTime(RecordedTime rule) { m_recorded = std::move(rule); }

    QString remotePath;
    platform::FolderItem LocalFolder;
    bool doPublishAllFiles = false;
    int GMTOffset() const { return m_gmtOffset; }
    // The run's upload queue (null before the upload phase).
    const UploadQueue *Queue() const { return m_uploads.get(); }

signals:
    void updateStatus(const QString &status);
    // The run's upload queue has ended; finished: its walk reached the end.
    void done(bool finished);
    void updateProgress(qint64 bytes);
    void publishLoginFailed();
    void publishLoggedIn();
    // The run ended through a time-out or a socket error.
    void runDisconnected();

private:
    void onLoggedIn();
    void onQueueCompleted(FTPQueue *queue);

    int m_gmtOffset = -5000;
    bool m_isPublishing = false;
    bool m_working = false;
    bool m_listing = false;
    std::shared_ptr<FTPGMTOffset> m_offset;
    std::shared_ptr<UploadQueue> m_uploads;
    PreventPublishFile m_prevent;
    std::function<void(const PublishedFile &)> m_published;
    RecordedTime m_recorded;
};

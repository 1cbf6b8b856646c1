#pragma once

#include "FTPSequence.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class FTPCommand;
class FTPListing;

// An ordered list of actions and nested sequences, run one after the other. The next item is taken from
// the list before the finished one is handled, so a handler that appends (or clears) cannot stop the item
// already taken. Each finished standalone action raises the event its kind selects, on the queue itself
// (the hooks below, for subclasses); failures are collected in Errors and raised as ProtocolError, and the
// queue goes on. A nested queue raises its own events first; its failures reach every enclosing queue.
class FTPQueue : public FTPSequence
{
public:
    FTPQueue() { SetName(QStringLiteral("QUEUE")); }

    void Perform(std::shared_ptr<FTPAction> action);
    void Perform(std::shared_ptr<FTPSequence> sequence);
    int Count() const { return static_cast<int>(m_queue.size()); }
    std::shared_ptr<FTPObject> Item(int index) const { return m_queue.at(index); }
    bool HasQueue() const { return !m_queue.isEmpty(); }
    const QList<FTPResponse> &Errors() const { return m_errors; }
    bool HasErrors() const { return !m_errors.isEmpty(); }
    // Drops the waiting items and the collected replies; an action already taken still runs.
    void Clear();
    QString CurrentDirectory() const { return m_directory; }

    void DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText);
    void ResumeDownload(const QString &remotePath, const QString &localFile, bool customMode, bool isText);
    void ResumeDownload(const QString &remotePath, qint64 offset, bool customMode, bool isText);
    void ListFiles(const QString &path, bool allFiles);
    void ListFiles(bool allFiles) { ListFiles(QString(), allFiles); }
    void Rename(const QString &fromPath, const QString &toPath);
    void SendCommand(std::shared_ptr<FTPCommand> command, const QString &task = {}, const QString &message = {});
    void SendCommand(const QString &line, const QString &task = {}, const QString &message = {});
    void Delete(const QString &path, bool isDirectory);
    void DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText);
    void ChangeDirectory(const QString &path);
    void ChangeToParent();
    void CreateDirectory(const QString &path);
    void GetDirectory();
    void ChangePermissions(const QString &path, const QString &permissions);
    void UploadFile(const QString &localFile, const QString &remotePath, bool customMode, bool isText);
    void UploadFile(const QString &localFile, const QString &directory, const QString &path, bool customMode, bool isText);
    void UploadData(const QByteArray &data, const QString &remotePath, bool customMode, bool isText);
    void ResumeUpload(const QString &localFile, const QString &remotePath, bool customMode, bool isText);
    void ResumeUploadData(const QByteArray &data, const QString &remotePath, bool customMode, bool isText);
    void UploadFolder(const QString &localFolder, const QString &remotePath, bool customMode, bool isText);
    void UploadFolder(const QString &localFolder, const QString &directory, const QString &path, bool customMode, bool isText);

protected:
    // A problem that does not stop the queue (an entry it would not touch), kept with the failures.
    void AddError(const FTPResponse &reply) { m_errors.append(reply); }
    void Initialize() override;
    std::shared_ptr<FTPAction> StartSequence(FTPStatus &status) override;
    bool ActionCompleted(FTPStatus &status, const std::shared_ptr<FTPAction> &finished, std::shared_ptr<FTPAction> &next) override;

    // Events of the queue, for subclasses.
    virtual void InitializeQueue() {}
    virtual void OperationCompleted(FTPObject *) {}
    virtual void ListReceived(const std::shared_ptr<FTPListing> &, bool) {}
    virtual void RenameSuccess(const QString &, const QString &) {}
    virtual void GotDirectory(const QString &) {}
    virtual void ChangedDirectory(const QString &, bool) {}
    virtual void FileComplete(const QString &, const QString &, const QByteArray &, bool, bool, bool, bool) {}
    virtual void DirectoryComplete(const QString &, const QString &, bool, bool, bool) {}
    virtual void CustomSuccess(const std::shared_ptr<FTPCommand> &, const FTPResponse &) {}
    virtual void DeleteSuccess(const QString &, bool) {}
    virtual void ProtocolError(const FTPResponse &) {}
    virtual void DirectoryCreated(const QString &) {}
    virtual void QueueCompleted(FTPQueue *) {}
    virtual void PermissionsChanged(const QString &, const QString &) {}

private:
    std::shared_ptr<FTPAction> nextAction(FTPStatus &status, std::shared_ptr<FTPAction> finished);
    void handleAction(const std::shared_ptr<FTPAction> &action, bool fromSequence);
    void handleSequence(const std::shared_ptr<FTPSequence> &sequence);

    QList<std::shared_ptr<FTPObject>> m_queue;
    QString m_directory;
    QList<FTPResponse> m_errors;
};

/*
 * Runs queued actions and nested sequences in order and turns each outcome into an event for
 * subclasses. The public request methods only build an action or sequence and append it through
 * Perform; nothing runs until the queue is started. StartSequence hands out the first action, and
 * ActionCompleted is then called with each finished one to get the next, both through nextAction.
 * That method picks the next action first and only then reports the finished one, so event
 * handlers may change the list.
 */
#include "FTPQueue.h"

#include "DirectorySequences.h"
#include "FTPListing.h"
#include "FTPModule.h"
#include "FTPStatus.h"
#include "ListAction.h"
#include "ManagementActions.h"
#include "TransferActions.h"

#include <QFileInfo>

// The hook runs after the name is set, so a name chosen in InitializeQueue stays.
void FTPQueue::Initialize()
{
    SetName(QStringLiteral("QUEUE"));
    InitializeQueue();
}

// A null action is logged and dropped, so the list never holds a null item and nextAction need not
// test for one.
void FTPQueue::Perform(std::shared_ptr<FTPAction> action)
{
    if (!action) {
        FTPModule::Log(QStringLiteral("Newaction is nil in FTPQueue.Perform"));
        return;
    }
    m_queue.append(std::move(action));
}

void FTPQueue::Perform(std::shared_ptr<FTPSequence> sequence)
{
    if (!sequence) {
        FTPModule::Log(QStringLiteral("NewSequence is nil in FTPQueue.Perform"));
        return;
    }
    m_queue.append(std::move(sequence));
}

// The recorded directory is kept.
void FTPQueue::Clear()
{
    m_queue.clear();
    m_errors.clear();
}

std::shared_ptr<FTPAction> FTPQueue::StartSequence(FTPStatus &status)
{
    m_directory = status.CurrentDirectory();
    return nextAction(status, nullptr);
}

// The directory is recorded before any event is raised, because ChangedDirectory and GotDirectory
// report m_directory. False means that nothing is left to run, even after the handlers had their
// chance to append.
bool FTPQueue::ActionCompleted(FTPStatus &status, const std::shared_ptr<FTPAction> &finished, std::shared_ptr<FTPAction> &next)
{
    m_directory = status.CurrentDirectory();
    next = nextAction(status, finished);
    return next != nullptr;
}

// With a standalone A, a sequence S of a1 and a2, and a standalone B: the start takes A off the
// list. When A ends, S gives a1 and A is reported. When a1 ends, S gives a2 and stays at the
// front. When a2 ends, S gives nothing and is removed, a2 and then S are reported, and the call
// repeats to take B. When B ends the list is empty, so B is reported first and null is returned
// unless a handler appended something.
std::shared_ptr<FTPAction> FTPQueue::nextAction(FTPStatus &status, std::shared_ptr<FTPAction> finished)
{
    if (m_queue.isEmpty() && finished) {
        // The last item has ended: its handlers may queue more, which run next.
        handleAction(finished, false);
        finished.reset();
    }
    if (m_queue.isEmpty())
        return nullptr;
    // This copy keeps the item alive if a handler clears the list.
    const std::shared_ptr<FTPObject> front = m_queue.front();
    const auto sequence = std::dynamic_pointer_cast<FTPSequence>(front);
    std::shared_ptr<FTPAction> next;
    bool startedBefore = false;
    bool ended = false;
    if (sequence) {
        // Read before GetAction is called. A sequence that had not started cannot own the finished
        // action, which then belongs to the standalone item before it and must raise its own
        // event.
        startedBefore = sequence->HasStarted();
        if (startedBefore)
            sequence->ProcessAction(status, finished, next);
        else
            next = sequence->GetAction(status);
        if (!next) {
            ended = true;
            // The front is compared again, so that if the list changed during the call into the
            // sequence, no other item is removed in its place.
            if (!m_queue.isEmpty() && m_queue.front() == front)
                m_queue.removeFirst();
        }
    } else {
        // The cast holds because Perform appends nothing but actions and sequences, and sequences
        // took the other branch.
        next = std::static_pointer_cast<FTPAction>(front);
        m_queue.removeFirst();
    }
    if (finished)
        handleAction(finished, sequence && startedBefore);
    if (ended) {
        handleSequence(sequence);
        // The finished action is already reported, so null is passed to keep it from being
        // reported twice. A sequence that gives no action at all is passed over here too.
        return nextAction(status, nullptr);
    }
    return next;
}

// Failures are collected whether the action stood alone or came from a sequence, which is how a
// nested failure reaches the outer queues. A failed action raises ProtocolError but not
// OperationCompleted.
void FTPQueue::handleAction(const std::shared_ptr<FTPAction> &action, bool fromSequence)
{
    if (action->Failed()) {
        const FTPResponse reply = action->LastResponse();
        if (reply.Code() == 0 && reply.Message().isEmpty())
            FTPModule::Log(QStringLiteral("myAction.LastResponse FTPQueue.HandleAction is nil. name: ")
                           + action->Name() + QStringLiteral(" State: ") + action->State());
        m_errors.append(reply);
        ProtocolError(reply);
        return;
    }
    if (fromSequence)
        return; // the nested queue has raised its own events for it
    // Both the class and the name must match: an action given another name raises
    // OperationCompleted alone. In FileComplete the sixth argument is true for an upload and the
    // last for a resumed transfer.
    const QString name = action->Name().toUpper();
    if (auto *d = dynamic_cast<DownloadAction *>(action.get()); d && name == QStringLiteral("DOWNLOAD"))
        FileComplete(d->Path(), d->File(), d->Data(), d->CustomMode(), d->IsText(), false, d->Resumed());
    else if (auto *u = dynamic_cast<UploadAction *>(action.get()); u && name == QStringLiteral("UPLOAD"))
        FileComplete(u->RemotePath(), u->LocalFile(), u->RawData(), u->CustomMode(), u->IsText(), true, u->ResumeTransfer());
    else if (auto *l = dynamic_cast<ListAction *>(action.get()); l && name == QStringLiteral("LIST"))
        ListReceived(action->Result().value<std::shared_ptr<FTPListing>>(), l->AllFiles());
    else if (name == QStringLiteral("DIRECTORY") || name == QStringLiteral("PARENT"))
        ChangedDirectory(m_directory, name == QStringLiteral("PARENT"));
    else if (name == QStringLiteral("PATH"))
        GotDirectory(m_directory);
    else if (name == QStringLiteral("MAKE"))
        DirectoryCreated(action->Result().toString());
    else if (auto *r = dynamic_cast<RenameAction *>(action.get()); r && name == QStringLiteral("RENAME"))
        RenameSuccess(r->RenameFrom(), r->RenameTo());
    else if (name == QStringLiteral("RAW"))
        CustomSuccess(action->LastCommand(), action->LastResponse());
    else if (auto *x = dynamic_cast<DeleteAction *>(action.get()); x && name == QStringLiteral("DELETE"))
        DeleteSuccess(x->RemotePath(), x->IsDirectory());
    else if (auto *p = dynamic_cast<PermissionsAction *>(action.get()); p && name == QStringLiteral("CHMOD"))
        PermissionsChanged(p->RemotePath(), p->NewPermissions());
    OperationCompleted(action.get());
}

// OperationCompleted is raised here even when the sequence failed, unlike for a single action.
void FTPQueue::handleSequence(const std::shared_ptr<FTPSequence> &sequence)
{
    const QString name = sequence->Name().toUpper();
    // Calling this has effects: it stores the reply and raises ProtocolError, so each branch calls
    // it once at most.
    auto failed = [&] {
        if (!sequence->Failed())
            return false;
        m_errors.append(sequence->FailedResponse());
        ProtocolError(sequence->FailedResponse());
        return true;
    };
    if (auto *d = dynamic_cast<DeleteDirectory *>(sequence.get()); d && name == QStringLiteral("DELETE")) {
        if (!failed())
            DeleteSuccess(d->RemotePath(), true);
    } else if (auto *dd = dynamic_cast<::DownloadDirectory *>(sequence.get()); dd && name == QStringLiteral("DOWNLOAD")) {
        if (!failed())
            DirectoryComplete(dd->RemotePath(), dd->LocalFolder(), dd->CustomMode(), dd->IsText(), false);
    } else if (auto *ud = dynamic_cast<UploadDirectory *>(sequence.get()); ud && name == QStringLiteral("UPLOAD")) {
        if (!failed())
            DirectoryComplete(ud->RemotePath(), ud->LocalFolder(), ud->CustomMode(), ud->IsText(), true);
    } else if (auto *q = dynamic_cast<FTPQueue *>(sequence.get())) {
        // No failure check is needed for a nested queue, since handleAction has collected its
        // failed actions as they ended.
        QueueCompleted(q);
    }
    OperationCompleted(sequence.get());
}

void FTPQueue::DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText)
{
    Perform(std::make_shared<DownloadAction>(remotePath, localFile, customMode, isText, false, 0));
}

// The offset is the size of the local file at the time of this call, not when the queue reaches
// the action, so an earlier queued item must not change that file. A missing file has size 0.
void FTPQueue::ResumeDownload(const QString &remotePath, const QString &localFile, bool customMode, bool isText)
{
    Perform(std::make_shared<DownloadAction>(remotePath, localFile, customMode, isText, true, QFileInfo(localFile).size()));
}

void FTPQueue::ResumeDownload(const QString &remotePath, qint64 offset, bool customMode, bool isText)
{
    Perform(std::make_shared<DownloadAction>(remotePath, QString(), customMode, isText, true, offset));
}

void FTPQueue::ListFiles(const QString &path, bool allFiles) { Perform(std::make_shared<ListAction>(path, allFiles)); }

void FTPQueue::Rename(const QString &fromPath, const QString &toPath)
{
    Perform(std::make_shared<RenameAction>(fromPath, toPath));
}

void FTPQueue::SendCommand(std::shared_ptr<FTPCommand> command, const QString &task, const QString &message)
{
    if (command)
        Perform(std::make_shared<RawAction>(std::move(command), task, message));
}

// A blank line is ignored, but any other line is parsed untrimmed.
void FTPQueue::SendCommand(const QString &line, const QString &task, const QString &message)
{
    if (line.trimmed().isEmpty())
        return;
    auto command = std::make_shared<FTPCommand>();
    command->Parse(line);
    SendCommand(command, task, message);
}

// A directory needs a whole sequence, a file just one action; both end in DeleteSuccess.
void FTPQueue::Delete(const QString &path, bool isDirectory)
{
    if (isDirectory)
        Perform(std::make_shared<DeleteDirectory>(path));
    else
        Perform(std::make_shared<DeleteAction>(path, false));
}

void FTPQueue::DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText)
{
    // The leading "::" is needed because inside this class the plain name means the method, not
    // the sequence type.
    Perform(std::make_shared<::DownloadDirectory>(remotePath, localFolder, customMode, isText));
}

void FTPQueue::ChangeDirectory(const QString &path) { Perform(std::make_shared<DirectoryAction>(path)); }
void FTPQueue::ChangeToParent() { Perform(std::make_shared<ParentAction>()); }
void FTPQueue::CreateDirectory(const QString &path) { Perform(std::make_shared<MakeAction>(path)); }
void FTPQueue::GetDirectory() { Perform(std::make_shared<PathAction>()); }

void FTPQueue::ChangePermissions(const QString &path, const QString &permissions)
{
    Perform(std::make_shared<PermissionsAction>(path, permissions));
}

// The action takes the remote path first, the reverse of this method. Both are QString, so a swap
// would compile unnoticed. File uploads pass empty data, and data uploads pass an empty local
// path.
void FTPQueue::UploadFile(const QString &localFile, const QString &remotePath, bool customMode, bool isText)
{
    Perform(std::make_shared<UploadAction>(remotePath, localFile, QByteArray(), customMode, isText, false));
}

// Directory "/www" and path "a.txt" give "/www/a.txt"; a path that begins with a slash ignores the
// directory.
void FTPQueue::UploadFile(const QString &localFile, const QString &directory, const QString &path, bool customMode, bool isText)
{
    UploadFile(localFile, FTPModule::RelativeToAbsolute(directory, path), customMode, isText);
}

void FTPQueue::UploadData(const QByteArray &data, const QString &remotePath, bool customMode, bool isText)
{
    Perform(std::make_shared<UploadAction>(remotePath, QString(), data, customMode, isText, false));
}

void FTPQueue::ResumeUpload(const QString &localFile, const QString &remotePath, bool customMode, bool isText)
{
    Perform(std::make_shared<UploadAction>(remotePath, localFile, QByteArray(), customMode, isText, true));
}

void FTPQueue::ResumeUploadData(const QByteArray &data, const QString &remotePath, bool customMode, bool isText)
{
    Perform(std::make_shared<UploadAction>(remotePath, QString(), data, customMode, isText, true));
}

void FTPQueue::UploadFolder(const QString &localFolder, const QString &remotePath, bool customMode, bool isText)
{
    // Here too the remote path goes first.
    Perform(std::make_shared<UploadDirectory>(remotePath, localFolder, customMode, isText));
}

void FTPQueue::UploadFolder(const QString &localFolder, const QString &directory, const QString &path, bool customMode,
                            bool isText)
{
    UploadFolder(localFolder, FTPModule::RelativeToAbsolute(directory, path), customMode, isText);
}

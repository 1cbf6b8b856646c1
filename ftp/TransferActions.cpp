/*
 * Downloads or uploads one file, changing to its remote directory first and back afterwards.
 * SendCommand picks the first command; GotResponse then reads the state string to know which
 * command was answered, and returns true while `next` holds another. A download runs CWD, REST
 * when resuming, and RETR, then finish checks the size and puts the file in place. An upload runs
 * CWD and STOR or APPE, and a failed APPE goes on through SIZE, REST and STOR. State "INIT" means
 * the transfer is over and at most the change back is unanswered.
 */
#include "TransferActions.h"

#include "FTPModule.h"
#include "FTPStatus.h"
#include "FTPTransfer.h"
#include "LocalFolder.h"

#include <platform/SafeFile.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The return value is what GotResponse has to return: true with the command in `next`, or false
// with `next` untouched when ChangeDirectories reports nothing to send.
bool changeBack(const QString &initial, FTPStatus &status, FTPCommandPtr &next)
{
    FTPCommand command;
    if (!FTPModule::ChangeDirectories(initial, status.CurrentDirectory(), command))
        return false;
    next = std::make_shared<FTPCommand>(command);
    return true;
}

} // namespace

DownloadAction::DownloadAction(const QString &remotePath, const QString &localFile, bool customMode, bool isText,
                               bool resume, qint64 offset)
{
    InitializeOnce();
    m_path = remotePath;
    m_file = localFile;
    m_custom = customMode;
    // Without customMode the isText argument is ignored and the remote name decides.
    m_text = customMode ? isText : FTPModule::IsTextFile(remotePath);
    // Text offsets differ on the two sides (CR LF against LF): a text download starts again from 0.
    m_resume = resume && !m_text;
    // Stays 0 unless resuming, because finish adds it to the bytes received.
    m_offset = m_resume ? offset : 0;
}

// Covers an action destroyed in mid-transfer, whose temporary file would otherwise stay in the
// folder.
DownloadAction::~DownloadAction() { dropTemporary(); }

// The opener is stored and not run until openTarget needs the folder. It takes effect only with a
// non-empty m_file, since an empty one sends the download to memory; m_file then serves for the
// messages and `name` for the file itself.
void DownloadAction::SetLocalFolder(FolderOpener open, const QString &name)
{
    m_open = std::move(open);
    m_leaf = name;
}

void DownloadAction::Initialize()
{
    SetTask(QStringLiteral("Downloading File..."));
    SetName(QStringLiteral("DOWNLOAD"));
}

void DownloadAction::Abandon() { dropTemporary(); }

void DownloadAction::closeTarget()
{
    if (m_fd >= 0)
        ::close(m_fd);
    // Makes a second call do nothing. Closing the old number again could hit a descriptor opened
    // since.
    m_fd = -1;
}

// Can be called repeatedly. The unlink needs the folder's descriptor, so m_folder is released
// last. A resumed download has no m_temporary, so its partial file is closed but kept.
void DownloadAction::dropTemporary()
{
    closeTarget();
    if (!m_temporary.isEmpty() && m_folder)
        ::unlinkat(m_folder->Descriptor(), m_temporary.constData(), 0);
    m_temporary.clear();
    m_folder.reset();
}

void DownloadAction::fail(const QString &why)
{
    FTPModule::Log(QStringLiteral("DownloadAction: ") + why);
    Fail(FTPResponse(0, why, false));
    dropTemporary();
}

FTPCommandPtr DownloadAction::SendCommand(FTPStatus &status, QString &message)
{
    m_name = FTPModule::NameFromPath(m_path);
    m_directory = FTPModule::ParentDirectory(m_path, status.CurrentDirectory());
    if (FTPModule::MatchDirectory(m_directory, status.CurrentDirectory()))
        return afterDirectory(message);
    // Remembered before CWD is sent, as the current directory changes once it succeeds. It is not
    // set when no change is needed.
    m_initial = status.CurrentDirectory();
    message = QStringLiteral("Changing Directories");
    SetState(QStringLiteral("CWD"));
    return std::make_shared<FTPCommand>(QStringLiteral("CWD"), m_directory);
}

FTPCommandPtr DownloadAction::afterDirectory(QString &message)
{
    if (!m_resume)
        return transfer(message);
    SetState(QStringLiteral("REST"));
    message = QStringLiteral("Resuming Transfer");
    // Has to come right before RETR, as the server applies the offset to the transfer command that
    // follows.
    return std::make_shared<FTPCommand>(QStringLiteral("REST"), m_offset);
}

bool DownloadAction::openTarget()
{
    QString why;
    if (m_open) {
        m_folder = m_open(&why);
    } else {
        const QFileInfo target(m_file);
        m_folder = LocalFolder::Open(target.absolutePath(), &why);
        m_leaf = target.fileName();
    }
    if (!m_folder) {
        fail(why);
        return false;
    }
    const int folder = m_folder->Descriptor();
    const QByteArray leaf = QFile::encodeName(m_leaf);
    struct stat info {};
    // A link is refused with a clear message rather than written through or replaced. finish looks
    // again, because one can appear while the data arrives.
    if (::fstatat(folder, leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
        fail(QStringLiteral("will not write through the symbolic link ") + m_file);
        return false;
    }
    if (m_resume) {
        // O_APPEND puts the new bytes after those already there, so the offset must equal the
        // local size. With 400 bytes here, offset 500 and a remote size of 1000, the file ends at
        // 400 + 500 = 900 bytes and finish rejects it.
        m_fd = ::openat(folder, leaf.constData(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0) {
            fail(QStringLiteral("could not write ") + m_file + QStringLiteral(": ") + platform::describeSystemError(errno));
            return false;
        }
        return true;
    }
    // Beside the target, in the same open folder: the rename that replaces it stays there. A new name
    // of our own (O_EXCL), with the permissions any program's new file gets (the umask's).
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    int error = EEXIST;
    // Another name is tried only when the last one was taken; any other error ends the loop at
    // once. `error` starts as EEXIST to let the first attempt in.
    for (int attempt = 0; attempt < 100 && m_fd < 0 && error == EEXIST; ++attempt) {
        QByteArray name = '.' + leaf + ".XXXXXX.part";
        // The six X end just before the five characters of ".part". For "a.txt" the name has 18
        // characters, so positions 7 to 12 are filled. The shape must stay the one
        // LocalFolder::TemporaryFor accepts, or leftovers would not be recognised.
        for (qsizetype i = name.size() - 11; i < name.size() - 5; ++i)
            name[i] = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
        m_fd = ::openat(folder, name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        error = errno;
        // Recorded only once the file has been created here, so dropTemporary cannot remove a file
        // that belongs to something else.
        if (m_fd >= 0)
            m_temporary = name;
    }
    if (m_fd < 0) {
        fail(QStringLiteral("could not create a file in ") + m_folder->Path() + QStringLiteral(": ")
             + platform::describeSystemError(error));
        return false;
    }
    return true;
}

FTPCommandPtr DownloadAction::transfer(QString &message)
{
    SetState(QStringLiteral("RETR"));
    message = QStringLiteral("Transferring ") + FTPModule::Quote(m_name);
    auto t = std::make_shared<FTPTransfer>(QStringLiteral("RETR"), m_name, m_text, false);
    // Text comes in binary too, its line ends converted here: what arrives can then be held against
    // the size the server announced, and a page cut short never passes for a whole one.
    t->SetBinaryOnWire(true);
    if (m_expected > 0)
        t->SetRemoteSize(m_expected);
    if (!m_file.isEmpty()) {
        // Clears what an earlier run left: the loop in openTarget creates a file only while m_fd
        // is negative.
        dropTemporary();
        // The failure is already recorded by then, and GotResponse turns the null command into
        // false.
        if (!openTarget())
            return nullptr;
        t->SetFile(m_resume ? m_file : m_folder->FilePath(QFile::decodeName(m_temporary)));
        t->SetDescriptor(m_fd);
    }
    // Kept for finish, which asks it for the announced size and the bytes moved.
    m_transfer = t;
    return t;
}

bool DownloadAction::back(FTPStatus &status, FTPCommandPtr &next) { return changeBack(m_initial, status, next); }

bool DownloadAction::finish(const FTPResponse &response)
{
    // A negative value means that the size is unknown, and sizeWrong then accepts whatever came.
    const qint64 expected = m_transfer ? m_transfer->RemoteSize() : -1;
    auto sizeWrong = [&](qint64 have) { return expected >= 0 && have != expected; };
    auto mismatch = [&](qint64 have) {
        return QStringLiteral("the file has %1 bytes, the server announced %2").arg(have).arg(expected);
    };
    // Text has its line ends converted on the way: the bytes that came over the wire are its size.
    const qint64 moved = (m_transfer ? m_transfer->Moved() : 0) + m_offset;
    if (m_file.isEmpty()) {
        m_data = response.Bytes();
        const qint64 have = m_text ? moved : m_data.size() + m_offset;
        if (sizeWrong(have)) {
            fail(mismatch(have));
            return false;
        }
        return true;
    }
    struct stat written {};
    if (m_fd < 0 || ::fstat(m_fd, &written) != 0) {
        fail(QStringLiteral("could not read back ") + m_file);
        return false;
    }
    // Three lines of "a" with CR LF are 9 bytes on the wire but 6 in a local file with LF. The
    // server announced 9, so the local size of a text file cannot be compared with it.
    const qint64 have = m_text ? moved : static_cast<qint64>(written.st_size);
    if (sizeWrong(have)) {
        fail(mismatch(have));
        return false;
    }
    closeTarget();
    // A resumed download wrote to the target itself, so there is nothing to rename.
    if (m_resume) {
        m_folder.reset();
        return true;
    }
    const int folder = m_folder->Descriptor();
    const QByteArray leaf = QFile::encodeName(m_leaf);
    struct stat old {};
    const bool hasOld = ::fstatat(folder, leaf.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (hasOld && S_ISLNK(old.st_mode)) {
        fail(QStringLiteral("will not write through the symbolic link ") + m_file);
        return false;
    }
    // Without an older copy there is nothing to lose, and a download of unknown size is accepted.
    if (expected < 0 && hasOld) {
        // Nothing tells a transfer cut short with a clean 226 from a whole one: the copy there stays.
        fail(QStringLiteral("kept the copy of %1 there: the server told no size (SIZE refused, none in the listing or "
                            "its 150 reply), so the %2 bytes that came may be a cut transfer")
                 .arg(m_file)
                 .arg(have));
        return false;
    }
    // Both names are in the same folder, so the rename swaps the file in one step: a reader finds
    // either the old copy or the complete new one. If it fails, the old copy stays and fail
    // removes the temporary.
    if (::renameat(folder, m_temporary.constData(), folder, leaf.constData()) != 0) {
        fail(QStringLiteral("could not replace ") + m_file + QStringLiteral(": ") + platform::describeSystemError(errno));
        return false;
    }
    // The temporary name no longer exists; clearing it keeps the destructor from trying to unlink
    // it.
    m_temporary.clear();
    m_folder.reset();
    return true;
}

bool DownloadAction::GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response,
                                 FTPCommandPtr &next, QString &message)
{
    const int code = response.Code();
    const QString state = State();
    if (state == QStringLiteral("CWD")) {
        if (code != 250) {
            // The session did not move, so there is no directory to go back to.
            SetFailed(true);
            return false;
        }
        next = afterDirectory(message);
        return next != nullptr;
    }
    if (state == QStringLiteral("REST")) {
        if (code == 350) {
            next = transfer(message);
            return next != nullptr;
        }
        // A refused REST fails the action instead of going on to RETR: the server would send the
        // file from its start, and it would be appended to the partial copy.
        SetFailed(true);
        // Set before the command that changes back, so that its reply matches no branch and ends
        // the action without altering the outcome.
        SetState(QStringLiteral("INIT"));
        return back(status, next);
    }
    if (state == QStringLiteral("RETR")) {
        if (code == 226) {
            // The return value is not needed: fail has already marked a bad result, and the
            // session changes back either way.
            finish(response);
        } else {
            if (m_file.isEmpty())
                m_data = response.Bytes();
            SetFailed(true);
            dropTemporary();
        }
        SetState(QStringLiteral("INIT"));
        return back(status, next);
    }
    return false;
}

UploadAction::UploadAction(const QString &remotePath, const QString &localFile, const QByteArray &data, bool customMode,
                           bool isText, bool resume)
{
    InitializeOnce();
    m_path = remotePath;
    m_file = localFile;
    m_data = data;
    m_custom = customMode;
    // Without customMode the local name decides, so data from memory, which has none, goes as
    // binary.
    m_text = customMode ? isText : (!localFile.isEmpty() && FTPModule::IsTextFile(localFile));
    // A text file's remote size counts CR LF line ends: no offset into the local file follows from it.
    m_resume = resume && !m_text;
}

void UploadAction::Initialize()
{
    SetName(QStringLiteral("UPLOAD"));
    SetTask(QStringLiteral("Uploading File..."));
}

FTPCommandPtr UploadAction::transfer(const QString &verb, const QString &name, qint64 offset, QString &message)
{
    SetState(verb);
    // The name may be the bare file name or the whole path. SIZE and the second STOR must use the
    // same one to reach the same remote file.
    m_sentName = name;
    auto t = std::make_shared<FTPTransfer>(verb, name, m_text, true);
    if (!m_file.isEmpty()) {
        t->SetFile(m_file);
        if (m_source)
            t->SetDescriptor(m_source->get());
    } else {
        t->SetData(m_data);
    }
    t->SetOffset(offset);
    message = QStringLiteral("Transferring ")
        + FTPModule::Quote(m_file.isEmpty() ? m_name : QFileInfo(m_file).fileName());
    return t;
}

bool UploadAction::back(FTPStatus &status, FTPCommandPtr &next) { return changeBack(m_initial, status, next); }

FTPCommandPtr UploadAction::SendCommand(FTPStatus &status, QString &message)
{
    m_name = FTPModule::NameFromPath(m_path);
    m_directory = FTPModule::ParentDirectory(m_path, status.CurrentDirectory());
    const QString verb = m_resume ? QStringLiteral("APPE") : QStringLiteral("STOR");
    if (FTPModule::MatchDirectory(m_directory, status.CurrentDirectory()))
        return transfer(verb, m_name, 0, message);
    m_initial = status.CurrentDirectory();
    message = QStringLiteral("Changing Directories");
    SetState(QStringLiteral("CWD"));
    return std::make_shared<FTPCommand>(QStringLiteral("CWD"), m_directory);
}

bool UploadAction::GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response,
                               FTPCommandPtr &next, QString &message)
{
    const int code = response.Code();
    const QString state = State();
    const QString verb = m_resume ? QStringLiteral("APPE") : QStringLiteral("STOR");
    if (state == QStringLiteral("CWD")) {
        if (code == 250) {
            if (m_name.startsWith(u' ')) {
                // " a.txt" becomes "_a.txt". Changed before the transfer is built, so m_sentName
                // holds the new name too.
                m_name = u'_' + m_name.mid(1);
                FTPModule::Log(
                    QStringLiteral("UploadAction.GotResponse: CWD: Changing file name because it starts with a space: ")
                    + m_name);
            }
            next = transfer(verb, m_name, 0, message);
        } else {
            FTPModule::Log(QStringLiteral("UploadAction.GotResponse: CWD: Couldn't change directories: ")
                           + m_path);
            // The session stayed where it was, so there is nothing to change back to. The upload
            // goes on with the whole remote path in place of the bare name.
            m_initial.clear();
            next = transfer(verb, m_path, 0, message);
        }
        return true;
    }
    if (state == QStringLiteral("APPE")) {
        if (code == 226) {
            SetState(QStringLiteral("INIT"));
            return back(status, next);
        }
        // APPE did not complete, so the server is asked how much it holds. If it has 400 bytes of
        // a 1000-byte file, REST 400 and a STOR from offset 400 follow, leaving 600 to send.
        SetState(QStringLiteral("SIZE"));
        next = std::make_shared<FTPCommand>(QStringLiteral("SIZE"), m_sentName);
        return true;
    }
    if (state == QStringLiteral("SIZE")) {
        bool ok = false;
        const qint64 size = response.Message().trimmed().toLongLong(&ok);
        // A reply text that is not a plain number leaves `ok` false and fails the upload, as no
        // offset can be had from it. Size 0 is valid and means starting from the first byte.
        if (code == 213 && ok && size >= 0) {
            m_offset = size;
            SetState(QStringLiteral("REST"));
            next = std::make_shared<FTPCommand>(QStringLiteral("REST"), m_offset);
            return true;
        }
        SetFailed(true);
        SetState(QStringLiteral("INIT"));
        return back(status, next);
    }
    if (state == QStringLiteral("REST")) {
        if (code == 350) {
            // Goes on as STOR, whose branch has no further retry, so a second failure ends the
            // upload.
            next = transfer(QStringLiteral("STOR"), m_sentName, m_offset, message);
            return true;
        }
        SetFailed(true);
        SetState(QStringLiteral("INIT"));
        return back(status, next);
    }
    if (state == QStringLiteral("STOR")) {
        if (code != 226)
            SetFailed(true);
        SetState(QStringLiteral("INIT"));
        // Changes back after success and failure alike, so that later commands find the session
        // where it was.
        return back(status, next);
    }
    return false;
}

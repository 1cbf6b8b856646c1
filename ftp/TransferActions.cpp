#include "TransferActions.h"

#include "FTPModule.h"
#include "FTPStatus.h"
#include "FTPTransfer.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <filesystem>

namespace {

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
    m_text = customMode ? isText : FTPModule::IsTextFile(remotePath);
    // Text offsets differ on the two sides (CR LF against LF): a text download starts again from 0.
    m_resume = resume && !m_text;
    m_offset = m_resume ? offset : 0;
}

DownloadAction::~DownloadAction() { dropTemporary(); }

void DownloadAction::Initialize()
{
    SetTask(QStringLiteral("Downloading File..."));
    SetName(QStringLiteral("DOWNLOAD"));
}

void DownloadAction::Abandon() { dropTemporary(); }

void DownloadAction::dropTemporary()
{
    if (!m_temporary.isEmpty())
        QFile::remove(m_temporary);
    m_temporary.clear();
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
    return std::make_shared<FTPCommand>(QStringLiteral("REST"), m_offset);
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
        const QFileInfo target(m_file);
        if (target.isSymLink()) {
            fail(QStringLiteral("will not write through the symbolic link ") + m_file);
            return nullptr;
        }
        if (m_resume) {
            t->SetFile(m_file);
        } else {
            // Beside the target, so the rename that replaces it stays on one file system.
            QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                     + QStringLiteral(".XXXXXX.part"));
            temporary.setAutoRemove(false);
            if (!temporary.open()) {
                fail(QStringLiteral("could not create a file in ") + target.absolutePath() + QStringLiteral(": ")
                     + temporary.errorString());
                return nullptr;
            }
            m_temporary = temporary.fileName();
            t->SetFile(m_temporary);
        }
    }
    m_transfer = t;
    return t;
}

bool DownloadAction::back(FTPStatus &status, FTPCommandPtr &next) { return changeBack(m_initial, status, next); }

bool DownloadAction::finish(const FTPResponse &response)
{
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
    if (m_resume) {
        const qint64 have = QFileInfo(m_file).size();
        if (sizeWrong(have)) {
            fail(mismatch(have));
            return false;
        }
        return true;
    }
    const qint64 have = m_text ? moved : QFileInfo(m_temporary).size();
    if (sizeWrong(have)) {
        fail(mismatch(have));
        return false;
    }
    if (QFileInfo(m_file).isSymLink()) {
        fail(QStringLiteral("will not write through the symbolic link ") + m_file);
        return false;
    }
    std::error_code error;
    std::filesystem::rename(QFile::encodeName(m_temporary).toStdString(), QFile::encodeName(m_file).toStdString(), error);
    if (error) {
        fail(QStringLiteral("could not replace ") + m_file + QStringLiteral(": ") + QString::fromStdString(error.message()));
        return false;
    }
    m_temporary.clear();
    return true;
}

bool DownloadAction::GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response,
                                 FTPCommandPtr &next, QString &message)
{
    const int code = response.Code();
    const QString state = State();
    if (state == QStringLiteral("CWD")) {
        if (code != 250) {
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
        SetFailed(true);
        SetState(QStringLiteral("INIT"));
        return back(status, next);
    }
    if (state == QStringLiteral("RETR")) {
        if (code == 226) {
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
    m_sentName = name;
    auto t = std::make_shared<FTPTransfer>(verb, name, m_text, true);
    if (!m_file.isEmpty())
        t->SetFile(m_file);
    else
        t->SetData(m_data);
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
                m_name = u'_' + m_name.mid(1);
                FTPModule::Log(
                    QStringLiteral("UploadAction.GotResponse: CWD: Changing file name because it starts with a space: ")
                    + m_name);
            }
            next = transfer(verb, m_name, 0, message);
        } else {
            FTPModule::Log(QStringLiteral("UploadAction.GotResponse: CWD: Couldn't change directories: ")
                           + m_path);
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
        SetState(QStringLiteral("SIZE"));
        next = std::make_shared<FTPCommand>(QStringLiteral("SIZE"), m_sentName);
        return true;
    }
    if (state == QStringLiteral("SIZE")) {
        bool ok = false;
        const qint64 size = response.Message().trimmed().toLongLong(&ok);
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
        return back(status, next);
    }
    return false;
}

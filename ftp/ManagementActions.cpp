/*
 * Carries out the small remote file-management commands. SendCommand builds the command and the
 * progress text, and GotResponse compares the reply code with the ones that mean success. Apart
 * from the rename, which uses the state string to send RNTO after RNFR, one reply settles the
 * action. Failure is recorded by the shared helper endsWith, and MakeAction alone also stores a
 * result.
 */
#include "ManagementActions.h"

#include "FTPModule.h"
#include "FTPStatus.h"

namespace {

FTPCommandPtr command(const QString &verb, const QString &parameter)
{
    return std::make_shared<FTPCommand>(verb, parameter);
}

// Returns false whether the action succeeded or not, so that a GotResponse can return it directly:
// false there means no further command, and the outcome is in the failed flag.
bool endsWith(FTPAction &action, bool succeeded)
{
    if (!succeeded)
        action.SetFailed(true);
    return false;
}

} // namespace

DirectoryAction::DirectoryAction(const QString &path)
{
    InitializeOnce();
    // An empty path stands for the root, so CWD is not sent without a parameter.
    m_path = path.isEmpty() ? QStringLiteral("/") : path;
    m_name = FTPModule::NameFromPath(m_path);
}

void DirectoryAction::Initialize()
{
    SetName(QStringLiteral("DIRECTORY"));
    SetTask(QStringLiteral("Changing Directories"));
}

FTPCommandPtr DirectoryAction::SendCommand(FTPStatus &, QString &message)
{
    message = m_name.isEmpty() ? QStringLiteral("Switching") : QStringLiteral("Switching to ") + FTPModule::Quote(m_name);
    return command(QStringLiteral("CWD"), m_path);
}

bool DirectoryAction::GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &)
{
    return endsWith(*this, response.Code() == 250);
}

void ParentAction::Initialize()
{
    SetName(QStringLiteral("PARENT"));
    SetTask(QStringLiteral("Changing Directories"));
}

FTPCommandPtr ParentAction::SendCommand(FTPStatus &, QString &message)
{
    message = QStringLiteral("Switching to Parent Directory");
    return std::make_shared<FTPCommand>(QStringLiteral("CDUP"), false);
}

bool ParentAction::GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &)
{
    // RFC 959 lists 200 for CDUP, but many servers answer 250 as they do for CWD, so both count.
    return endsWith(*this, response.Code() == 200 || response.Code() == 250);
}

void PathAction::Initialize()
{
    SetName(QStringLiteral("PATH"));
    SetTask(QStringLiteral("Getting Directory"));
}

FTPCommandPtr PathAction::SendCommand(FTPStatus &, QString &message)
{
    message = QStringLiteral("Requesting");
    return std::make_shared<FTPCommand>(QStringLiteral("PWD"), false);
}

bool PathAction::GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &)
{
    // Judges the code alone: the directory named in the reply is neither read nor set as a result
    // here.
    return endsWith(*this, response.Code() == 257);
}

MakeAction::MakeAction(const QString &directory)
{
    InitializeOnce();
    m_directory = directory;
}

void MakeAction::Initialize()
{
    SetName(QStringLiteral("MAKE"));
    SetTask(QStringLiteral("Creating New Directory..."));
}

FTPCommandPtr MakeAction::SendCommand(FTPStatus &, QString &message)
{
    message = QStringLiteral("Creating ") + FTPModule::Quote(m_directory);
    SetState(QStringLiteral("MKD"));
    return command(QStringLiteral("MKD"), m_directory);
}

bool MakeAction::GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &)
{
    if (response.Code() != 257)
        return endsWith(*this, false);
    const QString made = FTPModule::DirectoryFromResponse(response.Message());
    // Uses the name in the server's reply, not m_directory, since the server has the last word on
    // what it created. The current directory is the base for a reply that gives a relative name.
    SetResult(FTPModule::RelativeToAbsolute(status.CurrentDirectory(), made));
    return false;
}

DeleteAction::DeleteAction(const QString &path, bool isDirectory)
{
    InitializeOnce();
    m_path = path;
    m_directory = isDirectory;
    // For "/a/b.txt" the last slash is at 2 and mid(3) gives "b.txt". Without a slash lastIndexOf
    // gives -1, so mid(0) keeps the whole path. The name serves the progress text; the command
    // gets m_path.
    m_name = path.mid(path.lastIndexOf(u'/') + 1);
    // Set here and not in Initialize because the text depends on isDirectory, which Initialize
    // does not get.
    SetTask(isDirectory ? QStringLiteral("Deleting Directory...") : QStringLiteral("Deleting File..."));
}

void DeleteAction::Initialize() { SetName(QStringLiteral("DELETE")); }

FTPCommandPtr DeleteAction::SendCommand(FTPStatus &, QString &message)
{
    message = QStringLiteral("Deleting ") + FTPModule::Quote(m_name);
    // RMD takes away one directory, and nothing here empties it first, so a server that refuses a
    // directory with contents fails the action.
    return command(m_directory ? QStringLiteral("RMD") : QStringLiteral("DELE"), m_path);
}

bool DeleteAction::GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &)
{
    return endsWith(*this, response.Code() == 250);
}

RenameAction::RenameAction(const QString &oldPath, const QString &newPath)
{
    InitializeOnce();
    m_old = oldPath;
    m_new = newPath;
}

void RenameAction::Initialize()
{
    SetName(QStringLiteral("RENAME"));
    SetTask(QStringLiteral("Renaming Item..."));
}

FTPCommandPtr RenameAction::SendCommand(FTPStatus &, QString &message)
{
    message = QStringLiteral("Renaming From ") + FTPModule::Quote(m_old);
    // The state has to name the command in flight, because GotResponse picks its branch by it.
    SetState(QStringLiteral("RNFR"));
    return command(QStringLiteral("RNFR"), m_old);
}

bool RenameAction::GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &next,
                               QString &message)
{
    if (State() == QStringLiteral("RNFR")) {
        // 350 means the server holds the old name and waits for the new one. After any other code
        // RNTO is not sent.
        if (response.Code() != 350)
            return endsWith(*this, false);
        // Moved on before returning, so that the reply to RNTO is judged against 250 and not
        // against 350.
        SetState(QStringLiteral("RNTO"));
        message = QStringLiteral("Renaming To ") + FTPModule::Quote(m_new);
        next = command(QStringLiteral("RNTO"), m_new);
        return true;
    }
    if (State() == QStringLiteral("RNTO"))
        return endsWith(*this, response.Code() == 250);
    return false;
}

void PermissionsAction::Initialize()
{
    SetName(QStringLiteral("CHMOD"));
    SetTask(QStringLiteral("Changing Permissions..."));
}

FTPCommandPtr PermissionsAction::SendCommand(FTPStatus &, QString &message)
{
    message = QStringLiteral("Sending Command");
    // The permissions come before the path, giving a parameter such as "644 /pub/a.txt". Both are
    // sent as given, without a check of their form.
    return command(QStringLiteral("SITE CHMOD"), m_permissions + u' ' + m_path);
}

bool PermissionsAction::GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &)
{
    return endsWith(*this, response.Code() == 200);
}

RawAction::RawAction(FTPCommandPtr c, const QString &task, const QString &status)
{
    InitializeOnce();
    m_command = std::move(c);
    m_status = status;
    // Comes after InitializeOnce so that the caller's text replaces the default one; an empty task
    // keeps the default.
    if (!task.isEmpty())
        SetTask(task);
}

void RawAction::Initialize()
{
    SetName(QStringLiteral("RAW"));
    SetTask(QStringLiteral("Sending Raw Command"));
}

FTPCommandPtr RawAction::SendCommand(FTPStatus &, QString &message)
{
    // With no status text the command describes itself through LogText, the form in which a
    // password is masked. With neither a status nor a command the message stays empty, and the
    // null command is returned as it is.
    message = m_status.isEmpty() && m_command ? m_command->LogText() : m_status;
    return m_command;
}

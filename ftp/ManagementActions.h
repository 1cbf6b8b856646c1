/*
 * Declares the actions that manage remote directories and files without looking after a transfer
 * of their own. An action is built with its arguments, Initialize gives it a name and a task text,
 * SendCommand supplies its first command and GotResponse judges the replies. The objects keep just
 * their arguments and display texts; the session's current directory belongs to FTPStatus, which
 * MakeAction alone reads here.
 */
#pragma once

#include "FTPAction.h"

// The remote file-management actions: one command (two for a rename), judged by its exact success code.

class DirectoryAction : public FTPAction
{
public:
    // An empty path means the root "/", not the current directory.
    explicit DirectoryAction(const QString &path);

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &) override;

private:
    QString m_path;
    // For the progress text only; when it is empty the text names no directory.
    QString m_name;
};

// Sends CDUP, so the target depends on where the session stands at that moment. Both 200 and 250
// count as success.
class ParentAction : public FTPAction
{
public:
    ParentAction() { InitializeOnce(); }

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &) override;
};

// Sends PWD and succeeds on 257 alone. It sets no result of its own.
class PathAction : public FTPAction
{
public:
    PathAction() { InitializeOnce(); }

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &) override;
};

// Result: the absolute path of the created directory.
class MakeAction : public FTPAction
{
public:
    // The directory is sent unchanged with MKD, so a relative one is taken from the session's
    // current directory.
    explicit MakeAction(const QString &directory);

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &status, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &) override;

private:
    QString m_directory;
};

// Nothing asks the server what the path is: the caller's flag alone chooses between RMD and DELE,
// and success is a 250 for both.
class DeleteAction : public FTPAction
{
public:
    DeleteAction(const QString &path, bool isDirectory);
    QString RemotePath() const { return m_path; }
    bool IsDirectory() const { return m_directory; }

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &) override;

private:
    QString m_path;
    bool m_directory = false;
    QString m_name;
};

// Sends RNFR with the old path and, once the server answers 350, RNTO with the new one. Both paths
// go out as given, so one that is relative depends on the current directory.
class RenameAction : public FTPAction
{
public:
    RenameAction(const QString &oldPath, const QString &newPath);
    QString RenameFrom() const { return m_old; }
    QString RenameTo() const { return m_new; }

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    // Uses `next` and `message`, unlike the other actions here, because the first good reply leads
    // to a second command.
    bool GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &next, QString &message) override;

private:
    QString m_old;
    QString m_new;
};

// Initialised on first use, after its arguments are stored.
class PermissionsAction : public FTPAction
{
public:
    // The permissions are text that goes to the server as it is, such as "755".
    PermissionsAction(const QString &path, const QString &permissions) : m_path(path), m_permissions(permissions) {}
    QString RemotePath() const { return m_path; }
    QString NewPermissions() const { return m_permissions; }

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &response, FTPCommandPtr &, QString &) override;

private:
    QString m_path;
    QString m_permissions;
};

// Any command; ends with the first reply that reaches it, whatever its code, and never fails through it.
class RawAction : public FTPAction
{
public:
    // An empty task keeps the default task text, and an empty status shows the command's LogText
    // instead.
    RawAction(FTPCommandPtr command, const QString &task, const QString &status);

protected:
    void Initialize() override;
    FTPCommandPtr SendCommand(FTPStatus &status, QString &message) override;
    bool GotResponse(FTPStatus &, const FTPCommandPtr &, const FTPResponse &, FTPCommandPtr &, QString &) override { return false; }

private:
    // Handed out by SendCommand without a copy, so the caller's pointer and the one sent refer to
    // the same object.
    FTPCommandPtr m_command;
    QString m_status;
};

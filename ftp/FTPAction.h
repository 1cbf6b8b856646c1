#pragma once

#include "FTPCommand.h"
#include "FTPResponse.h"

#include <QString>
#include <QVariant>

class FTPStatus;

// The common base of actions and sequences, the argument of the connection's completion event.
class FTPObject
{
public:
    virtual ~FTPObject() = default;
};

// One FTP operation as a small state machine: it yields a first command (GetCommand), reads each reply
// that reaches it (ProcessResponse) and either yields the next command or ends. Success or failure is
// decided by each concrete action from exact reply codes. A command holding CR, LF or NUL, or one the
// session's encoding cannot hold (Latin-1 unless UTF-8 was negotiated), is never handed out: the action
// fails instead, with a reply of its own that names the cause, so nothing of it reaches the server.
class FTPAction : public FTPObject
{
public:
    FTPAction() = default;
    ~FTPAction() override = default;

    FTPCommandPtr GetCommand(FTPStatus &status, QString &message);
    bool ProcessResponse(FTPStatus &status, const FTPResponse &response, FTPCommandPtr &next, QString &message);

    QString Name() const { return m_name; }
    void SetName(const QString &name) { m_name = name; }
    bool Failed() const { return m_failed; }
    void SetFailed(bool failed) { m_failed = failed; }
    FTPCommandPtr LastCommand() const { return m_command; }
    FTPResponse LastResponse() const { return m_response; }
    QString Task() const { return m_task; }
    void SetTask(const QString &task) { m_task = task; }
    QString State() const { return m_state; }
    void SetState(const QString &state) { m_state = state; }
    QVariant Result() const { return m_result; }
    bool HasResult() const { return m_result.isValid(); }
    // Fails the action with a reply of its own making (a data connection that broke, a refused PASV):
    // that reply is then its LastResponse. Once an action has failed, later replies (the change back to
    // the starting directory) do not replace the one that failed it.
    void Fail(const FTPResponse &reply);
    // The session gave the action up (abort, time-out, disconnection): it drops what it left behind
    // locally (a download's temporary file).
    virtual void Abandon() {}

protected:
    void SetResult(const QVariant &value) { m_result = value; }
    // Runs Initialize once, from the constructor of a concrete action (before its own fields are set)
    // or else on the first GetCommand or ProcessResponse.
    void InitializeOnce();

    virtual FTPCommandPtr SendCommand(FTPStatus &status, QString &message) { return nullptr; }
    virtual void Initialize() {}
    virtual bool GotResponse(FTPStatus &status, const FTPCommandPtr &lastCommand, const FTPResponse &response,
                             FTPCommandPtr &next, QString &message)
    {
        return false;
    }

private:
    bool refuseUnsafe(const FTPCommandPtr &command, FTPStatus &status);

    bool m_failed = false;
    bool m_ownReply = false;
    FTPCommandPtr m_command;
    QString m_state;
    bool m_initialized = false;
    QString m_name;
    FTPResponse m_response;
    QString m_task;
    QVariant m_result;
};

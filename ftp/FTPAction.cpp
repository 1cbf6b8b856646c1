#include "FTPAction.h"

#include <foundation/RuntimeExceptionPlus.h>

void FTPAction::InitializeOnce()
{
    if (m_initialized)
        return;
    m_initialized = true;
    Initialize();
}

bool FTPAction::refuseUnsafe(const FTPCommandPtr &command)
{
    if (!command || command->IsSafe())
        return false;
    // The parameter itself is not logged: it may be a password.
    RuntimeExceptionPlus::DebugLog(QStringLiteral("FTPAction: ") + m_name + QStringLiteral(": the parameter of ")
                                   + command->Command()
                                   + QStringLiteral(" holds a line break or NUL; nothing was sent"));
    m_failed = true;
    return true;
}

void FTPAction::Fail(const FTPResponse &reply)
{
    if (!m_failed)
        m_response = reply;
    m_failed = true;
    m_ownReply = true;
}

FTPCommandPtr FTPAction::GetCommand(FTPStatus &status, QString &message)
{
    InitializeOnce();
    QString hookMessage;
    FTPCommandPtr command = SendCommand(status, hookMessage);
    if (refuseUnsafe(command))
        command.reset();
    m_command = command;
    message = hookMessage;
    return m_command;
}

bool FTPAction::ProcessResponse(FTPStatus &status, const FTPResponse &response, FTPCommandPtr &next, QString &message)
{
    InitializeOnce();
    FTPCommandPtr hookNext;
    QString hookMessage;
    const bool failedBefore = m_failed;
    const bool goOn = GotResponse(status, m_command, response, hookNext, hookMessage);
    if (!failedBefore && !m_ownReply)
        m_response = response;
    if (!goOn)
        return false;
    if (refuseUnsafe(hookNext))
        return false;
    next = hookNext;
    message = hookMessage;
    m_command = hookNext;
    return true;
}

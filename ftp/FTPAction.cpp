#include "FTPAction.h"

#include "FTPModule.h"
#include "FTPStatus.h"

void FTPAction::InitializeOnce()
{
    if (m_initialized)
        return;
    m_initialized = true;
    Initialize();
}

namespace {

bool fitsLatin1(const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() > 0xff)
            return false;
    }
    return true;
}

} // namespace

bool FTPAction::refuseUnsafe(const FTPCommandPtr &command, FTPStatus &status)
{
    if (!command)
        return false;
    const bool password = command->Command().compare(QStringLiteral("PASS"), Qt::CaseInsensitive) == 0;
    QString why;
    if (!command->IsSafe()) {
        // The parameter itself is not shown: it may be a password.
        why = QStringLiteral("the parameter of ") + command->Command()
            + QStringLiteral(" holds a line break or NUL; nothing was sent");
    } else if (status.UTF8() ? !command->Text().isValidUtf16() : !fitsLatin1(command->Text())) {
        // Sent as it would be, "?" would stand for each character it cannot hold, and a name with
        // question marks may well name another file.
        why = (password ? QStringLiteral("the password") : FTPModule::Quote(command->LogText()))
            + (status.UTF8() ? QStringLiteral(" is not valid Unicode; nothing was sent")
                             : QStringLiteral(" holds characters that Latin-1 cannot hold, and the server offers "
                                              "no UTF-8; nothing was sent"));
    } else {
        return false;
    }
    // The reply of its own making names the cause; line breaks in it show as escapes.
    FTPModule::Log(QStringLiteral("FTPAction: ") + m_name + QStringLiteral(": ") + why);
    Fail(FTPResponse(0, FTPModule::LogEscaped(why), false));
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
    if (refuseUnsafe(command, status))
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
    if (refuseUnsafe(hookNext, status))
        return false;
    next = hookNext;
    message = hookMessage;
    m_command = hookNext;
    return true;
}

#include "FTPSocket.h"

#include "FTPCertificateTrust.h"
#include "FTPModule.h"
#include "FTPDataAddress.h"
#include "FTPTransfer.h"
#include "ListAction.h"
#include "TransferSocket.h"
#include "LoginAction.h"
#include "ManagementActions.h"

#include <foundation/RuntimeExceptionPlus.h>

#include <QPointer>

FTPSocket::FTPSocket(QObject *parent) : platform::SSLSocket(parent) { initialize(); }

FTPSocket::~FTPSocket()
{
    m_willBeDestroyed = true;
    clearProperties();
}

void FTPSocket::initialize()
{
    m_willBeDestroyed = false;
    clearProperties();
    m_status = std::make_unique<FTPStatus>();
    m_timer = std::make_unique<FTPTimer>(this);
    if (m_timeout == 0)
        m_timeout = kDefaultTimeout;
    m_reader.Reset();
    m_reader.SetUTF8(m_utf8);
    SetSecure(false); // explicit TLS starts in clear text
}

void FTPSocket::clearProperties()
{
    m_action.reset();
    m_status.reset();
    m_command.reset();
    m_afterTLS.reset();
    m_response = FTPResponse();
    m_cachedResponse = FTPResponse();
    if (m_timer) {
        m_timer->Stop();
        m_timer->SetSocket(nullptr);
        m_timer.reset();
    }
    forgetTransfer();
    m_type.clear();
    m_loggedIn = false;
    m_busy = false;
    m_tlsPending = false;
    m_user.clear();
    m_pass.clear();
}

void FTPSocket::startTiming()
{
    if (m_timer && m_timeout > 0)
        m_timer->Start(m_timeout);
}

void FTPSocket::stopTiming()
{
    if (m_timer)
        m_timer->Stop();
}

void FTPSocket::Login(const QString &host, int port, const QString &user, const QString &password)
{
    if (IsConnected() || m_action)
        DisconnectFromServer();
    initialize();
    m_user = user;
    m_pass = password;
    if (m_user.isEmpty()) {
        m_user = QStringLiteral("anonymous");
        m_pass = kAnonymousPassword;
    }
    m_lastUser = user;
    m_lastPass = password;
    m_host = host;
    m_hostPort = port;
    m_errorText.clear();
    m_action = std::make_shared<LoginAction>(m_user, m_pass, m_explicitTLS);
    startTiming();
    emit progressChange(m_action->Task(), QStringLiteral("Opening Connection"));
    if (m_explicitTLS) {
        const QByteArray trusted = FTPCertificateTrust::TrustedDigest(host, port);
        if (!trusted.isEmpty())
            SetTrustedCertificate(trusted);
    }
    SetAddress(host);
    SetPort(port);
    Connect();
}

void FTPSocket::ReLogin()
{
    const QString user = m_lastUser, pass = m_lastPass, host = m_host;
    Login(host, m_hostPort, user, pass);
}

void FTPSocket::DisconnectFromServer()
{
    stopTiming();
    if (IsConnected())
        Write("QUIT\r\n");
    m_willBeDestroyed = true;
    Close();
    clearProperties();
    emit disconnected();
}

bool FTPSocket::Perform(std::shared_ptr<FTPAction> action)
{
    if (m_busy || !action || !IsConnected() || !m_loggedIn || m_willBeDestroyed)
        return false;
    m_busy = true;
    m_action = std::move(action);
    QString message;
    const FTPCommandPtr first = m_action->GetCommand(*m_status, message);
    if (!first && m_action->Failed()) {
        // Refused before anything was sent (a line break in a parameter): it ends from the loop, not
        // inside this call.
        QMetaObject::invokeMethod(this, [this, a = m_action] {
            if (m_action == a && m_busy)
                nextAction(nullptr);
        }, Qt::QueuedConnection);
        return true;
    }
    send(first);
    emit progressChange(m_action->Task(), message);
    return true;
}

void FTPSocket::send(const FTPCommandPtr &command)
{
    if (m_timer && m_timeout > 0)
        m_timer->doReset();
    if (!command) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("FTPSocket.Send: NewCommand is nil"));
        return;
    }
    if (auto transfer = std::dynamic_pointer_cast<FTPTransfer>(command); transfer && !m_transfer) {
        // The transfer command waits until its data connection is arranged.
        m_transfer = transfer;
        prepareTransfer();
        return;
    }
    if (m_tlsPending) {
        // Nothing goes out in clear text once AUTH TLS is accepted: the command waits for the handshake.
        m_afterTLS = command;
        return;
    }
    write(command);
}

void FTPSocket::write(const FTPCommandPtr &command)
{
    m_command = command;
    startTiming();
    const QString text = command->Text() + QStringLiteral("\r\n");
    Write(m_utf8 ? text.toUtf8() : text.toLatin1());
}

void FTPSocket::Event_Connected()
{
    if (m_willBeDestroyed)
        return;
    startTiming();
}

void FTPSocket::Event_Encrypted()
{
    if (m_willBeDestroyed)
        return;
    m_tlsPending = false;
    startTiming();
    if (FTPCommandPtr waiting = std::exchange(m_afterTLS, nullptr))
        write(waiting);
}

bool FTPSocket::Event_SendProgress(qint64, qint64)
{
    if (!m_willBeDestroyed)
        startTiming();
    return false;
}

void FTPSocket::Event_DataAvailable()
{
    if (m_willBeDestroyed)
        return;
    startTiming();
    const QList<FTPResponse> replies = m_reader.Feed(ReadAll());
    for (const FTPResponse &reply : replies) {
        if (m_willBeDestroyed)
            return; // a handler ended the session
        FTPResponse r = reply;
        if (r.Code() == 226 && m_completed) {
            r.SetData(m_parkedData);
            m_parkedData.clear();
        }
        m_response = r;
        if (!handleResponse(r))
            processResponse(r);
    }
    if (m_reader.Failed() && !m_willBeDestroyed)
        fatal(m_reader.ErrorText(), kLostConnection);
}

void FTPSocket::fatal(const QString &text, int code)
{
    m_errorText = text;
    RuntimeExceptionPlus::DebugLog(QStringLiteral("FTPSocket: ") + text);
    const FTPResponse reply(0, text, false);
    const bool loggingIn = !m_loggedIn;
    const bool busy = m_busy;
    const std::shared_ptr<FTPAction> action = m_action;
    DisconnectFromServer();
    if (loggingIn)
        emit loginFailed(reply);
    else if (busy)
        emit protocolError(reply);
    if (loggingIn || busy)
        emit operationCompleted(loggingIn ? nullptr : action.get());
    if (code != 0)
        emit tcpError(code);
}

bool FTPSocket::handleResponse(const FTPResponse &response)
{
    const int code = response.Code();
    if (code == 421) {
        // The server is closing the session: whatever runs has failed.
        const std::shared_ptr<FTPAction> action = m_action;
        const bool loggingIn = !m_loggedIn;
        const bool busy = m_busy;
        m_errorText = response.Text();
        DisconnectFromServer();
        if (loggingIn)
            emit loginFailed(response);
        else if (busy)
            emit protocolError(response);
        if (loggingIn || busy)
            emit operationCompleted(loggingIn ? nullptr : action.get());
        return true;
    }
    if (code == 125 || code == 150)
        return true;
    if (!m_command)
        return false;
    const QString verb = m_command->Command().toUpper();
    if (verb == QStringLiteral("AUTH") && code == 234) {
        m_tlsPending = true;
        StartTLS();
    } else if ((verb == QStringLiteral("CWD") || verb == QStringLiteral("XCWD")) && code == 250) {
        m_cachedResponse = response;
        send(std::make_shared<FTPCommand>(QStringLiteral("PWD"), true));
        return true;
    } else if ((verb == QStringLiteral("PWD") || verb == QStringLiteral("XPWD")) && code == 257) {
        updateDirectory(FTPModule::DirectoryFromResponse(response.Message()));
    } else if (verb == QStringLiteral("CDUP") && (code == 200 || code == 250)) {
        m_cachedResponse = response;
        send(std::make_shared<FTPCommand>(QStringLiteral("PWD"), true));
        return true;
    }
    if (m_command->Internal()) {
        if (verb == QStringLiteral("PWD")) {
            processResponse(m_cachedResponse);
            return true;
        }
        if (verb == QStringLiteral("TYPE")) {
            // A refused type would be asked for again and again: it fails the action instead.
            if (code != 200) {
                failTransfer(response);
                return true;
            }
            m_type = m_command->Parameter().left(1);
            prepareTransfer();
            return true;
        }
        if (verb == QStringLiteral("PASV")) {
            if (code != 227) {
                failTransfer(response);
                return true;
            }
            passiveConnect(response);
            return true;
        }
    }
    if (m_transfer && code == 226 && !m_completed) {
        // The data is still arriving: the reply waits for the end of the data connection.
        m_waiting = true;
        m_heldReply = response;
        return true;
    }
    return false;
}

void FTPSocket::prepareTransfer()
{
    if (!m_transfer) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("FTPSocket.PrepareTransfer: myTransfer is nil"));
        return;
    }
    m_data.reset();
    const QString type = m_transfer->IsText() ? QStringLiteral("A") : QStringLiteral("I");
    if (m_type != type) {
        send(std::make_shared<FTPCommand>(QStringLiteral("TYPE"), type, true));
        return;
    }
    send(std::make_shared<FTPCommand>(QStringLiteral("PASV"), true));
}

void FTPSocket::passiveConnect(const FTPResponse &response)
{
    const FTPDataAddress::Passive passive = FTPDataAddress::ParsePassiveReply(response.Message());
    if (!passive.valid) {
        failTransfer(response);
        return;
    }
    // The data connection goes to the control connection's peer, whatever address the reply names: a
    // server must not send the client to a third host.
    m_data = std::make_unique<TransferSocket>(this);
    m_data->SetAddress(RemoteAddress().toString());
    m_data->SetPort(passive.port);
    m_data->Connect();
    write(m_transfer);
}

void FTPSocket::failTransfer(const FTPResponse &response)
{
    if (m_action)
        m_action->SetFailed(true);
    nextAction(&response);
}

void FTPSocket::forgetTransfer()
{
    m_transfer.reset();
    m_data.reset();
    m_parkedData.clear();
    m_completed = false;
    m_waiting = false;
    m_heldReply = FTPResponse();
}

void FTPSocket::transferCompleted(const QByteArray &data)
{
    if (m_willBeDestroyed || !m_transfer)
        return;
    const QString text = m_utf8 ? QString::fromUtf8(data) : QString::fromLatin1(data);
    startTiming();
    if (m_waiting) {
        FTPResponse reply = m_heldReply;
        reply.SetData(text);
        m_waiting = false;
        QMetaObject::invokeMethod(this, [this, reply] { processResponse(reply); }, Qt::QueuedConnection);
        return;
    }
    m_parkedData = text;
    m_completed = true;
}

void FTPSocket::transferFailed(int code)
{
    if (m_willBeDestroyed || !m_transfer)
        return;
    const FTPResponse reply(0, QStringLiteral("the data connection failed (error %1)").arg(code), false);
    QMetaObject::invokeMethod(this, [this, reply] {
        if (m_transfer)
            failTransfer(reply);
    }, Qt::QueuedConnection);
}

void FTPSocket::updateDirectory(const QString &path)
{
    if (path.isEmpty() || !m_status)
        return;
    if (path.startsWith(u'/'))
        m_status->SetCurrentDirectory(path);
    else
        m_status->SetCurrentDirectory(FTPModule::RelativeToAbsolute(m_status->CurrentDirectory(), path));
}

void FTPSocket::processResponse(const FTPResponse &response)
{
    if (!m_action)
        return;
    // A reply while nothing runs (a late or unsolicited one) belongs to no action.
    if (m_loggedIn && !m_busy)
        return;
    FTPCommandPtr next;
    QString message;
    if (m_action->ProcessResponse(*m_status, response, next, message) && next) {
        emit progressChange(m_action->Task(), message);
        send(next);
        return;
    }
    nextAction(nullptr);
}

void FTPSocket::nextAction(const FTPResponse *response)
{
    const FTPResponse given = response ? *response : FTPResponse();
    response = response ? &given : nullptr; // the reply may live in what forgetTransfer clears
    forgetTransfer();
    startTiming();
    if (!m_action)
        return;
    const std::shared_ptr<FTPAction> action = m_action;
    m_busy = false;
    const QString name = action->Name();
    if (action->Failed()) {
        if (name == QStringLiteral("LOGIN")) {
            const FTPResponse last = action->LastResponse();
            DisconnectFromServer();
            emit loginFailed(last);
            emit operationCompleted(nullptr);
            return;
        }
        emit protocolError(response ? *response : action->LastResponse());
    } else if (name == QStringLiteral("LOGIN")) {
        m_loggedIn = true;
        emit loggedIn();
    } else if (name == QStringLiteral("PATH")) {
        emit gotDirectory(CurrentDirectory());
    } else if (name == QStringLiteral("DIRECTORY") || name == QStringLiteral("PARENT")) {
        emit changedDirectory(CurrentDirectory(), name == QStringLiteral("PARENT"));
    } else if (auto *list = dynamic_cast<ListAction *>(action.get()); list && name == QStringLiteral("LIST")) {
        emit listReceived(action->Result().value<std::shared_ptr<FTPListing>>(), list->AllFiles());
    } else if (name == QStringLiteral("MAKE")) {
        emit directoryCreated(action->Result().toString());
    } else if (auto *rename = dynamic_cast<RenameAction *>(action.get()); rename && name == QStringLiteral("RENAME")) {
        emit renameSuccess(rename->RenameFrom(), rename->RenameTo());
    } else if (auto *del = dynamic_cast<DeleteAction *>(action.get()); del && name == QStringLiteral("DELETE")) {
        emit deleteSuccess(del->RemotePath(), del->IsDirectory());
    } else if (auto *chmod = dynamic_cast<PermissionsAction *>(action.get()); chmod && name == QStringLiteral("CHMOD")) {
        emit permissionsChanged(chmod->RemotePath(), chmod->NewPermissions());
    } else if (name == QStringLiteral("RAW")) {
        emit customSuccess(action->LastCommand() ? action->LastCommand()->LogText() : QString(), action->LastResponse());
    }
    emit operationCompleted(m_action.get());
}

void FTPSocket::Event_Error(int code)
{
    if (m_willBeDestroyed || code == 0)
        return;
    const bool rejected = code == kOpenConnectionError && !CertificateFailure().isEmpty();
    const QByteArray digest = PeerCertificateDigest();
    const QString reason = CertificateFailure();
    if (rejected)
        emit certificateRejected(m_host, m_hostPort, digest, reason);
    m_errorText = LastErrorText();
    DisconnectFromServer();
    if (rejected && m_askAboutCertificates && FTPCertificateTrust::Ask(m_host, m_hostPort, digest, reason)) {
        ReLogin();
        return;
    }
    emit tcpError(code);
}

void FTPSocket::TimesUp()
{
    if (m_willBeDestroyed)
        return;
    if (m_loggedIn && !m_busy)
        return; // an idle session may be silent
    const QString command = m_command ? m_command->LogText() : QString();
    const FTPResponse response = m_response;
    m_errorText = QStringLiteral("the server did not answer within %1 seconds").arg(m_timeout);
    DisconnectFromServer();
    emit timedOut(command, response);
}

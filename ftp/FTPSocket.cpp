/*
 * Runs one FTP session: logs in over a control connection, performs one action or sequence at a
 * time and reports the outcome by signals. Commands leave through send and write;
 * Event_DataAvailable brings the replies to handleResponse, which uses them up or lets
 * processResponse ask the action for its next command. Transfers take a detour through
 * prepareTransfer and a separate data connection. nextAction ends an action and moves a sequence
 * on. m_busy keeps out a second operation, while m_outstanding and m_discard keep late replies
 * away from the wrong action.
 */
#include "FTPSocket.h"

#include "FTPCertificateTrust.h"
#include "FTPModule.h"
#include "FTPDataAddress.h"
#include "FTPTransfer.h"
#include "ListAction.h"
#include "TransferSocket.h"
#include "LoginAction.h"
#include "ManagementActions.h"
#include "DirectorySequences.h"
#include "FTPQueue.h"
#include "TransferActions.h"

#include <platform/Dialogs.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QPointer>

void FTPSocket::LaterDelete::operator()(TransferSocket *socket) const
{
    // A data connection may be dropped from inside its own event: it stops at once and goes later.
    socket->Stop();
    socket->deleteLater();
}

FTPSocket::FTPSocket(QObject *parent) : platform::SSLSocket(parent) { initialize(); }

FTPSocket::~FTPSocket()
{
    m_willBeDestroyed = true;
    clearProperties();
}

// Puts the object in the state of a session about to open. Login calls it again for each new
// session, which also clears the m_willBeDestroyed left by a disconnect.
void FTPSocket::initialize()
{
    m_willBeDestroyed = false;
    clearProperties();
    m_status = std::make_unique<FTPStatus>();
    m_timer = std::make_unique<FTPTimer>(this);
    // Just 0 is replaced: a negative m_timeout stays and turns timing off, because startTiming
    // needs a value above 0.
    if (m_timeout == 0)
        m_timeout = kDefaultTimeout;
    if (m_bufferSize <= 0)
        m_bufferSize = 102400;
    m_reader.Reset();
    m_sessionUTF8 = m_forceUTF8;
    m_reader.SetUTF8(m_sessionUTF8);
    m_status->SetUTF8(m_sessionUTF8);
    // m_outstanding counts the final replies (200 and up) the server still owes. The greeting
    // answers no command, so it is counted in advance.
    m_outstanding = 1; // the greeting
    m_discard = 0;
    m_publishingErrorShown = false;
    SetSecure(false); // explicit TLS starts in clear text
}

// Drops what belongs to one session. m_host, m_hostPort, m_lastUser, m_lastPass and m_errorText
// are left, since ReLogin and a later look at the error need them. m_status stays null from here
// until initialize, which is why several methods test it.
void FTPSocket::clearProperties()
{
    if (m_action)
        m_action->Abandon();
    if (m_abortedAction)
        m_abortedAction->Abandon();
    m_action.reset();
    m_abortedAction.reset();
    m_sequence.reset();
    m_aborted = false;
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

// Restarts the wait for the server, with m_timeout in seconds. Traffic on the control and the data
// connection leads here, so a long transfer does not time out while bytes move.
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

// Opens a new session, ending one that is open or still being set up. The LoginAction is put in
// m_action but sends nothing yet: the server's greeting reaches it through processResponse and
// asks it for its first command. m_busy stays false meanwhile; it is m_loggedIn being false that
// marks this phase.
void FTPSocket::Login(const QString &host, int port, const QString &user, const QString &password)
{
    if (IsConnected() || m_action)
        DisconnectFromServer();
    // Must come before the fields below, because it clears m_user and m_pass.
    initialize();
    m_user = user;
    m_pass = password;
    if (m_user.isEmpty()) {
        m_user = QStringLiteral("anonymous");
        m_pass = kAnonymousPassword;
    }
    // The name as given, even if empty, so ReLogin takes the anonymous path again.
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

// Ends the session from this side. m_willBeDestroyed is set before Close so that the events Close
// causes are ignored, and it stays set until the next Login, which makes Perform refuse work.
// disconnected() comes last, when the state is already cleared; callers that need the action or a
// reply must save them first.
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

// True means the action was taken on, not that it succeeded: the outcome comes by signal. False
// means nothing was sent. m_action outlives the operation, so m_busy, not m_action, tells whether
// something runs.
bool FTPSocket::Perform(std::shared_ptr<FTPAction> action)
{
    if (m_busy || !action || !IsConnected() || !m_loggedIn || m_willBeDestroyed)
        return false;
    m_sequence.reset();
    m_busy = true;
    startAction(std::move(action));
    return true;
}

bool FTPSocket::Perform(std::shared_ptr<FTPSequence> sequence)
{
    if (m_busy || !sequence || !IsConnected() || !m_loggedIn || m_willBeDestroyed)
        return false;
    m_busy = true;
    m_sequence = sequence;
    std::shared_ptr<FTPAction> first = sequence->GetAction(*m_status);
    if (!first) {
        // Nothing to do: no command, no event.
        m_busy = false;
        m_sequence.reset();
        return true;
    }
    startAction(std::move(first));
    return true;
}

void FTPSocket::startAction(std::shared_ptr<FTPAction> action)
{
    m_action = std::move(action);
    QString message;
    const FTPCommandPtr first = m_action->GetCommand(*m_status, message);
    if (!first) {
        // Refused before anything was sent (a line break in a parameter, a local file it will not
        // write): it ends from the loop, not inside this call.
        if (!m_action->Failed())
            FTPModule::Log(QStringLiteral("FTPSocket.Send: NewCommand is nil"));
        // The captured pointer keeps the action alive, so the comparison cannot match a new action
        // at the same address. If the session ended in between, nothing happens.
        QMetaObject::invokeMethod(this, [this, a = m_action] {
            if (m_action == a && m_busy)
                nextAction(nullptr);
        }, Qt::QueuedConnection);
        return;
    }
    send(first);
    emit progressChange(m_action->Task(), message);
}

// Decides what happens to a command before it reaches the wire: a transfer is held while its data
// connection is arranged, a command after AUTH TLS waits for encryption, the rest goes to write.
// The socket's own TYPE, SIZE, PASV and PORT commands come through here too.
void FTPSocket::send(const FTPCommandPtr &command)
{
    if (m_timer && m_timeout > 0)
        m_timer->doReset();
    if (!command) {
        FTPModule::Log(QStringLiteral("FTPSocket.Send: NewCommand is nil"));
        return;
    }
    // "REST 300" sets m_offset to 300, which updateTransfer adds to the progress and
    // handleResponse checks before it takes a size from a 150 reply. forgetTransfer sets it back
    // to 0.
    if (command->Command().compare(QStringLiteral("REST"), Qt::CaseInsensitive) == 0 && command->HasParameter())
        m_offset = command->Numeric();
    if (auto transfer = std::dynamic_pointer_cast<FTPTransfer>(command); transfer && !m_transfer) {
        // The transfer command waits until its data connection is arranged.
        m_transfer = transfer;
        m_transferAnnounced = false;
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

// Puts a command on the wire and counts the final reply it will bring. m_command is set here
// because handleResponse judges a reply by the command last written.
void FTPSocket::write(const FTPCommandPtr &command)
{
    m_command = command;
    ++m_outstanding;
    startTiming();
    // Actions never hand out a command the encoding cannot hold (FTPAction refuses it first).
    const QString text = command->Text() + QStringLiteral("\r\n");
    Write(m_sessionUTF8 ? text.toUtf8() : text.toLatin1());
}

void FTPSocket::Event_Connected()
{
    if (m_willBeDestroyed)
        return;
    // Commands are short and each waits for its reply: nothing is gained by holding one back.
    socket()->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    startTiming();
}

// The handshake is done: releases the command that send held back. If none was held, the next one
// goes out directly, as m_tlsPending is false again.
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

// Handles the finished replies in order. A handler may end the session in the middle, hence the
// test before each reply. Replies completed before a failure of the reader are still handled; then
// the session is closed.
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
        // A 1xx reply announces that another will follow, so it settles nothing.
        const bool final = r.Code() >= 200;
        if (final && m_outstanding > 0)
            --m_outstanding;
        // Trace: an abort during a download leaves m_outstanding and m_discard at 1. A late 150 is
        // dropped without counting, then the 426 brings both to 0 and abortCompleted runs. 421
        // gets through, because it ends the session whatever is owed.
        if (m_discard > 0 && r.Code() != 421) {
            // Owed to a command of an ended or aborted operation: no action waits for it.
            if (final && --m_discard == 0 && m_aborted)
                abortCompleted();
            continue;
        }
        // The data arrived before the 226, so transferCompleted parked it, and it is joined to the
        // reply here. The opposite order is handled by m_waiting in handleResponse.
        if (r.Code() == 226 && m_completed) {
            r.SetData(m_parkedData);
            r.SetBytes(m_parkedBytes);
            m_parkedData.clear();
            m_parkedBytes.clear();
        }
        m_response = r;
        // The local r is passed on, not m_response, because DisconnectFromServer clears that
        // member while the reply is still in use.
        if (!handleResponse(r))
            processResponse(r);
    }
    if (m_reader.Failed() && !m_willBeDestroyed)
        fatal(m_reader.ErrorText(), kLostConnection);
}

// Closes the session on an error found on this side. The flags and the action are saved before
// DisconnectFromServer clears them; holding the action also keeps the pointer given to
// operationCompleted valid. A failed login reports nullptr instead, and an idle session reports no
// operation at all.
void FTPSocket::fatal(const QString &text, int code)
{
    m_errorText = text;
    FTPModule::Log(QStringLiteral("FTPSocket: ") + text);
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

// Deals with what a reply means for the session itself. True means the reply is used up; false
// lets processResponse pass it to the action, as happens after AUTH and OPTS, whose effects are
// applied here first.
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
    if (code == 125 || code == 150) {
        if (m_transfer)
            m_transferAnnounced = true;
        // "150 Opening BINARY mode data connection for x (1234 bytes)": a size where SIZE gave none. Not
        // after REST: servers differ on whether it counts the whole file or what is left.
        if (m_transfer && !m_transfer->Upload() && m_transfer->RemoteSize() < 0 && m_offset == 0) {
            static const QRegularExpression sized(QStringLiteral("\\((\\d+) bytes?\\)"));
            const QRegularExpressionMatch match = sized.match(response.Message());
            bool ok = false;
            const qint64 size = match.hasMatch() ? match.captured(1).toLongLong(&ok) : -1;
            if (ok && size >= 0)
                m_transfer->SetRemoteSize(size);
        }
        return true;
    }
    if (!m_command)
        return false;
    const QString verb = m_command->Command().toUpper();
    if (verb == QStringLiteral("AUTH") && code == 234) {
        // From here on send holds commands back. The reply still goes to the action, whose next
        // command then waits in m_afterTLS until Event_Encrypted.
        m_tlsPending = true;
        StartTLS();
    } else if (verb == QStringLiteral("OPTS") && code / 100 == 2
               && m_command->Parameter().simplified().compare(QStringLiteral("UTF8 ON"), Qt::CaseInsensitive) == 0) {
        useUTF8();
    } else if ((verb == QStringLiteral("CWD") || verb == QStringLiteral("XCWD")) && code == 250) {
        // The server is asked where the change led, and the action sees this saved reply once PWD
        // is answered. By then updateDirectory has stored the new path; if PWD is refused, the
        // action still gets the 250.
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
    // Replies to commands the socket put in itself. They steer the next step of the transfer here,
    // as the action did not ask for them.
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
        if (verb == QStringLiteral("SIZE")) {
            bool ok = false;
            const qint64 size = response.Message().trimmed().toLongLong(&ok);
            // Without a usable size the transfer goes on all the same; m_triedSize keeps
            // prepareTransfer from asking again.
            if (code == 213 && ok && size >= 0) {
                m_size = size;
                if (m_transfer)
                    m_transfer->SetRemoteSize(size);
            }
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
        if (verb == QStringLiteral("PORT")) {
            if (code != 200 || !m_transfer) {
                failTransfer(response);
                return true;
            }
            write(m_transfer);
            return true;
        }
    }
    if (m_transfer && m_transfer->Upload() && code == 226 && m_data)
        m_data->Confirmed(); // the bytes still unacknowledged are the server's now
    // A final reply other than 226, say 550, is not held and reaches the action at once.
    if (m_transfer && code == 226 && !m_completed) {
        // The data is still arriving: the reply waits for the end of the data connection.
        m_waiting = true;
        m_heldReply = response;
        return true;
    }
    return false;
}

// Finds the next missing step of the held transfer and sends one command for it. The reply to TYPE
// or SIZE brings control back here, until the type matches and the size is known or was asked for
// once; then PASV or PORT follows. A first passive download of unknown size thus sends TYPE, SIZE,
// PASV, RETR, and another of the same type starts at SIZE.
void FTPSocket::prepareTransfer()
{
    if (!m_transfer) {
        FTPModule::Log(QStringLiteral("FTPSocket.PrepareTransfer: myTransfer is nil"));
        return;
    }
    m_data.reset();
    const QString type = m_transfer->WireType();
    // m_type outlives the transfer, so TYPE is sent just when it changes. It comes before SIZE
    // because a server may count text differently from binary.
    if (m_type != type) {
        send(std::make_shared<FTPCommand>(QStringLiteral("TYPE"), type, true));
        return;
    }
    const QString verb = m_transfer->Command().toUpper();
    const bool sized = verb == QStringLiteral("RETR") || verb == QStringLiteral("APPE");
    if (m_size == 0 && m_transfer->RemoteSize() > 0)
        m_size = m_transfer->RemoteSize(); // known already (from the listing): no SIZE round trip
    if (m_size == 0 && sized && !m_triedSize) {
        m_triedSize = true;
        send(std::make_shared<FTPCommand>(QStringLiteral("SIZE"), m_transfer->Parameter(), true));
        return;
    }
    // Trace for APPE: the server answers SIZE with 300, so m_size and then the offset become 300.
    // Right after, m_size is replaced by the length of the local data, say 1000, as the total for
    // the progress. Swapping the two steps would give a wrong offset.
    if (verb == QStringLiteral("APPE") && m_transfer->Offset() == 0)
        m_transfer->SetOffset(m_size); // go on after the bytes the server has
    if (m_transfer->Upload())
        m_size = m_transfer->UsingFile() ? QFileInfo(m_transfer->File()).size() : m_transfer->Data().size();
    const bool protect = IsEncrypted();
    if (!m_passive) {
        // Active: listen where the control connection is, and take a connection from its peer only.
        m_data.reset(new TransferSocket(this, m_transfer, m_bufferSize, protect, FTPModule::MaxMemoryBytes()));
        // The port number 1 is a dummy: the call just tells whether the local address can be
        // written as a PORT argument.
        const bool ipv4 = !FTPDataAddress::PortArgument(LocalAddress(), 1).isEmpty();
        if (!ipv4 || !m_data->Listen(LocalAddress(), RemoteAddress())) {
            failTransfer(FTPResponse(0, QStringLiteral("could not listen for the data connection (IPv4 only)"), false));
            return;
        }
        // The socket already listens at this point, because its port number goes into the command.
        send(std::make_shared<FTPCommand>(QStringLiteral("PORT"), FTPDataAddress::PortArgument(LocalAddress(), m_data->Port()), true));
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
    m_data.reset(new TransferSocket(this, m_transfer, m_bufferSize, IsEncrypted(), FTPModule::MaxMemoryBytes()));
    m_data->SetAddress(RemoteAddress().toString());
    m_data->SetPort(passive.port);
    m_data->Connect();
    // Sent without waiting for the data connection, as the server already listens on that port.
    // Whether the data or the reply ends first is settled by m_waiting and m_completed.
    write(m_transfer);
}

// Ends the current action as failed, because of a server's reply or of a local reason with code 0.
// The held transfer is dropped by nextAction, even when there is no action to fail.
void FTPSocket::failTransfer(const FTPResponse &response)
{
    if (m_action) {
        m_action->Fail(response);
        m_action->Abandon();
    }
    nextAction(&response);
}

// Clears the state of one transfer, so that the next starts without a leftover size, offset or
// reply. m_type is not touched, since it tells what the server is set to. Resetting m_data stops
// the connection through LaterDelete.
void FTPSocket::forgetTransfer()
{
    m_transfer.reset();
    m_data.reset();
    m_parkedData.clear();
    m_parkedBytes.clear();
    m_completed = false;
    m_waiting = false;
    m_triedSize = false;
    m_size = 0;
    m_offset = 0;
    m_heldReply = FTPResponse();
}

// With TransferMax set, progress is measured against that total: 700 bytes with a TransferOffset
// of 5000 and a TransferMax of 20000 give 5700 of 20000. Otherwise it is measured against this
// file: 200 bytes after REST 300 with a size of 1000 give 500 of 1000.
void FTPSocket::updateTransfer(qint64 transferred, qint64 step)
{
    startTiming();
    if (m_aborted || !m_status)
        return;
    const qint64 max = static_cast<qint64>(m_status->TransferMax());
    if (max > 0)
        emit transferProgress(transferred + static_cast<qint64>(m_status->TransferOffset()) + m_offset, max, step);
    else
        emit transferProgress(transferred + m_offset, m_size, step);
}

void FTPSocket::updateFile()
{
    // Files have no type and creator codes here: the owner only hears of the write.
    if (auto *download = dynamic_cast<DownloadAction *>(m_action.get()))
        emit fileUpdated(download->Path(), download->File());
}

// Takes the data of a finished transfer. If the 226 came first it was held and is now completed
// with the data; if not, the data is parked for Event_DataAvailable to attach. The same bytes are
// passed on twice, raw and as text in the session's encoding.
void FTPSocket::transferCompleted(const QByteArray &data)
{
    if (m_willBeDestroyed || !m_transfer || m_aborted)
        return;
    const QString text = m_sessionUTF8 ? QString::fromUtf8(data) : QString::fromLatin1(data);
    startTiming();
    if (m_waiting) {
        FTPResponse reply = m_heldReply;
        reply.SetData(text);
        reply.SetBytes(data);
        m_waiting = false;
        m_completed = true;
        // Queued, because processResponse can lead to forgetTransfer, which could drop the data
        // connection while it is still reporting. The test on m_transfer discards the reply if the
        // transfer has ended by then.
        QMetaObject::invokeMethod(this, [this, reply, t = m_transfer] {
            if (m_transfer == t)
                processResponse(reply);
        }, Qt::QueuedConnection);
        return;
    }
    m_parkedData = text;
    m_parkedBytes = data;
    m_completed = true;
}

// Turns a broken or never opened data connection into a failed action. After an abort or a
// disconnect it does nothing, as the transfer is already given up. A code of 0 stands for no error
// number, and the text leaves it out.
void FTPSocket::transferFailed(int code, const QString &reason, bool neverConnected, int port)
{
    if (m_willBeDestroyed || !m_transfer || m_aborted)
        return;
    const QString text = code ? QStringLiteral("the data connection failed (error %1: %2)").arg(code).arg(reason)
                              : QStringLiteral("the data connection failed: ") + reason;
    const bool upload = m_transfer->Upload();
    FTPModule::Log(QStringLiteral("TransferSocket Error (%1):%2 on port: %3")
                       .arg(upload ? QStringLiteral("upload") : QStringLiteral("not upload"))
                       .arg(code).arg(port));
    FTPModule::Log(QStringLiteral("TransferSocket: ") + reason);
    const FTPResponse reply(0, text, false);
    QMetaObject::invokeMethod(this, [this, reply, neverConnected, port, upload, reason, t = m_transfer] {
        if (m_transfer != t)
            return;
        if (neverConnected) {
            // The signal's handler may delete this socket, which self then shows, or end the
            // session, which shows as a changed m_transfer.
            const QPointer<FTPSocket> self(this);
            emit dataConnectionNeverOpened(port, reason);
            if (!self)
                return;
            if (m_transfer != t) {
                // The owner ended the session: the box still tells what to change.
                publishingError(port, upload);
                return;
            }
        }
        // The action ends before the box is shown, so a sequence has already moved on by then.
        failTransfer(reply);
        if (neverConnected)
            publishingError(port, upload);
    }, Qt::QueuedConnection);
}

// Like transferFailed, but without the signal and the box about the port: the reason alone goes to
// the action, as a reply with code 0.
void FTPSocket::transferRefused(const QString &reason)
{
    if (m_willBeDestroyed || !m_transfer || m_aborted)
        return;
    FTPModule::Log(QStringLiteral("FTPSocket: ") + reason);
    const FTPResponse reply(0, reason, false);
    QMetaObject::invokeMethod(this, [this, reply, t = m_transfer] {
        if (m_transfer == t)
            failTransfer(reply);
    }, Qt::QueuedConnection);
}

void FTPSocket::useUTF8()
{
    // The replies already read were Latin-1; everything from here on is UTF-8.
    m_sessionUTF8 = true;
    m_reader.SetUTF8(true);
    if (m_status)
        m_status->SetUTF8(true);
}

void FTPSocket::publishingError(int port, bool upload)
{
    // Once per session: a queue of files must not raise a box per file.
    if (m_publishingErrorShown)
        return;
    m_publishingErrorShown = true;
    FTPModule::Log(QStringLiteral("Toggle the Secure Publishing option in the Preferences and try again"));
    FTPModule::Log(QStringLiteral("Check that FTP connections work on this connection"));
    FTPModule::Log(QStringLiteral("Check that the server accepts Passive FTP connections"));
    // The upload's advice quotes the option's name; the other form names it bare.
    const QString secure = upload ? QStringLiteral("'Secure publishing'") : QStringLiteral("Secure publishing");
    platform::Dialogs::messageBox(
        QStringLiteral("Publishing error"),
        QStringLiteral("Orvanta could not connect to port %1\n\nTo solve this issue, open the preferences and turn off %2 "
                       "under the Accounts tab. Then, turn off 'Use passive FTP connections' under the General tab and "
                       "try publishing again.")
            .arg(port)
            .arg(secure),
        platform::Dialogs::Icon::Caution);
}

// A relative path is resolved against the directory known so far; an empty one leaves that
// directory in place.
void FTPSocket::updateDirectory(const QString &path)
{
    if (path.isEmpty() || !m_status)
        return;
    if (path.startsWith(u'/'))
        m_status->SetCurrentDirectory(path);
    else
        m_status->SetCurrentDirectory(FTPModule::RelativeToAbsolute(m_status->CurrentDirectory(), path));
}

// Gives a reply to the running action. A next command is sent; anything else, success or failure,
// ends the action. During login m_busy is false, so the test for stray replies applies only once
// logged in.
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

// Closes the current action and decides what follows: the next action of the sequence, the end of
// the sequence, or the signals for a single action. For a failed single action other than a login,
// a given response is reported in place of the action's last one.
void FTPSocket::nextAction(const FTPResponse *response)
{
    const FTPResponse given = response ? *response : FTPResponse();
    response = response ? &given : nullptr; // the reply may live in what forgetTransfer clears
    forgetTransfer();
    startTiming();
    // Replies still owed to the ended action's commands (a transfer that broke before its reply) must
    // not reach the next one.
    m_discard = m_outstanding;
    if (!m_action)
        return;
    const std::shared_ptr<FTPAction> action = m_action;
    if (m_sequence) {
        std::shared_ptr<FTPAction> next;
        const std::shared_ptr<FTPSequence> sequence = m_sequence;
        // m_sequence and m_busy are checked again after ProcessAction, as the session may have
        // ended or the sequence been replaced during the call.
        if (sequence->ProcessAction(*m_status, action, next) && next && m_sequence == sequence && m_busy) {
            startAction(std::move(next));
            return;
        }
        if (m_sequence == sequence)
            endSequence();
        return;
    }
    // Cleared before the signals go out, since Perform refuses a handler's new operation while it
    // is set.
    m_busy = false;
    if (m_status) {
        m_status->SetTransferOffset(0);
        m_status->SetTransferMax(0);
    }
    // The signal is chosen by the action's name and, where its fields are needed, also by its
    // type. A successful action with another name gets just operationCompleted.
    const QString name = action->Name().toUpper();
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
    } else if (auto *d = dynamic_cast<DownloadAction *>(action.get()); d && name == QStringLiteral("DOWNLOAD")) {
        emit fileComplete(d->Path(), d->File(), d->Data(), d->CustomMode(), d->IsText(), false, d->Resumed());
    } else if (auto *u = dynamic_cast<UploadAction *>(action.get()); u && name == QStringLiteral("UPLOAD")) {
        emit fileComplete(u->RemotePath(), u->LocalFile(), u->RawData(), u->CustomMode(), u->IsText(), true, u->ResumeTransfer());
    }
    emit operationCompleted(m_action.get());
}

// Reports a finished sequence. It is taken out of m_sequence and m_busy is cleared first, so a
// handler may start the next one; the local pointer keeps it alive for the signals. A directory
// sequence that failed gives protocolError, whereas a queue gives queueCompleted either way.
void FTPSocket::endSequence()
{
    const std::shared_ptr<FTPSequence> sequence = std::exchange(m_sequence, nullptr);
    m_busy = false;
    const QString name = sequence->Name().toUpper();
    auto failed = [&] {
        if (sequence->Failed())
            emit protocolError(sequence->FailedResponse());
        return sequence->Failed();
    };
    if (auto *d = dynamic_cast<DeleteDirectory *>(sequence.get()); d && name == QStringLiteral("DELETE")) {
        if (!failed())
            emit deleteSuccess(d->RemotePath(), true);
    } else if (auto *dd = dynamic_cast<::DownloadDirectory *>(sequence.get()); dd && name == QStringLiteral("DOWNLOAD")) {
        if (!failed())
            emit directoryComplete(dd->RemotePath(), dd->LocalFolder(), dd->CustomMode(), dd->IsText(), false);
    } else if (auto *ud = dynamic_cast<UploadDirectory *>(sequence.get()); ud && name == QStringLiteral("UPLOAD")) {
        if (!failed())
            emit directoryComplete(ud->RemotePath(), ud->LocalFolder(), ud->CustomMode(), ud->IsText(), true);
    } else if (auto *q = dynamic_cast<FTPQueue *>(sequence.get())) {
        emit queueCompleted(q);
    }
    emit operationCompleted(sequence.get());
}

// Stops the running operation without ending the session. Dropping the data connection breaks a
// transfer; no command is sent for it. With clearSequence false a sequence is kept and its action
// put aside, so that abortCompleted can tell it of the failure. m_busy stays true until
// abortCompleted, so Perform refuses new work meanwhile.
void FTPSocket::Abort(bool clearSequence)
{
    if (!m_busy) {
        emit abortSuccess();
        return;
    }
    m_aborted = true;
    if (m_action)
        m_action->Abandon();
    m_abortedAction = clearSequence ? nullptr : m_action;
    m_action.reset();
    if (clearSequence)
        m_sequence.reset();
    forgetTransfer();
    // The replies still owed (the 426 of a broken transfer, the answer to a command in flight) are read
    // and dropped before anything else runs.
    m_discard = m_outstanding;
    if (m_discard == 0)
        abortCompleted();
}

// Runs once the owed replies are in, or from TimesUp if they do not come. A handler of
// abortSuccess may disconnect, so m_sequence is tested after the signal. Without a sequence the
// abort ends here, with no operationCompleted.
void FTPSocket::abortCompleted()
{
    m_aborted = false;
    m_busy = m_sequence != nullptr;
    emit abortSuccess();
    if (m_sequence && m_abortedAction) {
        // A kept sequence hears that its action failed, and decides.
        m_action = std::exchange(m_abortedAction, nullptr);
        const FTPResponse reply(0, QStringLiteral("aborted"), false);
        m_action->Fail(reply);
        nextAction(&reply);
    } else if (m_sequence) {
        endSequence();
    }
}

// Like DisconnectFromServer, but silent: no QUIT and no disconnected().
void FTPSocket::CloseSession()
{
    m_willBeDestroyed = true;
    stopTiming();
    Close();
    clearProperties();
}

// Handles an error of the control connection. The certificate's details and the error text are
// read before DisconnectFromServer closes the connection they belong to. If Ask returns true for a
// rejected certificate, the login is repeated and no tcpError is sent.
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

// Ends a wait that took too long. An abort is finished without its reply, which m_discard still
// counts, so it is dropped if it comes late. Login counts as waiting although m_busy is false.
void FTPSocket::TimesUp()
{
    if (m_willBeDestroyed)
        return;
    if (m_aborted) {
        // The reply the abort waited for never came.
        abortCompleted();
        return;
    }
    if (m_loggedIn && !m_busy)
        return; // an idle session may be silent
    // Taken before DisconnectFromServer, which clears m_command and m_response.
    const QString command = m_command ? m_command->LogText() : QString();
    const FTPResponse response = m_response;
    m_errorText = QStringLiteral("the server did not answer within %1 seconds").arg(m_timeout);
    DisconnectFromServer();
    emit timedOut(command, response);
}

bool FTPSocket::ListFiles(const QString &path, bool allFiles) { return Perform(std::make_shared<ListAction>(path, allFiles)); }

// When the session is already there, the signal is emitted inside this call, with no command and
// no operationCompleted.
bool FTPSocket::ChangeDirectory(const QString &path)
{
    if (m_status && FTPModule::MatchDirectory(path, CurrentDirectory())) {
        emit changedDirectory(path, false);
        return true;
    }
    return Perform(std::make_shared<DirectoryAction>(path));
}

bool FTPSocket::GetDirectory() { return Perform(std::make_shared<PathAction>()); }
bool FTPSocket::ChangeToParent() { return Perform(std::make_shared<ParentAction>()); }
bool FTPSocket::CreateDirectory(const QString &path) { return Perform(std::make_shared<MakeAction>(path)); }

bool FTPSocket::Rename(const QString &fromPath, const QString &toPath)
{
    return Perform(std::make_shared<RenameAction>(fromPath, toPath));
}

bool FTPSocket::Delete(const QString &path, bool isDirectory)
{
    // A directory takes a sequence, so its result is reported by endSequence, where deleteSuccess
    // carries true; a single file is reported by nextAction.
    if (isDirectory)
        return Perform(std::static_pointer_cast<FTPSequence>(std::make_shared<DeleteDirectory>(path)));
    return Perform(std::make_shared<DeleteAction>(path, false));
}

bool FTPSocket::ChangePermissions(const QString &path, const QString &permissions)
{
    return Perform(std::make_shared<PermissionsAction>(path, permissions));
}

bool FTPSocket::DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText)
{
    return Perform(std::make_shared<DownloadAction>(remotePath, localFile, customMode, isText, false, 0));
}

bool FTPSocket::ResumeDownload(const QString &remotePath, const QString &localFile, bool customMode, bool isText)
{
    // The offset is what the local file already holds; QFileInfo gives 0 for a missing file.
    return Perform(std::make_shared<DownloadAction>(remotePath, localFile, customMode, isText, true, QFileInfo(localFile).size()));
}

bool FTPSocket::ResumeDownload(const QString &remotePath, qint64 offset, bool customMode, bool isText)
{
    // Without a local file there is no size to go by, so the caller gives the offset.
    return Perform(std::make_shared<DownloadAction>(remotePath, QString(), customMode, isText, true, offset));
}

bool FTPSocket::DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText)
{
    // The leading :: picks the class; inside FTPSocket the bare name finds this method.
    return Perform(std::static_pointer_cast<FTPSequence>(
        std::make_shared<::DownloadDirectory>(remotePath, localFolder, customMode, isText)));
}

bool FTPSocket::UploadFile(const QString &localFile, const QString &remotePath, bool customMode, bool isText)
{
    // UploadAction takes the remote path first, the reverse of this method. Both are QString, so
    // the compiler would not notice a swap.
    return Perform(std::make_shared<UploadAction>(remotePath, localFile, QByteArray(), customMode, isText, false));
}

bool FTPSocket::UploadFile(const QString &localFile, const QString &directory, const QString &path, bool customMode, bool isText)
{
    // The directory comes from the caller and need not be the session's current one.
    return UploadFile(localFile, FTPModule::RelativeToAbsolute(directory, path), customMode, isText);
}

bool FTPSocket::ResumeUpload(const QString &localFile, const QString &remotePath, bool customMode, bool isText)
{
    // No offset is passed: for an APPE command prepareTransfer takes it from the size the server
    // reports.
    return Perform(std::make_shared<UploadAction>(remotePath, localFile, QByteArray(), customMode, isText, true));
}

bool FTPSocket::ResumeUpload(const QString &localFile, const QString &directory, const QString &path, bool customMode, bool isText)
{
    return ResumeUpload(localFile, FTPModule::RelativeToAbsolute(directory, path), customMode, isText);
}

bool FTPSocket::UploadData(const QByteArray &data, const QString &remotePath, bool customMode, bool isText)
{
    return Perform(std::make_shared<UploadAction>(remotePath, QString(), data, customMode, isText, false));
}

bool FTPSocket::UploadData(const QByteArray &data, const QString &directory, const QString &path, bool customMode, bool isText)
{
    return UploadData(data, FTPModule::RelativeToAbsolute(directory, path), customMode, isText);
}

bool FTPSocket::ResumeUploadData(const QByteArray &data, const QString &remotePath, bool customMode, bool isText)
{
    return Perform(std::make_shared<UploadAction>(remotePath, QString(), data, customMode, isText, true));
}

bool FTPSocket::ResumeUploadData(const QByteArray &data, const QString &directory, const QString &path, bool customMode,
                                 bool isText)
{
    return ResumeUploadData(data, FTPModule::RelativeToAbsolute(directory, path), customMode, isText);
}

bool FTPSocket::UploadFolder(const QString &localFolder, const QString &remotePath, bool customMode, bool isText)
{
    // A finished folder is reported by directoryComplete, not by a fileComplete for each file.
    return Perform(std::static_pointer_cast<FTPSequence>(
        std::make_shared<UploadDirectory>(remotePath, localFolder, customMode, isText)));
}

bool FTPSocket::UploadFolder(const QString &localFolder, const QString &directory, const QString &path, bool customMode,
                             bool isText)
{
    return UploadFolder(localFolder, FTPModule::RelativeToAbsolute(directory, path), customMode, isText);
}

// Runs a command of the caller's choice and reports success by customSuccess. Its reply still
// passes through handleResponse, so a raw CWD also updates the current directory.
bool FTPSocket::SendCommand(std::shared_ptr<FTPCommand> command, const QString &task, const QString &message)
{
    if (!command)
        return false;
    return Perform(std::make_shared<RawAction>(std::move(command), task, message));
}

bool FTPSocket::SendCommand(const QString &line, const QString &task, const QString &message)
{
    // A blank line holds no command, so it is refused before an action is made.
    if (line.trimmed().isEmpty())
        return false;
    auto command = std::make_shared<FTPCommand>();
    command->Parse(line);
    return SendCommand(command, task, message);
}

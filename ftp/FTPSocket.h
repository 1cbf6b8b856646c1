#pragma once

#include "FTPAction.h"
#include "FTPListing.h"
#include "FTPReplyReader.h"
#include "FTPStatus.h"
#include "FTPTimer.h"

#include <platform/SSLSocket.h>

#include <memory>

class FTPQueue;
class FTPSequence;
class FTPTransfer;
class TransferSocket;

// The control connection of one FTP session, in clear text or explicit TLS (AUTH TLS). It logs in, reads
// whole replies, answers those that concern the session (service closing, directory tracking, the TLS
// switch) and hands every other one to the current action; it runs one action at a time and reports
// every outcome as a signal, raised after the connection is idle again so a handler may start the next.
// The inactivity time-out covers connecting and logging in too. Passwords are never logged.
// Data connections are passive (PASV, dialling the control connection's peer) or active (PORT, taking a
// connection from that peer only), TLS in a secure session; offsets and sizes are 64-bit.
class FTPSocket : public platform::SSLSocket, public FTPTimeoutTarget
{
    Q_OBJECT

public:
    static constexpr int kDefaultTimeout = 60;     // seconds
    static inline const QString kAnonymousPassword = QStringLiteral("anonymous@");

    explicit FTPSocket(QObject *parent = nullptr);
    ~FTPSocket() override;

    // Explicit TLS for the next login; the session starts in clear text and switches after AUTH TLS.
    void SetExplicitTLS(bool on) { m_explicitTLS = on; }
    bool ExplicitTLS() const { return m_explicitTLS; }
    // An empty user logs in anonymously with kAnonymousPassword.
    void Login(const QString &host, int port, const QString &user, const QString &password);
    void Login(const QString &host, const QString &user, const QString &password) { Login(host, 21, user, password); }
    void Login(const QString &host) { Login(host, 21, QString(), QString()); }
    // Logs in again with the credentials of the last login.
    void ReLogin();
    void DisconnectFromServer();

    // Starts an action or a sequence; false (and nothing happens) when busy, not logged in or given
    // nothing.
    bool Perform(std::shared_ptr<FTPAction> action);
    bool Perform(std::shared_ptr<FTPSequence> sequence);
    bool UsingSequence() const { return m_sequence != nullptr; }
    std::shared_ptr<FTPSequence> CurrentSequence() const { return m_sequence; }
    // Stops what runs: the data connection is dropped and the replies still owed to it are read and
    // dropped, so none reaches the next operation; abortSuccess follows. With clearSequence false a
    // running sequence goes on, told that the aborted action failed.
    void Abort(bool clearSequence = true);
    bool UsePassive() const { return m_passive; }
    void SetUsePassive(bool passive) { m_passive = passive; }
    qint64 BufferSize() const { return m_bufferSize; }
    void SetBufferSize(qint64 bytes) { m_bufferSize = bytes; }
    // Closes without QUIT and without events.
    void CloseSession();

    // The client operations: each builds its action or sequence and performs it; the outcome comes as
    // the signal its kind raises. False when the request was dropped (busy, not logged in).
    bool ListFiles(const QString &path, bool allFiles);
    bool ListFiles(bool allFiles) { return ListFiles(QString(), allFiles); }
    // Answers changedDirectory at once, sending nothing, when the path is already current.
    bool ChangeDirectory(const QString &path);
    bool GetDirectory();
    bool ChangeToParent();
    bool CreateDirectory(const QString &path);
    bool Rename(const QString &fromPath, const QString &toPath);
    bool Delete(const QString &path, bool isDirectory);
    bool ChangePermissions(const QString &path, const QString &permissions);
    bool DownloadFile(const QString &remotePath, const QString &localFile, bool customMode, bool isText);
    // Resumes after the bytes the local file already has (64-bit).
    bool ResumeDownload(const QString &remotePath, const QString &localFile, bool customMode, bool isText);
    // Into memory, from the offset.
    bool ResumeDownload(const QString &remotePath, qint64 offset, bool customMode, bool isText);
    bool DownloadDirectory(const QString &remotePath, const QString &localFolder, bool customMode, bool isText);
    bool UploadFile(const QString &localFile, const QString &remotePath, bool customMode, bool isText);
    bool UploadFile(const QString &localFile, const QString &directory, const QString &path, bool customMode, bool isText);
    bool ResumeUpload(const QString &localFile, const QString &remotePath, bool customMode, bool isText);
    bool ResumeUpload(const QString &localFile, const QString &directory, const QString &path, bool customMode, bool isText);
    bool UploadData(const QByteArray &data, const QString &remotePath, bool customMode, bool isText);
    bool UploadData(const QByteArray &data, const QString &directory, const QString &path, bool customMode, bool isText);
    bool ResumeUploadData(const QByteArray &data, const QString &remotePath, bool customMode, bool isText);
    bool ResumeUploadData(const QByteArray &data, const QString &directory, const QString &path, bool customMode, bool isText);
    bool UploadFolder(const QString &localFolder, const QString &remotePath, bool customMode, bool isText);
    bool UploadFolder(const QString &localFolder, const QString &directory, const QString &path, bool customMode, bool isText);
    bool SendCommand(std::shared_ptr<FTPCommand> command, const QString &task = {}, const QString &message = {});
    bool SendCommand(const QString &line, const QString &task = {}, const QString &message = {});
    bool IsBusy() const { return m_busy; }
    bool IsIdle() const { return !m_busy; }
    bool LoggedIn() const { return m_loggedIn; }
    std::shared_ptr<FTPAction> CurrentAction() const { return m_action; }
    FTPResponse LastResponse() const { return m_response; }
    QString CurrentDirectory() const { return m_status ? m_status->CurrentDirectory() : QString(); }
    // Seconds of silence before the session is given up; 0 or less: never.
    int Timeout() const { return m_timeout; }
    void SetTimeout(int seconds) { m_timeout = seconds; }
    // On: every session speaks UTF-8 from its start, whatever the server offers. Off (the default): a
    // session speaks Latin-1 until the server accepts OPTS UTF8 ON (sent at login when FEAT lists UTF8).
    // Takes effect at the next login.
    void SetUTF8(bool utf8) { m_forceUTF8 = utf8; }
    // The session's commands, replies and listings are UTF-8 now.
    bool UTF8() const { return m_sessionUTF8; }
    // On: a certificate that fails the checks is shown to the user (FTPCertificateTrust::Ask); trusted,
    // the login starts again with it. Certificates trusted before for the host and port are taken.
    void SetAskAboutCertificates(bool on) { m_askAboutCertificates = on; }
    // The last failure of the session in words (protocol breach, certificate, time-out).
    QString ErrorText() const { return m_errorText; }
    // Whether the server answered the last transfer command with its preliminary reply (125, 150): a
    // store refused before it never began, so no file of it is on the server.
    bool TransferAnnounced() const { return m_transferAnnounced; }

    void TimesUp() override;

signals:
    void tcpError(int code);
    void protocolError(const FTPResponse &response);
    void operationCompleted(FTPObject *operation);
    void loggedIn();
    void loginFailed(const FTPResponse &response);
    void progressChange(const QString &task, const QString &message);
    void timedOut(const QString &command, const FTPResponse &response);
    void customSuccess(const QString &command, const FTPResponse &response);
    void gotDirectory(const QString &path);
    void changedDirectory(const QString &path, bool toParent);
    void directoryCreated(const QString &path);
    void listReceived(const std::shared_ptr<FTPListing> &listing, bool allFiles);
    void renameSuccess(const QString &fromPath, const QString &toPath);
    void deleteSuccess(const QString &path, bool isDirectory);
    void permissionsChanged(const QString &path, const QString &permissions);
    // Bytes moved so far (from the restart offset on) and the total (0 when unknown).
    void transferProgress(qint64 transferred, qint64 total, qint64 step);
    void fileComplete(const QString &remotePath, const QString &localFile, const QByteArray &data, bool customMode,
                      bool isText, bool upload, bool resumed);
    void fileUpdated(const QString &remotePath, const QString &localFile);
    void directoryComplete(const QString &remotePath, const QString &localFolder, bool customMode, bool isText, bool upload);
    void queueCompleted(FTPQueue *queue);
    void abortSuccess();
    // The server's certificate failed the checks; the session is closed. Trusting it (by the digest)
    // and logging in again goes on.
    void certificateRejected(const QString &host, int port, const QByteArray &sha256, const QString &reason);
    void disconnected();
    // A transfer's data connection could not be opened (to `port`; the reason in words). Raised before the
    // action hears it failed: an owner for whom the session is of no more use (the server waits for the
    // connection) may end it here, and the action then ends without a word of its own.
    void dataConnectionNeverOpened(int port, const QString &reason);

protected:
    void Event_Connected() override;
    void Event_DataAvailable() override;
    void Event_Error(int code) override;
    void Event_Encrypted() override;
    bool Event_SendProgress(qint64 bytesSent, qint64 bytesLeft) override;

private:
    void initialize();
    void clearProperties();
    void send(const FTPCommandPtr &command);
    void write(const FTPCommandPtr &command);
    bool handleResponse(const FTPResponse &response);
    void processResponse(const FTPResponse &response);
    void nextAction(const FTPResponse *response);
    void updateDirectory(const QString &path);
    void prepareTransfer();
    void passiveConnect(const FTPResponse &response);
    void failTransfer(const FTPResponse &response);
    void forgetTransfer();
    void startAction(std::shared_ptr<FTPAction> action);
    void endSequence();
    void abortCompleted();
    void publishingError(int port, bool upload);
    friend class TransferSocket;
    void updateTransfer(qint64 transferred, qint64 step);
    void updateFile();
    void transferCompleted(const QByteArray &data);
    void transferFailed(int code, const QString &reason, bool neverConnected, int port);
    void transferRefused(const QString &reason);
    void useUTF8();
    void fatal(const QString &text, int code);
    void startTiming();
    void stopTiming();

    std::unique_ptr<FTPStatus> m_status;
    std::unique_ptr<FTPTimer> m_timer;
    std::shared_ptr<FTPAction> m_action;
    FTPCommandPtr m_command;
    FTPCommandPtr m_afterTLS;      // the command that waits for the TLS handshake
    FTPResponse m_response;
    FTPResponse m_cachedResponse;
    FTPReplyReader m_reader;
    QString m_user;
    QString m_pass;
    QString m_host;
    int m_hostPort = 21;
    QString m_errorText;
    int m_timeout = kDefaultTimeout;
    bool m_explicitTLS = false;
    bool m_forceUTF8 = false;
    bool m_sessionUTF8 = false;
    bool m_busy = false;
    bool m_loggedIn = false;
    bool m_willBeDestroyed = false;
    bool m_tlsPending = false;
    bool m_askAboutCertificates = false;
    std::shared_ptr<FTPTransfer> m_transfer;
    struct LaterDelete {
        void operator()(TransferSocket *socket) const;
    };
    std::unique_ptr<TransferSocket, LaterDelete> m_data;
    std::shared_ptr<FTPSequence> m_sequence;
    std::shared_ptr<FTPAction> m_abortedAction; // told to a kept sequence when the abort completes
    bool m_passive = true;
    bool m_aborted = false;
    bool m_triedSize = false;
    bool m_publishingErrorShown = false;
    bool m_transferAnnounced = false; // the last transfer command got its 125 or 150
    qint64 m_size = 0;          // of the current transfer: SIZE, or the upload's source
    qint64 m_offset = 0;        // of the last REST
    qint64 m_bufferSize = 102400;
    int m_outstanding = 0;      // final replies still owed to commands written
    int m_discard = 0;          // of those, the ones no action waits for any more (ended or aborted)
    QString m_type;             // the representation type the server last accepted
    QString m_parkedData;       // data of a connection that ended before its 226
    QByteArray m_parkedBytes;
    bool m_completed = false;   // the data connection ended before the 226
    bool m_waiting = false;     // the 226 came before the data connection ended
    FTPResponse m_heldReply;
    QString m_lastUser;        // kept for ReLogin
    QString m_lastPass;
};

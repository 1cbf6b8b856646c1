#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

namespace platform {

// The framework's TCP socket over QTcpSocket: either it connects to Address:Port, or it listens on a
// local port and takes the first connection that arrives (optionally only from one peer), then stops
// listening. Events are protected virtuals delivered from the event loop, never inside the call that
// caused them, so a handler may write, close or destroy the socket. No event reaches an object after its
// destruction has begun, nor one of a connection that Connect (or an accepted one) has replaced. Error
// codes are those of HTTPSocket; a peer that closes is Error(kLostConnection).
class TCPSocket : public QObject
{
    Q_OBJECT

public:
    static constexpr int kOpenDriverError = 100;
    static constexpr int kOpenConnectionError = 101; // TLS or certificate failure
    static constexpr int kLostConnection = 102;      // the peer closed or reset the connection
    static constexpr int kNameResolutionError = 103;
    static constexpr int kAddressInUseError = 105;
    static constexpr int kInvalidStateError = 106;
    static constexpr int kInvalidPortError = 107;
    static constexpr int kCouldNotConnect = 22;

    explicit TCPSocket(QObject *parent = nullptr);
    ~TCPSocket() override;

    QString Address() const { return m_address; }
    void SetAddress(const QString &address) { m_address = address; }
    int Port() const { return m_port; }
    void SetPort(int port) { m_port = port; }

    // Connects to Address:Port; Event_Connected or Event_Error follows.
    void Connect();
    // Listens on `address` (default loopback) and the given port (0: any free one; Port() tells which).
    // Only a connection from `onlyFrom` is taken when it is set; others are closed at once.
    bool Listen(const QHostAddress &address = QHostAddress::LocalHost, const QHostAddress &onlyFrom = {});
    void Write(const QByteArray &data);
    QByteArray ReadAll();
    // Up to `max` received bytes into `data`; the count taken (0 when none is waiting).
    qint64 Read(char *data, qint64 max);
    // The most bytes held unread (0: no limit, the default). Beyond it the socket stops reading from the
    // kernel until the owner takes some, so what arrives comes in pieces of at most this size.
    void SetReadBufferSize(qint64 bytes);
    QByteArray Lookahead() const;
    qint64 BytesAvailable() const;
    qint64 BytesLeftToSend() const;
    // The bytes handed to the kernel that the peer has not acknowledged yet (SIOCOUTQ), our own Close
    // included; 0 once the connection is gone. What was written less this is what left the machine.
    qint64 BytesUnacknowledged() const;
    // Sends what is queued, then closes; no event follows.
    void Close();
    // Drops the connection at once, unsent data included; no event follows.
    void Abort();
    // Drops the connection with a reset (RST), so the peer cannot take it for an orderly end of data.
    void Reset();
    bool IsConnected() const;
    QHostAddress LocalAddress() const;
    QHostAddress RemoteAddress() const;
    int LastErrorCode() const { return m_lastError; }
    QString LastErrorText() const { return m_lastErrorText; }
    // After Error(kLostConnection): true when the peer reset the connection rather than closing it in
    // order. A transfer that ends by a reset is broken, whatever the server says of it.
    bool PeerReset() const { return m_reset; }

protected:
    // A socket made by a subclass (SSLSocket); the base never creates its own then.
    TCPSocket(std::unique_ptr<QTcpSocket> socket, QObject *parent);
    QTcpSocket *socket() const { return m_socket.get(); }
    void reportError(int code, const QString &text);
    // Runs `event` from the loop unless the connection has been replaced (Connect, an accepted one) by then.
    void post(std::function<void()> event);
    // Called once the connection is usable; SSLSocket defers this until its handshake when implicit.
    virtual void connectionMade() { Event_Connected(); }
    virtual QString describeError() const;

    virtual void Event_Connected() {}
    virtual void Event_DataAvailable() {}
    virtual void Event_Error(int code) {}
    // true cancels nothing here (the framework's return value is kept for form); bytesLeft is still queued.
    virtual bool Event_SendProgress(qint64 bytesSent, qint64 bytesLeft) { return false; }
    virtual void Event_SendComplete(bool userAborted) {}

private:
    void wire(QTcpSocket *s);
    void takeIncoming(qintptr descriptor);
    static QHostAddress peerOf(qintptr descriptor);
    static int codeFor(int socketError);
    void watchConnection();
    void peerGone(int code, QString text, bool closed);
    void unwatch();

    std::unique_ptr<QTcpSocket> m_socket;
    std::unique_ptr<QTcpServer> m_server;
    QHostAddress m_onlyFrom;
    QString m_address;
    int m_port = 0;
    int m_lastError = 0;
    QString m_lastErrorText;
    bool m_closing = false;
    // A second descriptor of the connection: Qt closes its own when the peer goes, so how the peer went
    // (an orderly close or a reset) is read from this one.
    int m_watch = -1;
    bool m_reset = false;
    bool m_errorReported = false; // once per connection
    quint64 m_connection = 0;     // counts the connections made or taken; stamps their queued events
};

} // namespace platform

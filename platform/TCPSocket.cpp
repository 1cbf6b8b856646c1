#include "TCPSocket.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <functional>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Hands the descriptor of an incoming connection to a callback, so the owner's own socket object (plain
// or TLS) takes it over.
class DescriptorServer : public QTcpServer
{
public:
    explicit DescriptorServer(std::function<void(qintptr)> take) : m_take(std::move(take)) {}

protected:
    void incomingConnection(qintptr descriptor) override { m_take(descriptor); }

private:
    std::function<void(qintptr)> m_take;
};

} // namespace

TCPSocket::TCPSocket(QObject *parent) : TCPSocket(std::make_unique<QTcpSocket>(), parent) {}

TCPSocket::TCPSocket(std::unique_ptr<QTcpSocket> socket, QObject *parent)
    : QObject(parent), m_socket(std::move(socket))
{
    wire(m_socket.get());
}

TCPSocket::~TCPSocket()
{
    // No event after destruction has begun: the socket's signals are cut before it goes.
    m_socket->disconnect(this);
    m_socket->abort();
    unwatch();
}

void TCPSocket::watchConnection()
{
    unwatch();
    const qintptr descriptor = m_socket->socketDescriptor();
    if (descriptor >= 0)
        m_watch = ::fcntl(static_cast<int>(descriptor), F_DUPFD_CLOEXEC, 0);
}

qint64 TCPSocket::BytesUnacknowledged() const
{
    int queued = 0;
    if (m_watch < 0 || ::ioctl(m_watch, SIOCOUTQ, &queued) != 0)
        return 0;
    return queued;
}

void TCPSocket::unwatch()
{
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
}

void TCPSocket::wire(QTcpSocket *s)
{
    // Queued: an event never runs inside the call that caused it, and the receiver (this) going away
    // drops what is still queued. Each event is stamped with the connection it came from, so one still
    // queued when Connect or Listen replaced that connection (a peer's drop read just before a new login)
    // never reaches the new one.
    connect(s, &QTcpSocket::connected, this, [this] {
        post([this] {
            watchConnection();
            connectionMade();
        });
    });
    connect(s, &QTcpSocket::readyRead, this, [this] {
        post([this] {
            if (m_socket->bytesAvailable() > 0)
                Event_DataAvailable();
        });
    });
    connect(s, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
        post([this, written] {
            const qint64 left = m_socket->bytesToWrite();
            Event_SendProgress(written, left);
            if (left == 0)
                Event_SendComplete(false);
        });
    });
    connect(s, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        post([this, error] {
            if (m_closing)
                return;
            peerGone(codeFor(error), describeError(), error == QAbstractSocket::RemoteHostClosedError);
        });
    });
    // A TLS peer that ends with close_notify disconnects without an error: that is its close too.
    connect(s, &QTcpSocket::disconnected, this, [this] {
        post([this] {
            if (m_closing) {
                // Our own close: Qt has sent what was queued and let go of its descriptor. The end of data
                // goes out now (FIN) from the second descriptor, which stays until the object goes: closing a
                // connection that still holds unread bytes (a TLS server's session tickets) would reset it,
                // and the server would take the upload for a broken one.
                if (m_watch >= 0)
                    ::shutdown(m_watch, SHUT_WR);
                return;
            }
            if (!m_errorReported && m_socket->state() == QAbstractSocket::UnconnectedState)
                peerGone(kLostConnection, QStringLiteral("The remote host closed the connection"), true);
        });
    });
}

void TCPSocket::post(std::function<void()> event)
{
    QMetaObject::invokeMethod(this, [this, event = std::move(event), connection = m_connection] {
        if (connection == m_connection)
            event();
    }, Qt::QueuedConnection);
}

void TCPSocket::peerGone(int code, QString text, bool closed)
{
    if (m_errorReported)
        return;
    if (closed && m_watch >= 0) {
        // Qt reads a reset as a close; the kernel's state of the connection tells them apart.
        tcp_info info{};
        socklen_t length = sizeof info;
        if (::getsockopt(m_watch, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && info.tcpi_state == TCP_CLOSE) {
            m_reset = true;
            text = QStringLiteral("the peer reset the connection");
        }
    }
    unwatch();
    m_errorReported = true;
    reportError(code, text);
}

int TCPSocket::codeFor(int socketError)
{
    switch (static_cast<QAbstractSocket::SocketError>(socketError)) {
    case QAbstractSocket::ConnectionRefusedError: return kCouldNotConnect;
    case QAbstractSocket::HostNotFoundError: return kNameResolutionError;
    case QAbstractSocket::AddressInUseError: return kAddressInUseError;
    case QAbstractSocket::SocketAddressNotAvailableError: return kInvalidPortError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError: return kOpenConnectionError;
    case QAbstractSocket::UnsupportedSocketOperationError:
    case QAbstractSocket::SocketResourceError: return kOpenDriverError;
    default: return kLostConnection;
    }
}

QString TCPSocket::describeError() const { return m_socket->errorString(); }

void TCPSocket::reportError(int code, const QString &text)
{
    m_lastError = code;
    m_lastErrorText = text;
    Event_Error(code);
}

void TCPSocket::Connect()
{
    m_closing = false;
    m_lastError = 0;
    m_lastErrorText.clear();
    m_reset = false;
    m_errorReported = false;
    unwatch();
    if (m_port <= 0 || m_port > 65535) {
        QMetaObject::invokeMethod(this, [this] { reportError(kInvalidPortError, QStringLiteral("invalid port")); },
                                  Qt::QueuedConnection);
        return;
    }
    if (m_socket->state() != QAbstractSocket::UnconnectedState)
        m_socket->abort(); // a new connection replaces the old one
    ++m_connection;
    m_socket->connectToHost(m_address, static_cast<quint16>(m_port));
}

bool TCPSocket::Listen(const QHostAddress &address, const QHostAddress &onlyFrom)
{
    m_closing = false;
    m_onlyFrom = onlyFrom;
    m_server = std::make_unique<DescriptorServer>([this](qintptr d) { takeIncoming(d); });
    if (!m_server->listen(address, static_cast<quint16>(m_port))) {
        m_lastError = m_server->serverError() == QAbstractSocket::AddressInUseError ? kAddressInUseError
                                                                                      : kInvalidPortError;
        m_lastErrorText = m_server->errorString();
        m_server.reset();
        return false;
    }
    m_port = m_server->serverPort();
    return true;
}

void TCPSocket::takeIncoming(qintptr descriptor)
{
    if (!m_onlyFrom.isNull() && !peerOf(descriptor).isEqual(m_onlyFrom, QHostAddress::ConvertV4MappedToIPv4)) {
        // A stranger: refused, and the listener waits on for the expected peer.
        ::close(static_cast<int>(descriptor));
        return;
    }
    m_server->close();
    ++m_connection;
    if (!m_socket->setSocketDescriptor(descriptor)) {
        ::close(static_cast<int>(descriptor));
        QMetaObject::invokeMethod(this, [this] { reportError(kOpenDriverError, m_socket->errorString()); },
                                  Qt::QueuedConnection);
        return;
    }
    watchConnection();
    m_errorReported = false;
    QMetaObject::invokeMethod(this, [this] { connectionMade(); }, Qt::QueuedConnection);
}

QHostAddress TCPSocket::peerOf(qintptr descriptor)
{
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(static_cast<int>(descriptor), reinterpret_cast<sockaddr *>(&peer), &length) != 0)
        return {};
    return QHostAddress(reinterpret_cast<const sockaddr *>(&peer));
}


void TCPSocket::Write(const QByteArray &data) { m_socket->write(data); }
QByteArray TCPSocket::ReadAll() { return m_socket->readAll(); }
qint64 TCPSocket::Read(char *data, qint64 max) { return std::max<qint64>(m_socket->read(data, max), 0); }
void TCPSocket::SetReadBufferSize(qint64 bytes) { m_socket->setReadBufferSize(bytes); }
QByteArray TCPSocket::Lookahead() const { return m_socket->peek(m_socket->bytesAvailable()); }
qint64 TCPSocket::BytesAvailable() const { return m_socket->bytesAvailable(); }
qint64 TCPSocket::BytesLeftToSend() const { return m_socket->bytesToWrite(); }

void TCPSocket::Close()
{
    m_closing = true;
    if (m_server)
        m_server->close();
    if (m_socket->state() == QAbstractSocket::UnconnectedState)
        unwatch();
    m_socket->disconnectFromHost();
}

void TCPSocket::Abort()
{
    m_closing = true;
    if (m_server)
        m_server->close();
    m_socket->abort();
    unwatch();
}

void TCPSocket::Reset()
{
    // On the connection, through whichever descriptor still holds it: after our own Close, Qt lets go of
    // its own, and the second one alone keeps the kernel sending what the buffers hold.
    const linger hard{1, 0};
    for (const qintptr descriptor : {m_socket->socketDescriptor(), static_cast<qintptr>(m_watch)})
        if (descriptor >= 0)
            ::setsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    Abort();
}

bool TCPSocket::IsConnected() const { return m_socket->state() == QAbstractSocket::ConnectedState; }
QHostAddress TCPSocket::LocalAddress() const { return m_socket->localAddress(); }
QHostAddress TCPSocket::RemoteAddress() const { return m_socket->peerAddress(); }

} // namespace platform

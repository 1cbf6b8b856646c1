/*
 * Runs the socket types against real servers on loopback and checks which events they raise.
 * Recorder turns each event into a counter or list entry, and the tests start an action and then
 * wait on those records, since events come after the call returns. EchoServer plays the peer for
 * plain and TLS connections; the listener test and the StartTLS test set up their own. The TLS
 * tests cover trust through an authority file, refusal, a wrong host name, trust by digest and the
 * upgrade of a plain connection.
 */
#include <platform/SSLSocket.h>
#include <platform/TCPSocket.h>

#include <tests/support/LocalHttpServer.h>

#include <gtest/gtest.h>

#include <QSslServer>
#include <QSslKey>

using testsupport::waitUntil;

namespace {

// Records every event; the socket types are tested as their owners use them, by subclassing.
template <class Base>
class Recorder : public Base
{
public:
    // Grows over the whole connection, so a comparison sees everything received so far unless the
    // test clears it first.
    QByteArray received;
    QList<int> errors;
    int connected = 0;
    // Stays 0 in a plain Recorder; only RecordingSSL counts it.
    int encrypted = 0;
    int sendComplete = 0;

protected:
    void Event_Connected() override { ++connected; }
    // The base is a template parameter, so ReadAll is found only through this->.
    void Event_DataAvailable() override { received += this->ReadAll(); }
    void Event_Error(int code) override { errors << code; }
    void Event_SendComplete(bool) override { ++sendComplete; }
};

class RecordingSSL : public Recorder<platform::SSLSocket>
{
protected:
    void Event_Encrypted() override { ++encrypted; }
};

// An echo server on loopback: every byte that comes is sent back; "bye" closes the connection.
class EchoServer
{
public:
    // A server passed in is borrowed and must outlive its connections; without one, the member
    // server is used. Either way listening starts here, so a TLS configuration has to be set
    // beforehand.
    explicit EchoServer(QTcpServer *server = nullptr) : m_server(server ? server : &m_plain)
    {
        // For a QSslServer this signal comes once the handshake is done, so the sockets taken
        // below are already encrypted.
        QObject::connect(m_server, &QTcpServer::pendingConnectionAvailable, m_server, [this] {
            while (QTcpSocket *s = m_server->nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
                    const QByteArray data = s->readAll();
                    // The chunk holding "bye" is not echoed; the close is the only answer.
                    if (data.contains("bye"))
                        s->disconnectFromHost();
                    else
                        s->write(data);
                });
            }
        });
        // No port is given, so the system picks a free one and port() is meaningful only after
        // this call.
        m_server->listen(QHostAddress::LocalHost);
    }
    int port() const { return m_server->serverPort(); }

private:
    QTcpServer m_plain;
    QTcpServer *m_server;
};

TEST(TCPSocketTest, ConnectsEchoesAndReportsThePeersCloseAsLostConnection)
{
    EchoServer server;
    Recorder<platform::TCPSocket> socket;
    socket.SetAddress(QStringLiteral("127.0.0.1"));
    socket.SetPort(server.port());
    socket.Connect();
    EXPECT_EQ(socket.connected, 0) << "no event inside the call";
    ASSERT_TRUE(waitUntil([&] { return socket.connected == 1; }));
    socket.Write("hello\r\n");
    ASSERT_TRUE(waitUntil([&] { return socket.received == "hello\r\n"; }));
    // One write may be reported in several steps, so only a lower bound is checked.
    EXPECT_GE(socket.sendComplete, 1);
    socket.Write("bye");
    ASSERT_TRUE(waitUntil([&] { return !socket.errors.isEmpty(); }));
    // Comparing the whole list also proves that the close is reported exactly once.
    EXPECT_EQ(socket.errors, QList<int>{platform::TCPSocket::kLostConnection});
}

TEST(TCPSocketTest, RefusedAndBadPortAreErrors)
{
    testsupport::RefusingPort refusing;
    Recorder<platform::TCPSocket> socket;
    socket.SetAddress(QStringLiteral("127.0.0.1"));
    socket.SetPort(refusing.port());
    socket.Connect();
    ASSERT_TRUE(waitUntil([&] { return !socket.errors.isEmpty(); }));
    EXPECT_EQ(socket.errors.first(), platform::TCPSocket::kCouldNotConnect);

    Recorder<platform::TCPSocket> bad;
    // Port 0 cannot be connected to. The error still arrives as an event, like a failed
    // connection, and not as a result of Connect.
    bad.SetPort(0);
    bad.Connect();
    ASSERT_TRUE(waitUntil([&] { return !bad.errors.isEmpty(); }));
    EXPECT_EQ(bad.errors.first(), platform::TCPSocket::kInvalidPortError);
}

TEST(TCPSocketTest, ListenerTakesOnlyTheExpectedPeer)
{
    Recorder<platform::TCPSocket> listener;
    // The first address is the one to listen on, the second the one peer to accept. The port is
    // chosen by the system and read back through Port().
    ASSERT_TRUE(listener.Listen(QHostAddress::LocalHost, QHostAddress(QStringLiteral("127.0.0.1"))));
    ASSERT_GT(listener.Port(), 0);

    QTcpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.2")), 0));
    bool strangerGone = false;
    QObject::connect(&stranger, &QTcpSocket::disconnected, [&] { strangerGone = true; });
    // Being turned away may show as a close or as an error, so either one ends the wait.
    QObject::connect(&stranger, &QTcpSocket::errorOccurred, [&] { strangerGone = true; });
    stranger.connectToHost(QHostAddress::LocalHost, listener.Port());
    ASSERT_TRUE(waitUntil([&] { return strangerGone; }));
    EXPECT_EQ(listener.connected, 0);

    // The refused stranger must not have used up the listener: the expected peer connects to the
    // same port afterwards.
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, listener.Port());
    ASSERT_TRUE(waitUntil([&] { return listener.connected == 1; }));
    // isEqual also matches an IPv4 address in its IPv6-mapped form, which == would not.
    EXPECT_TRUE(listener.RemoteAddress().isEqual(QHostAddress(QStringLiteral("127.0.0.1"))));
    peer.write("data");
    ASSERT_TRUE(waitUntil([&] { return listener.received == "data"; }));
}

// The key is read as an elliptic curve key in PEM form, so the certificate must come with one.
// Clients are not asked for a certificate. The caller owns the server and keeps it alive as long
// as the EchoServer that uses it.
std::unique_ptr<QSslServer> tlsServer(const testsupport::TestCertificate &cert)
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    QFile certFile(cert.certFile), keyFile(cert.keyFile);
    certFile.open(QIODevice::ReadOnly);
    keyFile.open(QIODevice::ReadOnly);
    config.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
    config.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    return server;
}

TEST(SSLSocketTest, ChecksTheCertificateAndTakesOnlyATrustedOne)
{
    const auto cert = testsupport::makeCertificate(QStringLiteral("tcp-tls"));
    ASSERT_TRUE(cert.valid);
    auto server = tlsServer(cert);
    EchoServer echo(server.get());

    {   // Trusted through the authority file.
        RecordingSSL socket;
        // With SetSecure before Connect, the handshake is part of connecting: Event_Connected
        // comes only when the connection is encrypted.
        socket.SetSecure(true);
        // The certificate is self-signed, so its own file serves as the authority.
        socket.SetCertificateAuthorityFile(cert.certFile);
        socket.SetAddress(QStringLiteral("127.0.0.1"));
        socket.SetPort(echo.port());
        socket.Connect();
        // Waiting for an error too ends a failed handshake at once, and the next check can print
        // its reason.
        ASSERT_TRUE(waitUntil([&] { return socket.connected == 1 || !socket.errors.isEmpty(); }));
        ASSERT_EQ(socket.connected, 1) << socket.LastErrorText().toStdString();
        EXPECT_TRUE(socket.IsEncrypted());
        socket.Write("secret");
        ASSERT_TRUE(waitUntil([&] { return socket.received == "secret"; }));
    }
    // Filled by the refused connection below and used by the last block, so the order of these
    // blocks matters.
    QByteArray digest;
    {   // Self-signed and unknown: refused, with the reason and fingerprint kept for the user.
        RecordingSSL socket;
        socket.SetSecure(true);
        socket.SetAddress(QStringLiteral("127.0.0.1"));
        socket.SetPort(echo.port());
        socket.Connect();
        ASSERT_TRUE(waitUntil([&] { return !socket.errors.isEmpty(); }));
        EXPECT_EQ(socket.connected, 0);
        EXPECT_EQ(socket.errors.first(), platform::TCPSocket::kOpenConnectionError);
        EXPECT_FALSE(socket.CertificateFailure().isEmpty());
        EXPECT_EQ(socket.LastErrorText(), socket.CertificateFailure());
        digest = socket.PeerCertificateDigest();
        EXPECT_EQ(digest.size(), 32);
    }
    {   // A certificate for another name fails even with its authority known.
        const auto other = testsupport::makeCertificate(QStringLiteral("tcp-tls-other"), QStringLiteral("DNS:example.invalid"));
        ASSERT_TRUE(other.valid);
        auto otherServer = tlsServer(other);
        EchoServer otherEcho(otherServer.get());
        RecordingSSL socket;
        socket.SetSecure(true);
        socket.SetCertificateAuthorityFile(other.certFile);
        socket.SetAddress(QStringLiteral("127.0.0.1"));
        socket.SetPort(otherEcho.port());
        socket.Connect();
        ASSERT_TRUE(waitUntil([&] { return !socket.errors.isEmpty() || socket.connected; }));
        EXPECT_EQ(socket.connected, 0);
        // The wait also ends on a connection, when the list may be empty; value(0) then gives 0,
        // where first() would not be allowed.
        EXPECT_EQ(socket.errors.value(0), platform::TCPSocket::kOpenConnectionError);
        EXPECT_TRUE(socket.CertificateFailure().contains(QStringLiteral("host name"), Qt::CaseInsensitive))
            << socket.CertificateFailure().toStdString();
    }
    {   // Trusted by the user: that certificate is taken despite its faults.
        RecordingSSL socket;
        socket.SetSecure(true);
        // No authority file is set here, so the digest alone lets the certificate through.
        socket.SetTrustedCertificate(digest);
        socket.SetAddress(QStringLiteral("127.0.0.1"));
        socket.SetPort(echo.port());
        socket.Connect();
        ASSERT_TRUE(waitUntil([&] { return socket.connected == 1 || !socket.errors.isEmpty(); }));
        EXPECT_EQ(socket.connected, 1);
    }
}

TEST(SSLSocketTest, StartTLSUpgradesAPlainConnection)
{
    const auto cert = testsupport::makeCertificate(QStringLiteral("tcp-tls"));
    ASSERT_TRUE(cert.valid);
    // A plain listener that starts the server side of TLS when asked, as an FTP server does after AUTH TLS.
    QTcpServer plain;
    QFile certFile(cert.certFile), keyFile(cert.keyFile);
    certFile.open(QIODevice::ReadOnly);
    keyFile.open(QIODevice::ReadOnly);
    const QSslCertificate local(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Ec, QSsl::Pem);
    std::unique_ptr<QSslSocket> serverSide;
    // Hands the raw descriptor to the test in place of queueing a QTcpSocket, because only a
    // QSslSocket can switch to TLS later. The function must be set before listening, since calling
    // an empty one throws.
    struct Server : QTcpServer {
        std::function<void(qintptr)> take;
        void incomingConnection(qintptr d) override { take(d); }
    } server;
    server.take = [&](qintptr d) {
        serverSide = std::make_unique<QSslSocket>();
        serverSide->setSocketDescriptor(d);
        serverSide->setLocalCertificate(local);
        serverSide->setPrivateKey(key);
        QObject::connect(serverSide.get(), &QSslSocket::readyRead, serverSide.get(), [&] {
            const QByteArray data = serverSide->readAll();
            if (!serverSide->isEncrypted() && data == "AUTH TLS\r\n") {
                // Written before encryption starts, so the reply leaves as plain text. The client
                // reads it before it begins its own handshake.
                serverSide->write("234 go\r\n");
                serverSide->startServerEncryption();
            } else {
                serverSide->write(data);
            }
        });
    };
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));

    // Without SetSecure the connection starts plain; the authority file is set now for the
    // handshake that StartTLS begins.
    RecordingSSL socket;
    socket.SetCertificateAuthorityFile(cert.certFile);
    socket.SetAddress(QStringLiteral("127.0.0.1"));
    socket.SetPort(server.serverPort());
    socket.Connect();
    ASSERT_TRUE(waitUntil([&] { return socket.connected == 1; }));
    EXPECT_FALSE(socket.IsEncrypted());
    socket.Write("AUTH TLS\r\n");
    // The whole plain reply must be in before StartTLS, because what follows on the connection is
    // TLS data.
    ASSERT_TRUE(waitUntil([&] { return socket.received == "234 go\r\n"; }));
    socket.StartTLS();
    ASSERT_TRUE(waitUntil([&] { return socket.encrypted == 1 || !socket.errors.isEmpty(); }));
    ASSERT_EQ(socket.encrypted, 1) << socket.LastErrorText().toStdString();
    // The upgrade raises Event_Encrypted and no second Event_Connected.
    EXPECT_EQ(socket.connected, 1);
    // Drops the plain reply, so the comparison below sees only what came over TLS.
    socket.received.clear();
    socket.Write("PBSZ 0\r\n");
    ASSERT_TRUE(waitUntil([&] { return socket.received == "PBSZ 0\r\n"; }));
}

} // namespace

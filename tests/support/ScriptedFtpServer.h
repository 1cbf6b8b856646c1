#pragma once

// A scripted FTP control server on 127.0.0.1 for the client's tests. It greets, records every command
// line it receives and answers each through the test's handler, which returns the bytes to send (any
// split or join of lines the test wants) and may switch the connection to TLS after its answer, close
// it, or stay silent. It runs on the test's own event loop.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>

#include <functional>
#include <memory>

namespace testsupport {

struct FtpAnswer {
    QList<QByteArray> chunks;  // written one by one (empty: silent)
    bool startTLS = false;     // begin the server side of TLS after the answer
    bool close = false;        // close after the answer

    static FtpAnswer lines(const QByteArray &bytes) { FtpAnswer a; a.chunks << bytes; return a; }
};

class ScriptedFtpServer
{
public:
    using Handler = std::function<FtpAnswer(const QByteArray &command)>;

    ScriptedFtpServer(QList<QByteArray> greeting, Handler handler) : m_greeting(std::move(greeting)), m_handler(std::move(handler))
    {
        m_server.take = [this](qintptr d) { accept(d); };
        m_server.listen(QHostAddress::LocalHost);
    }
    // The certificate (PEM files) the server offers after AUTH TLS.
    void setCertificate(const QString &certFile, const QString &keyFile)
    {
        QFile c(certFile), k(keyFile);
        c.open(QIODevice::ReadOnly);
        k.open(QIODevice::ReadOnly);
        m_certificate = QSslCertificate(&c, QSsl::Pem);
        m_key = QSslKey(&k, QSsl::Ec, QSsl::Pem);
    }

    quint16 port() const { return m_server.serverPort(); }
    // Writes to the newest connection, unasked (a reply that follows an event of the test's own).
    void send(const QByteArray &bytes)
    {
        if (!m_sockets.isEmpty()) {
            m_sockets.last()->write(bytes);
            m_sockets.last()->flush();
        }
    }
    const QList<QByteArray> &commands() const { return m_commands; }
    int connections() const { return m_connections; }

private:
    struct Server : QTcpServer {
        std::function<void(qintptr)> take;
        void incomingConnection(qintptr d) override { take(d); }
    };

    void accept(qintptr descriptor)
    {
        ++m_connections;
        auto socket = std::make_shared<QSslSocket>();
        socket->setSocketDescriptor(descriptor);
        m_sockets.append(socket);
        QSslSocket *s = socket.get();
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(s, &QSslSocket::readyRead, s, [this, s, buffer] {
            *buffer += s->readAll();
            qsizetype end;
            while ((end = buffer->indexOf("\r\n")) >= 0) {
                const QByteArray line = buffer->left(end);
                buffer->remove(0, end + 2);
                m_commands.append(line);
                const FtpAnswer answer = m_handler(line);
                for (const QByteArray &chunk : answer.chunks) {
                    s->write(chunk);
                    s->flush();
                }
                if (answer.startTLS) {
                    s->setLocalCertificate(m_certificate);
                    s->setPrivateKey(m_key);
                    s->startServerEncryption();
                }
                if (answer.close)
                    s->disconnectFromHost();
            }
        });
        for (const QByteArray &chunk : m_greeting) {
            s->write(chunk);
            s->flush();
        }
    }

    Server m_server;
    QList<QByteArray> m_greeting;
    Handler m_handler;
    QSslCertificate m_certificate;
    QSslKey m_key;
    QList<std::shared_ptr<QSslSocket>> m_sockets;
    QList<QByteArray> m_commands;
    int m_connections = 0;
};

} // namespace testsupport

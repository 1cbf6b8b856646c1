#pragma once

// A small HTTP/1.1 server (and its HTTPS twin) on 127.0.0.1 for the socket tests. It runs on the
// test's own Qt event loop: a test starts a request and then waits with waitUntil(), which runs the
// loop (blocking, the lock given up while idle) until the condition holds or a generous bound passes.
// One reply per connection, then close, unless a reply asks to keep the connection for the next request.

#include <platform/MainThread.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace testsupport {

// Runs the event loop until `done` holds; false when `boundMs` passed first.
inline bool waitUntil(const std::function<bool()> &done, int boundMs = 15000)
{
    return platform::waitUntil(done, QDeadlineTimer(boundMs));
}

// Delivers every event already posted on the main thread (sockets post theirs): after a transfer has
// ended, nothing it could still report comes later. The synchronising event of "nothing happened" checks.
inline bool deliverQueued()
{
    bool reached = false;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [&reached] { reached = true; }, Qt::QueuedConnection);
    return waitUntil([&reached] { return reached; });
}

// Waits for a timer of `ms` started now. Qt fires timers in the order of their deadlines, so every timer
// started before it with at most half its period has fired by then, however loaded the machine is.
inline bool outlast(int ms)
{
    bool fired = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&fired] { fired = true; });
    timer.start(ms);
    return waitUntil([&fired] { return fired; }, ms + 60000);
}

struct HttpRequest {
    QByteArray method;
    QByteArray target;   // as sent: path and query
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;     // of a request that announces a Content-Length
    QByteArray header(const QByteArray &name) const
    {
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                return h.second;
        }
        return {};
    }
};

struct HttpResponse {
    enum class Mode {
        Answer,          // status line, headers, body, close
        Silent,          // read the request, never answer
        HeadersOnly,     // send the status line and headers (announcing the body), then go silent
        Drop,            // close at once without answering
    };
    int status = 200;
    QByteArray reason = "OK";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    Mode mode = Mode::Answer;
    bool announceLength = true; // false: no Content-Length, the body ends when the connection closes
    bool keepAlive = false;     // true (with the length announced): no "Connection: close", the connection stays

    static HttpResponse ok(const QByteArray &body) { HttpResponse r; r.body = body; return r; }
    static HttpResponse redirect(int status, const QByteArray &location)
    {
        HttpResponse r;
        r.status = status;
        r.reason = "Redirect";
        r.headers.append({"Location", location});
        return r;
    }
    static HttpResponse withStatus(int status) { HttpResponse r; r.status = status; r.reason = "Status"; return r; }
};

// A self-signed certificate (by default for "localhost" and 127.0.0.1), made with the openssl tool on
// first use of its name; trusted only by a socket that is given its file as certificate authority.
struct TestCertificate {
    QString certFile;
    QString keyFile;
    bool valid = false;
};

inline TestCertificate makeCertificate(const QString &name,
                                       const QString &altNames = QStringLiteral("IP:127.0.0.1,DNS:localhost"))
{
    static QTemporaryDir dir;
    TestCertificate cert;
    cert.certFile = dir.filePath(name + QStringLiteral(".crt"));
    cert.keyFile = dir.filePath(name + QStringLiteral(".key"));
    if (QFile::exists(cert.certFile)) {
        cert.valid = true;
        return cert;
    }
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + altNames,
                   QStringLiteral("-keyout"), cert.keyFile, QStringLiteral("-out"), cert.certFile});
    cert.valid = openssl.waitForFinished(60000) && openssl.exitCode() == 0 && QFile::exists(cert.certFile);
    return cert;
}

class LocalHttpServer
{
public:
    using Handler = std::function<HttpResponse(const HttpRequest &)>;

    // Plain HTTP; with a certificate, HTTPS.
    explicit LocalHttpServer(Handler handler, const TestCertificate *certificate = nullptr)
        : m_handler(std::move(handler))
    {
        if (certificate) {
            auto server = std::make_unique<QSslServer>();
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            QFile certFile(certificate->certFile), keyFile(certificate->keyFile);
            certFile.open(QIODevice::ReadOnly);
            keyFile.open(QIODevice::ReadOnly);
            config.setLocalCertificate(QSslCertificate(&certFile, QSsl::Pem));
            config.setPrivateKey(QSslKey(&keyFile, QSsl::Ec, QSsl::Pem));
            config.setPeerVerifyMode(QSslSocket::VerifyNone);
            server->setSslConfiguration(config);
            m_server = std::move(server);
        } else {
            m_server = std::make_unique<QTcpServer>();
        }
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
            while (QTcpSocket *socket = m_server->nextPendingConnection())
                serve(socket);
        });
        m_server->listen(QHostAddress::LocalHost);
    }

    bool isListening() const { return m_server->isListening(); }
    quint16 port() const { return m_server->serverPort(); }
    QString url(const QString &path = QStringLiteral("/"), const QString &host = QStringLiteral("127.0.0.1")) const
    {
        const QString scheme = qobject_cast<QSslServer *>(m_server.get()) ? QStringLiteral("https") : QStringLiteral("http");
        return scheme + QStringLiteral("://") + host + u':' + QString::number(port()) + path;
    }
    const QList<HttpRequest> &requests() const { return m_requests; }
    int connectionCount() const { return m_connections; }
    int closedCount() const { return m_closed; }       // connections that have ended, closed by either side

private:
    void serve(QTcpSocket *socket)
    {
        ++m_connections;
        socket->setParent(m_server.get());
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            ++m_closed;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
            *buffer += socket->readAll();
            // A request ends with its head, or with the body its Content-Length announces.
            for (int end = buffer->indexOf("\r\n\r\n"); end >= 0; end = buffer->indexOf("\r\n\r\n")) {
                HttpRequest request = parse(buffer->left(end));
                const qsizetype length = request.header("Content-Length").toLongLong();
                if (buffer->size() - (end + 4) < length)
                    break; // the rest of the body is still to come
                request.body = buffer->mid(end + 4, length);
                buffer->remove(0, end + 4 + length);
                m_requests.append(request);
                if (!answer(socket, request, m_handler(request)))
                    break;
            }
        });
    }

    static HttpRequest parse(const QByteArray &head)
    {
        HttpRequest request;
        const QList<QByteArray> lines = head.split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0);
        request.target = first.value(1);
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon > 0)
                request.headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
        return request;
    }

    // True when the connection stays open for a further request.
    static bool answer(QTcpSocket *socket, const HttpRequest &request, const HttpResponse &response)
    {
        using Mode = HttpResponse::Mode;
        if (response.mode == Mode::Silent)
            return false;
        if (response.mode == Mode::Drop) {
            socket->abort();
            socket->deleteLater();
            return false;
        }
        QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reason + "\r\n";
        for (const auto &h : response.headers)
            out += h.first + ": " + h.second + "\r\n";
        if (response.announceLength)
            out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        const bool keep = response.keepAlive && response.announceLength && response.mode == Mode::Answer;
        out += keep ? "\r\n" : "Connection: close\r\n\r\n";
        if (response.mode == Mode::HeadersOnly) {
            socket->write(out);
            return false;
        }
        if (request.method != "HEAD")
            out += response.body;
        socket->write(out);
        if (!keep)
            socket->disconnectFromHost();
        return keep;
    }

    Handler m_handler;
    std::unique_ptr<QTcpServer> m_server;
    QList<HttpRequest> m_requests;
    int m_connections = 0;
    int m_closed = 0;
};

// A port on 127.0.0.1 that refuses connections: bound by the test (so no other process can take it
// meanwhile, as with a closed port under parallel tests) but never listening.
class RefusingPort
{
public:
    RefusingPort() { m_socket.bind(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_socket.localPort(); }

private:
    QTcpSocket m_socket;
};

// A listener on 127.0.0.1 that never accepts, with its queue (one place) filled, so that a further
// connection attempt stays unanswered (the kernel drops its SYN) until the client gives up.
class UnansweredListener
{
public:
    UnansweredListener()
    {
        m_server.setListenBacklogSize(0);
        m_server.listen(QHostAddress::LocalHost);
        m_server.pauseAccepting();
        m_filler.connectToHost(QHostAddress::LocalHost, m_server.serverPort());
        m_filler.waitForConnected(5000);
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
    QTcpSocket m_filler; // takes the one place in the queue
};

} // namespace testsupport

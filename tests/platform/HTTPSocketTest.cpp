#include <platform/CooperativeLock.h>
#include <platform/FolderItem.h>
#include <platform/HTTPSocket.h>
#include <platform/MainThread.h>
#include <platform/SafeFile.h>
#include <platform/Thread.h>
#include <tests/support/LambdaThread.h>
#include <tests/support/LocalHttpServer.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

using platform::HTTPSocket;
using platform::InternetHeaders;
using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::waitUntil;

namespace {

// Writes each event it receives into a log (outside the socket, so it can outlive it).
class RecordingSocket : public HTTPSocket
{
public:
    struct Log {
        QStringList events;          // progress events left out: their number depends on chunking
        QByteArray content;
        QByteArray progressData;
        InternetHeaders headers;
        QString url;
        QString realm;
        QSet<QThread *> threads;     // where the events arrived
        bool outsideLock = false;    // an event arrived without the cooperative lock
        bool ended() const
        {
            for (const QString &e : events) {
                if (e.startsWith(u"Page") || e.startsWith(u"Download") || e.startsWith(u"Error") || e == u"TimedOut")
                    return true;
            }
            return false;
        }
    };

    explicit RecordingSocket(Log &log) : m_log(log) {}

    std::function<void(RecordingSocket *)> onHeaders;                // runs inside HeadersReceived
    std::function<bool(QString &, QString &)> onAuthenticate;        // answers AuthenticationRequired

protected:
    void Event_Connected() override { note(QStringLiteral("Connected")); }
    void Event_Error(int code) override { note(QStringLiteral("Error %1").arg(code)); }
    void Event_TimedOut() override { note(QStringLiteral("TimedOut")); }
    void Event_HeadersReceived(const InternetHeaders &headers, int status) override
    {
        note(QStringLiteral("Headers %1").arg(status));
        m_log.headers = headers;
        if (onHeaders)
            onHeaders(this);
    }
    void Event_PageReceived(const QString &url, int status, const InternetHeaders &, const QByteArray &content) override
    {
        note(QStringLiteral("Page %1").arg(status));
        m_log.url = url;
        m_log.content = content;
    }
    void Event_DownloadComplete(const QString &url, int status, const InternetHeaders &,
                                const platform::FolderItem &file) override
    {
        m_log.events << QStringLiteral("Download %1").arg(status);
        m_log.url = url;
        QFile f(file.NativePath());
        if (f.open(QIODevice::ReadOnly))
            m_log.content = f.readAll();
    }
    void Event_ReceiveProgress(qint64, qint64, const QByteArray &newData) override { m_log.progressData += newData; }
    bool Event_AuthenticationRequired(const QString &realm, const InternetHeaders &, QString &name,
                                      QString &password) override
    {
        m_log.events << QStringLiteral("Authenticate");
        m_log.realm = realm;
        return onAuthenticate ? onAuthenticate(name, password) : false;
    }

private:
    void note(const QString &event)
    {
        m_log.events << event;
        m_log.threads.insert(QThread::currentThread());
        if (!platform::CooperativeLock::isHeldByCurrentThread())
            m_log.outsideLock = true;
    }

    Log &m_log;
};

using testsupport::LambdaThread;

// Event sequences compare as "A,B,C" so that a failure prints readably.
std::string seq(const QStringList &events)
{
    return events.join(u',').toStdString();
}

} // namespace

TEST(HTTPSocket, GetDeliversBodyToMemoryWithRequestHeadersAndPeerAddress)
{
    const QByteArray body(100000, 'x'); // several chunks
    LocalHttpServer server([&](const HttpRequest &) {
        HttpResponse r = HttpResponse::ok(body);
        r.headers.append(qMakePair(QByteArray("X-Test"), QByteArray("yes")));
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("a=1")));
        r.headers.append(qMakePair(QByteArray("Set-Cookie"), QByteArray("b=2;\r\n Path=/")));
        return r;
    });
    RecordingSocket::Log log;
    RecordingSocket socket(log);
    socket.SetRequestHeader(QStringLiteral("User-Agent"), QStringLiteral("orvanta-test/1"));
    socket.Get(server.url(QStringLiteral("/page?q=1")));
    EXPECT_TRUE(log.events.isEmpty()) << "events come from the loop, never inside Get";
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));

    EXPECT_EQ(seq(log.events), "Connected,Headers 200,Page 200");
    EXPECT_EQ(log.content, body);
    EXPECT_EQ(log.progressData, body);
    EXPECT_EQ(log.url, server.url(QStringLiteral("/page?q=1")));
    EXPECT_EQ(log.headers.Value(QStringLiteral("x-test")), QStringLiteral("yes"));
    EXPECT_EQ(log.headers.Values(QStringLiteral("set-cookie")),
              (QStringList{QStringLiteral("a=1"), QStringLiteral("b=2; Path=/")})) << "folded line joined to its header";
    EXPECT_EQ(socket.RemoteAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(socket.Port(), server.port());
    EXPECT_FALSE(socket.IsConnected());
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/page?q=1");
    EXPECT_EQ(server.requests()[0].header("User-Agent"), "orvanta-test/1");
}

// A POST sends its body at once (no 100-continue round) with its type; the next Get on the socket is a plain GET.
TEST(HTTPSocket, PostSendsItsBodyAndALaterGetSendsNone)
{
    LocalHttpServer server([](const HttpRequest &r) { return HttpResponse::ok("got " + QByteArray::number(r.body.size())); });
    RecordingSocket::Log log;
    RecordingSocket socket(log);
    const QByteArray form = "a=1&b=" + QByteArray(200000, 'x'); // past curl's threshold for "Expect: 100-continue"
    socket.Post(server.url(QStringLiteral("/submit")), form, QStringLiteral("application/x-www-form-urlencoded"));
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(seq(log.events), "Connected,Headers 200,Page 200");
    EXPECT_EQ(log.content, "got " + QByteArray::number(form.size()));
    log.events.clear();
    socket.Get(server.url(QStringLiteral("/next")));
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].body, form);
    EXPECT_EQ(server.requests()[0].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(server.requests()[0].header("Expect").isEmpty());
    EXPECT_EQ(server.requests()[1].method, "GET");
    EXPECT_TRUE(server.requests()[1].body.isEmpty());
    EXPECT_TRUE(server.requests()[1].header("Content-Length").isEmpty());
}

TEST(HTTPSocket, GetToFileWritesTheBodyAndKeepsTheOldFileWhenTheTransferFails)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reply.bin"));
    bool stall = false;
    LocalHttpServer server([&](const HttpRequest &) {
        HttpResponse r = HttpResponse::ok("file body");
        if (stall)
            r.mode = HttpResponse::Mode::HeadersOnly;
        return r;
    });

    RecordingSocket::Log log;
    RecordingSocket socket(log);
    socket.Get(server.url(), platform::FolderItem(path));
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(seq(log.events), "Connected,Headers 200,Download 200");
    EXPECT_EQ(log.content, "file body");

    // The server announces a body and goes silent: the idle limit ends it, the file stays as it was.
    stall = true;
    log = {};
    socket.SetIdleTimeout(300);
    socket.Get(server.url(), platform::FolderItem(path));
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(seq(log.events), "Connected,Headers 200,TimedOut");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "file body");
}

TEST(HTTPSocket, AReplyOverAnExistingFileThatCannotBeWrittenKeepsTheOldFileAndSaysWhy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reply.bin"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old body");
    }
    LocalHttpServer server([&](const HttpRequest &) { return HttpResponse::ok("new body"); });
    struct Case
    {
        unsigned fault;
        int error;
        const char *cause;
    };
    for (const Case &c : {Case{platform::FaultWrite, ENOSPC, "the disk is full"}, Case{platform::FaultSync, EIO, "input/output error"}}) {
        SCOPED_TRACE(c.cause);
        RecordingSocket::Log log;
        RecordingSocket socket(log);
        platform::injectFileFaults(c.fault, c.error, QStringLiteral("reply.bin"));
        socket.Get(server.url(), platform::FolderItem(path));
        const bool ended = waitUntil([&] { return log.ended(); });
        platform::clearFileFaults();
        ASSERT_TRUE(ended);
        EXPECT_TRUE(log.events.last().startsWith(QStringLiteral("Error"))) << seq(log.events);
        EXPECT_EQ(socket.LastErrorText(), QStringLiteral("Could not write %1: %2").arg(path, QString::fromLatin1(c.cause)));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "old body");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("reply.bin")});
    }
}

TEST(HTTPSocket, AReplyToANewFileAppearsOnlyWhenCompleteAndNeverOverAFileThatAppeared)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("reply.bin"));
    const auto entries = [&dir] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); };
    enum class Then { Answer, Stall, PlantFile } then = Then::Answer;
    const QByteArray body(300000, 'b'); // several reads
    LocalHttpServer server([&](const HttpRequest &) {
        HttpResponse r = HttpResponse::ok(body);
        if (then == Then::Stall)
            r.mode = HttpResponse::Mode::HeadersOnly;
        if (then == Then::PlantFile) { // another program makes the file while the reply is under way
            QFile planted(path);
            if (planted.open(QIODevice::NewOnly))
                planted.write("planted");
        }
        return r;
    });
    struct Case
    {
        Then then;
        const char *events;
        QByteArray file; // "" for none
    };
    for (const Case &c : {Case{Then::Stall, "Connected,Headers 200,TimedOut", {}},
                          Case{Then::PlantFile, "Connected,Headers 200,Error 106", "planted"},
                          Case{Then::Answer, "Connected,Headers 200,Download 200", body}}) {
        SCOPED_TRACE(int(c.then));
        QFile::remove(path);
        then = c.then;
        RecordingSocket::Log log;
        RecordingSocket socket(log);
        socket.SetIdleTimeout(300);
        socket.Get(server.url(), platform::FolderItem(path));
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(seq(log.events), c.events);
        QFile f(path);
        EXPECT_EQ(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), c.file);
        EXPECT_EQ(entries(), c.file.isEmpty() ? QStringList() : QStringList{QStringLiteral("reply.bin")})
            << "no temporary copy is left";
    }
}

TEST(HTTPSocket, ProgressCanCarryCountsOnlyWhileABodyReaderSeesEveryByteInOrder)
{
    QTemporaryDir dir;
    QByteArray body;
    for (int i = 0; body.size() < 700000; ++i) // pieces differ, so a reordered or repeated one shows
        body += QByteArray::number(i) + ' ';
    LocalHttpServer server([&](const HttpRequest &) { return HttpResponse::ok(body); });
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "file" : "memory");
        RecordingSocket::Log log;
        RecordingSocket socket(log);
        QByteArray read;
        socket.SetBodyReader([&read](const char *data, qsizetype length) { read.append(data, length); });
        socket.SetReceiveProgressData(false);
        if (toFile)
            socket.Get(server.url(), platform::FolderItem(dir.filePath(QStringLiteral("body.bin"))));
        else
            socket.Get(server.url());
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(seq(log.events), toFile ? "Connected,Headers 200,Download 200" : "Connected,Headers 200,Page 200");
        EXPECT_EQ(log.content, body);
        EXPECT_TRUE(log.progressData.isEmpty());
        EXPECT_EQ(read, body);
    }
}

TEST(HTTPSocket, GetHeadersSendsHeadAndRaisesOnlyHeadersReceived)
{
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("not sent"); });
    RecordingSocket::Log log;
    RecordingSocket socket(log);
    socket.GetHeaders(server.url(QStringLiteral("/x")));
    ASSERT_TRUE(waitUntil([&] { return log.events.contains(QStringLiteral("Headers 200")) && !socket.IsConnected(); }));
    ASSERT_TRUE(testsupport::deliverQueued()); // the request has ended: anything more it raised is delivered
    EXPECT_EQ(seq(log.events), "Connected,Headers 200");
    EXPECT_EQ(server.requests().value(0).method, "HEAD");
    EXPECT_EQ(log.headers.Value(QStringLiteral("Content-Length")), QStringLiteral("8"));
}

TEST(HTTPSocket, RedirectIsDeliveredNotFollowed)
{
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::redirect(302, "/elsewhere"); });
    RecordingSocket::Log log;
    RecordingSocket socket(log);
    socket.Get(server.url());
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(seq(log.events), "Connected,Headers 302,Page 302");
    EXPECT_EQ(log.headers.Value(QStringLiteral("location")), QStringLiteral("/elsewhere"));
    EXPECT_EQ(server.requests().size(), 1);
}

TEST(HTTPSocket, FailuresBecomeFrameworkErrorCodes)
{
    const testsupport::RefusingPort refusing;
    LocalHttpServer dropping([](const HttpRequest &) {
        HttpResponse r;
        r.mode = HttpResponse::Mode::Drop;
        return r;
    });
    struct Row { const char *name; QString url; int code; };
    const Row rows[] = {
        {"refused", QStringLiteral("http://127.0.0.1:%1/").arg(refusing.port()), HTTPSocket::kCouldNotConnect},
        {"dropped", dropping.url(), HTTPSocket::kLostConnection},
        {"port zero", QStringLiteral("http://127.0.0.1:0/"), HTTPSocket::kInvalidPortError},
        {"port too big", QStringLiteral("http://127.0.0.1:70000/"), HTTPSocket::kInvalidPortError},
        {"other scheme", QStringLiteral("ftp://127.0.0.1/"), HTTPSocket::kOpenConnectionError},
        {"malformed", QStringLiteral("http://[::1/"), HTTPSocket::kOpenConnectionError},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSocket::Log log;
        RecordingSocket socket(log);
        socket.Get(row.url);
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(log.events.last(), QStringLiteral("Error %1").arg(row.code));
        EXPECT_EQ(socket.LastErrorCode(), row.code);
        EXPECT_FALSE(log.events.contains(QStringLiteral("Page 200")));
    }
}

TEST(HTTPSocket, SilentServerEndsInIdleTimeOutAndTheDefaultReportIsConnectionDropped)
{
    LocalHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.mode = HttpResponse::Mode::Silent;
        return r;
    });
    RecordingSocket::Log log;
    RecordingSocket socket(log);
    socket.SetIdleTimeout(300);
    socket.Get(server.url());
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(seq(log.events), "Connected,TimedOut");
    EXPECT_FALSE(socket.IsConnected());

    // A socket that does not handle the time-out hears it as a dropped connection.
    struct ErrorOnly : HTTPSocket {
        int code = 0;
        void Event_Error(int c) override { code = c; }
    } plain;
    plain.SetIdleTimeout(300);
    plain.Get(server.url());
    ASSERT_TRUE(waitUntil([&] { return plain.code != 0; }));
    EXPECT_EQ(plain.code, HTTPSocket::kLostConnection);
}

TEST(HTTPSocket, ConnectTimeOutEndsAnUnansweredConnection)
{
    testsupport::UnansweredListener listener;
    RecordingSocket::Log log;
    RecordingSocket socket(log);
    socket.SetConnectTimeout(300);
    socket.Get(QStringLiteral("http://127.0.0.1:%1/").arg(listener.port()));
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(seq(log.events), "TimedOut");
}

// A server that keeps its connections serves a socket's requests, and the next socket's, on one
// connection; a reply cut off before its end (its body never comes; the socket disconnects) never leaves
// its connection for the next request; a server that closes gets a connection per request. Each request
// gets its own reply, whole.
TEST(HTTPSocket, ConnectionsAreReusedWhereTheServerKeepsThem)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep-alive" : "close");
        LocalHttpServer server([keep](const HttpRequest &request) {
            HttpResponse r = HttpResponse::ok(request.target.mid(1).repeated(20000));
            r.keepAlive = keep;
            if (request.target == "/d")
                r.mode = HttpResponse::Mode::HeadersOnly; // the body never comes
            return r;
        });
        RecordingSocket::Log firstLog, secondLog;
        RecordingSocket first(firstLog), second(secondLog);
        const auto fetch = [&](RecordingSocket &socket, RecordingSocket::Log &log, const char *path) {
            log = {};
            socket.Get(server.url(u'/' + QString::fromLatin1(path)));
            return waitUntil([&] { return log.ended(); });
        };
        for (const char *path : {"a", "b"}) {
            ASSERT_TRUE(fetch(first, firstLog, path));
            EXPECT_EQ(seq(firstLog.events), "Connected,Headers 200,Page 200");
            EXPECT_EQ(firstLog.content, QByteArray(path).repeated(20000));
        }
        ASSERT_TRUE(fetch(second, secondLog, "c"));
        EXPECT_EQ(secondLog.content, QByteArray("c").repeated(20000));
        EXPECT_EQ(server.connectionCount(), keep ? 1 : 3);

        // Cut off inside its reply: that connection is not kept, the next request gets a new one and a whole reply.
        first.onHeaders = [](RecordingSocket *s) { s->Disconnect(); };
        firstLog = {};
        first.Get(server.url(QStringLiteral("/d")));
        ASSERT_TRUE(waitUntil([&] { return firstLog.events.size() == 2; }));
        ASSERT_TRUE(fetch(second, secondLog, "e"));
        EXPECT_EQ(seq(secondLog.events), "Connected,Headers 200,Page 200");
        EXPECT_EQ(secondLog.content, QByteArray("e").repeated(20000));
        EXPECT_EQ(server.connectionCount(), keep ? 2 : 5);
    }
}

TEST(HTTPSocket, NoEventAfterDisconnectOrDestruction)
{
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("body"); });

    // Destroyed with a request under way.
    RecordingSocket::Log log;
    {
        RecordingSocket socket(log);
        socket.Get(server.url());
    }
    // Destroyed from inside its own event handler, with the rest of the reply queued.
    RecordingSocket::Log selfLog;
    auto *self = new RecordingSocket(selfLog);
    self->onHeaders = [](RecordingSocket *s) { delete s; };
    self->Get(server.url());
    // Disconnected from inside a handler, and a further Get after Disconnect works normally.
    RecordingSocket::Log cutLog;
    RecordingSocket cut(cutLog);
    cut.onHeaders = [](RecordingSocket *s) { s->Disconnect(); };
    cut.Get(server.url());

    ASSERT_TRUE(waitUntil([&] { return selfLog.events.size() == 2 && cutLog.events.size() == 2; }));
    // Neither socket has a transfer left that could raise anything: what was queued is all there is.
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(seq(log.events), "");
    EXPECT_EQ(seq(selfLog.events), "Connected,Headers 200");
    EXPECT_EQ(seq(cutLog.events), "Connected,Headers 200");

    cut.onHeaders = nullptr;
    cutLog = {};
    cut.Get(server.url());
    ASSERT_TRUE(waitUntil([&] { return cutLog.ended(); }));
    EXPECT_EQ(seq(cutLog.events), "Connected,Headers 200,Page 200");
}

TEST(HTTPSocket, AuthenticationChallengeRepeatsWithCredentialsOrDeliversThe401)
{
    LocalHttpServer server([](const HttpRequest &request) {
        if (request.header("Authorization") == "Basic " + QByteArray("ann:secret").toBase64())
            return HttpResponse::ok("private");
        HttpResponse r = HttpResponse::withStatus(401);
        r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"Members only\"")));
        r.body = "denied";
        return r;
    });

    RecordingSocket::Log log;
    RecordingSocket socket(log);
    socket.onAuthenticate = [](QString &name, QString &password) {
        name = QStringLiteral("ann");
        password = QStringLiteral("secret");
        return true;
    };
    socket.Get(server.url());
    ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
    EXPECT_EQ(log.realm, QStringLiteral("Members only"));
    EXPECT_EQ(seq(log.events), "Connected,Authenticate,Connected,Headers 200,Page 200");
    EXPECT_EQ(log.content, "private");

    RecordingSocket::Log declined;
    RecordingSocket plain(declined);
    plain.Get(server.url());
    ASSERT_TRUE(waitUntil([&] { return declined.ended(); }));
    EXPECT_EQ(seq(declined.events), "Connected,Authenticate,Headers 401,Page 401");
    EXPECT_EQ(declined.content, "denied");

    // Wrong credentials: asked once, and the final 401 is delivered with its body.
    RecordingSocket::Log wrong;
    RecordingSocket guesser(wrong);
    guesser.onAuthenticate = [](QString &name, QString &password) {
        name = QStringLiteral("ann");
        password = QStringLiteral("guess");
        return true;
    };
    guesser.Get(server.url());
    ASSERT_TRUE(waitUntil([&] { return wrong.ended(); }));
    EXPECT_EQ(seq(wrong.events), "Connected,Authenticate,Connected,Headers 401,Page 401");
    EXPECT_EQ(wrong.content, "denied");
    EXPECT_EQ(wrong.progressData, "denied");
}

TEST(HTTPSocket, TlsVerifiesTheCertificateAndTheHostName)
{
    const testsupport::TestCertificate trusted = testsupport::makeCertificate(QStringLiteral("trusted"));
    const testsupport::TestCertificate stranger = testsupport::makeCertificate(QStringLiteral("stranger"));
    const testsupport::TestCertificate wrongHost =
        testsupport::makeCertificate(QStringLiteral("wronghost"), QStringLiteral("DNS:wrong.example"));
    ASSERT_TRUE(trusted.valid && stranger.valid && wrongHost.valid);

    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("secret page"); }, &trusted);
    LocalHttpServer misnamed([](const HttpRequest &) { return HttpResponse::ok("secret page"); }, &wrongHost);
    struct Row { const char *name; QString url; QString caFile; bool secureFlag; std::string events; };
    const Row rows[] = {
        {"trusted", server.url(), trusted.certFile, false, "Connected,Headers 200,Page 200"},
        {"capital scheme", server.url().replace(0, 5, QStringLiteral("HTTPS")), trusted.certFile, false,
         "Connected,Headers 200,Page 200"},
        {"Secure forces TLS", server.url().replace(0, 5, QStringLiteral("http")), trusted.certFile, true,
         "Connected,Headers 200,Page 200"},
        {"untrusted", server.url(), stranger.certFile, false, "Error 101"},
        {"system store only", server.url(), QString(), false, "Error 101"},
        {"host name mismatch", misnamed.url(), wrongHost.certFile, false, "Error 101"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSocket::Log log;
        RecordingSocket socket(log);
        if (!row.caFile.isEmpty())
            socket.SetCertificateAuthorityFile(row.caFile);
        socket.SetSecure(row.secureFlag);
        socket.Get(row.url);
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(seq(log.events), row.events);
        if (row.events.rfind("Error", 0) == 0) {
            EXPECT_TRUE(log.content.isEmpty());
            EXPECT_FALSE(socket.LastErrorText().isEmpty());
        }
    }
}

TEST(HTTPSocket, BodyLargerThanItsLimitEndsTheRequestWithAClearError)
{
    const QByteArray body(5000, 'b');
    LocalHttpServer server([&](const HttpRequest &request) {
        HttpResponse r = HttpResponse::ok(body);
        r.announceLength = !request.target.contains("unannounced");
        return r;
    });
    QTemporaryDir dir;
    struct Row { const char *name; QString path; qint64 limit; bool toFile; std::string events; };
    const Row rows[] = {
        {"announced, past the limit", QStringLiteral("/"), 4999, false, "Connected,Error 102"}, // refused at its header
        {"unannounced, past the limit", QStringLiteral("/unannounced"), 4999, false, "Connected,Headers 200,Error 102"},
        {"exactly the limit", QStringLiteral("/unannounced"), 5000, false, "Connected,Headers 200,Page 200"},
        {"no limit", QStringLiteral("/"), 0, false, "Connected,Headers 200,Page 200"},
        {"to a file, past the limit", QStringLiteral("/unannounced"), 4096, true, "Connected,Headers 200,Error 102"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSocket::Log log;
        RecordingSocket socket(log);
        const QString file = dir.filePath(QStringLiteral("reply.bin"));
        if (row.toFile) {
            socket.SetMaximumFileSize(row.limit);
            socket.Get(server.url(row.path), platform::FolderItem(file));
        } else {
            socket.SetMaximumBodySize(row.limit);
            socket.Get(server.url(row.path));
        }
        ASSERT_TRUE(waitUntil([&] { return log.ended(); }));
        EXPECT_EQ(seq(log.events), row.events);
        if (row.events.find("Error") != std::string::npos) {
            EXPECT_TRUE(socket.LastErrorText().contains(QStringLiteral("larger than the limit of %1 bytes").arg(row.limit)))
                << socket.LastErrorText().toStdString();
            EXPECT_LE(log.progressData.size(), row.limit);
            EXPECT_FALSE(QFile::exists(file)) << "a cut-off download leaves no file";
        } else {
            EXPECT_EQ(log.content, body);
        }
    }
    EXPECT_EQ(HTTPSocket().MaximumBodySize(), qint64(64) << 20);
}

// A socket made in a run gets its events on the run's thread, holding the lock, in order, whether the
// run waits for them, sleeps or only yields; the main thread meanwhile waits in Wait(), which serves the
// loopback server on the main loop.
TEST(HTTPSocket, WorkerRunGetsItsEventsOnItsOwnThreadInOrder)
{
    const QByteArray body(100000, 'w'); // several chunks
    LocalHttpServer server([&](const HttpRequest &) { return HttpResponse::ok(body); });
    enum class How { WaitUntil, Sleep, Yield };
    struct Row { const char *name; How how; };
    const Row rows[] = {{"waitUntil", How::WaitUntil}, {"Sleep", How::Sleep}, {"YieldToNext", How::Yield}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSocket::Log log;
        QThread *runThread = nullptr;
        bool eventsInsideGet = true;
        bool eventsInsideHandler = false;
        LambdaThread worker([&] {
            runThread = QThread::currentThread();
            RecordingSocket socket(log);
            // A handler that yields or sleeps gets no further event of its socket before it returns.
            socket.onHeaders = [&](RecordingSocket *) {
                const qsizetype events = log.events.size(), bytes = log.progressData.size();
                platform::Thread::YieldToNext();
                platform::Thread::Sleep(20);
                eventsInsideHandler = log.events.size() != events || log.progressData.size() != bytes;
            };
            socket.Get(server.url());
            eventsInsideGet = !log.events.isEmpty();
            const QDeadlineTimer deadline(15000);
            while (!log.ended() && !deadline.hasExpired()) {
                if (row.how == How::WaitUntil)
                    platform::waitUntil([&] { return log.ended(); }, deadline);
                else if (row.how == How::Sleep)
                    platform::Thread::Sleep(5);
                else
                    platform::Thread::YieldToNext();
            }
        });
        worker.Start();
        worker.Wait();
        EXPECT_EQ(seq(log.events), "Connected,Headers 200,Page 200");
        EXPECT_EQ(log.content, body);
        EXPECT_EQ(log.progressData, body);
        EXPECT_FALSE(eventsInsideGet);
        EXPECT_FALSE(eventsInsideHandler);
        EXPECT_EQ(log.threads, QSet<QThread *>{runThread});
        EXPECT_NE(runThread, QCoreApplication::instance()->thread());
        EXPECT_FALSE(log.outsideLock);
    }
}

TEST(HTTPSocket, KillDuringAWorkersTransferEndsTheRunAndTheTransfer)
{
    LocalHttpServer server([](const HttpRequest &) {
        HttpResponse r = HttpResponse::ok("never all sent");
        r.mode = HttpResponse::Mode::HeadersOnly; // announces a body, then goes silent
        return r;
    });
    RecordingSocket::Log log;
    bool ranPastWait = false;
    LambdaThread worker([&] {
        RecordingSocket socket(log);
        socket.Get(server.url());
        platform::waitUntil([&] { return log.ended(); });
        ranPastWait = true;
    });
    worker.Start();
    ASSERT_TRUE(waitUntil([&] { return log.events.contains(QStringLiteral("Headers 200")); }));
    worker.KillAndWait();
    EXPECT_EQ(worker.State(), platform::Thread::ThreadState::NotRunning);
    EXPECT_FALSE(ranPastWait);
    EXPECT_EQ(seq(log.events), "Connected,Headers 200");
    // The socket went with the run: its connection is closed.
    EXPECT_TRUE(waitUntil([&] { return server.closedCount() == 1; }));
}

// Wait() on the main thread keeps the main loop's sockets served: a run that waits for a main-thread
// socket's reply ends instead of deadlocking.
TEST(HTTPSocket, RunWaitingForAMainThreadSocketEndsWhileTheMainThreadWaitsForIt)
{
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("for the main thread"); });
    RecordingSocket::Log log;
    RecordingSocket socket(log);
    bool sawReply = false;
    LambdaThread worker([&] {
        while (!log.ended())
            platform::Thread::Sleep(1);
        sawReply = true;
    });
    worker.Start();
    socket.Get(server.url());
    worker.Wait();
    EXPECT_TRUE(sawReply);
    EXPECT_EQ(seq(log.events), "Connected,Headers 200,Page 200");
    EXPECT_EQ(log.threads, QSet<QThread *>{QCoreApplication::instance()->thread()});
}

#include <foundation/TimeOutSecureSocket.h>
#include <foundation/TimeOutSocket.h>
#include <tests/support/LocalHttpServer.h>

#include <gtest/gtest.h>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::deliverQueued;
using testsupport::outlast;
using testsupport::UnansweredListener;
using testsupport::waitUntil;

namespace {

std::string seq(const QStringList &events)
{
    return events.join(u',').toStdString();
}

// Records every event that reaches a subclass of the secure time-out socket.
class RecordingSocket : public TimeOutSecureSocket
{
public:
    QStringList events;
    QByteArray content;

    using TimeOutSecureSocket::CloseZorp;
    bool silent() const { return WillBeDestroyed; }

protected:
    void TimedOut() override { events << QStringLiteral("TimedOut"); }
    void Connected() override { events << QStringLiteral("Connected"); }
    void Error(int code) override { events << QStringLiteral("Error %1").arg(code); }
    void HeadersReceived(const platform::InternetHeaders &, int status) override
    {
        events << QStringLiteral("Headers %1").arg(status);
    }
    void PageReceived(const QString &, int status, const platform::InternetHeaders &, const QByteArray &body) override
    {
        events << QStringLiteral("Page %1").arg(status);
        content = body;
    }
    void ReceiveProgress(qint64, qint64, const QByteArray &) override {}
};

HttpResponse silence()
{
    HttpResponse r;
    r.mode = HttpResponse::Mode::Silent;
    return r;
}

QString unansweredUrl(const UnansweredListener &listener)
{
    return QStringLiteral("http://127.0.0.1:%1/").arg(listener.port());
}

} // namespace

TEST(TimeOutSocket, ConnectTimerFiresOnlyWhileTheConnectionIsNotMade)
{
    UnansweredListener listener;
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("hello"); });

    // Never connected: disconnected and TimedOut.
    RecordingSocket socket;
    socket.Get(unansweredUrl(listener), 300);
    ASSERT_TRUE(waitUntil([&] { return !socket.events.isEmpty(); }));
    EXPECT_EQ(seq(socket.events), "TimedOut");
    EXPECT_FALSE(socket.IsConnected());

    // A time-out of 0 arms nothing, but leaves the timer of the earlier Get armed: it ends this one.
    socket.events.clear();
    socket.Get(unansweredUrl(listener), 300);
    socket.Get(unansweredUrl(listener), 0);
    ASSERT_TRUE(waitUntil([&] { return !socket.events.isEmpty(); }));
    EXPECT_EQ(seq(socket.events), "TimedOut");

    // A second positive time-out replaces the first: only the new one can fire.
    socket.events.clear();
    socket.Get(unansweredUrl(listener), 200);
    socket.Get(unansweredUrl(listener), 60000);
    ASSERT_TRUE(outlast(400)); // the first timer would have fired before this one
    EXPECT_EQ(seq(socket.events), "");
}

TEST(TimeOutSocket, ConnectTimerIsDroppedOnceConnectedHoweverLongTheReplyTakes)
{
    LocalHttpServer server([](const HttpRequest &) { return silence(); });
    RecordingSocket socket;
    socket.Get(server.url(), 2000); // generous for a loopback connection on a loaded machine
    ASSERT_TRUE(waitUntil([&] { return !socket.events.isEmpty(); }));
    ASSERT_EQ(seq(socket.events), "Connected");
    ASSERT_TRUE(outlast(4000)); // started after the connect timer, with twice its period
    EXPECT_EQ(seq(socket.events), "Connected");
}

TEST(TimeOutSocket, ServerThatAcceptsAndGoesSilentEndsInTimedOut)
{
    LocalHttpServer server([](const HttpRequest &) { return silence(); });
    RecordingSocket socket;
    socket.SetIdleTimeout(300);
    socket.Get(server.url(), 5000);
    ASSERT_TRUE(waitUntil([&] { return socket.events.contains(QStringLiteral("TimedOut")); }));
    EXPECT_EQ(seq(socket.events), "Connected,TimedOut");
}

TEST(TimeOutSocket, CloseZorpSilencesForGood)
{
    UnansweredListener listener;
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("late"); });

    RecordingSocket socket;
    int signalled = 0;
    QObject::connect(&socket, &TimeOutSecureSocket::timedOut, [&] { ++signalled; });
    QObject::connect(&socket, &HTTPSocketZorp::pageReceived, [&] { ++signalled; });
    socket.Get(unansweredUrl(listener), 200);
    socket.CloseZorp();
    EXPECT_TRUE(socket.silent());
    ASSERT_TRUE(outlast(400));                // the armed timer has fired on the silent socket
    socket.Get(server.url(), 200);            // a later request is made but reports nothing
    ASSERT_TRUE(waitUntil([&] { return server.requests().size() == 1 && server.closedCount() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !socket.IsConnected(); }));
    ASSERT_TRUE(deliverQueued());             // whatever the reply raised has been delivered by now
    EXPECT_EQ(seq(socket.events), "");
    EXPECT_EQ(signalled, 0);
}

TEST(TimeOutSocket, OwnerHearsEventsThroughSignals)
{
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("for the owner"); });
    UnansweredListener listener;
    TimeOutSocket socket;
    QByteArray content;
    int status = 0;
    bool timedOut = false;
    QObject::connect(&socket, &HTTPSocketZorp::pageReceived,
                     [&](const QString &, int s, const platform::InternetHeaders &, const QByteArray &body) {
                         status = s;
                         content = body;
                     });
    QObject::connect(&socket, &TimeOutSocket::timedOut, [&] { timedOut = true; });
    socket.Get(server.url(), 5000);
    ASSERT_TRUE(waitUntil([&] { return status != 0; }));
    EXPECT_EQ(status, 200);
    EXPECT_EQ(content, "for the owner");

    socket.Get(unansweredUrl(listener), 200);
    EXPECT_TRUE(waitUntil([&] { return timedOut; }));
}

TEST(TimeOutSecureSocket, TheUrlPrefixChoosesTlsAndTheDefaultPort)
{
    const testsupport::TestCertificate cert = testsupport::makeCertificate(QStringLiteral("timeout"));
    ASSERT_TRUE(cert.valid);
    LocalHttpServer tls([](const HttpRequest &) { return HttpResponse::ok("tls"); }, &cert);
    LocalHttpServer plain([](const HttpRequest &) { return HttpResponse::ok("plain"); });

    struct Row { const char *name; QString url; bool secure; int defaultPort; QByteArray body; };
    const Row rows[] = {
        {"capital HTTPS", tls.url().replace(0, 5, QStringLiteral("HTTPS")), true, 443, "tls"},
        {"https later in the URL", plain.url(QStringLiteral("/go?to=https://example.com/")), false, 80, "plain"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingSocket socket;
        socket.SetCertificateAuthorityFile(cert.certFile);
        socket.Get(row.url, 5000);
        EXPECT_EQ(socket.Secure(), row.secure);
        EXPECT_EQ(socket.DefaultPort(), row.defaultPort);
        EXPECT_EQ(socket.ConnectionType(), row.secure ? 1 : 0);
        ASSERT_TRUE(waitUntil([&] { return socket.events.contains(QStringLiteral("Page 200")); }));
        EXPECT_EQ(socket.content, row.body);
    }
}

TEST(TimeOutSecureSocket, UntrustedCertificateIsAnError)
{
    const testsupport::TestCertificate cert = testsupport::makeCertificate(QStringLiteral("timeout"));
    const testsupport::TestCertificate other = testsupport::makeCertificate(QStringLiteral("timeout-other"));
    ASSERT_TRUE(cert.valid && other.valid);
    LocalHttpServer tls([](const HttpRequest &) { return HttpResponse::ok("tls"); }, &cert);
    RecordingSocket socket;
    socket.SetCertificateAuthorityFile(other.certFile);
    socket.Get(tls.url(), 5000);
    ASSERT_TRUE(waitUntil([&] { return !socket.events.isEmpty(); }));
    ASSERT_TRUE(deliverQueued());
    EXPECT_EQ(seq(socket.events), "Error 101");
}

TEST(TimeOutSocket, OwnerMayDeleteTheSocketFromItsHandlers)
{
    UnansweredListener listener;
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("x"); });

    // From the connect timer's TimedOut, and from the end of a reply.
    QPointer<TimeOutSocket> timedOut = new TimeOutSocket;
    QObject::connect(timedOut.data(), &TimeOutSocket::timedOut, [&] { delete timedOut.data(); });
    timedOut->Get(unansweredUrl(listener), 100);
    QPointer<TimeOutSocket> answered = new TimeOutSocket;
    QObject::connect(answered.data(), &HTTPSocketZorp::headersReceived, [&] { delete answered.data(); });
    answered->Get(server.url(), 5000);
    EXPECT_TRUE(waitUntil([&] { return !timedOut && !answered; }));
}

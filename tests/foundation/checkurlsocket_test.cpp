/*
 * Runs URL checks against small HTTP servers on the local machine and compares what the socket
 * reports with the expected error flag, message, addresses and signals. A test usually starts a
 * LocalHttpServer whose handler turns a request into a response, attaches a Watcher to the socket
 * and calls check(), which starts the request and waits for the finished signal. Results are read
 * from the socket only after that wait, because they arrive through the event loop. The Watcher
 * keeps counting across checks, so a test that reuses a socket sets its counter back to 0 first.
 * The domain comparison is tested as a plain function, without a server.
 */
#include <foundation/cCheckURLSocket.h>
#include <foundation/mServer.h>
#include <tests/support/LocalHttpServer.h>

#include <gtest/gtest.h>

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;
using testsupport::waitUntil;

namespace {

// Collects what the owner of a check sees.
struct Watcher {
    // The lambdas hold this and have no receiver object that would disconnect them, so a Watcher
    // has to stay where it is, uncopied, as long as the socket can still emit.
    explicit Watcher(cCheckURLSocket &socket)
    {
        QObject::connect(&socket, &cCheckURLSocket::finished, [this] { ++finished; });
        QObject::connect(&socket, &cCheckURLSocket::statusUpdated, [this](const QString &s) { statuses << s; });
    }
    // A count and not a flag, so that a check that ends twice shows up as 2.
    int finished = 0;
    // Kept in order of arrival with duplicates, so that repeated redirect statuses can be counted.
    QStringList statuses;
};

// "/hop/N" redirects to "/hop/N-1" until "/hop/0", which answers 200.
HttpResponse hops(const HttpRequest &request)
{
    const QByteArray target = request.target;
    if (!target.startsWith("/hop/"))
        return HttpResponse::withStatus(404);
    // Dropping the five characters of "/hop/" leaves the number; text that is no number converts
    // to 0 and therefore answers 200.
    const int n = target.mid(5).toInt();
    // Odd steps answer 301 and even ones 302, so one chain covers both codes: /hop/3 gives a 301
    // to /hop/2, which gives a 302 to /hop/1.
    return n == 0 ? HttpResponse::ok("") : HttpResponse::redirect(n % 2 ? 301 : 302, "/hop/" + QByteArray::number(n - 1));
}

// Returns false when the wait ends without a finished signal. The condition is a count above zero,
// so a counter left at 1 by an earlier check would satisfy it at once and the caller would read
// results that are not there yet.
bool check(cCheckURLSocket &socket, Watcher &watcher, const QString &url)
{
    socket.CheckURL(url);
    return waitUntil([&] { return watcher.finished > 0; });
}

} // namespace

TEST(cCheckURLSocket, FollowsTenRedirectsAndRefusesTheEleventh)
{
    LocalHttpServer server(hops);
    cCheckURLSocket socket;
    Watcher watcher(socket);

    ASSERT_TRUE(check(socket, watcher, server.url(QStringLiteral("/hop/10"))));
    EXPECT_FALSE(socket.Error());
    EXPECT_EQ(socket.ErrorMessage(), QString());
    EXPECT_EQ(socket.FinalURL(), server.url(QStringLiteral("/hop/0")));
    EXPECT_EQ(watcher.statuses.count(cCheckURLSocket::kStatusFollowRedirect()), 10);
    EXPECT_EQ(watcher.statuses.first(), cCheckURLSocket::kStatusConnecting());
    EXPECT_TRUE(watcher.statuses.contains(cCheckURLSocket::kStatusConnected()));
    // The method has to survive redirects: all eleven requests, from /hop/10 down to /hop/0, must
    // be HEAD.
    for (const HttpRequest &request : server.requests())
        EXPECT_EQ(request.method, "HEAD");

    watcher.finished = 0;
    watcher.statuses.clear();
    ASSERT_TRUE(check(socket, watcher, server.url(QStringLiteral("/hop/11"))));
    EXPECT_TRUE(socket.Error());
    EXPECT_EQ(socket.ErrorMessage(), cCheckURLSocket::kErrorSocketTooManyRedirects());
    // The refused target is already the final address: ten redirects lead to /hop/1, whose
    // redirect to /hop/0 is the eleventh. A redirect count carried over from the first check would
    // have stopped this chain at a higher number.
    EXPECT_EQ(socket.FinalURL(), server.url(QStringLiteral("/hop/0")));
    EXPECT_EQ(socket.originalURL(), server.url(QStringLiteral("/hop/11")));
}

TEST(cCheckURLSocket, AddressWithoutSchemeAndRelativeLocationsUseTheOriginalAddress)
{
    LocalHttpServer server([](const HttpRequest &request) {
        if (request.target == "/start")
            return HttpResponse::redirect(302, "/deep/x/next");
        // Resolved against this address, "final" would become /deep/x/final and get the 404 below;
        // resolved against /start it becomes /final. The status therefore tells which base was
        // used.
        if (request.target == "/deep/x/next")
            return HttpResponse::redirect(307, "final"); // relative: against the original address
        if (request.target == "/final")
            return HttpResponse::ok("");
        return HttpResponse::withStatus(404);
    });
    cCheckURLSocket socket;
    Watcher watcher(socket);
    const QString bare = QStringLiteral("127.0.0.1:%1/start").arg(server.port());
    ASSERT_TRUE(check(socket, watcher, bare));
    // The missing scheme is added before the address is kept, so originalURL differs from the text
    // that was passed in.
    EXPECT_EQ(socket.originalURL(), QStringLiteral("http://") + bare);
    EXPECT_FALSE(socket.Error()) << socket.ErrorMessage().toStdString();
    EXPECT_EQ(socket.FinalURL(), server.url(QStringLiteral("/final")));
}

TEST(cCheckURLSocket, RedirectToAnotherHostIsRefused)
{
    // 127.0.0.1 and localhost are one server but two hosts; a path that names the host changes nothing.
    QByteArray toLocalhost;
    // The original host stands in this path, so a comparison that searched the whole address for
    // it would wrongly accept the redirect.
    const QByteArray namingPath = "http://localhost/127.0.0.1/";
    LocalHttpServer server([&](const HttpRequest &request) {
        return HttpResponse::redirect(301, request.target == "/other-host" ? toLocalhost : namingPath);
    });
    // The port is known only once the server exists. The handler holds toLocalhost by reference,
    // so filling it in here, before the first request, is early enough.
    toLocalhost = "http://localhost:" + QByteArray::number(server.port()) + "/";
    struct Row { const char *path; QByteArray location; };
    const Row rows[] = {{"/other-host", toLocalhost}, {"/host-in-path", namingPath}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        cCheckURLSocket socket;
        Watcher watcher(socket);
        const QString start = server.url(QString::fromLatin1(row.path));
        ASSERT_TRUE(check(socket, watcher, start));
        EXPECT_TRUE(socket.Error());
        // In the message [^0] takes the address the check started from and [^1] the location that
        // was refused.
        EXPECT_EQ(socket.ErrorMessage(), cCheckURLSocket::kErrorSocketRedirectsToDifferentDomain()
                                             .replace(QLatin1String("[^0]"), start)
                                             .replace(QLatin1String("[^1]"), QString::fromLatin1(row.location)));
        // A refused host leaves the final address at the start, unlike a refused eleventh
        // redirect, where it already names the next target.
        EXPECT_EQ(socket.FinalURL(), start);
        EXPECT_EQ(watcher.finished, 1);
    }
}

TEST(cCheckURLSocket, SameDomainMeansTheHostOrASubdomain)
{
    struct Row { const char *address; const char *location; bool same; };
    const Row rows[] = {
        {"http://www.example.com/", "https://example.com/x", true},
        {"http://example.com/", "https://www.example.com/", true},
        {"http://example.com/", "http://shop.example.com/a", true},
        {"http://Example.com:8080/", "https://EXAMPLE.com/", true},
        {"http://example.com/", "http://example.com.evil.net/", false},
        {"http://example.com/", "http://evil.net/example.com/", false},
        {"http://example.com/", "http://evil.net/?u=example.com", false},
        {"http://example.com/", "http://myexample.com/", false},
        {"http://shop.example.com/", "http://example.com/", false},
        {"http://example.com/", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(std::string(row.address) + " -> " + row.location);
        EXPECT_EQ(cCheckURLSocket::isSameDomain(QString::fromLatin1(row.address), QString::fromLatin1(row.location)),
                  row.same);
    }
}

TEST(cCheckURLSocket, StatusesAndFailuresEndTheCheckOnceWithTheirText)
{
    LocalHttpServer server([](const HttpRequest &request) {
        // "/404" gives 404, but "/401challenge" is no number and gives 0, which is why that path
        // gets its response built separately.
        const int status = request.target.mid(1).toInt();
        HttpResponse r = HttpResponse::withStatus(status);
        // The same status as "/401", but with a challenge header. The header alone decides between
        // the authentication text and the general one.
        if (request.target == "/401challenge") {
            r = HttpResponse::withStatus(401);
            r.headers.append(qMakePair(QByteArray("WWW-Authenticate"), QByteArray("Basic realm=\"x\"")));
        }
        return r;
    });
    const testsupport::RefusingPort refusing;
    auto text = [](QString t, const QString &url, const char *code) {
        return t.replace(QLatin1String("[^0]"), url).replace(QLatin1String("[^1]"), QString::fromLatin1(code));
    };
    struct Row { const char *path; QString (*constant)(const QString &); const char *code; };
    // The constants have to be matched by code and not by name: 403 uses the general text, while
    // 500 and 503 use the one called Forbidden. A 204 also counts as a failure. The row without a
    // code has a text with no placeholders to fill.
    const Row rows[] = {
        {"/404", &cCheckURLSocket::kErrorSocketCantFindWebpage, "404"},
        {"/400", &cCheckURLSocket::kErrorSocketCantFindWebpage1, "400"},
        {"/401", &cCheckURLSocket::kErrorSocketCantFindWebpage1, "401"},
        {"/403", &cCheckURLSocket::kErrorSocketCantFindWebpage1, "403"},
        {"/405", &cCheckURLSocket::kErrorSocketCantFindWebpage1, "405"},
        {"/500", &cCheckURLSocket::kErrorSocketForbidden, "500"},
        {"/503", &cCheckURLSocket::kErrorSocketForbidden, "503"},
        {"/204", &cCheckURLSocket::kErrorSocketCantFindWebpage1, "204"},
        {"/303", &cCheckURLSocket::kErrorSocketCantFindWebpage1, "303"},
        {"/410", &cCheckURLSocket::kErrorSocketCantFindWebpage1, "410"},
        {"/401challenge", &cCheckURLSocket::kErrorSocketRequiresAuthentication, nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.path);
        cCheckURLSocket socket;
        Watcher watcher(socket);
        const QString url = server.url(QString::fromLatin1(row.path));
        ASSERT_TRUE(check(socket, watcher, url));
        ASSERT_TRUE(testsupport::deliverQueued()); // a second Finished would show here
        EXPECT_EQ(watcher.finished, 1);
        EXPECT_TRUE(socket.Error());
        const QString expected = row.code ? text(row.constant({}), url, row.code) : row.constant({});
        EXPECT_EQ(socket.ErrorMessage(), expected);
    }

    cCheckURLSocket socket;
    Watcher watcher(socket);
    ASSERT_TRUE(check(socket, watcher, QStringLiteral("http://127.0.0.1:%1/").arg(refusing.port())));
    EXPECT_TRUE(socket.Error());
    // A connection that was never made has no HTTP status, so its text comes from mServer and not
    // from the socket's own constants.
    EXPECT_EQ(socket.ErrorMessage(), mServer::ReturnSocketError(platform::HTTPSocket::kCouldNotConnect));
}

TEST(cCheckURLSocket, RedirectToHttpsSwitchesToTlsAndBack)
{
    const testsupport::TestCertificate cert = testsupport::makeCertificate(QStringLiteral("check"));
    ASSERT_TRUE(cert.valid);
    // The two servers name each other's ports, so one port must be filled in late: the TLS handler
    // reads this variable by reference once the plain server has started.
    quint16 plainPort = 0;
    LocalHttpServer tls([&](const HttpRequest &request) {
        if (request.target == "/back")
            return HttpResponse::redirect(301, "http://localhost:" + QByteArray::number(plainPort) + "/done");
        return HttpResponse::ok("");
    }, &cert);
    LocalHttpServer plain([&](const HttpRequest &request) {
        if (request.target == "/done")
            return HttpResponse::ok("");
        return HttpResponse::redirect(302, "https://localhost:" + QByteArray::number(tls.port()) + "/back");
    });
    plainPort = plain.port();

    cCheckURLSocket socket;
    // The certificate was made a moment ago and has to be accepted as an authority before the
    // redirect reaches the TLS server.
    socket.SetCertificateAuthorityFile(cert.certFile);
    Watcher watcher(socket);
    ASSERT_TRUE(check(socket, watcher, plain.url(QStringLiteral("/"), QStringLiteral("localhost"))));
    EXPECT_FALSE(socket.Error()) << socket.ErrorMessage().toStdString();
    EXPECT_EQ(tls.requests().size(), 1) << "the https:// hop was made over TLS";
    // Secure and DefaultPort describe the last hop: the chain goes from http / to https /back to
    // http /done, so they must have returned to the plain values.
    EXPECT_FALSE(socket.Secure());
    EXPECT_EQ(socket.DefaultPort(), 80);
    EXPECT_EQ(socket.FinalURL(), QStringLiteral("http://localhost:%1/done").arg(plainPort));

    // A new check of an https:// address on the same socket speaks TLS with default port 443.
    watcher.finished = 0;
    ASSERT_TRUE(check(socket, watcher, tls.url(QStringLiteral("/"), QStringLiteral("localhost"))));
    EXPECT_FALSE(socket.Error()) << socket.ErrorMessage().toStdString();
    EXPECT_TRUE(socket.Secure());
    EXPECT_EQ(socket.DefaultPort(), 443);
    // One request from each of the two checks.
    EXPECT_EQ(tls.requests().size(), 2);
}

TEST(cCheckURLSocket, SilentServerEndsTheCheckWithTheTimeOutText)
{
    LocalHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.mode = HttpResponse::Mode::Silent;
        return r;
    });
    cCheckURLSocket socket;
    // The server sends no answer in Silent mode, so this limit is what ends the check.
    socket.SetCheckTimeout(300);
    Watcher watcher(socket);
    ASSERT_TRUE(check(socket, watcher, server.url()));
    EXPECT_TRUE(socket.Error());
    EXPECT_EQ(socket.ErrorMessage(), cCheckURLSocket::kErrorSocketTimeout().replace(QLatin1String("[^0]"), server.url()));
}

TEST(cCheckURLSocket, CloseZorpEndsTheCheckWithoutFinished)
{
    LocalHttpServer server(hops);
    cCheckURLSocket socket;
    Watcher watcher(socket);
    socket.CheckURL(server.url(QStringLiteral("/hop/3")));
    socket.CloseZorp();
    ASSERT_TRUE(testsupport::deliverQueued()); // the request is gone: nothing it raised comes later
    EXPECT_EQ(watcher.finished, 0);
    // The connecting status is raised inside CheckURL, before it returns. No event loop runs
    // between that call and CloseZorp, so no later status can have been delivered.
    EXPECT_EQ(watcher.statuses, QStringList{cCheckURLSocket::kStatusConnecting()});
}

TEST(cCheckURLSocket, OwnerMayDeleteTheSocketWhenTheCheckFinishes)
{
    LocalHttpServer server(hops);
    LocalHttpServer silent([](const HttpRequest &) {
        HttpResponse r;
        r.mode = HttpResponse::Mode::Silent;
        return r;
    });
    // QPointer becomes null when its object is destroyed, which lets the wait at the end see the
    // deletion.
    QPointer<cCheckURLSocket> redirected = new cCheckURLSocket;
    // The socket is destroyed inside its own signal, so its code must not touch its members after
    // emitting finished. The first socket takes this path after a redirected answer, the second
    // after a timeout.
    QObject::connect(redirected.data(), &cCheckURLSocket::finished, [&] { delete redirected.data(); });
    redirected->CheckURL(server.url(QStringLiteral("/hop/2")));
    QPointer<cCheckURLSocket> timedOut = new cCheckURLSocket;
    timedOut->SetCheckTimeout(100);
    QObject::connect(timedOut.data(), &cCheckURLSocket::finished, [&] { delete timedOut.data(); });
    timedOut->CheckURL(silent.url());
    EXPECT_TRUE(waitUntil([&] { return !redirected && !timedOut; }));
}

#include "ScriptsFixture.h"

#include <research/scripts/SESocket.h>
#include <research/scripts/mRankChecker.h>

#include <foundation/PreferenceKeys.h>
#include <platform/TextEncoding.h>
#include <tests/support/LocalHttpServer.h>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// Everything the socket raised, in order, as short texts.
struct Events
{
    explicit Events(SESocket &socket)
    {
        QObject::connect(&socket, &SESocket::updateStatus, [this](const QString &t) { list << "status:" + t; });
        QObject::connect(&socket, &SESocket::finishedScan, [this](std::shared_ptr<QKeywords> q) {
            list << QStringLiteral("finished");
            content = q->Content;
        });
        QObject::connect(&socket, &SESocket::errorOccurred, [this](int code) { list << "error:" + QString::number(code); });
        QObject::connect(&socket, &SESocket::overuseError, [this](std::shared_ptr<QKeywords>) { list << QStringLiteral("overuse"); });
        QObject::connect(&socket, &SESocket::nextItem, [this] { list << QStringLiteral("next"); });
    }
    bool done() const { return !list.isEmpty() && list.last() == QLatin1String("next"); }
    QStringList list;
    QString content;
};

class QuerySocketTest : public ScriptsFixture
{
protected:
    void TearDown() override
    {
        mRankChecker::setClock({});
        ScriptsFixture::TearDown();
    }

    std::shared_ptr<QKeywords> query(qint64 seId, const QString &keyword = QStringLiteral("blue shoes"))
    {
        auto q = std::make_shared<QKeywords>();
        q->seId = seId;
        q->Keyword = keyword;
        q->SearchEngineURL = db().GetSEURLForId(seId);
        return q;
    }

    // Runs one query to its NextItem.
    QStringList run(SESocket &socket, std::shared_ptr<QKeywords> q, Events &events)
    {
        events.list.clear();
        socket.GetNextItem(std::move(q));
        EXPECT_TRUE(testsupport::waitUntil([&] { return events.done(); }));
        EXPECT_FALSE(socket.InUse);
        return events.list;
    }
};

TEST_F(QuerySocketTest, AResultPageIsReportedWithTheFixedHeaders)
{
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("<html>results</html>"); });
    const qint64 id = addEngine(QStringLiteral("Bing US"), server.url(QStringLiteral("/search?q=[^0]&first=[^3]")));
    SESocket socket;
    Events events(socket);
    EXPECT_EQ(run(socket, query(id), events),
              (QStringList{"status:Results received for 'blue shoes' in Bing US", "finished", "next"}));
    EXPECT_EQ(events.content, QStringLiteral("<html>results</html>"));
    ASSERT_EQ(server.requests().size(), 1);
    const HttpRequest &r = server.requests().first();
    EXPECT_EQ(r.target, QByteArray("/search?q=blue+shoes&first=1"));
    EXPECT_EQ(r.header("Referer"), QByteArray("http://www.google.com"));
    EXPECT_EQ(r.header("Accept-Language"), QByteArray("en;q=0.7,en-us;q=0.3"));
    EXPECT_EQ(r.header("Accept-Charset"), QByteArray("ISO-8859-1,UTF-8;q=0.7,*;q=0.7"));
    EXPECT_TRUE(r.header("Cookie").isEmpty());
}

TEST_F(QuerySocketTest, RedirectsAreFollowedWithTheirCookieAlongThatChainOnly)
{
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target.startsWith("/start"))
            return HttpResponse::redirect(301, "/second");
        if (r.target == "/second") {
            HttpResponse response = HttpResponse::redirect(302, "third?x=1");
            response.headers.append(QPair<QByteArray, QByteArray>("Set-Cookie", "chain=1; path=/"));
            return response;
        }
        return HttpResponse::ok("done");
    });
    const qint64 id = addEngine(QStringLiteral("Bing US"), server.url(QStringLiteral("/start?q=[^0]")));
    SESocket socket;
    Events events(socket);
    EXPECT_EQ(run(socket, query(id), events),
              (QStringList{"status:Redirect for 'blue shoes' in Bing US", "status:Redirect for 'blue shoes' in Bing US",
                           "status:Results received for 'blue shoes' in Bing US", "finished", "next"}));
    EXPECT_EQ(socket.lastCookie, QStringLiteral("chain=1"));
    run(socket, query(id), events);
    ASSERT_EQ(server.requests().size(), 6);
    QList<QByteArray> cookies, targets;
    for (const HttpRequest &r : server.requests()) {
        cookies << r.header("Cookie");
        targets << r.target;
    }
    EXPECT_EQ(targets, (QList<QByteArray>{"/start?q=blue+shoes", "/second", "/third?x=1", "/start?q=blue+shoes", "/second",
                                          "/third?x=1"}));
    // The next query starts without the cookie of the last chain.
    EXPECT_EQ(cookies, (QList<QByteArray>{"", "", "chain=1", "", "", "chain=1"}));
}

TEST_F(QuerySocketTest, OtherStatusesAndCaptchasOfOtherEnginesAreHttpErrors)
{
    struct Case
    {
        int status;
        const char *engine;
    };
    for (const Case c : {Case{307, "Google US"}, Case{503, "Bing US"}, Case{404, "Google US"}}) {
        SCOPED_TRACE(c.status);
        LocalHttpServer server([&c](const HttpRequest &) {
            HttpResponse r = HttpResponse::withStatus(c.status);
            r.body = "page of " + QByteArray::number(c.status);
            if (c.status == 307)
                r.headers.append(QPair<QByteArray, QByteArray>("Location", "/elsewhere"));
            return r;
        });
        const qint64 id = addEngine(QString::fromLatin1(c.engine), server.url(QStringLiteral("/s?q=[^0]")));
        SESocket socket;
        bool prompted = false;
        socket.CaptchaPrompt = [&](const SECaptchaRequest &, std::function<void(bool)>) { prompted = true; };
        Events events(socket);
        EXPECT_EQ(run(socket, query(id), events),
                  (QStringList{QStringLiteral("status:HTTP Error %1 for 'blue shoes' in %2").arg(c.status).arg(c.engine),
                               "finished", "next"}));
        EXPECT_EQ(events.content, QStringLiteral("page of %1").arg(c.status));
        EXPECT_FALSE(prompted);
        EXPECT_EQ(server.requests().size(), 1);
    }
}

TEST_F(QuerySocketTest, AGoogleCaptchaAnsweredSendsTheQueryAgainAndUnansweredIsOveruse)
{
    int served = 0;
    LocalHttpServer server([&served](const HttpRequest &r) {
        ++served;
        if (r.header("Cookie") == "GOOGLE_ABUSE_EXEMPTION=ok")
            return HttpResponse::ok("results");
        HttpResponse captcha = HttpResponse::withStatus(503);
        captcha.body = "<form><img src=\"/sorry/image\"></form>";
        return captcha;
    });
    const qint64 id = addEngine(QStringLiteral("Google US"), server.url(QStringLiteral("/search?q=[^0]")));
    SESocket socket;
    QList<SECaptchaRequest> asked;
    bool answer = false;
    socket.CaptchaPrompt = [&](const SECaptchaRequest &request, std::function<void(bool)> finished) {
        asked << request;
        if (answer)
            mRankChecker::SetGoogleCookie(QStringLiteral("GOOGLE_ABUSE_EXEMPTION=ok"));
        // The window answers later, from the event loop.
        QTimer::singleShot(0, [finished, ok = answer] { finished(ok); });
    };
    Events events(socket);
    EXPECT_EQ(run(socket, query(id), events),
              (QStringList{"overuse", "status:Overuse error for 'blue shoes' in Google US", "finished", "next"}));
    EXPECT_EQ(events.content, QStringLiteral("<form><img src=\"/sorry/image\"></form>"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().kind, SECaptchaRequest::Kind::Google);
    EXPECT_TRUE(asked.first().url.endsWith(QLatin1String("/search?q=blue+shoes")));

    answer = true;
    EXPECT_EQ(run(socket, query(id), events),
              (QStringList{"status:Results received for 'blue shoes' in Google US", "finished", "next"}));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(served, 3);
}

TEST_F(QuerySocketTest, AYandexCaptchaPageBehindARedirectGoesToThePromptWithTheChainsCookie)
{
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target.startsWith("/yandsearch")) {
            HttpResponse response = HttpResponse::redirect(302, "/yandex/showcaptcha?retpath=x");
            response.headers.append(QPair<QByteArray, QByteArray>("Set-Cookie", "spravka=abc; domain=.yandex.ru"));
            return response;
        }
        return HttpResponse::ok("<form><img src=\"/captchaimg\"></form>");
    });
    const qint64 id = addEngine(QStringLiteral("Yandex RU"), server.url(QStringLiteral("/yandsearch?text=[^0]")));
    SESocket socket;
    QList<SECaptchaRequest> asked;
    socket.CaptchaPrompt = [&](const SECaptchaRequest &request, std::function<void(bool)> finished) {
        asked << request;
        QTimer::singleShot(0, [finished] { finished(false); });
    };
    Events events(socket);
    EXPECT_EQ(run(socket, query(id), events),
              (QStringList{"status:Redirect for 'blue shoes' in Yandex RU", "overuse",
                           "status:Overuse error for 'blue shoes' in Yandex RU", "finished", "next"}));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked.first().kind, SECaptchaRequest::Kind::Yandex);
    EXPECT_EQ(asked.first().cookie, QStringLiteral("spravka=abc"));
    EXPECT_TRUE(asked.first().url.contains(QLatin1String("/yandex/showcaptcha?retpath=x")));
}

TEST_F(QuerySocketTest, APageInWindows1251IsReadInItsCharset)
{
    const QString russian = QStringLiteral("Результаты поиска");
    LocalHttpServer server([&russian](const HttpRequest &r) {
        HttpResponse response = HttpResponse::ok(platform::TextEncoding(QStringLiteral("windows-1251")).Encode(russian));
        if (r.target == "/cp1251") {
            response.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "text/html; charset=windows-1251"));
        } else {
            response = HttpResponse::ok(russian.toUtf8());
            response.headers.append(QPair<QByteArray, QByteArray>("Content-Type", "text/html"));
        }
        return response;
    });
    SESocket socket;
    Events events(socket);
    for (const QString &path : {QStringLiteral("/cp1251"), QStringLiteral("/utf8")}) {
        const qint64 id = addEngine(QStringLiteral("Yandex ") + path, server.url(path));
        run(socket, query(id), events);
        EXPECT_EQ(events.content, russian) << path.toStdString();
    }
}

TEST_F(QuerySocketTest, LimitsEndTheQueryWithAnError)
{
    LocalHttpServer loop([](const HttpRequest &r) {
        const int n = r.target.mid(2).toInt();
        return HttpResponse::redirect(302, "/r" + QByteArray::number(n + 1));
    });
    LocalHttpServer silent([](const HttpRequest &) {
        HttpResponse r;
        r.mode = HttpResponse::Mode::Silent;
        return r;
    });
    testsupport::RefusingPort refused;
    struct Case
    {
        const char *what;
        QString url;
        int code;
        int redirects;
    };
    const Case cases[] = {
        {"11 redirects", loop.url(QStringLiteral("/r0")), SESocket::kTooManyRedirects, 11},
        {"silence", silent.url(QStringLiteral("/s")), platform::HTTPSocket::kLostConnection, 0},
        {"refused port", QStringLiteral("http://127.0.0.1:%1/s?q=[^0]").arg(refused.port()), platform::HTTPSocket::kCouldNotConnect, 0},
        {"other scheme", QStringLiteral("ftp://127.0.0.1/[^0]"), platform::HTTPSocket::kOpenConnectionError, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 id = addEngine(QStringLiteral("Bing ") + QString::fromLatin1(c.what), c.url);
        SESocket socket;
        socket.ReplyTimeout = 400;
        Events events(socket);
        QStringList expected;
        for (int i = 0; i < c.redirects; ++i)
            expected << QStringLiteral("status:Redirect for 'blue shoes' in Bing ") + QString::fromLatin1(c.what);
        expected << QStringLiteral("status:Error retrieving search results for 'blue shoes' in Bing ") + QString::fromLatin1(c.what)
                 << QStringLiteral("error:%1").arg(c.code) << QStringLiteral("next");
        EXPECT_EQ(run(socket, query(id), events), expected);
    }
    EXPECT_EQ(loop.requests().size(), 11);
}

TEST_F(QuerySocketTest, ACaptchaCookieGoesOnlyToItsOwnEngine)
{
    mRankChecker::SetGoogleCookie(QStringLiteral("G=1"));
    mRankChecker::SetYandexCookie(QStringLiteral("Y=2"));
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("ok"); });
    SESocket socket;
    Events events(socket);
    for (const char *engine : {"Google US", "Bing US", "Yandex RU", "Bing UK"}) {
        const qint64 id = addEngine(QString::fromLatin1(engine), server.url(QStringLiteral("/q=[^0]")));
        run(socket, query(id), events);
    }
    ASSERT_EQ(server.requests().size(), 4);
    QList<QByteArray> cookies;
    QList<bool> yandexAgent;
    for (const HttpRequest &r : server.requests()) {
        cookies << r.header("Cookie");
        yandexAgent << r.header("User-Agent").contains("Version/5.0.5 Safari");
    }
    EXPECT_EQ(cookies, (QList<QByteArray>{"G=1", "", "Y=2", ""}));
    EXPECT_EQ(yandexAgent, (QList<bool>{false, false, true, false}));
}

TEST_F(QuerySocketTest, AnHttpsTemplateIsFetchedOverTls)
{
    const testsupport::TestCertificate cert = testsupport::makeCertificate(QStringLiteral("scripts"));
    ASSERT_TRUE(cert.valid);
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok("secure results"); }, &cert);
    const qint64 id = addEngine(QStringLiteral("Bing Secure"), server.url(QStringLiteral("/s?q=[^0]")));
    SESocket socket;
    socket.SetCertificateAuthorityFile(cert.certFile);
    Events events(socket);
    run(socket, query(id), events);
    EXPECT_EQ(events.content, QStringLiteral("secure results"));
}

} // namespace

#include "FakeServices.h"

#include <spy/details/SEDetails.h>
#include <spy/details/URLHashing.h>

#include <foundation/StringFunctions.h>
#include <platform/TextEncoding.h>
#include <platform/codec.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;

// Every signal of the socket as one line, in the order raised, into *log.
void record(SEDetails &s, QStringList *log)
{
    QObject::connect(&s, &SEDetails::start, [log] { *log << QStringLiteral("Start"); });
    QObject::connect(&s, &SEDetails::gotDomainName, [log](const QString &d) { *log << QStringLiteral("DomainName ") + d; });
    QObject::connect(&s, &SEDetails::status, [log](const QString &m) { *log << QStringLiteral("Status ") + m; });
    QObject::connect(&s, &SEDetails::debug, [log](const QString &m) { *log << QStringLiteral("Debug ") + m; });
    QObject::connect(&s, &SEDetails::gotHTTPStatus, [log](int h) { *log << QStringLiteral("HTTPStatus %1").arg(h); });
    QObject::connect(&s, &SEDetails::gotPageDetails, [log](const platform::Dictionary &d) {
        *log << QStringLiteral("PageDetails links=%1 title=%2 ip=%3 country=%4")
                    .arg(d.Lookup(QStringLiteral("linksToOriginalSite"), -1).toInt())
                    .arg(d.Lookup(QStringLiteral("title"), QString()).toString(), d.Lookup(QStringLiteral("ip"), QString()).toString(),
                         d.Lookup(QStringLiteral("country"), QString()).toString());
    });
    QObject::connect(&s, &SEDetails::gotDeliciousTags, [log](int n) { *log << QStringLiteral("Tags %1").arg(n); });
    QObject::connect(&s, &SEDetails::gotPageRankURL, [log](int n) { *log << QStringLiteral("PageRankURL %1").arg(n); });
    QObject::connect(&s, &SEDetails::gotPageRankDomain, [log](const QString &, int n) { *log << QStringLiteral("PageRankDomain %1").arg(n); });
    QObject::connect(&s, &SEDetails::gotGooglePlus1, [log](int n) { *log << QStringLiteral("PlusOne %1").arg(n); });
    QObject::connect(&s, &SEDetails::gotFacebookInfo, [log](const QString &, int l, int sh) { *log << QStringLiteral("Facebook %1 %2").arg(l).arg(sh); });
    QObject::connect(&s, &SEDetails::gotDMOZListing, [log](const QString &, bool b) { *log << QStringLiteral("DMOZ %1").arg(b ? 1 : 0); });
    QObject::connect(&s, &SEDetails::gotAlexaRank, [log](const QString &, int n) { *log << QStringLiteral("AlexaRank %1").arg(n); });
    QObject::connect(&s, &SEDetails::gotDomainCreation, [log](const QString &, const std::optional<platform::Date> &d) {
        *log << (d ? QStringLiteral("Created ") + d->SQLDate() : QStringLiteral("Created none"));
    });
    QObject::connect(&s, &SEDetails::gotGoogleBacklinks, [log](const QString &, qint64 n) { *log << QStringLiteral("InLinks %1").arg(n); });
    QObject::connect(&s, &SEDetails::gotEmailAddress, [log](const QString &, const QString &e) { *log << QStringLiteral("Email ") + e; });
    QObject::connect(&s, &SEDetails::hasSitemap, [log](bool b) { *log << QStringLiteral("HasSitemap %1").arg(b ? 1 : 0); });
    QObject::connect(&s, &SEDetails::finishedQueries, [log](int) { *log << QStringLiteral("Finished"); });
}

class SEDetailsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParserCache::Clear();
        offpage::installCountryFile(m_home);
        offpage::pointServicesAt(m_server.url(QString()));
        record(m_socket, &m_log);
    }
    void TearDown() override
    {
        ParserCache::Clear();
        GeoIP::Reset();
        Preferences::Reset();
    }

    // Runs one item to its end (or to the bound) and answers the lines recorded.
    bool runItem(const QString &url, const QString &analysed = QStringLiteral("example.com"), int boundMs = 20000)
    {
        URLListItem item;
        item.URL = url;
        item.URLID = 7;
        item.ListRow = 2;
        m_socket.GetNextItem(item, analysed);
        return testsupport::waitUntil([this] { return !m_socket.Inuse(); }, boundMs);
    }
    QStringList paths() const
    {
        QStringList out;
        for (const HttpRequest &r : m_server.requests())
            out << QString::fromLatin1(r.method + ' ' + r.target.left(r.target.indexOf('?') < 0 ? r.target.size() : r.target.indexOf('?')));
        return out;
    }
    QString page(const char *path) const { return m_server.url(QString::fromLatin1(path)); }

    TempHome m_home;
    offpage::Services m_services;
    testsupport::LocalHttpServer m_server{[this](const HttpRequest &r) { return m_services.answer(r); }};
    SEDetails m_socket;
    QStringList m_log;
};

TEST_F(SEDetailsTest, FreshDomainSendsNineRequestsAndRaisesEveryFinding)
{
    ASSERT_TRUE(runItem(page("/index.html")));
    EXPECT_EQ(paths(), (QStringList{"GET /index.html", "GET /v2/json/urlinfo/data", "GET /tbr", "GET /u/0/_/%2B1/fastbutton",
                                    "GET /", "GET /search/", "GET /tbr", "GET /data", "HEAD /sitemap.xml"}));
    const QStringList expected = {
        "Start", "DomainName 127.0.0.1", "Status Starting...",
        "Status Website", "HTTPStatus 200", "Status Website details", "PageDetails links=1 title=Home ip=127.0.0.1 country=Loopland",
        "Status Tags", "Status Delicious Tags", "Tags 8",
        "Status PageRankURL", "Status PageRank", "PageRankURL 7",
        "Status Google Plus 1", "PlusOne 77",
        "Status Facebook Info", "Facebook 345 1200",
        "Status DMOZListing", "Status DMOZ Listing", "DMOZ 1",
        "Status DomainPageRank", "Status PageRank", "PageRankDomain 4",
        "Status Alexa", "Status AlexaRank", "AlexaRank 4321", "Created 1995-08-14", "InLinks 1523", "Email hostmaster@example.com",
        "Status Sitemap", "HasSitemap 1",
        "Status Done", "Finished"};
    EXPECT_EQ(m_log.join(u'\n').toStdString(), expected.join(u'\n').toStdString());

    // What the requests carry: the user agent, the checksum and the encoded URL, the two bookmark hashes.
    const QList<HttpRequest> &requests = m_server.requests();
    EXPECT_TRUE(requests.at(0).header("User-Agent").startsWith("Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_5_6"));
    const QString url = page("/index.html");
    EXPECT_TRUE(QString::fromLatin1(requests.at(2).target).endsWith(
        QStringLiteral("&ch=") + URLHashing::CheckHash(URLHashing::HashURL(url)) + QStringLiteral("&q=info:") + platform::EncodeURLComponent(url)));
    const QString bare = QStringLiteral("127.0.0.1:") + QString::number(m_server.port()) + QStringLiteral("/index.html/");
    EXPECT_EQ(QString::fromLatin1(requests.at(1).target),
              QStringLiteral("/v2/json/urlinfo/data?hash=") + StringFunctions::MD5Hex(QStringLiteral("http://") + bare)
                  + QStringLiteral("&hash=") + StringFunctions::MD5Hex(QStringLiteral("http://www.") + bare));
    EXPECT_EQ(QString::fromLatin1(requests.at(7).target), QStringLiteral("/data?cli=10&dat=snbamz&url=") + platform::EncodeURLComponent(url));
    EXPECT_EQ(QString::fromLatin1(requests.at(5).target),
              QStringLiteral("/search/?q=u%3A") + platform::EncodeURLComponent(QStringLiteral("127.0.0.1:") + QString::number(m_server.port()) + u'/'));
    EXPECT_EQ(m_socket.WebsiteOutcome(), QString());
}

TEST_F(SEDetailsTest, CachedDomainReportsItsValuesFirstAndSendsSixRequests)
{
    const QString domain = page("/");
    ParserCache::AddPageRank(domain, 3);
    ParserCache::AddAlexaRank(domain, 99);
    ParserCache::AddDomainCreation(domain, platform::Date(2001, 2, 3).TotalSeconds());
    ParserCache::AddSitemap(domain, false);
    ASSERT_TRUE(runItem(page("/index.html")));
    EXPECT_EQ(paths(), (QStringList{"GET /index.html", "GET /v2/json/urlinfo/data", "GET /tbr", "GET /u/0/_/%2B1/fastbutton",
                                    "GET /", "GET /search/"}));
    const QStringList first = m_log.mid(0, 9);
    EXPECT_EQ(first.join(u'\n').toStdString(),
              QStringList({"Start", "DomainName 127.0.0.1", "PageRankDomain 3", "AlexaRank 99",
                           "Created 2001-02-03", "Email N/A", "InLinks -1", "HasSitemap 0", "Status Starting..."})
                  .join(u'\n')
                  .toStdString());
}

TEST_F(SEDetailsTest, BareURLDropsAnySchemeAndWWW)
{
    // A stopped socket queues an item's requests and sends none: the queries can be read offline.
    const QString base = m_server.url(QString());
    const QString hashes = base + QStringLiteral("/v2/json/urlinfo/data?hash=") + StringFunctions::MD5Hex(QStringLiteral("http://example.com/a/"))
        + QStringLiteral("&hash=") + StringFunctions::MD5Hex(QStringLiteral("http://www.example.com/a/"));
    for (const char *url : {"http://example.com/a", "https://example.com/a", "http://www.example.com/a/", "https://WWW.example.com/a"}) {
        SCOPED_TRACE(url);
        SEDetails socket;
        socket.Stop = true;
        URLListItem item;
        item.URL = QString::fromLatin1(url);
        socket.GetNextItem(item, QString());
        ASSERT_EQ(socket.QueuedKinds().mid(0, 6),
                  (QStringList{"Website", "Tags", "PageRankURL", "Google Plus 1", "Facebook Info", "DMOZListing"}));
        EXPECT_EQ(socket.QueuedURLs().at(1).toStdString(), hashes.toStdString());
        EXPECT_TRUE(socket.QueuedURLs().at(5).endsWith(QStringLiteral("/search/?q=u%3Aexample.com%2F"))) << socket.QueuedURLs().at(5).toStdString();
        EXPECT_TRUE(socket.QueuedURLs().at(7).endsWith(QStringLiteral("&url=") + platform::EncodeURLComponent(item.URL)));
        EXPECT_TRUE(socket.Inuse());
    }
    EXPECT_TRUE(m_server.requests().isEmpty());
}

TEST_F(SEDetailsTest, BusySocketIgnoresAnotherItem)
{
    m_services.page = [](const HttpRequest &) { HttpResponse r; r.mode = HttpResponse::Mode::Silent; return r; };
    URLListItem item;
    item.URL = page("/a.html");
    m_socket.GetNextItem(item, QString());
    const qsizetype events = m_log.size();
    item.URL = page("/b.html");
    m_socket.GetNextItem(item, QString());
    EXPECT_EQ(m_log.size(), events);
    EXPECT_EQ(m_socket.CurrentURL, page("/a.html"));
}

TEST_F(SEDetailsTest, RedirectsAreFollowedUpToTenAndRelativeLocationsResolve)
{
    struct Case { const char *why; int chain; bool cycle; int websiteRequests; int statuses; const char *outcome; };
    const Case cases[] = {
        {"two redirects, the second relative", 2, false, 3, 3, ""},
        {"eleven redirects stop at ten", 11, false, 11, 11, "Too many redirects"},
        {"a cycle ends", 0, true, 11, 11, "Too many redirects"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const int chain = c.chain;
        const bool cycle = c.cycle;
        const quint16 port = m_server.port();
        m_services.page = [chain, cycle, port](const HttpRequest &r) {
            const QByteArray t = r.target;
            if (cycle)
                return HttpResponse::redirect(302, t == "/a" || t == "/start" ? "/b" : "http://127.0.0.1:" + QByteArray::number(port) + "/a");
            const int step = t.startsWith("/hop") ? t.mid(4).toInt() : 0;
            if (step < chain)
                return step % 2 ? HttpResponse::redirect(301, "hop" + QByteArray::number(step + 1))
                                : HttpResponse::redirect(302, "/hop" + QByteArray::number(step + 1));
            return HttpResponse::ok("<title>End</title>");
        };
        const qsizetype before = m_server.requests().size();
        m_log.clear();
        ParserCache::Clear();
        ASSERT_TRUE(runItem(page("/start")));
        int website = 0;
        for (qsizetype i = before; i < m_server.requests().size(); ++i) {
            const QByteArray t = m_server.requests().at(i).target;
            website += (t == "/start" || t.startsWith("/hop") || t == "/a" || t == "/b") ? 1 : 0;
        }
        EXPECT_EQ(website, c.websiteRequests);
        EXPECT_EQ(m_log.filter(QStringLiteral("HTTPStatus")).size(), c.statuses);
        EXPECT_EQ(m_log.filter(QStringLiteral("PageDetails")).size(), *c.outcome ? 0 : 1);
        EXPECT_EQ(m_socket.WebsiteOutcome(), QString::fromLatin1(c.outcome));
        EXPECT_TRUE(m_log.contains(QStringLiteral("Finished")));
    }
}

TEST_F(SEDetailsTest, SitemapCheckIsAHeadRequest)
{
    for (const int status : {200, 404}) {
        SCOPED_TRACE(status);
        ParserCache::Clear();
        m_log.clear();
        m_services.sitemapStatus = status;
        ASSERT_TRUE(runItem(page("/index.html")));
        EXPECT_EQ(m_server.requests().last().method, QByteArray("HEAD"));
        EXPECT_TRUE(m_log.contains(QStringLiteral("HasSitemap %1").arg(status == 200 ? 1 : 0)));
    }
}

TEST_F(SEDetailsTest, FailedPageRequestsEndWithAStatusAndTheItemGoesOn)
{
    Preferences::setIntegerValue(QString::fromLatin1(DetailsSettings::kIdleTimeout), 1);
    testsupport::RefusingPort refusing;
    testsupport::LocalHttpServer silent([](const HttpRequest &) { HttpResponse r; r.mode = HttpResponse::Mode::Silent; return r; });
    testsupport::LocalHttpServer huge([](const HttpRequest &) { return HttpResponse::ok(QByteArray(20 << 20, 'x')); });
    struct Case { const char *why; QString url; const char *outcome; };
    const Case cases[] = {
        {"refused port", QStringLiteral("http://127.0.0.1:%1/x.html").arg(refusing.port()), "Could not connect"},
        {"silent server", silent.url(QStringLiteral("/x.html")), "Timed Out"},
        {"20 MB answer", huge.url(QStringLiteral("/x.html")), "Connection lost"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_log.clear();
        ParserCache::Clear();
        ASSERT_TRUE(runItem(c.url));
        EXPECT_EQ(m_socket.WebsiteOutcome(), QString::fromLatin1(c.outcome));
        const QStringList log = m_log;
        EXPECT_TRUE(log.contains(QStringLiteral("Status ") + QString::fromLatin1(c.outcome)));
        EXPECT_EQ(log.filter(QStringLiteral("PageDetails")).size(), 0);
        // The service requests of the item still ran.
        EXPECT_TRUE(log.contains(QStringLiteral("Tags 8")));
        EXPECT_EQ(log.last(), QStringLiteral("Finished"));
    }
}

TEST_F(SEDetailsTest, AnswerInWindows1252IsConverted)
{
    m_services.page = [](const HttpRequest &) {
        HttpResponse r = HttpResponse::ok("<title>Caf\xE9 \x80</title>");
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=windows-1252")));
        return r;
    };
    ASSERT_TRUE(runItem(page("/index.html")));
    EXPECT_TRUE(m_log.contains(QStringLiteral("PageDetails links=0 title=Caf\u00e9 \u20ac ip=127.0.0.1 country=Loopland")))
        << m_log.join(u'\n').toStdString();
}

TEST_F(SEDetailsTest, HttpsServiceIsVerifiedAgainstItsCertificate)
{
    const testsupport::TestCertificate cert = testsupport::makeCertificate(QStringLiteral("details"));
    ASSERT_TRUE(cert.valid);
    testsupport::LocalHttpServer secure([](const HttpRequest &) { return HttpResponse::ok(offpage::fixture("plusone.html")); }, &cert);
    offpage::pointServicesAt(m_server.url(QString()), secure.url(QString()));
    m_socket.SetTrustedCertificates(cert.certFile);
    ASSERT_TRUE(runItem(page("/index.html")));
    EXPECT_EQ(secure.requests().size(), 1);
    EXPECT_TRUE(m_log.contains(QStringLiteral("PlusOne 77")));
}

TEST_F(SEDetailsTest, StopSendsNothingMoreAndTheWatchdogFreesTheSocket)
{
    QObject::connect(&m_socket, &SEDetails::status, [this](const QString &m) {
        if (m == QLatin1String("Tags"))
            m_socket.Stop = true;
    });
    m_socket.SetWatchdogInterval(300);
    URLListItem item;
    item.URL = page("/index.html");
    m_socket.GetNextItem(item, QString());
    ASSERT_TRUE(testsupport::waitUntil([this] { return !m_socket.Inuse(); }));
    // The request sent while Stop was set is the last one; no item end is reported.
    EXPECT_EQ(paths(), (QStringList{"GET /index.html", "GET /v2/json/urlinfo/data"}));
    EXPECT_FALSE(m_log.contains(QStringLiteral("Finished")));
}

TEST_F(SEDetailsTest, WatchdogEndsAHungItem)
{
    Preferences::setIntegerValue(QString::fromLatin1(DetailsSettings::kIdleTimeout), 600);
    m_services.page = [](const HttpRequest &) { HttpResponse r; r.mode = HttpResponse::Mode::Silent; return r; };
    m_socket.SetWatchdogInterval(500);
    ASSERT_TRUE(runItem(page("/hang.html")));
    EXPECT_EQ(m_socket.WebsiteOutcome(), QStringLiteral("Timed Out"));
    EXPECT_EQ(m_log.mid(m_log.size() - 3),
              (QStringList{"Status Timed Out", "Status Done", "Finished"}));
}

} // namespace

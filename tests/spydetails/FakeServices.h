#pragma once

// The page-detail services played by one loopback server, answering from tests/fixtures/offpage,
// with the service-host settings pointed at it; a tiny IP-to-country file for 127.0.0.0/8.

#include <db/GeoIP.h>
#include <foundation/Preferences.h>
#include <spy/details/DetailsSettings.h>
#include <spy/details/ParserCache.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <functional>

namespace offpage {

inline QByteArray fixture(const char *name)
{
    QFile f(QStringLiteral(ORVANTA_FIXTURES "/offpage/") + QString::fromLatin1(name));
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// "db.gldb" in the product folder of the temporary home: 127.0.0.0-127.255.255.255 is "Loopland".
inline void installCountryFile(const TempHome &home)
{
    const QString folder = home.dataPath() + QStringLiteral("/Orvanta");
    QDir().mkpath(folder);
    const QByteArray path = (folder + QStringLiteral("/db.gldb")).toUtf8();
    QFile::remove(QString::fromUtf8(path));
    sqlite3 *db = nullptr;
    sqlite3_open(path.constData(), &db);
    sqlite3_exec(db, "CREATE TABLE ips(bn INTEGER, en INTEGER, c TEXT, cc TEXT);"
                     "INSERT INTO ips VALUES(2130706432, 2147483647, 'Loopland', 'LL');", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    GeoIP::Reset();
    GeoIP::LoadIPDB();
}

// The answers of the services; a test replaces `page` (the site's own pages) or `sitemapStatus`.
struct Services
{
    std::function<testsupport::HttpResponse(const testsupport::HttpRequest &)> page = [](const testsupport::HttpRequest &) {
        testsupport::HttpResponse r = testsupport::HttpResponse::ok(
            "<html><head><title>Home</title></head><body><a href=\"http://example.com/\">Back</a></body></html>");
        r.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        return r;
    };
    int sitemapStatus = 200;
    QByteArray sitemapBody = fixture("sitemap-urlset.xml");

    testsupport::HttpResponse answer(const testsupport::HttpRequest &request)
    {
        const QByteArray path = request.target.left(request.target.indexOf('?') < 0 ? request.target.size() : request.target.indexOf('?'));
        if (path == "/v2/json/urlinfo/data")
            return testsupport::HttpResponse::ok(fixture("delicious.json"));
        if (path == "/tbr")
            return testsupport::HttpResponse::ok(request.target.contains("info:http%3A%2F%2F127.0.0.1%3A") && request.target.endsWith("%2F")
                                                     ? "Rank_1:1:4"
                                                     : fixture("toolbar.txt"));
        if (path == "/u/0/_/%2B1/fastbutton")
            return testsupport::HttpResponse::ok(fixture("plusone.html"));
        if (path == "/" && request.target.startsWith("/?id="))
            return testsupport::HttpResponse::ok(fixture("graph.json"));
        if (path == "/search/")
            return testsupport::HttpResponse::ok(fixture("dmoz.html"));
        if (path == "/data")
            return testsupport::HttpResponse::ok(fixture("alexa.xml"));
        if (path == "/sitemap.xml") {
            testsupport::HttpResponse r = testsupport::HttpResponse::withStatus(sitemapStatus);
            if (sitemapStatus == 200)
                r.body = sitemapBody;
            return r;
        }
        return page(request);
    }
};

// Points every service host at `base` ("http://127.0.0.1:port").
inline void pointServicesAt(const QString &base, const QString &plusOneBase = {})
{
    Preferences::TestSetup();
    Preferences::setStringValue(QString::fromLatin1(DetailsSettings::kPageRankHost), base);
    Preferences::setStringValue(QString::fromLatin1(DetailsSettings::kDeliciousHost), base);
    Preferences::setStringValue(QString::fromLatin1(DetailsSettings::kPlusOneHost), plusOneBase.isEmpty() ? base : plusOneBase);
    Preferences::setStringValue(QString::fromLatin1(DetailsSettings::kFacebookHost), base);
    Preferences::setStringValue(QString::fromLatin1(DetailsSettings::kDMOZHost), base);
    Preferences::setStringValue(QString::fromLatin1(DetailsSettings::kAlexaHost), base);
}

} // namespace offpage

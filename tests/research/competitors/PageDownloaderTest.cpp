#include <research/competitors/cPageDownloader.h>

#include <foundation/Preferences.h>
#include <foundation/messenger.h>
#include <local/cFoundURL.h>
#include <tests/support/LocalHttpServer.h>

#include <gtest/gtest.h>

#include <QHash>

#include <memory>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;

struct Receiver final : messenger
{
    QList<cCompetitorPageInfo> pages;
    QStringList names;
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        names << name;
        pages << value.value<cCompetitorPageInfo>();
        return true;
    }
};

HttpResponse withType(HttpResponse r, const QByteArray &type)
{
    r.headers.append({"Content-Type", type});
    return r;
}

// A small site: redirect chains, a 404, an empty page, a windows-1251 page and sitemaps.
class PageDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override { Preferences::setBooleanValue(QStringLiteral("Get_Full_Page_Size"), false); }
    void TearDown() override { Preferences::setBooleanValue(QStringLiteral("Get_Full_Page_Size"), false); }

    HttpResponse answer(const HttpRequest &request)
    {
        const QByteArray path = request.target;
        if (path.startsWith("/chain/")) {
            const int step = path.mid(7).toInt();
            return HttpResponse::redirect(301, "/chain/" + QByteArray::number(step + 1));
        }
        if (path == "/moved")
            return HttpResponse::redirect(301, m_server.url(QStringLiteral("/page")).toUtf8());
        if (path == "/relative/start")
            return HttpResponse::redirect(302, m_server.url(QStringLiteral("/elsewhere/deep/hop")).toUtf8());
        if (path == "/elsewhere/deep/hop")
            return HttpResponse::redirect(302, "target.html");
        if (path == "/relative/target.html")
            return withType(HttpResponse::ok("<html>relative target</html>"), "text/html");
        if (path == "/offweb")
            return HttpResponse::redirect(302, "file:///etc/passwd");
        if (path == "/page")
            return withType(HttpResponse::ok(m_page), "text/html; charset=utf-8");
        if (path == "/missing") {
            HttpResponse r = HttpResponse::withStatus(404);
            r.body = "<html>not here</html>";
            return r;
        }
        if (path == "/empty")
            return HttpResponse::ok({});
        if (path == "/cyrillic")
            return withType(HttpResponse::ok("<p>\xcf\xf0\xe8\xe2\xe5\xf2</p>"), "text/html; charset=windows-1251");
        if (path == "/a.png")
            return HttpResponse::ok(QByteArray(100, 'a'));
        if (path == "/s.js")
            return HttpResponse::ok(QByteArray(30, 's'));
        if (path == "/sitemap.xml")
            return withType(HttpResponse::ok(m_sitemap), "application/xml");
        return HttpResponse::withStatus(404);
    }

    cCompetitorPageInfo fetch(const QString &path, cPageDownloader *socket = nullptr)
    {
        std::unique_ptr<cPageDownloader> own;
        if (socket == nullptr) {
            own = std::make_unique<cPageDownloader>();
            socket = own.get();
        }
        QObject::connect(socket, &cPageDownloader::updateLog, [this](const QString &line) { m_log << line; });
        cFoundURL found;
        found.URL = m_server.url(path);
        found.seID = 7;
        found.Keyword = QStringLiteral("coffee");
        const int before = static_cast<int>(m_receiver.pages.size());
        socket->GetDetails(found, &m_receiver);
        EXPECT_TRUE(testsupport::waitUntil([&] { return m_receiver.pages.size() > before; }));
        EXPECT_TRUE(testsupport::deliverQueued());
        EXPECT_EQ(m_receiver.pages.size(), before + 1) << "one CA_Done per page";
        return m_receiver.pages.value(m_receiver.pages.size() - 1);
    }

    QStringList paths() const
    {
        QStringList out;
        for (const HttpRequest &r : m_server.requests())
            out << QString::fromUtf8(r.target);
        return out;
    }

    QByteArray m_page = "<html><head><title>T</title></head><body><img src=\"a.png\"><script src=\"/s.js\"></script></body></html>";
    QByteArray m_sitemap;
    testsupport::LocalHttpServer m_server{[this](const HttpRequest &r) { return answer(r); }};
    Receiver m_receiver;
    QStringList m_log;
};

TEST_F(PageDownloaderTest, ARedirectedPageKeepsItsFirstStatusAndItsFoundAddress)
{
    const cCompetitorPageInfo info = fetch(QStringLiteral("/moved"));
    EXPECT_EQ(m_receiver.names.value(0), QStringLiteral("CA_Done"));
    EXPECT_EQ(info.HTTPStatusCode(), 301);
    EXPECT_EQ(info.URL, m_server.url(QStringLiteral("/moved")));
    EXPECT_EQ(info.seId, 7);
    EXPECT_EQ(info.KeywordPhrase, QStringLiteral("coffee"));
    EXPECT_EQ(info.PageContent, QString::fromUtf8(m_page));
    EXPECT_EQ(info.TotalPageSize, m_page.size());
    EXPECT_EQ(info.contentType, QStringLiteral("text/html; charset=utf-8"));
    const QString url = m_server.url(QStringLiteral("/moved"));
    EXPECT_EQ(m_log, (QStringList{QStringLiteral("Downloading: ") + url + QStringLiteral(": 301"),
                                  QStringLiteral("Redirecting too: ") + m_server.url(QStringLiteral("/page")),
                                  QStringLiteral("Downloading: ") + url + QStringLiteral(": 200"),
                                  QStringLiteral("Getting XML Sitemap file: ") + m_server.url(QStringLiteral("/sitemap.xml"))}));
    // Without the full page size nothing the page references is fetched.
    EXPECT_EQ(paths(), (QStringList{"/moved", "/page", "/sitemap.xml"}));
}

TEST_F(PageDownloaderTest, TenRedirectsAreFollowedAndTheEleventhAnswerIsThePage)
{
    const cCompetitorPageInfo info = fetch(QStringLiteral("/chain/0"));
    EXPECT_EQ(info.HTTPStatusCode(), 301);
    EXPECT_EQ(paths().size(), 12); // the page, 10 followed redirects, the sitemap
    EXPECT_TRUE(m_log.contains(QStringLiteral("Too many redirects for: ") + m_server.url(QStringLiteral("/chain/0"))));
}

TEST_F(PageDownloaderTest, ARelativeLocationResolvesAgainstThePageNotTheRedirect)
{
    const cCompetitorPageInfo info = fetch(QStringLiteral("/relative/start"));
    EXPECT_EQ(info.HTTPStatusCode(), 302);
    EXPECT_EQ(info.PageContent, QStringLiteral("<html>relative target</html>"));
    EXPECT_TRUE(paths().contains(QStringLiteral("/relative/target.html")));
}

TEST_F(PageDownloaderTest, ErrorsAndEmptyPagesStillEndInOneAnswerAfterTheSitemap)
{
    struct Case { const char *path; int status; QString content; int size; const char *logLine; };
    const Case cases[] = {
        {"/missing", 404, QStringLiteral("<html>not here</html>"), 21, "HTTP Error for: "},
        {"/empty", 200, QString(), 0, nullptr},
        // A redirect off the web is not followed: its own answer is the page.
        {"/offweb", 302, QString(), 0, "HTTP Error for: "},
        {"/cyrillic", 200, QStringLiteral("<p>Привет</p>"), 13, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        m_log.clear();
        const cCompetitorPageInfo info = fetch(QString::fromLatin1(c.path));
        EXPECT_EQ(info.HTTPStatusCode(), c.status);
        EXPECT_EQ(info.PageContent, c.content);
        EXPECT_EQ(info.TotalPageSize, c.size);
        EXPECT_TRUE(m_log.last().startsWith(QStringLiteral("Getting XML Sitemap file: ")));
        if (c.logLine) {
            EXPECT_EQ(m_log.filter(QString::fromLatin1(c.logLine)).size(), 1) << m_log.join(u'\n').toStdString();
        }
    }
    EXPECT_FALSE(paths().contains(QStringLiteral("/etc/passwd")));
}

TEST_F(PageDownloaderTest, TheFullPageSizeAddsTheReferencedFiles)
{
    Preferences::setBooleanValue(QStringLiteral("Get_Full_Page_Size"), true);
    cPageDownloader socket; // reads the setting when made
    const cCompetitorPageInfo info = fetch(QStringLiteral("/page"), &socket);
    EXPECT_EQ(info.TotalPageSize, m_page.size() + 100 + 30);
    // From the last referenced to the first, then the sitemap.
    EXPECT_EQ(paths(), (QStringList{"/page", "/s.js", "/a.png", "/sitemap.xml"}));
}

TEST_F(PageDownloaderTest, TheSitemapPriorityIsThatOfThePageItself)
{
    const QString page = m_server.url(QStringLiteral("/page"));
    struct Case { QByteArray sitemap; float priority; };
    const QByteArray head = "<?xml version=\"1.0\"?><urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">";
    const Case cases[] = {
        {head + "<url><loc>" + page.toUtf8() + "</loc><priority>0.8</priority></url></urlset>", 0.8f},
        {head + "<url><loc>" + page.toUtf8() + "/</loc><priority>0.8</priority></url></urlset>", 0.0f},
        {"<?xml version=\"1.0\"?><urlset><url><loc>" + page.toUtf8() + "</loc><priority>0.8</priority></url></urlset>", 0.0f},
        {QByteArray(), 0.0f},
    };
    for (const Case &c : cases) {
        m_sitemap = c.sitemap;
        EXPECT_FLOAT_EQ(fetch(QStringLiteral("/page")).XMLSitemapPriority, c.priority) << c.sitemap.toStdString();
    }
}

TEST_F(PageDownloaderTest, AClosedSocketNeverAnswers)
{
    cPageDownloader socket;
    cFoundURL found;
    found.URL = m_server.url(QStringLiteral("/chain/0"));
    socket.GetDetails(found, &m_receiver);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !m_server.requests().isEmpty(); }));
    socket.CloseZorp();
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(m_receiver.pages.isEmpty());
}

TEST(CompetitorPageRecord, TheFirstStatusWrittenStays)
{
    cCompetitorPageInfo info;
    info.setHTTPStatusCode(301);
    info.setHTTPStatusCode(200);
    EXPECT_EQ(info.HTTPStatusCode(), 301);
    cCompetitorPageInfo timedOut;
    timedOut.setHTTPStatusCode(-2);
    timedOut.setHTTPStatusCode(200);
    EXPECT_EQ(timedOut.HTTPStatusCode(), -2);
}

} // namespace

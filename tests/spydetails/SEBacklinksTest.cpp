#include "FakeServices.h"

#include <spy/details/SEBacklinks.h>

#include <gtest/gtest.h>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;

TEST(SEBacklinksTest, PlaceholdersByPosition)
{
    const QString t = QStringLiteral("3=[^3] 4=[^4] 6=[^6] 7=[^7] 9=[^9] 10=[^10] 11=[^11] 12=[^12] 13=[^13]");
    struct Case { qint32 position; const char *filled; };
    const Case cases[] = {
        {0, "3=1 4=0 6=1 7=0 9=0 10=0 11=0 12=1 13=0"},
        {9, "3=10 4=9 6=2 7=1 9=1 10=1 11=1 12=2 13=0"},
        {10, "3=11 4=10 6=2 7=1 9=1 10=1 11=1 12=2 13=0"},
        {25, "3=26 4=25 6=4 7=2 9=1 10=2 11=3 12=2 13=2"},
        {100, "3=101 4=100 6=11 7=5 9=2 10=5 11=10 12=3 13=9"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(SEBacklinks::FillTemplate(t, QStringLiteral("http://example.com/"), c.position, QString()),
                  QString::fromLatin1(c.filled));
    }
}

TEST(SEBacklinksTest, OnlyTheFirstOccurrenceOfEachPlaceholderIsFilled)
{
    EXPECT_EQ(SEBacklinks::FillTemplate(QStringLiteral("/q?u=[^0]&again=[^0]&d=[^domain]&n=[^1]&p=[^10]&x=[^5][^8]&id=[^YID]"),
                                        QStringLiteral("http://www.example.com/a b"), 40, QStringLiteral("APPID")),
              QStringLiteral("/q?u=http%3A%2F%2Fwww.example.com%2Fa%20b&again=[^0]&d=example.com&n=10&p=2&x=[^5][^8]&id=APPID"));
}

class SEBacklinksSocketTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Preferences::TestSetup();
        QObject::connect(&m_socket, &SEBacklinks::finishedScan, [this](QKeywords &q) { m_pages << q.Content; });
        QObject::connect(&m_socket, &SEBacklinks::failedScan, [this](const QKeywords &) { ++m_failures; });
    }
    void TearDown() override { Preferences::Reset(); }

    bool fetch(const QString &urlTemplate)
    {
        QKeywords query;
        query.URL = QStringLiteral("http://example.com/");
        query.SearchEngineURL = urlTemplate;
        m_socket.GetBackLinksFor(query);
        return testsupport::waitUntil([this] { return !m_socket.InUse(); });
    }

    SEBacklinks m_socket;
    QStringList m_pages;
    int m_failures = 0;
};

TEST_F(SEBacklinksSocketTest, AnswersAndFailures)
{
    testsupport::LocalHttpServer server([](const HttpRequest &r) {
        if (r.target.startsWith("/moved"))
            return HttpResponse::redirect(302, "found?x=1");
        if (r.target.startsWith("/found"))
            return HttpResponse::ok("<li>http://linker.example/</li>");
        if (r.target.startsWith("/latin")) {
            HttpResponse a = HttpResponse::ok("caf\xE9");
            a.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=ISO-8859-1")));
            return a;
        }
        if (r.target.startsWith("/empty"))
            return HttpResponse::ok(QByteArray());
        return HttpResponse::withStatus(404);
    });
    testsupport::RefusingPort refusing;
    struct Case { const char *why; QString url; QStringList pages; };
    const Case cases[] = {
        {"a redirect is followed and gives one page", server.url(QStringLiteral("/moved?u=[^0]")), {"<li>http://linker.example/</li>"}},
        {"ISO-8859-1 is converted", server.url(QStringLiteral("/latin")), {QString::fromUtf8("caf\xC3\xA9")}},
        {"404 frees the socket without a page", server.url(QStringLiteral("/missing")), {}},
        {"an empty page gives none", server.url(QStringLiteral("/empty")), {}},
        {"a refused connection gives none", QStringLiteral("http://127.0.0.1:%1/").arg(refusing.port()), {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        m_pages.clear();
        m_failures = 0;
        ASSERT_TRUE(fetch(c.url));
        EXPECT_EQ(m_pages, c.pages);
        // Every query ends with exactly one of the two events.
        EXPECT_EQ(m_failures, c.pages.isEmpty() ? 1 : 0);
    }
    EXPECT_EQ(server.requests().at(0).target, QByteArray("/moved?u=http%3A%2F%2Fexample.com%2F"));
    EXPECT_EQ(server.requests().at(1).target, QByteArray("/found?x=1"));
}

TEST_F(SEBacklinksSocketTest, RedirectLoopEndsAfterTenFollows)
{
    testsupport::LocalHttpServer server([](const HttpRequest &) { return HttpResponse::redirect(301, "/loop"); });
    ASSERT_TRUE(fetch(server.url(QStringLiteral("/loop"))));
    EXPECT_EQ(server.requests().size(), 11);
    EXPECT_TRUE(m_pages.isEmpty());
    EXPECT_EQ(m_failures, 1);
}

} // namespace

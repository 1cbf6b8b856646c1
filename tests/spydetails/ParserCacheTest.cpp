#include <spy/details/ParserCache.h>

#include <gtest/gtest.h>

namespace {

class ParserCacheTest : public ::testing::Test
{
protected:
    void SetUp() override { ParserCache::Clear(); }
    void TearDown() override { ParserCache::Clear(); }
};

TEST_F(ParserCacheTest, DefaultsOfAnEmptyCache)
{
    const QString site = QStringLiteral("http://example.com/");
    EXPECT_EQ(ParserCache::GetPageRank(site), -1);
    EXPECT_EQ(ParserCache::GetAlexaRank(site), -1);
    EXPECT_EQ(ParserCache::GetInLinks(site), -1);
    EXPECT_EQ(ParserCache::GetSitemap(site), -1);
    EXPECT_EQ(ParserCache::GetDomainCreation(site), 0.0);
    EXPECT_EQ(ParserCache::GetAlexaEmail(site), QStringLiteral("N/A"));
    EXPECT_EQ(ParserCache::GetDMOZListing(site), -1);
}

TEST_F(ParserCacheTest, KeysMeetAcrossSchemesAndWWWButNotAcrossTrailingSlashes)
{
    ParserCache::AddPageRank(QStringLiteral("http://www.Example.com/"), 0);
    ParserCache::AddAlexaRank(QStringLiteral("https://example.com/"), 812);
    ParserCache::AddDomainCreation(QStringLiteral("http://example.com/"), 3.1e9);
    ParserCache::AddAlexaEmail(QStringLiteral("http://example.com/"), QStringLiteral("a@example.com"));
    ParserCache::AddInLinks(QStringLiteral("http://example.com/"), 3000000000LL);
    ParserCache::AddSitemap(QStringLiteral("http://www.example.com/docs/deep/page.html"), true);
    ParserCache::AddSitemap(QStringLiteral("http://other.example/x"), false);
    struct Case { const char *why; qint64 got; qint64 expected; };
    const Case cases[] = {
        {"www. and http:// meet https:// (a stored 0 is a value)", ParserCache::GetPageRank(QStringLiteral("https://EXAMPLE.com/")), 0},
        {"without the trailing / another key", ParserCache::GetPageRank(QStringLiteral("https://example.com")), -1},
        {"traffic rank", ParserCache::GetAlexaRank(QStringLiteral("http://www.example.com/")), 812},
        {"in-links, past 32 bits", ParserCache::GetInLinks(QStringLiteral("http://example.com/")), 3000000000LL},
        {"sitemap under the host: page URL in, site root out", ParserCache::GetSitemap(QStringLiteral("http://example.com/")), 1},
        {"false reads 0", ParserCache::GetSitemap(QStringLiteral("https://other.example/")), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(c.got, c.expected);
    }
    EXPECT_EQ(ParserCache::GetDomainCreation(QStringLiteral("http://www.example.com/")), 3.1e9);
    EXPECT_EQ(ParserCache::GetAlexaEmail(QStringLiteral("https://example.com/")), QStringLiteral("a@example.com"));
}

TEST_F(ParserCacheTest, InitKeepsAndClearLoses)
{
    ParserCache::AddAlexaRank(QStringLiteral("http://example.com/"), 5);
    ParserCache::Init();
    EXPECT_EQ(ParserCache::GetAlexaRank(QStringLiteral("http://example.com/")), 5);
    ParserCache::Clear();
    EXPECT_EQ(ParserCache::GetAlexaRank(QStringLiteral("http://example.com/")), -1);
}

} // namespace

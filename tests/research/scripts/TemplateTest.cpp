#include <research/scripts/SESocket.h>

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>

#include <gtest/gtest.h>

namespace {

TEST(TemplateTest, PlaceholdersAreFilledOnceEachInOnePass)
{
    struct Case
    {
        const char *what;
        QString tmpl;
        QString keyword = QStringLiteral("blue shoes");
        int position = 0;
        QString engine = QStringLiteral("Bing US");
        int maxResults = -1; // -1: no setting
        bool hundred = false;
        QString expected;
    };
    const QString yid = QString::fromLatin1(PreferenceKeys::kSearchYIDDefault);
    const QString bid = QString::fromLatin1(PreferenceKeys::kSearchBIDDefault);
    const QList<Case> cases = {
        {"worked example", "http://e.example/s?q=[^0]&start=[^4]&num=[^1]", "blue shoes", 0, {}, -1, false,
         "http://e.example/s?q=blue+shoes&start=0&num=10"},
        {"defaults", "[^2]/[^3]/[^6]/[^7]/[^8]/[^9]", {}, 0, {}, -1, false, "50/1/1/50/0/0"},
        {"Max_Results 20", "[^2]/[^7]", {}, 0, {}, 20, false, "20/20"},
        {"Max_Results 200", "[^2]/[^7]", {}, 0, {}, 200, false, "100/50"},
        {"position 5", "[^3]/[^4]/[^6]/[^8]/[^9]", {}, 5, {}, -1, false, "6/5/1.5/5/1"},
        {"position 10", "[^6]", {}, 10, {}, -1, false, "2"},
        {"position 50", "[^9]", {}, 50, {}, -1, false, "1"},
        {"position 51", "[^9]", {}, 51, {}, -1, false, "2"},
        {"first occurrence only, [^5] stays", "[^0]-[^0]-[^5]", "a", 0, {}, -1, false, "a-[^0]-[^5]"},
        {"no placeholders", "http://e.example/fixed", {}, 0, {}, -1, false, "http://e.example/fixed"},
        {"keyword encoded as UTF-8", "q=[^0]", "C&A #1 ü", 0, {}, -1, false, "q=C%26A+%231+%C3%BC"},
        {"a placeholder inside the keyword stays", "q=[^0]&s=[^4]", "x [^4] y", 3, {}, -1, false,
         "q=x+%5B%5E4%5D+y&s=3"},
        {"Google with 100_results", "q=[^0]&id=[^YID]", "k", 0, "google DE", -1, true,
         "q=k&id=" + yid + "&num=100"},
        {"other engine with 100_results", "q=[^0]", "k", 0, "Yahoo", -1, true, "q=k"},
        {"identifiers", "[^YID]/[^BID]/[^YID]", {}, 0, {}, -1, false, yid + "/" + bid + "/[^YID]"},
        {"backlink placeholders stay", "[^10]/[^domain]/[^0]", "k", 0, {}, -1, false, "[^10]/[^domain]/k"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Preferences::Reset();
        if (c.maxResults >= 0)
            Preferences::setIntegerValue(QString::fromLatin1(PreferenceKeys::kMaxResults), c.maxResults);
        Preferences::setBooleanValue(QString::fromLatin1(PreferenceKeys::kHundredResults), c.hundred);
        QKeywords query;
        query.SearchEngineURL = c.tmpl;
        query.Keyword = c.keyword;
        query.Position = c.position;
        EXPECT_EQ(SESocket::FillTemplate(query, c.engine), c.expected);
    }
    Preferences::Reset();
}

TEST(TemplateTest, ConfiguredIdentifiersAreTakenWhenPlain)
{
    Preferences::Reset();
    QKeywords query;
    query.SearchEngineURL = QStringLiteral("[^YID]/[^BID]");
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kSearchYID), QStringLiteral("mine-1"));
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kSearchBID), QStringLiteral("a&b=c"));
    EXPECT_EQ(SESocket::FillTemplate(query, {}),
              QStringLiteral("mine-1/") + QString::fromLatin1(PreferenceKeys::kSearchBIDDefault));
    Preferences::Reset();
}

TEST(TemplateTest, TheCrashReportDropsCookieValues)
{
    platform::InternetHeaders headers;
    headers.AppendHeader(QStringLiteral("Content-Type"), QStringLiteral("text/html"));
    headers.AppendHeader(QStringLiteral("set-cookie"), QStringLiteral("SID=secret; path=/"));
    headers.AppendHeader(QStringLiteral("Cookie"), QStringLiteral("a=secret"));
    const QString shown = SESocket::ReportedHeaders(headers);
    EXPECT_FALSE(shown.contains(QStringLiteral("secret")));
    EXPECT_TRUE(shown.contains(QStringLiteral("Content-Type: text/html")));
    EXPECT_TRUE(shown.contains(QStringLiteral("set-cookie: ")));
}

} // namespace

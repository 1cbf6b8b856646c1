#include <research/topresults/ResultPageParser.h>
#include <research/scripts/ThreadParseSEResult.h>

#include <gtest/gtest.h>

namespace {

TEST(ResultPageParser, SwapFormsGiveTheAddressAndAPlainTitle)
{
    struct Case
    {
        const char *what;
        QString group1, group2, url, title;
    };
    const Case cases[] = {
        {"address then title", QStringLiteral("http://a.example/x%20y"), QStringLiteral("<b>Shoes</b> &amp; socks"),
         QStringLiteral("http://a.example/x y"), QStringLiteral("Shoes & socks")},
        {"title then address ending in </url", QStringLiteral("Blue%20shoes"), QStringLiteral("http://b.example/</URL"),
         QStringLiteral("http://b.example/"), QStringLiteral("Blue shoes")},
        {"title then <web:Url> address", QStringLiteral("Red shoes"), QStringLiteral("<web:Url>http://c.example/p"),
         QStringLiteral("http://c.example/p"), QStringLiteral("Red shoes")},
        {"title then a bare address", QStringLiteral("<b>Green</b> &amp; co"), QStringLiteral("https://d.example/"),
         QStringLiteral("https://d.example/"), QStringLiteral("Green & co")},
        {"an escaped tag stays text", QStringLiteral("http://e.example/"), QStringLiteral("&lt;script&gt;x&lt;/script&gt; news"),
         QStringLiteral("http://e.example/"), QStringLiteral("x news")},
        {"numeric references", QStringLiteral("http://f.example/"), QStringLiteral("Caf&#233; &#x263A; &bogus;"),
         QStringLiteral("http://f.example/"), QStringLiteral("Café ☺ &bogus;")},
    };
    for (const Case &c : cases) {
        const ResultPageParser::Result r = ResultPageParser::FromGroups(c.group1, c.group2);
        EXPECT_EQ(r.URL, c.url) << c.what;
        EXPECT_EQ(r.Title, c.title) << c.what;
    }
}

TEST(ResultPageParser, RedirectLinksAreCleaned)
{
    const QStringList vars{QStringLiteral("sa"), QStringLiteral("ei"), QStringLiteral("ved"), QStringLiteral("usg")};
    struct Case
    {
        QString in, out;
    };
    const Case cases[] = {
        {QStringLiteral("http://g.example/page&amp;sa=U&amp;ei=AbC-12&amp;ved=0CB4QFj&amp;usg=AFQjCN"),
         QStringLiteral("http://g.example/page")},
        // The target's own query stays, without a second "?".
        {QStringLiteral("http://g.example/item?id=5&amp;sa=U&amp;ei=x1&amp;ved=v&amp;usg=u"),
         QStringLiteral("http://g.example/item?id=5")},
        // At position 10 or earlier the link is left as it is.
        {QStringLiteral("http://a/&amp;sa=U&amp;ei=x"), QStringLiteral("http://a/&amp;sa=U&amp;ei=x")},
        {QStringLiteral("http://plain.example/?q=1&amp;b=2"), QStringLiteral("http://plain.example/?q=1&amp;b=2")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ResultPageParser::CleanRedirect(c.in, vars), c.out) << c.in.toStdString();
}

// A page of n matches, parsed with a store that records and fails at one rank.
struct ParseRun
{
    QList<cFoundURL> found;
    QList<qint32> stored;
    int used = 0;
};

ParseRun parse(const QString &content, const QString &pattern, qint32 position, qint32 failAt = -1)
{
    QKeywords query;
    query.seId = 3;
    query.Keyword = QStringLiteral("shoes");
    query.Content = content;
    query.Position = position;
    platform::RegEx regex = ThreadParseSEResult::ParseCodeRegEx(pattern);
    ParseRun run;
    run.used = ResultPageParser::Parse(query, regex, {}, run.found, [&](const QString &, const QString &, qint32 rank) {
        if (rank == failAt)
            return false;
        run.stored << rank;
        return true;
    });
    return run;
}

QString links(int n)
{
    QString page;
    for (int i = 1; i <= n; ++i)
        page += QStringLiteral("<a href=\"http://s%1.example/\">R%1</a> ").arg(i);
    return page;
}

TEST(ResultPageParser, RanksStopAtTenOrAtAFailedStore)
{
    const QString pattern = QStringLiteral("<a href=\"([^\"]*)\">(.*?)</a>");
    ParseRun fifteen = parse(links(15), pattern, 0);
    EXPECT_EQ(fifteen.stored, (QList<qint32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    ASSERT_EQ(fifteen.found.size(), 10);
    EXPECT_EQ(fifteen.found.last().URL, QStringLiteral("http://s10.example/"));
    EXPECT_EQ(fifteen.found.first().seID, 3);
    EXPECT_EQ(fifteen.found.first().Keyword, QStringLiteral("shoes"));

    ParseRun failing = parse(links(15), pattern, 0, 4);
    EXPECT_EQ(failing.stored, (QList<qint32>{1, 2, 3}));
    EXPECT_EQ(failing.found.size(), 4);

    EXPECT_EQ(parse(links(15), pattern, 5).stored, (QList<qint32>{6, 7, 8, 9, 10}));
    EXPECT_EQ(parse(links(15), pattern, 10).stored.size(), 15); // past rank 10 the cap never applies
    EXPECT_EQ(parse(QString(), pattern, 0).used, 0);
}

TEST(ResultPageParser, RedirectLinksOnAPageAreStoredAsTheirTargets)
{
    QKeywords query;
    query.Content = QStringLiteral(
        "<a href=\"/url?q=http://one.example/a&amp;sa=U&amp;ei=Zx1&amp;ved=0A&amp;usg=AF\">One</a>"
        "<a href=\"/url?q=http://two.example/b?id=5&amp;sa=U&amp;ei=Zx2&amp;ved=0B&amp;usg=AG\">Two</a>");
    platform::RegEx regex = ThreadParseSEResult::ParseCodeRegEx(QStringLiteral("<a href=\"/url\\?q=([^\"]*)\">(.*?)</a>"));
    QList<cFoundURL> found;
    QStringList stored;
    const QStringList vars{QStringLiteral("sa"), QStringLiteral("ei"), QStringLiteral("ved"), QStringLiteral("usg")};
    ResultPageParser::Parse(query, regex, vars, found, [&](const QString &url, const QString &title, qint32 rank) {
        stored << QStringLiteral("%1 %2 %3").arg(rank).arg(url, title);
        return true;
    });
    EXPECT_EQ(stored, (QStringList{"1 http://one.example/a One", "2 http://two.example/b?id=5 Two"}));
}

TEST(ResultPageParser, ALargePageIsScannedOnce)
{
    // 2 MB of markup before the results: the walk still finds them, in order, within the limits.
    const QString page = QString(2 * 1024 * 1024, u'x') + links(12);
    ParseRun run = parse(page, QStringLiteral("<a href=\"([^\"]*)\">(.*?)</a>"), 0);
    EXPECT_EQ(run.stored.size(), 10);
    EXPECT_EQ(run.found.first().URL, QStringLiteral("http://s1.example/"));
}

TEST(ResultPageParser, AnEmptyMatchMovesOnAndEnds)
{
    // Matches empty text everywhere: the walk moves one character on each time, so it ends.
    ParseRun run = parse(QStringLiteral("abcdefghijklmnopqrstuvwxyz"), QStringLiteral("()()"), 12);
    EXPECT_EQ(run.stored.size(), 27);
}

} // namespace

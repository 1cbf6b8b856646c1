/*
 * Checks how HTMLPageParser breaks a page into title, meta tags, headings, links, images, bold
 * texts and body text, and how it measures a keyword phrase in them. Content and KeywordPhrase are
 * set first, then AnalyzePage fills the public members that the tests read. Encoding detection
 * stands apart: it needs Content alone and no analysis. Many expectations pin how unusual markup
 * is read, such as nested links, unclosed tags and headings inside scripts.
 */
#include <analysis/HTMLPageParser.h>

#include <gtest/gtest.h>

namespace {

// Sets both inputs before AnalyzePage, since the counts are worked out during that call. The
// default phrase has two words, which matters for the expected densities.
HTMLPageParser analyse(const QString &page, const QString &keyword = QStringLiteral("blue widgets"))
{
    HTMLPageParser parser;
    parser.Content = page;
    parser.KeywordPhrase = keyword;
    parser.AnalyzePage();
    return parser;
}

TEST(HTMLPageParserTest, MeasuresEveryElementKind)
{
    // Each element holds the phrase in a different place: a heading, an anchor text, an image's
    // alt text, a bold tag. The body's tags stand side by side without white space, so the
    // expected body text runs their words together, as in "Widgetsother".
    const HTMLPageParser page = analyse(QStringLiteral(
        "<html><head>\n<title>\n  Blue widgets and more  \n</title>\n"
        "<meta name=\"description\" content=\"We sell blue widgets\">"
        "<meta http-equiv=\"Content-Language\" content=\"en\">"
        "<meta charset=\"utf-8\">"
        "</head><body class=\"x\">"
        "<h1>Blue Widgets</h1><H3 id=a>other</H3>"
        "<a href=\"/a.html\" title=\"T\">blue widgets here</a>"
        "<img src=\"w.png\" alt=\"a blue widgets photo\"><b>blue widgets</b><b class=\"c\">no</b><strong>no</strong>"
        "</body></html>"));

    // Density is the count divided by the number of phrases that would fit: the title has 4 words
    // and the phrase 2, so 1 / (4 / 2) = 0.5. Prominence is 100 because the phrase opens the
    // title. The line breaks and spaces around the title text are trimmed before it is stored.
    ASSERT_TRUE(page.Title.has_value());
    EXPECT_EQ(page.Title->title, QStringLiteral("Blue widgets and more"));
    EXPECT_EQ(page.Title->Count, 1);
    EXPECT_DOUBLE_EQ(page.Title->Density, 1.0 / (4.0 / 2.0));
    EXPECT_DOUBLE_EQ(page.Title->Prominence, 100.0);

    // A meta tag's name falls back to its http-equiv value, and a tag with neither is still
    // recorded under an empty name. GetMetaTag ignores case and returns a pointer to the stored
    // element itself, or null, so the result is usable only while the parser and its vector stay
    // as they are.
    ASSERT_EQ(page.metaTags.size(), 3u);
    EXPECT_EQ(page.metaTags[0].name, QStringLiteral("description"));
    EXPECT_EQ(page.metaTags[0].Count, 1);
    EXPECT_EQ(page.metaTags[1].name, QStringLiteral("Content-Language"));
    EXPECT_EQ(page.metaTags[1].Count, 0); // only keywords and description are measured
    EXPECT_EQ(page.metaTags[2].name, QString());
    EXPECT_EQ(page.GetMetaTag(QStringLiteral("DESCRIPTION")), &page.metaTags[0]);
    EXPECT_EQ(page.GetMetaTag(QStringLiteral("keywords")), nullptr);

    // The level keeps the case written in the page, so code that compares levels has to allow for
    // both "h3" and "H3".
    ASSERT_EQ(page.Headers.size(), 2u);
    EXPECT_EQ(page.Headers[0].level, QStringLiteral("h1"));
    EXPECT_EQ(page.Headers[0].Count, 1);
    EXPECT_EQ(page.Headers[1].level, QStringLiteral("H3"));

    ASSERT_EQ(page.links.size(), 1u);
    EXPECT_EQ(page.links[0].href, QStringLiteral("/a.html"));
    EXPECT_EQ(page.links[0].title, QStringLiteral("T"));
    EXPECT_EQ(page.links[0].anchorText, QStringLiteral("blue widgets here"));
    EXPECT_EQ(page.links[0].Count, 1);
    EXPECT_FALSE(page.links[0].noFollow);

    ASSERT_EQ(page.images.size(), 1u);
    EXPECT_EQ(page.images[0].src, QStringLiteral("w.png"));
    EXPECT_EQ(page.images[0].Count, 1);

    ASSERT_EQ(page.boldText.size(), 1u); // a bold tag with attributes and strong are not bold texts
    EXPECT_EQ(page.boldText[0].tagName, QStringLiteral("b"));
    EXPECT_EQ(page.boldText[0].Count, 1);

    // The body tag with attributes still opens the body.
    EXPECT_EQ(page.bodytext, QStringLiteral("Blue Widgetsotherblue widgets hereblue widgetsnono"));
}

TEST(HTMLPageParserTest, TitleCases)
{
    HTMLPageParser parser;
    // Filled beforehand to show that AnalyzePage clears a title left from earlier when the new
    // page has none.
    parser.Title = htmlTitle{};
    parser.Content = QStringLiteral("<p>no title</p>");
    parser.AnalyzePage();
    EXPECT_FALSE(parser.Title.has_value());
    // Start at 1 so that the zeros below prove the call writes its outputs even when there is no
    // title to measure.
    double density = 1, prominence = 1;
    int count = 1;
    parser.GetKeywordDataForTitle(QStringLiteral("title"), density, prominence, count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(density, 0);
    EXPECT_EQ(prominence, 0);

    // The first title wins. The phrase passed to the call is used here in place of KeywordPhrase,
    // and it matches "First" without regard to case.
    const HTMLPageParser two = analyse(QStringLiteral("<title>First blue widgets</title><title>Second</title>"));
    ASSERT_TRUE(two.Title.has_value());
    EXPECT_EQ(two.Title->title, QStringLiteral("First blue widgets"));
    two.GetKeywordDataForTitle(QStringLiteral("first"), density, prominence, count);
    EXPECT_EQ(count, 1);
    EXPECT_DOUBLE_EQ(prominence, 100.0);
}

TEST(HTMLPageParserTest, LinkRules)
{
    const QString longText(1500, QLatin1Char('x'));
    // Eight anchor tags give seven links, because the one with no attributes is skipped. The
    // doubled backslash puts <\/a> into the page, the form a closing tag takes inside script
    // strings, and it ends a link too.
    const HTMLPageParser page = analyse(QStringLiteral(
        "<a href=\"1\" rel=\" NoFollow \">one</a>"
        "<a href=\"2\" rel=\"nofollow noopener\">two</a>"
        "<a>bare</a>"
        "<a name=\"top\">named</a>"
        "<a href=\"outer\">outer <a href=\"inner\">inner</a>"
        "<a href=\"long\">") + longText + QStringLiteral("</a>"
        "<a href=\"esc\">escaped<\\/a>"));

    ASSERT_EQ(page.links.size(), 7u);
    // The rel value is compared as a whole after trimming and ignoring case, so " NoFollow "
    // matches and "nofollow noopener" does not.
    EXPECT_TRUE(page.links[0].noFollow);
    EXPECT_FALSE(page.links[1].noFollow);
    EXPECT_EQ(page.links[2].href, QString()); // only a name: recorded with an empty href
    EXPECT_EQ(page.links[2].anchorText, QStringLiteral("named"));
    // A link's text runs to the first closing tag, so the outer link keeps the inner tag as
    // markup, and the inner link is then recorded in its own right.
    EXPECT_EQ(page.links[3].href, QStringLiteral("outer"));
    EXPECT_EQ(page.links[3].anchorText, QStringLiteral("outer <a href=\"inner\">inner"));
    EXPECT_EQ(page.links[4].href, QStringLiteral("inner"));
    // Anchor text is cut at 1000 characters; the page holds 1500.
    EXPECT_EQ(page.links[5].anchorText.size(), 1000);
    EXPECT_EQ(page.links[6].anchorText, QStringLiteral("escaped"));
}

// A robots meta tag acts on the whole page: the link placed before it is marked as well, so
// marking cannot depend on the order of the tags. The name and the nofollow entry match in any
// case.
TEST(HTMLPageParserTest, RobotsNoFollowMarksEveryLink)
{
    const HTMLPageParser page = analyse(QStringLiteral(
        "<a href=\"before\">x</a><meta name=\"ROBOTS\" content=\"noindex, NOFOLLOW\"><a href=\"after\">y</a>"));
    ASSERT_EQ(page.links.size(), 2u);
    EXPECT_TRUE(page.links[0].noFollow);
    EXPECT_TRUE(page.links[1].noFollow);
}

TEST(HTMLPageParserTest, HeadingsScriptsAndEmptyKeyword)
{
    // A heading ends at the closing tag of its own level, so the stray </h2> stays in the h1 text,
    // and a heading that is never closed is not recorded. The script with a type attribute hides
    // its h3, while the bare script tag does not hide its h4. An empty phrase must count as 0
    // rather than match everywhere.
    const HTMLPageParser page = analyse(QStringLiteral(
        "<h1>open</h2> middle </h1>"
        "<h2>never closed"
        "<script type=\"text/javascript\"><h3>hidden</h3></script>"
        "<script><h4>seen</h4></script>"),
        QString());
    ASSERT_EQ(page.Headers.size(), 2u);
    EXPECT_EQ(page.Headers[0].Text, QStringLiteral("open</h2> middle "));
    EXPECT_EQ(page.Headers[1].level, QStringLiteral("h4"));
    for (const htmlHeaderTag &header : page.Headers)
        EXPECT_EQ(header.Count, 0);
}

// Without a body tag the text of the whole page is used. With an opening tag and no closing one,
// the body runs to the end and the title stays out.
TEST(HTMLPageParserTest, BodyTextWithoutBodyTagsIsThePageText)
{
    EXPECT_EQ(analyse(QStringLiteral("<p>only <i>text</i></p>")).bodytext, QStringLiteral("only text"));
    EXPECT_EQ(analyse(QStringLiteral("<head><title>t</title></head><body>cut off")).bodytext, QStringLiteral("cut off"));
}

TEST(HTMLPageParserTest, EncodingFromTheContentTypeMetaTag)
{
    struct Row
    {
        const char *page;
        const char *encoding; // "" for none
    };
    // A Content-Type tag with a missing or unknown charset gives UTF-8, whereas a page without
    // such a tag gives no value, which lets a caller tell the two apart. The comparison is exact
    // in case: "utf-8" came from the page, "UTF-8" is the fallback.
    const Row rows[] = {
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=ISO-8859-1\">", "ISO-8859-1"},
        {"<meta name=x><META HTTP-EQUIV=\"content-type\" CONTENT=\"text/html; charset=utf-8\">", "utf-8"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html\">", "UTF-8"},
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=no-such-thing\">", "UTF-8"},
        {"<meta charset=\"windows-1252\">", ""},
        {"<p>none</p>", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.page);
        HTMLPageParser parser;
        parser.Content = QString::fromUtf8(row.page);
        const auto encoding = parser.GetEncodingFromMetaTag();
        if (*row.encoding == 0) {
            EXPECT_FALSE(encoding.has_value());
        } else {
            // ASSERT leaves the test at once, so the empty optional is not dereferenced on the
            // next line.
            ASSERT_TRUE(encoding.has_value());
            EXPECT_EQ(encoding->Name(), QString::fromUtf8(row.encoding));
        }
    }
}

// Ten characters take twelve bytes in UTF-8, so a size of 10 shows that lengths count characters.
// The accented keyword must also be found as a word.
TEST(HTMLPageParserTest, NonAsciiTextCountsOncePerCharacter)
{
    const HTMLPageParser page = analyse(QStringLiteral("<title>Café crème</title>"), QStringLiteral("crème"));
    ASSERT_TRUE(page.Title.has_value());
    EXPECT_EQ(page.Title->title.size(), 10);
    EXPECT_EQ(page.Title->Count, 1);
}

} // namespace

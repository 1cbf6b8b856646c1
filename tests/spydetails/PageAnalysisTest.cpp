#include <spy/details/HTMLText.h>
#include <spy/details/PageAnalysis.h>

#include <platform/TextEncoding.h>

#include <gtest/gtest.h>

namespace {

const QString kDomain = QStringLiteral("http://linker.example/");
const QString kAnalysed = QStringLiteral("example.com");

platform::Dictionary analyse(const QByteArray &html, const QString &analysed = kAnalysed, const QString &contentType = {})
{
    PageAnalysis::Page page;
    page.content = html;
    page.contentType = contentType;
    page.domain = kDomain;
    page.analyzingURL = analysed;
    page.remoteAddress = QStringLiteral("127.0.0.1");
    page.country = QStringLiteral("Loopland");
    return PageAnalysis::ParseWebSite(page);
}

QString text(const platform::Dictionary &d, const char *key)
{
    return d.Lookup(QString::fromLatin1(key), QStringLiteral("<absent>")).toString();
}

TEST(PageAnalysisTest, LinkBackFactsOfPages)
{
    struct Case { const char *why; QByteArray html; const char *links; const char *noFollow; const char *anchor; const char *target; int internal; int outbound; };
    const Case cases[] = {
        {"robots nofollow before the Content-type meta makes every link back nofollow",
         "<meta name=\"robots\" content=\"noindex,nofollow\"><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">"
         "<a href=\"http://example.com/\">Home</a>",
         "1", "1", "Home", "http://example.com/", 0, 1},
        {"robots after the Content-type meta does not count",
         "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\"><meta name=\"robots\" content=\"nofollow\">"
         "<a href=\"http://example.com/\">Home</a>",
         "1", "0", "Home", "http://example.com/", 0, 1},
        {"rel listing nofollow with another value is not nofollow; exact nofollow with blanks is",
         "<a rel=\"nofollow noopener\" href=\"http://example.com/a\">A</a>",
         "1", "0", "A", "http://example.com/a", 0, 1},
        {"the last of two links back is reported",
         "<a href=\"http://example.com/1\">One</a> <a rel=\" nofollow \" href=\"http://www.example.com/2\">Two &amp; <b>more</b></a>",
         "1", "1", "Two &#38; more", "http://www.example.com/2", 0, 2},
        {"internal: a path, an anchor, the own site with or without www.; mailto is outbound",
         "<a href=\"/x\">x</a><a href=\"#top\">t</a><a href=\"http://www.linker.example/p\">p</a>"
         "<a href=\"https://linker.example/q\">q</a><a href=\"mailto:me@example.com\">m</a>",
         "0", "0", "", "", 4, 1},
        {"image alt text",
         "<a href=\"http://example.com/\"><img src=\"logo.png\" alt=\"Logo\"></a>", "1", "0", "Logo", "http://example.com/", 0, 1},
        {"image alt text inside another tag",
         "<a href=\"http://example.com/\"><span class=\"c\"><img alt=\"Logo\" src=\"l.png\"/></span></a>", "1", "0", "Logo",
         "http://example.com/", 0, 1},
        {"image without alt: the placeholder, encoded",
         "<a href=\"http://example.com/\"><img src=\"l.png\"></a>", "1", "0", "&#60;image&#62;", "http://example.com/", 0, 1},
        {"look-alike hosts and a host in the query are no links back",
         "<a href=\"http://example.com.evil.net/\">e</a><a href=\"http://other.example/?ref=example.com\">r</a>"
         "<a href=\"http://notexample.com/\">n</a>",
         "0", "0", "", "", 0, 3},
        {"a sub-domain of the analysed host is a link back",
         "<a href=\"https://blog.example.com/post\">Blog</a>", "1", "0", "Blog", "https://blog.example.com/post", 0, 1},
        {"an escaped closing tag inside script text ends the anchor",
         "<script>document.write('<a href=\"http://example.com/\">S<\\/a>')</script>", "1", "0", "S", "http://example.com/", 0, 1},
        {"plain text, no HTML", "just words", "0", "0", "", "", 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        const platform::Dictionary d = analyse(c.html);
        EXPECT_EQ(text(d, "linksToOriginalSite"), QString::fromLatin1(c.links));
        EXPECT_EQ(text(d, "linkNoFollow"), QString::fromLatin1(c.noFollow));
        EXPECT_EQ(text(d, "anchorToOriginalSite"), QString::fromLatin1(c.anchor));
        EXPECT_EQ(text(d, "linkToOriginalSite"), QString::fromLatin1(c.target));
        EXPECT_EQ(d.Value(QStringLiteral("internalLinks")).toInt(), c.internal);
        EXPECT_EQ(d.Value(QStringLiteral("outboundLinks")).toInt(), c.outbound);
        EXPECT_EQ(d.HasKey(QStringLiteral("linkLastFound")), QByteArray(c.links) == "1");
        EXPECT_EQ(text(d, "ip"), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(text(d, "country"), QStringLiteral("Loopland"));
    }
}

TEST(PageAnalysisTest, EmptyAnalysedSiteLooksForNoLinkButCounts)
{
    const platform::Dictionary d = analyse("<a href=\"http://example.com/\">x</a><a href=\"/in\">i</a>", QString());
    EXPECT_EQ(text(d, "linksToOriginalSite"), QStringLiteral("0"));
    EXPECT_EQ(text(d, "anchorToOriginalSite"), QString());
    EXPECT_EQ(d.Value(QStringLiteral("outboundLinks")).toInt(), 1);
    EXPECT_EQ(d.Value(QStringLiteral("internalLinks")).toInt(), 1);
}

TEST(PageAnalysisTest, KeyOrderAndTitle)
{
    const platform::Dictionary d = analyse("<title>\n  Caf\xC3\xA9 <Menu>\r\n & more</title><a href=\"http://example.com/\">x</a>");
    QStringList keys;
    for (int i = 0; i < d.Count(); ++i)
        keys << d.Key(i);
    EXPECT_EQ(keys, (QStringList{"linksToOriginalSite", "linkNoFollow", "anchorToOriginalSite", "linkToOriginalSite",
                                 "linkLastFound", "title", "internalLinks", "outboundLinks", "ip", "country"}));
    EXPECT_EQ(text(d, "title"), QStringLiteral("Caf\u00e9 <Menu> & more"));
    EXPECT_FALSE(analyse("<title lang=\"en\">x</title>").HasKey(QStringLiteral("title")));
}

TEST(PageAnalysisTest, TitlesKeepTheirTextWithReferencesDecoded)
{
    const std::pair<const char *, QString> cases[] = {
        {"Part&#160;I.&#160;Tutorial", QStringLiteral("Part\u00a0I.\u00a0Tutorial")},
        {"Tom &amp; Jerry &ndash; &#x41;&#66;", QStringLiteral("Tom & Jerry \u2013 AB")},
        {"&amp;lt; once", QStringLiteral("&lt; once")},
        {"&bogus; &#0; & alone", QStringLiteral("&bogus; &#0; & alone")},
        {"a <b>bold</b> word", QStringLiteral("a <b>bold</b> word")},
    };
    for (const auto &[title, expected] : cases) {
        const QByteArray page = QByteArray("<meta charset=\"utf-8\"><title>") + title + "</title>";
        EXPECT_EQ(text(analyse(page, kAnalysed, QStringLiteral("text/html; charset=UTF-8")), "title"), expected) << title;
    }
}

TEST(PageAnalysisTest, PageIsDecodedOnceHeaderFirstThenMeta)
{
    // "Café" in windows-1252: the meta names it, the header does not.
    const QByteArray page = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                            "<title>Caf\xE9</title>";
    EXPECT_EQ(text(analyse(page), "title"), QStringLiteral("Caf\u00e9"));
    // The header names UTF-8: the bytes are not taken again as windows-1252.
    const QByteArray utf8 = "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1252\">"
                            "<title>Caf\xC3\xA9</title>";
    EXPECT_EQ(text(analyse(utf8, kAnalysed, QStringLiteral("text/html; charset=UTF-8")), "title"), QStringLiteral("Caf\u00e9"));
    // A meta with only a charset attribute is no Content-type meta: a robots meta after it still counts.
    const platform::Dictionary d = analyse("<meta charset=\"utf-8\"><meta name=\"robots\" content=\"nofollow\"><a href=\"http://example.com/\">x</a>");
    EXPECT_EQ(text(d, "linkNoFollow"), QStringLiteral("1"));
}

TEST(PageAnalysisTest, CharsetOfContentTypeValues)
{
    struct Case { const char *value; const char *iconv; };
    const Case cases[] = {
        {"text/html; charset=ISO-8859-1", "ISO-8859-1"},
        {"text/html; charset=\"windows-1252\"; foo=bar", "WINDOWS-1252"},
        {"text/html", ""},
        {"", ""},
        {"text/html; charset=no-such-set", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        const platform::TextEncoding e = PageAnalysis::CharsetOf(QString::fromLatin1(c.value));
        EXPECT_EQ(e.IsValid(), *c.iconv != 0);
    }
}

TEST(PageAnalysisTest, TagStripperAndEncoder)
{
    struct Case { const char *in; const char *stripped; };
    const Case cases[] = {
        {"<b>bold</b> text", "bold text"},
        {"a <!-- c > d --> b", "a  b"},
        {"1 < 2 and 3 > 2", "1 < 2 and 3 > 2"},
        {"Tom &amp; Jerry &#169; &#x41;", "Tom & Jerry \xC2\xA9 A"},
        {"unclosed <span", "unclosed "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(HTMLText::RemoveHTMLTags(QString::fromUtf8(c.in)), QString::fromUtf8(c.stripped));
    }
    EXPECT_EQ(HTMLText::EncodingToHTML(QString::fromUtf8("a\"<&>\xE2\x82\xAC\xF0\x9F\x98\x80")),
              QStringLiteral("a&#34;&#60;&#38;&#62;&#8364;&#128512;"));
}

TEST(PageAnalysisTest, LinksToSiteTable)
{
    struct Case { const char *target; const char *site; bool links; };
    const Case cases[] = {
        {"http://example.com/", "example.com", true},
        {"https://www.EXAMPLE.com/a", "http://example.com", true},
        {"http://example.com:8080/a", "example.com", true},
        {"http://example.com/docs/a.html", "example.com/docs/", true},
        {"http://example.com/other/a.html", "example.com/docs/", false},
        {"http://example.com/docs", "example.com/docs/", true},
        {"http://example.com.evil.net/", "example.com", false},
        {"http://evil.net/?ref=example.com", "example.com", false},
        {"http://user@evil.net/example.com", "example.com", false},
        {"mailto:a@example.com", "example.com", false},
        {"/relative", "example.com", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.target) + " -> " + c.site);
        EXPECT_EQ(PageAnalysis::LinksToSite(QString::fromLatin1(c.target), QString::fromLatin1(c.site)), c.links);
    }
}

} // namespace

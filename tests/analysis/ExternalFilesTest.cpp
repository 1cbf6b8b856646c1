/*
 * Checks how mAnalyze collects the addresses a page refers to: the files it loads and, on request,
 * its links and refresh targets. GetAllExternalFiles lists them from a text it leaves alone, while
 * GetAllExternalFilesAndRelinkFiles also rewrites relative file addresses in the caller's own page
 * and reports the base address it found. RefreshAddress is tested alone, on the content values of
 * refresh tags. The two larger tests run tables of pages through one loop, with the row's name put
 * into failure messages by SCOPED_TRACE.
 */
#include <analysis/mAnalyze.h>

#include <gtest/gtest.h>

namespace {

// Lets a table row write its expected addresses inline; order and repeats are kept, so a
// comparison with the result checks both.
QStringList list(std::initializer_list<const char *> items)
{
    QStringList result;
    for (const char *item : items)
        result << QString::fromUtf8(item);
    return result;
}

} // namespace

TEST(ExternalFilesTest, ListsLoadedFilesAndOptionallyLinks)
{
    struct Row
    {
        const char *name;
        const char *page;
        QStringList withoutLinks;
        QStringList withLinks;
    };
    // An address counts once per tag: a.png, two blanks and a.png again give a.png twice, since
    // blanks are dropped and repeats are not merged. A space must follow the tag name here, unlike
    // in the relinking function, which takes any white space. A refresh target is taken from
    // http-equiv="refresh" and not from name="refresh", and an anchor that has just a name yields
    // nothing.
    const Row table[] = {
        {"each kind",
         "<IMG SRC=\"a.png\"><script src=\"s.js\"></script><link rel=\"stylesheet\" href=\"c.css\">"
         "<a href=\"p.html\">p</a><meta http-equiv=\"Refresh\" content=\"5; URL=next.html\">",
         list({"a.png", "s.js", "c.css"}), list({"a.png", "s.js", "c.css", "p.html", "next.html"})},
        {"a tab or line break after the name is no match", "<img\tsrc=\"t.png\"><img\nsrc=\"n.png\">", {}, {}},
        {"repeated and blank addresses", "<img src=\"a.png\"><img src=\"  \"><img src=\"\"><img src=\"a.png\">",
         list({"a.png", "a.png"}), list({"a.png", "a.png"})},
        {"a tag spread over lines", "<img alt=\"x\"\r\n src=\"multi.png\"\r\n>", list({"multi.png"}), list({"multi.png"})},
        {"refresh without a space, other meta tags", "<meta http-equiv=\"refresh\" content=\"0;url=x.html\">"
                                                     "<meta name=\"refresh\" content=\"0;url=y.html\">",
         {}, list({"x.html"})},
        {"anchors as written", "<a href=\"#top\">t</a><a href=\"mailto:me@example.com\">m</a><a name=\"n\">n</a>",
         {}, list({"#top", "mailto:me@example.com"})},
        {"no tags", "plain text < with a lone bracket", {}, {}},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        // The same page goes through both modes, so a difference between the two results can come
        // from the flag alone.
        EXPECT_EQ(mAnalyze::GetAllExternalFiles(QString::fromUtf8(row.page), false), row.withoutLinks);
        EXPECT_EQ(mAnalyze::GetAllExternalFiles(QString::fromUtf8(row.page), true), row.withLinks);
    }
}

TEST(ExternalFilesTest, RelinksRelativeFileAddressesAndReturnsLinks)
{
    struct Row
    {
        const char *name;
        const char *page;
        const char *base;
        bool includeLinks;
        bool relink;
        const char *expected;
        QStringList links;
        // Most rows expect no usable base tag, so they leave this out and get the empty string;
        // the base tag row sets it.
        const char *foundBase = "";
    };
    // Relative addresses resolve as in a browser: with the page at /docs/page.html the last
    // segment is dropped, so img/a.png becomes /docs/img/a.png, and ../s.js against /docs/ becomes
    // /s.js. A base of /static/ is itself resolved against the page address first and affects just
    // the tags that follow it, so before.png stays at the root. Links come back unresolved even
    // when a base is in force.
    const Row table[] = {
        {"a site address without a scheme", "<img src=\"img/a.png\">", "www.example.com/docs/page.html", true, true,
         "<img src=\"http://www.example.com/docs/img/a.png\">", {}},
        {"every file tag, any white space after the name",
         "<img\tsrc=\"a.png\"><script\nsrc=\"../s.js\"></script><link href=\"/c.css\" rel=\"stylesheet\">",
         "http://example.com/docs/", true, true,
         "<img\tsrc=\"http://example.com/docs/a.png\"><script\nsrc=\"http://example.com/s.js\"></script>"
         "<link href=\"http://example.com/c.css\" rel=\"stylesheet\">",
         {}},
        {"full and other addresses stay",
         "<img src=\"http://cdn.org/a.png\"><img src=\"HTTPS://cdn.org/b.png\"><img src=\"www.cdn.org/c.png\">"
         "<img src=\"mailto:x@y.org\"><script src=\"javascript:go()\"></script><img src=\"\">",
         "http://example.com/", true, true,
         "<img src=\"http://cdn.org/a.png\"><img src=\"HTTPS://cdn.org/b.png\"><img src=\"www.cdn.org/c.png\">"
         "<img src=\"mailto:x@y.org\"><script src=\"javascript:go()\"></script><img src=\"\">",
         {}},
        {"a base tag applies to the tags after it",
         "<img src=\"before.png\"><base href=\"/static/\"><img src=\"after.png\"><a href=\"rel.html\">r</a>",
         "http://example.com/page.html", true, true,
         "<img src=\"http://example.com/before.png\"><base href=\"/static/\">"
         "<img src=\"http://example.com/static/after.png\"><a href=\"rel.html\">r</a>",
         list({"rel.html"}), "http://example.com/static/"},
        {"a base of another scheme is passed over",
         "<base href=\"file:///etc/\"><img src=\"passwd\"><base href=\"javascript:alert(1)//\"><img src=\"b.png\">",
         "http://example.com/", true, true,
         "<base href=\"file:///etc/\"><img src=\"http://example.com/passwd\"><base href=\"javascript:alert(1)//\">"
         "<img src=\"http://example.com/b.png\">",
         {}},
        {"a longer address does not hide the next tag", "<img src=\"a.png\"><img src=\"b.png\">", "http://example.com/",
         true, true, "<img src=\"http://example.com/a.png\"><img src=\"http://example.com/b.png\">", {}},
        {"the rest of a rewritten tag is kept", "<img alt=\"a = b\" src='x.png' ismap>", "http://example.com/", true,
         true, "<img alt=\"a = b\" src='http://example.com/x.png' ismap>", {}},
        {"links as written, refresh addresses",
         "<a href=\"#top\">t</a><a href=\"mailto:me@example.com\">m</a><a href=\" \">b</a>"
         "<meta http-equiv=\"refresh\" content=\"3;URL=next.html\">",
         "http://example.com/", true, true,
         "<a href=\"#top\">t</a><a href=\"mailto:me@example.com\">m</a><a href=\" \">b</a>"
         "<meta http-equiv=\"refresh\" content=\"3;URL=next.html\">",
         list({"#top", "mailto:me@example.com", "next.html"})},
        {"without links: none returned, still relinked", "<a href=\"p.html\"><img src=\"a.png\"></a>",
         "http://example.com/", false, true, "<a href=\"p.html\"><img src=\"http://example.com/a.png\"></a>", {}},
        {"relink off leaves the page", "<a href=\"p.html\"><img src=\"a.png\"></a>", "http://example.com/", true, false,
         "<a href=\"p.html\"><img src=\"a.png\"></a>", list({"p.html"})},
    };
    for (const Row &row : table) {
        SCOPED_TRACE(row.name);
        QString page = QString::fromUtf8(row.page);
        // A value no row expects, so a call that leaves the output untouched when it finds no
        // usable base tag fails the test.
        QString foundBase = QStringLiteral("stale");
        // The page is passed as a variable because it is input and output at once: the relinked
        // text replaces it.
        const QStringList links = mAnalyze::GetAllExternalFilesAndRelinkFiles(
            page, row.includeLinks, row.relink, QString::fromUtf8(row.base), foundBase);
        EXPECT_EQ(page.toStdString(), row.expected);
        EXPECT_EQ(links, row.links);
        EXPECT_EQ(foundBase.toStdString(), row.foundBase);
    }
}

// Covers the overload that works on raw bytes and is told the page's encoding. Reading these bytes
// as UTF-8 and writing them back would put replacement characters in their place, so the
// comparison is made on bytes and not on decoded text. The rewritten address must also return to
// ISO-8859-1, with 0xe8 still a single byte.
TEST(ExternalFilesTest, RelinkingKeepsEveryByteOutsideTheRewrittenTag)
{
    // Latin-1 bytes in the text and in the tag itself, and a byte that is no valid UTF-8.
    QByteArray page = "<p>Caf\xe9 \xff</p><img alt=\"Cr\xe8me\" src=\"cr\xe8me.png\"><p>\xe9</p>";
    QString foundBase;
    mAnalyze::GetAllExternalFilesAndRelinkFiles(page, true, true, QStringLiteral("http://example.com/"), foundBase,
                                                platform::TextEncoding(QStringLiteral("ISO-8859-1")));
    EXPECT_EQ(page, QByteArray("<p>Caf\xe9 \xff</p><img alt=\"Cr\xe8me\" src=\"http://example.com/cr\xe8me.png\"><p>\xe9</p>"));
}

TEST(ExternalFilesTest, OnePassGivesTheLoadedFilesBesideTheLinks)
{
    // Holds what the resource list must tell apart: relative and full addresses, a blank one that
    // is dropped, and object and iframe tags, which load a file but are not relinked.
    QByteArray page = "<link rel=stylesheet href=\"s.css\"><a href=\"p.html\"><img src=\"a.png\"></a>"
                      "<script src=\"http://cdn.example/x.js\"></script><img src=\" \">"
                      "<object type=\"image/svg+xml\" data=\"chart.svg\"></object><iframe src=\"frame.html\"></iframe>";
    QString foundBase;
    QStringList resources;
    // The optional last argument receives the loaded files from the same pass, so the caller needs
    // no separate listing call on a page that has already been changed.
    const QStringList links = mAnalyze::GetAllExternalFilesAndRelinkFiles(
        page, true, true, QStringLiteral("http://example.com/"), foundBase, platform::TextEncoding::UTF8(), &resources);
    EXPECT_EQ(links, QStringList{QStringLiteral("p.html")});
    // As written, before relinking rewrote them.
    EXPECT_EQ(resources, (QStringList{"s.css", "a.png", "http://cdn.example/x.js", "chart.svg", "frame.html"}));
    EXPECT_TRUE(page.contains("data=\"chart.svg\"")); // only img, script and link are relinked
}

TEST(ExternalFilesTest, RefreshAddress)
{
    // The address is what follows the semicolon, without surrounding white space and without a
    // leading url= in either case. That prefix may be missing, as in the last line, and a delay
    // alone gives an empty result.
    EXPECT_EQ(mAnalyze::RefreshAddress(QStringLiteral("5; URL=next.html")), QStringLiteral("next.html"));
    EXPECT_EQ(mAnalyze::RefreshAddress(QStringLiteral("5;url=next.html")), QStringLiteral("next.html"));
    EXPECT_EQ(mAnalyze::RefreshAddress(QStringLiteral("5")), QString());
    EXPECT_EQ(mAnalyze::RefreshAddress(QStringLiteral("0; http://example.com/ ")), QStringLiteral("http://example.com/"));
}

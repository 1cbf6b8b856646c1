#include <analysis/HTMLFileParser.h>
#include <analysis/htmltext.h>

#include <gtest/gtest.h>

#include <functional>

// Small hand-made pages that damaged or lost the user's markup: each row is a page, one writer
// call and the bytes the page must hold afterwards. A refused write leaves the page as it was and
// says why.
namespace {

struct Row
{
    const char *name;
    QByteArray page;
    std::function<bool(HTMLFileParser &)> write;
    QByteArray expected;       // the page after the write; empty: unchanged
    const char *error = nullptr; // part of LastError() for a refused write
};

bool title(HTMLFileParser &p, const char *text)
{
    p.SetTitle(QString::fromUtf8(text));
    return p.LastError().isEmpty();
}

bool meta(HTMLFileParser &p, const char *name, const char *content)
{
    p.SetMetaTags(QString::fromLatin1(name), QString::fromUtf8(content), false);
    return p.LastError().isEmpty();
}

void check(const Row &row)
{
    SCOPED_TRACE(row.name);
    HTMLFileParser parser;
    parser.LoadContent(row.page);
    const bool written = row.write(parser);
    EXPECT_EQ(parser.Content().toStdString(), (row.expected.isEmpty() ? row.page : row.expected).toStdString());
    if (row.error) {
        EXPECT_FALSE(written);
        EXPECT_TRUE(parser.LastError().contains(QString::fromLatin1(row.error))) << parser.LastError().toStdString();
    } else {
        EXPECT_TRUE(written) << parser.LastError().toStdString();
    }
}

} // namespace

TEST(HostilePages, RemovedAttributesKeepTheirNeighboursApart)
{
    const Row rows[] = {
        {"rel glued to href", "<a rel=\"nofollow\"href=\"x.html\">X</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"X"}, {""}, {false}); }, "<a href=\"x.html\">X</a>"},
        {"rel between quoted values glued on both sides", "<a title=\"t\" rel=\"n\"href=\"x\">X</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"X"}, {""}, {false}); }, "<a title=\"t\" href=\"x\">X</a>"},
        {"rel last before >", "<a href=x rel=nofollow>X</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"X"}, {""}, {false}); }, "<a href=x>X</a>"},
        {"duplicate meta tag's earlier content gives way", "<head><meta name=\"robots\" content=\"a\"content=\"b\"></head>",
         [](HTMLFileParser &p) { return meta(p, "robots", "c"); }, "<head><meta name=\"robots\" content=\"c\"></head>"},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, TagsThatDoNotReadCleanlyAreLeftAlone)
{
    const Row rows[] = {
        {"alt into an unclosed src", "<img src=\"a.png>\n<p>text</p>",
         [](HTMLFileParser &p) { return p.SetImages({"New"}); }, "", "image 1 at byte 0"},
        {"alt after a dangling alt=", "<p><img src=a.png alt=></p>",
         [](HTMLFileParser &p) { return p.SetImages({"New"}); }, "", "image 1 at byte 3"},
        {"title into an unclosed href", "<a href=\"x.html>X</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"X"}, {"T"}, {}); }, "", "link 1"},
        {"content of an unclosed meta tag", "<head><meta name=\"description\" content=\"abc></head>",
         [](HTMLFileParser &p) { return meta(p, "description", "new"); }, "", "meta tag 1"},
        {"an unclosed meta tag is not removed either", "<head><meta name=\"keywords\" content=\"a, b></head>",
         [](HTMLFileParser &p) { return meta(p, "keywords", ""); }, "", "does not read cleanly"},
        {"a clean image beside an unclean one is still written", "<img src=\"a.png\"><img src=\"b.png>",
         [](HTMLFileParser &p) { return p.SetImages({"A"}); }, "<img src=\"a.png\" alt=\"A\"><img src=\"b.png>"},
        {"alt into an image tag holding another image's start", "<p><img src=a.png <img ></p>",
         [](HTMLFileParser &p) { return p.SetImages({"New"}); }, "", "image 1 at byte 3"},
        {"title into a link with a value that follows no name", "<a eefdr href=\"x\"=async>X</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"X"}, {"T"}, {}); }, "", "link 1"},
        {"alt after a PHP value whose end is the tag's end", "<p><img s=<?php?></p>",
         [](HTMLFileParser &p) { return p.SetImages({"New"}); }, "", "image 1 at byte 3"},
        {"alt into an image whose name runs into another tag's start", "<p><img\v<a></p>",
         [](HTMLFileParser &p) { return p.SetImages({"New"}); }, "", "image 1 at byte 3"},
        {"alt into an image whose value the scan ends before another image's start", "<p><img src=a\v<img></p>",
         [](HTMLFileParser &p) { return p.SetImages({"New"}); }, "", "image 1 at byte 3"},
        {"title into a link holding another tag's start", "<a href=a\v<b>X</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"X"}, {"T"}, {}); }, "", "link 1"},
        {"content of a meta tag holding another tag's start", "<head><meta name=\"description\" content=a\v<b></head>",
         [](HTMLFileParser &p) { return meta(p, "description", "new"); }, "", "meta tag 1"},
        {"an unclean tag that needs no edit stays and passes", "<img src=\"a.png\" alt=\"Same\" x=>",
         [](HTMLFileParser &p) { return p.SetImages({"same"}); }, ""},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, AnElementWhoseClosingTagStandsInsideATagOfItsTextKeepsItsText)
{
    // The closing tag is nested among the attribute names of a script tag that opens in the element's text: new
    // text would cut that tag, and the script text after it would turn into markup.
    const Row rows[] = {
        {"anchor", "<p><a href=\"x\">Old<script <a><a href=\"y\">Y</a></p>",
         [](HTMLFileParser &p) { return p.SetLinks({"New"}, {""}, {}); }, "", "link 1 at byte 3"},
        {"heading", "<h2>Old<script </h2><h3>T</h3>", [](HTMLFileParser &p) { return p.SetHeaders({"New"}); }, "",
         "heading 1 at byte 0"},
        {"the same anchor text is no edit", "<p><a href=\"x\">Old<script <a></p>",
         [](HTMLFileParser &p) { return p.SetLinks({"Old<script "}, {""}, {}); }, ""},
        {"a whole tag in the text is fine", "<h2>Old<b>x</b></h2>", [](HTMLFileParser &p) { return p.SetHeaders({"New"}); },
         "<h2>New</h2>"},
        {"title", "<head><title>Old<script </title></head><body><p>x</p></body>",
         [](HTMLFileParser &p) { return title(p, "New"); }, "", "title 1 at byte 6"},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, AnElementOpenedInAScriptTagKeepsTheScriptsEnd)
{
    // The element's opening tag is nested among a script tag's attribute names, so the script's text begins with the
    // element's text; where the script's closing tag stands in that text, new text would take it away and the
    // script would run over the rest of the page.
    const Row rows[] = {
        {"title", "<head><script x<title>Old</script></title></head><body><h1>B</h1></body>",
         [](HTMLFileParser &p) { return title(p, "New"); }, "", "title 1 at byte 15"},
        {"heading", "<script <h1></script></h1><p>body</p>", [](HTMLFileParser &p) { return p.SetHeaders({"New"}); }, "",
         "heading 1 at byte 8"},
        {"link", "<style <a href=\"x.html\">Old</style ></a><a href=\"y.html\">Y</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"New", "Y"}, {"", ""}, {}); }, "", "link 1 at byte 7"},
        {"a meta tag whose end is the script tag's end is not removed",
         "<head><script x<meta name=\"keywords\" content=\"a\"></script></head><body><p>x</p></body>",
         [](HTMLFileParser &p) { return meta(p, "keywords", ""); }, "", "meta tag 1 at byte 15"},
        {"a link title is written into the tag, before the script's text", "<script <a href=\"x.html\"></script></a>",
         [](HTMLFileParser &p) { return p.SetLinks({"</script>"}, {"T"}, {}); },
         "<script <a href=\"x.html\" title=\"T\"></script></a>"},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, AnUnclosedTitleGetsNoSecondTitle)
{
    const Row rows[] = {
        {"unclosed title", "<head><title>Old\n<meta name=\"description\" content=\"d\">\n</head>",
         [](HTMLFileParser &p) { return title(p, "New"); }, "", "never closes"},
        {"a missing title is inserted", "<head><meta name=\"description\" content=\"d\"></head>",
         [](HTMLFileParser &p) { return title(p, "New"); },
         "<head><meta name=\"description\" content=\"d\"><title>New</title></head>"},
        {"not into a commented head end", "<head><!-- </head> --></head>", [](HTMLFileParser &p) { return title(p, "N"); },
         "<head><!-- </head> --><title>N</title></head>"},
        {"not into a head end among a tag's attribute names", "<head><script src=\"a.js\" x</head>-></body>",
         [](HTMLFileParser &p) { return title(p, "N"); }, ""},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, NothingThatCouldCloseAnEarlierUnclosedQuoteIsWritten)
{
    // The tag scan ends such a tag at its first ">"; a quote written later would close the value
    // and carry the tag's end over what follows, so the next read would differ from the write.
    const QByteArray refresh = "<head><meta http-equiv=\"refresh\" content=\"0; url=x.htscript><!--c--></head>";
    const Row rows[] = {
        {"no new meta tag", refresh, [](HTMLFileParser &p) { return meta(p, "description", "d"); }, "",
         "byte 6 of the page holds a quoted value that never closes"},
        {"no new title", refresh, [](HTMLFileParser &p) { return title(p, "New"); }, "", "never closes"},
        {"no quoted alt text in a later image", "<img src=\"a.png><img src=b.png>",
         [](HTMLFileParser &p) { return p.SetImages({"", "B"}); }, "", "never closes"},
        {"an unclosed quote after the head end does not matter", "<head></head><img src=\"a.png>",
         [](HTMLFileParser &p) { return title(p, "New"); }, "<head><title>New</title></head><img src=\"a.png>"},
        {"a quote moved within a later value, as many as before", "<ht='`p>\n<img  alt=\"xyz>'Phot alt=\">\n",
         [](HTMLFileParser &p) { return p.SetImages({"it's \"it\""}); }, "", "never closes"},
        {"a later value changed inside its own quotes", "<img src='a.png><img src=b.png alt=\"x\">",
         [](HTMLFileParser &p) { return p.SetImages({"", "B"}); }, "<img src='a.png><img src=b.png alt=\"B\">"},
    };
    for (const Row &row : rows)
        check(row);
}

// The charset is searched for in the page's bytes, inside another tag's value too: an edit that would
// remove or write the one found would have the whole page read with another charset.
TEST(HostilePages, AnEditThatWouldChangeThePagesCharsetIsRefused)
{
    const QByteArray inside = "<head><meta name=\"description\" content='d><meta charset=\"utf-7\"'></head>";
    const Row rows[] = {
        {"the charset inside a value replaced", inside,
         [](HTMLFileParser &p) { return meta(p, "description", "a & b"); }, "", "would change the charset"},
        {"a charset written into a value", "<head><meta charset=\"iso-8859-1\"><title>x</title></head>",
         [](HTMLFileParser &p) { return title(p, "<meta charset=\"utf-8\">"); },
         "<head><meta charset=\"iso-8859-1\"><title>&lt;meta charset=\"utf-8\"></title></head>"},
        {"a value beside the page's own charset", "<head><meta charset=\"utf-8\"><meta name=\"description\" "
         "content=\"charset\"></head>",
         [](HTMLFileParser &p) { return meta(p, "description", "charset words"); },
         "<head><meta charset=\"utf-8\"><meta name=\"description\" content=\"charset words\"></head>"},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, QuotedGreaterThanSignsStayInsideTheirTag)
{
    const Row rows[] = {
        {"heading with > in an attribute", "<h2 title=\"a>b\">T</h2>",
         [](HTMLFileParser &p) { return p.SetHeaders({"X"}); }, "<h2 title=\"a>b\">X</h2>"},
        {"alt text holding >", "<img src=\"x.png\" alt=\"a > b\">",
         [](HTMLFileParser &p) { return p.SetImages({"NEW"}); }, "<img src=\"x.png\" alt=\"NEW\">"},
        {"meta content holding >", "<head><meta name=\"description\" content=\"a > b\"></head>",
         [](HTMLFileParser &p) { return meta(p, "description", "c"); },
         "<head><meta name=\"description\" content=\"c\"></head>"},
        {"link title holding >", "<a href=\"x\" title='1 > 0'>X</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"Y"}, {"two"}, {}); }, "<a href=\"x\" title='two'>Y</a>"},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, MetaNamesAreTrimmedAndCaseFolded)
{
    const Row rows[] = {
        {"blank after the name, same content", "<head><meta name=\"description \" content=\"keep\"></head>",
         [](HTMLFileParser &p) { return meta(p, "description", "keep"); }, ""},
        {"blank before the name, new content", "<head><meta NAME=\" Description\" content=\"old\"></head>",
         [](HTMLFileParser &p) { return meta(p, "description", "new"); },
         "<head><meta NAME=\" Description\" content=\"new\"></head>"},
        {"a byte that is white space only in Latin-1 is not trimmed off a UTF-8 name",
         "<head><meta charset=\"utf-8\"><meta name=\"description\xA0\" content=\"x\"></head>",
         [](HTMLFileParser &p) { return meta(p, "description", "y"); },
         "<head><meta charset=\"utf-8\"><meta name=\"description\xA0\" content=\"x\"><meta name=\"description\" "
         "content=\"y\"></head>"},
        {"itemprop keyed as the indexer keys it", "<head><meta itemprop=\"description\" content=\"x\"></head>",
         [](HTMLFileParser &p) { return meta(p, "description", "y"); },
         "<head><meta itemprop=\"description\" content=\"y\"></head>"},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, CommentsScriptsAndStylesAreNotThePagesOwn)
{
    const Row rows[] = {
        {"commented title", "<!-- <title>old</title> --><title>new</title>",
         [](HTMLFileParser &p) { return title(p, "x"); }, "<!-- <title>old</title> --><title>x</title>"},
        {"commented heading", "<!-- <h1>c</h1> --><h1>real</h1>",
         [](HTMLFileParser &p) { return p.SetHeaders({"A"}, {"h1"}); }, "<!-- <h1>c</h1> --><h1>A</h1>"},
        {"image in a script string", "<script>var s = \"<img src=a>\";</script><img src=b>",
         [](HTMLFileParser &p) { return p.SetImages({"alt"}, {"b"}); },
         "<script>var s = \"<img src=a>\";</script><img src=b alt=\"alt\">"},
        {"link in a style comment", "<style>/* <a href=x>y</a> */</style><a href=z>w</a>",
         [](HTMLFileParser &p) { return p.SetLinks({"v"}, {""}, {}, {"z"}); },
         "<style>/* <a href=x>y</a> */</style><a href=z>v</a>"},
        {"code blocks keep their own markers", "<head><!-- x --></head>",
         [](HTMLFileParser &p) {
             p.SetHeadCode(QStringLiteral("<!-- c -->"));
             return true;
         },
         "<head><!-- x --><!--head_code_set--><!-- c --><!--/head_code_set--></head>"},
    };
    for (const Row &row : rows)
        check(row);
}

TEST(HostilePages, FragmentsAreNotCutInsideCharacterReferences)
{
    struct Case
    {
        const char *address;
        const char *expected;
    };
    const Case cases[] = {
        {"mailto:docs&#64;example.org", "mailto:docs&#64;example.org"},
        {"mailto:docs&#x40;example.org#top", "mailto:docs&#x40;example.org"},
        {"page.html#part", "page.html"},
        {"#top", ""},
        {"a&#b", "a&"},
        {"a&#xg", "a&"},
        {"plain", "plain"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(HTMLText::StripFragment(QString::fromLatin1(c.address)), QString::fromLatin1(c.expected)) << c.address;

    HTMLFileParser parser;
    parser.LoadContent("<a href=\"mailto:docs&#64;example.org\">Mail</a>");
    EXPECT_TRUE(parser.SetLinks({"Write"}, {""}, {}, {"mailto:docs&#64;example.org"})) << parser.LastError().toStdString();
    EXPECT_EQ(parser.Content(), QByteArray("<a href=\"mailto:docs&#64;example.org\">Write</a>"));
}

// A byte-order mark labels the page UTF-16 while its markup is ASCII: a tag encoded in UTF-16
// could never be found again, so each write would add one more.
TEST(HostilePages, AWideCharsetLabelOverAsciiMarkupGetsNoNewElement)
{
    const QByteArray page = QByteArray("\xFF\xFE", 2) + "<html><head></head><body>x</body></html>";
    const QByteArray utf7 = "<html><head><meta charset=\"utf-7\"></head><body>x</body></html>";
    const Row rows[] = {
        {"no new title", page, [](HTMLFileParser &p) { return title(p, "New"); }, ""},
        {"no new meta tag", page, [](HTMLFileParser &p) { return meta(p, "description", "d"); }, ""},
        {"no new title in UTF-7", utf7, [](HTMLFileParser &p) { return title(p, "New"); }, ""},
        {"no new meta tag in UTF-7", utf7, [](HTMLFileParser &p) { return meta(p, "description", "d"); }, ""},
    };
    for (const Row &row : rows)
        check(row);
}

/*
 * Checks the HTML element finder in two ways: against a regular expression walk, and against lists
 * of expected tags. reference() and actual() bring both sides to the same Found offsets, and
 * expectSameAsPatterns() compares headings, links and title for one page, fixed or random. The
 * later tests spell out their results, because the two sides differ on purpose once quoted values,
 * comments or scripts contain tags. Pages given to the comparison must therefore avoid those
 * cases.
 */
#include <analysis/PageElements.h>
#include <platform/RegEx.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

// The element lists must be exactly what the indexer's patterns find when walked the plain way
// (search, then resume after the match, or after the opening tag for links), only found in
// linear time. The reference walk below is that plain way.
namespace {

// Offsets and lengths count bytes in the page. The defaulted comparison lets whole vectors be
// compared, so a missing, extra or shifted element fails.
struct Found
{
    int start;
    int length;
    int innerStart;
    int innerLength;
    bool operator==(const Found &) const = default;
};

// innerGroup names the group that holds the element's text. With resumeAfterGroup1 the search goes
// on inside the match, which is only useful when group 1 is the whole opening tag.
std::vector<Found> reference(const QString &pattern, const QByteArray &page, int innerGroup, bool resumeAfterGroup1)
{
    platform::RegEx re(pattern);
    // Lets "." match line breaks too, as the text of an element may run over several lines.
    re.Options().DotMatchAll = true;
    // The page is matched as bytes, so the offsets fit those of the finder and invalid UTF-8 is no
    // obstacle.
    re.Options().Utf8 = false;
    std::vector<Found> found;
    int from = 0;
    while (true) {
        const platform::RegExMatch m = re.Search(page, from);
        if (!m)
            break;
        found.push_back({m.SubExpressionStartB(0), m.SubExpressionLength(0), m.SubExpressionStartB(innerGroup),
                         m.SubExpressionLength(innerGroup)});
        // Going on after the opening tag finds links inside links. In "<a href=1>one <a
        // href=2>two</a>" the first match starts at 0, the search resumes at 10 and finds the
        // second at 14; both end at the same closer. Each pattern starts with a literal "<", so no
        // match is empty and the loop moves forward.
        from = resumeAfterGroup1 ? m.SubExpressionStartB(1) + m.SubExpressionLength(1)
                                 : m.SubExpressionStartB(0) + m.SubExpressionLength(0);
    }
    return found;
}

std::vector<Found> actual(const std::vector<PageElements::Element> &elements)
{
    std::vector<Found> found;
    for (const PageElements::Element &e : elements)
        found.push_back({e.start, e.length, e.innerStart, e.innerLength});
    return found;
}

void expectSameAsPatterns(const QByteArray &page)
{
    // The back reference asks for a closer of the same level, so "</h2>" does not end an h1. Group
    // 1 is the level name here, and the walk resumes after the whole heading, which skips headings
    // nested in it.
    EXPECT_EQ(actual(PageElements::Headings(page)),
              reference(QStringLiteral("<(h[1-6])[^>]*?>(.*?)</\\1>"), page, 2, false));
    // The closer may have a backslash, a slash, both or neither, so "<\/a>" and even a bare "<a>"
    // end a link. An opening tag needs white space and at least one more character after the "a".
    EXPECT_EQ(actual(PageElements::Links(page)),
              reference(QStringLiteral("(<a\\s+[^>]+>)(.*?)<\\\\?/?a>"), page, 2, true));
    const std::vector<Found> titles = reference(QStringLiteral("(<title[^>]*?>)(.*?)</title>"), page, 2, false);
    // The finder gives one title, while the walk collects them all; the first one counts, and a
    // start of -1 says there is none.
    const PageElements::Element title = PageElements::Title(page);
    if (titles.empty())
        EXPECT_EQ(title.start, -1);
    else
        EXPECT_EQ((Found{title.start, title.length, title.innerStart, title.innerLength}), titles.front());
}

} // namespace

TEST(PageElements, MatchTheIndexerPatternsOnTrickyPages)
{
    // Besides nesting and mixed case, the rows hold near misses: an unclosed h3 before a complete
    // h4, a closer with a space in it, which the pattern refuses, and tags that never end.
    const QByteArray pages[] = {
        "<h1>a</h1><H2 class=x>b</h2><h3>unclosed<h4>x</h4>",
        "<h1>outer <h2>inner</h2> still</h1><h2>after</h2>",
        "<h1 <h2>x</h2>",
        "<h1>level</h2> mismatch</H1>",
        "<h5\n class='a'>\nmulti\nline\n</h5 >",
        "<a href=1>one <a href=2>two</a> <A\tHREF=3>three<\\/a><a href=4>four<a>five</a>",
        "<a href=unclosed>never ends",
        "<a>bare</a><a\nhref=x>line</A>",
        "<title>first</title><title>second</title>",
        "<TITLE lang=en>up\ncase</Title>",
        "<title>no end",
        "",
    };
    for (const QByteArray &page : pages) {
        SCOPED_TRACE(page.toStdString());
        expectSameAsPatterns(page);
    }
}

TEST(PageElements, MatchTheIndexerPatternsOnGeneratedTagSoup)
{
    // None of the pieces has a ">" inside quotes, a comment or a script. Adding one would make the
    // two sides disagree without an error in either.
    const char *pieces[] = {"<h1>", "</h1>", "<h2 id=x>", "</H2>", "<h3>", "</h3>", "<a href=p>", "<A HREF='q'>",
                            "</a>", "<\\/a>", "<a>", "<title>", "</title>", "text ", "\n", "<p>", "<img src=i>", ">"};
    // The fixed seed gives the same 300 pages on each run, so a failure can be repeated.
    QRandomGenerator random(20261219);
    for (int round = 0; round < 300; ++round) {
        QByteArray page;
        // The upper bound is exclusive, so a page has 1 to 39 pieces.
        const int count = static_cast<int>(random.bounded(1, 40));
        for (int i = 0; i < count; ++i)
            page += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
        SCOPED_TRACE(page.toStdString());
        expectSameAsPatterns(page);
        // Stops at the first page that differs, which keeps the output to one example.
        if (HasFailure())
            break;
    }
}

TEST(PageElements, LoneTagsAndLevels)
{
    // The bare "<meta>" and "<img>" have no attributes and are left out, so two of three remain in
    // each list.
    const QByteArray page = "<meta name=a><meta><META\n charset=x><img src=a><IMG  SRC=b><img><H3 x>t</h3>";
    const std::vector<PageElements::Element> meta = PageElements::MetaTags(page);
    ASSERT_EQ(meta.size(), 2u);
    EXPECT_EQ(meta[0].tag(page), QByteArray("<meta name=a>"));
    EXPECT_EQ(meta[1].tag(page), QByteArray("<META\n charset=x>"));
    const std::vector<PageElements::Element> images = PageElements::Images(page);
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(images[1].start, page.indexOf("<IMG"));
    const std::vector<PageElements::Element> headings = PageElements::Headings(page);
    ASSERT_EQ(headings.size(), 1u);
    // The level keeps the spelling of the opening tag, though the closer is written in small
    // letters.
    EXPECT_EQ(headings[0].level, QByteArray("H3"));
    EXPECT_EQ(headings[0].inner(page), QByteArray("t"));
}

// Where the plain patterns go wrong: a ">" inside a quoted value ends no tag, and comments and the
// text of script and style elements hold no elements.
TEST(PageElements, QuotedValuesCommentsAndScriptsHoldNoTags)
{
    using Finder = std::vector<PageElements::Element> (*)(const QByteArray &);
    struct Row
    {
        const char *name;
        QByteArray page;
        Finder find;
        QStringList expected; // each element: its opening tag, "|" and its text
    };
    // Wraps the single title in a list of none or one, so that it fits the same table as the other
    // finders. It captures nothing, which is what lets it convert to a plain function pointer.
    const Finder title = [](const QByteArray &page) {
        const PageElements::Element e = PageElements::Title(page);
        return e.start < 0 ? std::vector<PageElements::Element>{} : std::vector<PageElements::Element>{e};
    };
    // A quote only counts where a value starts: in "alt=it's" it is plain text and the tag ends at
    // the first ">". Images and meta tags have no text, so their expected entries end with "|".
    const Row rows[] = {
        {"> in a quoted anchor title", "<a title=\"<a href=x>\">t</a>", PageElements::Links, {"<a title=\"<a href=x>\">|t"}},
        {"> in a heading attribute", "<h2 title=\"a>b\">T</h2>", PageElements::Headings, {"<h2 title=\"a>b\">|T"}},
        {"> in an alt text", "<img src=\"x.png\" alt=\"a > b\"> b", PageElements::Images,
         {"<img src=\"x.png\" alt=\"a > b\">|"}},
        {"> in single quotes", "<meta name=d content='a>b'>", PageElements::MetaTags, {"<meta name=d content='a>b'>|"}},
        {"a quote that never closes ends at the first >", "<img src=\"a.png>\n<p>x</p>", PageElements::Images,
         {"<img src=\"a.png>|"}},
        {"quotes outside values are plain", "<img alt=it's src=x>y'>", PageElements::Images, {"<img alt=it's src=x>|"}},
        {"commented title", "<!-- <title>old</title> --><title>new</title>", title, {"<title>|new"}},
        {"commented headings", "<!--<h1>c</h1>\n<h2>d</h2>--><h1>real</h1>", PageElements::Headings, {"<h1>|real"}},
        {"empty comments", "<!--><h1>a</h1><!---><h2>b</h2>", PageElements::Headings, {"<h1>|a", "<h2>|b"}},
        {"an unclosed comment runs to the end", "<h1>a</h1><!-- <h1>b</h1>", PageElements::Headings, {"<h1>|a"}},
        {"script text", "<script>document.write(\"<a href=x>y</a>\")</script><a href=z>w</a>", PageElements::Links,
         {"<a href=z>|w"}},
        {"script closed in capitals", "<SCRIPT type=\"text/javascript\">if (a<b) {}</SCRIPT ><h1>h</h1>",
         PageElements::Headings, {"<h1>|h"}},
        {"style text", "<style>/* <img src=x> */</style><img src=y>", PageElements::Images, {"<img src=y>|"}},
        {"scripted link closers", "<a href=1>one<script>x='</a>'</script> more</a>", PageElements::Links,
         {"<a href=1>|one<script>x='</a>'</script> more"}},
        {"a < in text starts no tag", "if a < b and c=\"d>e\" then<h1>x</h1>", PageElements::Headings, {"<h1>|x"}},
        {"declarations", "<!DOCTYPE html><h1>x</h1>", PageElements::Headings, {"<h1>|x"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList found;
        for (const PageElements::Element &e : row.find(row.page))
            found << QString::fromLatin1(e.tag(row.page) + '|' + e.inner(row.page));
        EXPECT_EQ(found, row.expected);
    }

    bool unclosed = false;
    EXPECT_EQ(PageElements::Title("<head><title>Old\n</head>", &unclosed).start, -1);
    EXPECT_TRUE(unclosed);
    // The flag is still true from the call before, so this also checks that Title() sets it back
    // when the only "<title>" is in a comment.
    EXPECT_EQ(PageElements::Title("<head><!-- <title> --></head>", &unclosed).start, -1);
    EXPECT_FALSE(unclosed);
    // The comment takes 16 bytes and "<p>" takes 3, so the result is the start of the real closing
    // tag, not the one in the comment.
    EXPECT_EQ(PageElements::HeadEnd("<!-- </head> --><p></head>"), 19);
}

TEST(PageElements, EveryTagFallsBackWhenTheLastQuoteNeverCloses)
{
    // Each tag's walk runs over quoted ">" to the quote that never closes at the page's end, so each
    // falls back to its first ">"; the tags after a fallback are still found, each once.
    QByteArray page;
    // Each round adds two tags, so with the final image there are 4001. A full walk to the end
    // from every one of them would grow with the square of the page's length.
    for (int i = 0; i < 2000; ++i)
        page += "<a t=\">\" <h2 x=\">\" ";
    page += "<img src=\"never closes>";
    const std::vector<PageElements::Tag> tags = PageElements::Tags(page);
    ASSERT_EQ(tags.size(), 4001u);
    EXPECT_EQ(page.mid(tags[0].start, tags[0].length()), QByteArray("<a t=\">"));
    EXPECT_EQ(page.mid(tags[1].start, tags[1].length()), QByteArray("<h2 x=\">"));
    // The last tag falls back as well: its only ">" is inside the open quote.
    EXPECT_EQ(page.mid(tags[4000].start, tags[4000].length()), QByteArray("<img src=\"never closes>"));
}

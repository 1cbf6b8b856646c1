#include <analysis/PageElements.h>
#include <platform/RegEx.h>

#include <gtest/gtest.h>

#include <QRandomGenerator>
#include <QStringList>

// The element lists must be exactly what the indexer's patterns find when walked the plain way
// (search, then resume after the match, or after the opening tag for links), only found in
// linear time. The reference walk below is that plain way.
namespace {

struct Found
{
    int start;
    int length;
    int innerStart;
    int innerLength;
    bool operator==(const Found &) const = default;
};

std::vector<Found> reference(const QString &pattern, const QByteArray &page, int innerGroup, bool resumeAfterGroup1)
{
    platform::RegEx re(pattern);
    re.Options().DotMatchAll = true;
    re.Options().Utf8 = false;
    std::vector<Found> found;
    int from = 0;
    while (true) {
        const platform::RegExMatch m = re.Search(page, from);
        if (!m)
            break;
        found.push_back({m.SubExpressionStartB(0), m.SubExpressionLength(0), m.SubExpressionStartB(innerGroup),
                         m.SubExpressionLength(innerGroup)});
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
    EXPECT_EQ(actual(PageElements::Headings(page)),
              reference(QStringLiteral("<(h[1-6])[^>]*?>(.*?)</\\1>"), page, 2, false));
    EXPECT_EQ(actual(PageElements::Links(page)),
              reference(QStringLiteral("(<a\\s+[^>]+>)(.*?)<\\\\?/?a>"), page, 2, true));
    const std::vector<Found> titles = reference(QStringLiteral("(<title[^>]*?>)(.*?)</title>"), page, 2, false);
    const PageElements::Element title = PageElements::Title(page);
    if (titles.empty())
        EXPECT_EQ(title.start, -1);
    else
        EXPECT_EQ((Found{title.start, title.length, title.innerStart, title.innerLength}), titles.front());
}

} // namespace

TEST(PageElements, MatchTheIndexerPatternsOnTrickyPages)
{
    const QByteArray pages[] = {
        "<h1>a</h1><H2 class=x>b</h2><h3>unclosed<h4>x</h4>",
        "<h1>outer <h2>inner</h2> still</h1><h2>after</h2>",
        "<h1 <h2>x</h2>",
        "<h1>level</h2> mismatch</H1>",
        "<h5\n class='a'>\nmulti\nline\n</h5 >",
        "<a href=1>one <a href=2>two</a> <A\tHREF=3>three<\\/a><a href=4>four<a>five</a>",
        "<a title=\"<a href=x>\">t</a>",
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
    const char *pieces[] = {"<h1>", "</h1>", "<h2 id=x>", "</H2>", "<h3>", "</h3>", "<a href=p>", "<A HREF='q'>",
                            "</a>", "<\\/a>", "<a>", "<title>", "</title>", "text ", "\n", "<p>", "<img src=i>", ">"};
    QRandomGenerator random(20261219);
    for (int round = 0; round < 300; ++round) {
        QByteArray page;
        const int count = static_cast<int>(random.bounded(1, 40));
        for (int i = 0; i < count; ++i)
            page += pieces[random.bounded(static_cast<int>(std::size(pieces)))];
        SCOPED_TRACE(page.toStdString());
        expectSameAsPatterns(page);
        if (HasFailure())
            break;
    }
}

TEST(PageElements, LoneTagsAndLevels)
{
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
    EXPECT_EQ(headings[0].level, QByteArray("H3"));
    EXPECT_EQ(headings[0].inner(page), QByteArray("t"));
}

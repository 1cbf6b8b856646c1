#include "ProjectFixture.h"

#include <algorithm>

namespace {

// A small site built with the database's own writers:
//   index.html      links blog/index.html twice and mailto
//   start.html      links "blog/" and "other/index.html"
//   about.html      links "/blog/index.html"
//   blog/index.html links "index.html" (itself)
//   other/index.html
class PageQueriesTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        index = addPage(QStringLiteral("index.html"), QString::fromUtf8("Home\0page", 9));
        start = addPage(QStringLiteral("start.html"), QStringLiteral("Start"));
        about = addPage(QStringLiteral("about.html"), QStringLiteral("About"));
        blog = addPage(QStringLiteral("blog/index.html"), QStringLiteral("Blog"));
        other = addPage(QStringLiteral("other/index.html"), QStringLiteral("Other"));
        link(index, QStringLiteral("blog/index.html"), QStringLiteral("first"));
        link(index, QStringLiteral("blog/index.html"), QStringLiteral("second"));
        link(index, QStringLiteral("mailto:me@example.com"), QStringLiteral("mail"));
        link(start, QStringLiteral("blog/"), QStringLiteral("folder"));
        link(start, QStringLiteral("other/index.html"), QStringLiteral("elsewhere"));
        link(about, QStringLiteral("/blog/index.html"), QStringLiteral("rooted"));
        link(blog, QStringLiteral("index.html"), QStringLiteral("self"));

        m_db->InsertMetaTag(index, QStringLiteral("keywords"), QString());
        m_db->InsertMetaTag(index, QStringLiteral("description"), QString::fromUtf8("Desc\0ription", 12));
        m_db->SQLExecute(QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES(?,'keywords',' seo, web '),"
                                        "(?,'keywords','design')"),
                         {start, start});
        m_db->InsertMetaTag(start, QStringLiteral("Robots"), QStringLiteral("noindex, nofollow"));
        m_db->InsertMetaTag(start, QStringLiteral("content-language"), QStringLiteral("it's"));
        m_db->SQLExecute(QStringLiteral("UPDATE meta SET caption=? WHERE name='robots'"), {QString::fromUtf8("x\0y", 3)});

        m_db->SetallHeaderstoUnchecked(start);
        m_db->InsertHeaderTag(start, QStringLiteral("h2"), QStringLiteral("Forty"), 40);
        m_db->InsertHeaderTag(start, QStringLiteral("h1"), QStringLiteral("Ten"), 10);
        m_db->InsertHeaderTag(start, QStringLiteral("h2"), QStringLiteral("TwentyFive"), 25);
        m_db->InsertHeaderTag(start, QStringLiteral("h2"), QStringLiteral("Fifty"), 50);
        m_db->SetallImagestoUnchecked(start);
        m_db->InsertImageTag(start, QStringLiteral("b.png"), QStringLiteral("B"), 30);
        m_db->InsertImageTag(start, QStringLiteral("a.png"), QStringLiteral("A"), 20);

        m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET outboundLinks=2,internalLinks=3,pageSize=1234 WHERE urlid=?"),
                         {start});
        m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET outboundLinks=2 WHERE urlid=?"), {about});
    }

    void link(qint64 page, const QString &target, const QString &anchor)
    {
        ASSERT_TRUE(m_db->InsertAnchorForURL(page, target, anchor, anchor + QStringLiteral(" title"), false, 0));
    }

    static QStringList anchors(const QList<LinkItem> &links)
    {
        QStringList texts;
        for (const LinkItem &item : links)
            texts << item.GetAnchor();
        return texts;
    }

    qint64 index = 0, start = 0, about = 0, blog = 0, other = 0;
};

TEST_F(PageQueriesTest, SingleValuesOfAPage)
{
    const qint64 missing = other + 1000;
    struct Row
    {
        const char *what;
        QVariant got;
        QVariant expected;
    };
    const Row rows[] = {
        {"title without NUL", m_db->GetTitleForURL(index), QStringLiteral("Homepage")},
        {"title of a missing page", m_db->GetTitleForURL(missing), QString()},
        {"description keeps NUL", m_db->GetDescriptionForURL(index), QString::fromUtf8("Desc\0ription", 12)},
        {"no description", m_db->GetDescriptionForURL(start), QString()},
        {"keywords joined trimmed", m_db->GetKeywordsForURL(start), QStringLiteral("seo, web,design")},
        {"empty keywords", m_db->GetKeywordsForURL(index), QString()},
        {"meta by name, NUL removed", m_db->GetMetaTag(start, QStringLiteral("robots")), QStringLiteral("xy")},
        {"meta with a quote", m_db->GetMetaTag(start, QStringLiteral("content-language")), QStringLiteral("it's")},
        {"meta names match exactly", m_db->GetMetaTag(start, QStringLiteral("Robots")), QString()},
        {"total links", m_db->GetTotalLinkCountForURL(start), 5},
        {"total with an empty column", m_db->GetTotalLinkCountForURL(about), 0},
        {"total of a missing page", m_db->GetTotalLinkCountForURL(missing), 0},
        {"outbound count is unused", m_db->GetOutboundLinkCountForURL(start), 0},
        {"page size", m_db->ourWebsiteGetPageSize(start), 1234},
        {"page size of a missing page", m_db->ourWebsiteGetPageSize(missing), 0},
        {"three h2", m_db->GetHeaderCount(start, QStringLiteral("h2")), 3},
        {"no h3", m_db->GetHeaderCount(start, QStringLiteral("h3")), 0},
        {"position of the h1", m_db->GetHeaderPosition(start, QStringLiteral("h1")), 10},
        {"no h1 position", m_db->GetHeaderPosition(index, QStringLiteral("h1")), 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.got.toString(), row.expected.toString());
    }
}

TEST_F(PageQueriesTest, ListsComeInPositionOrderAndAppendToTheirArrays)
{
    QList<qint64> ids{-5};
    QStringList levels{QStringLiteral("before")};
    EXPECT_EQ(m_db->GetHeadersForURL(start, ids, levels), (QStringList{"Ten", "TwentyFive", "Forty", "Fifty"}));
    EXPECT_EQ(levels, (QStringList{"before", "h1", "h2", "h2", "h2"}));
    ASSERT_EQ(ids.size(), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT caption FROM headers WHERE id=?"), {ids[1]}).toString(), QStringLiteral("Ten"));
    EXPECT_EQ(value(QStringLiteral("SELECT caption FROM headers WHERE id=?"), {ids[4]}).toString(), QStringLiteral("Fifty"));

    QList<qint32> headingPositions{-1};
    m_db->GetHeaderPositionsForURL(start, headingPositions);
    EXPECT_EQ(headingPositions, (QList<qint32>{-1, 10, 25, 40, 50}));

    QStringList alts{QStringLiteral("x")};
    EXPECT_EQ(m_db->GetImagesAndAltsForURL(start, alts), (QStringList{"a.png", "b.png"}));
    EXPECT_EQ(alts, (QStringList{"x", "A", "B"}));
    QStringList positionedAlts{QStringLiteral("y")};
    QList<qint32> imagePositions;
    m_db->GetImageAltAndPositionsForURL(start, positionedAlts, imagePositions);
    EXPECT_EQ(positionedAlts, (QStringList{"y", "A", "B"}));
    EXPECT_EQ(imagePositions, (QList<qint32>{20, 30}));
    positionedAlts.clear();
    m_db->GetImageAltAndPositionsForURL(other, positionedAlts, imagePositions);
    EXPECT_TRUE(positionedAlts.isEmpty());
    EXPECT_EQ(imagePositions.size(), 2);

    QList<qint64> pages{99};
    const QStringList urls = m_db->GetAllURLs(pages);
    // In the database's order (no order is asked for), the two lists parallel.
    ASSERT_EQ(urls.size(), 5);
    ASSERT_EQ(pages.size(), 6);
    EXPECT_EQ(pages[0], 99);
    for (int i = 0; i < urls.size(); ++i)
        EXPECT_EQ(urls[i], m_db->GetFoundURLForId(pages[i + 1]));
    QList<qint64> sorted = pages.mid(1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<qint64>{index, start, about, blog, other}));
    EXPECT_TRUE(urls.contains(full(QStringLiteral("blog/index.html"))));

    const QList<LinkItem> links = m_db->GetLinksForURL(start);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].GetURL(), QStringLiteral("blog/"));
    EXPECT_EQ(links[0].GetTitle(), QStringLiteral("folder title"));
    EXPECT_EQ(value(QStringLiteral("SELECT anchor FROM anchors WHERE id=?"), {links[1].GetID()}).toString(),
              QStringLiteral("elsewhere"));
    EXPECT_TRUE(m_db->GetLinksForURL(other).isEmpty());
}

TEST_F(PageQueriesTest, IncomingLinks)
{
    const platform::FolderItem site = siteFolder();
    struct Row
    {
        const char *what;
        qint64 page;
        bool distinct;
        QStringList anchors;
    };
    const Row rows[] = {
        {"folder, rooted, twice from one page and the page itself", blog, false,
         {"first", "second", "folder", "rooted", "self"}},
        {"one per linking page", blog, true, {"first", "folder", "rooted", "self"}},
        {"a link ending in the name that resolves elsewhere", other, false, {"elsewhere"}},
        {"nothing links here", about, false, {}},
        {"a missing page", other + 1000, false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QList<LinkItem> links = m_db->GetLinksToURL(row.page, row.distinct, site);
        EXPECT_EQ(anchors(links), row.anchors);
    }
    const QList<LinkItem> links = m_db->GetLinksToURL(blog, true, site);
    ASSERT_EQ(links.size(), 4);
    EXPECT_EQ(links[0].GetURL(), full(QStringLiteral("index.html")));
    EXPECT_EQ(links[0].GetID(), index);
    EXPECT_EQ(links[0].GetTitle(), QStringLiteral("first title"));

    // A target without a file name makes every link a candidate; only the one resolving to it counts.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url) VALUES('docs/')")));
    const qint64 docs = m_db->LastRowID();
    link(about, QStringLiteral("docs/"), QStringLiteral("docs"));
    EXPECT_EQ(anchors(m_db->GetLinksToURL(docs, false, site)), QStringList{QStringLiteral("docs")});
}

TEST_F(PageQueriesTest, AllURLDetailsAreKeyedByURLId)
{
    EXPECT_TRUE(m_db->GetAllURLDetails().isEmpty());
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO urls (urlid,url,pageRank) VALUES(4,'http://a/',3),(9,'http://b/',NULL)")));
    const QMap<qint64, platform::Dictionary> details = m_db->GetAllURLDetails();
    ASSERT_EQ(details.keys(), (QList<qint64>{4, 9}));
    EXPECT_EQ(details[4].Value(QStringLiteral("URL")).toString(), QStringLiteral("http://a/"));
    EXPECT_EQ(details[4].Value(QStringLiteral("pageRank")).toLongLong(), 3);
    EXPECT_FALSE(details[9].Value(QStringLiteral("pageRank")).isValid());
    EXPECT_TRUE(details[9].HasKey(QStringLiteral("emailAddress")));
}

} // namespace

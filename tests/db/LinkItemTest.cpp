/*
 * Checks the link record and the small value types of the competitor records with plain objects,
 * so no project or database is opened. A LinkItem keeps its fields under string keys in the
 * container that Data() returns, and the getters supply empty text or 0 for keys that were not
 * set. Two anchor readings are derived from the same stored HTML, and the remaining tests pin down
 * name matching and how constructor arguments end up in fields.
 */
#include <db/LinkItem.h>
#include <db/records/FilterDetails.h>
#include <db/records/cCompetitorPageInfo.h>
#include <db/records/mSPY.h>

#include <gtest/gtest.h>

namespace {

TEST(LinkItemTest, ANewRecordIsEmptyAndSettersFillIt)
{
    LinkItem item;
    EXPECT_EQ(item.GetURL(), QString());
    EXPECT_EQ(item.GetAnchor(), QString());
    EXPECT_EQ(item.GetTitle(), QString());
    EXPECT_EQ(item.GetID(), 0);
    // GetID() has just returned 0 for a missing key. Reading must not create that key, or an unset
    // id could no longer be told from a stored 0.
    EXPECT_FALSE(item.Data().HasKey(QStringLiteral("id")));
    item.URL(QStringLiteral("a.html"));
    item.Anchor(QStringLiteral("A"));
    item.Title(QStringLiteral("T"));
    // The id is above 4294967295, so it would be cut if any step held it in 32 bits.
    item.ID(Q_INT64_C(9000000000));
    EXPECT_EQ(item.Data().Value(QStringLiteral("LINK")).toString(), QStringLiteral("a.html"));
    EXPECT_EQ(item.GetAnchor() + item.GetTitle(), QStringLiteral("AT"));
    EXPECT_EQ(item.GetID(), Q_INT64_C(9000000000));
}

TEST(LinkItemTest, DisplayAndSearchEngineAnchors)
{
    struct Row
    {
        const char *anchor;
        const char *display;
        const char *searchEngine;
    };
    // An image anywhere in the anchor makes the display text "<image>" and the search engine text
    // empty, even with words around it. Otherwise tags are dropped, and only the display text is
    // trimmed. An unclosed "<" swallows the rest: "a < b" leaves "a ", shown as "a".
    const Row rows[] = {
        {"<IMG src=\"a.png\">", "<image>", ""},
        {"Buy <img src=a.png> now", "<image>", ""},
        {"  <b>Fine</b> <i>shoes</i>  ", "Fine shoes", "  Fine shoes  "},
        {"plain", "plain", "plain"},
        {"a < b", "a", "a "},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.anchor);
        LinkItem item;
        item.Anchor(QString::fromLatin1(row.anchor));
        EXPECT_EQ(item.GetDisplayAnchor(), QString::fromLatin1(row.display));
        EXPECT_EQ(item.GetSearchEngineAnchor(), QString::fromLatin1(row.searchEngine));
    }
}

TEST(LinkItemTest, InLinkItemArrayIgnoresLetterCase)
{
    QList<LinkItem> items;
    EXPECT_FALSE(mAnalyze::InLinkItemArray(items, QString()));
    LinkItem first;
    first.URL(QStringLiteral("http://Example.com/A.html"));
    LinkItem second;
    second.URL(QStringLiteral("b.html"));
    items << first << second;
    EXPECT_TRUE(mAnalyze::InLinkItemArray(items, QStringLiteral("http://example.com/a.HTML")));
    EXPECT_TRUE(mAnalyze::InLinkItemArray(items, QStringLiteral("B.html")));
    EXPECT_FALSE(mAnalyze::InLinkItemArray(items, QStringLiteral("c.html")));
}

TEST(SpyRecordsTest, HistoryColumnsMatchExactNamesOnly)
{
    for (const char *name : {"socialTags", "pageRank", "domainPageRank", "alexaRank", "incomingLinks", "facebookLikes",
                             "facebookShares", "googlePlus1"})
        EXPECT_TRUE(mSPY::isHistoryColumn(QString::fromLatin1(name))) << name;
    // The comparison is case sensitive and covers the whole text, so a part of a name, a prefixed
    // name or a comma list does not match.
    for (const char *name : {"pagerank", "", "pageRank,alexaRank", "url", "pre_pageRank", "Rank"})
        EXPECT_FALSE(mSPY::isHistoryColumn(QString::fromLatin1(name))) << name;
}

TEST(SpyRecordsTest, FilterDetailsAndCompetitorPageInfo)
{
    const FilterDetails smart(QStringLiteral("Strong"), true, {QStringLiteral("url"), QStringLiteral("pageRank")},
                              QStringLiteral("pageRank > 3"));
    EXPECT_EQ(smart.Name, QStringLiteral("Strong"));
    EXPECT_EQ(smart.mType, 1);
    EXPECT_EQ(smart.myColumns, QStringLiteral("url,pageRank"));
    EXPECT_EQ(smart.SQL, QStringLiteral("pageRank > 3"));
    EXPECT_EQ(smart.ID, 0);
    EXPECT_EQ(FilterDetails(QStringLiteral("Plain"), false, {}, QString()).mType, 0);

    cCompetitorPageInfo page;
    EXPECT_EQ(page.HTTPStatusCode(), 0);
    page.setHTTPStatusCode(301);
    page.setHTTPStatusCode(200);
    // The first status code stays: 301 is set before 200, and the later call changes nothing.
    EXPECT_EQ(page.HTTPStatusCode(), 301);
}

} // namespace

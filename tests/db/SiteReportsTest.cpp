/*
 * Checks the site-wide reports of DBAnalyze: lengths and duplicates of titles and descriptions,
 * keyword lists and incoming links. Tests add page files and rows first, then call a report and
 * compare its result as text; entries() flattens a finding for that purpose. page() numbers its
 * files in the order of the calls, so an expected p4.html is the page of the fourth call. Null and
 * empty texts are kept apart throughout, since the reports count an empty text but pass over a
 * missing one.
 */
#include "ProjectFixture.h"

namespace {

class SiteReportsTest : public ProjectFixture
{
protected:
    // A page with a title (null: none) and a description meta row (null: none).
    qint64 page(const QString &title, const QString &description = QString())
    {
        // The title is not handed to addPage, because the update below also has to store a null
        // one.
        const qint64 id = addPage(QStringLiteral("p%1.html").arg(++m_pages));
        // A null title is bound as an invalid QVariant and stored as SQL NULL, while an empty one
        // is stored as ''.
        m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET title=? WHERE urlid=?"), {title.isNull() ? QVariant() : title, id});
        // A null description adds no meta row at all; an empty one adds a row with an empty
        // caption.
        if (!description.isNull())
            m_db->SQLExecute(QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES(?,'description',?)"), {id, description});
        return id;
    }

    // Joins the name and the key=count pairs, as in "Title|Same Title=2". A finding with neither
    // name nor entries gives an empty string, which is how the tests expect "nothing found".
    static QString entries(const siteWideStructure &finding)
    {
        QStringList parts{finding.metaName};
        for (int i = 0; i < finding.NumDuplicates.Count(); ++i)
            parts << finding.NumDuplicates.Key(i) + QLatin1Char('=') + finding.NumDuplicates.ValueAt(i).toString();
        return parts.join(QLatin1Char('|'));
    }

    // Counted up before use, so the first file is p1.html. GoogleTest builds a new fixture object
    // for each test, so the count starts again at 0.
    int m_pages = 0;
};

TEST_F(SiteReportsTest, LengthFindingsUseStrictCharacterThresholds)
{
    // Measured in bytes, this title would have 200 and pass for a long one; as 100 characters it
    // lies between the limits.
    const QString two = QString(100, QChar(0x00E9)); // 100 characters, 200 bytes
    // The lengths sit on both sides of each limit. Titles of 39 are short and of 121 long, while
    // 40 and 120 are neither; descriptions of 74 are short and of 251 long, while 75 and 250 are
    // neither.
    page(QString(39, QLatin1Char('a')), QString(74, QLatin1Char('a')));
    page(QString(40, QLatin1Char('b')), QString(75, QLatin1Char('b')));
    page(QString(120, QLatin1Char('c')), QString(250, QLatin1Char('c')));
    page(QString(121, QLatin1Char('d')), QString(251, QLatin1Char('d')));
    page(two, two);

    struct Row
    {
        const char *what;
        siteWideStructure finding;
        QString expected;
    };
    // The reports run while this array is being filled, so all pages have to be in place before
    // it.
    const Row rows[] = {
        {"short titles", m_db->ourWebsiteGetShortTitleTags(), QStringLiteral("Title|") + QString(39, QLatin1Char('a')) + "=1"},
        {"long titles", m_db->ourWebsiteGetLongTitleTags(), QStringLiteral("Title|") + QString(121, QLatin1Char('d')) + "=1"},
        {"short descriptions", m_db->ourWebsiteGetShortDescriptionTags(),
         QStringLiteral("Description|") + QString(74, QLatin1Char('a')) + "=1"},
        {"long descriptions", m_db->ourWebsiteGetLongDescriptionTags(),
         QStringLiteral("Description|") + QString(251, QLatin1Char('d')) + "=1"},
        {"no empty title", m_db->ourWebsiteGetEmptyTitleTags(), QString()},
        {"no empty description", m_db->ourWebsiteGetEmptyDescriptionTags(), QString()},
        {"no duplicates", m_db->ourWebsiteGetDuplicateTitleTags(), QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(entries(row.finding), row.expected);
        EXPECT_TRUE(row.finding.DuplicatePages.isEmpty());
        EXPECT_EQ(row.finding.NumLongPages.Count(), 0);
    }
    // The fourth page has the description of 251 characters.
    EXPECT_EQ(m_db->ourWebsiteGetPathsforLongDescriptionTags(-1), QStringList{full(QStringLiteral("p4.html"))});
}

TEST_F(SiteReportsTest, DuplicatesAreExactTextsAndEmptyOnesAreTheirOwnFinding)
{
    // Titles differing in case or by a trailing space are separate texts, so only the first two
    // pages share one. The descriptions form three groups: "Shared" twice, "shared" three times
    // and the empty one twice.
    page(QStringLiteral("Same Title"), QStringLiteral("Shared"));
    page(QStringLiteral("Same Title"), QStringLiteral("Shared"));
    page(QStringLiteral("same title"), QStringLiteral("shared"));
    page(QStringLiteral("Same Title "), QStringLiteral("shared"));
    page(QString(""), QStringLiteral("shared"));
    page(QString(""), QString(""));
    page(QString(""), QString(""));
    // With a NULL title and no description row, this page is counted in none of the findings
    // below.
    page(QString());

    struct Row
    {
        const char *what;
        siteWideStructure finding;
        QString expected;
    };
    // The 7 short titles are two "Same Title", one "same title", one with the trailing space and
    // three empty ones. They share a single entry under one of the texts.
    const Row rows[] = {
        {"duplicate titles: the empty group is left out", m_db->ourWebsiteGetDuplicateTitleTags(),
         QStringLiteral("Title|Same Title=2")},
        // The two groups differing in case become one entry holding the count of the group read last.
        {"duplicate descriptions", m_db->ourWebsiteGetDuplicateDescriptionTags(), QStringLiteral("Description|Shared=3")},
        {"empty titles, not the NULL one", m_db->ourWebsiteGetEmptyTitleTags(), QStringLiteral("Title|=3")},
        {"empty descriptions", m_db->ourWebsiteGetEmptyDescriptionTags(), QStringLiteral("Description|=2")},
        {"empty titles are short titles too", m_db->ourWebsiteGetShortTitleTags(), QStringLiteral("Title|Same Title=7")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(entries(row.finding), row.expected);
    }

    // NULL != '' is not true in SQL, so the page without a title survives along with the three
    // empty ones. The empty group is still a duplicate group, so the finding gets its name, but
    // its entry is left out; with no duplicates at all even the name stays empty.
    m_db->SQLExecute(QStringLiteral("DELETE FROM ourWebsite WHERE title!=''"));
    EXPECT_EQ(entries(m_db->ourWebsiteGetDuplicateTitleTags()), QStringLiteral("Title"));
}

TEST_F(SiteReportsTest, ShortDescriptionsAreFoundWhateverRowComesFirst)
{
    // The empty description comes first and is not counted as short, unlike an empty title. That
    // leaves "a", "bb", "ccc" and "dddd", the 4 expected below.
    page(QStringLiteral("t"), QString(""));
    page(QStringLiteral("t"), QStringLiteral("a"));
    page(QStringLiteral("t"), QStringLiteral("bb"));
    page(QStringLiteral("t"), QStringLiteral("ccc"));
    page(QStringLiteral("t"), QStringLiteral("dddd"));
    const siteWideStructure finding = m_db->ourWebsiteGetShortDescriptionTags();
    EXPECT_EQ(finding.metaName, QStringLiteral("Description"));
    ASSERT_EQ(finding.NumDuplicates.Count(), 1);
    EXPECT_EQ(finding.NumDuplicates.ValueAt(0).toInt(), 4);
    // The count from the finding serves as the limit of the path list, and is just large enough
    // for all four pages. With -1 there is no limit.
    EXPECT_EQ(m_db->ourWebsiteGetPathsforShortDescriptionTags(finding.NumDuplicates.ValueAt(0).toInt()).size(), 4);
    EXPECT_EQ(m_db->ourWebsiteGetPathsforShortDescriptionTags(-1),
              (QStringList{full("p2.html"), full("p3.html"), full("p4.html"), full("p5.html")}));
}

TEST_F(SiteReportsTest, PageListsByDescriptionAndKeywords)
{
    const qint64 first = page(QStringLiteral("t"), QStringLiteral("Tom's shop"));
    page(QStringLiteral("t"), QStringLiteral("Tom's shop"));
    page(QStringLiteral("t"), QStringLiteral("Toms shop"));
    // The first page gets a keywords row without text. The second and third have no such row,
    // which is not the same to ourWebsitePagesWithNoKeywords.
    m_db->InsertMetaTag(first, QStringLiteral("keywords"), QString());
    const qint64 withKeywords = page(QStringLiteral("t"));
    m_db->InsertMetaTag(withKeywords, QStringLiteral("keywords"), QStringLiteral("shoes"));

    struct Row
    {
        const char *what;
        QStringList got;
        QStringList expected;
    };
    // A limit of -1 means all matches and 0 means none. The text ' OR ''=' would match every row
    // if it were pasted into the SQL, but it is compared as plain text and matches nothing.
    const Row rows[] = {
        {"every match", m_db->ourWebsiteURLsMatchingDescriptionTag(QStringLiteral("Tom's shop"), -1),
         {full("p1.html"), full("p2.html")}},
        {"limited", m_db->ourWebsiteURLsMatchingDescriptionTag(QStringLiteral("Tom's shop"), 1), {full("p1.html")}},
        {"limit 0", m_db->ourWebsiteURLsMatchingDescriptionTag(QStringLiteral("Tom's shop"), 0), {}},
        {"no match", m_db->ourWebsiteURLsMatchingDescriptionTag(QStringLiteral("' OR ''='"), -1), {}},
        {"empty keywords only, not a page without the row", m_db->ourWebsitePagesWithNoKeywords(), {full("p1.html")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(row.got, row.expected);
    }
}

TEST_F(SiteReportsTest, DistinctKeywordsKeepTheFirstFormInOrder)
{
    EXPECT_TRUE(m_db->GetDistinctKeywords().isEmpty());
    const qint64 a = page(QStringLiteral("a"));
    const qint64 b = page(QStringLiteral("b"));
    // Entries are trimmed and compared without regard to case. From the second page "seo" and
    // "design" are repeats, the blank between two commas becomes one empty keyword, "extra" is
    // new, and the empty text after the last comma is a repeat again.
    m_db->InsertMetaTag(a, QStringLiteral("keywords"), QStringLiteral("SEO, web ,Design"));
    m_db->InsertMetaTag(b, QStringLiteral("keywords"), QStringLiteral("seo,design, ,extra,"));
    EXPECT_EQ(m_db->GetDistinctKeywords(), (QStringList{"SEO", "web", "Design", "", "extra"}));
}

// The links to each page of the site, whatever form they take (the own domain's full URL, from the root, relative
// to the linking page's folder, the folder of a default page, other letter case), most linked first by their sum.
// A link to what the site folder does not hold, to another site or by another scheme lists nothing.
TEST_F(SiteReportsTest, LinksPerPageCountEachPageOfTheSite)
{
    EXPECT_EQ(m_db->GetTotalInternalLinkCountForSite(), 0);
    const qint64 from = addPage(QStringLiteral("from.html"));
    const qint64 guide = addPage(QStringLiteral("docs/guide.html"));
    for (const char *page : {"index.html", "blog/index.html", "about.html", "docs/about.html", "docs/unlinked.html"})
        addPage(QLatin1String(page));
    // Records the same link several times on one page, so each expected count is a sum of these
    // numbers.
    const auto links = [&](qint64 on, const QString &target, int times) {
        for (int i = 0; i < times; ++i)
            m_db->InsertAnchorForURL(on, target, QString(), QString(), false, i);
    };
    // The full URL with www and a capital letter (3) and the folder of the default page (2) both
    // lead to blog/index.html, which makes 5.
    links(from, QStringLiteral("http://www.Example.com/blog/index.html"), 3);
    links(from, QStringLiteral("/blog/"), 2);
    // The two spellings add up to 6 for about.html.
    links(from, QStringLiteral("about.html"), 3);
    links(from, QStringLiteral("About.html"), 3);
    // The links to the other site, the mail address, the missing page and the empty target add
    // nothing, although 9 would otherwise top the list.
    links(from, QStringLiteral("http://other.com/x"), 7);
    links(from, QStringLiteral("mailto:me@example.com"), 1);
    links(from, QStringLiteral("missing.html"), 9);
    links(from, QStringLiteral(""), 4);
    // The bare domain stands for index.html and counts 1; the link from docs further down counts 1
    // more, since its query part is ignored.
    links(from, QStringLiteral("http://example.com/"), 1);
    links(guide, QStringLiteral("about.html"), 2); // docs/about.html
    links(guide, QStringLiteral("../index.html?from=docs"), 1);
    // A page's link to itself counts as well.
    links(guide, QStringLiteral("guide.html"), 1);

    const platform::Dictionary pages
        = m_db->ourWebsiteGetMostImportantPagesByIncomingLinks(QStringLiteral("example.com"), QStringLiteral("index.html"));
    QStringList listed;
    for (int i = 0; i < pages.Count(); ++i)
        listed << pages.Key(i) + u'=' + pages.ValueAt(i).toString();
    // docs/unlinked.html and from.html have no incoming links and are not listed, not even with 0.
    EXPECT_EQ(listed, (QStringList{"about.html=6", "blog/index.html=5", "index.html=2", "docs/about.html=2",
                                   "docs/guide.html=1"}));

    // Seven pages get 1 each. The page added next still has NULL there, so the second update
    // reaches it alone and gives it 4, for a total of 11.
    m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET internalLinks=1"));
    page(QStringLiteral("second"));
    m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET internalLinks=4 WHERE internalLinks IS NULL"));
    EXPECT_EQ(m_db->GetTotalInternalLinkCountForSite(), 11);
    EXPECT_EQ(m_db->ourWebsiteGetPageImportance(), 0);
}

} // namespace

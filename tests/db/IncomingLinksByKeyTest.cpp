#include "ProjectFixture.h"

#include <foundation/FileCommands.h>
#include <foundation/mURLs.h>
#include <platform/Thread.h>
#include <platform/text.h>

namespace {

// The incoming links as they were found before links had an indexed key: a suffix pattern over every
// stored link, in the order of a scan of anchors, then the same resolution. The keyed lookup must give
// exactly this list for every page.
QList<LinkItem> linksBySuffixPattern(DBAnalyze &db, qint64 pageId, bool distinct, const platform::FolderItem &siteFolder)
{
    QList<LinkItem> links;
    const QString target = db.GetFoundURLForId(pageId);
    if (target.isEmpty())
        return links;
    const QString fileName = mURLs::GetURLFileName(target);
    const QString parentName = mURLs::GetParentDirectory(target);
    QString sql = QStringLiteral("SELECT ourWebsite.url,ourWebsite.urlid,anchors.anchor,anchors.title,anchors.link "
                                 "FROM anchors JOIN ourWebsite ON anchors.urlid=ourWebsite.urlid "
                                 "WHERE anchors.link LIKE ?");
    QVariantList binds{QStringLiteral("%") + fileName};
    const QString baseName = FileCommands::NameWithoutExtension(fileName);
    if (platform::TextEquals(baseName, QStringLiteral("index")) || platform::TextEquals(baseName, QStringLiteral("main"))) {
        sql += QStringLiteral(" OR anchors.link LIKE ?");
        binds << QStringLiteral("%") + parentName + QStringLiteral("/");
    }
    std::unique_ptr<platform::RecordSet> rs = db.SQLSelect(sql, binds);
    if (!rs)
        return links;
    const bool haveFolder = FileCommands::FileIsOK(siteFolder);
    const QString folderURL = haveFolder ? siteFolder.URLPath() : QString();
    for (; !rs->Eof(); rs->MoveNext()) {
        const QString source = db.AppendFullURL(rs->IdxField(1).StringValue());
        const QString link = rs->IdxField(5).StringValue();
        const QString resolved = (haveFolder && link.startsWith(QLatin1Char('/'))) ? folderURL + link.mid(1)
                                                                                    : mURLs::ResolveRelativeURL(link, source);
        if ((platform::TextEquals(resolved, target) || platform::TextEquals(resolved + fileName, target))
            && !(distinct && mAnalyze::InLinkItemArray(links, source))) {
            LinkItem item;
            item.URL(source);
            item.Anchor(rs->IdxField(3).StringValue());
            item.Title(rs->IdxField(4).StringValue());
            item.ID(rs->IdxField(2).Int64Value());
            links << item;
        }
    }
    return links;
}

QStringList described(const QList<LinkItem> &links)
{
    QStringList out;
    for (const LinkItem &item : links)
        out << QStringLiteral("%1|%2|%3|%4").arg(item.GetURL(), item.GetAnchor(), item.GetTitle()).arg(item.GetID());
    return out;
}

class IncomingLinksByKeyTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        const char *const pages[] = {
            "index.html", "Index.HTML", "50%_off.html", "page.html", "page.html?x=1", "up/page.html",
            "abs/page.html", "sub/deeper/page.html", "docs/index.html", "docs/main.htm", "blog/Main.html",
            "caf\xc3\xa9.html", "\xc3\x89t\xc3\xa9.html", "a b.html", "x_y.html", "xzy.html", "x../page.html",
        };
        for (const char *page : pages)
            m_pages << addPage(QString::fromUtf8(page));
        const QStringList links = {
            QStringLiteral("50%_off.html"), QStringLiteral("50%25_off.html"), QStringLiteral("50X_off.html"),
            QStringLiteral("Index.HTML"), QStringLiteral("index.html"), QStringLiteral("INDEX.html"),
            QStringLiteral("page.html?x=1"), QStringLiteral("page.html%3Fx=1"), QStringLiteral("page.html"),
            QStringLiteral("../up/page.html"), QStringLiteral("../../up/page.html"), QStringLiteral("../../../../../up/page.html"),
            QStringLiteral("/abs/page.html"), QStringLiteral("abs/page.html"), QStringLiteral("//abs/page.html"),
            QStringLiteral("./abs/./page.html"), QStringLiteral("sub/deeper/../../page.html"), QStringLiteral("x../page.html"),
            QStringLiteral("../x../page.html"), QStringLiteral("docs/"), QStringLiteral("docs"), QStringLiteral("/docs/"),
            QStringLiteral("../docs/"), QStringLiteral("DOCS/"), QStringLiteral("docs/./"), QStringLiteral("docs/../docs/"),
            QStringLiteral("docs//"), QStringLiteral("docs/index.html"), QStringLiteral("./docs/main.htm"),
            QStringLiteral("blog/"), QStringLiteral("Blog/"), QStringLiteral("blog/main.html"), QStringLiteral("./"),
            QStringLiteral("../"), QStringLiteral("."), QStringLiteral(".."), QStringLiteral(""), QStringLiteral("/"),
            QStringLiteral("caf%C3%A9.html"), QString::fromUtf8("caf\xc3\xa9.html"), QString::fromUtf8("CAF\xc3\x89.html"),
            QString::fromUtf8("\xc3\xa9t\xc3\xa9.html"), QStringLiteral("a%20b.html"), QStringLiteral("a b.html"),
            QStringLiteral("x_y.html"), QStringLiteral("xzy.html"), QStringLiteral("http://example.com/page.html"),
            QStringLiteral("mailto:index.html"), full(QStringLiteral("abs/page.html")), full(QStringLiteral("docs/")),
        };
        // Every link from pages at three depths; a page indexed again gets newer row ids than its
        // neighbours, so a lookup that lost the scan order of anchors would show.
        const qint64 sources[] = {m_pages[0], m_pages[7], m_pages[5], m_pages[9], m_pages[0]};
        int n = 0;
        for (const qint64 source : sources) {
            ASSERT_TRUE(m_db->RemoveAllLinksForPage(source));
            for (const QString &link : links) {
                ++n;
                ASSERT_TRUE(m_db->InsertAnchorForURL(source, link, QStringLiteral("a%1").arg(n), link, false, n));
            }
        }
        m_db->CommitDB();
    }

    // Both lists for every page and both flags; the number of links found, to show the site is not trivial.
    int compareAll()
    {
        int found = 0;
        for (const qint64 page : m_pages) {
            for (const bool distinct : {false, true}) {
                SCOPED_TRACE(m_db->GetFoundURLForId(page).toStdString() + (distinct ? " distinct" : ""));
                const QStringList expected = described(linksBySuffixPattern(*m_db, page, distinct, siteFolder()));
                EXPECT_EQ(described(m_db->GetLinksToURL(page, distinct, siteFolder())), expected);
                found += int(expected.size());
            }
        }
        return found;
    }

    QList<qint64> m_pages;
};

TEST_F(IncomingLinksByKeyTest, KeyedLookupGivesTheListOfTheSuffixPattern)
{
    EXPECT_GT(compareAll(), 40);
    // A lookup of that shape reads the keyed rows only, not every link of the site.
    std::unique_ptr<platform::RecordSet> plan = m_db->SQLSelect(QStringLiteral(
        "EXPLAIN QUERY PLAN SELECT ourWebsite.url,anchors.link FROM anchors JOIN ourWebsite ON anchors.urlid=ourWebsite.urlid "
        "WHERE anchors.linkKey IN (?,?,?) AND (anchors.link LIKE ? OR anchors.link LIKE ?) ORDER BY anchors.id"));
    QStringList steps;
    for (; plan && !plan->Eof(); plan->MoveNext())
        steps << plan->Field(QStringLiteral("detail")).StringValue();
    EXPECT_TRUE(steps.join(QLatin1Char(' ')).contains(QStringLiteral("USING INDEX idx_anchors_linkKey")))
        << steps.join(QLatin1Char(';')).toStdString();
}

TEST_F(IncomingLinksByKeyTest, LinksWithoutKeysAreKeyedAtTheNextOpen)
{
    // As a version without the column leaves them.
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("UPDATE anchors SET linkKey=NULL WHERE id % 3 <> 0")));
    m_db->CommitDB();
    m_db.reset();
    m_db = std::make_unique<DBAnalyze>();
    m_db->NewDB(platform::FolderItem(path(QStringLiteral("project.orvp"))));
    ASSERT_EQ(m_db->LastErrorCode(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM anchors WHERE linkKey IS NULL")).toInt(), 0);
    EXPECT_FALSE(m_db->LinksDb()->InTransaction());
    EXPECT_GT(compareAll(), 40);
}

TEST_F(IncomingLinksByKeyTest, LinksThatClimbAboveARemoteRoot)
{
    // Without the site folder the stored paths are the full URLs; a remote one has a root, above which
    // a link's "../" steps are all dropped, joining "x%.." to the segment after it.
    ASSERT_TRUE(QDir(siteFolder().NativePath()).removeRecursively());
    for (const char *url : {"http://example.com/x%page.html", "http://example.com/a/b.html"}) {
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO ourWebsite (url) VALUES(?)"), {QString::fromLatin1(url)}));
        m_pages << m_db->LastRowID();
    }
    for (const char *link : {"../../x%../page.html", "../x%../page.html", "x%page.html", "/x%page.html"})
        ASSERT_TRUE(m_db->InsertAnchorForURL(m_pages.last(), QString::fromLatin1(link), QString::fromLatin1(link), {}, false, 0));
    EXPECT_EQ(m_db->GetLinksToURL(m_pages[m_pages.size() - 2], false, siteFolder()).size(), 2);
    compareAll();
}

} // namespace

// The index of every stored link, read once for a run over many pages, gives each page the query's
// list; after a change to the links it answers through the query again.
TEST_F(IncomingLinksByKeyTest, IndexReadOnceGivesTheQueryListOfEveryPage)
{
    const std::shared_ptr<IncomingLinkIndex> index = m_db->MakeIncomingLinkIndex(siteFolder());
    ASSERT_NE(index, nullptr);
    auto compare = [&] {
        int found = 0;
        for (const qint64 page : m_pages) {
            const QString target = m_db->GetFoundURLForId(page);
            SCOPED_TRACE(target.toStdString());
            const QStringList expected = described(m_db->GetLinksToURL(page, false, siteFolder()));
            EXPECT_EQ(described(m_db->GetLinksToURL(target, siteFolder(), index.get())), expected);
            found += int(expected.size());
        }
        return found;
    };
    EXPECT_GT(compare(), 20);
    // Another site folder than the one it was read for: the query answers.
    const QString target = m_db->GetFoundURLForId(m_pages[3]);
    EXPECT_EQ(described(m_db->GetLinksToURL(target, platform::FolderItem(path(QStringLiteral("elsewhere"))), index.get())),
              described(m_db->GetLinksToURL(target, false, platform::FolderItem(path(QStringLiteral("elsewhere"))))));

    ASSERT_TRUE(m_db->InsertAnchorForURL(m_pages[2], QStringLiteral("page.html"), QStringLiteral("new"),
                                         QStringLiteral("page.html"), false, 999));
    const int before = int(m_db->GetLinksToURL(m_pages[3], false, siteFolder()).size());
    EXPECT_GT(compare(), 20);
    EXPECT_EQ(int(m_db->GetLinksToURL(target, siteFolder(), index.get()).size()), before);
}

// The same index gives each page the list of its own links that the query gives, rows without a
// link or a key included; after a change the query answers.
TEST_F(IncomingLinksByKeyTest, IndexGivesEveryPageTheQueryListOfItsLinks)
{
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO anchors (urlid,link,anchor,title) VALUES(?,NULL,'a',NULL)"),
                                 {m_pages[1]}));
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO anchors (urlid,link,anchor,title,linkKey) "
                                                "VALUES(?,'nokey.html',NULL,'t',NULL)"),
                                 {m_pages[1]}));
    ASSERT_TRUE(m_db->InsertAnchorForURL(m_pages[0], QStringLiteral("page.html"), QStringLiteral("later"), {}, false, 5));
    const std::shared_ptr<IncomingLinkIndex> index = m_db->MakeIncomingLinkIndex(siteFolder());
    ASSERT_NE(index, nullptr);
    auto compare = [&] {
        int found = 0;
        for (const qint64 page : m_pages) {
            SCOPED_TRACE(page);
            const QStringList expected = described(m_db->GetLinksForURL(page));
            EXPECT_EQ(described(m_db->GetLinksForURL(page, index.get())), expected);
            found += int(expected.size());
        }
        return found;
    };
    EXPECT_GT(compare(), 20);
    EXPECT_EQ(described(m_db->GetLinksForURL(-1, index.get())), QStringList());
    ASSERT_TRUE(m_db->InsertAnchorForURL(m_pages[2], QStringLiteral("new.html"), QStringLiteral("new"), {}, false, 999));
    EXPECT_GT(compare(), 20);
}

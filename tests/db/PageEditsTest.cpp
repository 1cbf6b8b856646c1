/*
 * Checks the edits a user makes to the tags of a page, which set the current value and its saved
 * twin in the old_ column together. Meta tags are found by name, images by name and order,
 * headings and links by row id, and each edit is confined to the page id passed with it. Most
 * tests therefore set up a second page with similar rows and check that it is unchanged.
 */
#include "ProjectFixture.h"

namespace {

using PageEditsTest = ProjectFixture;

TEST_F(PageEditsTest, MetaEditsUpdateEveryRowOfTheNameOrInsertOne)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const qint64 otherPage = addPage(QStringLiteral("b.html"));
    // Two rows of one page share a name to show that an edit reaches both, and the third belongs
    // to the other page.
    m_db->SQLExecute(QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES(?1,'keywords','a'),(?1,'keywords','b'),"
                                    "(?2,'keywords','c')"),
                     {page, otherPage});
    EXPECT_TRUE(m_db->UpdateMetaTagByType(page, QStringLiteral("keywords"), QStringLiteral(" it's new ")));
    // The caption keeps its outer spaces, while the saved twin is trimmed: " it's new " is saved
    // as "it's new".
    EXPECT_EQ(column(QStringLiteral("SELECT caption||'|'||old_caption FROM meta WHERE urlid=?"), {page}),
              (QStringList{" it's new |it's new", " it's new |it's new"}));
    EXPECT_EQ(value(QStringLiteral("SELECT caption FROM meta WHERE urlid=?"), {otherPage}).toString(), QStringLiteral("c"));

    // A page without the tag gets one (through the indexing writer: trimmed, no saved twin).
    EXPECT_TRUE(m_db->UpdateMetaTagByType(page, QStringLiteral("robots"), QStringLiteral("noindex")));
    EXPECT_EQ(m_db->GetMetaTag(page, QStringLiteral("robots")), QStringLiteral("noindex"));
    // Empty text is stored as a value. The row is neither deleted nor added a second time, so the
    // count stays 1.
    EXPECT_TRUE(m_db->UpdateMetaTagByType(page, QStringLiteral("robots"), QString()));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM meta WHERE name='robots'")).toInt(), 1);
}

TEST_F(PageEditsTest, TitleGoesIntoBothColumnsUnchanged)
{
    const qint64 page = addPage(QStringLiteral("a.html"), QStringLiteral("old"));
    m_db->SetTitleForUrl(page, QStringLiteral(" Tom's page "));
    // Unlike the saved caption of a meta tag, the saved title keeps its outer spaces.
    EXPECT_EQ(value(QStringLiteral("SELECT title||'|'||old_title FROM ourWebsite WHERE urlid=?"), {page}).toString(),
              QStringLiteral(" Tom's page | Tom's page "));
}

TEST_F(PageEditsTest, ImageAltsMatchRowsOfTheSameNameInOrder)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const qint64 otherPage = addPage(QStringLiteral("b.html"));
    m_db->SetallImagestoUnchecked(page);
    m_db->InsertImageTag(page, QStringLiteral("logo.png"), QStringLiteral("x"), 1);
    m_db->InsertImageTag(page, QStringLiteral("logo.png"), QStringLiteral("y"), 2);
    m_db->InsertImageTag(page, QStringLiteral("photo.jpg"), QStringLiteral("keep me"), 3);
    m_db->InsertImageTag(otherPage, QStringLiteral("logo.png"), QStringLiteral("other"), 1);

    // The lists are read in pairs. The first "logo.png" takes the first row of that name and the
    // second takes the next one, with checked set to 1 on a used row. "missing.gif" has no row and
    // is dropped, and the photo keeps its alt with checked at 0.
    m_db->SetImagesAndAlts(page, {QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("none")},
                           {QStringLiteral("logo.png"), QStringLiteral("logo.png"), QStringLiteral("missing.gif")});
    EXPECT_EQ(column(QStringLiteral("SELECT alt||'|'||IFNULL(old_alt,'-')||'|'||checked FROM images WHERE urlid=? ORDER BY id"),
                     {page}),
              (QStringList{"first|first|1", "second|second|1", "keep me|-|0"}));
    EXPECT_EQ(value(QStringLiteral("SELECT alt FROM images WHERE urlid=?"), {otherPage}).toString(), QStringLiteral("other"));

    // Empty lists still reset checked to 0 for the page, but the alts stay.
    m_db->SetImagesAndAlts(page, {}, {});
    EXPECT_EQ(column(QStringLiteral("SELECT alt||checked FROM images WHERE urlid=? ORDER BY id"), {page}),
              (QStringList{"first0", "second0", "keep me0"}));
}

TEST_F(PageEditsTest, HeadingAndLinkEditsTouchOnlyRowsOfTheirPage)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const qint64 otherPage = addPage(QStringLiteral("b.html"));
    m_db->InsertHeaderTag(page, QStringLiteral("h1"), QStringLiteral("Mine"), 1);
    m_db->InsertHeaderTag(otherPage, QStringLiteral("h1"), QStringLiteral("Theirs"), 1);
    m_db->InsertAnchorForURL(page, QStringLiteral("x.html"), QStringLiteral("mine"), QString(), false, 1);
    m_db->InsertAnchorForURL(otherPage, QStringLiteral("y.html"), QStringLiteral("theirs"), QString(), false, 1);
    // Headings and links are edited by row id, so the ids of both pages are fetched to mix them
    // below.
    const QVariant myHeading = value(QStringLiteral("SELECT id FROM headers WHERE urlid=?"), {page});
    const QVariant theirHeading = value(QStringLiteral("SELECT id FROM headers WHERE urlid=?"), {otherPage});
    const QVariant myLink = value(QStringLiteral("SELECT id FROM anchors WHERE urlid=?"), {page});
    const QVariant theirLink = value(QStringLiteral("SELECT id FROM anchors WHERE urlid=?"), {otherPage});

    // A stale id that now belongs to another page is passed over.
    m_db->SetHeaders(page, {theirHeading, myHeading}, {QStringLiteral("Hijacked"), QStringLiteral("It's new")});
    EXPECT_EQ(column(QStringLiteral("SELECT caption||'|'||IFNULL(old_caption,'-') FROM headers ORDER BY urlid")),
              (QStringList{"It's new|It's new", "Theirs|-"}));
    // The ids, anchors and titles belong together by position, and the foreign entry is skipped
    // here as well.
    m_db->SetLinks(page, {theirLink, myLink}, {QStringLiteral("hijacked"), QStringLiteral("new anchor")},
                   {QStringLiteral("t1"), QStringLiteral("new title")});
    EXPECT_EQ(column(QStringLiteral("SELECT anchor||'|'||title FROM anchors ORDER BY urlid")),
              (QStringList{"new anchor|new title", "theirs|"}));
    // An id of another page matches no row, which is not an SQL error.
    EXPECT_EQ(m_db->LastErrorCode(), 0);
}

TEST_F(PageEditsTest, RemoveAllURLsLeavesTheTagRows)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    m_db->InsertMetaTag(page, QStringLiteral("keywords"), QString());
    m_db->InsertHeaderTag(page, QStringLiteral("h1"), QStringLiteral("A"), 1);
    // This empties ourWebsite alone. Rows in meta and headers keep the ids of pages that no longer
    // exist, unlike after ourWebsiteRemoveAllWebsiteDetails, which takes the tag rows along.
    EXPECT_TRUE(m_db->RemoveAllURLs());
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ourWebsite")).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM meta")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM headers")).toInt(), 1);
}

} // namespace

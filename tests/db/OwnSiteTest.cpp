/*
 * Checks what a project keeps about the user's own site: the site options, the page rows, the
 * saved tag values beside the current ones, and the removal of pages. The tests create real files
 * below the site folder and rows through m_db, because several methods look at both. Results are
 * read back by SQL, or through committedValue where it matters that they have reached the project
 * file. Saved values live in the old_ columns, and the keep marks drive a cycle of marking,
 * writing again and sweeping. Triggers that raise ABORT make a step fail midway to show what is
 * undone.
 */
#include "ProjectFixture.h"

#include <platform/codec.h>

#include <QBuffer>
#include <QImage>

namespace {

using SiteOptionsTest = ProjectFixture;

TEST_F(SiteOptionsTest, SiteFolderIsKeptInMemoryUntilTheOptionsAreWritten)
{
    const QString saved = m_db->GetOption(QStringLiteral("siteDir"));
    EXPECT_EQ(m_db->GetWebsiteFolder(), siteFolder());
    // The option is Base64 text. Decoded, it holds the full path of the folder, a line feed and
    // then "site".
    EXPECT_EQ(QString::fromUtf8(platform::DecodeBase64(saved)), path(QStringLiteral("site")) + QStringLiteral("\nsite"));

    // A folder that does not exist leaves the stored one.
    m_db->SetWebsiteFolder(platform::FolderItem(path(QStringLiteral("missing"))));
    EXPECT_EQ(m_db->GetOption(QStringLiteral("siteDir")), saved);
    // A null folder item is passed over in the same way as a missing folder.
    m_db->SetWebsiteFolder(platform::FolderItem());
    EXPECT_EQ(m_db->GetOption(QStringLiteral("siteDir")), saved);
    // The option is readable through m_db, yet the file has no row for it until the options are
    // written.
    EXPECT_FALSE(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT keyvalue FROM options WHERE key='siteDir'"))
                     .isValid());

    // The first object has to be gone before the same file is opened again. Its destruction also
    // writes the options, which is how the second object can find the folder.
    m_db.reset();
    DBAnalyze reopened;
    reopened.NewDB(platform::FolderItem(path(QStringLiteral("project.orvp"))));
    EXPECT_EQ(reopened.GetWebsiteFolder(), siteFolder());

    // A new project has no siteDir option, and its folder is null.
    DBAnalyze empty;
    empty.NewDB(QStringLiteral("empty.orvp"), folder());
    EXPECT_TRUE(empty.GetWebsiteFolder().isNull());
}

TEST_F(SiteOptionsTest, DomainHeadFooterAndFaviconAreWrittenAtOnce)
{
    struct Row
    {
        const char *given;
        const char *stored;
    };
    const Row rows[] = {
        {"https://WWW.Example.com/path/page.html", "Example.com"},
        {"shop.example.org", "shop.example.org"},
        {"", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.given);
        m_db->SetDomainName(QString::fromLatin1(row.given));
        EXPECT_EQ(m_db->GetDomainName(), QString::fromLatin1(row.stored));
        // No WriteOptionsToDB() comes before this read, so the setter itself must have committed
        // the value.
        EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT keyvalue FROM options WHERE key='domain'"))
                      .toString(),
                  QString::fromLatin1(row.stored));
    }

    // The single quotes would end an SQL string early if the text were pasted into the statement
    // unescaped.
    m_db->SetSiteHeaderContent(QStringLiteral("<script>'x'</script>"));
    m_db->SetSiteFooterContent(QStringLiteral("<p>foot</p>"));
    EXPECT_EQ(m_db->GetSiteHeaderContent(), QStringLiteral("<script>'x'</script>"));
    EXPECT_EQ(m_db->GetSiteFooterContent(), QStringLiteral("<p>foot</p>"));
    m_db->SetSiteHeaderContent(QString());
    EXPECT_EQ(m_db->GetSiteHeaderContent(), QString());
    // Clearing the head content must leave the footer, which is an option of its own.
    EXPECT_FALSE(m_db->GetOption(QStringLiteral("SiteFooterContent")).isEmpty());

    EXPECT_TRUE(m_db->GetFaviconData().isNull());
    QImage icon(16, 24, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    // QImage::save needs a device that is already open for writing.
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(icon.save(&buffer, "PNG"));
    m_db->SaveFaviconData(png);
    EXPECT_EQ(m_db->GetFaviconData().size(), QSize(16, 24));
    // Bytes that cannot be decoded replace the earlier icon, and reading them gives a null image
    // instead of the old picture.
    m_db->SaveFaviconData("not a picture");
    EXPECT_TRUE(m_db->GetFaviconData().isNull());
}

TEST_F(SiteOptionsTest, RelativePathsAreMadeForEveryMatchingRowInOneCommit)
{
    // The URL of the site folder is what gets cut from the stored addresses. Row 3 has it in
    // capitals and still becomes "b/c.html", so the prefix is matched without regard to letter
    // case while the rest keeps its own. Rows 1 and 4 do not start with it and stay as they are.
    const QString prefix = siteFolder().URLPath();
    m_db->SQLExecute(QStringLiteral("INSERT INTO ourWebsite (urlid,url) VALUES(1,'already/relative.html'),(2,?),(3,?),"
                                    "(4,'file:///elsewhere/x.html')"),
                     {prefix + QStringLiteral("a.html"), prefix.toUpper() + QStringLiteral("b/c.html")});
    m_db->CommitDB();
    EXPECT_TRUE(m_db->ConvertToRelativePaths());
    EXPECT_EQ(column(QStringLiteral("SELECT url FROM ourWebsite ORDER BY urlid")),
              (QStringList{"already/relative.html", "a.html", "b/c.html", "file:///elsewhere/x.html"}));
    // This read goes to the project file, so the conversion has committed its changes without a
    // further CommitDB().
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT url FROM ourWebsite WHERE urlid=3")).toString(),
              QStringLiteral("b/c.html"));

    // Having no rows to convert counts as success.
    m_db->SQLExecute(QStringLiteral("DELETE FROM ourWebsite"));
    EXPECT_TRUE(m_db->ConvertToRelativePaths());
}

TEST_F(SiteOptionsTest, RelativePathsNeedTheSiteFolderAndUndoAFailure)
{
    const QString prefix = siteFolder().URLPath();
    m_db->SQLExecute(QStringLiteral("INSERT INTO ourWebsite (urlid,url) VALUES(1,?),(2,?)"),
                     {prefix + QStringLiteral("a.html"), prefix + QStringLiteral("b.html")});
    // Committing the rows first keeps them out of the transaction that the failing conversion
    // rolls back. Otherwise the rollback could take the inserted rows along.
    m_db->CommitDB();
    // A row that cannot be written undoes the rows before it.
    m_db->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON ourWebsite WHEN OLD.urlid=2 "
                                    "BEGIN SELECT RAISE(ABORT,'refused'); END"));
    m_db->setInHibitMsgBox(true);
    EXPECT_FALSE(m_db->ConvertToRelativePaths());
    EXPECT_NE(m_db->LastErrorCode(), 0);
    EXPECT_EQ(column(QStringLiteral("SELECT url FROM ourWebsite ORDER BY urlid")),
              (QStringList{prefix + QStringLiteral("a.html"), prefix + QStringLiteral("b.html")}));

    m_db->SQLExecute(QStringLiteral("DROP TRIGGER refuse"));
    // Without the folder on disk the conversion is refused, and the addresses stay whole.
    ASSERT_TRUE(QDir(path(QStringLiteral("site"))).removeRecursively());
    EXPECT_FALSE(m_db->ConvertToRelativePaths());
    EXPECT_EQ(column(QStringLiteral("SELECT url FROM ourWebsite WHERE urlid=1")), QStringList{prefix + QStringLiteral("a.html")});
}

using OwnSitePagesTest = ProjectFixture;

TEST_F(OwnSitePagesTest, APageFileIsAddedOnceUnderItsRelativePath)
{
    const QString file = path(QStringLiteral("site/what%3Fnot.html"));
    writeTextFile(QStringLiteral("site/what%3Fnot.html"), "<html></html>");
    platform::Date stored(1999, 1, 1);
    const qint64 id = m_db->ourSiteAddURL(platform::FolderItem(file), platform::Date(2024, 3, 4, 5, 6, 7), true, stored);
    ASSERT_GT(id, 0);
    // For a page that is new, the date passed by reference keeps the caller's value.
    EXPECT_EQ(stored, platform::Date(1999, 1, 1));
    // The file name's "%" is escaped in its URL path; "%3F" there is turned back into "?".
    EXPECT_EQ(value(QStringLiteral("SELECT url||'|'||dateChecked||'|'||isLocal FROM ourWebsite WHERE urlid=?"), {id}).toString(),
              QStringLiteral("what%253Fnot.html|2024-03-04 05:06:07|1"));

    const QString unsafe = path(QStringLiteral("site/it's?.html"));
    writeTextFile(QStringLiteral("site/it's?.html"), "x");
    const qint64 second = m_db->ourSiteAddURL(platform::FolderItem(unsafe), platform::Date(), false, stored);
    // Here the "?" of the file name is escaped to "%3F" and then turned back, and the apostrophe
    // passes through the SQL unharmed.
    EXPECT_EQ(value(QStringLiteral("SELECT url FROM ourWebsite WHERE urlid=?"), {second}).toString(), QStringLiteral("it's?.html"));

    // Found again: same id, row unchanged, stored file date handed back.
    m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET fileModified='2020-02-02 02:02:02' WHERE urlid=?"), {second});
    EXPECT_EQ(m_db->ourSiteAddURL(platform::FolderItem(unsafe), platform::Date(), true, stored), second);
    EXPECT_EQ(stored, platform::Date(2020, 2, 2, 2, 2, 2));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ourWebsite")).toInt(), 2);

    EXPECT_EQ(m_db->GetPathForURLid(second), full(QStringLiteral("it's?.html")));
    // An unknown id gives an empty path, not the path of the site folder.
    EXPECT_EQ(m_db->GetPathForURLid(second + 10), QString());
    EXPECT_EQ(m_db->GetAllSiteFiles().size(), 2);
    EXPECT_EQ(m_db->GetBodyContent(second), QString());
    m_db->SetfileModifiedDateforURLid(second, platform::Date(2021, 1, 1, 1, 1, 1));
    EXPECT_EQ(value(QStringLiteral("SELECT fileModified FROM ourWebsite WHERE urlid=?"), {second}).toString(),
              QStringLiteral("2021-01-01 01:01:01"));
}

// A page counts when it is flagged as modified outside and also has a saved title, meta caption or
// image alt. A flag alone or a saved value alone is not enough.
TEST_F(OwnSitePagesTest, PagesChangedOutsideCountWhenAnySavedValueExists)
{
    const qint64 titled = addPage(QStringLiteral("titled.html"));
    const qint64 metaOnly = addPage(QStringLiteral("meta.html"));
    const qint64 altOnly = addPage(QStringLiteral("alt.html"));
    const qint64 nothingSaved = addPage(QStringLiteral("plain.html"));
    const qint64 notFlagged = addPage(QStringLiteral("quiet.html"));
    m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET modifiedOutside=1 WHERE urlid!=?"), {notFlagged});
    EXPECT_FALSE(m_db->ourWebsiteHasOutSideModifiedFiles());

    m_db->SetTitleForUrl(titled, QStringLiteral("T"));
    // The first call finds no description row and inserts one without a saved caption. The second
    // call updates that row and so fills old_caption, which is why it is needed here.
    m_db->UpdateMetaTagByType(metaOnly, QStringLiteral("description"), QStringLiteral("x"));
    m_db->UpdateMetaTagByType(metaOnly, QStringLiteral("description"), QStringLiteral("saved"));
    // SetImagesAndAlts changes existing rows and adds none, so the image has to be inserted first.
    m_db->InsertImageTag(altOnly, QStringLiteral("a.png"), QString(), 1);
    m_db->SetImagesAndAlts(altOnly, {QStringLiteral("alt")}, {QStringLiteral("a.png")});
    m_db->SetTitleForUrl(notFlagged, QStringLiteral("Q"));
    // An inserted tag has a current caption but no saved one, so this flagged page stays out of
    // the result.
    m_db->InsertMetaTag(nothingSaved, QStringLiteral("keywords"), QStringLiteral("current only"));

    EXPECT_TRUE(m_db->ourWebsiteHasOutSideModifiedFiles());
    // The lists start with one entry each to show that results are appended. That shifts the three
    // pages to positions 1 to 3, and altOnly is found at paths.at(3).
    QList<qint64> ids{-1};
    QStringList paths{QStringLiteral("before")};
    m_db->ourWebsiteGetFilesModifiedOutsideofOrvanta(ids, paths);
    EXPECT_EQ(ids, (QList<qint64>{-1, titled, metaOnly, altOnly}));
    EXPECT_EQ(paths.at(3), full(QStringLiteral("alt.html")));

    // Contrary to what the name suggests, this call clears the flag: modifiedOutside goes from 1
    // to 0.
    m_db->ourWebsiteSetModifiedOutsideOfOrvanta(titled);
    EXPECT_EQ(value(QStringLiteral("SELECT modifiedOutside FROM ourWebsite WHERE urlid=?"), {titled}).toInt(), 0);
    EXPECT_TRUE(m_db->SetAllModifiedToNotModified());
    EXPECT_FALSE(m_db->ourWebsiteHasOutSideModifiedFiles());
}

using SavedTagsTest = ProjectFixture;

// The pages are added with the image page first, yet it is listed last. Pages with a saved title
// lead, then the saved heading, then the saved alt. The page with both a title and a description
// appears once, at its first place.
TEST_F(SavedTagsTest, PagesWithSavedValuesAreListedOnceTitlesFirst)
{
    const qint64 altOnly = addPage(QStringLiteral("alt.html"));
    const qint64 both = addPage(QStringLiteral("both.html"));
    const qint64 heading = addPage(QStringLiteral("heading.html"));
    addPage(QStringLiteral("none.html"));
    m_db->InsertImageTag(altOnly, QStringLiteral("a.png"), QString(), 1);
    m_db->SetImagesAndAlts(altOnly, {QStringLiteral("alt")}, {QStringLiteral("a.png")});
    m_db->UpdateMetaTagByType(both, QStringLiteral("description"), QStringLiteral("d"));
    m_db->UpdateMetaTagByType(both, QStringLiteral("description"), QStringLiteral("d"));
    m_db->SetTitleForUrl(both, QStringLiteral("T"));
    m_db->InsertHeaderTag(heading, QStringLiteral("h1"), QStringLiteral("H"), 1);
    // SetHeaders addresses rows by id. The query needs no condition because headers holds a single
    // row at this point.
    m_db->SetHeaders(heading, {value(QStringLiteral("SELECT id FROM headers"))}, {QStringLiteral("H2")});

    QList<qint64> ids;
    QStringList paths;
    m_db->GetFilesWithStoredTags(ids, paths);
    EXPECT_EQ(ids, (QList<qint64>{both, heading, altOnly}));
    EXPECT_EQ(paths, (QStringList{full(QStringLiteral("both.html")), full(QStringLiteral("heading.html")),
                                  full(QStringLiteral("alt.html"))}));

    // Without the site folder no full path can be built, and the stored relative path is returned.
    // Only paths is cleared beforehand, so its first entry belongs to the new call.
    ASSERT_TRUE(QDir(path(QStringLiteral("site"))).removeRecursively());
    paths.clear();
    m_db->GetFilesWithStoredTags(ids, paths);
    EXPECT_EQ(paths.first(), QStringLiteral("both.html"));
}

TEST_F(SavedTagsTest, SavedValuesOverwriteDifferingCurrentValues)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    // The doubled quote is SQL's way to write one apostrophe, so the saved title is "It's saved".
    m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET title='Current', old_title='It''s saved' WHERE urlid=?"), {page});
    // The three rows are the cases of the comparison: equal values stay, an empty saved value does
    // not wipe "kept", and "lower" becomes "LOWER" because a difference in letter case counts.
    m_db->SQLExecute(QStringLiteral("INSERT INTO meta (urlid,name,caption,old_caption) VALUES(?1,'description','same','same'),"
                                    "(?1,'keywords','kept',''),(?1,'robots','lower','LOWER')"),
                     {page});
    // A NULL saved caption means that nothing was saved, so the second heading keeps "now".
    m_db->SQLExecute(QStringLiteral("INSERT INTO headers (urlid,caption,old_caption) VALUES(?1,'now','before'),(?1,'now',NULL)"),
                     {page});
    m_db->SQLExecute(QStringLiteral("INSERT INTO images (urlid,alt,old_alt) VALUES(?1,'now','before')"), {page});

    EXPECT_TRUE(m_db->UpdateUrlWithSavedTags(page));
    EXPECT_EQ(m_db->GetTitleForURL(page), QStringLiteral("It's saved"));
    EXPECT_EQ(column(QStringLiteral("SELECT caption FROM meta ORDER BY id")), (QStringList{"same", "kept", "LOWER"}));
    EXPECT_EQ(column(QStringLiteral("SELECT caption FROM headers ORDER BY id")), (QStringList{"before", "now"}));
    EXPECT_EQ(column(QStringLiteral("SELECT alt FROM images")), QStringList{"before"});
}

// Rows are first marked, then the tags still found are written again, and the sweep removes what
// is still marked. Sweeping before the new tags are written would lose the marked rows without
// replacements.
TEST_F(SavedTagsTest, SweepsRemoveOnlyTheUnkeptRowsOfTheirPage)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const qint64 otherPage = addPage(QStringLiteral("b.html"));
    for (qint64 id : {page, otherPage}) {
        m_db->InsertHeaderTag(id, QStringLiteral("h1"), QStringLiteral("old"), 1);
        m_db->InsertImageTag(id, QStringLiteral("old.png"), QString(), 1);
    }
    // In SQL a comparison with NULL is neither true nor false, so a row with an unset keep is
    // easily missed by a condition on that column. The mark has to reach it too.
    m_db->SQLExecute(QStringLiteral("INSERT INTO headers (urlid,caption,keep) VALUES(?,'older than the mark',NULL)"), {page});
    ASSERT_TRUE(m_db->MarkAllTagsToDelete());
    // UNION drops duplicates, so a single result row shows that both tables hold one and the same
    // mark, whether keep was set or NULL before.
    EXPECT_EQ(column(QStringLiteral("SELECT DISTINCT keep FROM headers UNION SELECT DISTINCT keep FROM images")), QStringList{""});

    m_db->SetallHeaderstoUnchecked(page);
    m_db->InsertHeaderTag(page, QStringLiteral("h1"), QStringLiteral("new"), 1);
    ASSERT_TRUE(m_db->RemoveAllDeletedHeaderTags(page));
    ASSERT_TRUE(m_db->SetallImagestoUnchecked(page));
    m_db->InsertImageTag(page, QStringLiteral("old.png"), QStringLiteral("again"), 1);
    ASSERT_TRUE(m_db->RemoveAllDeletedImageTags(page));

    EXPECT_EQ(column(QStringLiteral("SELECT caption FROM headers WHERE urlid=?"), {page}), QStringList{"new"});
    EXPECT_EQ(column(QStringLiteral("SELECT alt FROM images WHERE urlid=?"), {page}), QStringList{"again"});
    // The rows of the other page carry the mark as well, but each sweep is limited to the page id
    // it is given.
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM headers WHERE urlid=?"), {otherPage}).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM images WHERE urlid=?"), {otherPage}).toInt(), 1);
}

TEST_F(SavedTagsTest, APageMarkTouchesOnlyThatPage)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const qint64 otherPage = addPage(QStringLiteral("b.html"));
    for (qint64 id : {page, otherPage}) {
        m_db->InsertHeaderTag(id, QStringLiteral("h1"), QStringLiteral("old"), 1);
        m_db->InsertImageTag(id, QStringLiteral("old.png"), QString(), 1);
    }
    ASSERT_TRUE(m_db->MarkPageTagsToDelete(page));
    ASSERT_TRUE(m_db->RemoveAllDeletedHeaderTags(page));
    ASSERT_TRUE(m_db->RemoveAllDeletedImageTags(page));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM headers WHERE urlid=?"), {page}).toInt(), 0);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM images WHERE urlid=?"), {page}).toInt(), 0);
    // The other page still has the keep value 1 that its heading and its image got on insertion.
    EXPECT_EQ(column(QStringLiteral("SELECT keep FROM headers WHERE urlid=?1 UNION ALL SELECT keep FROM images WHERE urlid=?1"),
                     {otherPage}),
              (QStringList{"1", "1"}));
}

TEST_F(SavedTagsTest, AFailedHeadingMarkLeavesTheImages)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    m_db->InsertImageTag(page, QStringLiteral("a.png"), QString(), 1);
    // The trigger refuses updates, not inserts, so the heading below can still be added. That
    // heading is needed: an SQLite trigger fires per changed row and would stay silent on an empty
    // table.
    m_db->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON headers BEGIN SELECT RAISE(ABORT,'no'); END"));
    m_db->InsertHeaderTag(page, QStringLiteral("h1"), QStringLiteral("a"), 1);
    m_db->setInHibitMsgBox(true);
    EXPECT_FALSE(m_db->MarkAllTagsToDelete());
    EXPECT_FALSE(m_db->MarkPageTagsToDelete(page));
    // The image still has keep = 1 after both calls, so a failure on the headings leaves no
    // half-marked state behind.
    EXPECT_EQ(value(QStringLiteral("SELECT keep FROM images")).toInt(), 1);
}

TEST_F(SavedTagsTest, SupersededReadsAndRemovalsKeepToTheirPage)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const qint64 otherPage = addPage(QStringLiteral("b.html"));
    // Pages alone are not saved content; one filled old_title on any page is enough to change the
    // answer.
    EXPECT_FALSE(m_db->DEP_HasSavedContent());
    m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET old_title='saved' WHERE urlid=?"), {otherPage});
    EXPECT_TRUE(m_db->DEP_HasSavedContent());

    for (qint64 id : {page, otherPage}) {
        m_db->SQLExecute(QStringLiteral("INSERT INTO headers (urlid,headerLevel,caption,old_caption) VALUES(?,'h2','now','before')"),
                         {id});
        m_db->InsertImageTag(id, QStringLiteral("a.png"), QString(), 1);
    }
    const QList<cHeaderData> headers = m_db->DEP_GetOldHeaderContent(page);
    ASSERT_EQ(headers.size(), 1);
    EXPECT_EQ(headers[0].level, QStringLiteral("h2"));
    EXPECT_EQ(headers[0].content, QStringLiteral("now"));
    EXPECT_EQ(headers[0].oldcontent, QStringLiteral("before"));

    EXPECT_TRUE(m_db->DEP_RemoveAllHeadersForPage(page));
    EXPECT_TRUE(m_db->DEP_RemoveAllImagesForPage(page));
    // UNION ALL keeps duplicates. The id of the other page therefore appears twice, once for its
    // heading and once for its image.
    EXPECT_EQ(column(QStringLiteral("SELECT urlid FROM headers UNION ALL SELECT urlid FROM images")),
              (QStringList{QString::number(otherPage), QString::number(otherPage)}));
}

// Supplies pages that own exactly one row in each of seven tables, so one number tells their
// state: rowsOf() gives 7 for an intact page, 0 for a removed one, and anything between for a
// partial removal.
class DeletedPagesTest : public ProjectFixture
{
protected:
    // Adds the page and then one row to each of the six tag and content tables. A table added here
    // must also be listed in rowsOf(), or the expected totals no longer fit.
    qint64 pageWithRows(const QString &name)
    {
        const qint64 id = addPage(name);
        m_db->InsertMetaTag(id, QStringLiteral("keywords"), QStringLiteral("k"));
        m_db->InsertHeaderTag(id, QStringLiteral("h1"), QStringLiteral("h"), 1);
        m_db->InsertImageTag(id, QStringLiteral("i.png"), QString(), 1);
        m_db->InsertAnchorForURL(id, QStringLiteral("x.html"), QString(), QString(), false, 1);
        m_db->InsertBodyContent(id, QStringLiteral("body"));
        m_db->InsertStyledText(id, QStringLiteral("bold"));
        return id;
    }
    int rowsOf(qint64 id)
    {
        int rows = 0;
        // A table name cannot be bound as an SQL parameter, so it is put into the text, while the
        // id is bound.
        for (const char *table : {"ourWebsite", "meta", "headers", "images", "anchors", "body", "bold"})
            rows += value(QStringLiteral("SELECT count(*) FROM %1 WHERE urlid=?").arg(QLatin1String(table)), {id}).toInt();
        return rows;
    }
};

TEST_F(DeletedPagesTest, AnEqualCountOfOtherPagesStillRemovesTheGoneOne)
{
    const qint64 kept = pageWithRows(QStringLiteral("kept.html"));
    const qint64 gone = pageWithRows(QStringLiteral("gone;x.html"));
    const qint64 semicolon = pageWithRows(QStringLiteral("semi;colon.html"));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("site/gone;x.html"))));
    // The stored address now has the semicolon escaped while the file on disk has it plain. The
    // page must still be recognized as present.
    m_db->SQLExecute(QStringLiteral("UPDATE ourWebsite SET url='semi%3Bcolon.html' WHERE urlid=?"), {semicolon});

    // The ids given are the pages met by the load: as many as stored, but not the same.
    m_db->RemoveDeletedWebsites({kept, semicolon, 12345});
    EXPECT_EQ(rowsOf(gone), 0);
    EXPECT_EQ(rowsOf(kept), 7);
    EXPECT_EQ(rowsOf(semicolon), 7);
}

TEST_F(DeletedPagesTest, TheSameIdsOrAMissingSiteFolderRemoveNothing)
{
    const qint64 a = pageWithRows(QStringLiteral("a.html"));
    const qint64 b = pageWithRows(QStringLiteral("b.html"));
    ASSERT_TRUE(QFile::remove(path(QStringLiteral("site/a.html"))));
    // The ids match the stored ones apart from their order, so nothing is removed, even though the
    // file of a.html is gone.
    m_db->RemoveDeletedWebsites({b, a});
    EXPECT_EQ(rowsOf(a), 7);

    ASSERT_TRUE(QDir(path(QStringLiteral("site"))).removeRecursively());
    // This time the id of a is missing from the list, but so is the whole site folder. A site that
    // cannot be reached must not look like one whose pages were deleted, so all 7 + 7 = 14 rows
    // stay.
    m_db->RemoveDeletedWebsites({b});
    EXPECT_EQ(rowsOf(a) + rowsOf(b), 14);
}

TEST_F(DeletedPagesTest, APageIsRemovedWithAllItsRowsOrNotAtAll)
{
    const qint64 page = pageWithRows(QStringLiteral("a.html"));
    const qint64 other = pageWithRows(QStringLiteral("b.html"));
    // Keyword rows are not part of a page's details here: rowsOf() does not count them, and this
    // one must outlive its page.
    m_db->SQLExecute(QStringLiteral("INSERT INTO keywords (urlid,keyword) VALUES(?,'stays')"), {page});
    // Refusing the delete on meta breaks the removal partway. Rows already deleted from other
    // tables have to come back, which the count of 7 below confirms.
    m_db->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON meta BEGIN SELECT RAISE(ABORT,'no'); END"));
    m_db->setInHibitMsgBox(true);
    EXPECT_FALSE(m_db->ourWebsiteRemoveAllWebsiteDetails(page));
    EXPECT_NE(m_db->LastErrorCode(), 0);
    EXPECT_EQ(rowsOf(page), 7);

    m_db->SQLExecute(QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_TRUE(m_db->ourWebsiteRemoveAllWebsiteDetails(page));
    EXPECT_EQ(rowsOf(page), 0);
    EXPECT_EQ(rowsOf(other), 7);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM keywords")).toInt(), 1);
    EXPECT_TRUE(m_db->RemoveAllMetaTagsForID(other));
    // Removing the meta tags alone takes one of the seven rows and leaves 6.
    EXPECT_EQ(rowsOf(other), 6);
}

} // namespace

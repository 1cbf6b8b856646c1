// Storing the panes' edits and writing them into the page files, compared with golden files.
#include "LocalFixture.h"

namespace {

// Serves the round trip of an edit: load a page, take a snapshot of its panes, change a copy,
// store it with UpdateDatabaseforURL and have UpdateFile write the page. Storing has to come
// first, because UpdateFile is given no edits, just the file and the page's id.
class WriteBack : public LocalFixture
{
protected:
    // Copies a fixture page into the site, opens and loads the project; answers the page's id.
    qint64 loadFixture(const QString &name)
    {
        // The page must lie in the site folder before the project is opened and loaded, since the
        // load is what gives it the id asked for below.
        writeFile(name, readFile(QStringLiteral(ORVANTA_FIXTURES "/local/") + name));
        makeProject(siteFolder());
        // EXPECT and not ASSERT, because a fatal assertion needs a function that returns void;
        // after a failed load the test runs on with whatever id it gets.
        EXPECT_TRUE(openAndLoad());
        return pageId(name);
    }

    // The panes as the window's loader fills them from the database.
    PageEdits panesOf(qint64 id)
    {
        DBAnalyze &db = *project.Database();
        PageEdits edits;
        edits.title = db.GetTitleForURL(id);
        edits.description = db.GetDescriptionForURL(id);
        // Skipping empty parts makes a page without keywords an empty list and not a list with one
        // empty keyword.
        edits.keywords = db.GetKeywordsForURL(id).split(u',', Qt::SkipEmptyParts);
        QList<qint64> headingIds;
        QStringList levels;
        // Texts and ids come from the same call, so that position i in both lists means the same
        // heading; the levels are fetched but not used.
        edits.headingTexts = db.GetHeadersForURL(id, headingIds, levels);
        for (qint64 h : headingIds)
            edits.headingIds << h;
        edits.imageNames = db.GetImagesAndAltsForURL(id, edits.imageAlts);
        // Each link adds one item to all three lists, which keeps anchor, id and title of a link
        // at the same position.
        for (const LinkItem &link : db.GetLinksForURL(id)) {
            edits.linkAnchors << link.GetAnchor();
            edits.linkIds << link.GetID();
            edits.linkTitles << link.GetTitle();
        }
        // The options as the boxes read them (the language row is any row past the prompt).
        const QString revisit = db.GetMetaTag(id, QStringLiteral("revisit-after"));
        edits.revisitChecked = !revisit.isEmpty();
        // The first word is the number of days: "7 days" gives "7".
        edits.revisitDays = revisit.section(u' ', 0, 0);
        const QString language = db.GetMetaTag(id, QStringLiteral("content-language"));
        edits.languageChecked = !language.isEmpty();
        edits.languageRow = language.isEmpty() ? 0 : 2;
        edits.languageTag = language.toUpper();
        const QString robots = db.GetMetaTag(id, QStringLiteral("robots"));
        // Both boxes are read from the absence of a word, so a page with no robots tag shows both
        // as checked, while "nofollow,index" clears just the first.
        edits.followLinks = !robots.contains(QStringLiteral("nofollow"));
        edits.index = !robots.contains(QStringLiteral("noindex"));
        return edits;
    }

    void expectGolden(const QString &page, const QString &golden)
    {
        // The comparison is byte for byte, so line ends and spacing count as well as the tags.
        const QByteArray actual = readFile(sitePath(page));
        const QByteArray expected = readFile(QStringLiteral(ORVANTA_FIXTURES "/local/") + golden);
        EXPECT_EQ(actual.toStdString(), expected.toStdString()) << golden.toStdString();
    }
};

TEST_F(WriteBack, EveryPaneGoesIntoThePage)
{
    const qint64 id = loadFixture(QStringLiteral("page.html"));
    // The untouched snapshot is passed along with the edited copy, so that storing can tell a
    // changed pane from one left as it was loaded.
    const PageEdits loaded = panesOf(id);
    PageEdits edits = loaded;
    // Title and description carry an ampersand, quotes and angle brackets, so the golden file also
    // settles how such characters appear in the page.
    edits.title = QStringLiteral("Garden Tools & \"Spades\"");
    edits.description = QStringLiteral("Spades, rakes <and> shears");
    edits.keywords = {QStringLiteral("spade"), QStringLiteral("garden tools")};
    edits.languageChecked = true;
    edits.languageRow = 5;
    edits.languageTag = QStringLiteral("DE");
    edits.revisitChecked = true;
    edits.revisitDays = QStringLiteral("7");
    edits.followLinks = false;
    edits.index = true;
    // One item is changed in each list; the neighbours must come through as they were. The indexes
    // rely on the fixture having at least two headings, links and images.
    edits.headingTexts[1] = QStringLiteral("Caring for Tools");
    edits.linkAnchors[0] = QStringLiteral("stainless spades");
    edits.linkTitles[1] = QStringLiteral("Leaf rakes");
    edits.imageAlts[1] = QStringLiteral("A leaf rake");
    ASSERT_TRUE(project.UpdateDatabaseforURL(id, edits, loaded));
    // The database keeps the title as typed, with a plain ampersand and quotes.
    EXPECT_EQ(committed("SELECT old_title FROM ourWebsite"), QStringList{"Garden Tools & \"Spades\""});
    // One value is built from two boxes: followLinks false gives nofollow, index true gives index.
    EXPECT_EQ(project.Database()->GetMetaTag(id, QStringLiteral("robots")), QStringLiteral("nofollow,index"));
    EXPECT_EQ(project.Database()->GetMetaTag(id, QStringLiteral("revisit-after")), QStringLiteral("7 days"));
    ASSERT_TRUE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("page.html"))), id));
    expectGolden(QStringLiteral("page.html"), QStringLiteral("page-all-panes.golden"));
    // The program's own write must not leave the page marked as changed from outside.
    EXPECT_EQ(rows(QStringLiteral("SELECT modifiedOutside FROM ourWebsite")), QStringList{"0"});
    // The stored body has to follow the file, so the new anchor text is found there after the
    // write.
    EXPECT_TRUE(project.Database()->GetBodyContent(id).contains(QStringLiteral("stainless spades")));
}

TEST_F(WriteBack, ClearedOptionsRemoveTheirTagsButTheLanguageStays)
{
    const qint64 id = loadFixture(QStringLiteral("page.html"));
    const PageEdits loaded = panesOf(id);
    PageEdits edits = loaded;
    edits.description.clear();
    edits.keywords.clear();
    edits.languageChecked = true; // checked, but the prompt row: stored empty
    edits.languageRow = 0;
    edits.revisitChecked = false;
    ASSERT_TRUE(project.UpdateDatabaseforURL(id, edits, loaded));
    // The row decides: at row 0 an empty value is stored, whatever languageTag still holds.
    EXPECT_EQ(project.Database()->GetMetaTag(id, QStringLiteral("content-language")), QString());
    // The boxes were left as they showed the page's missing robots tag: none is stored or written.
    EXPECT_EQ(project.Database()->GetMetaTag(id, QStringLiteral("robots")), QString());
    ASSERT_TRUE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("page.html"))), id));
    expectGolden(QStringLiteral("page.html"), QStringLiteral("page-cleared.golden"));
}

// Just the description changes, so any other difference from the fixture would come from the
// writing itself.
TEST_F(WriteBack, XhtmlPageGetsClosedMetaTags)
{
    const qint64 id = loadFixture(QStringLiteral("xhtml.html"));
    const PageEdits loaded = panesOf(id);
    PageEdits edits = loaded;
    edits.description = QStringLiteral("Strict pages");
    ASSERT_TRUE(project.UpdateDatabaseforURL(id, edits, loaded));
    ASSERT_TRUE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("xhtml.html"))), id));
    expectGolden(QStringLiteral("xhtml.html"), QStringLiteral("xhtml.golden"));
}

TEST_F(WriteBack, StoringFailsForNoPageAndWritingForAGoneFile)
{
    const qint64 id = loadFixture(QStringLiteral("page.html"));
    // Id 0 stands for no page, and storing reports failure even though the two snapshots are
    // equal.
    EXPECT_FALSE(project.UpdateDatabaseforURL(0, PageEdits{}, PageEdits{}));
    // The id is valid here and in the next check, so the refusal comes from the file: first one
    // that does not exist, then an empty FolderItem.
    EXPECT_FALSE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("gone.html"))), id));
    EXPECT_FALSE(project.UpdateFile(platform::FolderItem(), id));
}

TEST_F(WriteBack, APageOutsideTheSiteFolderIsNeverWritten)
{
    const qint64 id = loadFixture(QStringLiteral("page.html"));
    const QString outside = m_dir.filePath(QStringLiteral("outside.html"));
    QFile::copy(sitePath(QStringLiteral("page.html")), outside);
    // Without the link the alias check below would pass for a missing file and prove nothing,
    // hence ASSERT.
    ASSERT_TRUE(QFile::link(outside, sitePath(QStringLiteral("alias.html"))));
    const PageEdits loaded = panesOf(id);
    PageEdits edits = loaded;
    edits.title = QStringLiteral("Changed");
    // The new title is stored first, so that a write which did go through would change the bytes
    // compared at the end.
    ASSERT_TRUE(project.UpdateDatabaseforURL(id, edits, loaded));
    const QByteArray before = readFile(outside);
    // The same file is tried by its own path, through a link inside the site and through a path
    // that climbs out of it.
    EXPECT_FALSE(project.UpdateFile(platform::FolderItem(outside), id));
    EXPECT_FALSE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("alias.html"))), id));
    EXPECT_FALSE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("../outside.html"))), id));
    EXPECT_EQ(readFile(outside), before);
}

TEST_F(WriteBack, EmptyPageIsSavedEmptyAndRecorded)
{
    writeFile(QStringLiteral("empty.html"), "");
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    const qint64 id = pageId(QStringLiteral("empty.html"));
    // Nothing was edited or stored before this call; an empty file must count as a success and
    // gain no tags.
    EXPECT_TRUE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("empty.html"))), id));
    EXPECT_EQ(readFile(sitePath(QStringLiteral("empty.html"))), QByteArray());
}

} // namespace

#include "ProjectFixture.h"

#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/PreferenceKeys.h>

namespace {

using PageWritesTest = ProjectFixture;

TEST_F(PageWritesTest, MetaTagsAreFoundByLowerCaseNameAndKeepTheirSavedTwin)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const qint64 id = m_db->InsertMetaTag(page, QStringLiteral("Description"), QStringLiteral(" Fine shoes "));
    ASSERT_GT(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT name FROM meta WHERE id=?"), {id}).toString(), QStringLiteral("description"));
    EXPECT_EQ(value(QStringLiteral("SELECT caption FROM meta WHERE id=?"), {id}).toString(), QStringLiteral("Fine shoes"));

    m_db->SQLExecute(QStringLiteral("UPDATE meta SET old_caption='applied' WHERE id=?"), {id});
    EXPECT_EQ(m_db->InsertMetaTag(page, QStringLiteral("description"), QStringLiteral("Red shoes")), id);
    EXPECT_EQ(value(QStringLiteral("SELECT caption FROM meta WHERE id=?"), {id}).toString(), QStringLiteral("Red shoes"));
    EXPECT_EQ(value(QStringLiteral("SELECT old_caption FROM meta WHERE id=?"), {id}).toString(), QStringLiteral("applied"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM meta")).toInt(), 1);
}

TEST_F(PageWritesTest, MetaRowIdsAboveThirtyTwoBitsComeBackWhole)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const qint64 big = Q_INT64_C(5000000000);
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO meta (id,urlid,name,caption) VALUES(?,?,'robots','')"),
                                 {big, page}));
    EXPECT_EQ(m_db->InsertMetaTag(page, QStringLiteral("robots"), QStringLiteral("noindex")), big);
    EXPECT_EQ(m_db->InsertMetaTag(page, QStringLiteral("keywords"), QString()), big + 1);
}

TEST_F(PageWritesTest, TextsWithQuotesAndSQLAreStoredExactly)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const QString tricky = QStringLiteral("it's \"quoted\" ', 0, 0); DELETE FROM anchors; --");
    ASSERT_TRUE(m_db->InsertAnchorForURL(page, tricky, tricky, tricky, true, 12));
    ASSERT_TRUE(m_db->InsertAnchorForURL(page, QStringLiteral("title"), QStringLiteral("anchor"), QStringLiteral("link"),
                                         false, 40));
    ASSERT_GT(m_db->InsertMetaTag(page, QStringLiteral("description"), tricky), 0);
    ASSERT_TRUE(m_db->InsertBodyContent(page, tricky));

    const QList<LinkItem> links = m_db->GetLinksForURL(page);
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0].GetURL(), tricky);
    EXPECT_EQ(links[0].GetAnchor(), tricky);
    EXPECT_EQ(links[0].GetTitle(), tricky);
    // A text that names a column is a value, not the column.
    EXPECT_EQ(links[1].GetURL(), QStringLiteral("title"));
    EXPECT_EQ(links[1].GetTitle(), QStringLiteral("link"));
    EXPECT_EQ(value(QStringLiteral("SELECT noFollow FROM anchors WHERE position=12")).toInt(), 1);
    EXPECT_EQ(m_db->GetDescriptionForURL(page), tricky);
    EXPECT_EQ(m_db->GetBodyContent(page), tricky);
}

// The batched writer stores exactly the rows the one-by-one writer stores, for every batch split
// (counts around each power of two up to several full batches), in the same order and with the same
// row ids and keys.
TEST_F(PageWritesTest, BatchedLinkRowsEqualRowsWrittenOneByOne)
{
    const qint64 single = addPage(QStringLiteral("single.html"));
    const qint64 batched = addPage(QStringLiteral("batched.html"));
    const auto rowsOf = [&](qint64 page) {
        return column(QStringLiteral("SELECT quote(link)||'|'||quote(anchor)||'|'||quote(title)||'|'||quote(noFollow)"
                                     "||'|'||quote(position)||'|'||quote(linkKey) FROM anchors WHERE urlid=? ORDER BY id"),
                      {page});
    };
    for (const int count : {0, 1, 2, 3, 7, 15, 16, 31, 32, 33, 63, 64, 65, 100}) {
        SCOPED_TRACE(count);
        std::vector<DBAnalyze::AnchorRow> rows;
        for (int i = 0; i < count; ++i) {
            const QString link = i % 3 == 0 ? QStringLiteral("../Dir/Page%1.HTML").arg(i)
                                            : QStringLiteral("it's \"%1\"; --/x.html?q=%1").arg(i);
            rows.push_back({link, i % 4 == 0 ? QString() : QStringLiteral("Ünïcode %1").arg(i),
                            i % 5 == 0 ? QString() : QStringLiteral("title %1").arg(i), i % 2 == 1, i * 7});
        }
        ASSERT_TRUE(m_db->RemoveAllLinksForPage(single));
        ASSERT_TRUE(m_db->RemoveAllLinksForPage(batched));
        const qint64 firstSingle = value(QStringLiteral("SELECT IFNULL(MAX(id),0) FROM anchors")).toLongLong();
        for (const DBAnalyze::AnchorRow &row : rows)
            ASSERT_TRUE(m_db->InsertAnchorForURL(single, row.link, row.anchor, row.title, row.noFollow, row.position));
        const qint64 firstBatched = value(QStringLiteral("SELECT IFNULL(MAX(id),0) FROM anchors")).toLongLong();
        ASSERT_TRUE(m_db->InsertAnchorsForURL(batched, rows));
        EXPECT_EQ(rowsOf(batched), rowsOf(single));
        ASSERT_EQ(rowsOf(batched).size(), count);
        // Ids follow each other in the rows' order, as they do one by one.
        EXPECT_EQ(column(QStringLiteral("SELECT id-? FROM anchors WHERE urlid=? ORDER BY id"), {firstBatched, batched}),
                  column(QStringLiteral("SELECT id-? FROM anchors WHERE urlid=? ORDER BY id"), {firstSingle, single}));
    }
}

// The page is rebuilt from its stored text, so the text keeps its white space when first stored and
// when replaced alike.
TEST_F(PageWritesTest, BodyTextIsStoredAsReadWhenAddedAndWhenReplaced)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    ASSERT_TRUE(m_db->InsertBodyContent(page, QStringLiteral("  first  ")));
    EXPECT_EQ(m_db->GetBodyContent(page), QStringLiteral("  first  "));
    ASSERT_TRUE(m_db->InsertBodyContent(page, QStringLiteral("\r\n second\n")));
    EXPECT_EQ(m_db->GetBodyContent(page), QStringLiteral("\r\n second\n"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM body")).toInt(), 1);
}

TEST_F(PageWritesTest, ImagesOfOneNameMatchTheirRowsInPageOrder)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    ASSERT_TRUE(m_db->SetallImagestoUnchecked(page));
    ASSERT_TRUE(m_db->InsertImageTag(page, QStringLiteral("logo.png"), QStringLiteral("one"), 10));
    ASSERT_TRUE(m_db->InsertImageTag(page, QStringLiteral("logo.png"), QStringLiteral("two"), 20));
    const QStringList ids = column(QStringLiteral("SELECT id FROM images ORDER BY id"));
    ASSERT_EQ(ids.size(), 2);

    // The second pass updates both rows, in page order, and inserts none.
    m_db->SQLExecute(QStringLiteral("UPDATE images SET old_alt='saved'"));
    ASSERT_TRUE(m_db->SetallImagestoUnchecked(page));
    ASSERT_TRUE(m_db->InsertImageTag(page, QStringLiteral("logo.png"), QStringLiteral("uno"), 11));
    ASSERT_TRUE(m_db->InsertImageTag(page, QStringLiteral("logo.png"), QStringLiteral("dos"), 21));
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM images ORDER BY id")), ids);
    EXPECT_EQ(column(QStringLiteral("SELECT alt FROM images ORDER BY id")), (QStringList{"uno", "dos"}));
    EXPECT_EQ(column(QStringLiteral("SELECT sourceAlt||'/'||position||'/'||checked||'/'||keep||'/'||old_alt FROM images "
                                    "ORDER BY id")),
              (QStringList{"uno/11/1/1/saved", "dos/21/1/1/saved"}));
}

TEST_F(PageWritesTest, EqualHeadingsKeepARowEachAcrossPasses)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    const auto indexHeadings = [&](int offset) {
        ASSERT_TRUE(m_db->SetallHeaderstoUnchecked(page));
        ASSERT_TRUE(m_db->InsertHeaderTag(page, QStringLiteral("h2"), QStringLiteral("Same"), 10 + offset));
        ASSERT_TRUE(m_db->InsertHeaderTag(page, QStringLiteral("h1"), QStringLiteral("Top"), 5 + offset));
        ASSERT_TRUE(m_db->InsertHeaderTag(page, QStringLiteral("h2"), QStringLiteral("Same"), 30 + offset));
        ASSERT_TRUE(m_db->RemoveAllDeletedHeaderTags(page));
    };
    indexHeadings(0);
    EXPECT_EQ(m_db->GetHeaderCount(page, QStringLiteral("h2")), 2);
    const QStringList ids = column(QStringLiteral("SELECT id FROM headers ORDER BY id"));

    m_db->SQLExecute(QStringLiteral("UPDATE headers SET old_caption='kept'"));
    indexHeadings(100);
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM headers ORDER BY id")), ids);
    EXPECT_EQ(column(QStringLiteral("SELECT position||old_caption FROM headers ORDER BY id")),
              (QStringList{"110kept", "105kept", "130kept"}));

    // A heading gone from the page loses its row once the folder is marked for a reload.
    ASSERT_TRUE(m_db->MarkAllTagsToDelete());
    ASSERT_TRUE(m_db->SetallHeaderstoUnchecked(page));
    ASSERT_TRUE(m_db->InsertHeaderTag(page, QStringLiteral("h2"), QStringLiteral("Same"), 10));
    ASSERT_TRUE(m_db->RemoveAllDeletedHeaderTags(page));
    EXPECT_EQ(column(QStringLiteral("SELECT id FROM headers")), QStringList{ids.first()});
}

TEST_F(PageWritesTest, AHeadingMatchesItsSourceTextFirstThenTheNearestSavedText)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    // Rows 1 and 2 hold the text as saved by an edit, row 3 as found in the file; 007 is stored as 7.
    ASSERT_TRUE(m_db->SQLExecute(
        QStringLiteral("INSERT INTO headers (urlid,headerLevel,caption,old_caption,position,sourceHeader,checked) VALUES"
                       "(?1,'h2','a','Text',10,'a',0),(?1,'h2','b','Text',100,'b',0),(?1,'h2','Text','',50,'Text',0),"
                       "(?1,'h3','n','007',60,'n',0),(?1,'h3','7','',70,'007',0)"),
        {page}));
    const auto matched = [&] {
        return column(QStringLiteral("SELECT id FROM headers WHERE checked=1 ORDER BY id")).join(QLatin1Char(','));
    };
    ASSERT_TRUE(m_db->InsertHeaderTag(page, QStringLiteral("h2"), QStringLiteral("Text"), 90));
    EXPECT_EQ(matched(), QStringLiteral("3"));
    ASSERT_TRUE(m_db->InsertHeaderTag(page, QStringLiteral("h2"), QStringLiteral("Text"), 90));
    EXPECT_EQ(matched(), QStringLiteral("2,3"));
    ASSERT_TRUE(m_db->InsertHeaderTag(page, QStringLiteral("h2"), QStringLiteral("Text"), 90));
    EXPECT_EQ(matched(), QStringLiteral("1,2,3"));
    ASSERT_TRUE(m_db->InsertHeaderTag(page, QStringLiteral("h3"), QStringLiteral("007"), 0));
    EXPECT_EQ(matched(), QStringLiteral("1,2,3,5"));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM headers")).toInt(), 5);
}

TEST_F(PageWritesTest, StyledTextAndOneColumnSpyWrites)
{
    const qint64 page = addPage(QStringLiteral("a.html"));
    ASSERT_TRUE(m_db->InsertStyledText(page, QStringLiteral("bold 'words'")));
    EXPECT_EQ(value(QStringLiteral("SELECT caption FROM bold WHERE urlid=?"), {page}).toString(), QStringLiteral("bold 'words'"));

    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO urls (urlid,url,pageRank,dateChecked) "
                                                "VALUES(7,'http://a.example/',3,'2024-05-06 07:08:09')")));
    ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("INSERT INTO history (urlid,dateChecked) VALUES(7,'2024-05-06 07:08:09')")));
    m_db->SetColumnsForURL(7, QStringLiteral("pageRank"), 5);
    EXPECT_EQ(value(QStringLiteral("SELECT pageRank||'/'||pre_pageRank FROM urls WHERE urlid=7")).toString(), QStringLiteral("5/3"));
    EXPECT_EQ(value(QStringLiteral("SELECT pageRank FROM history WHERE urlid=7")).toInt(), 5);
}

class FoundURLTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        m_app = std::make_unique<DBInternal>();
        m_app->NewDB(QStringLiteral("Orvanta"), folder());
        ASSERT_EQ(m_app->LastErrorCode(), 0);
        ASSERT_TRUE(m_app->SQLExecute(
            QStringLiteral("INSERT INTO searchengines (id,name,type) VALUES(3,'Engine A','backlink'),(4,'Engine B','backlink')")));
        DBGlobals::SetMyDB(m_app.get());
    }
    void TearDown() override
    {
        DBGlobals::SetMyDB(nullptr);
        m_app.reset();
        ProjectFixture::TearDown();
    }
    std::unique_ptr<DBInternal> m_app;
};

TEST_F(FoundURLTest, AURLFoundAgainByItsEngineIsExistingWithANewHistoryRow)
{
    const QString url = QStringLiteral("http://linker.example/page?a='1'");
    const qint64 id = m_db->AddFoundURLToDB(url, platform::Date(2024, 1, 1, 10, 0, 0), 3);
    ASSERT_GE(id, 0);
    EXPECT_EQ(value(QStringLiteral("SELECT status||'/'||seName||'/'||dateChecked FROM urls WHERE urlid=?"), {id}).toString(),
              QStringLiteral("New/Engine A/2024-01-01 10:00:00"));
    EXPECT_EQ(m_db->AddFoundURLToDB(url, platform::Date(2024, 2, 1, 10, 0, 0), 3), id);
    EXPECT_EQ(value(QStringLiteral("SELECT status||'/'||dateChecked FROM urls WHERE urlid=?"), {id}).toString(),
              QStringLiteral("Existing/2024-02-01 10:00:00"));
    EXPECT_EQ(column(QStringLiteral("SELECT dateChecked FROM history WHERE urlid=? ORDER BY id"), {id}),
              (QStringList{"2024-01-01 10:00:00", "2024-02-01 10:00:00"}));
}

TEST_F(FoundURLTest, AnotherEnginesURLIsSkippedUnlessDuplicatesAreAllowed)
{
    const QString url = QStringLiteral("http://linker.example/");
    ASSERT_GE(m_db->AddFoundURLToDB(url, platform::Date(2024, 1, 1), 3), 0);
    EXPECT_EQ(m_db->AddFoundURLToDB(url, platform::Date(2024, 1, 2), 4), -1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM urls")).toInt(), 1);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM history")).toInt(), 1);

    Preferences::TestSetup();
    Preferences::setBooleanValue(QLatin1String(PreferenceKeys::kNoDuplicateLinks), false);
    const qint64 second = m_db->AddFoundURLToDB(url, platform::Date(2024, 1, 2), 4);
    ASSERT_GE(second, 0);
    EXPECT_EQ(column(QStringLiteral("SELECT seName FROM urls ORDER BY urlid")), (QStringList{"Engine A", "Engine B"}));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM history WHERE urlid=?"), {second}).toInt(), 1);
}

TEST_F(FoundURLTest, FoundURLOfAPageFollowsTheSiteFolder)
{
    const qint64 page = addPage(QStringLiteral("docs/a b.html"));
    EXPECT_EQ(m_db->GetFoundURLForId(page), full(QStringLiteral("docs/a%20b.html")));
    EXPECT_EQ(m_db->GetFoundURLForId(page + 100), QString());
    ASSERT_TRUE(QDir(path(QStringLiteral("site"))).removeRecursively());
    EXPECT_EQ(m_db->GetFoundURLForId(page), QStringLiteral("docs/a%20b.html"));
}

} // namespace

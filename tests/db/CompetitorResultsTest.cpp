/*
 * Checks how the project database stores search results and reads them back. A result is first
 * added under its engine, keyword and rank, and the facts of the downloaded page are later filled
 * into that row. The readers then look rows up by URL, by keyword or by engine. Engine names are
 * not in the project file: they come from the application database reached through DBGlobals,
 * which the fixture has to set up after the project and detach before it is closed. The last test
 * removes the table to see what each method answers when its query fails.
 */
#include "ProjectFixture.h"

#include <db/DBGlobals.h>
#include <db/DBInternal.h>

namespace {

// A project database and an application database (DBGlobals::MyDB) with engines 4 and 7.
class CompetitorResultsTest : public ProjectFixture
{
protected:
    void SetUp() override
    {
        ProjectFixture::SetUp();
        // The application database gets a folder of its own, apart from the project file.
        QDir().mkpath(path(QStringLiteral("app")));
        m_app = std::make_unique<DBInternal>();
        m_app->NewDB(QStringLiteral("Orvanta"), platform::FolderItem(path(QStringLiteral("app"))));
        ASSERT_EQ(m_app->LastErrorCode(), 0);
        ASSERT_TRUE(m_app->SQLExecute(QStringLiteral("INSERT INTO searchengines (id,name,type) VALUES "
                                                     "(4,'Four','keyword'),(7,'Seven','keyword')")));
        // DBGlobals receives a raw pointer while m_app keeps the ownership, so the pointer must be
        // cleared before m_app is destroyed.
        DBGlobals::SetMyDB(m_app.get());
    }
    void TearDown() override
    {
        // Cleared before the reset below, so the global never points at a destroyed database.
        DBGlobals::SetMyDB(nullptr);
        m_app.reset();
        ProjectFixture::TearDown();
    }

    // Stores one result with the shared date m_date and passes on the method's success flag. Mind
    // the order of arguments: the title comes last here so that it can have a default, but before
    // the rank in the call below.
    bool add(qint64 seId, const QString &keyword, const QString &url, qint32 rank, const QString &title = QStringLiteral("T"))
    {
        QKeywords query;
        query.seId = seId;
        query.Keyword = keyword;
        return m_db->competitorsAddSearchResult(query, url, title, rank, m_date);
    }

    // Builds a page with fixed facts, so that tests can compare against known values; just the
    // URL, engine and title vary. The keyword is not part of it and goes to competitorsAddPageInfo
    // separately.
    cCompetitorPageInfo page(const QString &url, qint64 seId, const QString &title)
    {
        cCompetitorPageInfo info;
        info.URL = url;
        info.seId = seId;
        info.Title = title;
        info.PageContent = QStringLiteral("<html>body</html>");
        info.contentType = QStringLiteral("text/html");
        info.metaDescription = QStringLiteral("desc");
        info.metaKeywords = QStringLiteral("kw1,kw2");
        info.TotalPageSize = 1234;
        info.XMLSitemapPriority = 0.5f;
        info.setHTTPStatusCode(200);
        return info;
    }

    // Makes every further statement on the project fail, quietly.
    void breakResultsTable()
    {
        ASSERT_TRUE(m_db->SQLExecute(QStringLiteral("DROP TABLE seResults")));
        m_db->CommitDB();
        // Message boxes are held back after the drop has succeeded, so the failures that follow
        // stay silent but one in the drop itself does not.
        m_db->setInHibitMsgBox(true);
    }

    std::unique_ptr<DBInternal> m_app;
    // The single digits are deliberate test data: the stored text must read 2024-05-06 07:08:09,
    // with the zeros filled in.
    platform::Date m_date{2024, 5, 6, 7, 8, 9};
};

TEST_F(CompetitorResultsTest, AResultReplacesTheRowAtTheSameEngineKeywordAndRankOnly)
{
    ASSERT_TRUE(add(3, QStringLiteral("shoes"), QStringLiteral("http://old.example/"), 2));
    // Gives the old row a content and a page size, so that the last check can tell a replaced row
    // from an updated one.
    m_db->competitorsAddPageInfo(page(QStringLiteral("http://old.example/"), 3, QStringLiteral("Old")), QStringLiteral("shoes"));
    // These three rows are near misses. Each differs from the row to be replaced in one part of
    // the key: the rank, the engine, or the letter case of the keyword.
    ASSERT_TRUE(add(3, QStringLiteral("shoes"), QStringLiteral("http://other-rank.example/"), 3));
    ASSERT_TRUE(add(4, QStringLiteral("shoes"), QStringLiteral("http://other-engine.example/"), 2));
    ASSERT_TRUE(add(3, QStringLiteral("Shoes"), QStringLiteral("http://other-case.example/"), 2));

    // Meets the first row at engine 3, "shoes" and rank 2, though the URL is another. Five calls
    // therefore leave four rows.
    ASSERT_TRUE(add(3, QStringLiteral("shoes"), QStringLiteral("http://new.example/"), 2, QStringLiteral("New")));
    EXPECT_EQ(column(QStringLiteral("SELECT url FROM seResults WHERE seId=3 AND keyword='shoes' AND rank=2")),
              QStringList{"http://new.example/"});
    EXPECT_EQ(column(QStringLiteral("SELECT url FROM seResults ORDER BY url")),
              (QStringList{"http://new.example/", "http://other-case.example/", "http://other-engine.example/",
                           "http://other-rank.example/"}));
    // The new row carries the result page's facts only.
    EXPECT_EQ(column(QStringLiteral("SELECT title||'|'||dateChecked||'|'||typeof(content)||'|'||typeof(pageSize) "
                                    "FROM seResults WHERE url='http://new.example/'")),
              QStringList{"New|2024-05-06 07:08:09|null|null"});
}

TEST_F(CompetitorResultsTest, PageInfoFillsTheFirstMatchingRowKeepsAnEmptyTitleOutAndCommits)
{
    // Two rows alike in all but the rank, 2 and 5, so the page info has a choice to make. The
    // quotes in the keyword and the URL must not upset the SQL.
    ASSERT_TRUE(add(4, QStringLiteral("o'neil"), QStringLiteral("http://a.example/it's"), 2, QStringLiteral("From results")));
    ASSERT_TRUE(add(4, QStringLiteral("o'neil"), QStringLiteral("http://a.example/it's"), 5, QStringLiteral("From results")));
    // The page comes with an empty title, so the title from the result list has to stay.
    m_db->competitorsAddPageInfo(page(QStringLiteral("http://a.example/it's"), 4, QString()), QStringLiteral("o'neil"));

    // The ifnull calls keep the line readable for the second row: one NULL operand would turn the
    // whole || result into NULL. Its five dashes show that rank 5 got none of the facts.
    EXPECT_EQ(column(QStringLiteral("SELECT rank||'|'||title||'|'||ifnull(content,'-')||'|'||ifnull(httpStatus,'-')||'|'||"
                                    "ifnull(pageSize,'-')||'|'||ifnull(sitemapPriority,'-')||'|'||ifnull(metaKeywords,'-') "
                                    "FROM seResults ORDER BY rank")),
              (QStringList{"2|From results|<html>body</html>|200|1234|0.5|kw1,kw2", "5|From results|-|-|-|-|-"}));
    // The test itself has not called CommitDB, so a row found here was committed by
    // competitorsAddPageInfo.
    EXPECT_EQ(committedValue(QStringLiteral("project.orvp"), QStringLiteral("SELECT count(*) FROM seResults WHERE content IS NOT NULL")),
              QVariant(qint64(1)));

    // Now the title is not empty and replaces the stored one. The row with rank 2 is chosen again,
    // although it already has its content.
    m_db->competitorsAddPageInfo(page(QStringLiteral("http://a.example/it's"), 4, QStringLiteral("Downloaded")), QStringLiteral("o'neil"));
    EXPECT_EQ(value(QStringLiteral("SELECT title FROM seResults WHERE rank=2")).toString(), QStringLiteral("Downloaded"));
}

TEST_F(CompetitorResultsTest, PageInfoWithoutAMatchingRowStoresNothing)
{
    ASSERT_TRUE(add(4, QStringLiteral("shoes"), QStringLiteral("http://a.example/"), 1));
    struct Case
    {
        const char *url;
        qint64 seId;
        const char *keyword;
    };
    // Each case departs from the stored row in one thing: the host, the engine, the case of the
    // keyword, the case of the URL. All four must miss.
    for (const Case &c : {Case{"http://b.example/", 4, "shoes"}, Case{"http://a.example/", 7, "shoes"},
                          Case{"http://a.example/", 4, "Shoes"}, Case{"http://A.example/", 4, "shoes"}}) {
        SCOPED_TRACE(c.url);
        m_db->competitorsAddPageInfo(page(QString::fromLatin1(c.url), c.seId, QStringLiteral("X")), QString::fromLatin1(c.keyword));
    }
    // A single entry shows that no row was inserted, and the dash shows that the stored one was
    // not filled.
    EXPECT_EQ(column(QStringLiteral("SELECT url||'|'||title||'|'||ifnull(content,'-') FROM seResults")),
              QStringList{"http://a.example/|T|-"});
}

TEST_F(CompetitorResultsTest, CompetitorInfoReadsOnlyThePageFacts)
{
    // An unknown URL is no error: the answer is an info with empty texts, size 0 and status 0.
    const cCompetitorPageInfo none = m_db->competitorsGetCompetitorInfoforURL(QStringLiteral("http://none.example/"));
    EXPECT_TRUE(none.PageContent.isEmpty() && none.Title.isEmpty() && none.contentType.isEmpty());
    EXPECT_EQ(none.TotalPageSize, 0);
    EXPECT_EQ(none.HTTPStatusCode(), 0);

    ASSERT_TRUE(add(4, QStringLiteral("shoes"), QStringLiteral("http://a.example/"), 1));
    m_db->competitorsAddPageInfo(page(QStringLiteral("http://a.example/"), 4, QStringLiteral("Title")), QStringLiteral("shoes"));
    // The lookup takes the URL alone, without engine or keyword.
    const cCompetitorPageInfo info = m_db->competitorsGetCompetitorInfoforURL(QStringLiteral("http://a.example/"));
    EXPECT_EQ(info.PageContent, QStringLiteral("<html>body</html>"));
    EXPECT_EQ(info.Title, QStringLiteral("Title"));
    EXPECT_EQ(info.contentType, QStringLiteral("text/html"));
    EXPECT_EQ(info.TotalPageSize, 1234);
    EXPECT_FLOAT_EQ(info.XMLSitemapPriority, 0.5f);
    EXPECT_EQ(info.HTTPStatusCode(), 200);
    // page() did supply a URL, a description and keywords, but this reader leaves them empty, and
    // the engine id at 0. A caller that needs them has to take them from elsewhere.
    EXPECT_TRUE(info.URL.isEmpty() && info.metaDescription.isEmpty() && info.metaKeywords.isEmpty()
                && info.KeywordPhrase.isEmpty());
    EXPECT_EQ(info.seId, 0);
}

TEST_F(CompetitorResultsTest, ResultListsByKeywordAndEngine)
{
    ASSERT_TRUE(add(4, QStringLiteral("shoes"), QStringLiteral("http://a.example/"), 1));
    ASSERT_TRUE(add(4, QStringLiteral("shoes"), QStringLiteral("http://b.example/"), 2));
    ASSERT_TRUE(add(7, QStringLiteral("shoes"), QStringLiteral("http://c.example/"), 1));
    ASSERT_TRUE(add(7, QStringLiteral("boots"), QStringLiteral("http://d.example/"), 1));

    // The expected list is in rank order, and no sorting is done before the comparison.
    EXPECT_EQ(m_db->ourWebsiteGetSEResultsForKeyword(QStringLiteral("shoes"), 4),
              (QStringList{"http://a.example/", "http://b.example/"}));
    // Here -1 is an ordinary id that matches no engine. For ourWebsiteGetAllSEResultsForKeyword
    // below, the same value means all engines.
    EXPECT_TRUE(m_db->ourWebsiteGetSEResultsForKeyword(QStringLiteral("shoes"), -1).isEmpty());
    EXPECT_TRUE(m_db->ourWebsiteGetSEResultsForKeyword(QStringLiteral("SHOES"), 4).isEmpty());

    // Takes over the record set, which is closed when the lambda returns. The URLs are sorted
    // because these checks do not depend on row order. A null record set gives an empty list.
    const auto urls = [](std::unique_ptr<platform::RecordSet> rs) {
        QStringList list;
        for (; rs && !rs->Eof(); rs->MoveNext())
            list << rs->Field(QStringLiteral("url")).StringValue();
        list.sort();
        return list;
    };
    EXPECT_EQ(urls(m_db->ourWebsiteGetAllSEResultsForKeyword(QStringLiteral("shoes"), -1)),
              (QStringList{"http://a.example/", "http://b.example/", "http://c.example/"}));
    EXPECT_EQ(urls(m_db->ourWebsiteGetAllSEResultsForKeyword(QStringLiteral("shoes"), 7)), QStringList{"http://c.example/"});
    // Zero is no wildcard: it is looked up like any other id and finds nothing.
    EXPECT_EQ(urls(m_db->ourWebsiteGetAllSEResultsForKeyword(QStringLiteral("shoes"), 0)), QStringList{});
}

TEST_F(CompetitorResultsTest, CheckedEnginesKeepNamesAndIdsPairedWhenAnEngineWasRemoved)
{
    ASSERT_TRUE(add(4, QStringLiteral("shoes"), QStringLiteral("http://a.example/"), 1));
    ASSERT_TRUE(add(9, QStringLiteral("shoes"), QStringLiteral("http://b.example/"), 1)); // engine 9 is gone
    ASSERT_TRUE(add(7, QStringLiteral("shoes"), QStringLiteral("http://c.example/"), 1));
    // A second result for engine 4, which must not list that engine twice. The next row belongs to
    // another keyword and must not count at all.
    ASSERT_TRUE(add(4, QStringLiteral("shoes"), QStringLiteral("http://d.example/"), 2));
    ASSERT_TRUE(add(7, QStringLiteral("boots"), QStringLiteral("http://e.example/"), 1));

    // The ids are appended to the caller's list while the names come back as a new list. With one
    // id already present, names[i] belongs to ids[i + 1].
    QList<qint64> ids{100};
    const QStringList names = m_db->ourWebsiteGetSearchEnginesCheckedForKeyword(QStringLiteral("shoes"), ids);
    ASSERT_EQ(ids.size(), 4);
    EXPECT_EQ(ids.first(), 100);
    // Has to be an assertion that stops the test, since the loop below indexes both lists.
    ASSERT_EQ(names.size(), ids.size() - 1);
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(i);
        // Checks the pairing whatever order the engines come in. For engine 9 both sides are
        // empty, so the missing engine keeps its place and the names after it do not shift.
        EXPECT_EQ(names[i], m_app->GetSENameForId(ids[i + 1]));
    }
    QList<qint64> sorted = ids.mid(1);
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (QList<qint64>{4, 7, 9}));
    EXPECT_TRUE(names.contains(QStringLiteral("Four")) && names.contains(QStringLiteral("Seven")) && names.contains(QString()));
}

TEST_F(CompetitorResultsTest, AFailedQueryGivesTheEmptyAnswers)
{
    breakResultsTable();
    EXPECT_FALSE(add(4, QStringLiteral("shoes"), QStringLiteral("http://a.example/"), 1));
    EXPECT_NE(m_db->LastErrorCode(), 0);
    // Returns nothing to check. It has to come back without a prompt, which the last line of the
    // test confirms.
    m_db->competitorsAddPageInfo(page(QStringLiteral("http://a.example/"), 4, QStringLiteral("X")), QStringLiteral("shoes"));
    EXPECT_TRUE(m_db->competitorsGetCompetitorInfoforURL(QStringLiteral("http://a.example/")).Title.isEmpty());
    EXPECT_TRUE(m_db->ourWebsiteGetSEResultsForKeyword(QStringLiteral("shoes"), 4).isEmpty());
    // A failed query gives a null record set, not an empty one, so callers must test the pointer
    // before calling Eof.
    EXPECT_EQ(m_db->ourWebsiteGetAllSEResultsForKeyword(QStringLiteral("shoes"), 4), nullptr);
    QList<qint64> ids;
    EXPECT_TRUE(m_db->ourWebsiteGetSearchEnginesCheckedForKeyword(QStringLiteral("shoes"), ids).isEmpty());
    // On failure the caller's list is left without any ids, so names and ids still agree in
    // length.
    EXPECT_TRUE(ids.isEmpty());
    EXPECT_TRUE(m_asked.empty());
}

} // namespace

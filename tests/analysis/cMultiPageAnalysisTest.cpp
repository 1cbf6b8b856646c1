/*
 * Checks the keyword figures that cMultiPageAnalysis works out over a list of page addresses. A
 * test supplies pages by address, through the pages() lookup or a project database, sets Keyword,
 * calls Analyze and then reads the averages, deviations, urlInfo and Stats from the same object.
 * Page figures divide by the number of addresses, while Stats divides by the number of elements
 * found. The expected numbers also pin the rounding, which differs between figures: some are
 * rounded up, some half up and some truncated.
 */
#include <analysis/cMultiPageAnalysis.h>

#include <db/DBAnalyze.h>
#include <platform/Dialogs.h>
#include <platform/FolderItem.h>

#include <gtest/gtest.h>

#include <QHash>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <cmath>
#include <utility>

namespace {

// Stored pages by address; an address without a page gets an empty record, as the database gives.
cMultiPageAnalysis::PageLookup pages(const QHash<QString, QString> &content, int *lookups = nullptr)
{
    // The hash is captured by value because callers pass temporaries. The counter is captured as a
    // pointer, so it has to outlive the analysis that holds this lookup.
    return [content, lookups](const QString &url) {
        if (lookups)
            ++*lookups;
        cCompetitorPageInfo page;
        page.PageContent = content.value(url);
        return page;
    };
}

QString titled(int times)
{
    QString title;
    for (int i = 0; i < times; ++i)
        title += QStringLiteral("seo ");
    return QStringLiteral("<title>") + title + QStringLiteral("</title>");
}

TEST(cMultiPageAnalysisTest, AnEmptyListRaisesDoneAndChangesNoFigure)
{
    cMultiPageAnalysis analysis(pages({}), {});
    int done = 0;
    analysis.Done = [&done] { ++done; };
    analysis.Keyword = QStringLiteral("seo");
    analysis.Analyze();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(analysis.urlInfo.empty());
    EXPECT_TRUE(analysis.Stats.isEmpty());
    // The averages hold -1 until a run sets them, so -1 here shows that an empty list ends the run
    // before any mean is written, though Done is still raised.
    EXPECT_EQ(analysis.averageTitleCount, -1.0);
    EXPECT_EQ(analysis.averageDescriptionCount, -1.0);
}

TEST(cMultiPageAnalysisTest, TitleMeansAndDeviationsOverAllAddresses)
{
    // Titles holding the keyword 1, 2 and 4 times: the mean 7/3 is rounded up to 3; the deviation
    // sqrt((16/9 + 1/9 + 25/9) / 2) = 1.53 is rounded to 2. A fourth page without a title counts
    // in N only in the second case.
    cMultiPageAnalysis three(pages({{"a", titled(1)}, {"b", titled(2)}, {"c", titled(4)}}), {"a", "b", "c"});
    three.Keyword = QStringLiteral("seo");
    three.Analyze();
    ASSERT_EQ(three.urlInfo.size(), 3u);
    EXPECT_EQ(three.averageTitleCount, 3.0);
    EXPECT_EQ(three.deviationTitleCount, 2);
    // Each title is the keyword alone, so every density is 1 and the truncated mean 1.
    EXPECT_EQ(three.averageTitleDensity, 1);
    EXPECT_EQ(three.averageTitleProminence, 100);
    EXPECT_EQ(three.deviationTitleDensity, 0);

    cMultiPageAnalysis four(pages({{"a", titled(1)}, {"b", titled(2)}, {"c", titled(4)}, {"d", "<p>x</p>"}}),
                            {"a", "b", "c", "d"});
    four.Keyword = QStringLiteral("seo");
    four.Analyze();
    EXPECT_EQ(four.averageTitleCount, 2.0);                   // 7/4 rounded up
    // The page without a title adds 0 to the sum but still counts in the divisor.
    EXPECT_EQ(four.averageTitleProminence, 75);               // 300/4
    // The page without a title is left out of the squares: (1-1.75)^2+(0.25)^2+(2.25)^2 = 5.6875; /3
    EXPECT_EQ(four.deviationTitleCount, int(std::floor(std::sqrt(5.6875 / 3) + 0.5)));
}

TEST(cMultiPageAnalysisTest, TitleDensityBelowOneTruncatesToZero)
{
    // One keyword in four words is a density of 0.25 and the second title gives 0, so the mean
    // 0.125 is cut to 0. The deviation is not cut that way and still comes out at 1 or more.
    cMultiPageAnalysis analysis(pages({{"a", "<title>seo and more words</title>"}, {"b", "<title>nothing here</title>"}}),
                                {"a", "b"});
    analysis.Keyword = QStringLiteral("seo");
    analysis.Analyze();
    EXPECT_EQ(analysis.averageTitleDensity, 0);
    EXPECT_GE(analysis.deviationTitleDensity, 1);
}

TEST(cMultiPageAnalysisTest, DescriptionAndImageGroups)
{
    // The two spellings "Description" and "description" must both be recognised. Page a holds the
    // keyword twice in its description and twice over its two alt texts, with alt densities of 1
    // and 0.5; page c has neither element but still counts in the means.
    const QString a = QStringLiteral("<meta name=\"Description\" content=\"seo seo tips\">"
                                     "<img src=1 alt=\"seo\"><img src=2 alt=\"seo guide\">");
    const QString b = QStringLiteral("<meta name=\"description\" content=\"tips\">");
    cMultiPageAnalysis analysis(pages({{"a", a}, {"b", b}, {"c", "<p></p>"}}), {"a", "b", "c"});
    analysis.Keyword = QStringLiteral("seo");
    analysis.Analyze();
    EXPECT_EQ(analysis.averageDescriptionCount, 1.0);          // 2/3 rounded up
    EXPECT_EQ(analysis.averageDescriptionDensity, 1.0);        // (2/3)/3 rounded up
    EXPECT_EQ(analysis.averageDescriptionProminence, 34.0);    // 100/3 rounded up
    // Pages with a description: (2 - 2/3)^2 + (0 - 2/3)^2 = 20/9; /2 -> 1.05 rounded up
    EXPECT_EQ(analysis.deviationDescriptionCount, 2);
    EXPECT_EQ(analysis.averageImageCount, 1.0);                // 2/3 rounded up
    EXPECT_EQ(analysis.averageImageDensity, 1.0);              // (1 + 0.5)/3 rounded up
    // Every page counts, a page without images as 0: (4/3)^2 + 2 * (2/3)^2 = 24/9; /2 -> 1.15
    EXPECT_EQ(analysis.deviationImageCount, 2);
}

TEST(cMultiPageAnalysisTest, H1CountIsRoundedHalfUp)
{
    // 4 of 10 pages give 0.4 and 5 give 0.5. Rounding up would turn the first into 1, and
    // truncating would turn the second into 0, so the pair allows only half up.
    for (const int h1Pages : {4, 5}) {
        SCOPED_TRACE(h1Pages);
        QHash<QString, QString> content;
        QStringList urls;
        for (int i = 0; i < 10; ++i) {
            const QString url = QString::number(i);
            urls.append(url);
            // The tag's letter case alternates between pages. Were only one case counted, five
            // header pages would give at most 3 of 10 and the mean would round to 0 instead of 1.
            content.insert(url, i < h1Pages ? (i % 2 ? QStringLiteral("<H1>x</H1>") : QStringLiteral("<h1>x</h1>"))
                                            : QStringLiteral("<h2>y</h2>"));
        }
        cMultiPageAnalysis analysis(pages(content), urls);
        analysis.Keyword = QStringLiteral("x");
        analysis.Analyze();
        EXPECT_EQ(analysis.averageH1HeaderTagCount, h1Pages == 4 ? 0 : 1);
    }
}

TEST(cMultiPageAnalysisTest, ASinglePageHasZeroDeviations)
{
    // With one address the divisor N - 1 is zero. The page deviations must then be plain zeros,
    // unlike the Stats deviations, which are NaN for a single element.
    cMultiPageAnalysis analysis(pages({{"a", titled(3) + QStringLiteral("<meta name=description content=\"seo\"><img src=x alt=seo>")}}),
                                {"a"});
    analysis.Keyword = QStringLiteral("seo");
    analysis.Analyze();
    EXPECT_EQ(analysis.averageTitleCount, 3.0);
    EXPECT_EQ(analysis.deviationTitleCount, 0);
    EXPECT_EQ(analysis.deviationTitleDensity, 0);
    EXPECT_EQ(analysis.deviationTitleProminence, 0);
    EXPECT_EQ(analysis.deviationDescriptionCount, 0);
    EXPECT_EQ(analysis.deviationDescriptionDensity, 0);
    EXPECT_EQ(analysis.deviationDescriptionProminence, 0);
    EXPECT_EQ(analysis.deviationImageCount, 0);
    EXPECT_EQ(analysis.deviationImageDensity, 0);
}

TEST(cMultiPageAnalysisTest, ElementStatsWithNoneOneAndSeveralElements)
{
    // Headers: none. Links: one. Bold texts: three holding the keyword 0, 1 and 2 times.
    const QString page = QStringLiteral("<a href=x>seo</a><b>none</b><b>seo</b><b>seo seo</b>");
    // Stats works per element, not per page: the three bold texts all stand on page a, and page b
    // adds nothing to any divisor.
    cMultiPageAnalysis analysis(pages({{"a", page}, {"b", "<p></p>"}}), {"a", "b"});
    analysis.Keyword = QStringLiteral("seo");
    analysis.Analyze();

    const QStringList keys = analysis.Stats.Keys();
    // The order of the keys is part of the check: header, link, bold, each with averages before
    // deviations.
    EXPECT_EQ(keys, (QStringList{"averageHeaderCount", "averageHeaderDensity", "deviationHeaderCount", "deviationHeaderDensity",
                                 "averageLinkCount", "averageLinkDensity", "deviationLinkCount", "deviationLinkDensity",
                                 "averageBoldCount", "averageBoldDensity", "deviationBoldCount", "deviationBoldDensity"}));
    // A missing key would read as 0.0 and could pass for a real zero, which is why the key list is
    // compared first.
    const auto stat = [&](const char *key) { return analysis.Stats.Lookup(QString::fromLatin1(key), 0.0).toDouble(); };

    // NaN is unequal to itself, so EXPECT_EQ cannot test for it. No elements give a NaN average
    // and a zero deviation.
    EXPECT_TRUE(std::isnan(stat("averageHeaderCount")));
    EXPECT_TRUE(std::isnan(stat("averageHeaderDensity")));
    EXPECT_EQ(stat("deviationHeaderCount"), 0.0);
    EXPECT_EQ(stat("deviationHeaderDensity"), 0.0);

    EXPECT_EQ(stat("averageLinkCount"), 1.0);
    EXPECT_EQ(stat("averageLinkDensity"), 1.0);
    // One element is the reverse of none: the average is a number and the deviation is NaN. Code
    // that shows these values has to cope with both cases.
    EXPECT_TRUE(std::isnan(stat("deviationLinkCount")));
    EXPECT_TRUE(std::isnan(stat("deviationLinkDensity")));

    EXPECT_EQ(stat("averageBoldCount"), 1.0);   // 3/3
    EXPECT_EQ(stat("averageBoldDensity"), 1.0); // (0 + 1 + 1)/3 rounded up
    // Counts 0, 1 and 2 about their mean 1 give squares 1 + 0 + 1 = 2, divided by three elements
    // less one.
    EXPECT_EQ(stat("deviationBoldCount"), 1.0); // sqrt(2/2)
    // Densities 0, 1 and 1 about their mean 2/3 give sqrt((4/9 + 1/9 + 1/9) / 2) = 0.58, which
    // becomes 1.
    EXPECT_EQ(stat("deviationBoldDensity"), 1.0);
}

TEST(cMultiPageAnalysisTest, AChangedKeywordIsMeasuredAnewNotTakenFromThePreviousRun)
{
    int lookups = 0;
    const QStringList urls{"a", "b"};
    cMultiPageAnalysis analysis(pages({{"a", "<title>seo tools</title>"}, {"b", "<title>tools</title>"}}, &lookups), urls);
    analysis.Keyword = QStringLiteral("seo");
    analysis.Analyze();
    EXPECT_EQ(analysis.averageTitleCount, 1.0);
    // A finished run is recognised by keyword, without regard to letter case, and by the address
    // list: the same keyword over a shorter list does not match.
    EXPECT_TRUE(analysis.IsAnalyzedFor(QStringLiteral("SEO"), urls));
    EXPECT_FALSE(analysis.IsAnalyzedFor(QStringLiteral("tools"), urls));
    EXPECT_FALSE(analysis.IsAnalyzedFor(QStringLiteral("seo"), {"a"}));

    analysis.Keyword = QStringLiteral("tools");
    // Setting Keyword alone must not make the old figures pass as figures for the new word; that
    // takes another Analyze.
    EXPECT_FALSE(analysis.IsAnalyzedFor(QStringLiteral("tools"), urls));
    analysis.Analyze();
    EXPECT_EQ(analysis.urlInfo.size(), 2u);
    EXPECT_EQ(analysis.urlInfo[1]->KeywordPhrase, QStringLiteral("tools"));
    EXPECT_EQ(analysis.averageTitleCount, 1.0);
    // The title count is 1 after both runs, first 1/2 rounded up and then 2/2, so it cannot show
    // stale data. The prominence can: "tools" is second of two words on page a and the whole title
    // of page b.
    EXPECT_EQ(analysis.averageTitleProminence, 75); // (50 + 100) / 2: measured for "tools"
    EXPECT_TRUE(analysis.IsAnalyzedFor(QStringLiteral("tools"), urls));
    EXPECT_FALSE(analysis.IsAnalyzedFor(QStringLiteral("seo"), urls));
    // Two addresses in two runs: the second run fetches its pages again instead of reusing the
    // first run's records.
    EXPECT_EQ(lookups, 4);
}

TEST(cMultiPageAnalysisTest, PagesComeFromTheProjectDatabase)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Nothing of the user's own folders is touched, and no dialog is shown.
    const QByteArray home = qgetenv("HOME"), data = qgetenv("XDG_DATA_HOME"), config = qgetenv("XDG_CONFIG_HOME");
    // The variables are redirected before the database object exists, so whatever it looks up in
    // the user's folders already lands in the temporary one.
    qputenv("HOME", dir.path().toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toUtf8());
    int dialogs = 0;
    platform::Dialogs::setTestResponder([&dialogs](const platform::Dialogs::Request &) {
        ++dialogs;
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    // The guard also runs when an ASSERT leaves the test early. It is declared after the counter
    // the responder refers to and before the database, so the database is closed first, then the
    // responder and environment are reset, and the counter goes last. A null value means the
    // variable was unset, which differs from set but empty.
    const auto restore = qScopeGuard([&] {
        platform::Dialogs::setTestResponder({});
        for (const auto &[name, value] : {std::pair{"HOME", home}, {"XDG_DATA_HOME", data}, {"XDG_CONFIG_HOME", config}}) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    });
    DBAnalyze db;
    db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(dir.path()));
    ASSERT_EQ(db.LastErrorCode(), 0);
    // The pageSize of 18 is the length of the stored content: 7 for the opening tag, 3 for the
    // word and 8 for the closing tag.
    ASSERT_TRUE(db.SQLExecute(QStringLiteral("INSERT INTO seResults (seId,keyword,url,title,content,pageSize,httpStatus) "
                                             "VALUES (1,'seo','http://a/','A','<title>seo</title>',18,200)")));

    const cCompetitorPageInfo stored = cMultiPageAnalysis::StoredPage(db, QStringLiteral("http://a/"));
    EXPECT_EQ(stored.Title, QStringLiteral("A"));
    EXPECT_EQ(stored.TotalPageSize, 18);
    EXPECT_EQ(stored.HTTPStatusCode(), 200);
    // The quotes must stay part of the address. Pasted into the SQL text, they would make the
    // condition true for every row and return the stored page.
    EXPECT_TRUE(cMultiPageAnalysis::StoredPage(db, QStringLiteral("http://a/' OR '1'='1")).PageContent.isEmpty());

    // The second address has no row. It still gets an entry in urlInfo, in list order, and counts
    // in the divisor.
    cMultiPageAnalysis analysis(db, {QStringLiteral("http://a/"), QStringLiteral("http://missing/")});
    analysis.Keyword = QStringLiteral("seo");
    analysis.Analyze();
    ASSERT_EQ(analysis.urlInfo.size(), 2u);
    EXPECT_EQ(analysis.urlInfo[0]->URL, QStringLiteral("http://a/"));
    EXPECT_EQ(analysis.averageTitleCount, 1.0); // 1/2 rounded up
    EXPECT_FALSE(analysis.urlInfo[1]->Title.has_value());
    EXPECT_EQ(dialogs, 0);
}

} // namespace

/*
 * Runs the advisor on pages stored in a temporary project database and checks the run as a whole,
 * not the wording of each rule. A run reads the keyword phrases, calls the rules in a fixed order,
 * leaves its sections in allSuggestions and then calls Finished. With both a keyword and addresses
 * set, the page is also compared with statistics held in multiParser, which are kept or rebuilt
 * depending on whether they match. The last tests need no database and check the advised range and
 * the counting of characters.
 */
#include "AdvisorFixture.h"

#include <db/records/QKeywords.h>
#include <platform/RuntimeException.h>

#include <cmath>
#include <limits>

namespace {

// Records the order in which the page run calls the rule slots.
class RecordingAdvisor : public PageRulesAdvisor
{
public:
    QStringList calls;

protected:
    // The name is noted before the base rule runs, so the list shows the order of the calls while
    // the real sections are still made.
    void AnalyzeTitle() override { calls << QStringLiteral("Title"); PageRulesAdvisor::AnalyzeTitle(); }
    void AnalyzeMeta() override { calls << QStringLiteral("Meta"); PageRulesAdvisor::AnalyzeMeta(); }
    void AnalyzeHeaders() override { calls << QStringLiteral("Headers"); PageRulesAdvisor::AnalyzeHeaders(); }
    // Links, Images and Body only note their names, since the base class has these rules switched
    // off.
    void AnalyzeLinks() override { calls << QStringLiteral("Links"); }
    void AnalyzeImages() override { calls << QStringLiteral("Images"); }
    void AnalyzeFileName() override { calls << QStringLiteral("FileName"); PageRulesAdvisor::AnalyzeFileName(); }
    void AnalyzeBody() override { calls << QStringLiteral("Body"); }
};

// The using-declaration makes competitorRange callable from a test, so the range can be checked
// without a page or a database.
class RangeProbe : public AnalyzeSite
{
public:
    using AnalyzeSite::competitorRange;
};

QStringList headingNames(const cSuggestionCollection &collection)
{
    QStringList names;
    for (const cSuggestionHeading &heading : collection.Headings)
        names << heading.Heading;
    return names;
}

const QString kNoTitleKeywords = QStringLiteral(
    "Your title tag does not contain any of your keywords. Your title tag is the most important on page optimization that search engines consider for ranking your website. Include 2 - 3 keyword phrases in your title tag for best results.");

} // namespace

using AdvisorRun = AdvisorFixture;

TEST_F(AdvisorRun, KeywordPhrasesAreTrimmedNonEmptyAndCaseInsensitiveKeys)
{
    struct Row
    {
        std::optional<QString> meta;
        QStringList keys;
    };
    // In the first row the blank part is dropped, "web design" loses its outer spaces and the
    // second "seo" finds its key already there. In the second row the first spelling, "Seo", is
    // the one kept. A missing meta row gives no phrases, just as a blank one does.
    const Row rows[] = {
        {QStringLiteral("seo, , web design ,seo"), {QStringLiteral("seo"), QStringLiteral("web design")}},
        {QStringLiteral("Seo,SEO,  seo  "), {QStringLiteral("Seo")}},
        {QStringLiteral(" , ,"), {}},
        {std::nullopt, {}},
    };
    // One advisor serves all the rows, so phrases left over from an earlier run would show up in
    // the rows that expect none.
    PageRulesAdvisor advisor;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.meta.value_or(QStringLiteral("<no row>")).toStdString());
        PageFacts facts;
        facts.keywords = row.meta;
        advisor.Analyze(addPage(facts), m_db.get());
        EXPECT_EQ(advisor.MyKeywords.Keys(), row.keys);
    }
}

TEST_F(AdvisorRun, RulesRunInOrderAndFinishedComesOnceAfterTheLast)
{
    RecordingAdvisor advisor;
    int finished = 0;
    QStringList headingsAtFinish;
    advisor.Finished = [&](AnalyzeSite &sender, const std::vector<SiteSuggestion> &suggestions) {
        ++finished;
        EXPECT_EQ(&sender, &advisor);
        EXPECT_TRUE(suggestions.empty());
        // Finished goes into the same list as the rules, so the comparison below also proves that
        // it comes after Body.
        advisor.calls << QStringLiteral("Finished");
        headingsAtFinish = headingNames(*sender.allSuggestions);
    };
    advisor.Analyze(addPage({}), m_db.get());
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(advisor.calls, QStringList({"Title", "Meta", "Headers", "Links", "Images", "FileName", "Body", "Finished"}));
    // Seven rule calls leave four sections: Links, Images and Body are switched off, and FileName
    // adds none for this page.
    EXPECT_EQ(headingsAtFinish, QStringList({"Title", "Meta Tags", "Description", "Headers"}));
    EXPECT_TRUE(advisor.MySuggestions.empty());
}

TEST_F(AdvisorRun, ASecondRunReplacesTheResultAndLeavesAKeptOneIntact)
{
    PageFacts first;
    first.title = QStringLiteral("First page");
    PageFacts second;
    second.title = QStringLiteral("A second page title that is long enough to pass");
    PageRulesAdvisor advisor;
    advisor.Analyze(addPage(first), m_db.get());
    // The shared pointer keeps the first result alive. The second run has to make a new
    // collection, because emptying the old one would change what a caller has kept.
    const std::shared_ptr<cSuggestionCollection> kept = advisor.allSuggestions;
    advisor.Analyze(addPage(second), m_db.get());

    ASSERT_NE(advisor.allSuggestions, kept);
    EXPECT_EQ(headingNames(*advisor.allSuggestions), QStringList({"Title", "Meta Tags", "Description", "Headers"}));
    // The 47 characters of the second title pass, while "First page" with its 10 gets a tip, so
    // the two results can be told apart.
    EXPECT_EQ(advisor.allSuggestions->Headings[0].Items[0].Type, SiteSuggestion::SuggestionTypeOK);
    EXPECT_EQ(headingNames(*kept), QStringList({"Title", "Meta Tags", "Description", "Headers"}));
    EXPECT_EQ(kept->Headings[0].Items[0].Type, SiteSuggestion::SuggestionTypeTip);
}

TEST_F(AdvisorRun, WithoutADatabaseTheRunFailsWithoutFinished)
{
    PageRulesAdvisor advisor;
    int finished = 0;
    advisor.Finished = [&](AnalyzeSite &, const std::vector<SiteSuggestion> &) { ++finished; };
    // The exception reaches the caller directly and Finished is not called, so code that waits for
    // Finished alone would not learn of the failure.
    EXPECT_THROW(advisor.Analyze(1, nullptr), platform::NilObjectException);
    EXPECT_EQ(finished, 0);
}

TEST_F(AdvisorRun, TheThreadRunIsAPageRun)
{
    PageFacts facts;
    facts.keywords = QStringLiteral("seo");
    const qint64 id = addPage(facts);
    PageRulesAdvisor advisor;
    // Start() takes no arguments, so this run is what gives the advisor its page and database.
    advisor.Analyze(id, m_db.get());
    // Clearing the result ensures that the one found after Wait() was made by the thread. Finished
    // is likewise set only after the first run, so it counts the second alone.
    advisor.allSuggestions.reset();
    int finished = 0;
    advisor.Finished = [&](AnalyzeSite &, const std::vector<SiteSuggestion> &) { ++finished; };
    advisor.Start();
    // The results may be read only after this; before it the thread can still be writing them.
    advisor.Wait();
    EXPECT_EQ(finished, 1);
    ASSERT_TRUE(advisor.allSuggestions);
    EXPECT_EQ(advisor.allSuggestions->Headings.size(), 4u);
}

TEST_F(AdvisorRun, NoComparisonWithoutKeywordOrAddressesButStatisticsAreMade)
{
    struct Row
    {
        QString keyword;
        QStringList urls;
    };
    // A comparison needs both a keyword and addresses, and each row lacks one of them.
    const Row rows[] = {
        {QString(), {QStringLiteral("https://example.test/a")}},
        {QStringLiteral("shoes"), {}},
    };
    PageFacts facts;
    facts.title = QStringLiteral("Blue shoes");
    const qint64 id = addPage(facts);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.keyword.toStdString());
        PageRulesAdvisor advisor;
        advisor.Keyword = row.keyword;
        advisor.Urls = row.urls;
        const cSuggestionHeading title = section(advisor, id, QStringLiteral("Title"));
        EXPECT_NE(advisor.multiParser, nullptr);
        ASSERT_FALSE(title.Items.empty());
        // A comparison message would come first and begin with these words, so their absence shows
        // that none was made.
        EXPECT_FALSE(title.Items.front().Message.startsWith(QStringLiteral("The keyword '")));
        EXPECT_EQ(title.Items.back().Message, kNoTitleKeywords) << "keyword phrases are judged outside comparison";
    }
}

TEST_F(AdvisorRun, ReadyStatisticsForTheSameKeywordAndAddressesAreUsedUnchanged)
{
    PageFacts facts;
    facts.title = QStringLiteral("Blue shoes");
    const qint64 id = addPage(facts);
    const QStringList urls{QStringLiteral("https://example.test/a"), QStringLiteral("https://example.test/b")};
    PageRulesAdvisor advisor;
    advisor.Keyword = QStringLiteral("Shoes");
    advisor.Urls = urls;
    // The statistics say "shoes" and the advisor "Shoes": the keywords match without regard to
    // case, and the message uses the advisor's spelling.
    advisor.multiParser = readyStatistics(QStringLiteral("shoes"), urls);
    // The figures are set after readyStatistics() has run its analysis. With an average of 3 and a
    // deviation of 2, the advised range is 3 - 2 = 1 to 3 + 2 = 5.
    advisor.multiParser->averageTitleCount = 3;
    advisor.multiParser->deviationTitleCount = 2;
    const std::shared_ptr<cMultiPageAnalysis> given = advisor.multiParser;

    // The second run finds the statistics the first one used and must keep them too.
    for (int run = 0; run < 2; ++run) {
        const cSuggestionHeading title = section(advisor, id, QStringLiteral("Title"));
        EXPECT_EQ(advisor.multiParser, given);
        ASSERT_FALSE(title.Items.empty());
        EXPECT_EQ(title.Items[0].Message,
                  QStringLiteral("The keyword 'Shoes' is used 3 time(s) on average by the top search engine results. This page uses it 1 time(s).  You should use the keyword 1-5 time(s)"));
    }
}

// Statistics made for one keyword are not used to judge the page for another.
TEST_F(AdvisorRun, StatisticsAreRebuiltWhenTheKeywordOrAddressesChange)
{
    const QString url = QStringLiteral("https://example.test/shoes");
    QKeywords query;
    query.seId = 1;
    query.Keyword = QStringLiteral("shoes");
    ASSERT_TRUE(m_db->competitorsAddSearchResult(query, url, QStringLiteral("Shoes"), 1, platform::Date()));
    cCompetitorPageInfo page;
    page.URL = url;
    page.seId = 1;
    // This title has "shoes" twice, "blue" once and "boots" not at all; the page's own title has
    // them once, twice and once. Each step therefore expects a different message, and figures left
    // from the step before would be noticed.
    page.PageContent = QStringLiteral("<html><head><title>Blue shoes and red shoes</title></head><body></body></html>");
    m_db->competitorsAddPageInfo(page, query.Keyword);

    PageFacts facts;
    facts.title = QStringLiteral("Blue shoes and blue boots");
    const qint64 id = addPage(facts);
    PageRulesAdvisor advisor;
    advisor.URL = QStringLiteral("page1.html");
    advisor.Urls = {url};

    struct Step
    {
        QString keyword;
        QString tip;
    };
    // One competitor page: the deviation over N - 1 = 0 pages is 0, so the range is the average itself.
    const Step steps[] = {
        {QStringLiteral("shoes"),
         QStringLiteral("The keyword 'shoes' is used 2 time(s) on average by the top search engine results. This page uses it 1 time(s).  You should use the keyword 2-2 time(s)")},
        {QStringLiteral("blue"),
         QStringLiteral("The keyword 'blue' is used 1 time(s) on average by the top search engine results. This page uses it 2 time(s).  You should use the keyword 1-1 time(s)")},
        {QStringLiteral("boots"),
         QStringLiteral("The keyword 'boots' is not used by the top search engine results. This page uses it 1 time(s).  Using this keyword in your web page title tag could dramatically increase your search engine rankings.")},
    };
    // Starting from null, the first step checks only that statistics were made at all.
    std::shared_ptr<cMultiPageAnalysis> previous;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.keyword.toStdString());
        advisor.Keyword = step.keyword;
        const cSuggestionHeading title = section(advisor, id, QStringLiteral("Title"));
        ASSERT_FALSE(title.Items.empty());
        EXPECT_EQ(title.Items[0].Message, step.tip);
        EXPECT_NE(advisor.multiParser, previous);
        // Holding the old statistics keeps them in memory, so new ones cannot be given the same
        // address and be taken for the old.
        previous = advisor.multiParser;
    }

    // The keyword stays "boots", so the added address is the only reason to rebuild.
    advisor.Urls = {url, QStringLiteral("https://example.test/none")};
    const cSuggestionHeading title = section(advisor, id, QStringLiteral("Title"));
    EXPECT_NE(advisor.multiParser, previous);
    EXPECT_EQ(advisor.multiParser->URLs(), advisor.Urls);
}

TEST(AdvisorRange, AdvisedRangeIsDefinedForEveryFigure)
{
    struct Row
    {
        double average;
        int deviation;
        qint64 shown, low, high;
    };
    // The low end is never below 1, even where the average is 0, so the range can be empty: 0 and
    // 0 give 1 to 0. An average that is not a finite number counts as 0, so NaN with a deviation
    // of 2 gives 1 to 2.
    const Row rows[] = {
        {3, 2, 3, 1, 5},
        {3, 1, 3, 2, 4},
        {2, 1, 2, 1, 3},
        {0, 0, 0, 1, 0},
        {2.2, 0, 3, 3, 3}, // rounded up, as the statistics round
        {std::numeric_limits<double>::quiet_NaN(), 2, 0, 1, 2},
        {std::numeric_limits<double>::infinity(), 0, 0, 1, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.average);
        const auto range = RangeProbe::competitorRange(row.average, row.deviation);
        EXPECT_EQ(range.average, row.shown);
        EXPECT_EQ(range.low, row.low);
        EXPECT_EQ(range.high, row.high);
    }
}

TEST(AdvisorText, CharactersAreCountedNotCodeUnits)
{
    EXPECT_EQ(AnalyzeSite::CharacterCount(QString()), 0);
    EXPECT_EQ(AnalyzeSite::CharacterCount(QStringLiteral("abc")), 3);
    // The four escaped bytes are one character in UTF-8 but two code units in a QString, so the
    // text has size 4 and count 3. The literal is split before "b" because the hex escape would
    // otherwise take that letter as another digit.
    EXPECT_EQ(AnalyzeSite::CharacterCount(QString::fromUtf8("a\xF0\x9F\x98\x80" "b")), 3);
    // The fixed sizes make a character lost from either set, or added to it, show up here.
    EXPECT_EQ(AnalyzeSite::PhraseSplitSet().size(), 25);
    EXPECT_EQ(AnalyzeSite::AttentionCharacters().size(), 11);
}

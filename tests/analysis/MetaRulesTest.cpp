/*
 * Table-driven tests send one made-up page at a time through the page advisor and check the
 * findings about its meta tags and its description. Each test fills a PageFacts, hands it to run()
 * and gets back two lists of severity and text pairs, one for each section, in the order the
 * advisor filed them. Because severity, full sentence and position are compared together, a change
 * to one of them fails the test. The rows sit on both sides of the limits at which a finding
 * changes.
 */
#include "AdvisorFixture.h"

#include <algorithm>

namespace {

using Items = std::vector<std::pair<int, QString>>;

// The enum values are held as plain ints so that they fit the first member of an Items pair.
constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
constexpr int kTip = SiteSuggestion::SuggestionTypeTip;

const QString kNoKeywordsAdded = QStringLiteral(
    "You have not added any keywords for this web page. Add keywords so your web page can be properly optimized.");
// The tails start with a space because the tests put the count in front, as in "You have added 4"
// plus this text. The word "keyword" stays singular for 4 just as for 1.
const QString kOptimalCountTail = QStringLiteral(
    " unique keyword to this web page. This is an optimal number of keywords to optimize a web page for.");
// Two severities share this text: 5 and 10 keywords give it as a tip, 11 give it as a warning. The
// text alone does not tell the cases apart, so the tests compare the severity too.
const QString kTargetFewTail = QStringLiteral(
    " unique keyword to this web page. You should generally target 2-4 keyword phrases per web page for best results.");
const QString kNoLongKeyword = QStringLiteral(
    "You do not have any keywords that are more than 2 words. It is often much easier and much more effective to optimize your web pages for more specific keyword terms. Trying to rank high for generic keyword terms can take a long time.");
const QString kNoLanguage = QStringLiteral(
    "You have not included your meta language tag. This tag will not only allow you to target specific searchers but it can also let Google know what language your web page is in so it can translate your webpage for foreign speaking searchers.");
const QString kNoFollow = QStringLiteral(
    "This page has been set to nofollow which means search engines will not follow the links on this page or spread this page's importance (pagerank) to linked pages.");
const QString kNoIndex = QStringLiteral(
    "This page has been set to not be indexed by search engines meaning it will not appear in the search engine results page for your targeted keywords");

const QString kNoDescription = QStringLiteral(
    "A web page description is used in the search engine results page to describe what the user will see when they visit your page. Enter a description between 100 and 200 characters long. Make sure it is unique for each page.");
const QString kShortDescription = QStringLiteral(
    "Your web page description is too short. Consider adding a longer description between 100 and 200 characters long.");
const QString kGoodDescription = QStringLiteral(
    "Your description tag is a good character length. Optimal titles are between 100 and 200 characters long. Search engines will display up to about 150 characters and cut off the description at the nearest word.");
const QString kLongDescription = QStringLiteral(
    "Your description tag is too long and it may be considered SPAM by search engines. Try removing unneeded details and keep your description length between 100 and 200 characters long.");
const QString kWayTooLongDescription = QStringLiteral(
    "Your description tag is way too long and it could be considered SPAM by search engines. Remove irrelevant content and keep your description length between 100 and 200 characters long.");
const QString kDescriptionNoKeywords = QStringLiteral(
    "Your description tag does not contain any of your keywords. It is a good idea to include 2 - 4 keywords in your Description tag. When people search for your site, keywords in your description tag are highlighted in bold and can attract extra attention.");
const QString kDescriptionOneKeywordTail = QStringLiteral(
    " of your keywords. Consider adding between 2 - 4 keywords in your description tag. When people search for your site, keywords in your description tag are highlighted in bold and can attract extra attention.");
const QString kDescriptionStuffedTail = QStringLiteral(
    " of your keywords. Stuffing too many keywords into your description tag may be considered SPAM by search engines. Ad up to 2 -4 keywords/keyword phrases. When people search for your site, keywords in your description tag are highlighted in bold and can attract extra attention.");
const QString kDescriptionAttention = QStringLiteral(
    "Your description tag contains a high number of attention grabbing characters such as (*%#{[]})<>. Consider reducing the number of these characters if you are using them to try and attract attention in search engine result pages. Some search engines may consider the overuse of these characters as SPAM.");

// Joins n different phrases, so 3 gives "keyword 1,keyword 2,keyword 3" and 0 gives an empty
// string. Each phrase has only two words, so the tip about missing long keywords can follow the
// count finding.
QString keywordList(int n)
{
    QStringList keywords;
    for (int i = 1; i <= n; ++i)
        keywords << QStringLiteral("keyword %1").arg(i);
    return keywords.join(QLatin1Char(','));
}

// Repeats the word together with a space and then cuts the last space: "seo" twice becomes "seo
// seo " and then "seo seo". The number of times is therefore the number of whole-word hits.
QString repeated(const QString &word, int times)
{
    // append() changes the string it is called on, so it works on a copy of the const argument.
    QString text = QString(word).append(QLatin1Char(' ')).repeated(times);
    text.chop(1);
    return text;
}

} // namespace

// The run() that takes an advisor is for tests that first give it a keyword and statistics; the
// other one suits tests that need the page alone.
class MetaRules : public AdvisorFixture
{
protected:
    // Both sections of one run: "Meta Tags" first, then "Description", and nothing between them.
    std::pair<Items, Items> run(const PageFacts &facts, AnalyzeSite &advisor)
    {
        advisor.Analyze(addPage(facts), m_db.get());
        const auto &headings = advisor.allSuggestions->Headings;
        // Written as i + 1 < size() because size() - 1 would wrap to a huge number on an empty
        // list. It also guarantees that headings[i + 1] exists when the pair is returned.
        for (size_t i = 0; i + 1 < headings.size(); ++i) {
            if (headings[i].Heading == QStringLiteral("Meta Tags")) {
                // An ASSERT cannot stand here, since it returns without a value and this function
                // has to return a pair. A wrong neighbour is reported and its items are still
                // handed back.
                EXPECT_EQ(headings[i + 1].Heading, QStringLiteral("Description"));
                return {items(headings[i]), items(headings[i + 1])};
            }
        }
        // After this failure the caller gets two empty lists, so a test that reads an entry by
        // index has to check the size first.
        ADD_FAILURE() << "no meta sections";
        return {};
    }
    std::pair<Items, Items> run(const PageFacts &facts)
    {
        // A fresh advisor for each call keeps the findings of one table row out of the next.
        PageRulesAdvisor advisor;
        return run(facts, advisor);
    }
};

// Walks the count finding over its limits: 0 warns, 1 and 4 are optimal, 5 and 10 bring the advice
// to target fewer phrases, and 11 turns the same advice into a warning.
TEST_F(MetaRules, KeywordCountBoundaries)
{
    struct Row
    {
        int count;
        std::pair<int, QString> finding;
    };
    const Row rows[] = {
        {0, {kWarning, kNoKeywordsAdded}},
        {1, {kTip, QStringLiteral("You have added 1") + kOptimalCountTail}},
        {4, {kTip, QStringLiteral("You have added 4") + kOptimalCountTail}},
        {5, {kTip, QStringLiteral("You have added 5") + kTargetFewTail}},
        {10, {kTip, QStringLiteral("You have added 10") + kTargetFewTail}},
        {11, {kWarning, QStringLiteral("You have added 11") + kTargetFewTail}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.count);
        PageFacts facts;
        // For a count of 0 the field keeps its default, which is a page without keywords, instead
        // of being set to an empty string.
        if (row.count > 0)
            facts.keywords = keywordList(row.count);
        const Items tags = run(facts).first;
        // ASSERT leaves the test at once; tags[0] on an empty vector would be undefined behaviour.
        ASSERT_FALSE(tags.empty());
        // Only the first entry is compared, as the two-word phrases of keywordList() can bring
        // further findings after it.
        EXPECT_EQ(tags[0], row.finding);
    }
}

// One long phrase is enough to silence the tip, wherever it stands in the list: the second row has
// it last, the third has it first. A page without keywords does not get the tip either, since it
// already has the warning about missing keywords.
TEST_F(MetaRules, LongKeywordTipOnlyWhenNoPhraseHasThreeWords)
{
    struct Row
    {
        std::optional<QString> keywords;
        bool tip;
    };
    const Row rows[] = {
        {QStringLiteral("seo, web design"), true},
        {QStringLiteral("seo, web design, cheap web design tools"), false},
        {QStringLiteral("cheap web design tools, seo"), false},
        {std::nullopt, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.keywords.value_or(QStringLiteral("<none>")).toStdString());
        PageFacts facts;
        facts.keywords = row.keywords;
        const Items tags = run(facts).first;
        // Counting the exact pair checks both ways at once: the tip is there once and not twice,
        // or it is absent. Other findings in the list do not matter here.
        EXPECT_EQ(std::count(tags.begin(), tags.end(), std::make_pair(kTip, kNoLongKeyword)), row.tip ? 1 : 0);
    }
}

// An empty language counts as a missing one, and the robots words are matched in any mix of
// capitals. The nofollow finding comes before the noindex one even when the tag names them the
// other way round, as the "NOINDEX, NOFOLLOW" row shows.
TEST_F(MetaRules, LanguageAndRobotsTags)
{
    struct Row
    {
        std::optional<QString> language;
        std::optional<QString> robots;
        Items after; // what follows the keyword findings
    };
    const Row rows[] = {
        {QStringLiteral("en"), std::nullopt, {}},
        {std::nullopt, std::nullopt, {{kWarning, kNoLanguage}}},
        {QString(), QStringLiteral("index, follow"), {{kWarning, kNoLanguage}}},
        {QStringLiteral("en"), QStringLiteral("NOINDEX, NOFOLLOW"), {{kWarning, kNoFollow}, {kWarning, kNoIndex}}},
        {QStringLiteral("en"), QStringLiteral("noindex"), {{kWarning, kNoIndex}}},
        {QStringLiteral("de"), QStringLiteral("NoFollow"), {{kWarning, kNoFollow}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.robots.value_or(QStringLiteral("<none>")).toStdString());
        PageFacts facts;
        // A single phrase of four words gives exactly one keyword finding, the optimal count of 1,
        // and keeps the long-keyword tip away. What follows in the list then comes from the
        // language and robots tags alone.
        facts.keywords = QStringLiteral("cheap web design tools");
        facts.language = row.language;
        facts.robots = row.robots;
        Items expected{{kTip, QStringLiteral("You have added 1") + kOptimalCountTail}};
        expected.insert(expected.end(), row.after.begin(), row.after.end());
        EXPECT_EQ(run(facts).first, expected);
    }
}

// The limits lie at 75, 250 and 350 characters: 74 is short, 75 to 250 good, 251 to 350 too long,
// and 351 way too long. Missing and empty descriptions give the same warning.
TEST_F(MetaRules, DescriptionLengthBoundaries)
{
    struct Row
    {
        std::optional<QString> description;
        std::pair<int, QString> finding;
    };
    // The last row checks what counts as a character. Its four UTF-8 bytes form one code point
    // that takes two QString units, so size() is 73 + 2 = 75, yet the finding is the short one
    // because only 74 characters are counted.
    const Row rows[] = {
        {std::nullopt, {kWarning, kNoDescription}},
        {QString(), {kWarning, kNoDescription}},
        {QString(74, u'x'), {kTip, kShortDescription}},
        {QString(75, u'x'), {kTip, kGoodDescription}},
        {QString(250, u'x'), {kTip, kGoodDescription}},
        {QString(251, u'x'), {kWarning, kLongDescription}},
        {QString(350, u'x'), {kWarning, kLongDescription}},
        {QString(351, u'x'), {kWarning, kWayTooLongDescription}},
        {QString(73, u'x') + QString::fromUtf8("\xF0\x9F\x98\x80"), {kTip, kShortDescription}},
    };
    for (const Row &row : rows) {
        // The trace shows -1 for a missing description, which keeps it apart from the empty one
        // with size 0.
        SCOPED_TRACE(row.description ? row.description->size() : -1);
        PageFacts facts;
        facts.description = row.description;
        const Items description = run(facts).second;
        ASSERT_FALSE(description.empty());
        // The page has no keywords, so a keyword finding follows the length finding; only the
        // length is judged here.
        EXPECT_EQ(description[0], row.finding);
    }
}

TEST_F(MetaRules, MissingKeywordsAndDescriptionGiveTheirFindings)
{
    // The expected list has no language warning, so a default PageFacts must carry a language
    // while its keywords and description are unset. Changing those defaults would break this test.
    PageFacts facts;
    const auto [tags, description] = run(facts);
    EXPECT_EQ(tags, Items({{kWarning, kNoKeywordsAdded}}));
    EXPECT_EQ(description, Items({{kWarning, kNoDescription}, {kWarning, kDescriptionNoKeywords}}));
}

// Hits are counted over all phrases together: none and one give a finding each, 2 to 6 give
// nothing, and 7 is stuffing. "seo web design" reaches 2 with one hit for each phrase. Capitals do
// not matter, but "web-design" is no hit for "web design", so that row counts 1.
TEST_F(MetaRules, DescriptionKeywordPhrasesAndAttentionCharacters)
{
    struct Row
    {
        QString description;
        Items after; // what follows the length finding
    };
    // Four attention characters, as in "{seo} [web design]", are accepted and a fifth brings the
    // warning. Repeats count as well: the last row uses only two different characters. Brackets
    // around a phrase do not hide it from the keyword count.
    const Row rows[] = {
        {QStringLiteral("shoes"), {{kWarning, kDescriptionNoKeywords}}},
        {QStringLiteral("seo"), {{kTip, QStringLiteral("Your description tag contains 1") + kDescriptionOneKeywordTail}}},
        {QStringLiteral("Seo & web-design"), {{kTip, QStringLiteral("Your description tag contains 1") + kDescriptionOneKeywordTail}}},
        {repeated(QStringLiteral("seo"), 2), {}},
        {QStringLiteral("seo web design"), {}},
        {repeated(QStringLiteral("seo"), 6), {}},
        {repeated(QStringLiteral("seo"), 7), {{kWarning, QStringLiteral("Your description tag contains 7") + kDescriptionStuffedTail}}},
        {QStringLiteral("{seo} [web design]"), {}},
        {QStringLiteral("{seo} [web design] #"), {{kWarning, kDescriptionAttention}}},
        {QStringLiteral("{seo} [web design] <>"), {{kWarning, kDescriptionAttention}}},
        {QStringLiteral("(((()))) shoes"), {{kWarning, kDescriptionNoKeywords}, {kWarning, kDescriptionAttention}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.description.toStdString());
        PageFacts facts;
        facts.keywords = QStringLiteral("seo, web design");
        facts.description = row.description;
        // The descriptions in the table are all under 75 characters, so the short-description tip
        // always comes first.
        Items expected{{kTip, kShortDescription}};
        expected.insert(expected.end(), row.after.begin(), row.after.end());
        EXPECT_EQ(run(facts).second, expected);
    }
}

// With statistics at hand, the description section starts with a comparison against the
// competitors, followed by the length finding and the keyword finding. An empty description gets
// no comparison and keeps just its two warnings.
TEST_F(MetaRules, ComparisonTipComesFirstAndKeywordPhrasesAreStillJudged)
{
    struct Row
    {
        QString description;
        double average;
        int deviation;
        std::optional<QString> tip;
    };
    // The advised range is the average minus and plus the deviation: 2 and 1 give 1-3, 4 and 1
    // give 3-5. The page's own count is taken from its description, so "Red shoes and shoes" is
    // used 2 times.
    const Row rows[] = {
        {QStringLiteral("Red shoes"), 2, 1, QStringLiteral("The keyword 'shoes' is used 2 time(s) on average in the description tag of the top search engine results. This page uses it 1 times.  You should use the keyword 1-3 time(s) in your description.")},
        {QStringLiteral("Red shoes and shoes"), 4, 1, QStringLiteral("The keyword 'shoes' is used 4 time(s) on average in the description tag of the top search engine results. This page uses it 2 times.  You should use the keyword 3-5 time(s) in your description.")},
        // Filed also when the competitors do not use the keyword; the range is then 1-0.
        {QStringLiteral("Red boots"), 0, 0, QStringLiteral("The keyword 'shoes' is used 0 time(s) on average in the description tag of the top search engine results. This page uses it 0 times.  You should use the keyword 1-0 time(s) in your description.")},
        {QString(), 2, 1, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.description.toStdString());
        PageFacts facts;
        // The page's keyword differs from the compared one, "shoes". "Red" occurs once in each
        // description that is not empty, which makes sure that a keyword finding follows.
        facts.keywords = QStringLiteral("red");
        facts.description = row.description;
        const QStringList urls{QStringLiteral("https://example.test/1")};
        PageRulesAdvisor advisor;
        advisor.Keyword = QStringLiteral("shoes");
        advisor.Urls = urls;
        advisor.multiParser = readyStatistics(advisor.Keyword, urls);
        // These values replace the ones from readyStatistics() and have to be set before run(),
        // which starts the analysis.
        advisor.multiParser->averageDescriptionCount = row.average;
        advisor.multiParser->deviationDescriptionCount = row.deviation;
        const Items description = run(facts, advisor).second;
        if (row.tip) {
            // The exact size guards the reads of entries 0 and 2 below.
            ASSERT_EQ(description.size(), 3u);
            EXPECT_EQ(description[0], std::make_pair(kTip, *row.tip));
            // The compared start is 30 characters long, including the space before the count; the
            // rest of the sentence is covered by the phrase test.
            EXPECT_EQ(description[2].second.left(30), QStringLiteral("Your description tag contains "));
        } else {
            EXPECT_EQ(description, Items({{kWarning, kNoDescription}, {kWarning, kDescriptionNoKeywords}}));
        }
    }
}

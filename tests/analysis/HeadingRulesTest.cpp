#include "AdvisorFixture.h"

#include <algorithm>

namespace {

using Items = std::vector<std::pair<int, QString>>;
using Heading = PageFacts::Heading;

constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
constexpr int kTip = SiteSuggestion::SuggestionTypeTip;
constexpr int kOK = SiteSuggestion::SuggestionTypeOK;

const QString kNoH1 = QStringLiteral(
    "Generally each web page should have one <h1> header tag as they are used by search engines to help rank your website. You should add an <h1> header tag to your web page.");
const QString kManyH1 = QStringLiteral(
    "A web page should contain only 1 <h1> header tag. Use the other header levels (h2-h6) for additional heading text.");
const QString kOneH1 = QStringLiteral(
    "This web page contains 1 <h1> header tag which is the optimal number of header tags to include on a page.");
const QString kNoH2 = QStringLiteral(
    "Your page does not contain an <h2> header tags. Consider adding <h2> tags with your targeted keywords as search engines use them to help rank your website.");

QString h2Ok(int count)
{
    return QStringLiteral("This web page contains ") + QString::number(count)
        + QStringLiteral(" <h2> header tags which is an optimal number of header tags to include on a page.");
}

QString noKeywords(const QString &caption)
{
    return QStringLiteral("The header tag '") + caption
        + QStringLiteral("' does not contain any of your keywords. Consider adding some of your keywords to this header tag.");
}

QString goodKeywords(const QString &caption, int n)
{
    return QStringLiteral("The header tag '") + caption + QStringLiteral("' contains ") + QString::number(n)
        + QStringLiteral(" of your keywords. This is a good amount of keywords to include.");
}

QString tooManyKeywords(const QString &caption, int n)
{
    return QStringLiteral("The header tag '") + caption + QStringLiteral("' contains ") + QString::number(n)
        + QStringLiteral(" of your keywords. Search Engines may consider this SPAM if you include too many of your keywords in your title.");
}

std::vector<Heading> levels(const QString &level, int count, qint32 firstPosition = 10)
{
    std::vector<Heading> list;
    for (int i = 0; i < count; ++i)
        list.push_back({level, QStringLiteral("seo %1").arg(i), firstPosition + 10 * i});
    return list;
}

} // namespace

class HeadingRules : public AdvisorFixture
{
protected:
    Items headers(const PageFacts &facts, AnalyzeSite &advisor)
    {
        return items(section(advisor, addPage(facts), QStringLiteral("Headers")));
    }
    Items headers(const PageFacts &facts)
    {
        PageRulesAdvisor advisor;
        return headers(facts, advisor);
    }
};

TEST_F(HeadingRules, PageWithoutHeadingsGetsTheH1AndH2TipsOnly)
{
    EXPECT_EQ(headers(PageFacts{}), Items({{kTip, kNoH1}, {kTip, kNoH2}}));
}

TEST_F(HeadingRules, H1CountAndWhereTheOnlyOneStands)
{
    struct Row
    {
        const char *name;
        int h1count;
        qint32 position; // of the first h1
        qint32 pageSize;
        std::optional<std::pair<int, QString>> finding;
    };
    const Row rows[] = {
        {"none", 0, 0, 100, std::make_pair(kTip, kNoH1)},
        {"two", 2, 90, 100, std::make_pair(kWarning, kManyH1)},
        {"three early", 3, 5, 100, std::make_pair(kWarning, kManyH1)},
        {"one at half", 1, 50, 100, std::make_pair(kOK, kOneH1)},
        {"one past half", 1, 51, 100, std::nullopt},
        {"one at half of an odd size", 1, 50, 101, std::make_pair(kOK, kOneH1)},
        {"one past half of an odd size", 1, 51, 101, std::nullopt},
        {"one at the start", 1, 0, 100, std::make_pair(kOK, kOneH1)},
        {"size unknown", 1, 10, 0, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        PageFacts facts;
        facts.pageSize = row.pageSize;
        facts.headings = levels(QStringLiteral("h1"), row.h1count, row.position);
        facts.headings.push_back({QStringLiteral("h2"), QStringLiteral("seo"), 1});
        Items expected;
        if (row.finding)
            expected.push_back(*row.finding);
        expected.push_back({kOK, h2Ok(1)});
        const Items found = headers(facts);
        EXPECT_EQ(Items(found.begin(), found.begin() + std::min<size_t>(found.size(), expected.size())), expected);
    }
}

TEST_F(HeadingRules, H2CountBoundaries)
{
    struct Row
    {
        int h2count;
        std::optional<std::pair<int, QString>> finding;
    };
    const Row rows[] = {
        {0, std::make_pair(kTip, kNoH2)},
        {1, std::make_pair(kOK, h2Ok(1))},
        {8, std::make_pair(kOK, h2Ok(8))},
        {9, std::nullopt},
        {12, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.h2count);
        PageFacts facts;
        facts.headings = levels(QStringLiteral("h2"), row.h2count);
        facts.headings.push_back({QStringLiteral("h1"), QStringLiteral("seo"), 0});
        const Items found = headers(facts);
        ASSERT_FALSE(found.empty());
        EXPECT_EQ(found[0], std::make_pair(kOK, kOneH1));
        if (row.finding)
            EXPECT_EQ(found.at(1), *row.finding);
        else
            EXPECT_EQ(found.size(), static_cast<size_t>(1 + row.h2count + 1)) << "only the per-heading findings follow";
    }
}

TEST_F(HeadingRules, KeywordPhrasesPerHeadingInPositionOrderAcrossLevels)
{
    PageFacts facts;
    facts.keywords = QStringLiteral("seo, web design");
    const QString three = QStringLiteral("SEO, seo and more seo");
    const QString five = QStringLiteral("seo seo seo web-design web design seo");
    const QString six = QStringLiteral("seo seo seo seo seo seo");
    facts.headings = {
        {QStringLiteral("h1"), QStringLiteral("Welcome"), 100},
        {QStringLiteral("h2"), QStringLiteral("Web design & SEO"), 400},
        {QStringLiteral("h3"), QStringLiteral("Our <seo> services"), 300},
        {QStringLiteral("h2"), three, 500},
        {QStringLiteral("h4"), five, 600},
        {QStringLiteral("h5"), six, 700},
        {QStringLiteral("h6"), QString(), 800},
        {QStringLiteral("h2"), QStringLiteral("seoul web designers"), 900},
    };
    const Items expected{
        {kOK, kOneH1},
        {kOK, h2Ok(3)},
        {kWarning, noKeywords(QStringLiteral("Welcome"))},
        {kOK, goodKeywords(QStringLiteral("Our <seo> services"), 1)},
        {kOK, goodKeywords(QStringLiteral("Web design & SEO"), 2)},
        {kWarning, tooManyKeywords(six, 6)},
        {kWarning, noKeywords(QString())},
        // A phrase only needs a space or the start before it, so it also counts inside a longer word.
        {kOK, goodKeywords(QStringLiteral("seoul web designers"), 2)},
    };
    EXPECT_EQ(headers(facts), expected) << "three and five occurrences give nothing";
}

TEST_F(HeadingRules, WithoutKeywordPhrasesEveryHeadingIsWarned)
{
    PageFacts facts;
    facts.headings = {{QStringLiteral("h1"), QStringLiteral("seo"), 10}, {QStringLiteral("h3"), QStringLiteral("web"), 20}};
    EXPECT_EQ(headers(facts), Items({{kOK, kOneH1},
                                     {kTip, kNoH2},
                                     {kWarning, noKeywords(QStringLiteral("seo"))},
                                     {kWarning, noKeywords(QStringLiteral("web"))}}));
}

TEST_F(HeadingRules, ComparisonJudgesTheH1CountAgainstTheCompetitorsAverage)
{
    struct Row
    {
        int average;
        int h1count;
        qint32 position;
        std::pair<int, QString> finding;
    };
    const Row rows[] = {
        {1, 1, 900, {kOK, QStringLiteral("The top ranking websites use an average of 1 h1 header tag(s) which matches the number of header tags on this page. This is a good amount of header tags to use.")}},
        {1, 2, 10, {kTip, QStringLiteral("The top ranking websites use an average of 1 h1 header tag(s). This page uses 2. Try to match the number of header tags used by the top ranking websites.")}},
        {2, 0, 10, {kTip, QStringLiteral("The top ranking websites use an average of 2 h1 header tag(s). This page uses 0. Try to match the number of header tags used by the top ranking websites.")}},
        {0, 0, 10, {kTip, QStringLiteral("The top ranking websites do not use any h1 header tags. This page uses 0 h1 headers. Use one h1 header tag to increase your chances of ranking above the top search results.")}},
        {0, 3, 10, {kTip, QStringLiteral("The top ranking websites do not use any h1 header tags. This page uses 3 h1 headers. Use one h1 header tag to increase your chances of ranking above the top search results.")}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.finding.second.toStdString());
        PageFacts facts;
        facts.headings = levels(QStringLiteral("h1"), row.h1count, row.position);
        const QStringList urls{QStringLiteral("https://example.test/1")};
        PageRulesAdvisor advisor;
        advisor.Keyword = QStringLiteral("seo");
        advisor.Urls = urls;
        advisor.multiParser = readyStatistics(advisor.Keyword, urls);
        advisor.multiParser->averageH1HeaderTagCount = row.average;
        const Items found = headers(facts, advisor);
        ASSERT_GE(found.size(), 2u);
        EXPECT_EQ(found[0], row.finding);
        EXPECT_EQ(found[1], std::make_pair(kTip, kNoH2));
    }
}

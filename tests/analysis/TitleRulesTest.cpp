/*
 * Judges page titles through PageRulesAdvisor and compares the suggestions filed under "Title" as
 * an ordered list of type and message. Each helper call builds a page from its title, adds it
 * through the fixture and reads that section from a new advisor. TitleRules covers the rules that
 * need the page alone, while TitleComparison also sets a keyword and prepared statistics of other
 * pages. Order is part of what is tested: several tests pick a finding by its place in the list.
 */
#include "AdvisorFixture.h"

#include <algorithm>
#include <cmath>

namespace {

using Items = std::vector<std::pair<int, QString>>;

// Held as int so that pairs made from them have the element type of Items and compare directly.
constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
constexpr int kTip = SiteSuggestion::SuggestionTypeTip;
constexpr int kOK = SiteSuggestion::SuggestionTypeOK;

// Messages are compared in full, so a change of wording or spacing in the advisor has to be made
// here too.
const QString kNotFound = QStringLiteral(
    "A web page title could not be found on this page. Your web page title is one of the most important elements in achieving high search engine rankings. Add a title that helps describe what the current page is all about.");
// Names that end in Tail are the part of a message after a number. They start with a space because
// the test puts "Your title tag contains" and the count in front.
const QString kTooShortTail = QStringLiteral(
    " characters which is too short. Consider adding more targeted keywords to your title tag. Your title tag should be between 40 and 120 characters long.");
const QString kGoodLength = QStringLiteral(
    "Your title tag is a good character length. Optimal titles are between 40 and 120 characters long. Google will display up to 66 characters and cut off the title at the nearest word while Yahoo will display up to 120 characters.");
const QString kMaySpam = QStringLiteral(
    "Your title tag is too long and it may be considered SPAM by search engines. Try removing irrelevant keywords and keep you title length between 40 and 120 characters long.");
const QString kCertainSpam = QStringLiteral(
    "Your title tag is too long and it will most certainly be considered SPAM by search engines. Try removing irrelevant keywords and keep you title length between 40 and 120 characters long.");
const QString kFewWords = QStringLiteral(
    "Your title tag contains less than 5 words, which is too few keywords. Consider adding more targeted keywords to your title to better describe the content of the page and increase your search engine rankings.");
const QString kGoodWords = QStringLiteral(
    "Your title tag contains an optimal amount of words. Using 5-10 words in your title tag provides enough content for a descriptive title tag.");
const QString kManyWords = QStringLiteral(
    "Your title tag contains over 15 words which will most certainly raise quality concerns about your website in search engines. Try reducing the number of words in your title to only include the most important 1 or 2 keyword terms.");
const QString kAttention = QStringLiteral(
    "Your title tag contains a high number of attention grabbing characters such as (*%#{[]})<>. Consider reducing the number of these characters if you are using them to try and attract attention in search engine result pages. Some search engines may consider the overuse of these characters as SPAM.");
// This message and the next end in a colon and a space, after which the stop words found are
// listed, parted by commas. Both contain "stop words", the phrase by which the stop word test
// picks out its findings.
const QString kManyStopwords = QStringLiteral(
    "Your title tag contains a very high number of stop words, which are words that search engines do not consider relevant when indexing web pages. You should remove stop words to help search engines focus only on your targeted keywords and allowing room for more important keyword phrases in your web page title. The following stop words were found in your title tag: ");
const QString kSomeStopwords = QStringLiteral(
    "Your title tag contains a high number of stop words, which are words that search engines do not consider relevant when indexing web pages. Try removing stop words to help search engines focus only on your targeted keywords and allowing room for more important keyword phrases in your web page title. The following stop words were found in your title tag: ");
// Contains "of your keywords" just as the three tails below do, so one search for that phrase
// finds a keyword finding of any kind.
const QString kNoKeywords = QStringLiteral(
    "Your title tag does not contain any of your keywords. Your title tag is the most important on page optimization that search engines consider for ranking your website. Include 2 - 3 keyword phrases in your title tag for best results.");
const QString kGoodKeywordsTail = QStringLiteral(" of your keywords. This is a good amount of keywords to include.");
const QString kOkKeywordsTail = QStringLiteral(
    " of your keywords. It is ok to include this many keywords but for a more highly targeted page, use 2 - 3 keyword phrases in your title tag.");
const QString kSpamKeywordsTail = QStringLiteral(
    " of your keywords. Search Engines may consider this SPAM if you include too many of your keywords in your title.");

QString repeated(const QString &word, int times)
{
    // Each copy brings its own trailing space, and chop removes the last one: "seo" three times
    // gives "seo seo seo".
    QString text = QString(word).append(QLatin1Char(' ')).repeated(times);
    text.chop(1);
    return text;
}

QString repeatedWarning(const QString &word, int n)
{
    // The word goes in with the spelling the title uses first, and n is the full number of uses,
    // not the number above the limit.
    return QStringLiteral("The keyword ") + word + QStringLiteral(" appears '") + QString::number(n)
        + QStringLiteral("' time(s) in your title tag. Stuffing the same keyword many times in your title tag may be regarded as SPAM to search engines. You should not include a specific keyword in your title tag more than 2 times.");
}

// n distinct words that are no stop words and no keywords.
QString distinctWords(int n)
{
    // The words are "worda", "wordb" and so on. The largest call asks for 16 and ends at "wordp";
    // above 26 the suffix would run past the letter z.
    QStringList words;
    for (int i = 0; i < n; ++i)
        words << QStringLiteral("word%1").arg(QChar(u'a' + i));
    return words.join(QLatin1Char(' '));
}

} // namespace

class TitleRules : public AdvisorFixture
{
protected:
    Items titleItems(const QString &title, const QString &keywords = {})
    {
        PageFacts facts;
        facts.title = title;
        // Without keywords the default of PageFacts stays in place instead of being overwritten by
        // an empty string.
        if (!keywords.isEmpty())
            facts.keywords = keywords;
        PageRulesAdvisor advisor;
        return items(section(advisor, addPage(facts), QStringLiteral("Title")));
    }
};

TEST_F(TitleRules, MissingTitleGivesTheNotFoundWordsAndKeywordFindings)
{
    // An empty title is still judged further: the not-found message takes the place of the length
    // finding, zero words count as too few, and the keyword is missed. The checks for attention
    // characters, stop words and repeats add nothing.
    const Items expected{{kTip, kNotFound}, {kTip, kFewWords}, {kWarning, kNoKeywords}};
    EXPECT_EQ(titleItems(QString(), QStringLiteral("seo")), expected);
}

TEST_F(TitleRules, LengthIsJudgedInCharactersAtEachBoundary)
{
    // One character outside the Basic Multilingual Plane, which QString stores as two UTF-16
    // units. It tells a count of characters from QString::size().
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    struct Row
    {
        QString title;
        int type;
        QString message;
    };
    // Both ends of each range are covered: up to 39 is too short, 40 to 120 is good, 121 to 200
    // may be spam and from 201 it is certain. With 38 letters and the emoji the size is 40 but the
    // length is 39 characters, so the title is still too short.
    const Row rows[] = {
        {QStringLiteral("x"), kTip, QStringLiteral("Your title tag contains 1") + kTooShortTail},
        {QString(39, u'x'), kTip, QStringLiteral("Your title tag contains 39") + kTooShortTail},
        {QString(40, u'x'), kOK, kGoodLength},
        {QString(120, u'x'), kOK, kGoodLength},
        {QString(119, u'x') + emoji, kOK, kGoodLength}, // 121 UTF-16 units, 120 characters
        {QString(38, u'x') + emoji, kTip, QStringLiteral("Your title tag contains 39") + kTooShortTail},
        {QString(121, u'x'), kWarning, kMaySpam},
        {QString(200, u'x'), kWarning, kMaySpam},
        {QString(201, u'x'), kWarning, kCertainSpam},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title.size());
        const auto found = titleItems(row.title);
        ASSERT_FALSE(found.empty());
        // The length finding comes first in the list. Later findings vary from row to row and are
        // not compared here.
        EXPECT_EQ(found[0], std::make_pair(row.type, row.message));
    }
}

TEST_F(TitleRules, WordCountBoundaries)
{
    struct Row
    {
        int words;
        int type;
        QString message;
    };
    // Fewer than 5 words are too few, 5 to 15 are good and from 16 on there are too many.
    const Row rows[] = {
        {4, kTip, kFewWords}, {5, kOK, kGoodWords}, {15, kOK, kGoodWords}, {16, kWarning, kManyWords},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.words);
        const auto found = titleItems(distinctWords(row.words));
        // The word count finding is second, after the one on length, so the list must hold two
        // before index 1 is read.
        ASSERT_GE(found.size(), 2u);
        EXPECT_EQ(found[1], std::make_pair(row.type, row.message));
    }
}

TEST_F(TitleRules, FiveAttentionCharactersGiveTheWarning)
{
    struct Row
    {
        QString title;
        bool warned;
    };
    // The limit is five characters in total, of mixed kinds: four opening brackets and a closing
    // one warn, four alone do not. In "<b>#{Shoes}" the five are <, >, #, { and }, so what looks
    // like a tag is counted as plain text. Exclamation marks, dollar signs and question marks do
    // not count, even nine of them.
    const Row rows[] = {
        {QStringLiteral("((((Shoes) on sale here today"), true},
        {QStringLiteral("((((Shoes on sale here today"), false},
        {QStringLiteral("<b>#{Shoes} on sale here today"), true},
        {QStringLiteral("Shoes!!! $$$ ??? on sale"), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        const auto found = titleItems(row.title);
        // Counting equal items also shows that the warning is filed once per title, not once per
        // character.
        EXPECT_EQ(std::count(found.begin(), found.end(), std::make_pair(kWarning, kAttention)), row.warned ? 1 : 0);
    }
}

TEST_F(TitleRules, StopWordsAreCountedAndListedInTitleOrder)
{
    struct Row
    {
        QString title;
        std::optional<std::pair<int, QString>> finding;
    };
    // Five to eight stop words give the tip and nine give the warning, while four give no finding.
    // Repeats count each time and keep their spelling, so "The, of, the, and, a" makes five. In
    // the second row "tip" is no stop word, which leaves eight.
    const Row rows[] = {
        {QStringLiteral("The cat of the hat and a dog"), std::make_pair(kTip, kSomeStopwords + QStringLiteral("The, of, the, and, a"))},
        {QStringLiteral("the a of and tip for in to is"), std::make_pair(kTip, kSomeStopwords + QStringLiteral("the, a, of, and, for, in, to, is"))},
        {QStringLiteral("the a of and for in to is on shoes"), std::make_pair(kWarning, kManyStopwords + QStringLiteral("the, a, of, and, for, in, to, is, on"))},
        {QStringLiteral("the a of and shoes"), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        const auto found = titleItems(row.title);
        Items stopwordItems;
        for (const auto &item : found) {
            // Collects the tip and the warning alike, so a title that wrongly got both would fail
            // the comparison below.
            if (item.second.contains(QStringLiteral("stop words")))
                stopwordItems.push_back(item);
        }
        if (row.finding)
            EXPECT_EQ(stopwordItems, Items{*row.finding});
        else
            EXPECT_TRUE(stopwordItems.empty());
    }
}

TEST_F(TitleRules, WordsUsedThreeTimesGiveOneWarningEach)
{
    struct Row
    {
        QString title;
        Items warnings;
    };
    // Uses are counted without regard to case or the comma after a word, so "Cheap" and two of
    // "cheap" make 3, reported in the first spelling. Two uses are allowed: "wait" gets no
    // warning. Warnings follow the order in which the words first appear.
    const Row rows[] = {
        {QStringLiteral("Cheap shoes, cheap boots, cheap socks"), {{kWarning, repeatedWarning(QStringLiteral("Cheap"), 3)}}},
        {QStringLiteral("go go go stop stop stop stop wait wait"),
         {{kWarning, repeatedWarning(QStringLiteral("go"), 3)}, {kWarning, repeatedWarning(QStringLiteral("stop"), 4)}}},
        {QStringLiteral("shoes boots shoes boots"), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        const auto found = titleItems(row.title);
        Items warnings;
        for (const auto &item : found) {
            // Enough to pick out the repeat warnings here because titleItems sets up no
            // comparison; the comparison tip starts with the same words.
            if (item.second.startsWith(QStringLiteral("The keyword ")))
                warnings.push_back(item);
        }
        EXPECT_EQ(warnings, row.warnings);
    }
}

TEST_F(TitleRules, KeywordPhrasesAreCountedAfterTheSplitCharactersAreDeleted)
{
    struct Row
    {
        QString title;
        QString keywords;
        std::pair<int, QString> finding;
    };
    // Deleting the hyphen joins the parts: "Web-Design" becomes one word, so the phrase "web
    // design" is missed and only "seo" counts. The keywords are not treated that way, so
    // "e-commerce" misses a title that "ecommerce" matches. The number is of uses, not of
    // different keywords: "seo" five times gives 5. One or two uses are good, three to five are ok
    // and six are spam.
    const Row rows[] = {
        {QStringLiteral("SEO tips for Web-Design"), QStringLiteral("seo, web design"), {kTip, QStringLiteral("Your title tag contains 1") + kGoodKeywordsTail}},
        {QStringLiteral("Shop for shoes"), QStringLiteral("seo"), {kWarning, kNoKeywords}},
        {QStringLiteral("Best e-commerce shop"), QStringLiteral("e-commerce"), {kWarning, kNoKeywords}},
        {QStringLiteral("Best e-commerce shop"), QStringLiteral("ecommerce"), {kTip, QStringLiteral("Your title tag contains 1") + kGoodKeywordsTail}},
        {QStringLiteral("seo and web design"), QStringLiteral("seo, web design"), {kTip, QStringLiteral("Your title tag contains 2") + kGoodKeywordsTail}},
        {repeated(QStringLiteral("seo"), 3), QStringLiteral("seo"), {kTip, QStringLiteral("Your title tag contains 3") + kOkKeywordsTail}},
        {repeated(QStringLiteral("seo"), 5), QStringLiteral("seo"), {kTip, QStringLiteral("Your title tag contains 5") + kOkKeywordsTail}},
        {repeated(QStringLiteral("seo"), 6), QStringLiteral("seo"), {kWarning, QStringLiteral("Your title tag contains 6") + kSpamKeywordsTail}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.title.toStdString() + " / " + row.keywords.toStdString());
        const auto found = titleItems(row.title, row.keywords);
        ASSERT_FALSE(found.empty());
        // The keyword finding is filed last. Its index is not fixed, since titles that repeat
        // "seo" also get a repeat warning before it.
        EXPECT_EQ(found.back(), row.finding);
    }
}

TEST_F(TitleRules, EveryStepFilesInOrder)
{
    // Sets off each step at once: 64 characters, 13 words, 6 brackets, 6 stop words, "cheap" three
    // times and the keyword "shoes" once. The expected list gives the order of the steps, on which
    // the tests that read a fixed place depend.
    const QString title = QStringLiteral("(Cheap) [cheap] {cheap} shoes for the kids of the town and a dog");
    const Items expected{
        {kOK, kGoodLength},
        {kOK, kGoodWords},
        {kWarning, kAttention},
        {kTip, kSomeStopwords + QStringLiteral("for, the, of, the, and, a")},
        {kWarning, repeatedWarning(QStringLiteral("Cheap"), 3)},
        {kTip, QStringLiteral("Your title tag contains 1") + kGoodKeywordsTail},
    };
    EXPECT_EQ(titleItems(title, QStringLiteral("shoes")), expected);
}

class TitleComparison : public AdvisorFixture
{
protected:
    // Runs the Title section with figures for other pages at hand. The statistics are readied for
    // the same keyword and addresses that the advisor holds, and the two figures under test are
    // then written over before the section is asked for.
    Items compare(const QString &title, double average, int deviation)
    {
        PageFacts facts;
        facts.title = title;
        facts.keywords = QStringLiteral("shoes");
        const QStringList urls{QStringLiteral("https://example.test/1"), QStringLiteral("https://example.test/2")};
        PageRulesAdvisor advisor;
        advisor.Keyword = QStringLiteral("shoes");
        advisor.Urls = urls;
        advisor.multiParser = readyStatistics(advisor.Keyword, urls);
        advisor.multiParser->averageTitleCount = average;
        advisor.multiParser->deviationTitleCount = deviation;
        return items(section(advisor, addPage(facts), QStringLiteral("Title")));
    }
};

TEST_F(TitleComparison, TipGivesTheAverageThePagesCountAndTheRange)
{
    struct Row
    {
        QString title;
        double average;
        int deviation;
        QString tip;
    };
    // The range is the average less and plus the deviation: 3 and 2 give 1-5, 3 and 1 give 2-4,
    // and a deviation of 0 gives 2-2. An average of 0 has its own wording without a range, even
    // when the deviation is 3. The page's own count is reported in both wordings, also when it is
    // 0.
    const Row rows[] = {
        {QStringLiteral("Blue shoes"), 3, 2, QStringLiteral("The keyword 'shoes' is used 3 time(s) on average by the top search engine results. This page uses it 1 time(s).  You should use the keyword 1-5 time(s)")},
        {QStringLiteral("Blue shoes"), 3, 1, QStringLiteral("The keyword 'shoes' is used 3 time(s) on average by the top search engine results. This page uses it 1 time(s).  You should use the keyword 2-4 time(s)")},
        {QStringLiteral("Blue shoes"), 2, 0, QStringLiteral("The keyword 'shoes' is used 2 time(s) on average by the top search engine results. This page uses it 1 time(s).  You should use the keyword 2-2 time(s)")},
        {QStringLiteral("Red shoes, blue shoes"), 0, 0, QStringLiteral("The keyword 'shoes' is not used by the top search engine results. This page uses it 2 time(s).  Using this keyword in your web page title tag could dramatically increase your search engine rankings.")},
        {QStringLiteral("Red boots"), 0, 3, QStringLiteral("The keyword 'shoes' is not used by the top search engine results. This page uses it 0 time(s).  Using this keyword in your web page title tag could dramatically increase your search engine rankings.")},
        // A mean over no page is no number; it reads as not used rather than as a garbage integer.
        {QStringLiteral("Blue shoes"), std::nan(""), 0, QStringLiteral("The keyword 'shoes' is not used by the top search engine results. This page uses it 1 time(s).  Using this keyword in your web page title tag could dramatically increase your search engine rankings.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.tip.toStdString());
        const auto found = compare(row.title, row.average, row.deviation);
        ASSERT_FALSE(found.empty());
        // With statistics present the comparison tip comes before the length finding, so it is the
        // first item.
        EXPECT_EQ(found[0], std::make_pair(kTip, row.tip));
    }
}

TEST_F(TitleComparison, KeywordPhrasesAreNotJudgedAndAWordlessTitleIsNotCompared)
{
    const auto withTitle = compare(QStringLiteral("shoes shoes"), 1, 0);
    // The searched phrase occurs in each of the four keyword messages, from none found to spam, so
    // this rules out all of them although the page has a keyword that its title uses.
    for (const auto &item : withTitle)
        EXPECT_FALSE(item.second.contains(QStringLiteral("of your keywords"))) << item.second.toStdString();

    // An empty title gets neither the comparison nor a keyword finding, which leaves two of the
    // three findings it has without a comparison keyword.
    const Items expected{{kTip, kNotFound}, {kTip, kFewWords}};
    EXPECT_EQ(compare(QString(), 3, 1), expected);
    // "&&" has characters but no word. Its first finding is a tip, and since the comparison is a
    // tip as well, the type alone proves little; the check of the opening words below tells them
    // apart.
    EXPECT_EQ(compare(QStringLiteral("&&"), 3, 1).front().first, kTip);
    EXPECT_FALSE(compare(QStringLiteral("&&"), 3, 1).front().second.startsWith(QStringLiteral("The keyword")));
}

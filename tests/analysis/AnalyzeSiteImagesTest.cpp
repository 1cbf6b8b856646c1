// The advisor's image rules over generated pages.
#include "AdvisorSiteFixture.h"

#include <analysis/SiteSuggestion.h>

namespace {

constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
constexpr int kTip = SiteSuggestion::SuggestionTypeTip;
constexpr int kOK = SiteSuggestion::SuggestionTypeOK;

// The four summaries below are parent items: the count in the text is the number of images
// concerned, and each of those images has its own child item underneath.
QString missingSummary(int count)
{
    return QStringLiteral("This page has '%1' image(s) with no alternative image text. Alternative image text is used "
                          "to properly rank websites in normal search results and in image search results. It also "
                          "appears when the image cannot be displayed for your visitors.")
        .arg(count);
}
// Covers both grades of long text, the tips and the warnings. The summary itself is a warning even
// when some of its children are tips.
QString longSummary(int count)
{
    return QStringLiteral("This page has '%1' image(s) with alternative text that may be too long for search engines "
                          "causing your page to be considered SPAM. Keep your alternative image text under 150 "
                          "characters long.")
        .arg(count);
}
// The summary is a warning, while its children, built with noKeyword(), are tips.
QString noKeywordSummary(int count)
{
    return QStringLiteral("This page has '%1' image(s) that contain none of your keywords in their alternative image "
                          "text. Including keywords in your alternative image text can help your webpage rank higher "
                          "in search engines.")
        .arg(count);
}
// Counts images, not keywords: an image with 4 keywords and one with 3 make a count of 2.
QString tooManySummary(int count)
{
    return QStringLiteral("This page has '%1' image(s) that contains too many of your keywords in their alternative "
                          "image text. Including too many keywords in your alternative text may cause search engines "
                          "to consider your website as SPAM.")
        .arg(count);
}
QString noKeyword(const QString &name)
{
    return QStringLiteral("The alternative text for the image '") + name
        + QStringLiteral("' does not contain any of your keywords.");
}

// Starts with a space because it is appended directly to the sentence before it. The advice that
// may follow brings its own leading space too.
const QString kDensityNote = QStringLiteral(
    " Keyword density is measured by dividing the number of times the keyword appears in the alternative image text "
    "by the number of words in the alternative image.");

} // namespace

using Rule = OneRuleAdvisor::Rule;

// Adds nothing to the fixture; the separate type gives these tests their own suite name.
class AnalyzeSiteImagesTest : public AdvisorSiteFixture
{};

// Keywords are set here, so the empty list comes from the lack of images and not from a lack of
// keywords. The section with its heading is still created, which runRule() checks as well.
TEST_F(AnalyzeSiteImagesTest, PageWithoutImagesGetsAnEmptySection)
{
    const qint64 id = addPage(QStringLiteral("page.html"));
    const cSuggestionHeading heading = runRule(Rule::Images, id, QStringLiteral("blue"));
    EXPECT_EQ(heading.Heading, QStringLiteral("Images"));
    EXPECT_TRUE(heading.Items.empty());
}

TEST_F(AnalyzeSiteImagesTest, AlternativeTextLengthBoundaries)
{
    struct Row
    {
        int length;
        int type; // 0: no length finding
    };
    // Up to 150 characters there is no finding, from 151 to 200 a tip, and from 201 a warning.
    // Each text is "blue " (5 characters) plus length - 5 times x, so the row for 151 adds 146 of
    // them.
    const Row rows[] = {{150, 0}, {151, kTip}, {200, kTip}, {201, kWarning}};
    const qint64 id = addPage(QStringLiteral("page.html"));
    // Every text starts with the keyword, so none lands in the no-keyword list.
    for (const Row &row : rows)
        addImage(id, QStringLiteral("img%1.png").arg(row.length), QStringLiteral("blue ") + QString(row.length - 5, 'x'));
    // Length counts characters: 150 accented letters are not long, though they take 300 bytes.
    addImage(id, QStringLiteral("accents.png"), QStringLiteral("blue ") + QString(145, QChar(0xE9)));

    const cSuggestionHeading heading = runRule(Rule::Images, id, QStringLiteral("blue"));
    // Each of the five images holds the keyword once, which is a good amount, so each gets an OK
    // item. These come before the summaries.
    ASSERT_EQ(heading.Items.size(), 6u); // five OK items, then the long summary
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(heading.Items.at(i).Type, kOK);
    EXPECT_EQ(heading.Items.at(0).Message,
              QStringLiteral("Your alternative text for the image 'img150.png' contains 1 of your keywords. This is a "
                             "good amount of keywords to include."));
    // Three of the five are too long: 151, 200 and 201. The two texts of exactly 150 characters
    // are not counted.
    EXPECT_EQ(items(heading).at(5), item(kWarning, longSummary(3)));
    // Children follow the order in which the images were added. Above 200 characters both the type
    // and the wording change.
    const std::vector<Item> expected = {
        item(kTip, QStringLiteral("The alternative image text for the image 'img151.png' contains '151' characters. "
                                  "Try to keep your alternative image text under 150 characters to avoid search "
                                  "engines considering your site to be SPAM.")),
        item(kTip, QStringLiteral("The alternative image text for the image 'img200.png' contains '200' characters. "
                                  "Try to keep your alternative image text under 150 characters to avoid search "
                                  "engines considering your site to be SPAM.")),
        item(kWarning, QStringLiteral("The alternative image text for the image 'img201.png' contains '201' characters "
                                      "and will probably be considered SPAM by most search engines.")),
    };
    EXPECT_EQ(children(heading.Items.at(5)), expected);
}

// The keyword list is split at the comma into two phrases, and an image's count is the sum over
// both. "blue widget" counts 2, once for "blue" and once for the whole phrase, so its repetition
// in f.png gives 4. A count of 0 goes to the no-keyword list, 1 or 2 is OK, and 3 or more is too
// many.
TEST_F(AnalyzeSiteImagesTest, MissingTextsAndKeywordPhraseCounts)
{
    const qint64 id = addPage(QStringLiteral("page.html"));
    // A null text makes the image missing. Missing images are left out of the keyword lists: only
    // b, g and i make up the no-keyword count of 3.
    addImage(id, QStringLiteral("a.png"), QString());
    addImage(id, QStringLiteral("b.png"), QStringLiteral(" "));                       // not missing, no keyword
    addImage(id, QStringLiteral("c.png"), QStringLiteral("(Blue) thing"));            // 1: characters deleted
    addImage(id, QStringLiteral("d.png"), QString());
    addImage(id, QStringLiteral("e.png"), QStringLiteral("blue widget"));             // 2: both phrases
    addImage(id, QStringLiteral("f.png"), QStringLiteral("blue widget, blue widget")); // 4
    addImage(id, QStringLiteral("g.png"), QStringLiteral("green-widget"));            // 0: "greenwidget"
    addImage(id, QStringLiteral("h.png"), QStringLiteral("bluebird"));                // 1: a space before is enough
    // Long and without keywords: one finding in each list.
    addImage(id, QStringLiteral("i.png"), QString(240, 'y'));
    addImage(id, QStringLiteral("j.png"), QStringLiteral("blue blue blue"));           // 3: already too many

    const cSuggestionHeading heading = runRule(Rule::Images, id, QStringLiteral("blue, blue widget"));
    auto ok = [](const QString &name, int count) {
        return item(kOK, QStringLiteral("Your alternative text for the image '%1' contains %2 of your keywords. This is "
                                        "a good amount of keywords to include.")
                             .arg(name)
                             .arg(count));
    };
    // OK items come first in image order, then the summaries in a fixed order: missing, too long,
    // no keyword, too many. The indexes 3 to 6 used below rest on this.
    const std::vector<Item> expected = {
        ok(QStringLiteral("c.png"), 1),
        ok(QStringLiteral("e.png"), 2),
        ok(QStringLiteral("h.png"), 1),
        item(kWarning, missingSummary(2)),
        item(kWarning, longSummary(1)),
        item(kWarning, noKeywordSummary(3)),
        item(kWarning, tooManySummary(2)),
    };
    // An assertion that stops the test, because the checks after it read items by index.
    ASSERT_EQ(items(heading), expected);
    EXPECT_EQ(children(heading.Items.at(3)),
              (std::vector<Item>{
                  item(kWarning, QStringLiteral("The image 'a.png' does not have an alternative text specified.")),
                  item(kWarning, QStringLiteral("The image 'd.png' does not have an alternative text specified."))}));
    // The one long text is the 240 characters of i.png, which also shows up in the next list.
    EXPECT_EQ(children(heading.Items.at(4)).size(), 1u);
    EXPECT_EQ(children(heading.Items.at(5)),
              (std::vector<Item>{item(kTip, noKeyword(QStringLiteral("b.png"))),
                                 item(kTip, noKeyword(QStringLiteral("g.png"))),
                                 item(kTip, noKeyword(QStringLiteral("i.png")))}));
    EXPECT_EQ(children(heading.Items.at(6)),
              (std::vector<Item>{item(kWarning, QStringLiteral("Your alternative text for the image 'f.png' contains 4 "
                                                               "of your keywords.")),
                                 item(kWarning, QStringLiteral("Your alternative text for the image 'j.png' contains 3 "
                                                               "of your keywords."))}));
}

// The advised range is the average plus and minus the deviation, with the lower end never below 1.
// So 4 and 3 give 1 to 7, while 1 and 2 would give -1 to 3 and become 1 to 3. An average of 0
// switches to a different message, whatever the deviation.
TEST_F(AnalyzeSiteImagesTest, CompetitorKeywordCountRange)
{
    struct Row
    {
        double average;
        int deviation;
        QString advice; // "" for the not-used-at-all tip
    };
    const Row rows[] = {
        {4, 3, QStringLiteral("1 to 7")},
        {2, 0, QStringLiteral("2 to 2")},
        {1, 2, QStringLiteral("1 to 3")},
        {0, 2, {}},
    };
    const qint64 id = addPage(QStringLiteral("page.html"));
    // Holds "red" twice, the figure quoted in the message. The page has no keywords of its own, so
    // this image still ends up in the no-keyword list: the advisor's Keyword is not one of the
    // page's keywords.
    addImage(id, QStringLiteral("a.png"), QStringLiteral("red shoes and red hats"));
    addImage(id, QStringLiteral("b.png"), QString());
    // These tests call Analyze() directly instead of going through runRule(), so they commit the
    // page themselves. Once is enough, as the rows change only the statistics.
    m_db->CommitDB();
    for (const Row &row : rows) {
        SCOPED_TRACE(row.average);
        // A new advisor for each row keeps suggestions and statistics of the previous row out of
        // the result.
        OneRuleAdvisor advisor(Rule::Images);
        advisor.Keyword = QStringLiteral("red");
        advisor.Urls = {QStringLiteral("http://example.com/")};
        // Built from the advisor's own keyword and addresses, so that the statistics count as made
        // for this very search. readyStatistics() has already run its Analyze() on blank page
        // data, so the figures have to be written after this call.
        advisor.multiParser = readyStatistics(advisor.Keyword, advisor.Urls);
        advisor.multiParser->averageImageCount = row.average;
        advisor.multiParser->deviationImageCount = row.deviation;
        advisor.multiParser->averageImageDensity = 0; // no density comparison
        advisor.Analyze(id, m_db.get());
        const cSuggestionHeading &heading = advisor.allSuggestions->Headings.at(0);
        // The two arg() calls belong to the second text only; the first has no placeholders. An
        // average of 4 is printed as "4", without decimals.
        const QString expected = row.advice.isEmpty()
            ? QStringLiteral("The keyword 'red' is not used at all in the alternative image text of the top ranking "
                             "websites. This is a great opportunity to place this keyword in your alternative image "
                             "text for better rankings.")
            : QStringLiteral("The keyword 'red' is used %1 time(s) on average by the top ranking websites. This "
                             "website uses it 2 time(s). You should use this keyword %2 time(s) in your alternative "
                             "image text for optimal rankings.")
                  .arg(row.average)
                  .arg(row.advice);
        // front() and back() are undefined on an empty vector, so the test has to stop here if
        // nothing was reported.
        ASSERT_FALSE(heading.Items.empty());
        EXPECT_EQ(items(heading).front(), item(kTip, expected));
        // The comparison comes first; the page's own findings follow.
        EXPECT_EQ(items(heading).back(), item(kWarning, noKeywordSummary(1)));
    }
}

// The page's density is the sum of its images' densities, not their mean. It is compared with the
// competitors' average: a lower average advises removing the keyword, a higher one adding it, and
// an equal one is OK.
TEST_F(AnalyzeSiteImagesTest, CompetitorDensityComparison)
{
    struct Row
    {
        double averageDensity;
        // The marker 0 works only as long as the tip type is a different number.
        int type; // 0: no density suggestion
        QString message;
    };
    // The page's images: "red shoes" (density 0.5) and "red red" (1): the page's density is 1.5.
    const Row rows[] = {
        {0, 0, {}},
        {1, kTip,
         QStringLiteral("The average keyword density of the top ranking websites for the keyword 'red' in the "
                        "alternative text is 1. This webpage has a keyword density of 1.5.")
             + kDensityNote
             + QStringLiteral(" Try to match the keyword density of the top ranking websites by removing this keyword "
                              "from your alternative image text.")},
        {2, kTip,
         QStringLiteral("The average keyword density of the top ranking websites for the keyword 'red' in the "
                        "alternative text is 2. This webpage has a keyword density of 1.5.")
             + kDensityNote
             + QStringLiteral(" Try to match the keyword density of the top ranking websites by adding this keyword to "
                              "your alternative image text.")},
    };
    const qint64 id = addPage(QStringLiteral("page.html"));
    addImage(id, QStringLiteral("a.png"), QStringLiteral("red shoes"));
    addImage(id, QStringLiteral("b.png"), QStringLiteral("red red"));
    // One image whose single word is the keyword gives a density of exactly 1, for the case where
    // both sides are equal.
    const qint64 matching = addPage(QStringLiteral("matching.html"));
    addImage(matching, QStringLiteral("c.png"), QStringLiteral("red"));
    const qint64 empty = addPage(QStringLiteral("empty.html"));
    m_db->CommitDB();

    // Returns a copy of the section, since the advisor that owns the original is destroyed when
    // the lambda ends.
    auto comparison = [&](qint64 page, double averageDensity) {
        OneRuleAdvisor advisor(Rule::Images);
        advisor.Keyword = QStringLiteral("red");
        advisor.Urls = {QStringLiteral("http://example.com/")};
        advisor.multiParser = readyStatistics(advisor.Keyword, advisor.Urls);
        // A count average above 0 makes the count comparison speak as well. It takes index 0,
        // which is why the density suggestion is looked for at index 1.
        advisor.multiParser->averageImageCount = 3;
        advisor.multiParser->deviationImageCount = 1;
        advisor.multiParser->averageImageDensity = averageDensity;
        advisor.Analyze(page, m_db.get());
        return advisor.allSuggestions->Headings.at(0);
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.averageDensity);
        const cSuggestionHeading heading = comparison(id, row.averageDensity);
        ASSERT_GE(heading.Items.size(), 1u);
        // Without a density suggestion, index 1 may hold one of the page's own findings or not
        // exist at all. Hence the size check first and the comparison by opening words.
        if (row.type == 0) {
            EXPECT_FALSE(heading.Items.size() > 1 && heading.Items.at(1).Message.startsWith(QStringLiteral("The average")));
        } else {
            ASSERT_GE(heading.Items.size(), 2u);
            EXPECT_EQ(items(heading).at(1), item(row.type, row.message));
        }
    }

    const cSuggestionHeading same = comparison(matching, 1);
    ASSERT_GE(same.Items.size(), 2u);
    EXPECT_EQ(items(same).at(1),
              item(kOK, QStringLiteral("The average keyword density of the top ranking websites for the keyword 'red' "
                                       "in the alternative text is 1 which matches the keyword density for this page.")
                            + kDensityNote));

    // Without images the page's count and density are 0.
    const cSuggestionHeading none = comparison(empty, 2);
    // The full list is compared: with no images there are no findings of the page's own after the
    // two comparisons. The range comes from 3 plus and minus 1, and a density of 0 is below 2, so
    // the advice is to add the keyword.
    EXPECT_EQ(items(none),
              (std::vector<Item>{
                  item(kTip, QStringLiteral("The keyword 'red' is used 3 time(s) on average by the top ranking websites. "
                                            "This website uses it 0 time(s). You should use this keyword 2 to 4 "
                                            "time(s) in your alternative image text for optimal rankings.")),
                  item(kTip, QStringLiteral("The average keyword density of the top ranking websites for the keyword "
                                            "'red' in the alternative text is 2. This webpage has a keyword density of "
                                            "0.")
                                 + kDensityNote
                                 + QStringLiteral(" Try to match the keyword density of the top ranking websites by "
                                                  "adding this keyword to your alternative image text."))}));
}

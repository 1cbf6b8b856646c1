/*
 * Checks two things against fixed inputs: how often and how early a phrase occurs in a text, and
 * how a text is cut into words. The density calls report through three reference arguments besides
 * their return value, so the tests look at all four. The splitting tests also depend on a
 * process-wide stop-word dictionary, which their fixture saves before each test and puts back
 * afterwards.
 */
#include <analysis/SEOString.h>

#include <foundation/StringFunctions.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// One case: the two inputs as UTF-8 bytes, then the return value and the three figures expected
// from them.
struct DensityRow
{
    const char *phrase;
    const char *text;
    // False where the phrase or the text holds no word at all. A phrase that merely does not occur
    // still gives true, with zero figures.
    bool result;
    int count;
    // Matches divided by (words in the text / words in the phrase): two matches of a two-word
    // phrase in nine words give 2 / 4.5, about 0.44.
    double density;
    // Falls from 100 with the position of the first match: "Paris" has three of nine words before
    // it, so 100 - 33.3 = 66.7. It is 0 without a match.
    double prominence;
};

TEST(SEOStringTest, KeywordDensityTable)
{
    const char *trip = "Cheap flights to Paris and cheap flights to Rome";
    const DensityRow rows[] = {
        {"cheap flights", trip, true, 2, 2.0 / (9.0 / 2.0), 100.0},
        {"flights to", trip, true, 2, 2.0 / (9.0 / 2.0), 100.0 - (1.0 / 9.0) * 100.0},
        {"Paris", trip, true, 1, 1.0 / 9.0, 100.0 - (3.0 / 9.0) * 100.0},
        {"Rome", trip, true, 1, 1.0 / 9.0, 100.0 - (8.0 / 9.0) * 100.0},
        {"rome paris", trip, true, 0, 0, 0},
        {"CHEAP-flights", trip, true, 2, 2.0 / (9.0 / 2.0), 100.0}, // punctuation in the phrase plays no part
        {"a a", "a a a", true, 2, 2.0 / (3.0 / 2.0), 100.0},        // overlaps count; density above 1
        {"Paris", "Parisian nights", true, 0, 0, 0},                // whole words only
        {"cheap flights", "cheap-flights", true, 1, 1.0, 100.0},
        {"mp3", "an mp3 player", true, 1, 1.0 / 3.0, 100.0 - (1.0 / 3.0) * 100.0},
        {"seo", "seo_tools", true, 0, 0, 0},
        {"x y z", "x y", true, 0, 0, 0},                            // runs past the end
        {"caf\xc3\xa9", "le Caf\xc3\x89 noir", true, 1, 1.0 / 3.0, 100.0 - (1.0 / 3.0) * 100.0},
        {"", "some text", false, 0, 0, 0},
        {"!!!", "some text", false, 0, 0, 0},
        {"text", "", false, 0, 0, 0},
        {"text", "... --- ...", false, 0, 0, 0},
    };
    for (const DensityRow &row : rows) {
        SCOPED_TRACE(std::string(row.phrase) + " | " + row.text);
        // Starting at -1 proves that zeros are really written, also when the call returns false.
        int count = -1;
        double density = -1;
        double prominence = -1;
        EXPECT_EQ(SEOString::GetKeywordDensity(QString::fromUtf8(row.phrase), QString::fromUtf8(row.text), count, density,
                                               prominence),
                  row.result);
        EXPECT_EQ(count, row.count);
        EXPECT_DOUBLE_EQ(density, row.density);
        EXPECT_DOUBLE_EQ(prominence, row.prominence);
    }
}

TEST(SEOStringTest, MarkupIsMeasuredAsWords)
{
    int count = 0;
    double density = 0;
    double prominence = 0;
    ASSERT_TRUE(SEOString::GetKeywordDensity(QStringLiteral("title"), QStringLiteral("<title>x</title>"), count, density, prominence));
    // The tag names count as words: title, x, title.
    EXPECT_EQ(count, 2);
}

class SearchEngineFormatTest : public ::testing::Test
{
protected:
    void SetUp() override { m_saved = StringFunctions::Stopwords; }
    void TearDown() override { StringFunctions::Stopwords = m_saved; }

    // Holds the pointer, not a copy of the dictionary, so a test must install another dictionary
    // rather than edit the current one.
    std::shared_ptr<platform::Dictionary> m_saved;
};

TEST_F(SearchEngineFormatTest, SplitsWordsAndAddsToTheCount)
{
    // A start other than zero tells adding from overwriting: 5 + 2 = 7.
    int words = 5;
    const auto split = SEOString::SearchEngineFormat(QStringLiteral("Hello, world!"), false, words);
    ASSERT_TRUE(split.has_value());
    EXPECT_EQ(*split, (QStringList{QStringLiteral("Hello"), QStringLiteral("world")}));
    EXPECT_EQ(words, 7);

    // A null text gives no list at all, while a text of bare punctuation gives an empty list.
    // Neither changes the count.
    words = 3;
    EXPECT_FALSE(SEOString::SearchEngineFormat(QString(), false, words).has_value());
    EXPECT_EQ(words, 3);

    const auto none = SEOString::SearchEngineFormat(QStringLiteral(" ,.; !"), false, words);
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->isEmpty());
    EXPECT_EQ(words, 3);
}

TEST_F(SearchEngineFormatTest, StopWordsAreLeftOutButCounted)
{
    // Without a dictionary, the request to drop stop words drops nothing.
    StringFunctions::Stopwords.reset();
    int words = 0;
    EXPECT_EQ(SEOString::SearchEngineFormat(QStringLiteral("The cat"), true, words)->size(), 2);

    auto stopwords = std::make_shared<platform::Dictionary>();
    // The entry is lower case yet removes "The", so case plays no part in the match.
    stopwords->Value(QStringLiteral("the"), QString());
    StringFunctions::Stopwords = stopwords;
    words = 0;
    EXPECT_EQ(*SEOString::SearchEngineFormat(QStringLiteral("The cat"), true, words), QStringList{QStringLiteral("cat")});
    EXPECT_EQ(words, 2);
    // The keyword figures keep stop words.
    int count = 0;
    double density = 0;
    double prominence = 0;
    ASSERT_TRUE(SEOString::GetKeywordDensity(QStringLiteral("the cat"), QStringLiteral("The cat"), count, density, prominence));
    EXPECT_EQ(count, 1);
}

} // namespace

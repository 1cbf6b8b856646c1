#include <analysis/SEOString.h>
#include <foundation/StringFunctions.h>
#include <platform/Dictionary.h>

#include <gtest/gtest.h>

namespace {

using SEOString::ExtractOutcome;

const QString kCoffee =
    QStringLiteral("Best coffee beans. Coffee beans from Kenya: best coffee in town, coffee lovers say.");

class ExtractKeywordsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_saved = StringFunctions::Stopwords;
        StringFunctions::Stopwords = std::make_shared<platform::Dictionary>();
    }
    void TearDown() override { StringFunctions::Stopwords = m_saved; }
    std::shared_ptr<platform::Dictionary> m_saved;
};

TEST_F(ExtractKeywordsTest, TheCoffeeTextForEveryPhraseLength)
{
    struct Case { int minWords, maxWords; QStringList phrases; };
    const Case cases[] = {
        {2, 1, {"coffee"}},
        {2, 2, {"coffee beans ", "coffee in ", "coffee lovers "}},
        {2, 3, {"coffee beans coffee ", "coffee beans from ", "coffee in town ", "coffee lovers "}},
        {2, 4, {"coffee beans coffee ", "coffee beans from ", "coffee in town coffee", "coffee lovers "}},
        {2, 5, {"coffee beans coffee beans ", "coffee beans from kenya ", "coffee in town coffee ", "coffee lovers "}},
        // A minimum above the maximum becomes maximum - 1: the same as minimum 2 for three words.
        {5, 3, {"coffee beans coffee ", "coffee beans from ", "coffee in town ", "coffee lovers "}},
        // Minimum 1 lets a lone top word and its space be a phrase.
        {1, 3, {"coffee beans coffee ", "coffee beans from ", "coffee in town ", "coffee lovers "}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.minWords << " to " << c.maxWords);
        ExtractOutcome outcome = ExtractOutcome::NoWords;
        EXPECT_EQ(SEOString::ExtractKeywords(kCoffee, c.minWords, c.maxWords, &outcome), c.phrases);
        EXPECT_EQ(outcome, ExtractOutcome::Phrases);
    }
}

TEST_F(ExtractKeywordsTest, StopWordsNeverLeadButMayStandInsideAPhrase)
{
    StringFunctions::Stopwords->Value(QStringLiteral("in"), true);
    EXPECT_EQ(SEOString::ExtractKeywords(kCoffee, 2, 3),
              (QStringList{"coffee beans coffee ", "coffee beans from ", "coffee in town ", "coffee lovers "}));
    // A top word at the end of a longer word still starts a phrase.
    EXPECT_EQ(SEOString::ExtractKeywords(QStringLiteral("decoffee lovers coffee x coffee y coffee"), 2, 2),
              (QStringList{"coffee lovers ", "coffee x ", "coffee y "}));
}

TEST_F(ExtractKeywordsTest, AtMostElevenTopWordsTheMostFrequentFirst)
{
    QString text;
    for (int w = 0; w < 13; ++w) {
        for (int n = 0; n < 3 + (w == 0 ? 10 : 0); ++n)
            text += QStringLiteral("w%1 ").arg(w);
    }
    const QStringList top = SEOString::ExtractKeywords(text, 1, 1);
    // The mean of the counts over three decides: 13 for w0, 3 for the rest, mean ceil(49/13) = 4.
    EXPECT_EQ(top, QStringList{"w0"});

    QString even;
    for (int n = 0; n < 3; ++n) {
        for (int w = 0; w < 13; ++w)
            even += QStringLiteral("w%1 ").arg(w);
    }
    EXPECT_EQ(SEOString::ExtractKeywords(even, 1, 1).size(), 11);
}

TEST_F(ExtractKeywordsTest, NothingToProposeSaysWhy)
{
    struct Case { QString text; ExtractOutcome outcome; };
    const Case cases[] = {
        {QString(), ExtractOutcome::EmptyText},
        {QStringLiteral("!!!"), ExtractOutcome::NoWords},
        // No word seen more than twice: no mean to measure against, no phrase.
        {QStringLiteral("one two two three"), ExtractOutcome::NoTopWords},
    };
    for (const Case &c : cases) {
        ExtractOutcome outcome = ExtractOutcome::Phrases;
        EXPECT_TRUE(SEOString::ExtractKeywords(c.text, 2, 5, &outcome).isEmpty()) << c.text.toStdString();
        EXPECT_EQ(outcome, c.outcome) << c.text.toStdString();
    }
}

} // namespace

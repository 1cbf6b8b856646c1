/*
 * Runs TextStatistics on short texts whose counts can be checked by hand. The counters take text
 * as given, and the cleaning test feeds them the output of clean_text, the form in which words are
 * parted by single spaces and sentences end in periods. The scores and averages are handed raw
 * text instead. The last test covers the pattern helpers, whose results differ from what their
 * names may suggest.
 */
#include <analysis/TextStatistics.h>

#include <gtest/gtest.h>

#include <QStringList>

namespace {

TEST(TextStatisticsTest, CleaningGivesSentencesEndedByPeriods)
{
    struct Row
    {
        const char *text;
        const char *cleaned;
        int words;
        int sentences;
    };
    // The cleaned text explains both counts: words are the spaces plus one, sentences the end
    // marks. "Wait. . . what." has three spaces and four periods, so 4 and 4, and the period of
    // "Mr." makes a second sentence. A line break becomes a space but a tab vanishes, which joins
    // "twothree". The empty text still cleans to one period, so both counts are 1.
    const Row rows[] = {
        {"", ".", 1, 1},
        {"<p>The cat sat on the mat</p>", "The cat sat on the mat.", 6, 1},
        {"<P>One</P><LI>two</li>", "One. two.", 2, 2},
        {"Hello world", "Hello world.", 2, 1},
        {"Wait... what?", "Wait. . . what.", 4, 4},
        {"Mr. Smith went home, (quietly).", "Mr. Smith went home quietly.", 5, 2},
        {"a/. ./b", "a. b.", 2, 2},
        {"one\r\ntwo\tthree&nbsp;four", "one twothree four.", 3, 1},
        {"<script>var a = 1;</script>Hi!", "Hi.", 1, 1},
    };
    TextStatistics stats;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const QString cleaned = stats.clean_text(QString::fromUtf8(row.text));
        EXPECT_EQ(cleaned, QString::fromUtf8(row.cleaned));
        EXPECT_EQ(stats.word_count(cleaned), row.words);
        EXPECT_EQ(stats.sentence_count(cleaned), row.sentences);
    }
}

TEST(TextStatisticsTest, CountsOnGivenText)
{
    TextStatistics stats;
    // Text without an end mark still counts as one sentence, and an empty string as one word, so
    // averages that divide by these counts have no zero divisor here.
    EXPECT_EQ(stats.sentence_count(QStringLiteral("no end")), 1);
    EXPECT_EQ(stats.sentence_count(QStringLiteral("a! b? c.")), 3);
    EXPECT_EQ(stats.word_count(QString()), 1);
    EXPECT_EQ(stats.letter_count(QStringLiteral("The cat sat on the mat.")), 17);
    EXPECT_EQ(stats.letter_count(QStringLiteral("café 42")), 3); // ASCII letters only
    EXPECT_EQ(stats.text_length(QStringLiteral("café")), 4);
    EXPECT_EQ(stats.substring(QStringLiteral("readability"), 5, 3), QStringLiteral("abi"));
}

TEST(TextStatisticsTest, SyllableCounts)
{
    struct Row
    {
        const char *word;
        int syllables;
    };
    // The last rows hold the floor: an empty word or a lone period still has one syllable. Case
    // and a trailing period make no difference, as "forever" and "Forever." show.
    const Row rows[] = {
        {"forever", 3},    {"Forever.", 3},  {"shoreline", 2}, {"resources", 3}, {"unhelpful", 3},
        {"ununtied", 3},   {"carelessly", 4}, {"create", 1},   {"the", 1},       {"rhythm", 1},
        {"", 1},           {".", 1},          {"beautiful", 4}, {"cat", 1},      {"table", 2},
        {"hello", 2},      {"quietly", 3},    {"mat.", 1},
    };
    TextStatistics stats;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.word);
        EXPECT_EQ(stats.syllable_count(QString::fromUtf8(row.word)), row.syllables);
    }
}

TEST(TextStatisticsTest, ScoresOfTheWorkedTexts)
{
    struct Row
    {
        const char *text;
        double ease, grade, fog, coleman, smog, ari;
    };
    // The expected scores are whole numbers compared exactly, so each score must come back
    // rounded. Flesch reading ease for the empty text is 206.835 - 1.015 * 1 - 84.6 * 1 = 121.22,
    // hence 121; for the second row it is 206.835 - 1.015 * 6 - 84.6 * 1 = 116.145, hence 116.
    const Row rows[] = {
        // 1 word, 1 sentence, 1 syllable, no letter.
        {"", 121, -3, 0, -16, 3, -21},
        // 6 words, 1 sentence, 6 syllables, 17 letters.
        {"<p>The cat sat on the mat</p>", 116, -1, 2, 1, 3, -5},
    };
    TextStatistics stats;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.text);
        const QString text = QString::fromUtf8(row.text);
        EXPECT_EQ(stats.flesch_kincaid_reading_ease(text), row.ease);
        EXPECT_EQ(stats.flesch_kincaid_grade_level(text), row.grade);
        EXPECT_EQ(stats.gunning_fog_score(text), row.fog);
        EXPECT_EQ(stats.coleman_liau_index(text), row.coleman);
        EXPECT_EQ(stats.smog_index(text), row.smog);
        EXPECT_EQ(stats.automated_readability_index(text), row.ari);
    }
    EXPECT_EQ(stats.flesch_kincaid_grade_level(QStringLiteral("Hello world")), 3);
}

TEST(TextStatisticsTest, AveragesCleanTheirText)
{
    TextStatistics stats;
    // Cleaning turns this into 4 words in 4 sentences, hence 1.0. Below, "Hello world" has 2 + 1
    // syllables over 2 words, hence 1.5.
    EXPECT_DOUBLE_EQ(stats.average_words_per_sentence(QStringLiteral("Wait... what?")), 1.0);
    EXPECT_DOUBLE_EQ(stats.average_syllables_per_word(QStringLiteral("Hello world")), 1.5);
    EXPECT_DOUBLE_EQ(stats.percentage_words_with_three_syllables(QStringLiteral("beautiful cat"), false), 50.0);
}

TEST(TextStatisticsTest, CapitalisedLongWordsCountOnlyWhenAsked)
{
    TextStatistics stats;
    EXPECT_EQ(stats.words_with_three_syllables(QStringLiteral("Beautiful beautiful"), false), 1);
    EXPECT_EQ(stats.words_with_three_syllables(QStringLiteral("Beautiful beautiful"), true), 2);
}

TEST(TextStatisticsTest, PatternScans)
{
    TextStatistics stats;
    EXPECT_EQ(stats.preg_match(QStringLiteral("ia"), QStringLiteral("iaia")), 2);
    // The result holds the pieces that match the pattern, not the text between them: the vowel run
    // "e" comes back and "str" and "ngth" do not.
    EXPECT_EQ(stats.preg_split(QStringLiteral("[aeiouy]+"), QStringLiteral("strength")), QStringList{QStringLiteral("e")});
    EXPECT_TRUE(stats.preg_split(QStringLiteral("[aeiouy]+"), QStringLiteral("psst")).isEmpty());

    // Each replacement resumes where it began, so an anchored prefix is removed again; the count
    // is added to, not reset.
    int count = 5;
    EXPECT_EQ(stats.preg_replace({QStringLiteral("^un"), QStringLiteral("ly$")}, QString(), QStringLiteral("ununtied"), -1, count),
              QStringLiteral("tied"));
    EXPECT_EQ(count, 7);

    // Text before the resume point is not searched again: "less" is no longer at the end there.
    count = 0;
    // In "carelessly" the removed "ly" begins at index 8 and "less" at index 4, before the resume
    // point, so there is one removal and the count is 1.
    EXPECT_EQ(stats.preg_replace({QStringLiteral("less$"), QStringLiteral("ly$")}, QString(), QStringLiteral("carelessly"), -1, count),
              QStringLiteral("careless"));
    EXPECT_EQ(count, 1);

    // A pattern given from outside that matches the empty text still ends.
    count = 0;
    EXPECT_EQ(stats.preg_replace({QStringLiteral("x*")}, QString(), QStringLiteral("axb"), -1, count), QStringLiteral("ab"));
    // The empty matches before "a", before "b" and at the end make 3.
    EXPECT_EQ(stats.preg_match(QStringLiteral("x*"), QStringLiteral("ab")), 3);
}

} // namespace

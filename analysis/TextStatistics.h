#pragma once

#include <platform/Dictionary.h>

#include <QString>
#include <QStringList>

#include <unordered_map>

namespace platform {
class RegEx;
}

// Readability of a text (plain or HTML): cleans it into sentences that each end with ".", counts
// sentences, words, letters and syllables (by a rule set of patterns and a few fixed words) and
// computes six published scores, each rounded to a whole number. The scores and the averages clean
// their text first; the counts take it as given (pass them cleaned text).
//
// Patterns are compiled once per thread and rule-based syllable counts are remembered per thread
// (shared by the objects of that thread); an object remembers its last cleaned texts, so it is used
// by one thread at a time. The advisor makes one per page it judges.
class TextStatistics final
{
public:
    TextStatistics();
    ~TextStatistics();
    TextStatistics(const TextStatistics &) = delete;
    TextStatistics &operator=(const TextStatistics &) = delete;

    double flesch_kincaid_reading_ease(const QString &text);
    double flesch_kincaid_grade_level(const QString &text);
    double gunning_fog_score(const QString &text);
    double coleman_liau_index(const QString &text);
    double smog_index(const QString &text);
    double automated_readability_index(const QString &text);

    int text_length(const QString &text) const;   // characters, not bytes
    int letter_count(const QString &text) const;  // ASCII letters A-Z and a-z
    QString clean_text(const QString &text);
    QString lower_case(const QString &text) const;
    QString upper_case(const QString &text) const;
    // length characters from the 1-based position start.
    QString substring(const QString &text, int start, int length) const;
    int sentence_count(const QString &text);      // at least 1
    int word_count(const QString &text);          // spaces + 1
    double average_words_per_sentence(const QString &text);
    double average_syllables_per_word(const QString &text);
    // Words of three or more syllables; without countProperNouns a word whose first character is
    // not a lower-case letter (a capital, a digit, a sign) is skipped.
    int words_with_three_syllables(const QString &text, bool countProperNouns);
    double percentage_words_with_three_syllables(const QString &text, bool countProperNouns);
    int syllable_count(const QString &word);

    // The patterns joined into one alternation; each match found from the current position is
    // replaced and the search resumes where it began, so an anchored pattern can match again after a
    // removal. Adds 1 to count per replacement (count is not reset). limit is not used.
    QString preg_replace(const QStringList &patterns, const QString &replacement, const QString &subject, int limit,
                         int &count);
    // The texts that match (not the pieces between them), left to right, without overlap.
    QStringList preg_split(const QString &pattern, const QString &subject);
    // The number of non-overlapping matches.
    int preg_match(const QString &pattern, const QString &subject);

    platform::Dictionary arrProblemWords; // word -> fixed syllable count

private:
    // Every match of pattern replaced by replacement ("\1" for the first group; "" deletes).
    QString replaceAll(const QString &pattern, const QString &replacement, const QString &subject);
    platform::RegEx &regex(const QString &pattern);
    QString cleanUncached(const QString &text);
    // Steps 3 to 7 of the count for a lower-cased word without its final period.
    int ruleSyllables(QString w);
    // syllable_count of a piece while this object's problem words are the built-in ones.
    int builtInCount(QStringView piece);
    // onPiece(piece, syllable_count of it) for every piece of text split at single spaces.
    template <typename OnPiece>
    void forEachPiece(const QString &text, OnPiece &&onPiece);

    QStringList arrSubSyllables;  // each match takes one syllable away
    QStringList arrAddSyllables;  // each match adds one
    QStringList arrPrefixSuffix;  // cut off, one syllable each
    QStringList tags;             // elements whose closing tag ends a sentence
    QString m_prefixSuffixPattern;

    // The last texts cleaned: a score cleans its text, and its averages clean that once more.
    std::unordered_map<QString, QString> m_cleaned;
};

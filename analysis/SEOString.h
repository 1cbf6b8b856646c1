#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The two measures every keyword figure rests on: the word split of a text and the count, density
// and prominence of a keyword phrase in a text. A word is a maximal run of word characters
// (Unicode letters, digits, marks and the underscore), as StringFunctions counts words; words compare
// without regard to letter case. Stateless; safe on any thread (the pattern is compiled once per thread).
namespace SEOString {

// The words of text in order, spelled as in the text; with removeStopWords the keys of
// StringFunctions::Stopwords are left out (while no stop-word list is loaded, none is). Adds the
// number of words found, stop words included, to wordCount, which is not reset first. No list at all
// (nullopt) for the empty text, and when the pattern engine gives up (the user is told; the words
// counted before stay added); an empty list for a text without words.
std::optional<QStringList> SearchEngineFormat(const QString &text, bool removeStopWords, int &wordCount);

// The phrase keyword measured in text, markup included as words. count: places where the phrase's
// words stand one after another (overlaps count); density: count / (text words / phrase words), a
// fraction; prominence: 100 - 100 * (index of the first occurrence) / (text words), 0 without one.
// False, with all three 0, when the text or the phrase has no word; otherwise true, also for count 0.
bool GetKeywordDensity(const QString &keyword, const QString &text, int &count, double &density, double &prominence);

// Why ExtractKeywords proposed nothing, for a caller that tells the user.
enum class ExtractOutcome { Phrases, EmptyText, NoWords, NoTopWords };

// Keyword phrases drawn from text: its words lower-cased and joined by single spaces; the top words
// are the (at most 11) words, stop words left out, counted at least the ceiling of the mean count of
// the words seen more than twice, most frequent first. With maxWords 1 the top words themselves;
// otherwise every piece of the joined text that starts with a top word and runs over the number of
// words the range allows (greedy, ending in a space or a final top word), in the order of their
// starts, each once. minWords above maxWords becomes maxWords - 1. No phrase when no word is seen
// more than twice; outcome says why nothing came back. Shows nothing: the caller tells the user.
QStringList ExtractKeywords(const QString &text, int minWords, int maxWords, ExtractOutcome *outcome = nullptr);

} // namespace SEOString

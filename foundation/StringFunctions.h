#pragma once

#include <platform/Dictionary.h>
#include <platform/TextEncoding.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Text statistics (words, word lists, phrases, HTML to plain text), text measuring for drawing,
// position searches, hashing and the repair of a downloaded text's encoding.
//
// A word is a maximal run of word characters (Unicode letters, digits, marks and the underscore);
// everything else only separates words. Word dictionaries are platform::Dictionary: keys ignore
// letter case. Every pattern is compiled once per thread; all functions run in time linear in
// their input. The statistics may run on any thread; the measuring functions need the GUI thread.
namespace StringFunctions {

// The process-wide stop-word list: only the presence of a key matters. Empty (no dictionary) until
// page parsing loads it at application open; WordDensity puts an empty one in place when it finds
// none. Readers copy the pointer, so a reload never pulls a dictionary from under a running count.
extern std::shared_ptr<platform::Dictionary> Stopwords;

// Number of words; 0 for the empty text.
int GetWordCount(const QString &text);
// Occurrences in text of each character of charSet (letter case ignored), added up; a character that
// stands twice in the set counts twice.
int CountSet(const QString &text, const QString &charSet);
// Empties found, then appends each word of text that is a key of words, as it stands in the text;
// returns how many were appended. 0 when text is empty or words is null.
int CountWordsInString(const QString &text, const platform::Dictionary *words, QStringList &found);
// The same, and wordCount set to GetWordCount(text), in one pass over the text.
int CountWordsInString(const QString &text, const platform::Dictionary *words, QStringList &found, int &wordCount);
// Word to count (int). With skipStopWords, keys of Stopwords are left out. A word seen again in
// another letter case counts under its first spelling. Null only when the pattern engine failed.
std::optional<platform::Dictionary> WordDensity(const QString &text, bool skipStopWords);
// The keys counted at least minimumCount times, by ascending count; equal counts keep the
// dictionary's order.
QStringList WordDensitySortByCount(const platform::Dictionary &frequencies, int minimumCount);
// Occurrences of " " + key for every key of phrases, after the characters of separators have been
// deleted from text and one space put in front; each key found is appended (with its space) to found,
// which is not emptied first. Returns the total.
int CountPhrasesInString(const QString &text, const platform::Dictionary *phrases, const QString &separators,
                         QStringList &found);
// The two halves of CountPhrasesInString, for a caller that strips a text once (on any thread) and
// counts later: the text searched (separators deleted, one space in front), and the count over it.
// Counting a haystack made from the empty text is not the same as CountPhrasesInString of it (0).
QString PhraseHaystack(const QString &text, const QString &separators);
int CountPhrasesInHaystack(const QString &haystack, const platform::Dictionary *phrases, QStringList &found);
// The words of text in order, as GetWordCount counts them; nullopt when the word pattern gave up.
// Tells nobody, so any thread may call it: on nullopt, count again with the functions above, which
// tell the user.
std::optional<QStringList> SplitWords(const QString &text);
// text without any character of charSet (letter case ignored).
QString RemoveOnlyCharset(const QString &text, const QString &charSet);
// Plain text of an HTML page: scripts, styles, tags and named character references become spaces
// or vanish, line ends become spaces, tabs vanish; runs of spaces stay. Unless tagsOnly, the head is
// dropped and the title's text put first. Defined for any input, unclosed tags and comments included.
QString StripHTMLTags(const QString &html, bool tagsOnly);

// Width of text as widgets draw it (device-independent pixels). A fontName of "" or "System" is the
// application font; a fontSize of 0 or less keeps that font's size.
double GetStringWidth(const QString &text, const QString &fontName, int fontSize, bool bold, bool italic);
// text when it fits within maxWidth, else the longest shortened form with "..." (at the end, or in
// the middle with as many characters kept on each side) that is narrower than maxWidth; "" when
// none is.
QString TruncString(const QString &text, int maxWidth, bool middle, const QString &fontName, int fontSize);

// 1-based position of whichever needle occurs first at or after start (0: from the beginning);
// 0 when neither does. Letter case ignored.
int FindEither(const QString &text, const QString &first, const QString &second, int start);
// Position of the first character of charSet, taken in the set's own order, that occurs at or after
// start; -1 when none does. The set's order wins over the text's: with ">=<!" the "=" of "<=" is
// found before the "<".
int FindAnyCharacter(const QString &text, const QString &charSet, int start);

// 32 lower-case hex digits of the MD5 digest of the text's UTF-8 bytes.
QString MD5Hex(const QString &text);
QString MD5Hex(const QByteArray &bytes);
// Two upper-case hex digits per byte; the text form uses the UTF-8 bytes.
QString strtohex(const QByteArray &bytes);
QString strtohex(const QString &text);

// Declares the encoding in which bytes are to be read: preferred when it reads them validly, else
// the first of UTF-8, ASCII, windows-1252, windows-1250 and windows-1254 that does. encoding is left
// as it is when none fits. No byte is converted.
void GetCorrectEncoding(const QByteArray &bytes, platform::TextEncoding &encoding,
                        const platform::TextEncoding &preferred = {});

} // namespace StringFunctions

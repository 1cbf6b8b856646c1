#include "StringFunctions.h"

#include <platform/Dialogs.h>
#include <platform/Fonts.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>
#include <platform/codec.h>
#include <platform/text.h>

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <utility>
#include <vector>

namespace StringFunctions {

std::shared_ptr<platform::Dictionary> Stopwords;

namespace {

constexpr auto ci = Qt::CaseInsensitive;

// A word is what "\b\w+\b" matches. (*UCP) gives \w and \b their Unicode meaning, so that 'Müller'
// and 'café' are one word each instead of being split at every non-ASCII letter. Compiled once per
// thread: a RegEx keeps search state and is not to be shared between threads.
platform::RegEx &wordPattern()
{
    thread_local platform::RegEx pattern = [] {
        platform::RegEx regex(QStringLiteral(R"((*UCP)\b\w+\b)"));
        regex.Options().Greedy = false;
        return regex;
    }();
    return pattern;
}

// Calls onWord(start, length) for every word of text, in order; throws platform::RegExException
// when the pattern engine gives up.
template <typename OnWord>
void scanWords(const QString &text, OnWord &&onWord)
{
    platform::RegEx &pattern = wordPattern();
    const QStringView subject(text);
    int position = 0;
    // The view search makes no match object per word: a word count runs once per word of a page.
    while (pattern.SearchView(subject, position)) {
        const int start = pattern.GroupStart(0);
        const int length = pattern.GroupLength(0);
        onWord(start, length);
        position = start + std::max(length, 1);
    }
}

// key = word folded as platform::Dictionary folds its keys; ASCII words (nearly all) by a table,
// into the caller's buffer, so that counting a known word allocates nothing.
void foldWord(QStringView word, QString &key)
{
    key.resize(word.size());
    QChar *out = key.data();
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 128) {
            key = word.toString().toCaseFolded();
            return;
        }
        out[i] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
    }
}

// The same; false when the pattern engine gave up, and the user has then been told.
template <typename OnWord>
bool forEachWord(const QString &text, OnWord &&onWord)
{
    try {
        scanWords(text, std::forward<OnWord>(onWord));
        return true;
    } catch (const platform::RegExException &e) {
        platform::Dialogs::messageBox(e.message());
        return false;
    }
}

// The "<open.*?>.*?</close>" step with "." matching line ends, as a scan. From the first "<open",
// the lazy parts can only end at the first ">" after it and then at the first close mark after that;
// when either is missing no later start can match either, so the scan stops. Like a global replace,
// every removal is searched in the original text, never in the joined result.
// text.indexOf(mark, from, Qt::CaseInsensitive) for a mark that begins with "<", which no other
// character folds to: the exact search for "<" is much faster than the case-folding one.
qsizetype indexOfMark(const QString &text, QLatin1String mark, qsizetype from)
{
    const QStringView view(text);
    for (qsizetype at = text.indexOf(QLatin1Char('<'), from); at >= 0; at = text.indexOf(QLatin1Char('<'), at + 1)) {
        if (view.mid(at).startsWith(mark, ci))
            return at;
    }
    return -1;
}

QString removeBlocks(const QString &text, QLatin1String open, QLatin1String close)
{
    QString result;
    qsizetype position = 0;
    for (;;) {
        const qsizetype start = indexOfMark(text, open, position);
        if (start < 0)
            break;
        const qsizetype tagEnd = text.indexOf(QLatin1Char('>'), start + open.size());
        if (tagEnd < 0)
            break;
        const qsizetype closeAt = indexOfMark(text, close, tagEnd + 1);
        if (closeAt < 0)
            break;
        if (result.isEmpty())
            result.reserve(text.size());
        result.append(QStringView(text).mid(position, start - position));
        position = closeAt + close.size();
    }
    if (position == 0)
        return text;
    result.append(QStringView(text).mid(position));
    return result;
}

// The first group of "<title.*?>(.*?)</title>" (dot matching line ends), found by the same reasoning.
QString titleText(const QString &html)
{
    const QLatin1String open("<title");
    const QLatin1String close("</title>");
    const qsizetype start = html.indexOf(open, 0, ci);
    if (start < 0)
        return {};
    const qsizetype tagEnd = html.indexOf(QLatin1Char('>'), start + open.size());
    if (tagEnd < 0)
        return {};
    const qsizetype closeAt = html.indexOf(close, tagEnd + 1, ci);
    if (closeAt < 0)
        return {};
    return html.mid(tagEnd + 1, closeAt - tagEnd - 1);
}

// "<.*?>" replaced by a space: a tag (or comment) runs from "<" to the first ">" after it. Text from
// a "<" that no ">" follows stays as it is.
QString tagsToSpaces(const QString &text)
{
    if (!text.contains(QLatin1Char('<')))
        return text;
    QString result;
    result.reserve(text.size());
    qsizetype position = 0;
    for (;;) {
        const qsizetype start = text.indexOf(QLatin1Char('<'), position);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(QLatin1Char('>'), start + 1);
        if (end < 0)
            break;
        result.append(QStringView(text).mid(position, start - position));
        result.append(QLatin1Char(' '));
        position = end + 1;
    }
    result.append(QStringView(text).mid(position));
    return result;
}

// Every line end (CR LF, CR or LF) becomes one space, then every tab is removed. A tab between CR and
// LF keeps them two line ends, as when the two steps run one after the other.
QString flattenLines(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\t')))
        return text;
    const qsizetype size = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    QString result(size, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype o = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = in[i];
        if (c == u'\r') {
            out[o++] = u' ';
            if (i + 1 < size && in[i + 1] == u'\n')
                ++i;
        } else if (c == u'\n') {
            out[o++] = u' ';
        } else if (c != u'\t') {
            out[o++] = c;
        }
    }
    result.truncate(o);
    return result;
}

// A letter of "[a-z]" as the case-ignoring pattern engine reads it: ASCII letters of either case,
// and the Kelvin sign and the long s, whose case folds are "k" and "s".
bool isReferenceLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'\u212A' || c == u'\u017F';
}

// "&[a-z]{2,10};" (letter case ignored) replaced by a space. The letters after "&" are taken up
// to the first non-letter; only a run of 2 to 10 followed by ";" matches, and a failed start
// cannot succeed from a later letter of the same run, which holds no "&".
QString namedReferencesToSpaces(const QString &text)
{
    QString result;
    qsizetype position = 0;
    qsizetype from = 0;
    const qsizetype n = text.size();
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1Char('&'), from);
        if (at < 0)
            break;
        qsizetype end = at + 1;
        while (end < n && end - at - 1 < 11 && isReferenceLetter(text.at(end).unicode()))
            ++end;
        const qsizetype letters = end - at - 1;
        from = at + 1;
        if (letters < 2 || letters > 10 || end >= n || text.at(end) != u';')
            continue;
        if (result.isEmpty())
            result.reserve(n);
        result.append(QStringView(text).mid(position, at - position));
        result.append(QLatin1Char(' '));
        position = end + 1;
        from = position;
    }
    if (position == 0)
        return text;
    result.append(QStringView(text).mid(position));
    return result;
}

QString fromCodePoints(const uint *characters, qsizetype count)
{
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(characters), count);
}

QSet<uint> foldedCharacters(const QString &charSet)
{
    QSet<uint> folded;
    for (const uint c : charSet.toUcs4())
        folded.insert(QChar::toCaseFolded(c));
    return folded;
}

// The characters of text, whole code points, one text each.
QStringList codePoints(const QString &text)
{
    QStringList result;
    for (const uint c : text.toUcs4())
        result.append(fromCodePoints(&c, 1));
    return result;
}

int countOccurrences(const QString &text, const QString &needle)
{
    if (needle.isEmpty())
        return 0;
    int count = 0;
    for (qsizetype at = text.indexOf(needle, 0, ci); at >= 0; at = text.indexOf(needle, at + needle.size(), ci))
        ++count;
    return count;
}

QFont makeFont(const QString &fontName, int fontSize, bool bold, bool italic)
{
    return platform::Font(fontName, fontSize, bold, italic);
}

} // namespace

int GetWordCount(const QString &text)
{
    if (text.isEmpty())
        return 0;
    int count = 0;
    if (!forEachWord(text, [&count](int, int) { ++count; }))
        return 0;
    return count;
}

int CountSet(const QString &text, const QString &charSet)
{
    int total = 0;
    for (const QString &c : codePoints(charSet))
        total += countOccurrences(text, c);
    return total;
}

int CountWordsInString(const QString &text, const platform::Dictionary *words, QStringList &found)
{
    found.clear();
    if (text.isEmpty() || words == nullptr)
        return 0;
    const bool finished = forEachWord(text, [&](int start, int length) {
        const QString word = text.mid(start, length);
        if (words->HasKey(word))
            found.append(word);
    });
    if (!finished) {
        found.clear();
        return 0;
    }
    return static_cast<int>(found.size());
}

int CountWordsInString(const QString &text, const platform::Dictionary *words, QStringList &found, int &wordCount)
{
    found.clear();
    wordCount = 0;
    if (text.isEmpty())
        return 0;
    const bool lookUp = words != nullptr && words->Count() > 0;
    int counted = 0;
    const bool finished = forEachWord(text, [&](int start, int length) {
        ++counted;
        if (lookUp) {
            const QString word = text.mid(start, length);
            if (words->HasKey(word))
                found.append(word);
        }
    });
    if (!finished) {
        found.clear();
        return 0;
    }
    wordCount = counted;
    return static_cast<int>(found.size());
}

std::optional<platform::Dictionary> WordDensity(const QString &text, bool skipStopWords)
{
    platform::Dictionary frequencies;
    if (text.isEmpty())
        return frequencies;
    if (!Stopwords)
        Stopwords = std::make_shared<platform::Dictionary>();
    const std::shared_ptr<const platform::Dictionary> stopwords = Stopwords;
    // Counted in a plain hash of folded words and moved into the dictionary once, in the order of
    // first sight: the dictionary's own lookup folds the key again on every call. A word is tested
    // against the stop words once, when first seen.
    struct Entry
    {
        QString spelling;
        int count = 0;
        bool stop = false;
    };
    std::vector<Entry> entries;
    QHash<QString, int> index;
    QString key;
    const QStringView view(text);
    const bool finished = forEachWord(text, [&](int start, int length) {
        const QStringView word = view.mid(start, length);
        foldWord(word, key);
        auto found = index.constFind(key);
        if (found == index.constEnd()) {
            Entry entry{word.toString(), 0, false};
            entry.stop = skipStopWords && stopwords->HasKey(entry.spelling);
            found = index.insert(key, static_cast<int>(entries.size()));
            entries.push_back(std::move(entry));
        }
        Entry &entry = entries[static_cast<size_t>(found.value())];
        if (!entry.stop)
            ++entry.count;
    });
    if (!finished)
        return std::nullopt;
    for (Entry &entry : entries) {
        if (!entry.stop)
            frequencies.Value(entry.spelling, entry.count);
    }
    return frequencies;
}

QStringList WordDensitySortByCount(const platform::Dictionary &frequencies, int minimumCount)
{
    std::vector<std::pair<int, QString>> entries;
    for (int i = 0; i < frequencies.Count(); ++i) {
        const int count = frequencies.ValueAt(i).toInt();
        if (count >= minimumCount)
            entries.emplace_back(count, frequencies.Key(i));
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    QStringList words;
    words.reserve(static_cast<qsizetype>(entries.size()));
    for (auto &entry : entries)
        words.append(std::move(entry.second));
    return words;
}

std::optional<QStringList> SplitWords(const QString &text)
{
    QStringList words;
    try {
        scanWords(text, [&](int start, int length) { words.append(text.mid(start, length)); });
    } catch (const platform::RegExException &) {
        return std::nullopt;
    }
    return words;
}

QString PhraseHaystack(const QString &text, const QString &separators)
{
    return QLatin1Char(' ') + (separators.isEmpty() ? text : RemoveOnlyCharset(text, separators));
}

int CountPhrasesInString(const QString &text, const platform::Dictionary *phrases, const QString &separators,
                         QStringList &found)
{
    if (text.isEmpty() || phrases == nullptr)
        return 0;
    return CountPhrasesInHaystack(PhraseHaystack(text, separators), phrases, found);
}

int CountPhrasesInHaystack(const QString &haystack, const platform::Dictionary *phrases, QStringList &found)
{
    if (phrases == nullptr)
        return 0;
    int total = 0;
    for (int i = 0; i < phrases->Count(); ++i) {
        const QString needle = QLatin1Char(' ') + phrases->Key(i);
        const int count = countOccurrences(haystack, needle);
        if (count > 0) {
            found.append(needle);
            total += count;
        }
    }
    return total;
}

QString RemoveOnlyCharset(const QString &text, const QString &charSet)
{
    if (charSet.isEmpty() || text.isEmpty())
        return text;
    // Whether each ASCII unit goes, by its folded form, as a table: the sets callers pass are
    // punctuation, and most of a text's characters are ASCII. Callers pass the same few sets for
    // many short texts (anchors, titles), so the last set's tables are kept per thread.
    struct Tables
    {
        QString charSet;
        QSet<uint> removed;          // folded members
        bool asciiRemoved[128] = {}; // by folded ASCII character
        bool asciiDropped[128] = {}; // by ASCII unit as written
    };
    thread_local Tables last;
    if (last.charSet != charSet) {
        Tables made;
        made.charSet = charSet;
        made.removed = foldedCharacters(charSet);
        for (const uint c : std::as_const(made.removed)) {
            if (c < 128)
                made.asciiRemoved[c] = true;
        }
        for (uint c = 0; c < 128; ++c) {
            const uint folded = QChar::toCaseFolded(c);
            made.asciiDropped[c] = folded < 128 ? made.asciiRemoved[folded] : made.removed.contains(folded);
        }
        last = std::move(made);
    }
    const QSet<uint> &removed = last.removed;
    const bool *asciiRemoved = last.asciiRemoved;
    const bool *asciiDropped = last.asciiDropped;
    const qsizetype n = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    // Never longer than the text: each unit or pair gives itself or nothing (a lone surrogate U+FFFD).
    QString result(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype o = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = in[i];
        if (unit < 128) {
            if (!asciiDropped[unit])
                out[o++] = unit;
            continue;
        }
        // Code points as toUcs4 gives them: a lone surrogate reads as U+FFFD.
        uint c = unit;
        bool pair = false;
        if (QChar::isHighSurrogate(unit) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            c = QChar::surrogateToUcs4(unit, in[i + 1]);
            pair = true;
        } else if (QChar::isSurrogate(unit)) {
            c = 0xFFFD;
        }
        const uint folded = QChar::toCaseFolded(c);
        const bool drop = folded < 128 ? asciiRemoved[folded] : removed.contains(folded);
        if (!drop) {
            if (pair) {
                out[o++] = unit;
                out[o++] = in[i + 1];
            } else {
                out[o++] = char16_t(c);
            }
        }
        if (pair)
            ++i;
    }
    result.truncate(o);
    return result;
}

QString StripHTMLTags(const QString &html, bool tagsOnly)
{
    // The steps' lazy dot-all patterns are run as scans: as regular expressions, an unclosed
    // "<title", "<script" or "<" makes every later start scan to the end of the page (quadratic on a
    // large page). Each scan gives the pattern's own result.
    QString text = html;
    if (!tagsOnly) {
        const QString title = titleText(text);
        const qsizetype body = text.indexOf(QLatin1String("<body"), 0, ci);
        if (body >= 0)
            text = text.mid(body);
        text = title + QLatin1Char(' ') + text;
    }
    text = removeBlocks(text, QLatin1String("<script"), QLatin1String("</script>"));
    text = removeBlocks(text, QLatin1String("<style"), QLatin1String("</style>"));

    return flattenLines(tagsToSpaces(namedReferencesToSpaces(text)));
}

double GetStringWidth(const QString &text, const QString &fontName, int fontSize, bool bold, bool italic)
{
    return QFontMetricsF(makeFont(fontName, fontSize, bold, italic)).horizontalAdvance(text);
}

QString TruncString(const QString &text, int maxWidth, bool middle, const QString &fontName, int fontSize)
{
    const QFontMetricsF metrics(makeFont(fontName, fontSize, false, false));
    if (metrics.horizontalAdvance(text) <= maxWidth)
        return text;

    // Whole code points, so that a cut never splits a surrogate pair.
    const QList<uint> characters = text.toUcs4();
    const int n = static_cast<int>(characters.size());
    if (n < 2)
        return {};
    const QLatin1String ellipsis("...");
    auto candidate = [&](int keep) {
        if (!middle)
            return fromCodePoints(characters.constData(), keep) + ellipsis;
        return fromCodePoints(characters.constData(), keep) + ellipsis
               + fromCodePoints(characters.constData() + n - keep, keep);
    };
    auto fits = [&](int keep) { return metrics.horizontalAdvance(candidate(keep)) < maxWidth; };

    // The candidates for i = 2..n keep n - i characters (middle: (n - i) / 2 on each side), so they
    // are tried from the most kept characters down to none, and a candidate never widens as it keeps
    // fewer. The first that fits is therefore the one keeping the most characters that still fits,
    // which a bisection finds in log n measurements instead of n.
    if (!fits(0))
        return {};
    int low = 0;                          // fits
    int high = middle ? (n - 2) / 2 : n - 2;
    while (low < high) {
        const int keep = low + (high - low + 1) / 2;
        if (fits(keep))
            low = keep;
        else
            high = keep - 1;
    }
    return candidate(low);
}

int FindEither(const QString &text, const QString &first, const QString &second, int start)
{
    const int from = std::max(start, 1);
    const int firstAt = platform::InStr(from, text, first);
    const int secondAt = platform::InStr(from, text, second);
    if (secondAt == 0)
        return firstAt;
    if (firstAt > 0 && firstAt < secondAt)
        return firstAt;
    return secondAt;
}

int FindAnyCharacter(const QString &text, const QString &charSet, int start)
{
    const int from = std::max(start, 1);
    for (const QString &c : codePoints(charSet)) {
        const int at = platform::InStr(from, text, c);
        if (at > 0)
            return at;
    }
    return -1;
}

QString MD5Hex(const QByteArray &bytes)
{
    return strtohex(platform::MD5(bytes)).toLower();
}

QString MD5Hex(const QString &text)
{
    return MD5Hex(text.toUtf8());
}

QString strtohex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

QString strtohex(const QString &text)
{
    return strtohex(text.toUtf8());
}

void GetCorrectEncoding(const QByteArray &bytes, platform::TextEncoding &encoding,
                        const platform::TextEncoding &preferred)
{
    if (preferred.IsValidData(bytes)) {
        encoding = preferred;
        return;
    }
    // UTF-8, ASCII, then the framework's WindowsANSI and WindowsLatin1 (both code page 1252),
    // WindowsLatin2 and WindowsLatin5.
    static const char *const candidates[] = {"UTF-8", "US-ASCII", "windows-1252", "windows-1250", "windows-1254"};
    for (const char *name : candidates) {
        const platform::TextEncoding candidate(QString::fromLatin1(name));
        if (candidate.IsValidData(bytes)) {
            encoding = candidate;
            return;
        }
    }
}

} // namespace StringFunctions

#include "TextStatistics.h"

#include <foundation/StringFunctions.h>
#include <platform/RegEx.h>
#include <platform/text.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace {

// The framework's Round: to the nearest whole number, halves away from zero.
double roundScore(double value)
{
    return std::round(value);
}

// The compiled patterns, shared by every object on a thread: the advisor makes a new object per
// page, and compiling the forty rule patterns each time cost more than using them. Bounded, since
// the public preg_ operations take patterns from outside.
std::unordered_map<QString, std::unique_ptr<platform::RegEx>> &compiledPatterns()
{
    thread_local std::unordered_map<QString, std::unique_ptr<platform::RegEx>> compiled;
    return compiled;
}

// Rule-based syllable counts by lower-cased word, shared the same way: the rules are fixed tables
// (the problem words, which a caller may change, are looked up before this cache). A site's pages
// share most of their words.
std::unordered_map<QString, int> &ruleSyllableCache()
{
    thread_local std::unordered_map<QString, int> cache;
    return cache;
}

// Syllable counts by piece as written, for objects whose problem words are the built-in ones (a
// changed list makes an object count on its own). Looked up by view, so a piece seen before is
// never copied.
struct ViewHash
{
    using is_transparent = void;
    std::size_t operator()(QStringView view) const noexcept { return qHash(view); }
    std::size_t operator()(const QString &text) const noexcept { return qHash(QStringView(text)); }
};
struct ViewEqual
{
    using is_transparent = void;
    bool operator()(QStringView a, QStringView b) const noexcept { return a == b; }
};
std::unordered_map<QString, int, ViewHash, ViewEqual> &pieceSyllableCache()
{
    thread_local std::unordered_map<QString, int, ViewHash, ViewEqual> cache;
    return cache;
}

struct ProblemWord
{
    std::string_view word;
    int syllables;
};
constexpr ProblemWord kProblemWords[] = {{"simile", 3}, {"forever", 3}, {"shoreline", 2}, {"resources", 3}};

void fillProblemWords(platform::Dictionary &words)
{
    for (const ProblemWord &problem : kProblemWords)
        words.Value(QString::fromLatin1(problem.word.data(), static_cast<qsizetype>(problem.word.size())),
                    problem.syllables);
}

const platform::Dictionary &builtInProblemWords()
{
    thread_local const platform::Dictionary words = [] {
        platform::Dictionary made;
        fillProblemWords(made);
        return made;
    }();
    return words;
}

constexpr std::size_t kMaxCompiledPatterns = 256;
constexpr std::size_t kMaxCachedWords = 50000; // per cache: a few megabytes at most

// A UTF-16 unit that is no part of a well-formed surrogate pair. The patterns run in tolerant
// UTF mode, where such a unit matches no character class: "delete every [^x]" keeps it.
bool isLoneSurrogate(const QString &text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c.isHighSurrogate())
        return i + 1 >= text.size() || !text.at(i + 1).isLowSurrogate();
    if (c.isLowSurrogate())
        return i == 0 || !text.at(i - 1).isHighSurrogate();
    return false;
}

// Units that "[^<chars>]" deletion keeps: the given ASCII characters and lone surrogates.
template <typename Keep>
int countKept(const QString &text, Keep keep)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (keep(text.at(i).unicode()) || isLoneSurrogate(text, i))
            ++count;
    }
    return count;
}

// "[,:;()-]" replaced by " ", then "[\.!?]" by ".": each is one character for one character.
void markPunctuation(QString &text)
{
    for (QChar &c : text) {
        switch (c.unicode()) {
        case u',':
        case u':':
        case u';':
        case u'(':
        case u')':
        case u'-':
            c = QLatin1Char(' ');
            break;
        case u'!':
        case u'?':
            c = QLatin1Char('.');
            break;
        default:
            break;
        }
    }
}

// "/([\.])[\. ]+/" replaced by "\1": a slash, a period, a run of periods and spaces and a slash
// become one period. The run is taken whole (it cannot hold the closing slash), so a start fails
// unless a slash follows the run; the next search begins one unit on, or after a replaced match.
QString collapseSlashedPeriods(const QString &text)
{
    if (!text.contains(QLatin1String("/.")))
        return text;
    const qsizetype n = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    QString result(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype o = 0;
    qsizetype i = 0;
    while (i < n) {
        if (in[i] == u'/' && i + 1 < n && in[i + 1] == u'.') {
            qsizetype j = i + 2;
            while (j < n && (in[j] == u'.' || in[j] == u' '))
                ++j;
            if (j > i + 2 && j < n && in[j] == u'/') {
                out[o++] = u'.';
                i = j + 1;
                continue;
            }
        }
        out[o++] = in[i++];
    }
    result.truncate(o);
    return result;
}

// "[ ]*([\.])" replaced by "\1 ": the spaces before a period go and one space follows it. Spaces
// that no period follows are no match and stay.
QString spaceAfterPeriods(const QString &text)
{
    const qsizetype n = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    // Each period gains at most one unit.
    QString result(n + text.count(QLatin1Char('.')), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype o = 0;
    qsizetype i = 0;
    while (i < n) {
        qsizetype j = i;
        while (j < n && in[j] == u' ')
            ++j;
        if (j < n && in[j] == u'.') {
            out[o++] = u'.';
            out[o++] = u' ';
            i = j + 1;
        } else if (j > i) {
            while (i < j)
                out[o++] = in[i++];
        } else {
            out[o++] = in[i++];
        }
    }
    result.truncate(o);
    return result;
}

// "[ ]+" replaced by " ".
QString collapseSpaces(const QString &text)
{
    const qsizetype n = text.size();
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    QString result(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    qsizetype o = 0;
    for (qsizetype i = 0; i < n; ++i) {
        if (!(in[i] == u' ' && o > 0 && out[o - 1] == u' '))
            out[o++] = in[i];
    }
    result.truncate(o);
    return result;
}

// Each "</tag>" of tags (letter case ignored) replaced by ".", in one pass: no replacement can
// form or break another tag's closing mark, since "." holds no "<" or ">".
QString closingTagsToPeriods(const QString &text, const QStringList &tags)
{
    QString result;
    qsizetype position = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(QLatin1String("</"), from);
        if (at < 0)
            break;
        from = at + 2;
        const qsizetype end = text.indexOf(QLatin1Char('>'), from);
        if (end < 0)
            break;
        const QStringView name = QStringView(text).mid(from, end - from);
        bool listed = false;
        for (const QString &tag : tags) {
            if (name.compare(tag, Qt::CaseInsensitive) == 0) {
                listed = true;
                break;
            }
        }
        if (!listed)
            continue;
        if (result.isEmpty())
            result.reserve(text.size());
        result.append(QStringView(text).mid(position, at - position));
        result.append(QLatin1Char('.'));
        position = end + 1;
        from = position;
    }
    if (position == 0)
        return text;
    result.append(QStringView(text).mid(position));
    return result;
}

// Whether cleaning gives text back unchanged: no character that a step replaces or removes (tags,
// references, line ends, tabs, the punctuation turned into spaces or periods, "/." that could start
// a slashed run), nothing to trim, a final period, single spaces, exactly one space after every
// period but the last and a space before a period only after another period (". ." as the first
// cleaning leaves a run of periods). Spacing the periods then only doubles spaces after them or
// moves one within ". .", and the trim and the collapse of spaces take back exactly what it added.
bool isCleaned(const QString &text)
{
    const qsizetype n = text.size();
    if (n == 0 || text.back() != QLatin1Char('.') || text.front().isSpace())
        return false;
    const char16_t *in = reinterpret_cast<const char16_t *>(text.constData());
    for (qsizetype i = 0; i < n; ++i) {
        switch (in[i]) {
        case u'<':
        case u'&':
        case u'\t':
        case u'\n':
        case u'\r':
        case u',':
        case u':':
        case u';':
        case u'(':
        case u')':
        case u'-':
        case u'!':
        case u'?':
            return false;
        case u' ':
            if (i + 1 < n && (in[i + 1] == u' ' || (in[i + 1] == u'.' && in[i - 1] != u'.')))
                return false;
            break;
        case u'.':
            if (i + 1 < n && in[i + 1] != u' ')
                return false;
            break;
        case u'/':
            if (i + 1 < n && in[i + 1] == u'.')
                return false;
            break;
        default:
            break;
        }
    }
    return true;
}

// The rule patterns of the syllable count as one scan over a word of ASCII characters, through a
// table of character classes: forty pattern searches a word were most of the reading grade's time.
// The patterns run caseless, so letters are folded first. Words with other characters (where
// caseless classes take in signs such as the Kelvin sign) or with line ends (where "^", "$" and "."
// treat lines) are left to the patterns.
enum : unsigned char {
    kLetter = 1,     // a-z
    kVowel = 2,      // [aeiou]
    kVowelY = 4,     // [aeiouy]
    kDT = 8,         // [dt]
    kT = 16,         // t, with kVowelY: [aeiuoyt]
    kRSD = 32,       // [rsd]
    kCG = 64,        // [cg]
    kDGLX = 128,     // [dglx]
};

constexpr std::array<unsigned char, 128> makeClasses()
{
    std::array<unsigned char, 128> table{};
    for (char c = 'a'; c <= 'z'; ++c)
        table[static_cast<unsigned char>(c)] |= kLetter;
    for (const char c : {'a', 'e', 'i', 'o', 'u'})
        table[static_cast<unsigned char>(c)] |= kVowel | kVowelY;
    table['y'] |= kVowelY;
    table['d'] |= kDT | kRSD | kDGLX;
    table['t'] |= kDT | kT;
    table['r'] |= kRSD;
    table['s'] |= kRSD;
    table['c'] |= kCG;
    table['g'] |= kCG | kDGLX;
    table['l'] |= kDGLX;
    table['x'] |= kDGLX;
    return table;
}
constexpr std::array<unsigned char, 128> kClasses = makeClasses();

// The ASCII form of a word, letters folded; false when a unit is not ASCII or is a line end.
bool foldAscii(QStringView word, std::string &out)
{
    out.resize(static_cast<size_t>(word.size()));
    for (qsizetype i = 0; i < word.size(); ++i) {
        const char16_t c = word[i].unicode();
        if (c >= 128 || c == u'\n' || c == u'\r')
            return false;
        out[static_cast<size_t>(i)] = static_cast<char>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    return true;
}

struct Scan
{
    std::string_view w;

    unsigned char at(size_t i) const { return kClasses[static_cast<unsigned char>(w[i])]; }
    bool is(size_t i, unsigned char cls) const { return (at(i) & cls) != 0; }
    bool ends(std::string_view tail) const { return w.ends_with(tail); }
    // The character n places from the end (1: the last), when the word is that long.
    bool fromEnd(size_t n, unsigned char cls) const { return w.size() >= n && is(w.size() - n, cls); }
    bool fromEndNot(size_t n, unsigned char cls) const { return w.size() >= n && !is(w.size() - n, cls); }
    bool fromEndIs(size_t n, char c) const { return w.size() >= n && w[w.size() - n] == c; }
    bool fromEndIn(size_t n, std::string_view set) const
    {
        return w.size() >= n && set.find(w[w.size() - n]) != std::string_view::npos;
    }

    // Non-overlapping matches of a fixed text, left to right.
    int count(std::string_view needle) const
    {
        int n = 0;
        for (size_t at = w.find(needle); at != std::string_view::npos; at = w.find(needle, at + needle.size()))
            ++n;
        return n;
    }
};

// "^un|^fore|ly$|less$|ful$|ers$|ings$" removed as preg_replace removes it (the search resumes at
// the removal, so "^" takes prefix after prefix), "[^a-z]is" removed, then the vowel groups and
// the patterns that take syllables away and add them.
int scanSyllables(std::string &word)
{
    int count = 0;
    std::string_view w(word);
    for (;;) {
        if (w.starts_with("un"))
            w.remove_prefix(2);
        else if (w.starts_with("fore"))
            w.remove_prefix(4);
        else
            break;
        ++count;
    }
    // After a removal at the end the search starts at the end, where no suffix fits.
    for (const std::string_view suffix : {"ly", "less", "ful", "ers", "ings"}) {
        if (w.ends_with(suffix)) {
            w.remove_suffix(suffix.size());
            ++count;
            break;
        }
    }
    std::string rest;
    rest.reserve(w.size());
    for (size_t i = 0; i < w.size();) {
        if (i + 2 < w.size() && !(kClasses[static_cast<unsigned char>(w[i])] & kLetter) && w[i + 1] == 'i'
            && w[i + 2] == 's') {
            i += 3;
            continue;
        }
        rest.push_back(w[i++]);
    }
    const Scan s{rest};
    const size_t n = rest.size();

    for (size_t i = 0; i < n;) {
        if (s.is(i, kVowelY)) {
            ++count;
            while (i < n && s.is(i, kVowelY))
                ++i;
        } else {
            ++i;
        }
    }

    // Each pattern of arrSubSyllables, in its order.
    count -= s.count("cial") + s.count("tia") + s.count("cius") + s.count("cious") + s.count("giu") + s.count("ion")
        + s.count("iou");
    count -= s.ends("sia");
    count -= s.ends("ed") && s.fromEndNot(3, kVowelY | kT) && s.fromEndNot(4, kVowelY | kT);
    count -= n >= 4 && s.ends("ely");
    {
        // [cg]h?e[rsd]?$
        size_t e = n;
        bool found = false;
        for (int tail = 0; tail < 2 && !found; ++tail) {
            if (tail == 1) {
                if (n == 0 || !s.is(n - 1, kRSD))
                    break;
                e = n - 1;
            }
            if (e >= 2 && rest[e - 1] == 'e') {
                if (s.is(e - 2, kCG) || (e >= 3 && rest[e - 2] == 'h' && s.is(e - 3, kCG)))
                    found = true;
            }
        }
        count -= found;
    }
    count -= s.ends("rve") || s.ends("rved");
    count -= (s.ends("e") && s.fromEnd(2, kDT) && s.fromEnd(3, kVowelY))
        || (s.ends("es") && s.fromEnd(3, kDT) && s.fromEnd(4, kVowelY));
    count -= (s.ends("e") && s.fromEndNot(2, kVowelY | kDT) && s.fromEnd(3, kVowelY))
        || (n >= 2 && s.is(n - 1, kRSD) && rest[n - 1] != 'r' && s.fromEndIs(2, 'e') && s.fromEndNot(3, kVowelY | kDT)
            && s.fromEnd(4, kVowelY));
    {
        // ^[dr]e[aeiou][^aeiou]+$
        bool found = n >= 4 && (rest[0] == 'd' || rest[0] == 'r') && rest[1] == 'e' && s.is(2, kVowel);
        for (size_t i = 3; found && i < n; ++i)
            found = !s.is(i, kVowel);
        count -= found;
    }
    count -= s.ends("rse") && s.fromEnd(4, kVowelY);

    // Each pattern of arrAddSyllables, in its order.
    count += s.count("ia") + s.count("riet") + s.count("dien") + s.count("iu") + s.count("io") + s.count("ii");
    count += s.ends("bl") && (s.fromEnd(3, kVowelY) || s.fromEndIs(3, 'm'));
    for (size_t i = 0; i + 2 < n;) {
        if (s.is(i, kVowel) && s.is(i + 1, kVowel) && s.is(i + 2, kVowel)) {
            ++count;
            i += 3;
        } else {
            ++i;
        }
    }
    count += rest.starts_with("mc");
    count += s.ends("ism");
    count += n >= 3 && rest[n - 1] == 'l' && rest[n - 2] == rest[n - 3] && !s.is(n - 2, kVowelY);
    for (size_t i = 0; i + 4 < n;) {
        if (rest[i] != 'l' && rest.compare(i + 1, 4, "lien") == 0) {
            ++count;
            i += 5;
        } else {
            ++i;
        }
    }
    count += n >= 5 && rest.starts_with("coa") && s.is(3, kDGLX);
    for (size_t i = 0; i + 3 < n;) {
        if (rest[i] != 'g' && rest[i] != 'q' && rest[i + 1] == 'u' && rest[i + 2] == 'a'
            && !(s.is(i + 3, kVowel))) {
            ++count;
            i += 4;
        } else {
            ++i;
        }
    }
    count += s.ends("dnt");
    count += s.ends("uity");
    count += s.ends("ier") || s.ends("iest");
    return count == 0 ? 1 : count;
}

} // namespace

TextStatistics::TextStatistics()
{
    arrSubSyllables = {QStringLiteral("cial"),
                       QStringLiteral("tia"),
                       QStringLiteral("cius"),
                       QStringLiteral("cious"),
                       QStringLiteral("giu"),
                       QStringLiteral("ion"),
                       QStringLiteral("iou"),
                       QStringLiteral("sia$"),
                       QStringLiteral("[^aeiuoyt]{2,}ed$"),
                       QStringLiteral(".ely$"),
                       QStringLiteral("[cg]h?e[rsd]?$"),
                       QStringLiteral("rved?$"),
                       QStringLiteral("[aeiouy][dt]es?$"),
                       QStringLiteral("[aeiouy][^aeiouydt]e[sd]?$"),
                       QStringLiteral("^[dr]e[aeiou][^aeiou]+$"),
                       QStringLiteral("[aeiouy]rse$")};
    arrAddSyllables = {QStringLiteral("ia"),
                       QStringLiteral("riet"),
                       QStringLiteral("dien"),
                       QStringLiteral("iu"),
                       QStringLiteral("io"),
                       QStringLiteral("ii"),
                       QStringLiteral("[aeiouym]bl$"),
                       QStringLiteral("[aeiou]{3}"),
                       QStringLiteral("^mc"),
                       QStringLiteral("ism$"),
                       QStringLiteral(R"(([^aeiouy])\1l$)"),
                       QStringLiteral("[^l]lien"),
                       QStringLiteral("^coa[dglx]."),
                       QStringLiteral("[^gq]ua[^auieo]"),
                       QStringLiteral("dnt$"),
                       QStringLiteral("uity$"),
                       QStringLiteral("ie(r|st)$")};
    arrPrefixSuffix = {QStringLiteral("^un"),  QStringLiteral("^fore"), QStringLiteral("ly$"),
                       QStringLiteral("less$"), QStringLiteral("ful$"), QStringLiteral("ers$"),
                       QStringLiteral("ings$")};
    fillProblemWords(arrProblemWords);
    tags = {QStringLiteral("li"), QStringLiteral("p"),  QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
            QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("dd")};
    m_prefixSuffixPattern = arrPrefixSuffix.join(QLatin1Char('|'));
}

TextStatistics::~TextStatistics() = default;

platform::RegEx &TextStatistics::regex(const QString &pattern)
{
    auto &compiled = compiledPatterns();
    auto found = compiled.find(pattern);
    if (found == compiled.end()) {
        if (compiled.size() >= kMaxCompiledPatterns)
            compiled.clear(); // no reference is held across calls
        found = compiled.emplace(pattern, std::make_unique<platform::RegEx>(pattern)).first;
    }
    return *found->second;
}

QString TextStatistics::replaceAll(const QString &pattern, const QString &replacement, const QString &subject)
{
    platform::RegEx &re = regex(pattern);
    re.Options().ReplaceAllMatches = true;
    re.SetReplacementPattern(replacement);
    return re.Replace(subject);
}

QString TextStatistics::preg_replace(const QStringList &patterns, const QString &replacement, const QString &subject,
                                     int /*limit*/, int &count)
{
    platform::RegEx &re = regex(patterns.join(QLatin1Char('|')));
    QString result = subject;
    int position = 0;
    for (;;) {
        const platform::RegExMatch match = re.Search(result, position);
        if (match.isNull())
            break;
        ++count;
        const int start = match.SubExpressionStartB(0);
        const int length = match.SubExpressionLength(0);
        const QString replaced = match.Replace(replacement);
        result = result.left(start) + replaced + result.mid(start + length);
        // A pattern that can match the empty text (only ever given from outside) would not advance.
        position = (length == 0 && replaced.isEmpty()) ? start + 1 : start;
        if (position > result.size())
            break;
    }
    return result;
}

QStringList TextStatistics::preg_split(const QString &pattern, const QString &subject)
{
    platform::RegEx &re = regex(pattern);
    QStringList matches;
    int position = 0;
    while (position <= subject.size()) {
        const platform::RegExMatch match = re.Search(subject, position);
        if (match.isNull())
            break;
        matches.append(match.SubExpressionString(0));
        const int length = match.SubExpressionLength(0);
        position = match.SubExpressionStartB(0) + std::max(length, 1);
    }
    return matches;
}

int TextStatistics::preg_match(const QString &pattern, const QString &subject)
{
    // preg_split's scan, counting instead of copying the matches.
    platform::RegEx &re = regex(pattern);
    int count = 0;
    int position = 0;
    while (position <= subject.size()) {
        const platform::RegExMatch match = re.Search(subject, position);
        if (match.isNull())
            break;
        ++count;
        position = match.SubExpressionStartB(0) + std::max(match.SubExpressionLength(0), 1);
    }
    return count;
}

int TextStatistics::text_length(const QString &text) const
{
    return platform::Len(text);
}

int TextStatistics::letter_count(const QString &text) const
{
    return int(std::count_if(text.cbegin(), text.cend(), [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
    }));
}

QString TextStatistics::lower_case(const QString &text) const
{
    return platform::Lowercase(text);
}

QString TextStatistics::upper_case(const QString &text) const
{
    return platform::Uppercase(text);
}

QString TextStatistics::substring(const QString &text, int start, int length) const
{
    return platform::Mid(text, start, length);
}

QString TextStatistics::clean_text(const QString &text)
{
    const auto known = m_cleaned.find(text);
    if (known != m_cleaned.end())
        return known->second;
    if (m_cleaned.size() >= 4) // a score needs two: its text and that text cleaned once more
        m_cleaned.clear();
    return m_cleaned.emplace(text, cleanUncached(text)).first->second;
}

QString TextStatistics::cleanUncached(const QString &text)
{
    // A score cleans its text and its averages clean the result once more: that second cleaning
    // mostly finds nothing to do, which one scan can tell.
    if (isCleaned(text))
        return text;
    // The replacements run as scans that give the patterns' results (a test checks them against
    // the patterns): a page-sized text through six global replaces was most of the grade's time.
    QString result = closingTagsToPeriods(text, tags);
    result = StringFunctions::StripHTMLTags(result, true);
    markPunctuation(result);
    result = platform::Trim(result);
    if (!result.endsWith(QLatin1Char('.')))
        result.append(QLatin1Char('.'));
    // The stripping turned every line end into a space; only a caller's own text keeps one.
    if (result.contains(QLatin1Char('\n')) || result.contains(QLatin1Char('\r')))
        result = replaceAll(QStringLiteral("[ ]*(\\n|\\r\\n|\\r)[ ]*"), QString(), result);
    // The slashes are plain characters here, so only "/." + periods or spaces + "/" collapses.
    result = collapseSlashedPeriods(result);
    result = spaceAfterPeriods(result);
    result = platform::Trim(result);
    result = collapseSpaces(result);
    return result;
}

int TextStatistics::sentence_count(const QString &text)
{
    const int marks = countKept(text, [](char16_t c) { return c == u'.' || c == u'!' || c == u'?'; });
    return std::max(1, marks);
}

int TextStatistics::word_count(const QString &text)
{
    return countKept(text, [](char16_t c) { return c == u' '; }) + 1;
}

double TextStatistics::average_words_per_sentence(const QString &text)
{
    const QString cleaned = clean_text(text);
    return double(word_count(cleaned)) / double(sentence_count(cleaned));
}

template <typename OnPiece>
void TextStatistics::forEachPiece(const QString &text, OnPiece &&onPiece)
{
    // A site's words repeat, within a page and across pages: each piece's count is asked for once
    // per thread (per call while this object's problem words differ from the built-in ones), and a
    // piece seen before is not copied.
    const bool shared = arrProblemWords == builtInProblemWords();
    auto &cache = pieceSyllableCache();
    std::unordered_map<QStringView, int, ViewHash, ViewEqual> seen;
    qsizetype start = 0;
    for (;;) {
        const qsizetype space = text.indexOf(QLatin1Char(' '), start);
        const QStringView piece = QStringView(text).mid(start, (space < 0 ? text.size() : space) - start);
        int count = 0;
        if (shared) {
            auto known = cache.find(piece);
            if (known == cache.end()) {
                if (cache.size() >= kMaxCachedWords)
                    cache.clear();
                known = cache.emplace(piece.toString(), builtInCount(piece)).first;
            }
            count = known->second;
        } else {
            auto known = seen.find(piece);
            if (known == seen.end())
                known = seen.emplace(piece, syllable_count(piece.toString())).first;
            count = known->second;
        }
        onPiece(piece, count);
        if (space < 0)
            break;
        start = space + 1;
    }
}

double TextStatistics::average_syllables_per_word(const QString &text)
{
    const QString cleaned = clean_text(text);
    int syllables = 0;
    forEachPiece(cleaned, [&syllables](QStringView, int count) { syllables += count; });
    return double(syllables) / double(word_count(cleaned));
}

int TextStatistics::words_with_three_syllables(const QString &text, bool countProperNouns)
{
    int count = 0;
    forEachPiece(text, [&](QStringView word, int syllables) {
        if (syllables <= 2)
            return;
        const QString first = platform::Left(word.toString(), 1);
        if (countProperNouns || first.compare(upper_case(first), Qt::CaseSensitive) != 0)
            ++count;
    });
    return count;
}

double TextStatistics::percentage_words_with_three_syllables(const QString &text, bool countProperNouns)
{
    const QString cleaned = clean_text(text);
    return double(words_with_three_syllables(cleaned, countProperNouns)) / double(word_count(cleaned)) * 100.0;
}

int TextStatistics::syllable_count(const QString &word)
{
    QString w = lower_case(word);
    if (w.endsWith(QLatin1Char('.')))
        w.chop(1);

    const int fixed = arrProblemWords.Lookup(w, 0).toInt();
    if (fixed > 0)
        return fixed;

    auto &cache = ruleSyllableCache();
    const auto known = cache.find(w);
    if (known != cache.end())
        return known->second;
    const int count = ruleSyllables(w);
    if (cache.size() >= kMaxCachedWords)
        cache.clear();
    cache.emplace(std::move(w), count);
    return count;
}

int TextStatistics::builtInCount(QStringView piece)
{
    // syllable_count's steps for a word of ASCII characters, on the folded bytes: lower case, the
    // final period off, the built-in problem words, the rule scan.
    thread_local std::string ascii;
    if (!foldAscii(piece, ascii))
        return syllable_count(piece.toString());
    if (!ascii.empty() && ascii.back() == '.')
        ascii.pop_back();
    for (const ProblemWord &problem : kProblemWords) {
        if (ascii == problem.word)
            return problem.syllables;
    }
    return scanSyllables(ascii);
}

int TextStatistics::ruleSyllables(QString w)
{
    thread_local std::string ascii;
    if (foldAscii(w, ascii))
        return scanSyllables(ascii);
    int count = 0;
    w = preg_replace(arrPrefixSuffix, QString(), w, -1, count);
    w = replaceAll(QStringLiteral("[^a-z]is"), QString(), w);
    for (const QString &group : preg_split(QStringLiteral("[aeiouy]+"), w)) {
        if (!group.isEmpty())
            ++count;
    }
    for (const QString &pattern : std::as_const(arrSubSyllables))
        count -= preg_match(pattern, w);
    for (const QString &pattern : std::as_const(arrAddSyllables))
        count += preg_match(pattern, w);
    return count == 0 ? 1 : count;
}

double TextStatistics::flesch_kincaid_reading_ease(const QString &text)
{
    const QString cleaned = clean_text(text);
    return roundScore(206.835 - 1.015 * average_words_per_sentence(cleaned) - 84.6 * average_syllables_per_word(cleaned));
}

double TextStatistics::flesch_kincaid_grade_level(const QString &text)
{
    const QString cleaned = clean_text(text);
    return roundScore(0.39 * average_words_per_sentence(cleaned) + 11.8 * average_syllables_per_word(cleaned) - 15.59);
}

double TextStatistics::gunning_fog_score(const QString &text)
{
    const QString cleaned = clean_text(text);
    return roundScore((average_words_per_sentence(cleaned) + percentage_words_with_three_syllables(cleaned, false)) * 0.4);
}

double TextStatistics::coleman_liau_index(const QString &text)
{
    const QString cleaned = clean_text(text);
    const double words = word_count(cleaned);
    return roundScore(5.89 * letter_count(cleaned) / words - 0.3 * sentence_count(cleaned) / words - 15.8);
}

double TextStatistics::smog_index(const QString &text)
{
    const QString cleaned = clean_text(text);
    const double polysyllables = words_with_three_syllables(cleaned, true);
    return roundScore(1.043 * std::sqrt(polysyllables * 30.0 / sentence_count(cleaned)) + 3.1291);
}

double TextStatistics::automated_readability_index(const QString &text)
{
    const QString cleaned = clean_text(text);
    const double words = word_count(cleaned);
    return roundScore(4.71 * letter_count(cleaned) / words + 0.5 * words / sentence_count(cleaned) - 21.43);
}

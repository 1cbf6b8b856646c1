#include "TextStatistics.h"

#include <foundation/StringFunctions.h>
#include <platform/RegEx.h>
#include <platform/text.h>

#include <algorithm>
#include <cmath>

namespace {

// The framework's Round: to the nearest whole number, halves away from zero.
double roundScore(double value)
{
    return std::round(value);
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
    arrProblemWords.Value(QStringLiteral("simile"), 3);
    arrProblemWords.Value(QStringLiteral("forever"), 3);
    arrProblemWords.Value(QStringLiteral("shoreline"), 2);
    arrProblemWords.Value(QStringLiteral("resources"), 3);
    tags = {QStringLiteral("li"), QStringLiteral("p"),  QStringLiteral("h1"), QStringLiteral("h2"), QStringLiteral("h3"),
            QStringLiteral("h4"), QStringLiteral("h5"), QStringLiteral("h6"), QStringLiteral("dd")};
    m_prefixSuffixPattern = arrPrefixSuffix.join(QLatin1Char('|'));
}

TextStatistics::~TextStatistics() = default;

platform::RegEx &TextStatistics::regex(const QString &pattern)
{
    auto found = m_compiled.find(pattern);
    if (found == m_compiled.end())
        found = m_compiled.emplace(pattern, std::make_unique<platform::RegEx>(pattern)).first;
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
    return int(preg_split(pattern, subject).size());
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
    QString result = text;
    for (const QString &tag : tags)
        result = platform::ReplaceAll(result, QStringLiteral("</") + tag + QLatin1Char('>'), QStringLiteral("."));
    result = StringFunctions::StripHTMLTags(result, true);
    result = replaceAll(QStringLiteral("[,:;()-]"), QStringLiteral(" "), result);
    result = replaceAll(QStringLiteral(R"([\.!?])"), QStringLiteral("."), result);
    result = platform::Trim(result);
    if (!result.endsWith(QLatin1Char('.')))
        result.append(QLatin1Char('.'));
    result = replaceAll(QStringLiteral("[ ]*(\\n|\\r\\n|\\r)[ ]*"), QString(), result);
    // The slashes are plain characters here, so only "/." + periods or spaces + "/" collapses.
    result = replaceAll(QStringLiteral(R"(/([\.])[\. ]+/)"), QStringLiteral("\\1"), result);
    result = replaceAll(QStringLiteral(R"([ ]*([\.]))"), QStringLiteral("\\1 "), result);
    result = platform::Trim(result);
    result = replaceAll(QStringLiteral("[ ]+"), QStringLiteral(" "), result);
    return result;
}

int TextStatistics::sentence_count(const QString &text)
{
    const QString marks = replaceAll(QStringLiteral(R"([^\.!?])"), QString(), text);
    return std::max(1, text_length(marks));
}

int TextStatistics::word_count(const QString &text)
{
    const QString spaces = replaceAll(QStringLiteral("[^ ]"), QString(), text);
    return text_length(spaces) + 1;
}

double TextStatistics::average_words_per_sentence(const QString &text)
{
    const QString cleaned = clean_text(text);
    return double(word_count(cleaned)) / double(sentence_count(cleaned));
}

double TextStatistics::average_syllables_per_word(const QString &text)
{
    const QString cleaned = clean_text(text);
    int syllables = 0;
    for (const QString &word : cleaned.split(QLatin1Char(' ')))
        syllables += syllable_count(word);
    return double(syllables) / double(word_count(cleaned));
}

int TextStatistics::words_with_three_syllables(const QString &text, bool countProperNouns)
{
    int count = 0;
    for (const QString &word : text.split(QLatin1Char(' '))) {
        if (syllable_count(word) <= 2)
            continue;
        const QString first = platform::Left(word, 1);
        if (countProperNouns || first.compare(upper_case(first), Qt::CaseSensitive) != 0)
            ++count;
    }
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

    const auto known = m_syllables.find(w);
    if (known != m_syllables.end())
        return known->second;
    const int count = ruleSyllables(w);
    m_syllables.emplace(w, count);
    return count;
}

int TextStatistics::ruleSyllables(QString w)
{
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

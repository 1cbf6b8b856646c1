#include "SEOString.h"

#include <foundation/ArrayFunctions.h>
#include <foundation/StringFunctions.h>
#include <platform/Dialogs.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <memory>

namespace SEOString {

namespace {

// "\b\w+(\b)" without greed; the closing boundary makes each match a whole word. (*UCP) gives \w
// and \b their Unicode meaning, the same word rule as StringFunctions' counts and the stop-word list.
platform::RegEx &wordPattern()
{
    thread_local platform::RegEx pattern = [] {
        platform::RegEx regex(QStringLiteral(R"((*UCP)\b\w+(\b))"));
        regex.Options().Greedy = false;
        return regex;
    }();
    return pattern;
}

} // namespace

std::optional<QStringList> SearchEngineFormat(const QString &text, bool removeStopWords, int &wordCount)
{
    if (text.isEmpty())
        return std::nullopt;

    // Copy the pointer: a reload of the list never pulls it from under this split.
    const std::shared_ptr<platform::Dictionary> stopwords = removeStopWords ? StringFunctions::Stopwords : nullptr;
    platform::RegEx &pattern = wordPattern();
    QStringList words;
    int position = 0;
    try {
        for (;;) {
            const platform::RegExMatch match = pattern.Search(text, position);
            if (match.isNull())
                break;
            const int start = match.SubExpressionStartB(0);
            const int length = match.SubExpressionLength(0);
            const QString word = text.mid(start, length);
            if (!stopwords || !stopwords->HasKey(word))
                words.append(word);
            ++wordCount;
            position = start + std::max(length, 1);
        }
    } catch (const platform::RegExException &e) {
        platform::Dialogs::messageBox(e.message());
        return std::nullopt;
    }
    return words;
}

bool GetKeywordDensity(const QString &keyword, const QString &text, int &count, double &density, double &prominence)
{
    count = 0;
    density = 0;
    prominence = 0;

    int textWords = 0;
    int phraseWords = 0;
    const std::optional<QStringList> t = SearchEngineFormat(text, false, textWords);
    const std::optional<QStringList> k = SearchEngineFormat(keyword, false, phraseWords);
    if (!t || !k || t->isEmpty() || k->isEmpty())
        return false;

    // Every start position is tried once, so overlapping occurrences count ('a a' twice in 'a a a').
    // Equivalent to the clear-and-search-again loop, in one pass.
    const qsizetype nT = t->size();
    const qsizetype nK = k->size();
    qsizetype first = -1;
    for (qsizetype p = 0; p + nK <= nT; ++p) {
        bool matches = true;
        for (qsizetype i = 0; i < nK && matches; ++i)
            matches = t->at(p + i).compare(k->at(i), Qt::CaseInsensitive) == 0;
        if (matches) {
            if (first < 0)
                first = p;
            ++count;
        }
    }

    const double perPhrase = double(nT) / double(nK);
    density = double(count) / perPhrase;
    if (count > 0)
        prominence = 100.0 - (double(first) / double(nT)) * 100.0;
    return true;
}

QStringList ExtractKeywords(const QString &text, int minWords, int maxWords, ExtractOutcome *outcome)
{
    const auto tell = [outcome](ExtractOutcome why) {
        if (outcome)
            *outcome = why;
    };
    tell(ExtractOutcome::Phrases);
    QStringList result;
    if (text.isEmpty()) {
        tell(ExtractOutcome::EmptyText);
        return result;
    }
    const std::optional<QStringList> words = StringFunctions::SplitWords(text.toLower());
    if (!words || words->isEmpty()) {
        tell(ExtractOutcome::NoWords);
        return result;
    }
    const QString normalised = words->join(u' ');

    const std::optional<platform::Dictionary> counts = StringFunctions::WordDensity(normalised, true);
    if (!counts || counts->isEmpty()) {
        tell(ExtractOutcome::NoWords);
        return result;
    }

    // The threshold is the ceiling of the mean count of the words seen more than twice; with none of
    // them there is no mean, and no word stands out enough to propose.
    qint64 sum = 0;
    int frequent = 0;
    for (int i = 0; i < counts->Count(); ++i) {
        const int count = counts->ValueRef(i).toInt();
        if (count > 2) {
            sum += count;
            ++frequent;
        }
    }
    if (frequent == 0) {
        tell(ExtractOutcome::NoTopWords);
        return result;
    }
    const int threshold = std::max(2, static_cast<int>(std::ceil(double(sum) / double(frequent))));
    QStringList top = ArrayFunctions::ReverseSortOrder(StringFunctions::WordDensitySortByCount(*counts, threshold));
    if (top.isEmpty()) {
        tell(ExtractOutcome::NoTopWords);
        return result;
    }
    if (top.size() > 11)
        top = top.mid(0, 11);

    if (maxWords < minWords)
        minWords = maxWords - 1;
    if (maxWords < 1) {
        tell(ExtractOutcome::NoTopWords);
        return result;
    }
    if (maxWords == 1)
        return top;

    const QString group = QStringLiteral("(") + top.join(u'|') + QStringLiteral(")");
    QString pattern;
    switch (maxWords) {
    case 2:
        pattern = group + QStringLiteral(R"(+ (\w+ ))");
        break;
    case 3:
        pattern = group + QStringLiteral(R"(+ (\w+ ){%1,2})").arg(std::max(0, minWords - 1));
        break;
    case 4:
        pattern = group + QStringLiteral(R"(+ (\w+ ){0,2})") + group + u'?';
        break;
    default:
        pattern = group + QStringLiteral(R"(+ (\w+ ){%1,%2})").arg(std::max(0, minWords - 2)).arg(maxWords - 2) + group
            + u'?';
        break;
    }
    // (*UCP): \w is the word rule of the split above, so a phrase never cuts a word the split kept whole.
    platform::RegEx regex(QStringLiteral("(*UCP)") + pattern);
    QSet<QString> seen;
    const QStringView subject(normalised);
    int position = 0;
    try {
        while (position < subject.size() && regex.SearchView(subject, position)) {
            const int start = regex.GroupStart(0);
            const QString phrase = subject.mid(start, regex.GroupLength(0)).toString();
            if (!seen.contains(phrase)) {
                seen.insert(phrase);
                result.append(phrase);
            }
            // Every start yields its own match: search again one character on (a surrogate pair is one).
            position = start + (subject.at(start).isHighSurrogate() && start + 1 < subject.size() ? 2 : 1);
        }
    } catch (const platform::RegExException &) {
        // A top word list cannot make a bad pattern; a limit hit on a huge text keeps what was found.
    }
    if (result.isEmpty())
        tell(ExtractOutcome::NoTopWords);
    return result;
}

} // namespace SEOString

#include "SEOString.h"

#include <foundation/StringFunctions.h>
#include <platform/Dialogs.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>

#include <algorithm>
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

} // namespace SEOString

#pragma once

// What the content rule takes from a page's source alone, made apart from the rule so that a run
// over many pages can make it for the pages ahead on helper threads.
#include <QString>
#include <QStringList>


namespace platform {
class Dictionary;
}

namespace AnalyzeSiteRules {

// What the rule needs of one Tidy run: whether it counted any error or warning, and then its
// diagnostic text.
struct TidyOutcome
{
    bool found = false;
    QString diagnostics;
};

struct ContentFacts
{
    QString source;          // the page source the facts were made from
    bool hasAddress = false; // "<address" anywhere, letter case ignored
    QString plain;           // StringFunctions::StripHTMLTags(source, true)
    QString haystack;        // StringFunctions::PhraseHaystack(plain, the phrase-split set)
    // StringFunctions::CountWordsInString(plain, offensiveWords, offensive, wordCount), as the rule
    // counts a page's words and offensive words on its own.
    int wordCount = 0;
    QStringList offensive;
    // Which list offensive was found with (the caller's mark, compared by the rule) and its size.
    const void *offensiveList = nullptr;
    int offensiveListCount = 0;
    TidyOutcome tidy;
    double grade = 0;        // TextStatistics::flesch_kincaid_grade_level(source)
};

// Pure computation over the source and the given word list (a private copy, or null for none)
// and nothing else: no database, settings, shared list, dialog or cooperative yield, so any thread
// may run it without the cooperative lock. Throws what its parts throw (a pattern that hits its
// limits in the reading grade).
ContentFacts makeContentFacts(const QString &source, const platform::Dictionary *offensiveWords = nullptr);

} // namespace AnalyzeSiteRules

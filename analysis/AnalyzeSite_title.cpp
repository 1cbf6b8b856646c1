// The title rules: length, words, eye-catching characters, stop words, repeated words and the
// page's keyword phrases, or in comparison mode the competitors' use of the keyword.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "SEOString.h"
#include "cMultiPageAnalysis.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>

using namespace AnalyzeSiteRules;

namespace {

// Competitor comparison, by whether the competitors use the keyword at all (0 no, 1 yes).
const Rung kCompetitors[] = {
    {0, kTip, QStringLiteral("The keyword '{}' is not used by the top search engine results. This page uses it {} "
                             "time(s).  Using this keyword in your web page title tag could dramatically increase "
                             "your search engine rankings.")},
    {kAndAbove, kTip, Say::keywordUsed() + QStringLiteral("by the top search engine results. This page uses it {} "
                                                          "time(s).  You should use the keyword {}-{} time(s)")},
};

// By characters.
const Rung kLength[] = {
    {0, kTip, QStringLiteral("A web page title could not be found on this page. Your web page title is one of the most "
                             "important elements in achieving high search engine rankings. Add a title that helps "
                             "describe what the current page is all about.")},
    {39, kTip, QStringLiteral("Your title tag contains {} characters which is too short. Consider adding more targeted "
                              "keywords to your title tag. Your title tag should be between 40 and 120 characters "
                              "long.")},
    {120, kOK, QStringLiteral("Your title tag is a good character length. Optimal titles are between 40 and 120 "
                              "characters long. Google will display up to 66 characters and cut off the title at the "
                              "nearest word while Yahoo will display up to 120 characters.")},
    {200, kWarning, QStringLiteral("Your title tag is too long and it may be considered SPAM by search engines. Try "
                                   "removing irrelevant keywords and keep you title length between 40 and 120 "
                                   "characters long.")},
    {kAndAbove, kWarning, QStringLiteral("Your title tag is too long and it will most certainly be considered SPAM by "
                                         "search engines. Try removing irrelevant keywords and keep you title length "
                                         "between 40 and 120 characters long.")},
};

// By words.
const Rung kWords[] = {
    {4, kTip, QStringLiteral("Your title tag contains less than 5 words, which is too few keywords. Consider adding "
                             "more targeted keywords to your title to better describe the content of the page and "
                             "increase your search engine rankings.")},
    {15, kOK, QStringLiteral("Your title tag contains an optimal amount of words. Using 5-10 words in your title tag "
                             "provides enough content for a descriptive title tag.")},
    {kAndAbove, kWarning, QStringLiteral("Your title tag contains over 15 words which will most certainly raise "
                                         "quality concerns about your website in search engines. Try reducing the "
                                         "number of words in your title to only include the most important 1 or 2 "
                                         "keyword terms.")},
};

// By eye-catching characters.
const Rung kAttention[] = {
    {4, kNothing, {}},
    {kAndAbove, kWarning, QStringLiteral("Your title tag") + Say::attentionGrabbing()},
};

// By stop-word occurrences; the value is the list of them.
const Rung kStopWords[] = {
    {4, kNothing, {}},
    {8, kTip, QStringLiteral("Your title tag") + Say::highStopWords()
                  + QStringLiteral(" in your web page title. The following stop words were found in your title tag: "
                                   "{}")},
    {kAndAbove, kWarning, QStringLiteral("Your title tag") + Say::veryHighStopWords() + QStringLiteral("title tag: {}")},
};

// By occurrences of one word; the values are the word and its count.
const Rung kRepeats[] = {
    {2, kNothing, {}},
    {kAndAbove, kWarning, QStringLiteral("The keyword {} appears '{}' time(s) in your title tag. Stuffing the same "
                                         "keyword many times in your title tag may be regarded as SPAM to search "
                                         "engines. You should not include a specific keyword in your title tag more "
                                         "than 2 times.")},
};

// By occurrences of the page's keyword phrases.
const Rung kPhrases[] = {
    {0, kWarning, QStringLiteral("Your title tag does not contain any of your keywords. Your title tag is the most "
                                 "important on page optimization that search engines consider for ranking your "
                                 "website. Include 2 - 3 keyword phrases in your title tag for best results.")},
    {2, kTip, QStringLiteral("Your title tag contains {}") + Say::goodAmount()},
    {5, kTip, QStringLiteral("Your title tag contains {} of your keywords. It is ok to include this many keywords but "
                             "for a more highly targeted page, use 2 - 3 keyword phrases in your title tag.")},
    {kAndAbove, kWarning, QStringLiteral("Your title tag contains {}") + Say::tooManyForTitle()},
};

} // namespace

void AnalyzeSite::AnalyzeTitle()
{
    const QString title = db().GetTitleForURL(pageId());
    cSuggestionHeading heading;
    heading.Heading = QStringLiteral("Title");

    if (doingCompetitive()) {
        int count = 0;
        double density = 0;
        double prominence = 0;
        if (SEOString::GetKeywordDensity(Keyword, title, count, density, prominence)) {
            const CompetitorRange range
                = competitorRange(multiParser->averageTitleCount, multiParser->deviationTitleCount);
            const QString average = num(range.average);
            const QString uses = num(count);
            if (range.average == 0)
                fileRung(heading, kCompetitors, 0, {Keyword, uses});
            else
                fileRung(heading, kCompetitors, 1, {Keyword, average, uses, num(range.low), num(range.high)});
        }
    }

    const int length = CharacterCount(title);
    fileRung(heading, kLength, length, {num(length)});
    fileRung(heading, kWords, StringFunctions::GetWordCount(title));
    fileRung(heading, kAttention, StringFunctions::CountSet(title, AttentionCharacters()));

    const std::shared_ptr<platform::Dictionary> stopwords = StringFunctions::Stopwords;
    QStringList foundStopwords;
    const int stopwordCount = StringFunctions::CountWordsInString(title, stopwords.get(), foundStopwords);
    fileRung(heading, kStopWords, stopwordCount, {foundStopwords.join(QStringLiteral(", "))});

    if (const std::optional<platform::Dictionary> density = StringFunctions::WordDensity(title, false)) {
        for (int i = 0; i < density->Count(); ++i) {
            const int n = density->ValueAt(i).toInt();
            fileRung(heading, kRepeats, n, {density->Key(i), num(n)});
            platform::Thread::YieldToNext();
        }
    }

    if (!doingCompetitive()) {
        QStringList found;
        const int phrases = StringFunctions::CountPhrasesInString(title, &MyKeywords, PhraseSplitSet(), found);
        fileRung(heading, kPhrases, phrases, {num(phrases)});
    }

    allSuggestions->AddItem(std::move(heading));
}

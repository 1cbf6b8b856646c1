// The title rules: length, words, eye-catching characters, stop words, repeated words and the
// page's keyword phrases, or in comparison mode the competitors' use of the keyword.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "SEOString.h"
#include "cMultiPageAnalysis.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>

using namespace AnalyzeSiteRules;

void AnalyzeSite::AnalyzeTitle()
{
    const QString topic = QStringLiteral("Title");
    const QString title = db().GetTitleForURL(pageId());
    cSuggestionHeading heading;
    heading.Heading = topic;

    if (doingCompetitive()) {
        int count = 0;
        double density = 0;
        double prominence = 0;
        if (SEOString::GetKeywordDensity(Keyword, title, count, density, prominence)) {
            const CompetitorRange range
                = competitorRange(multiParser->averageTitleCount, multiParser->deviationTitleCount);
            if (range.average == 0) {
                heading.AddSuggestion(kTip, topic,
                                      QStringLiteral("The keyword '") + Keyword
                                          + QStringLiteral("' is not used by the top search engine results. This "
                                                           "page uses it ")
                                          + num(count)
                                          + QStringLiteral(" time(s).  Using this keyword in your web page title "
                                                           "tag could dramatically increase your search engine "
                                                           "rankings."));
            } else {
                heading.AddSuggestion(kTip, topic,
                                      QStringLiteral("The keyword '") + Keyword + QStringLiteral("' is used ")
                                          + num(range.average)
                                          + QStringLiteral(" time(s) on average by the top search engine "
                                                           "results. This page uses it ")
                                          + num(count)
                                          + QStringLiteral(" time(s).  You should use the keyword ")
                                          + num(range.low) + QLatin1Char('-') + num(range.high)
                                          + QStringLiteral(" time(s)"));
            }
        }
    }

    const int length = CharacterCount(title);
    if (length == 0) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("A web page title could not be found on this page. Your web page "
                                             "title is one of the most important elements in achieving high "
                                             "search engine rankings. Add a title that helps describe what the "
                                             "current page is all about."));
    } else if (length <= 39) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("Your title tag contains ") + num(length)
                                  + QStringLiteral(" characters which is too short. Consider adding more "
                                                   "targeted keywords to your title tag. Your title tag should "
                                                   "be between 40 and 120 characters long."));
    } else if (length <= 120) {
        heading.AddSuggestion(kOK, topic,
                              QStringLiteral("Your title tag is a good character length. Optimal titles are "
                                             "between 40 and 120 characters long. Google will display up to 66 "
                                             "characters and cut off the title at the nearest word while Yahoo "
                                             "will display up to 120 characters."));
    } else if (length <= 200) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your title tag is too long and it may be considered SPAM by "
                                             "search engines. Try removing irrelevant keywords and keep you "
                                             "title length between 40 and 120 characters long."));
    } else {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your title tag is too long and it will most certainly be "
                                             "considered SPAM by search engines. Try removing irrelevant "
                                             "keywords and keep you title length between 40 and 120 characters "
                                             "long."));
    }

    const int words = StringFunctions::GetWordCount(title);
    if (words <= 4) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("Your title tag contains less than 5 words, which is too few "
                                             "keywords. Consider adding more targeted keywords to your title to "
                                             "better describe the content of the page and increase your search "
                                             "engine rankings."));
    } else if (words <= 15) {
        heading.AddSuggestion(kOK, topic,
                              QStringLiteral("Your title tag contains an optimal amount of words. Using 5-10 "
                                             "words in your title tag provides enough content for a "
                                             "descriptive title tag."));
    } else {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your title tag contains over 15 words which will most certainly "
                                             "raise quality concerns about your website in search engines. Try "
                                             "reducing the number of words in your title to only include the "
                                             "most important 1 or 2 keyword terms."));
    }

    if (StringFunctions::CountSet(title, AttentionCharacters()) >= 5) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your title tag contains a high number of attention grabbing "
                                             "characters such as (*%#{[]})<>. Consider reducing the number of "
                                             "these characters if you are using them to try and attract "
                                             "attention in search engine result pages. Some search engines may "
                                             "consider the overuse of these characters as SPAM."));
    }

    const std::shared_ptr<platform::Dictionary> stopwords = StringFunctions::Stopwords;
    QStringList foundStopwords;
    const int stopwordCount = StringFunctions::CountWordsInString(title, stopwords.get(), foundStopwords);
    const QString stopwordList = foundStopwords.join(QStringLiteral(", "));
    if (stopwordCount >= 9) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your title tag contains a very high number of stop words, which "
                                             "are words that search engines do not consider relevant when "
                                             "indexing web pages. You should remove stop words to help search "
                                             "engines focus only on your targeted keywords and allowing room "
                                             "for more important keyword phrases in your web page title. The "
                                             "following stop words were found in your title tag: ")
                                  + stopwordList);
    } else if (stopwordCount >= 5) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("Your title tag contains a high number of stop words, which are "
                                             "words that search engines do not consider relevant when indexing "
                                             "web pages. Try removing stop words to help search engines focus "
                                             "only on your targeted keywords and allowing room for more "
                                             "important keyword phrases in your web page title. The following "
                                             "stop words were found in your title tag: ")
                                  + stopwordList);
    }

    if (const std::optional<platform::Dictionary> density = StringFunctions::WordDensity(title, false)) {
        for (int i = 0; i < density->Count(); ++i) {
            const int n = density->ValueAt(i).toInt();
            if (n >= 3) {
                heading.AddSuggestion(kWarning, topic,
                                      QStringLiteral("The keyword ") + density->Key(i) + QStringLiteral(" appears '")
                                          + num(n)
                                          + QStringLiteral("' time(s) in your title tag. Stuffing the same "
                                                           "keyword many times in your title tag may be "
                                                           "regarded as SPAM to search engines. You should not "
                                                           "include a specific keyword in your title tag more "
                                                           "than 2 times."));
            }
            platform::Thread::YieldToNext();
        }
    }

    if (!doingCompetitive()) {
        QStringList found;
        const int phrases = StringFunctions::CountPhrasesInString(title, &MyKeywords, PhraseSplitSet(), found);
        if (phrases == 0) {
            heading.AddSuggestion(kWarning, topic,
                                  QStringLiteral("Your title tag does not contain any of your keywords. Your "
                                                 "title tag is the most important on page optimization that "
                                                 "search engines consider for ranking your website. Include 2 - "
                                                 "3 keyword phrases in your title tag for best results."));
        } else if (phrases <= 2) {
            heading.AddSuggestion(kTip, topic,
                                  QStringLiteral("Your title tag contains ") + num(phrases)
                                      + QStringLiteral(" of your keywords. This is a good amount of keywords to "
                                                       "include."));
        } else if (phrases <= 5) {
            heading.AddSuggestion(kTip, topic,
                                  QStringLiteral("Your title tag contains ") + num(phrases)
                                      + QStringLiteral(" of your keywords. It is ok to include this many "
                                                       "keywords but for a more highly targeted page, use 2 - 3 "
                                                       "keyword phrases in your title tag."));
        } else {
            heading.AddSuggestion(kWarning, topic,
                                  QStringLiteral("Your title tag contains ") + num(phrases)
                                      + QStringLiteral(" of your keywords. Search Engines may consider this SPAM "
                                                       "if you include too many of your keywords in your "
                                                       "title."));
        }
    }

    allSuggestions->AddItem(std::move(heading));
}

// The meta tag rules: the page's keyword phrases, the language and robots tags ("Meta Tags"), and
// the description's competitor comparison, length, keyword phrases and eye-catching characters
// ("Description").
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "SEOString.h"
#include "cMultiPageAnalysis.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>
#include <platform/text.h>

using namespace AnalyzeSiteRules;

void AnalyzeSite::AnalyzeMeta()
{
    const QString tagsTopic = QStringLiteral("Meta Tags");
    cSuggestionHeading tags;
    tags.Heading = tagsTopic;

    const int keywordCount = MyKeywords.Count();
    if (keywordCount == 0) {
        tags.AddSuggestion(kWarning, tagsTopic,
                           QStringLiteral("You have not added any keywords for this web page. Add keywords so your "
                                          "web page can be properly optimized."));
    } else if (keywordCount <= 4) {
        tags.AddSuggestion(kTip, tagsTopic,
                           QStringLiteral("You have added ") + num(keywordCount)
                               + QStringLiteral(" unique keyword to this web page. This is an optimal number of "
                                                "keywords to optimize a web page for."));
    } else if (keywordCount <= 10) {
        tags.AddSuggestion(kTip, tagsTopic,
                           QStringLiteral("You have added ") + num(keywordCount)
                               + QStringLiteral(" unique keyword to this web page. You should generally target "
                                                "2-4 keyword phrases per web page for best results."));
    } else {
        tags.AddSuggestion(kWarning, tagsTopic,
                           QStringLiteral("You have added ") + num(keywordCount)
                               + QStringLiteral(" unique keyword to this web page. You should generally target "
                                                "2-4 keyword phrases per web page for best results."));
    }

    if (keywordCount >= 1) {
        bool hasLongPhrase = false;
        for (int i = 0; i < keywordCount && !hasLongPhrase; ++i) {
            hasLongPhrase = StringFunctions::GetWordCount(MyKeywords.Key(i)) >= 3;
            platform::Thread::YieldToNext();
        }
        if (!hasLongPhrase) {
            tags.AddSuggestion(kTip, tagsTopic,
                               QStringLiteral("You do not have any keywords that are more than 2 words. It is often "
                                              "much easier and much more effective to optimize your web pages for "
                                              "more specific keyword terms. Trying to rank high for generic "
                                              "keyword terms can take a long time."));
        }
    }

    if (db().GetMetaTag(pageId(), QStringLiteral("content-language")).isEmpty()) {
        tags.AddSuggestion(kWarning, tagsTopic,
                           QStringLiteral("You have not included your meta language tag. This tag will not only "
                                          "allow you to target specific searchers but it can also let Google know "
                                          "what language your web page is in so it can translate your webpage for "
                                          "foreign speaking searchers."));
    }

    const QString robots = db().GetMetaTag(pageId(), QStringLiteral("robots"));
    if (platform::InStr(robots, QStringLiteral("nofollow")) > 0) {
        tags.AddSuggestion(kWarning, tagsTopic,
                           QStringLiteral("This page has been set to nofollow which means search engines will not "
                                          "follow the links on this page or spread this page's importance "
                                          "(pagerank) to linked pages."));
    }
    if (platform::InStr(robots, QStringLiteral("noindex")) > 0) {
        tags.AddSuggestion(kWarning, tagsTopic,
                           QStringLiteral("This page has been set to not be indexed by search engines meaning it "
                                          "will not appear in the search engine results page for your targeted "
                                          "keywords"));
    }

    allSuggestions->AddItem(std::move(tags));

    const QString topic = QStringLiteral("Description");
    cSuggestionHeading heading;
    heading.Heading = topic;
    const QString description = db().GetDescriptionForURL(pageId());

    if (doingCompetitive()) {
        int count = 0;
        double density = 0;
        double prominence = 0;
        if (SEOString::GetKeywordDensity(Keyword, description, count, density, prominence)) {
            const CompetitorRange range
                = competitorRange(multiParser->averageDescriptionCount, multiParser->deviationDescriptionCount);
            heading.AddSuggestion(kTip, topic,
                                  QStringLiteral("The keyword '") + Keyword + QStringLiteral("' is used ")
                                      + num(range.average)
                                      + QStringLiteral(" time(s) on average in the description tag of the top "
                                                       "search engine results. This page uses it ")
                                      + num(count) + QStringLiteral(" times.  You should use the keyword ")
                                      + num(range.low) + QLatin1Char('-') + num(range.high)
                                      + QStringLiteral(" time(s) in your description."));
        }
    }

    const int length = CharacterCount(description);
    if (length == 0) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("A web page description is used in the search engine results page to "
                                             "describe what the user will see when they visit your page. Enter a "
                                             "description between 100 and 200 characters long. Make sure it is "
                                             "unique for each page."));
    } else if (length <= 74) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("Your web page description is too short. Consider adding a longer "
                                             "description between 100 and 200 characters long."));
    } else if (length <= 250) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("Your description tag is a good character length. Optimal titles are "
                                             "between 100 and 200 characters long. Search engines will display up "
                                             "to about 150 characters and cut off the description at the nearest "
                                             "word."));
    } else if (length <= 350) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your description tag is too long and it may be considered SPAM by "
                                             "search engines. Try removing unneeded details and keep your "
                                             "description length between 100 and 200 characters long."));
    } else {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your description tag is way too long and it could be considered SPAM "
                                             "by search engines. Remove irrelevant content and keep your "
                                             "description length between 100 and 200 characters long."));
    }

    QStringList found;
    const int phrases = StringFunctions::CountPhrasesInString(description, &MyKeywords, PhraseSplitSet(), found);
    if (phrases == 0) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your description tag does not contain any of your keywords. It is a "
                                             "good idea to include 2 - 4 keywords in your Description tag. When "
                                             "people search for your site, keywords in your description tag are "
                                             "highlighted in bold and can attract extra attention."));
    } else if (phrases == 1) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("Your description tag contains ") + num(phrases)
                                  + QStringLiteral(" of your keywords. Consider adding between 2 - 4 keywords in "
                                                   "your description tag. When people search for your site, "
                                                   "keywords in your description tag are highlighted in bold and "
                                                   "can attract extra attention."));
    } else if (phrases >= 7) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your description tag contains ") + num(phrases)
                                  + QStringLiteral(" of your keywords. Stuffing too many keywords into your "
                                                   "description tag may be considered SPAM by search engines. Ad "
                                                   "up to 2 -4 keywords/keyword phrases. When people search for "
                                                   "your site, keywords in your description tag are highlighted "
                                                   "in bold and can attract extra attention."));
    }

    if (StringFunctions::CountSet(description, AttentionCharacters()) >= 5) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("Your description tag contains a high number of attention grabbing "
                                             "characters such as (*%#{[]})<>. Consider reducing the number of "
                                             "these characters if you are using them to try and attract "
                                             "attention in search engine result pages. Some search engines may "
                                             "consider the overuse of these characters as SPAM."));
    }

    allSuggestions->AddItem(std::move(heading));
}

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

namespace {

// "Meta Tags" by the number of keyword phrases.
const Rung kKeywordCount[] = {
    {0, kWarning, QStringLiteral("You have not added any keywords for this web page. Add keywords so your web page can "
                                 "be properly optimized.")},
    {4, kTip, QStringLiteral("You have added {} unique keyword to this web page. This is an optimal number of keywords "
                             "to optimize a web page for.")},
    {10, kTip, QStringLiteral("You have added {} unique keyword to this web page. You should generally target 2-4 "
                              "keyword phrases per web page for best results.")},
    {kAndAbove, kWarning, QStringLiteral("You have added {} unique keyword to this web page. You should generally "
                                         "target 2-4 keyword phrases per web page for best results.")},
};

// "Meta Tags", single findings.
const QString &noLongPhrase()
{
    // Built once, on the first call, and handed out by reference afterwards. This text and the
    // three below hold no {} placeholder, because AnalyzeMeta passes them to AddSuggestion
    // directly and not through fill.
    static const QString text = QStringLiteral(
        "You do not have any keywords that are more than 2 words. It is often much easier and much more effective to "
        "optimize your web pages for more specific keyword terms. Trying to rank high for generic keyword terms can "
        "take a long time.");
    return text;
}
const QString &noLanguage()
{
    static const QString text = QStringLiteral(
        "You have not included your meta language tag. This tag will not only allow you to target specific searchers "
        "but it can also let Google know what language your web page is in so it can translate your webpage for "
        "foreign speaking searchers.");
    return text;
}
const QString &noFollow()
{
    static const QString text = QStringLiteral(
        "This page has been set to nofollow which means search engines will not follow the links on this page or "
        "spread this page's importance (pagerank) to linked pages.");
    return text;
}
const QString &noIndex()
{
    static const QString text = QStringLiteral(
        "This page has been set to not be indexed by search engines meaning it will not appear in the search engine "
        "results page for your targeted keywords");
    return text;
}

// "Description": the competitor comparison, filed whatever the competitors' average.
const Rung kCompetitors[] = {
    {kAndAbove, kTip, Say::keywordUsed() + QStringLiteral("in the description tag of the top search engine results. "
                                                          "This page uses it {} times.  You should use the keyword "
                                                          "{}-{} time(s) in your description.")},
};

// By characters.
const Rung kLength[] = {
    {0, kWarning, QStringLiteral("A web page description is used in the search engine results page to describe what "
                                 "the user will see when they visit your page. Enter a description between 100 and 200 "
                                 "characters long. Make sure it is unique for each page.")},
    {74, kTip, QStringLiteral("Your web page description is too short. Consider adding a longer description between "
                              "100 and 200 characters long.")},
    {250, kTip, QStringLiteral("Your description tag is a good character length. Optimal titles are between 100 and "
                               "200 characters long. Search engines will display up to about 150 characters and cut "
                               "off the description at the nearest word.")},
    {350, kWarning, QStringLiteral("Your description tag is too long and it may be considered SPAM by search engines. "
                                   "Try removing unneeded details and keep your description length between 100 and "
                                   "200 characters long.")},
    {kAndAbove, kWarning, QStringLiteral("Your description tag is way too long and it could be considered SPAM by "
                                         "search engines. Remove irrelevant content and keep your description length "
                                         "between 100 and 200 characters long.")},
};

// By occurrences of the page's keyword phrases.
const QString &inBold()
{
    // The leading space matters, since the text is appended straight after a full stop. kPhrases
    // is built at namespace scope, and a local static is sure to exist by the time that table asks
    // for it.
    static const QString text = QStringLiteral(
        " When people search for your site, keywords in your description tag are highlighted in bold and can attract "
        "extra attention.");
    return text;
}
// A count lands on the first rung whose limit it does not exceed: 0 warns, 1 gives the tip, 2 to 6
// reach the kNothing rung, and 7 or more warn about stuffing. The limits must therefore stay in
// ascending order with kAndAbove last.
const Rung kPhrases[] = {
    {0, kWarning, QStringLiteral("Your description tag does not contain any of your keywords. It is a good idea to "
                                 "include 2 - 4 keywords in your Description tag.")
                      + inBold()},
    {1, kTip, QStringLiteral("Your description tag contains {} of your keywords. Consider adding between 2 - 4 keywords "
                             "in your description tag.")
                  + inBold()},
    {6, kNothing, {}},
    {kAndAbove, kWarning, QStringLiteral("Your description tag contains {} of your keywords. Stuffing too many keywords "
                                         "into your description tag may be considered SPAM by search engines. Ad up to "
                                         "2 -4 keywords/keyword phrases.")
                              + inBold()},
};

// By eye-catching characters.
const Rung kAttention[] = {
    {4, kNothing, {}},
    {kAndAbove, kWarning, QStringLiteral("Your description tag") + Say::attentionGrabbing()},
};

} // namespace

// Files two sections in a fixed order, "Meta Tags" and then "Description". Each heading is filled
// completely before it is moved into allSuggestions, so a new check has to come before the AddItem
// call of its section.
void AnalyzeSite::AnalyzeMeta()
{
    cSuggestionHeading tags;
    tags.Heading = QStringLiteral("Meta Tags");

    const int keywordCount = MyKeywords.Count();
    // The count both picks the rung and fills its placeholder: 3 phrases fall under the limit 4, 5
    // phrases under the limit 10, and 11 reach the final warning.
    fileRung(tags, kKeywordCount, keywordCount, {num(keywordCount)});

    // Without this guard a page with no phrases would get the long-phrase tip on top of the
    // warning that it has no keywords, because hasLongPhrase would stay false.
    if (keywordCount >= 1) {
        bool hasLongPhrase = false;
        for (int i = 0; i < keywordCount && !hasLongPhrase; ++i) {
            // "More than 2 words" is tested as at least 3. One such phrase is enough, and the loop
            // condition then ends the search.
            hasLongPhrase = StringFunctions::GetWordCount(MyKeywords.Key(i)) >= 3;
            platform::Thread::YieldToNext();
        }
        if (!hasLongPhrase)
            tags.AddSuggestion(kTip, tags.Heading, noLongPhrase());
    }

    // An empty value is treated the same as having no language tag.
    if (db().GetMetaTag(pageId(), QStringLiteral("content-language")).isEmpty())
        tags.AddSuggestion(kWarning, tags.Heading, noLanguage());

    const QString robots = db().GetMetaTag(pageId(), QStringLiteral("robots"));
    // The two robots tests are independent substring searches, so a tag reading "noindex,
    // nofollow" files both warnings, and an empty tag files neither.
    if (platform::InStr(robots, QStringLiteral("nofollow")) > 0)
        tags.AddSuggestion(kWarning, tags.Heading, noFollow());
    if (platform::InStr(robots, QStringLiteral("noindex")) > 0)
        tags.AddSuggestion(kWarning, tags.Heading, noIndex());

    allSuggestions->AddItem(std::move(tags));

    cSuggestionHeading heading;
    heading.Heading = QStringLiteral("Description");
    // Read once and used by every check below, so they all judge the same text.
    const QString description = db().GetDescriptionForURL(pageId());

    // The multiParser averages are read only in comparison mode; the checks after this block run
    // in either mode.
    if (doingCompetitive()) {
        int count = 0;
        double density = 0;
        double prominence = 0;
        // When this returns false the comparison is left out. Only count is used here; density and
        // prominence are there because the call fills them too.
        if (SEOString::GetKeywordDensity(Keyword, description, count, density, prominence)) {
            const CompetitorRange range
                = competitorRange(multiParser->averageDescriptionCount, multiParser->deviationDescriptionCount);
            // The table has a single rung, so 0 always selects it. The order of the values is
            // fixed by the text: the keyword and the average go into Say::keywordUsed(), then come
            // this page's count and the two ends of the advised range.
            fileRung(heading, kCompetitors, 0,
                     {Keyword, num(range.average), num(count), num(range.low), num(range.high)});
        }
    }

    const int length = CharacterCount(description);
    // The limits are inclusive: 74 characters are still too short, 75 to 250 get the good-length
    // text, 251 to 350 the first warning and 351 the strongest. No values are passed because none
    // of these texts has a placeholder.
    fileRung(heading, kLength, length);

    QStringList found;
    // An empty description counts 0 phrases, so it gets the no-keywords warning as well as the
    // missing-description one. The call needs found as an output list, but only the count is used.
    const int phrases = StringFunctions::CountPhrasesInString(description, &MyKeywords, PhraseSplitSet(), found);
    fileRung(heading, kPhrases, phrases, {num(phrases)});
    // Up to 4 such characters pass without a message; the fifth brings the warning.
    fileRung(heading, kAttention, StringFunctions::CountSet(description, AttentionCharacters()));

    allSuggestions->AddItem(std::move(heading));
}

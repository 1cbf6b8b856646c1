// The heading rules: the number of h1 headings (against the competitors in comparison mode) and
// where the only one stands, the number of h2 headings, and the page's keyword phrases in every
// heading in page order.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "cMultiPageAnalysis.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>

using namespace AnalyzeSiteRules;

void AnalyzeSite::AnalyzeHeaders()
{
    const QString topic = QStringLiteral("Headers");
    const int h1count = db().GetHeaderCount(pageId(), QStringLiteral("h1"));
    cSuggestionHeading heading;
    heading.Heading = topic;

    if (doingCompetitive()) {
        const int average = multiParser->averageH1HeaderTagCount;
        if (average == 0) {
            heading.AddSuggestion(kTip, topic,
                                  QStringLiteral("The top ranking websites do not use any h1 header tags. This page "
                                                 "uses ")
                                      + num(h1count)
                                      + QStringLiteral(" h1 headers. Use one h1 header tag to increase your chances "
                                                       "of ranking above the top search results."));
        } else if (average == h1count) {
            heading.AddSuggestion(kOK, topic,
                                  QStringLiteral("The top ranking websites use an average of ") + num(average)
                                      + QStringLiteral(" h1 header tag(s) which matches the number of header tags "
                                                       "on this page. This is a good amount of header tags to "
                                                       "use."));
        } else {
            heading.AddSuggestion(kTip, topic,
                                  QStringLiteral("The top ranking websites use an average of ") + num(average)
                                      + QStringLiteral(" h1 header tag(s). This page uses ") + num(h1count)
                                      + QStringLiteral(". Try to match the number of header tags used by the top "
                                                       "ranking websites."));
        }
    } else if (h1count == 0) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("Generally each web page should have one <h1> header tag as they are "
                                             "used by search engines to help rank your website. You should add an "
                                             "<h1> header tag to your web page."));
    } else if (h1count >= 2) {
        heading.AddSuggestion(kWarning, topic,
                              QStringLiteral("A web page should contain only 1 <h1> header tag. Use the other "
                                             "header levels (h2-h6) for additional heading text."));
    } else {
        // A lone h1 earns the OK only in the first half of the page file (an odd size has a half byte).
        const double position = db().GetHeaderPosition(pageId(), QStringLiteral("h1"));
        const double size = db().ourWebsiteGetPageSize(pageId());
        if (!(position > size / 2.0)) {
            heading.AddSuggestion(kOK, topic,
                                  QStringLiteral("This web page contains 1 <h1> header tag which is the optimal "
                                                 "number of header tags to include on a page."));
        }
    }

    const int h2count = db().GetHeaderCount(pageId(), QStringLiteral("h2"));
    if (h2count == 0) {
        heading.AddSuggestion(kTip, topic,
                              QStringLiteral("Your page does not contain an <h2> header tags. Consider adding <h2> "
                                             "tags with your targeted keywords as search engines use them to help "
                                             "rank your website."));
    } else if (h2count <= 8) {
        heading.AddSuggestion(kOK, topic,
                              QStringLiteral("This web page contains ") + num(h2count)
                                  + QStringLiteral(" <h2> header tags which is an optimal number of header tags to "
                                                   "include on a page."));
    }

    QList<qint64> ids;
    QStringList levels;
    const QStringList captions = db().GetHeadersForURL(pageId(), ids, levels);
    for (const QString &caption : captions) {
        QStringList found;
        const int n = StringFunctions::CountPhrasesInString(caption, &MyKeywords, PhraseSplitSet(), found);
        if (n == 0) {
            heading.AddSuggestion(kWarning, topic,
                                  QStringLiteral("The header tag '") + caption
                                      + QStringLiteral("' does not contain any of your keywords. Consider adding "
                                                       "some of your keywords to this header tag."));
        } else if (n <= 2) {
            heading.AddSuggestion(kOK, topic,
                                  QStringLiteral("The header tag '") + caption + QStringLiteral("' contains ")
                                      + num(n)
                                      + QStringLiteral(" of your keywords. This is a good amount of keywords to "
                                                       "include."));
        } else if (n >= 6) {
            heading.AddSuggestion(kWarning, topic,
                                  QStringLiteral("The header tag '") + caption + QStringLiteral("' contains ")
                                      + num(n)
                                      + QStringLiteral(" of your keywords. Search Engines may consider this SPAM if "
                                                       "you include too many of your keywords in your title."));
        }
    }

    allSuggestions->AddItem(std::move(heading));
}

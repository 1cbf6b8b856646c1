// The heading rules: the number of h1 headings (against the competitors in comparison mode) and
// where the only one stands, the number of h2 headings, and the page's keyword phrases in every
// heading in page order.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "cMultiPageAnalysis.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>

using namespace AnalyzeSiteRules;

namespace {

// h1 headings against the competitors: 0 when they use none, 1 when they use as many as the
// page, 2 otherwise.
const Rung kCompetitors[] = {
    {0, kTip, QStringLiteral("The top ranking websites do not use any h1 header tags. This page uses {} h1 headers. Use "
                             "one h1 header tag to increase your chances of ranking above the top search results.")},
    {1, kOK, QStringLiteral("The top ranking websites use an average of {} h1 header tag(s) which matches the number of "
                            "header tags on this page. This is a good amount of header tags to use.")},
    {kAndAbove, kTip, QStringLiteral("The top ranking websites use an average of {} h1 header tag(s). This page uses "
                                     "{}. Try to match the number of header tags used by the top ranking websites.")},
};

// By h1 headings; a lone one earns its OK only in the first half of the page (the caller's test).
const Rung kH1[] = {
    {0, kTip, QStringLiteral("Generally each web page should have one <h1> header tag as they are used by search "
                             "engines to help rank your website. You should add an <h1> header tag to your web page.")},
    {1, kOK, QStringLiteral("This web page contains 1 <h1> header tag which is the optimal number of header tags to "
                            "include on a page.")},
    {kAndAbove, kWarning, QStringLiteral("A web page should contain only 1 <h1> header tag. Use the other header levels "
                                         "(h2-h6) for additional heading text.")},
};

// By h2 headings.
const Rung kH2[] = {
    {0, kTip, QStringLiteral("Your page does not contain an <h2> header tags. Consider adding <h2> tags with your "
                             "targeted keywords as search engines use them to help rank your website.")},
    {8, kOK, QStringLiteral("This web page contains {} <h2> header tags which is an optimal number of header tags to "
                            "include on a page.")},
    {kAndAbove, kNothing, {}},
};

// By occurrences of the page's keyword phrases in one heading; the values are its caption and the
// count.
const Rung kPhrases[] = {
    {0, kWarning, QStringLiteral("The header tag '{}' does not contain any of your keywords. Consider adding some of "
                                 "your keywords to this header tag.")},
    {2, kOK, QStringLiteral("The header tag '{}' contains {}") + Say::goodAmount()},
    {5, kNothing, {}},
    {kAndAbove, kWarning, QStringLiteral("The header tag '{}' contains {}") + Say::tooManyForTitle()},
};

} // namespace

void AnalyzeSite::AnalyzeHeaders()
{
    const int h1count = db().GetHeaderCount(pageId(), QStringLiteral("h1"));
    cSuggestionHeading heading;
    heading.Heading = QStringLiteral("Headers");

    if (doingCompetitive()) {
        const int average = multiParser->averageH1HeaderTagCount;
        const int match = average == 0 ? 0 : average == h1count ? 1 : 2;
        if (match == 0)
            fileRung(heading, kCompetitors, match, {num(h1count)});
        else
            fileRung(heading, kCompetitors, match, {num(average), num(h1count)});
    } else if (h1count == 1) {
        // A lone h1 earns the OK only in the first half of the page file (an odd size has a half byte).
        const double position = db().GetHeaderPosition(pageId(), QStringLiteral("h1"));
        const double size = db().ourWebsiteGetPageSize(pageId());
        if (!(position > size / 2.0))
            fileRung(heading, kH1, h1count);
    } else {
        fileRung(heading, kH1, h1count);
    }

    const int h2count = db().GetHeaderCount(pageId(), QStringLiteral("h2"));
    fileRung(heading, kH2, h2count, {num(h2count)});

    QList<qint64> ids;
    QStringList levels;
    const QStringList captions = db().GetHeadersForURL(pageId(), ids, levels);
    for (const QString &caption : captions) {
        QStringList found;
        const int n = StringFunctions::CountPhrasesInString(caption, &MyKeywords, PhraseSplitSet(), found);
        fileRung(heading, kPhrases, n, {caption, num(n)});
    }

    allSuggestions->AddItem(std::move(heading));
}

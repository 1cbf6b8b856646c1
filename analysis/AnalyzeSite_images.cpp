// The image rules: whether each image has an alternative text, whether that text is too long, how
// many of the page's keyword phrases it holds, and in comparison mode how the competitor pages use
// the keyword in their alternative texts.
#include "AnalyzeSite.h"

#include "AnalyzeSite_p.h"
#include "SEOString.h"
#include "cMultiPageAnalysis.h"

#include <db/DBAnalyze.h>
#include <foundation/StringFunctions.h>
#include <platform/RuntimeException.h>
#include <platform/Thread.h>
#include <platform/numbertext.h>

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace AnalyzeSiteRules;

namespace {

// A whole-number statistic as the messages write it; a figure that is no number reads 0.
double wholeOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
}

// The competitors' use of the keyword, by whether they use it at all (0 no, 1 yes).
const Rung kCompetitors[] = {
    {0, kTip, QStringLiteral("The keyword '{}' is not used at all in the alternative image text of the top ranking "
                             "websites. This is a great opportunity to place this keyword in your alternative image "
                             "text for better rankings.")},
    {kAndAbove, kTip, Say::keywordUsed() + QStringLiteral("by the top ranking websites. This website uses it {} "
                                                          "time(s). You should use this keyword {} to {} time(s) in "
                                                          "your alternative image text for optimal rankings.")},
};

// The page's keyword density against the competitors' average: 0 no average, 1 the same, 2 the
// average below the page's, 3 above it; the values are the keyword, the average and the page's.
const QString &densityLead()
{
    static const QString text
        = QStringLiteral("The average keyword density of the top ranking websites for the keyword '{}' in the "
                         "alternative text is {}");
    return text;
}
const QString &densityNote()
{
    static const QString text = QStringLiteral(
        " Keyword density is measured by dividing the number of times the keyword appears in the alternative image "
        "text by the number of words in the alternative image.");
    return text;
}
const QString &densityAdvice()
{
    static const QString text = QStringLiteral(
        " Try to match the keyword density of the top ranking websites by ");
    return text;
}
const Rung kDensity[] = {
    {0, kNothing, {}},
    {1, kOK, densityLead() + QStringLiteral(" which matches the keyword density for this page.") + densityNote()},
    {2, kTip, densityLead() + QStringLiteral(". This webpage has a keyword density of {}.") + densityNote()
                  + densityAdvice() + QStringLiteral("removing this keyword from your alternative image text.")},
    {kAndAbove, kTip, densityLead() + QStringLiteral(". This webpage has a keyword density of {}.") + densityNote()
                          + densityAdvice() + QStringLiteral("adding this keyword to your alternative image text.")},
};

// One alternative text by characters; the values are the image's name and the length.
const Rung kLength[] = {
    {150, kNothing, {}},
    {200, kTip, QStringLiteral("The alternative image text for the image '{}' contains '{}' characters. Try to keep "
                               "your alternative image text under 150 characters to avoid search engines considering "
                               "your site to be SPAM.")},
    {kAndAbove, kWarning, QStringLiteral("The alternative image text for the image '{}' contains '{}' characters and "
                                         "will probably be considered SPAM by most search engines.")},
};

// One alternative text by occurrences of the page's keyword phrases; the values are the image's
// name and the count. The OK stands on the heading, the others in their lists.
const Rung kPhrases[] = {
    {0, kTip, QStringLiteral("The alternative text for the image '{}' does not contain any of your keywords.")},
    {2, kOK, QStringLiteral("Your alternative text for the image '{}' contains {}") + Say::goodAmount()},
    {kAndAbove, kWarning, QStringLiteral("Your alternative text for the image '{}' contains {} of your keywords.")},
};

// The summaries over the per-image lists, in filing order; the value is the list's size.
const QString &summaryLead()
{
    static const QString text = QStringLiteral("This page has '{}' image(s) ");
    return text;
}

} // namespace

void AnalyzeSite::AnalyzeImages()
{
    const QString topic = QStringLiteral("Images");
    cSuggestionHeading heading;
    heading.Heading = topic;

    QStringList alts;
    const QStringList names = db().GetImagesAndAltsForURL(pageId(), alts);
    // The two lists belong together entry by entry; a short alt list reads as missing texts.
    while (alts.size() < names.size())
        alts << QString();

    if (doingCompetitive()) {
        int pageCount = 0;
        double densitySum = 0;
        for (qsizetype i = 0; i < names.size(); ++i) {
            int count = 0;
            double density = 0;
            double prominence = 0;
            if (SEOString::GetKeywordDensity(Keyword, alts.at(i), count, density, prominence)) {
                pageCount += count;
                densitySum += density;
            }
            platform::Thread::YieldToNext();
        }

        const CompetitorRange range = competitorRange(multiParser->averageImageCount, multiParser->deviationImageCount);
        if (range.average != 0) {
            fileRung(heading, kCompetitors, 1,
                     {Keyword, num(range.average), num(pageCount), num(range.low),
                      num(std::max<qint64>(1, range.high))});
        } else {
            fileRung(heading, kCompetitors, 0, {Keyword});
        }

        // The page's density is the sum of its images' densities, the measure the competitors'
        // average is taken over, to two decimals: the figure compared is the figure shown.
        const double pageDensity = std::round(densitySum * 100.0) / 100.0;
        const double averageDensity = wholeOrZero(multiParser->averageImageDensity);
        const int comparison = averageDensity == 0        ? 0
                               : averageDensity == pageDensity ? 1
                               : averageDensity < pageDensity  ? 2
                                                               : 3;
        fileRung(heading, kDensity, comparison,
                 {Keyword, platform::Str(averageDensity), platform::Str(pageDensity)});
    }

    try {
        std::vector<cSuggestion> missing;
        std::vector<cSuggestion> tooLong;
        std::vector<cSuggestion> noKeyword;
        std::vector<cSuggestion> tooMany;
        const QString &splitSet = PhraseSplitSet();
        QStringList found;

        for (qsizetype i = 0; i < names.size(); ++i) {
            const QString &name = names.at(i);
            const QString &alt = alts.at(i);
            if (alt.isEmpty()) {
                missing.push_back(detailRow(kWarning, topic,
                                            fill(u"The image '{}' does not have an alternative text specified.", {name})));
                platform::Thread::YieldToNext();
                continue;
            }

            const int length = CharacterCount(alt);
            const Rung &lengthRung = rungFor(kLength, length);
            if (lengthRung.type != kNothing)
                tooLong.push_back(detailRow(lengthRung.type, topic, fill(lengthRung.text, {name, num(length)})));

            found.clear();
            const int phrases = StringFunctions::CountPhrasesInString(alt, &MyKeywords, splitSet, found);
            const Rung &phraseRung = rungFor(kPhrases, phrases);
            const QString message = fill(phraseRung.text, {name, num(phrases)});
            if (phraseRung.type == kOK)
                heading.AddSuggestion(kOK, topic, message);
            else
                (phrases == 0 ? noKeyword : tooMany).push_back(detailRow(phraseRung.type, topic, message));
            platform::Thread::YieldToNext();
        }

        const struct
        {
            const std::vector<cSuggestion> &list;
            QString text;
        } summaries[] = {
            {missing, QStringLiteral("with no alternative image text. Alternative image text is used to properly rank "
                                     "websites in normal search results and in image search results. It also appears "
                                     "when the image cannot be displayed for your visitors.")},
            {tooLong, QStringLiteral("with alternative text that may be too long for search engines causing your page "
                                     "to be considered SPAM. Keep your alternative image text under 150 characters "
                                     "long.")},
            {noKeyword, QStringLiteral("that contain none of your keywords in their alternative image text. Including "
                                       "keywords in your alternative image text can help your webpage rank higher in "
                                       "search engines.")},
            {tooMany, QStringLiteral("that contains too many of your keywords in their alternative image text. "
                                     "Including too many keywords in your alternative text may cause search engines "
                                     "to consider your website as SPAM.")},
        };
        for (const auto &summary : summaries) {
            if (summary.list.empty())
                continue;
            heading.AddSuggestion(kWarning, topic,
                                  fill(summaryLead(), {num(static_cast<qint64>(summary.list.size()))}) + summary.text);
            heading.SetItemsFor(heading.Lastindex, summary.list);
        }

        allSuggestions->AddItem(std::move(heading));
    } catch (const platform::NilObjectException &) {
        // A missing object while judging the images ends this rule quietly, without its section.
    }
}

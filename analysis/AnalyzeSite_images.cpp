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

cSuggestion finding(int type, const QString &topic, const QString &message)
{
    cSuggestion wrapper;
    wrapper.AddSuggestion(type, topic, message);
    return wrapper;
}

// A whole-number statistic as the messages write it; a figure that is no number reads 0.
double wholeOrZero(double value)
{
    return std::isfinite(value) ? value : 0.0;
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
            heading.AddSuggestion(kTip, topic,
                                  QStringLiteral("The keyword '") + Keyword + QStringLiteral("' is used ")
                                      + num(range.average)
                                      + QStringLiteral(" time(s) on average by the top ranking websites. This website "
                                                       "uses it ")
                                      + num(pageCount) + QStringLiteral(" time(s). You should use this keyword ")
                                      + num(range.low) + QStringLiteral(" to ") + num(std::max<qint64>(1, range.high))
                                      + QStringLiteral(" time(s) in your alternative image text for optimal rankings."));
        } else {
            heading.AddSuggestion(kTip, topic,
                                  QStringLiteral("The keyword '") + Keyword
                                      + QStringLiteral("' is not used at all in the alternative image text of the top "
                                                       "ranking websites. This is a great opportunity to place this "
                                                       "keyword in your alternative image text for better rankings."));
        }

        // The page's density is the sum of its images' densities, the measure the competitors'
        // average is taken over, to two decimals: the figure compared is the figure shown.
        const double pageDensity = std::round(densitySum * 100.0) / 100.0;
        const double averageDensity = wholeOrZero(multiParser->averageImageDensity);
        const QString note = QStringLiteral(" Keyword density is measured by dividing the number of times the keyword "
                                            "appears in the alternative image text by the number of words in the "
                                            "alternative image.");
        const QString lead = QStringLiteral("The average keyword density of the top ranking websites for the keyword '")
            + Keyword + QStringLiteral("' in the alternative text is ") + platform::Str(averageDensity);
        if (averageDensity == 0) {
            // nothing to compare with
        } else if (averageDensity == pageDensity) {
            heading.AddSuggestion(kOK, topic,
                                  lead + QStringLiteral(" which matches the keyword density for this page.") + note);
        } else {
            const QString advice = averageDensity < pageDensity
                ? QStringLiteral(" Try to match the keyword density of the top ranking websites by removing this "
                                 "keyword from your alternative image text.")
                : QStringLiteral(" Try to match the keyword density of the top ranking websites by adding this "
                                 "keyword to your alternative image text.");
            heading.AddSuggestion(kTip, topic,
                                  lead + QStringLiteral(".") + QStringLiteral(" This webpage has a keyword density of ")
                                      + platform::Str(pageDensity) + QStringLiteral(".") + note + advice);
        }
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
                missing.push_back(finding(kWarning, topic,
                                          QStringLiteral("The image '") + name
                                              + QStringLiteral("' does not have an alternative text specified.")));
                platform::Thread::YieldToNext();
                continue;
            }

            const int length = CharacterCount(alt);
            if (length > 200) {
                tooLong.push_back(finding(kWarning, topic,
                                          QStringLiteral("The alternative image text for the image '") + name
                                              + QStringLiteral("' contains '") + num(length)
                                              + QStringLiteral("' characters and will probably be considered SPAM "
                                                               "by most search engines.")));
            } else if (length > 150) {
                tooLong.push_back(finding(kTip, topic,
                                          QStringLiteral("The alternative image text for the image '") + name
                                              + QStringLiteral("' contains '") + num(length)
                                              + QStringLiteral("' characters. Try to keep your alternative image "
                                                               "text under 150 characters to avoid search engines "
                                                               "considering your site to be SPAM.")));
            }

            found.clear();
            const int phrases = StringFunctions::CountPhrasesInString(alt, &MyKeywords, splitSet, found);
            if (phrases == 0) {
                noKeyword.push_back(finding(kTip, topic,
                                            QStringLiteral("The alternative text for the image '") + name
                                                + QStringLiteral("' does not contain any of your keywords.")));
            } else if (phrases <= 2) {
                heading.AddSuggestion(kOK, topic,
                                      QStringLiteral("Your alternative text for the image '") + name
                                          + QStringLiteral("' contains ") + num(phrases)
                                          + QStringLiteral(" of your keywords. This is a good amount of keywords to "
                                                           "include."));
            } else {
                tooMany.push_back(finding(kWarning, topic,
                                          QStringLiteral("Your alternative text for the image '") + name
                                              + QStringLiteral("' contains ") + num(phrases)
                                              + QStringLiteral(" of your keywords.")));
            }
            platform::Thread::YieldToNext();
        }

        auto summary = [&](const std::vector<cSuggestion> &list, const QString &before, const QString &after) {
            if (list.empty())
                return;
            heading.AddSuggestion(kWarning, topic, before + num(static_cast<qint64>(list.size())) + after);
            heading.SetItemsFor(heading.Lastindex, list);
        };
        summary(missing, QStringLiteral("This page has '"),
                QStringLiteral("' image(s) with no alternative image text. Alternative image text is used to "
                               "properly rank websites in normal search results and in image search results. It "
                               "also appears when the image cannot be displayed for your visitors."));
        summary(tooLong, QStringLiteral("This page has '"),
                QStringLiteral("' image(s) with alternative text that may be too long for search engines causing "
                               "your page to be considered SPAM. Keep your alternative image text under 150 "
                               "characters long."));
        summary(noKeyword, QStringLiteral("This page has '"),
                QStringLiteral("' image(s) that contain none of your keywords in their alternative image text. "
                               "Including keywords in your alternative image text can help your webpage rank "
                               "higher in search engines."));
        summary(tooMany, QStringLiteral("This page has '"),
                QStringLiteral("' image(s) that contains too many of your keywords in their alternative image text. "
                               "Including too many keywords in your alternative text may cause search engines to "
                               "consider your website as SPAM."));

        allSuggestions->AddItem(std::move(heading));
    } catch (const platform::NilObjectException &) {
        // A missing object while judging the images ends this rule quietly, without its section.
    }
}

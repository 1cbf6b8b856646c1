#pragma once

// Shorthands shared by the advisor's rule files.
#include "SiteSuggestion.h"
#include "cSuggestionHeading.h"

#include <QString>
#include <QStringView>

#include <initializer_list>
#include <limits>
#include <span>

namespace AnalyzeSiteRules {

inline constexpr int kError = SiteSuggestion::SuggestionTypeError;
inline constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
inline constexpr int kTip = SiteSuggestion::SuggestionTypeTip;
inline constexpr int kOK = SiteSuggestion::SuggestionTypeOK;
inline constexpr int kNothing = 0; // a rung that files no suggestion

// Numbers in messages: decimal digits, no separators.
inline QString num(qint64 value)
{
    return QString::number(value);
}

// One rung of a rule's ladder: a measure up to upTo (inclusive, from the rung before) gives the
// message text of type type. "{}" in text stands for the values handed to the walk, in order.
struct Rung
{
    qint64 upTo;
    int type;
    QString text;
};
inline constexpr qint64 kAndAbove = std::numeric_limits<qint64>::max();
using Ladder = std::span<const Rung>;

// text with each "{}" replaced by the next value, in one pass, so that a value holding "{}" (page
// content) stays as it is. Placeholders beyond the values are left out.
QString fill(QStringView text, std::initializer_list<QStringView> values);

// The rung whose range holds value; the ladders end with kAndAbove, so there always is one.
const Rung &rungFor(Ladder ladder, qint64 value);

// The message of value's rung, or "" when that rung files nothing.
inline QString messageFor(Ladder ladder, qint64 value, std::initializer_list<QStringView> values)
{
    const Rung &rung = rungFor(ladder, value);
    return rung.type == kNothing ? QString() : fill(rung.text, values);
}

// Files the message of value's rung under heading (its own Heading as topic); false when that rung
// files nothing.
bool fileRung(cSuggestionHeading &heading, Ladder ladder, qint64 value, std::initializer_list<QStringView> values = {});

// A detail row for a list of findings: a wrapper whose first child is the finding.
cSuggestion detailRow(int type, const QString &topic, const QString &message);

// Sentences that several rules share, each starting where the rules' own words end.
namespace Say {
#define ORVANTA_SENTENCE(name, literal)                                                                    \
    inline const QString &name()                                                                           \
    {                                                                                                      \
        static const QString text = QStringLiteral(literal);                                               \
        return text;                                                                                       \
    }
// "The keyword '<keyword>' is used <average> time(s) on average " + where the competitors use it.
ORVANTA_SENTENCE(keywordUsed, "The keyword '{}' is used {} time(s) on average ")
// "<text> contains <n>" + this.
ORVANTA_SENTENCE(goodAmount, " of your keywords. This is a good amount of keywords to include.")
ORVANTA_SENTENCE(tooManyForTitle, " of your keywords. Search Engines may consider this SPAM if you include too many of "
                                  "your keywords in your title.")
// "Your <title tag | description tag>" + this.
ORVANTA_SENTENCE(attentionGrabbing,
                 " contains a high number of attention grabbing characters such as (*%#{[]})<>. Consider reducing the "
                 "number of these characters if you are using them to try and attract attention in search engine "
                 "result pages. Some search engines may consider the overuse of these characters as SPAM.")
// "<text>" + this + "<title tag | anchor text>: " + the stop words found.
ORVANTA_SENTENCE(veryHighStopWords,
                 " contains a very high number of stop words, which are words that search engines do not consider "
                 "relevant when indexing web pages. You should remove stop words to help search engines focus only on "
                 "your targeted keywords and allowing room for more important keyword phrases in your web page title. "
                 "The following stop words were found in your ")
// "<text>" + this + the rule's own end of the sentence.
ORVANTA_SENTENCE(highStopWords,
                 " contains a high number of stop words, which are words that search engines do not consider relevant "
                 "when indexing web pages. Try removing stop words to help search engines focus only on your targeted "
                 "keywords and allowing room for more important keyword phrases")
#undef ORVANTA_SENTENCE
} // namespace Say

} // namespace AnalyzeSiteRules

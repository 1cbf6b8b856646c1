/*
 * Turns a text's enumerator into its row in one fixed table, whose name completes the localisation
 * key and whose English wording is the default handed along with it.
 */
#include "FilterTexts.h"

#include <platform/Localization.h>

#include <array>

namespace FilterTexts {

namespace {

struct Entry
{
    const char *name;
    const char *english;
};

// Rows are found by position, so they must keep the order of the Text enumerators: kYes is 13 and
// reads the fourteenth row. A row left out would still compile, shifting those after it.
constexpr std::array<Entry, kTextCount> kEntries{{
    {"kIsEqualTo", "Is equal to"},
    {"kIsNotEqualTo", "Is not equal to"},
    {"kContains", "Contains"},
    {"kDoesNotContains", "Does not contain"},
    {"kBeginsWith", "Begins with"},
    {"kEndsWith", "Ends with"},
    {"kIsGreaterThan", "Is greater than"},
    {"kIsLessThan", "Is less than"},
    {"kIsInTheNext", "Is in the next"},
    {"kWasInTheLast", "Was in the last"},
    {"kCreateMsg", "Create a new filter based on the following conditions"},
    {"kFollowingCriteriaMsg", "of the following criteria are met"},
    {"kNewFilterName", "New Filter"},
    {"kYes", "Yes"},
    {"kNo", "No"},
}};

const Entry &entry(Text text)
{
    // A value past the table throws std::out_of_range.
    return kEntries.at(static_cast<size_t>(text));
}

} // namespace

QString constantName(Text text)
{
    return QString::fromLatin1(entry(text).name);
}

QString englishText(Text text)
{
    return QString::fromLatin1(entry(text).english);
}

QString text(Text text, const QString &owner, const QString &language)
{
    // Owner "WNDFilterWindow.popType" with kContains asks for "WNDFilterWindow.popType.kContains".
    return platform::LocalizedText(owner + QLatin1Char('.') + constantName(text), englishText(text), language);
}

} // namespace FilterTexts

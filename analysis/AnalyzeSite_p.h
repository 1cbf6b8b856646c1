#pragma once

// Shorthands shared by the advisor's rule files.
#include "SiteSuggestion.h"

#include <QString>

namespace AnalyzeSiteRules {

inline constexpr int kError = SiteSuggestion::SuggestionTypeError;
inline constexpr int kWarning = SiteSuggestion::SuggestionTypeWarning;
inline constexpr int kTip = SiteSuggestion::SuggestionTypeTip;
inline constexpr int kOK = SiteSuggestion::SuggestionTypeOK;

// Numbers in messages: decimal digits, no separators.
inline QString num(qint64 value)
{
    return QString::number(value);
}

} // namespace AnalyzeSiteRules

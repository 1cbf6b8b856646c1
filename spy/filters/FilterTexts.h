#pragma once

#include <QString>

// The filter editor's localised texts. Each is looked up under its owner's key ("WNDFilterWindow.",
// or a row control's "WNDFilterWindow.popType." and so on) and the constant's name, English as default.
namespace FilterTexts {

enum class Text {
    kIsEqualTo,
    kIsNotEqualTo,
    kContains,
    kDoesNotContains,
    kBeginsWith,
    kEndsWith,
    kIsGreaterThan,
    kIsLessThan,
    kIsInTheNext,
    kWasInTheLast,
    kCreateMsg,
    kFollowingCriteriaMsg,
    kNewFilterName,
    kYes,
    kNo,
};
inline constexpr int kTextCount = 15;

inline const QString kWindowOwner = QStringLiteral("WNDFilterWindow");

QString constantName(Text text);
QString englishText(Text text);
// owner: "WNDFilterWindow" or a row class such as "WNDFilterWindow.txtContent".
QString text(Text text, const QString &owner = kWindowOwner, const QString &language = {});

} // namespace FilterTexts

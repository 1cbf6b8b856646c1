#pragma once

// What the MegaListbox_*.cpp files share: the row buttons' measures and the caption that means "no button".
#include <QString>

namespace megalistboxparts {

inline const QString NoButton = QStringLiteral("*nobutton*");
inline constexpr int ButtonPadding = 16;
inline constexpr int ButtonGap = 5;
inline constexpr int ButtonHeight = 16;
inline constexpr int ScrollStrip = 16;

} // namespace megalistboxparts

#pragma once

#include "Ranges.h"

#include <QColor>

namespace platform {
class Picture;
}

// Colour helpers and marker pictures shared by the line painters and the editor control.
namespace EditFieldGlobals {

// Each of red, green and blue lowered by amount, not below 0.
QColor DarkerColor(const QColor &color, int amount);
// Each of red, green and blue replaced by 255 minus its value.
QColor InvertColor(const QColor &color);
QColor toColor(EditorColor color);
// The platform's text-selection colour.
QColor HighlightColor();
// The mark painted after the text of a folded line (made on first use, main thread).
const platform::Picture &BlockFoldedTrailImage();

} // namespace EditFieldGlobals

#pragma once

#include <QFont>
#include <QString>

namespace platform {

// The framework's font by name and size. "System" and "SmallSystem" (any letter case, and "" for
// System) are the application's font at 13 and 11 pixels; any other name is that family. A size above 0
// is that many pixels (a point is a device-independent pixel); 0 is the named font's standard size.
QFont Font(const QString &name, double size = 0, bool bold = false, bool italic = false);

// The standard pixel sizes of the two system fonts.
inline constexpr int SystemFontSize = 13;
inline constexpr int SmallSystemFontSize = 11;

} // namespace platform

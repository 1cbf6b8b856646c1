#pragma once

// What the Listbox_*.cpp files share: the cell layout's measures and the bounds error.
#include <platform/RuntimeException.h>

#include <QString>

namespace platform::listboxparts {

inline constexpr int TextInset = 4;
inline constexpr int CheckboxSize = 12;
inline constexpr int FolderIndent = 16;

[[noreturn]] inline void outOfBounds(const char *what, int index)
{
    throw OutOfBoundsException(QStringLiteral("%1 %2 is out of bounds").arg(QLatin1String(what)).arg(index));
}

} // namespace platform::listboxparts

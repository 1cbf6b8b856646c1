/*
 * Starts from the application's font, so a system name keeps its family.
 */
#include "Fonts.h"

#include <QGuiApplication>

namespace platform {

QFont Font(const QString &name, double size, bool bold, bool italic)
{
    QFont font = QGuiApplication::font();
    const bool small = name.compare(QLatin1String("SmallSystem"), Qt::CaseInsensitive) == 0;
    const bool system = small || name.isEmpty() || name.compare(QLatin1String("System"), Qt::CaseInsensitive) == 0;
    if (!system)
        font.setFamily(name);
    // A negative size counts as 0: "SmallSystem" at -1 gives 11.
    const double pixels = size > 0 ? size : (small ? SmallSystemFontSize : SystemFontSize);
    // 0.3 rounds to 0 and becomes 1, as Qt rejects 0.
    font.setPixelSize(qMax(1, qRound(pixels)));
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

} // namespace platform

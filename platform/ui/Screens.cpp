/*
 * Describes the desktop's screens in plain integers. The queries all end in the file-local
 * screens(), which asks an installed source first and QGuiApplication otherwise; nothing is kept
 * between calls, so a changed layout shows at the next one.
 */
#include "Screens.h"

#include <QGuiApplication>
#include <QScreen>

namespace platform {

namespace {

std::function<QList<ScreenInfo>()> s_source; // main thread only

QList<ScreenInfo> qtScreens()
{
    QList<ScreenInfo> screens;
    QList<QScreen *> all = QGuiApplication::screens();
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary != nullptr) {
        // Removed first, then put in front, so the primary becomes index 0 without being listed
        // twice.
        all.removeAll(primary);
        all.prepend(primary);
    }
    for (const QScreen *screen : all) {
        const QRect whole = screen->geometry();
        const QRect available = screen->availableGeometry();
        screens.append({whole.x(), whole.y(), whole.width(), whole.height(), available.x(), available.y(),
                        available.width(), available.height()});
    }
    return screens;
}

QList<ScreenInfo> screens()
{
    return s_source ? s_source() : qtScreens();
}

} // namespace

int ScreenCount()
{
    return static_cast<int>(screens().size());
}

ScreenInfo Screen(int index)
{
    const QList<ScreenInfo> all = screens();
    return index >= 0 && index < all.size() ? all[index] : ScreenInfo{};
}

QRect AvailableArea(int index)
{
    const ScreenInfo s = Screen(index);
    return QRect(s.AvailableLeft, s.AvailableTop, s.AvailableWidth, s.AvailableHeight);
}

bool FillsAnAvailableArea(const QRect &frame)
{
    // Staying below ScreenCount() keeps the all-zero area of an outside index from being compared
    // with the frame.
    for (int i = 0; i < ScreenCount(); ++i)
        if (frame == AvailableArea(i))
            return true;
    return false;
}

void setScreenSource(std::function<QList<ScreenInfo>()> source)
{
    s_source = std::move(source);
}

} // namespace platform

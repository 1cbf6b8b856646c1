#pragma once

#include <QList>
#include <QRect>

#include <functional>

namespace platform {

// One screen as the framework describes it: its whole rectangle and the part windows may use (without
// panels and docks), in global coordinates.
struct ScreenInfo
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    int AvailableLeft = 0;
    int AvailableTop = 0;
    int AvailableWidth = 0;
    int AvailableHeight = 0;
};

// The screens, index 0 the main (primary) screen. They come from QScreen unless a test installs its own.
int ScreenCount();
ScreenInfo Screen(int index); // all zero outside
// The screen's available area as a rectangle (empty outside).
QRect AvailableArea(int index);
// Whether a window's frame is exactly some screen's available area, as a maximised window's is.
bool FillsAnAvailableArea(const QRect &frame);
// Replaces the screens (tests); an empty function restores QScreen's.
void setScreenSource(std::function<QList<ScreenInfo>()> source);

} // namespace platform

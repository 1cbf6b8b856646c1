#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

// Operating-system version tests and window calls. The version value keeps the packed form
// 0x10MN (10.M.N); this platform reports 0x1090, so every test answers True.
namespace CarbonDeclares {

int SystemVersion();
// Replaces the version value (tests); 0 as a failed query. An empty function restores the platform's.
void setSystemVersionSource(std::function<int()> source);

bool IsLeopard();
bool IsLion();
bool IsMavericks();
// Gives the window its new size at once, its top-left corner kept; steps is not used.
void SmoothResize(QWidget *window, int width, int height, int steps);
// The selection highlight colour (the palette's Highlight).
QColor SelectedBkgColor();
void SetWindowCollapseWidget(QWidget *window, bool value);

} // namespace CarbonDeclares

namespace GeneralAppMethods {

// The primary screen's device pixel ratio; 1.0 when there is none or before 10.9.
float ScalingFactor();
// The window's device pixel ratio; outside 1 to 5 the primary screen's. A nil window raises
// NilObjectException.
float ScalingFactor(const QWidget *window);
// The window form's rule on a value read elsewhere (tests inject backing scales through it).
float ScalingFactorFrom(double backingScale);

} // namespace GeneralAppMethods

namespace ScrollExtensions {

// 1 when the style's scroll bars are transient (overlay), else 0; 0 before 10.7.
int ScrollBarBehavior();
// Replaces the style's answer (tests); an empty function restores it.
void setScrollerStyleSource(std::function<int()> source);

} // namespace ScrollExtensions

namespace HelpTags {

void ShowTag(int x, int y, const QString &text);
void HideTag();

} // namespace HelpTags

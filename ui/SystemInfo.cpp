/*
 * Answers questions about the system version, screen scale and scroll bar style, and passes a few
 * window and help tag calls on to the toolkit. The scale and scroll bar answers first pass a
 * version test, so a replaced version source changes them too. The two replaceable sources are
 * plain globals that hold until they are set again.
 */
#include "SystemInfo.h"

#include <platform/Desktop.h>
#include <platform/RuntimeException.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

namespace CarbonDeclares {

namespace {

std::function<int()> s_version; // main thread only

} // namespace

int SystemVersion()
{
    return s_version ? s_version() : 0x1090;
}

void setSystemVersionSource(std::function<int()> source)
{
    s_version = std::move(source);
}

// The packed form compares in version order, 0x1050 < 0x1070 < 0x1090. A source giving 0 fails all
// three tests, which makes every scale 1.0 and ScrollBarBehavior 0.
bool IsLeopard()
{
    return SystemVersion() >= 0x1050;
}

bool IsLion()
{
    return SystemVersion() >= 0x1070;
}

bool IsMavericks()
{
    return SystemVersion() >= 0x1090;
}

void SmoothResize(QWidget *window, int width, int height, int)
{
    if (window == nullptr)
        throw platform::NilObjectException(QStringLiteral("SmoothResize: no window"));
    const QPoint topLeft = window->pos();
    window->resize(width, height);
    window->move(topLeft);
    window->repaint();
}

QColor SelectedBkgColor()
{
    return QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
}

// Does nothing here; both arguments are ignored.
void SetWindowCollapseWidget(QWidget *, bool) {}

} // namespace CarbonDeclares

namespace GeneralAppMethods {

float ScalingFactor()
{
    if (!CarbonDeclares::IsMavericks())
        return 1.0f;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? static_cast<float>(screen->devicePixelRatio()) : 1.0f;
}

float ScalingFactorFrom(double backingScale)
{
    if (!CarbonDeclares::IsMavericks())
        return 1.0f;
    const auto value = static_cast<float>(backingScale);
    // 1 and 5 themselves are kept, while 0.5 or 6 gives way to the primary screen's ratio.
    return value < 1.0f || value > 5.0f ? ScalingFactor() : value;
}

float ScalingFactor(const QWidget *window)
{
    if (window == nullptr)
        throw platform::NilObjectException(QStringLiteral("ScalingFactor: no window"));
    return ScalingFactorFrom(window->devicePixelRatioF());
}

} // namespace GeneralAppMethods

namespace ScrollExtensions {

namespace {

std::function<int()> s_style; // main thread only

} // namespace

int ScrollBarBehavior()
{
    if (!CarbonDeclares::IsLion())
        return 0;
    const int style = s_style ? s_style() : QApplication::style()->styleHint(QStyle::SH_ScrollBar_Transient);
    // Only exactly 1 counts as overlay; a source answering 2 gives 0.
    return style == 1 ? 1 : 0;
}

void setScrollerStyleSource(std::function<int()> source)
{
    s_style = std::move(source);
}

} // namespace ScrollExtensions

namespace HelpTags {

void ShowTag(int x, int y, const QString &text)
{
    platform::Desktop::ShowTag(x, y, text);
}

void HideTag()
{
    platform::Desktop::HideTag();
}

} // namespace HelpTags

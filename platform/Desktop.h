#pragma once

#include <QString>

#include <functional>

// Desktop services the system's code calls without knowing about widgets: the beep, the help tag
// (tooltip), opening a URL and the clipboard's text. Each goes through a replaceable handler, so the
// widget layer plugs in what needs widgets and a test watches what was asked.
namespace platform::Desktop {

void Beep();
void setBeepHandler(std::function<void()> handler);

// The help tag at a global screen point; HideTag hides a shown one and does nothing otherwise.
void ShowTag(int x, int y, const QString &text);
void HideTag();
struct HelpTagHandler
{
    std::function<void(int x, int y, const QString &text)> show;
    std::function<void()> hide;
};
void setHelpTagHandler(HelpTagHandler handler);

// Opens a URL (or a file URL) in the user's browser or default application; false, after a message
// naming the address, when it could not. On Linux xdg-open runs it: true once it started, and the same
// message follows when it ends without a browser having taken the address.
bool OpenURL(const QString &url);
void setOpenURLHandler(std::function<bool(const QString &url)> handler);

// The clipboard's text; by default the system clipboard.
QString ClipboardText();
void SetClipboardText(const QString &text);
struct ClipboardHandler
{
    std::function<QString()> text;
    std::function<void(const QString &)> setText;
};
void setClipboardHandler(ClipboardHandler handler);

} // namespace platform::Desktop

#include "Desktop.h"

#include "Dialogs.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

namespace platform::Desktop {

namespace {

// Main thread only, like the services themselves.
std::function<void()> s_beep;
HelpTagHandler s_helpTag;
std::function<bool(const QString &)> s_openURL;
ClipboardHandler s_clipboard;

QClipboard *systemClipboard()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::clipboard() : nullptr;
}

} // namespace

void Beep()
{
    if (s_beep)
        s_beep();
}

void setBeepHandler(std::function<void()> handler)
{
    s_beep = std::move(handler);
}

void ShowTag(int x, int y, const QString &text)
{
    if (s_helpTag.show)
        s_helpTag.show(x, y, text);
}

void HideTag()
{
    if (s_helpTag.hide)
        s_helpTag.hide();
}

void setHelpTagHandler(HelpTagHandler handler)
{
    s_helpTag = std::move(handler);
}

bool OpenURL(const QString &url)
{
    const bool opened = s_openURL ? s_openURL(url) : QDesktopServices::openUrl(QUrl::fromUserInput(url));
    // Told, not silent: the user pressed something and would otherwise see nothing happen.
    if (!opened)
        Dialogs::messageBox(QStringLiteral("The address could not be opened."),
                            QStringLiteral("No browser took \"%1\". You can copy the address into your browser.").arg(url),
                            Dialogs::Icon::Caution);
    return opened;
}

void setOpenURLHandler(std::function<bool(const QString &url)> handler)
{
    s_openURL = std::move(handler);
}

QString ClipboardText()
{
    if (s_clipboard.text)
        return s_clipboard.text();
    QClipboard *clipboard = systemClipboard();
    return clipboard ? clipboard->text() : QString();
}

void SetClipboardText(const QString &text)
{
    if (s_clipboard.setText) {
        s_clipboard.setText(text);
        return;
    }
    if (QClipboard *clipboard = systemClipboard())
        clipboard->setText(text);
}

void setClipboardHandler(ClipboardHandler handler)
{
    s_clipboard = std::move(handler);
}

} // namespace platform::Desktop

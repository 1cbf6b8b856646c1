#include "Desktop.h"

#include "Dialogs.h"

#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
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

void tellNotOpened(const QString &url)
{
    Dialogs::messageBox(QStringLiteral("The address could not be opened."),
                        QStringLiteral("No browser took \"%1\". You can copy the address into your browser.").arg(url),
                        Dialogs::Icon::Caution);
}

#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
// Qt starts xdg-open detached and answers true even when xdg-open then finds no browser, so nothing at
// all happens. Run it here instead and tell the user when it ends in failure. The process belongs to the
// application; should it still run at quit (xdg-open can wait for the browser it started), ending it
// leaves the browser running.
bool openWithXdgOpen(const QString &url)
{
    const bool sandboxed = qEnvironmentVariableIsSet("FLATPAK_ID") || qEnvironmentVariableIsSet("SNAP");
    const QString program = sandboxed ? QString() : QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (program.isEmpty() || QCoreApplication::instance() == nullptr)
        return QDesktopServices::openUrl(QUrl::fromUserInput(url));
    auto *process = new QProcess(QCoreApplication::instance());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, url](int code, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit || code != 0)
            tellNotOpened(url);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, url](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return; // a crash ends in finished as well
        tellNotOpened(url);
        process->deleteLater();
    });
    process->start(program, {QUrl::fromUserInput(url).toString(QUrl::FullyEncoded)});
    return true;
}
#endif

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
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN) && !defined(Q_OS_ANDROID)
    const bool opened = s_openURL ? s_openURL(url) : openWithXdgOpen(url);
#else
    const bool opened = s_openURL ? s_openURL(url) : QDesktopServices::openUrl(QUrl::fromUserInput(url));
#endif
    // Told, not silent: the user pressed something and would otherwise see nothing happen.
    if (!opened)
        tellNotOpened(url);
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

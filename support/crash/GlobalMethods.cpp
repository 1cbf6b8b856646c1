#include "GlobalMethods.h"

#include "CrashReport.h"
#include "TextAreaUndo.h"
#include "wndCrashQuit.h"
#include "wndCrashReporter.h"

#include <platform/ui/MenuItem.h>

#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QPointer>

#include <unistd.h>

namespace GlobalMethods {

bool appCrashed = false;

namespace {

std::function<void(QWidget *)> &shownHook()
{
    static std::function<void(QWidget *)> hook;
    return hook;
}

// Ends a modal wait when its window is hidden, closed or destroyed.
class HideWatcher final : public QObject
{
public:
    HideWatcher(QWidget *window, QEventLoop &loop) : m_loop(loop) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide || event->type() == QEvent::Close)
            m_loop.quit();
        return false;
    }

private:
    QEventLoop &m_loop;
};

// Shows the window application-modal and runs the event loop (timers, sockets, other windows) until it
// is hidden or closed, as a modal dialog's exec does.
void runModal(QWidget *window)
{
    QPointer<QWidget> watched(window);
    QEventLoop loop;
    HideWatcher watcher(window, loop);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->show();
    if (shownHook())
        shownHook()(window);
    if (watched && watched->isVisible())
        loop.exec();
    if (watched)
        watched->removeEventFilter(&watcher);
}

bool report(const QString &crashText, bool askToQuit)
{
    if (appCrashed)
        return false;
    appCrashed = true;
    // The window deletes itself when it closes; a dismissed one sends nothing.
    QPointer<wndCrashReporter> reporter = new wndCrashReporter;
    reporter->SetCrashText(crashText);
    runModal(reporter);
    if (!askToQuit) {
        appCrashed = false;
        return true;
    }
    wndCrashQuit dialog;
    runModal(&dialog);
    if (dialog.iChoice == 1)
        ForceQuit();
    appCrashed = false;
    return true;
}

} // namespace

bool HandleException(std::exception_ptr exception)
{
    if (appCrashed)
        return false;
    return report(CrashReport::crashText(CrashReport::factsOf(exception)), true);
}

bool ReportCrashRecord(const QString &crashText)
{
    return report(crashText, false);
}

void ForceQuit()
{
    _exit(1); // nothing of the normal quit runs: no settings saved, no update launched
}

void AppendZorp(platform::MenuItem &parent, const QString &text, const QVariant &tag, bool enabled, const QImage *icon,
                bool checked, const QString &name, bool autoEnable)
{
    auto item = std::make_unique<platform::MenuItem>();
    (void)icon; // menus here carry no pictures
    item->setText(text);
    item->setTag(tag);
    item->setAutoEnable(false);
    item->setEnabled(enabled);
    item->setChecked(checked);
    item->setName(name);
    item->setAutoEnable(autoEnable);
    parent.Append(std::move(item));
}

void AddSeparatorZorp(platform::MenuItem &parent)
{
    auto item = std::make_unique<platform::MenuItem>(QStringLiteral("-"));
    item->setAutoEnable(false);
    item->setEnabled(false);
    parent.Append(std::move(item));
}

void setShownHook(std::function<void(QWidget *)> hook)
{
    shownHook() = std::move(hook);
}

} // namespace GlobalMethods

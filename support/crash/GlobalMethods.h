#pragma once

#include <QString>
#include <QVariant>

#include <exception>
#include <functional>

class QImage;
class QWidget;
namespace platform {
class MenuItem;
}

// The crash report's entry and the menu helpers of the undo controls.
namespace GlobalMethods {

// True from the moment a crash report starts until the user keeps the program open; while it is true no
// second report starts. Main thread only.
extern bool appCrashed;

// An exception nothing caught: the crash reporter window with its crash text, then the quit dialog. False,
// doing nothing, while a report is under way; true otherwise (unless the user forced the quit).
bool HandleException(std::exception_ptr exception);
// The record of an earlier run's crash (a fatal signal): the crash reporter window with that text, and no
// quit dialog, since the crash ended that run. False while a report is under way.
bool ReportCrashRecord(const QString &crashText);

// Ends the process at once: no quit handling, no settings saved, no update launched.
[[noreturn]] void ForceQuit();

// Appends an item: the icon only when given, then text, tag, automatic enabling off, the enabled state, the
// check mark, the name and, last, the automatic enabling as passed.
void AppendZorp(platform::MenuItem &parent, const QString &text, const QVariant &tag, bool enabled, const QImage *icon,
                bool checked, const QString &name, bool autoEnable);
// Appends a disabled separator.
void AddSeparatorZorp(platform::MenuItem &parent);

// For tests and the screenshot mode: called with each crash window right after it is shown, before its
// modal wait (which runs the event loop, so work the hook queues runs inside it). Empty: none.
void setShownHook(std::function<void(QWidget *window)> hook);

} // namespace GlobalMethods

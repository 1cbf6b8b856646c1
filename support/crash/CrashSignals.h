#pragma once

#include <QString>
#include <QStringList>

// A real crash (a fatal signal) on Linux: the handler writes a record of it, and the next start reports it.
//
// Install opens the record file at once ("crash-<pid>.log" in the folder, empty while all is well) and
// catches SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT. The handler does only async-signal-safe work: it
// writes the crash text (signal, the frames of backtrace_symbols_fd, the newest debug-log entries from a
// fixed buffer the log fills as it goes) into that file, then dies by the same signal. Frames carry function
// names when the program is linked with -rdynamic.
namespace CrashSignals {

// False when the folder or the file cannot be made (the handler is then not installed).
bool Install(const QString &folder);
// Restores the default handlers and removes this process's (empty) record file.
void Uninstall();

// The records crashed runs left in the folder, oldest first; each file is removed once read, and so is
// the empty file of a run that has ended. A record of a process still running is left alone.
QStringList TakePendingRecords(const QString &folder);

// The folder the application keeps its records in (the application data folder).
QString DefaultFolder();

} // namespace CrashSignals

#include "WebEngineSandbox.h"

#include <foundation/RuntimeExceptionPlus.h>

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QString>

#include <unistd.h>

namespace {

// getenv in another thread may read the environment while it is rewritten and crash, so a change
// made while other threads run is named in the debug log: it belongs before the first one starts.
void putEnvironment(const char *name, const QByteArray &value)
{
    const QDir tasks(QStringLiteral("/proc/self/task"));
    const qsizetype threads = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot).size();
    if (threads > 1)
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Warning: the environment's %1 was changed while %2 threads ran.")
                                           .arg(QString::fromLatin1(name))
                                           .arg(threads));
    qputenv(name, value);
}

} // namespace

void addChromiumFlag(const char *flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(QByteArray(flag)))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
    putEnvironment("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

bool prepareWebEngineSandbox(bool runningAsRoot)
{
    if (!runningAsRoot)
        return false;
    const bool alreadyOff = qgetenv("QTWEBENGINE_DISABLE_SANDBOX") == "1";
    putEnvironment("QTWEBENGINE_DISABLE_SANDBOX", "1");
    addChromiumFlag("--no-sandbox");
    if (!alreadyOff)
        RuntimeExceptionPlus::DebugLog(QStringLiteral(
            "Warning: running as root, so the report view runs without Chromium's sandbox. Run Orvanta as a "
            "normal user."));
    return true;
}

bool prepareWebEngineSandbox()
{
    return prepareWebEngineSandbox(geteuid() == 0);
}

#include "WebEngineSandbox.h"

#include <foundation/RuntimeExceptionPlus.h>

#include <QByteArray>
#include <QList>
#include <QString>

#include <unistd.h>

void addChromiumFlag(const char *flag)
{
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.split(' ').contains(QByteArray(flag)))
        return;
    if (!flags.isEmpty())
        flags += ' ';
    flags += flag;
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

bool prepareWebEngineSandbox(bool runningAsRoot)
{
    if (!runningAsRoot)
        return false;
    const bool alreadyOff = qgetenv("QTWEBENGINE_DISABLE_SANDBOX") == "1";
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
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

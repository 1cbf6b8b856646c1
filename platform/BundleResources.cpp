#include "BundleResources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace platform {

namespace {

QString existingFolder(const QString &path)
{
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    return info.isDir() ? QDir::cleanPath(info.absoluteFilePath()) : QString();
}

} // namespace

QString bundleResourceFolder()
{
    // Not cached: a few stat calls are cheap, and tests point the variable elsewhere at run time.
    if (const QString fromEnv = existingFolder(qEnvironmentVariable("ORVANTA_RESOURCES")); !fromEnv.isEmpty())
        return fromEnv;
    if (!QCoreApplication::instance())
        return {};
    const QString exeDir = QCoreApplication::applicationDirPath();
    for (const char *relative : {"resources", "../resources", "../share/orvanta/resources"}) {
        if (const QString found = existingFolder(exeDir + u'/' + QLatin1String(relative)); !found.isEmpty())
            return found;
    }
    return {};
}

} // namespace platform

/*
 * Resolves per-user folders through Qt into FolderItem references; nothing is cached. The data and
 * config folders are created on request, the others are only looked up.
 */
#include "SpecialFolder.h"

#include <QDir>
#include <QStandardPaths>

namespace platform::SpecialFolder {

namespace {

FolderItem standardFolder(QStandardPaths::StandardLocation location, bool create)
{
    const QString path = QStandardPaths::writableLocation(location);
    // Qt returns an empty path when it can't determine the location; the caller then gets a
    // default FolderItem and no directory is made.
    if (path.isEmpty())
        return {};
    if (create)
        QDir().mkpath(path);
    return FolderItem(path);
}

} // namespace

FolderItem ApplicationSupport()
{
    return standardFolder(QStandardPaths::GenericDataLocation, true);
}

FolderItem ApplicationData()
{
    return ApplicationSupport();
}

FolderItem Preferences()
{
    return standardFolder(QStandardPaths::GenericConfigLocation, true);
}

FolderItem Temporary()
{
    return FolderItem(QDir::tempPath());
}

FolderItem Desktop()
{
    return standardFolder(QStandardPaths::DesktopLocation, false);
}

FolderItem Documents()
{
    return standardFolder(QStandardPaths::DocumentsLocation, false);
}

FolderItem UserHome()
{
    return FolderItem(QDir::homePath());
}

} // namespace platform::SpecialFolder

// The project's site folder and the full URLs of its pages.
#include "DBAnalyze.h"

#include "SavedReference.h"

#include <foundation/FileCommands.h>
#include <foundation/RuntimeExceptionPlus.h>

#include <QSet>

#include <mutex>

namespace {

// Says once per path why a stored page path was refused: a crafted project may list thousands, and
// every reader of the page asks again.
void reportOutside(const QString &storedPath, const QString &why)
{
    static std::mutex guard;
    static QSet<QString> reported;
    {
        const std::lock_guard lock(guard);
        if (reported.contains(storedPath))
            return;
        if (reported.size() < 1000)
            reported.insert(storedPath);
    }
    RuntimeExceptionPlus::DebugLog(QStringLiteral("DBAnalyze.AppendFullURL: page path \"") + storedPath
                                   + QStringLiteral("\" is not used: ") + why);
}

} // namespace

platform::FolderItem DBAnalyze::GetWebsiteFolder() const
{
    const platform::FolderItem folder = SavedReference::Resolve(GetOption(QStringLiteral("siteDir")));
    if (m_sitePin != 0 && !folder.isNull() && folder.NativePath() == m_pinnedSitePath)
        return folder.WithSitePin(m_sitePin);
    return folder;
}

// Every stored page path becomes a file through here, so this is where a path from a project file is
// kept inside the site folder: decoded as a file URL (percent-escapes, "." and ".."), with links
// followed. A path that leads out names no file: the page stays listed but is never read or written.
QString DBAnalyze::AppendFullURL(const QString &storedPath) const
{
    const platform::FolderItem folder = GetWebsiteFolder();
    if (!FileCommands::FileIsOK(folder))
        return storedPath;
    const QString full = folder.URLPath() + storedPath;
    const platform::FolderItem page = platform::FolderItem::fromURLPath(full);
    QString why;
    if (page.isNull() || folder.Contains(page, &why))
        return full; // no file can be made of a URL that does not parse
    reportOutside(storedPath, why);
    // The stored path alone, as when the folder is gone, names no file; one that parses as a file URL
    // by itself ("file:/..") is not given out at all.
    return platform::FolderItem::fromURLPath(storedPath).isNull() ? storedPath : QString();
}

// The prefix AppendFullURL puts before a stored path, for callers that only compare URLs (no file is
// read or written through it, so it needs no containment check).
QString DBAnalyze::SiteFolderURL() const
{
    const platform::FolderItem folder = GetWebsiteFolder();
    if (!FileCommands::FileIsOK(folder))
        return {};
    return folder.URLPath();
}

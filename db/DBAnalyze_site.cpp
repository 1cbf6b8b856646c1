// The project's site folder and the full URLs of its pages.
#include "DBAnalyze.h"

#include "SavedReference.h"

#include <foundation/FileCommands.h>

platform::FolderItem DBAnalyze::GetWebsiteFolder() const
{
    return SavedReference::Resolve(GetOption(QStringLiteral("siteDir")));
}

QString DBAnalyze::AppendFullURL(const QString &storedPath) const
{
    return SiteFolderURL() + storedPath;
}

QString DBAnalyze::SiteFolderURL() const
{
    const platform::FolderItem folder = GetWebsiteFolder();
    if (!FileCommands::FileIsOK(folder))
        return {};
    return folder.URLPath();
}

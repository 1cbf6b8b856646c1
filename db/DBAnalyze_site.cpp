// The project's site folder and the full URLs of its pages.
#include "DBAnalyze.h"

#include <foundation/FileCommands.h>
#include <platform/codec.h>

platform::FolderItem DBAnalyze::GetWebsiteFolder() const
{
    // "siteDir" holds, Base64-encoded, UTF-8 text whose first line is the folder's absolute path.
    // Anything else (a reference saved by another platform) names no folder here.
    const QByteArray saved = platform::DecodeBase64(GetOption(QStringLiteral("siteDir")));
    if (saved.isEmpty())
        return {};
    const QString path = QString::fromUtf8(saved).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return {};
    return platform::FolderItem(path);
}

QString DBAnalyze::AppendFullURL(const QString &storedPath) const
{
    const platform::FolderItem folder = GetWebsiteFolder();
    if (!FileCommands::FileIsOK(folder))
        return storedPath;
    return folder.URLPath() + storedPath;
}

#pragma once

#include <platform/FolderItem.h>

#include <QString>

// Where a crawled address is saved below its site folder. The server and the pages decide the addresses,
// so the mapping never climbs: the path is percent-decoded first, "." and ".." parts and empty parts go,
// "\", NUL and control characters are written as "%XX", ":" becomes ";", and a part longer than
// kMaxComponentBytes is cut and given a hash of its whole text, so that two long names stay apart.
namespace CrawlPaths {

inline constexpr int kMaxComponentBytes = 255;

// The "/"-separated path below the site folder for an absolute address (query kept, fragment cut):
// a folder address gets defaultFileName; so does an address without any "." or query found on an HTML
// page (foundOnPage). The query stays on the last part, "/" in it written as "#47" and ":" dropped.
// Never empty.
QString LocalPath(const QString &url, bool foundOnPage, const QString &defaultFileName);

// One file-name part made safe as above (never empty, ".", or "..": those give "_").
QString SafeComponent(const QString &name);

// The site folder's own name for a domain: one part, or "" when none can be made.
QString SiteFolderName(const QString &domain);

// The file at a LocalPath below siteFolder, its folders created. Nil when a part cannot be created,
// names an existing file where a folder is needed, when the file is an existing folder, or when the
// result (links on the way followed) lies outside siteFolder.
platform::FolderItem FileFor(const platform::FolderItem &siteFolder, const QString &localPath);

} // namespace CrawlPaths

#pragma once

#include <platform/FolderItem.h>

#include <QString>

// Positions of files relative to a folder as "/"-separated texts with ".." steps, and back.
// The start folder is `from` when that is a folder, else its parent. With `escape`, a "/" inside a
// name is written as "*&*" and read back. Folder names are compared as the file system does: exactly on
// Linux, ignoring case where names ignore it. A framework exception inside gets a context line.
namespace RelativePath {

// "" when the target is the start folder itself or lies on another volume.
QString CreateRelativePath(const platform::FolderItem &from, const platform::FolderItem &to, bool escape);
// The target as a "file:" URL; "" unless both items exist.
QString CreateRelativePath(const platform::FolderItem &from, const QString &toURL, bool escape);
// Nil when a ".." climbs above the top; the result need not exist.
platform::FolderItem ResolveRelativePath(const platform::FolderItem &from, const QString &path, bool escape);
// The same, except that a path starting with "/" starts at `root` (nil root: nil).
platform::FolderItem ResolveRelativePath(const platform::FolderItem &from, const QString &path,
                                         const platform::FolderItem &root, bool escape);

} // namespace RelativePath

#pragma once

#include <platform/FolderItem.h>

#include <QString>

// The stored form of a file or folder reference ("siteDir", projects.projectLocation): Base64 in
// 76-character lines of UTF-8 text whose first line is the item's absolute path and whose second,
// when the item has a parent folder, is its name (its path relative to that folder).
namespace SavedReference {

QString Encode(const platform::FolderItem &item);
// The item named by the first line; nil for text that holds no absolute path.
platform::FolderItem Resolve(const QString &saved);

} // namespace SavedReference

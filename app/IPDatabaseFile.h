#pragma once

#include <platform/FolderItem.h>

// Puts the shipped IP-to-country database ("db.gldb") into the application's data folder, where the
// lookup reads it first. The resources' copy is never changed: it is copied, not moved.
namespace IPDatabaseFile {

enum class Outcome { NoSource, FolderUnusable, UpToDate, Copied, CopyFailed };

// Copies source into folder as "db.gldb" when the installed file is missing or older by modification
// time (equal times keep it). The copy goes to a temporary name in the folder that is renamed into
// place, and takes the source's modification time, so a half-written file is never read and the next
// start copies nothing. Every failure is silent (the lookup falls back to the resources' copy).
Outcome Place(const platform::FolderItem &source, const platform::FolderItem &folder);

} // namespace IPDatabaseFile

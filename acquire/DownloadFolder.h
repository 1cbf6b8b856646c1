#pragma once

#include <platform/FolderItem.h>

#include <QString>

// The folder a new download (a crawl, an FTP mirror) goes into. A download never writes into a folder that
// already holds files: that folder may be an earlier project's site folder, with edits not yet published.
namespace DownloadFolder {

// `name` (one file name) below `parent` when it is missing or an empty folder, else the first of "name 2",
// "name 3", ... that is. A missing candidate is taken by its mkdir (of two downloads making one name, the
// second gets EEXIST and tries the next); one that exists is taken only when it is a folder of its own (not
// a link) with nothing in it, not even a hidden file, and not handed out by this process before (until
// Released). The name is cut (at a whole character) so that the number fits within one 255-byte file name.
// Nil when `parent` is missing or nothing can be made there.
platform::FolderItem Take(const platform::FolderItem &parent, const QString &name);

// A folder Take gave for a download that did not happen (the remote folder could not be listed): removed
// while it is still empty, and free for the next download. A folder with files stays as it is.
void Release(const platform::FolderItem &folder);

// The candidate names in the order Take tries them: "name", "name 2", ... (index 0, 1, ...).
QString Candidate(const QString &name, int index);

} // namespace DownloadFolder

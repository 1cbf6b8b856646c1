#pragma once

#include "FolderItem.h"

namespace platform {

// The temporary folder is shared by every user of the machine, so a name there may already be taken by someone
// else's folder or by a link to anywhere. Makes the folder 0700 when missing and accepts it only as a real folder
// (not a link) owned by this user; ours with wider rights is narrowed to 0700. A file error code
// (FolderItem::kErrorNone when the folder is fit for use).
int EnsurePrivateFolder(const FolderItem &folder);

// The application's own folder inside the temporary folder, "orvanta-<uid>", made private as above; nil when it
// cannot be had (*error then says why).
FolderItem ApplicationTemporary(int *error = nullptr);

} // namespace platform

#pragma once

#include "FolderItem.h"

namespace platform {

// The framework's special folders, in their Linux (XDG) form:
//   ApplicationSupport, ApplicationData: QStandardPaths::GenericDataLocation ($XDG_DATA_HOME, ~/.local/share),
//     so that the product folder "Orvanta" sits inside it as it does in Application Support;
//   Preferences: QStandardPaths::GenericConfigLocation ($XDG_CONFIG_HOME, ~/.config);
//   Temporary: QDir::tempPath() ($TMPDIR, /tmp);
//   Desktop, Documents, UserHome: QStandardPaths' desktop, documents and home locations.
// ApplicationSupport and Preferences are created when missing,
// since the framework's are always there; a folder that can't be made comes back as a reference to a
// missing item, which callers test with Exists(). Read the environment at each call (tests move HOME).
namespace SpecialFolder {

FolderItem ApplicationSupport();
FolderItem ApplicationData();
FolderItem Preferences();
FolderItem Temporary();
FolderItem Desktop();
FolderItem Documents();
FolderItem UserHome();

} // namespace SpecialFolder
} // namespace platform

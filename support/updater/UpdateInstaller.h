#pragma once

#include <platform/FolderItem.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTemporaryDir;
class ZipArchive;

// Putting a verified update in place of the installed application, apart from any window.
//
// The "bundle" is the self-contained folder that holds bin/orvanta and share/orvanta/; its parent plays the
// Applications folder. An update is a zip whose entries all lie under one folder (entry 1's first component),
// itself such a bundle. The swap is one renameat2(RENAME_EXCHANGE) of the new folder with the installed one
// (where the file system lacks it: rename aside, rename in, rename back on failure); the old copy then goes
// to the Trash. A failure before the swap leaves the installed folder as it was.
namespace UpdateInstaller {

// The installed bundle of the running program: the executable's folder's parent when it is named "bin" and
// the parent holds share/orvanta; empty otherwise (run from a build tree, say).
QString InstalledBundle();
void setInstalledBundleForTests(const QString &path); // empty: found from the executable again

// A fresh private folder (0700) for one update attempt, under the user's cache folder; null when it cannot
// be made. Removed with everything in it when the object goes.
std::unique_ptr<QTemporaryDir> MakePrivateFolder();

// A fresh private folder (0700, hidden) beside the installed bundle, in its parent, for the extracted update:
// on the bundle's own file system, so the swap is a rename there. Null when it cannot be made (a read-only
// Applications folder). Removed with everything in it when the object goes. Named
// ".orvanta-update-<pid>-XXXXXX": such folders of processes that have ended (a killed attempt) are removed
// first.
std::unique_ptr<QTemporaryDir> MakeFolderBeside(const QString &installed);

// The URL path's suffix ("x.zip?y=1" gives "zip"); empty when the last path segment has no point.
QString DownloadSuffix(const QString &url);

// Empty when every entry's stored path is relative, free of "..", and begins with the first component of
// entry 1's; otherwise the reason.
QString CheckSingleRoot(const ZipArchive &archive);

// Whether a folder is a bundle: bin/orvanta is an executable file and share/orvanta a folder.
bool IsBundle(const QString &folder);

// Swaps `newFolder` into `installed`'s place; on success the old copy is in the Trash (or, when the Trash
// refuses it, left beside under its temporary name) and true is answered. On failure `reason` says why and
// the installed folder is unchanged.
bool Swap(const QString &newFolder, const QString &installed, QString &reason);

// The installed update to start at quit: set only by a successful swap.
platform::FolderItem ourUpdateFile();
void setOurUpdateFile(const platform::FolderItem &bundle);
// Starts the bundle's bin/orvanta as a new process; false when it could not.
bool Launch(const platform::FolderItem &bundle);

// Asks the application to quit (Install and Relaunch); by default QCoreApplication::quit, queued.
void RequestQuit();
void setQuitHandler(std::function<void()> handler); // empty: the default

} // namespace UpdateInstaller

#pragma once

#include <platform/FolderItem.h>

#include <QList>
#include <QString>

// The local-site project files of the projects folder "Local Projects": which items are projects, the
// file a new project gets, its creation, renames and moves to the Trash, and the one read of a project's
// site folder that the list's selection makes. No messages: callers tell the user. Main thread.
namespace ProjectFiles {

inline constexpr char kExtension[] = ".orvp";

// Every visible file of the folder whose name does not hold "-journal" (the database engine's journal
// files lie beside the projects), in the folder's own order; no extension or type is tested, but
// folders are left out.
QList<platform::FolderItem> List(const platform::FolderItem &folder);
// Whether a listed item counts as a project file.
bool IsProjectItem(const QString &name, bool visible);

// The file name a domain's project is given, before its extension: the text up to the first "/", with
// "\" and control characters dropped and leading dots cut, so that no domain leads out of the folder.
// Empty when nothing is left.
QString BaseNameForDomain(const QString &domain);
// The first free file: base + ".orvp", then base + "1.orvp", base + "2.orvp" and so on. Nil for a nil
// folder or an empty base.
platform::FolderItem FreeFile(const platform::FolderItem &folder, const QString &base);

enum class CreateResult { Created, NoName, DatabaseFailed };
// Creates the project database for the domain in the folder: a free file named after the domain (after
// `fileName` instead when one is given: a numbered download folder's name, "127.0.0.1;8080 2", which as a
// domain's "127.0.0.1:80801" would read as another port), made a file name as a domain is, the site folder
// (when it exists) and the domain recorded, in one step: on DatabaseFailed no file is left under the name and
// `why` (when given) says what failed. `file` receives the chosen file before the database is made, so also
// when making it fails.
CreateResult Create(const platform::FolderItem &folder, const QString &domain, const platform::FolderItem &siteFolder,
                    platform::FolderItem &file, QString *why = nullptr, const QString &fileName = {});

// The site folder recorded in the project ("siteDir"), read over a read-only connection: no schema
// upgrade, no options written, no journal made; nil when the file is no project or records none.
platform::FolderItem ReadSiteFolder(const platform::FolderItem &projectFile);

// A name a project file may be renamed to: one file name, not "." or "..", without "/" or NUL.
bool IsFileName(const QString &name);
// Renames the file in place; refuses (false) a name that is no file name or that another item of the
// folder already has, so a rename never moves or replaces a file. `file` then names the renamed item.
bool Rename(platform::FolderItem &file, const QString &newName);

enum class TrashResult { Trashed, Missing, IsFolder, Failed };
// Moves a project file to the Trash; a folder is left where it is. On Failed, `error` holds the file
// error code.
TrashResult MoveToTrash(const platform::FolderItem &file, int *error = nullptr);

} // namespace ProjectFiles

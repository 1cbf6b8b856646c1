#pragma once

#include <platform/FolderItem.h>
#include <platform/TextEncoding.h>

#include <QString>

// Stateless helpers on files and folders that nearly every part of the system calls: the usable-file
// test, extension and name rules, size and path texts, hidden files, the Trash, folder structures of
// downloaded pages, page encoding guesses, the application's own folders and the file error texts.
// Runs on the caller's thread; loops give other threads their turn once per pass.
namespace FileCommands {

// The reference is not nil and the item exists.
bool FileIsOK(const platform::FolderItem &item);

// The text after the last "." ("" without one): "a.b.c" gives "c", ".htaccess" "htaccess", "file." "".
QString ExtractExtension(const QString &name);
// The same on the item's name, except that an extension longer than 9 characters counts as none.
QString ExtractExtension(const platform::FolderItem &item);
QString Extension(const platform::FolderItem &item);
// The name without its last "." and what follows ("archive.tar.gz" gives "archive.tar").
QString NameWithoutExtension(const QString &name);
QString NameWithoutExtension(const platform::FolderItem &item); // raises NilObjectException for nil

// "1023 b", "1 K", "1.5 MB", "2 GB": powers of 1024, cut (never rounded) to 0 or 2 decimals.
QString FormatFileSize(double bytes);
// The number text of value cut after `digits` decimals.
QString Trunc(double value, int digits);

// The path from the top-most folder down, "/"-separated, a folder ending in "/": on Linux the
// root has the empty name, so the text is the absolute path ("/home/ann/site/index.html").
QString GetDisplayPath(const platform::FolderItem &item);
QString GetLongAbsolutePathWithSlash(const platform::FolderItem &item);
// Opens the item's folder in the desktop's file browser; nothing for an unusable item.
void RevealInFinder(const platform::FolderItem &item);

// The text for a file error code (FolderItem's codes and the File Manager codes -10, -35, -37, -41);
// "Unknown error: <code>" for any other.
QString GetFileSystemError(int code);
QString GetFileSystemErrorMsg(int code);
// A message box with the error text, headed by `context` when that is not empty.
void DisplayError(int code, const QString &context);

// Hidden (a name starting with ".") or named inside `names` (exact substring search).
bool IsInvisibleFile(const platform::FolderItem &item, const QString &names);
// Into the freedesktop trash, which keeps items of the same name apart itself; the item is never
// renamed in place. A refusal is written to the debug log.
bool MoveToTrash(const platform::FolderItem &item);
// Both usable, the same item on disk and the same name (letter case ignored).
bool Equal(const platform::FolderItem &a, const platform::FolderItem &b);

// Makes under `base` the folders of a page's relative path (the last part names the file and is not
// made). Query and anchor are cut off, ":" becomes ";". A path with a ".." part makes nothing and
// gives false, "." and empty parts are skipped, and no folder is made or entered outside `base`
// (a symbolic link that leads out is refused). A file in the way of a folder is renamed aside.
bool CreateDirectoryStructure(const platform::FolderItem &base, const QString &path);

// The encoding of a page file: a byte-order mark (UTF-8, UTF-16, UTF-32), then the first meta charset
// within the 1000 bytes after the mark; UTF-8, the platform's default, when neither says.
platform::TextEncoding GuessFileEncodingForPage(const platform::FolderItem &item);
// The encoding named by the first Content-Type meta tag (or HTML5 meta charset) of `text`; an unknown
// name ends the search. Without one: `defaultEncoding` when valid, else the platform's default.
platform::TextEncoding GuessHTMLFileEncoding(const QString &text, const platform::TextEncoding &defaultEncoding);
// The same over a page's bytes read as Latin-1 (one character a byte), without converting the page.
platform::TextEncoding GuessHTMLFileEncodingOfBytes(const QByteArray &page, const platform::TextEncoding &defaultEncoding);
// The platform's default text encoding: UTF-8.
platform::TextEncoding SystemDefaultEncoding();

// The folder `name` in Application Support (or the temporary folder), created when missing. Nil
// without an Application Support folder. A failure to create it, or a file in its place, is shown
// to the user and then raises NilObjectException. In the temporary folder, which every user shares,
// the folder is made readable by this user alone, and one of another user's, or a link, in its place
// counts as a failure.
platform::FolderItem GetApplicationSupportFolder(const QString &name);
platform::FolderItem GetApplicationTemporaryFolder(const QString &name);

// The running application: the AppImage file when run from one, else the executable.
platform::FolderItem GetApplicationFile();
platform::FolderItem getAppFile();

// Moves item into destination under newName (never over an existing item); movedItem gets the
// reference to the moved item. `options` is kept for the callers that pass it.
bool MoveObject(const platform::FolderItem &item, const platform::FolderItem &destination, const QString &newName,
                platform::FolderItem &movedItem, int options);

// The localised error texts (key "FileCommands." and the name).
QString kFileError_DestDoesNotExist(const QString &language = {});
QString kFileError_FileNotFound(const QString &language = {});
QString kFileError_AccessDenied(const QString &language = {});
QString kFileError_NotEnoughMemory(const QString &language = {});
QString kFileError_FileInUse(const QString &language = {});
QString kFileError_InvalidName(const QString &language = {});
QString kMakeSureTheFolderYouAreCopyingTheFilesToIsOnTheSameVolumeAsTheSourceFolder(const QString &language = {});
QString kUnknownError(const QString &language = {});

} // namespace FileCommands

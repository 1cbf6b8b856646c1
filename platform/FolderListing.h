#pragma once

#include <QByteArray>
#include <QList>

namespace platform {

// One entry of a folder, typed as lstat sees it (a link is a link, never what it points to).
struct FolderEntry
{
    enum class Type { File, Folder, Link, Other };
    QByteArray name;
    Type type = Type::Other;
};

// The entries of an open folder, "." and ".." left out, in the order the file system gives them. Reads through
// a copy of the descriptor, so `folderFd` stays the caller's and unmoved. Empty when the folder cannot be read.
QList<FolderEntry> listFolder(int folderFd);

} // namespace platform

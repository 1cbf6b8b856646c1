/*
 * Lists an open folder through a second descriptor, taking each entry's type from the directory
 * entry itself and calling stat only where the file system leaves that type unknown.
 */
#include "FolderListing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

QList<FolderEntry> listFolder(int folderFd)
{
    QList<FolderEntry> entries;
    // A fresh descriptor of the folder rather than a duplicate: a duplicate shares the caller's position.
    const int own = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return entries;
    DIR *listing = ::fdopendir(own);
    // Until fdopendir succeeds the descriptor is still ours, so this path must close it.
    if (!listing) {
        ::close(own);
        return entries;
    }
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        // Matches exactly "." and ".."; names such as ".git" or "..." are kept.
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            // An entry that can't be examined, for instance one deleted since it was read, is left
            // out.
            if (::fstatat(own, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISREG(info.st_mode) ? DT_REG : S_ISLNK(info.st_mode) ? DT_LNK : 0;
        }
        FolderEntry::Type kind = FolderEntry::Type::Other;
        if (type == DT_REG)
            kind = FolderEntry::Type::File;
        else if (type == DT_DIR)
            kind = FolderEntry::Type::Folder;
        else if (type == DT_LNK)
            kind = FolderEntry::Type::Link;
        entries.append({QByteArray(name), kind});
    }
    ::closedir(listing); // closes `own`
    return entries;
}

} // namespace platform

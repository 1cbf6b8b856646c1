#include "DirectorySize.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

} // namespace

bool DirectorySize::Update(const FolderItem &folder, bool recursive, int ticks)
{
    Q_UNUSED(ticks)
    m_files = m_folders = m_visibleFiles = m_visibleFolders = 0;
    if (folder.isNull()) {
        m_errorMessage = QStringLiteral("No folder given.");
        return false;
    }
    const QByteArray path = QFile::encodeName(folder.NativePath());
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        m_errorMessage = QString::fromLocal8Bit(std::strerror(errno)) + QStringLiteral(": ") + folder.NativePath();
        return false;
    }
    countFolder(fd, recursive);
    return true;
}

// Takes ownership of folderFd. Uses the entry type from readdir where the file system gives it, so only
// entries of unknown type are stat'ed.
void DirectorySize::countFolder(int folderFd, bool recursive)
{
    DirHandle dir(::fdopendir(folderFd));
    if (!dir) {
        ::close(folderFd);
        return;
    }
    while (const dirent *entry = ::readdir(dir.get())) {
        const char *name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        const bool visible = name[0] != '.';
        unsigned char type = entry->d_type;
        if (type == DT_UNKNOWN) {
            struct stat info {};
            if (::fstatat(::dirfd(dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            type = S_ISDIR(info.st_mode) ? DT_DIR : S_ISLNK(info.st_mode) ? DT_LNK : DT_REG;
        }
        if (type == DT_LNK)
            continue;
        if (type == DT_DIR) {
            ++m_folders;
            if (visible)
                ++m_visibleFolders;
            if (recursive) {
                const int child = ::openat(::dirfd(dir.get()), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (child >= 0)
                    countFolder(child, true);
            }
            continue;
        }
        ++m_files;
        if (visible)
            ++m_visibleFiles;
    }
}

} // namespace platform

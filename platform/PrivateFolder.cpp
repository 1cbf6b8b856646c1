/*
 * Creates or checks a directory that only the current user may enter, and builds the per-user
 * temporary folder on that check. Results are FolderItem error codes.
 */
#include "PrivateFolder.h"

#include "SpecialFolder.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int EnsurePrivateFolder(const FolderItem &folder)
{
    const QByteArray native = QFile::encodeName(folder.NativePath());
    // An existing name is no failure yet: the checks below decide whether it is acceptable.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return errno == ENOENT ? FolderItem::kErrorDestDoesNotExist : FolderItem::errorFromErrno(errno);
    // Owner and rights are read and changed through this descriptor, so they concern the one
    // directory opened even if the path is renamed meanwhile. Mode 0755, for instance, has 055
    // left under the mask and is narrowed.
    const int fd = ::open(native.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) // a file or a link where the folder must be
        return errno == ELOOP || errno == ENOTDIR ? FolderItem::kErrorInvalidName : FolderItem::errorFromErrno(errno);
    int error = FolderItem::kErrorNone;
    struct stat info {};
    if (::fstat(fd, &info) != 0)
        error = FolderItem::errorFromErrno(errno);
    else if (info.st_uid != ::geteuid())
        error = FolderItem::kErrorAccessDenied;
    else if ((info.st_mode & 077) != 0 && ::fchmod(fd, 0700) != 0)
        error = FolderItem::errorFromErrno(errno);
    ::close(fd);
    return error;
}

FolderItem ApplicationTemporary(int *error)
{
    const FolderItem folder = SpecialFolder::Temporary().Child(QStringLiteral("orvanta-%1").arg(::geteuid()));
    const int code = folder.isNull() ? FolderItem::kErrorInvalidName : EnsurePrivateFolder(folder);
    if (error)
        *error = code;
    return code == FolderItem::kErrorNone ? folder : FolderItem();
}

} // namespace platform

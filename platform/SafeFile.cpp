#include "SafeFile.h"

#include "FolderListing.h"

#include <QFileInfo>

#include <functional>
#include <mutex>
#include <random>
#include <set>
#include <tuple>
#include <type_traits>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct Faults
{
    std::mutex mutex;
    unsigned mask = 0;
    int error = 0;
    QString pathPart;
    std::function<void(const QString &)> beforeRename;
};

Faults &faults()
{
    static Faults f;
    return f;
}

// The injected error for `fault` on `path`, or 0.
int injected(FileFault fault, const QString &path)
{
    Faults &f = faults();
    std::lock_guard lock(f.mutex);
    if (!(f.mask & fault))
        return 0;
    if (!f.pathPart.isEmpty() && !path.contains(f.pathPart))
        return 0;
    return f.error;
}

void runBeforeRename(const QString &path)
{
    Faults &f = faults();
    std::function<void(const QString &)> hook;
    {
        std::lock_guard lock(f.mutex);
        hook = f.beforeRename;
    }
    if (hook)
        hook(path);
}

mode_t currentUmask()
{
    // umask can only be read by setting it; a process-wide lock keeps two writers from racing on it.
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

QByteArray randomSuffix()
{
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<int> pick(0, int(sizeof letters) - 2);
    QByteArray suffix(6, '\0');
    for (char &c : suffix)
        c = letters[pick(generator)];
    return suffix;
}

// The mode of a safe writer's copy from the moment its writer holds the copy's lock until just before its rename;
// made with no mode at all, it gets this one only once locked. No page or setting is kept so: a copy of our name in
// this mode whose lock is free is a killed writer's, however young.
constexpr mode_t kLockedCopyMode = S_IWUSR;

bool isOwnFile(const struct stat &info)
{
    return S_ISREG(info.st_mode) && info.st_uid == ::geteuid();
}

// A copy of this user's that nobody has written to for the leftover age.
bool isStaleCopy(const struct stat &info, time_t now)
{
    return isOwnFile(info) && info.st_mtime <= now - kLeftoverCopyAgeSeconds;
}

bool removeIfLeftover(int folder, const char *name, time_t now)
{
    struct stat info {};
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folder, name, O_RDONLY | flags);
    // A locked copy gives its owner writing only; the lock is tried on a descriptor for that (nothing is written).
    if (fd < 0 && errno == EACCES && isSafeFileCopyName(QByteArray(name)))
        fd = ::openat(folder, name, O_WRONLY | flags);
    if (fd < 0) {
        // A copy whose mode gives its owner no reading cannot be locked: its owner and age decide alone.
        return errno == EACCES && ::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0 && isStaleCopy(info, now)
               && ::unlinkat(folder, name, 0) == 0;
    }
    bool removed = false;
    // A writer holds its copy's lock until it closes it; a killed one's lock went with it. A safe copy its writer
    // had locked goes at once; any other copy (one made by another program, on a file system without locks, or
    // between its writer's last steps) only once it is old as well.
    const bool locked = ::fstat(fd, &info) == 0 && isOwnFile(info) && (info.st_mode & 07777) == kLockedCopyMode
                        && isSafeFileCopyName(QByteArray(name));
    const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    const int lockError = free ? 0 : errno;
    if ((locked && free) || (isStaleCopy(info, now) && (free || lockError != EWOULDBLOCK))) {
        struct stat named {};
        removed = ::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == info.st_dev
                  && named.st_ino == info.st_ino && ::unlinkat(folder, name, 0) == 0;
    }
    ::close(fd);
    return removed;
}

int sweepFolder(int folder, bool subfolders, int depth)
{
    const time_t now = ::time(nullptr);
    int removed = 0;
    QList<QByteArray> below;
    for (const FolderEntry &entry : listFolder(folder)) {
        if (entry.type == FolderEntry::Type::Folder)
            below << entry.name;
        else if (entry.type == FolderEntry::Type::File && (isSafeFileCopyName(entry.name) || isPageCopyName(entry.name))
                 && removeIfLeftover(folder, entry.name.constData(), now))
            ++removed;
    }
    if (!subfolders || depth >= 256)
        return removed;
    for (const QByteArray &name : std::as_const(below)) {
        const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            removed += sweepFolder(fd, true, depth + 1);
            ::close(fd);
        }
    }
    return removed;
}

// True the first time this process writes in `folder`. A folder is known by its device, inode and, where the
// file system keeps it, its birth time, so a new folder that reuses a removed one's inode is swept too.
bool firstWriteIn(int folder)
{
    struct statx info {};
    if (::statx(folder, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0)
        return false;
    const bool born = info.stx_mask & STATX_BTIME;
    const auto key = std::make_tuple(info.stx_dev_major, info.stx_dev_minor, info.stx_ino,
                                     born ? info.stx_btime.tv_sec : 0, born ? info.stx_btime.tv_nsec : 0u);
    static std::mutex mutex;
    static std::set<std::remove_const_t<decltype(key)>> seen;
    std::lock_guard lock(mutex);
    return seen.insert(key).second;
}

} // namespace

bool isSafeFileCopyName(const QByteArray &name)
{
    constexpr qsizetype mark = sizeof kSafeFileCopyMark - 1;
    constexpr qsizetype suffix = 6;
    if (name.size() < 2 + mark + suffix || !name.startsWith('.'))
        return false;
    const QByteArrayView view(name);
    if (view.sliced(name.size() - suffix - mark, mark) != QByteArrayView(kSafeFileCopyMark))
        return false;
    for (const char c : view.last(suffix))
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
            return false;
    return true;
}

bool isPageCopyName(const QByteArray &name)
{
    QByteArrayView rest(name);
    constexpr QByteArrayView stem(".orvanta-download");
    constexpr QByteArrayView end(".part");
    if (rest.size() < stem.size() + end.size() || !rest.startsWith(stem) || !rest.endsWith(end))
        return false;
    rest = rest.sliced(stem.size(), rest.size() - stem.size() - end.size());
    if (rest.startsWith("-new"))
        rest = rest.sliced(4);
    if (rest.isEmpty())
        return true;
    if (rest.size() < 2 || rest.front() != '-')
        return false;
    for (const char c : rest.sliced(1))
        if (c < '0' || c > '9')
            return false;
    return true;
}

int removeLeftoverCopies(int folderFd, bool subfolders)
{
    return folderFd >= 0 ? sweepFolder(folderFd, subfolders, 0) : 0;
}

int removeLeftoverCopies(const QString &folder, bool subfolders)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int removed = sweepFolder(fd, subfolders, 0);
    ::close(fd);
    return removed;
}

bool removeLeftoverCopy(int folderFd, const QByteArray &name)
{
    return folderFd >= 0 && !name.isEmpty() && !name.contains('/') && removeIfLeftover(folderFd, name.constData(), ::time(nullptr));
}

QString writeFailureCause(const QString &path, const QString &message)
{
    if (path.isEmpty())
        return message;
    const QString named = path + QStringLiteral(": ");
    if (message.startsWith(named))
        return message.mid(named.size());
    // The safe writer's own form: "Could not <what it did> <path>: <cause>".
    const QString could = QStringLiteral("Could not ");
    if (message.startsWith(could)) {
        const qsizetype at = message.indexOf(u' ' + named, could.size());
        if (at >= 0 && !QStringView(message).mid(could.size(), at - could.size()).contains(u':'))
            return message.mid(at + 1 + named.size());
    }
    return message;
}

QString describeSystemError(int error)
{
    switch (error) {
    case ENOSPC: return QStringLiteral("the disk is full");
    case EDQUOT: return QStringLiteral("the disk quota is used up");
    case EIO: return QStringLiteral("input/output error");
    case EACCES:
    case EPERM: return QStringLiteral("permission denied");
    case EROFS: return QStringLiteral("the disk is read-only");
    case ENOENT: return QStringLiteral("the folder does not exist");
    case ENOTDIR: return QStringLiteral("a part of the path is not a folder");
    case ELOOP: return QStringLiteral("a part of the path is a symbolic link");
    case ENAMETOOLONG: return QStringLiteral("the name is too long");
    case EFBIG: return QStringLiteral("the file is too large");
    case EISDIR: return QStringLiteral("a folder has that name");
    default: return QString::fromLocal8Bit(std::strerror(error));
    }
}

QString linkTargetOrSelf(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
}

void injectFileFaults(unsigned mask, int error, const QString &pathPart)
{
    Faults &f = faults();
    std::lock_guard lock(f.mutex);
    f.mask = mask;
    f.error = error;
    f.pathPart = pathPart;
}

void clearFileFaults()
{
    injectFileFaults(0, 0);
}

void setBeforeRenameHook(std::function<void(const QString &path)> hook)
{
    Faults &f = faults();
    std::lock_guard lock(f.mutex);
    f.beforeRename = std::move(hook);
}

SafeFile::SafeFile(QString path, QObject *parent)
    : QIODevice(parent), m_path(std::move(path))
{
}

SafeFile::SafeFile(int folderFd, QString name, QObject *parent)
    : QIODevice(parent), m_path(name), m_leaf(QFile::encodeName(name)), m_folderFd(folderFd)
{
}

SafeFile::SafeFile(int folderFd, QByteArray name, QObject *parent)
    : QIODevice(parent), m_path(QFile::decodeName(name)), m_leaf(std::move(name)), m_folderFd(folderFd)
{
}

SafeFile::~SafeFile()
{
    discard();
    if (m_ownFolderFd >= 0)
        ::close(m_ownFolderFd);
}

bool SafeFile::fail(const char *what, int error, const QString &cause)
{
    m_failed = true;
    m_errno = error;
    m_errorCause = cause.isEmpty() ? describeSystemError(error) : cause;
    m_errorText = QStringLiteral("Could not %1 %2: %3").arg(QString::fromLatin1(what), m_path, m_errorCause);
    setErrorString(m_errorText);
    return false;
}

bool SafeFile::open(OpenMode mode)
{
    if ((mode & ReadOnly) || !(mode & WriteOnly) || (mode & Append)) {
        m_errorCause = QStringLiteral("a safe copy is written whole, never read or appended");
        m_errorText = QStringLiteral("Could not write %1: %2").arg(m_path, m_errorCause);
        setErrorString(m_errorText);
        return false;
    }
    discard();
    m_failed = false;
    m_errno = 0;
    m_errorText.clear();
    m_errorCause.clear();

    if (m_folderFd < 0) {
        const QFileInfo info(m_path);
        m_leaf = QFile::encodeName(info.fileName());
        if (m_ownFolderFd >= 0)
            ::close(m_ownFolderFd);
        m_ownFolderFd = ::open(QFile::encodeName(info.absolutePath()).constData(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_ownFolderFd < 0)
            return fail("write", errno);
    }
    const int folder = m_folderFd >= 0 ? m_folderFd : m_ownFolderFd;
    const QByteArray &leaf = m_leaf;
    if (leaf.isEmpty() || leaf.contains('/') || leaf == "." || leaf == "..")
        return fail("write", EINVAL);
    if (const int error = injected(FaultCreate, m_path))
        return fail("write", error);

    // The file is looked at without following a link: a link is replaced, so only a file itself is checked.
    struct stat old {};
    const bool exists = ::fstatat(folder, leaf.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (exists && !S_ISLNK(old.st_mode)
        && ::faccessat(folder, leaf.constData(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
        return fail("write", errno);

    if (firstWriteIn(folder))
        sweepFolder(folder, false, 0);

    // The mode the new file ends with: the old file's, else the default.
    mode_t finalMode = 0666 & ~currentUmask();
    if (m_mode)
        finalMode = *m_mode;
    else if (m_permissions == Permissions::OwnerOnly)
        finalMode = 0600;
    else if (exists && S_ISREG(old.st_mode))
        finalMode = old.st_mode & 07777;

    // NAME_MAX is 255 bytes: a long name is shortened in the copy's name only.
    const QByteArray stem = leaf.left(200);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray copy = "." + stem + kSafeFileCopyMark + randomSuffix();
        // Made with no mode, so that no sweep can open it before its lock is taken.
        const int fd = ::openat(folder, copy.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return fail("write", errno);
        }
        m_fd = fd;
        m_copyName = copy;
        break;
    }
    if (m_fd < 0)
        return fail("write", EEXIST);
    // Held until the copy is closed; where the file system has no flock, the copy's age alone guards it, and its
    // mode does not say it is locked.
    const bool locked = ::flock(m_fd, LOCK_EX | LOCK_NB) == 0;
    if (::fchmod(m_fd, locked ? kLockedCopyMode : S_IRUSR | S_IWUSR) != 0) {
        const int error = errno;
        discard();
        return fail("write", error);
    }
    m_finalMode = finalMode;
    return QIODevice::open(WriteOnly | Unbuffered);
}

qint64 SafeFile::readData(char *, qint64)
{
    return -1;
}

qint64 SafeFile::writeData(const char *data, qint64 size)
{
    if (m_failed || m_fd < 0)
        return -1;
    if (const int error = injected(FaultWrite, m_path)) {
        fail("write", error);
        return -1;
    }
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(m_fd, data + done, size_t(size - done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail("write", errno);
            return -1;
        }
        if (n == 0) {
            fail("write", EIO);
            return -1;
        }
        done += n;
    }
    return done;
}

void SafeFile::closeCopy()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}

void SafeFile::discard()
{
    closeCopy();
    if (!m_copyName.isEmpty()) {
        const int folder = m_folderFd >= 0 ? m_folderFd : m_ownFolderFd;
        if (folder >= 0)
            ::unlinkat(folder, m_copyName.constData(), 0);
        m_copyName.clear();
    }
    if (isOpen())
        QIODevice::close();
}

bool SafeFile::commit()
{
    if (m_fd < 0 || m_copyName.isEmpty()) {
        if (!m_failed)
            fail("write", EBADF);
        discard();
        return false;
    }
    const auto failAndDiscard = [this](const char *what, int error) {
        fail(what, error);
        discard();
        return false;
    };
    if (m_failed) {
        discard();
        return false;
    }
    if (const int error = injected(FaultSync, m_path))
        return failAndDiscard("write", error);
    if (::fsync(m_fd) != 0)
        return failAndDiscard("write", errno);
    // A close is where a network file system reports what it could not write back. A second descriptor is
    // closed for that: the copy's own keeps the lock, and with it the sweep away, until the rename is done.
    const int probe = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (probe < 0)
        return failAndDiscard("write", errno);
    if (::close(probe) != 0 && errno != EINTR)
        return failAndDiscard("write", errno);
    // The file's own mode only now: until here the copy's says that its writer holds it.
    if (::fchmod(m_fd, m_finalMode) != 0)
        return failAndDiscard("write", errno);
    runBeforeRename(m_path);

    const int folder = m_folderFd >= 0 ? m_folderFd : m_ownFolderFd;
    const QByteArray &leaf = m_leaf;
    if (const int error = injected(FaultRename, m_path))
        return failAndDiscard("replace", error);
    if (::renameat(folder, m_copyName.constData(), folder, leaf.constData()) != 0) {
        const int error = errno;
        // With the folder still there, only the copy's name can be missing: another program (or a sweep
        // that could not see the lock, on a file system without flock) removed it. Said as such, not as a
        // missing folder.
        struct stat place {};
        if (error == ENOENT && ::fstat(folder, &place) == 0 && place.st_nlink > 0) {
            fail("write", error, QStringLiteral("its temporary copy was removed before it could be put in place"));
            discard();
            return false;
        }
        return failAndDiscard("replace", error);
    }
    m_copyName.clear();
    // The bytes are synced and in place: a late error of this close changes nothing they hold.
    closeCopy();
    // The rename itself is kept by syncing the folder; the file is whole either way, so this is best effort.
    ::fsync(folder);
    QIODevice::close();
    return true;
}

bool SafeFile::writeWhole(QByteArrayView bytes)
{
    return open(WriteOnly) && write(bytes.data(), bytes.size()) == bytes.size() && commit();
}

bool SafeFile::writeAll(const QString &path, QByteArrayView bytes, QString *error, Permissions permissions)
{
    SafeFile file(path);
    file.setPermissions(permissions);
    const bool ok = file.writeWhole(bytes);
    if (!ok && error)
        *error = file.errorText();
    return ok;
}

} // namespace platform

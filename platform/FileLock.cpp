#include "FileLock.h"

#include <QFile>

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Past SQLite's lock bytes (from 1 GiB on, a few hundred bytes), and below 2 GiB for lock managers that
// only know 32-bit offsets. One byte, not the whole file: a lock of ours must never meet SQLite's.
constexpr off_t kLockByte = 0x7FFFFF00;

// F_WRLCK takes the byte (-1 and errno when another holds it), F_UNLCK gives it back.
int setLock(int fd, short type)
{
    struct flock request {};
    request.l_type = type;
    request.l_whence = SEEK_SET;
    request.l_start = kLockByte;
    request.l_len = 1;
    int rc;
    do
        rc = ::fcntl(fd, F_OFD_SETLK, &request);
    while (rc != 0 && errno == EINTR);
    return rc;
}

int lockOn(int fd) { return setLock(fd, F_WRLCK); }
void unlockOn(int fd) { setLock(fd, F_UNLCK); }

// Descriptors of released locks, kept open for the process (see the class comment).
struct Parked
{
    dev_t device;
    ino_t inode;
    int fd;
};

std::vector<Parked> &parked()
{
    static std::vector<Parked> descriptors;
    return descriptors;
}

int descriptorFor(const QString &path, int *error)
{
    struct stat named {};
    if (::stat(QFile::encodeName(path).constData(), &named) != 0) {
        *error = errno;
        return -1;
    }
    auto &kept = parked();
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->device == named.st_dev && it->inode == named.st_ino) {
            const int fd = it->fd;
            kept.erase(it);
            return fd;
        }
    }
    // For writing: the write lock needs it, and so only those who may change the file can hold it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        *error = errno;
    return fd;
}

void park(int fd)
{
    struct stat opened {};
    if (::fstat(fd, &opened) != 0) {
        parked().push_back({0, 0, fd});
        return;
    }
    parked().push_back({opened.st_dev, opened.st_ino, fd});
}

} // namespace

FileLock::FileLock(const QString &path)
{
    m_fd = descriptorFor(path, &m_error);
    if (m_fd < 0)
        return;
    m_result = LockDescriptor(m_fd);
    if (m_result == Result::Held)
        return;
    if (m_result == Result::Failed)
        m_error = errno;
    park(std::exchange(m_fd, -1));
}

FileLock::~FileLock()
{
    release();
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_result(std::exchange(other.m_result, Result::Failed)),
      m_error(std::exchange(other.m_error, 0))
{
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_result = std::exchange(other.m_result, Result::Failed);
        m_error = std::exchange(other.m_error, 0);
    }
    return *this;
}

void FileLock::release()
{
    if (m_fd < 0)
        return;
    unlockOn(m_fd);
    park(std::exchange(m_fd, -1));
    m_result = Result::Failed;
}

void FileLock::discard()
{
    if (m_fd < 0)
        return;
    unlockOn(m_fd);
    ::close(std::exchange(m_fd, -1));
    m_result = Result::Failed;
}

bool FileLock::HeldElsewhere(const QString &path)
{
    return FileLock(path).result() == Result::HeldElsewhere;
}

FileLock::Result FileLock::LockDescriptor(int fd)
{
    if (lockOn(fd) == 0)
        return Result::Held;
    // Another description's lock on the byte: EAGAIN, or EACCES as POSIX also allows.
    return errno == EAGAIN || errno == EACCES ? Result::HeldElsewhere : Result::Failed;
}

} // namespace platform

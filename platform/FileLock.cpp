#include "FileLock.h"

#include <QFile>

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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
    // Read-only is enough for flock, and works on a file the user may not write.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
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
    int rc;
    do
        rc = ::flock(m_fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        m_result = Result::Held;
        return;
    }
    if (errno == EWOULDBLOCK) {
        m_result = Result::HeldElsewhere;
    } else {
        m_error = errno;
    }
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
    ::flock(m_fd, LOCK_UN);
    park(std::exchange(m_fd, -1));
    m_result = Result::Failed;
}

void FileLock::discard()
{
    if (m_fd < 0)
        return;
    ::flock(m_fd, LOCK_UN);
    ::close(std::exchange(m_fd, -1));
    m_result = Result::Failed;
}

bool FileLock::HeldElsewhere(const QString &path)
{
    return FileLock(path).result() == Result::HeldElsewhere;
}

} // namespace platform

#include "ZipStoreSource.h"

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

ZipFileSource::ZipFileSource(QString path, int64_t offset, int64_t length)
    : m_path(std::move(path)), m_offset(offset), m_remaining(length)
{
}

ZipFileSource::~ZipFileSource() { Close(); }

bool ZipFileSource::Open()
{
    Close();
    m_fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return false;
    if (m_offset > 0 && ::lseek(m_fd, m_offset, SEEK_SET) != m_offset) {
        Close();
        return false;
    }
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    return true;
}

QByteArray ZipFileSource::Read(int64_t count)
{
    if (m_fd < 0 || count <= 0)
        return {};
    if (m_remaining >= 0)
        count = std::min(count, m_remaining);
    QByteArray out(count, Qt::Uninitialized);
    int64_t got = 0;
    while (got < count) {
        const ssize_t n = ::read(m_fd, out.data() + got, static_cast<size_t>(count - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    out.truncate(got);
    if (m_remaining >= 0)
        m_remaining -= got;
    return out;
}

void ZipFileSource::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

QByteArray ZipBytesSource::Read(int64_t count)
{
    const int64_t n = std::clamp<int64_t>(count, 0, m_bytes.size() - m_pos);
    const QByteArray out = m_bytes.mid(m_pos, n);
    m_pos += n;
    return out;
}

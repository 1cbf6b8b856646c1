/*
 * Carries bytes in order between callers and files, memory buffers or link targets. The readers
 * advance one position through Read and Skip. FileWriter works straight on a descriptor and keeps
 * two positions, the logical one that Write and Skip advance and the one where the descriptor
 * stands; Write brings them together before it writes, and Close settles length, mode and time.
 * StringWriter keeps a buffer larger than its contents, which Close trims. Reading, writing or
 * skipping needs an open stream.
 */
#include "SeqDataStreams.h"

#include <platform/RuntimeException.h>
#include <platform/SafeFile.h>

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---- FileReader

void FileReader::Close()
{
    if (bs) {
        bs->Close();
        bs.reset();
    }
}

void FileReader::GetErrorDescription(int32_t &code, QString &text)
{
    code = m_error ? -1 : 0;
    text = m_error ? QStringLiteral("open or read error") : QString();
}

bool FileReader::Open()
{
    if (bs)
        return true;
    if (m_f.isNull())
        throw platform::NilObjectException();
    bs = platform::BinaryStream::Open(m_f.NativePath(), false);
    m_error = !bs;
    return !m_error;
}

QByteArray FileReader::Read(int32_t count)
{
    if (!bs)
        throw platform::RuntimeException();
    return count > 0 ? bs->Read(count) : QByteArray();
}

bool FileReader::Skip(uint64_t count)
{
    if (!bs)
        throw platform::RuntimeException();
    const auto pos = static_cast<uint64_t>(bs->Position());
    const auto length = static_cast<uint64_t>(bs->Length());
    // Testing count against length first keeps pos + count from wrapping around. With length 100
    // and position 90, a count of 10 lands on the end and is accepted; 20 gives 110 and returns
    // false with the position unmoved and no error recorded.
    if (count > length || pos + count > length)
        return false;
    bs->SetPosition(static_cast<int64_t>(pos + count));
    if (static_cast<uint64_t>(bs->Position()) != pos + count)
        m_error = true;
    return !m_error;
}

// ---- StringReader

StringReader::StringReader(const QByteArray &data)
{
    bs = std::make_unique<platform::BinaryStream>(data);
}

bool StringReader::Open()
{
    if (bs)
        return true;
    throw platform::NilObjectException(); // there is no file to open again
}

// ---- FileWriter

int64_t FileWriter::fileLength() const
{
    struct stat st;
    return m_fd >= 0 && ::fstat(m_fd, &st) == 0 ? static_cast<int64_t>(st.st_size) : -1;
}

void FileWriter::noteError()
{
    // Has to run straight after the failing call, before another call can change errno.
    if (!m_error)
        m_errno = errno;
    m_error = true;
}

void FileWriter::GetErrorDescription(int32_t &code, QString &text)
{
    code = m_error ? -1 : 0;
    text = !m_error ? QString()
           : m_errno != 0 ? platform::describeSystemError(m_errno)
                          : QStringLiteral("open or write error");
}

bool FileWriter::Open()
{
    if (m_fd >= 0)
        return true;
    if (m_f.isNull())
        throw platform::NilObjectException();
    // O_NOFOLLOW: a link planted at the name is never written through.
    m_fd = ::open(QFile::encodeName(m_f.NativePath()).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
    m_written = 0;
    m_length = 0;
    m_filePos = 0;
    m_preAllocated = 0;
    m_error = false;
    m_errno = 0;
    // The open flags leave an existing file's old bytes in place, so ftruncate removes them. A
    // length that is still not 0, or that fileLength cannot tell (-1), fails with m_errno 0 and so
    // gets the general message.
    if (m_fd < 0 || ::ftruncate(m_fd, 0) != 0)
        noteError();
    else if (fileLength() != 0)
        m_error = true;
    if (m_error && m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    return !m_error;
}

bool FileWriter::Write(const QByteArray &data)
{
    if (m_fd < 0)
        throw platform::RuntimeException();
    // Skip moves m_written but not the descriptor. After 100 written bytes and Skip(50), m_filePos
    // is 100 and m_written 150, so without the seek the next bytes would land in the gap.
    if (m_filePos != m_written && ::lseek(m_fd, static_cast<off_t>(m_written), SEEK_SET) < 0) {
        noteError();
        return false;
    }
    m_filePos = m_written;
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        // write may take fewer bytes than asked, so the loop goes on with the rest; a call
        // interrupted by a signal is repeated.
        const ssize_t n = ::write(m_fd, p, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            noteError();
            return false;
        }
        p += n;
        left -= n;
        m_written += static_cast<uint64_t>(n);
        m_filePos = m_written;
    }
    m_length = std::max(m_length, m_written);
    return true;
}

bool FileWriter::Skip(uint64_t count)
{
    if (m_fd < 0)
        throw platform::RuntimeException();
    m_written += count;
    if (m_length < m_written) {
        // Growing the file this way makes the gap read as zeros and gives the full length even if
        // no Write follows.
        if (::ftruncate(m_fd, static_cast<off_t>(m_written)) != 0)
            noteError();
        m_length = m_written;
    }
    return !m_error;
}

void FileWriter::PreAllocate(uint64_t size)
{
    // A size of 2^63 or more would turn negative in the signed field.
    if (m_fd < 0 || size >= (uint64_t(1) << 63))
        throw platform::RuntimeException();
    m_preAllocated = static_cast<int64_t>(size);
}

bool FileWriter::Flush()
{
    if (m_fd < 0)
        throw platform::RuntimeException();
    return !m_error;
}

bool FileWriter::Close()
{
    // A second Close, such as the destructor's, returns true, so a failure is told only by the
    // call that closed the descriptor.
    if (m_fd < 0)
        return true;
    // The two differ after a Write that stopped part way: if 40 of the first 100 bytes arrived,
    // m_written is 40 and m_length still 0.
    if (m_length != m_written && ::ftruncate(m_fd, static_cast<off_t>(m_written)) != 0)
        noteError();
    if (m_closeMode && ::fchmod(m_fd, *m_closeMode) != 0)
        noteError();
    // Comes after ftruncate, which would renew the modification time. The access time gets the
    // same value, and a failing futimens does not fail the Close.
    if (m_closeTime) {
        struct timespec times[2];
        times[0].tv_sec = static_cast<time_t>(*m_closeTime);
        times[0].tv_nsec = 0;
        times[1] = times[0];
        ::futimens(m_fd, times);
    }
    if (::close(m_fd) != 0)
        noteError();
    m_fd = -1;
    return !m_error;
}

// ---- StringWriter

bool StringWriter::Open()
{
    m_written = 0;
    m_opened = true;
    return true;
}

void StringWriter::allocSpace(int64_t needed)
{
    const int64_t size = m_buffer.size();
    if (size >= needed)
        return;
    // Grows by half, and by at least 65,636 bytes, so that small writes do not each resize. An
    // empty buffer asked for 10 bytes becomes 65,636 long; one of 200,000 asked for 200,001
    // becomes 300,000.
    const int64_t grown = size + std::max<int64_t>(size / 2, 65636);
    m_buffer.resize(std::max(needed, grown));
}

bool StringWriter::Write(const QByteArray &data)
{
    if (!m_opened)
        throw platform::RuntimeException();
    allocSpace(static_cast<int64_t>(m_written) + data.size());
    std::copy(data.cbegin(), data.cend(), m_buffer.begin() + static_cast<qsizetype>(m_written));
    m_written += static_cast<uint64_t>(data.size());
    return true;
}

bool StringWriter::Skip(uint64_t count)
{
    if (!m_opened)
        throw platform::RuntimeException();
    m_written += count;
    allocSpace(static_cast<int64_t>(m_written));
    return true;
}

void StringWriter::PreAllocate(uint64_t size)
{
    const uint64_t capped = std::min<uint64_t>(size, m_written + kReserveLimit);
    if (static_cast<uint64_t>(m_buffer.size()) < capped)
        m_buffer.resize(static_cast<qsizetype>(capped));
}

bool StringWriter::Close()
{
    if (m_opened) {
        if (static_cast<uint64_t>(m_buffer.size()) != m_written)
            m_buffer.resize(static_cast<qsizetype>(m_written));
        m_opened = false;
    }
    return true;
}

// ---- SymlinkReader

bool SymlinkReader::Open()
{
    if (m_opened)
        return true;
    if (!m_f.isNull()) {
        QByteArray buffer(2048, '\0');
        const ssize_t n = ::readlink(QFile::encodeName(m_f.UnixPath()).constData(), buffer.data(), 2048);
        if (n >= 0) {
            m_opened = true;
            m_readOfs = 0;
            // readlink adds no terminating zero, so n alone marks the end of the target.
            m_symlinkData = buffer.left(n);
        }
    }
    m_error = !m_opened;
    return m_opened;
}

void SymlinkReader::Close()
{
    m_opened = false;
    m_symlinkData.clear();
}

void SymlinkReader::GetErrorDescription(int32_t &code, QString &text)
{
    code = m_error ? -1 : 0;
    text = m_error ? QStringLiteral("open or read error") : QString();
}

QByteArray SymlinkReader::Read(int32_t count)
{
    if (!m_opened)
        throw platform::RuntimeException();
    // m_readOfs never passes the size, so the upper bound stays at 0 or more, as clamp requires.
    // With 4 bytes left, a count of 10 returns 4 and a negative count none.
    const int64_t n = std::clamp<int64_t>(count, 0, m_symlinkData.size() - m_readOfs);
    const QByteArray out = m_symlinkData.mid(static_cast<qsizetype>(m_readOfs), static_cast<qsizetype>(n));
    m_readOfs += n;
    return out;
}

bool SymlinkReader::Skip(uint64_t count)
{
    if (!m_opened)
        throw platform::RuntimeException();
    if (count > static_cast<uint64_t>(m_symlinkData.size() - m_readOfs))
        return false;
    m_readOfs += static_cast<int64_t>(count);
    return true;
}

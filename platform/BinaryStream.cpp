/*
 * Keeps one cursor, m_pos, over either a QFile or a byte array; a null m_file is what selects the
 * array. Integer calls split or assemble bytes in the chosen order and go through Read and Write,
 * so they share the cursor and the end handling. The file's own position is not relied on: it is
 * set from m_pos before the file is read or written. Writes and resizes drop the read-ahead, and a
 * failed one leaves a lasting error flag.
 */
#include "platform/BinaryStream.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {
constexpr int64_t kReadAhead = 64 * 1024;
}

BinaryStream::BinaryStream(const QByteArray &bytes) : m_buffer(bytes) {}

BinaryStream::BinaryStream(std::unique_ptr<QFile> file, bool writable)
    : m_file(std::move(file)), m_writable(writable) {}

BinaryStream::~BinaryStream() { Close(); }

std::unique_ptr<BinaryStream> BinaryStream::Open(const QString &path, bool writable)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(writable ? QIODevice::ReadWrite : QIODevice::ReadOnly))
        return nullptr;
    return std::unique_ptr<BinaryStream>(new BinaryStream(std::move(file), writable));
}

std::unique_ptr<BinaryStream> BinaryStream::Create(const QString &path)
{
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadWrite | QIODevice::Truncate))
        return nullptr;
    return std::unique_ptr<BinaryStream>(new BinaryStream(std::move(file), true));
}

void BinaryStream::SetPosition(int64_t pos)
{
    // A position past the end is kept: Read then returns nothing and sets EOF, while Write on a
    // buffer fills the gap with zeros. The read-ahead stays, since it is matched by absolute
    // offset.
    m_pos = std::max<int64_t>(pos, 0);
    m_eof = false;
}

int64_t BinaryStream::Length() const
{
    if (m_file)
        return m_file->isOpen() ? m_file->size() : 0;
    return m_buffer.size();
}

void BinaryStream::SetLength(int64_t length)
{
    length = std::max<int64_t>(length, 0);
    // Read serves cached bytes without checking the length, so bytes beyond a new, shorter end
    // must not survive here.
    m_cache.clear();
    if (m_file) {
        errno = 0;
        if (!m_writable || !m_file->resize(length))
            noteWriteFailure(m_writable ? errno : EBADF);
    } else {
        m_buffer.resize(length);
    }
}

QByteArray BinaryStream::Read(int64_t count)
{
    QByteArray out;
    if (count <= 0)
        return out;
    // A read inside the read-ahead needs no length (a system call on a file).
    if (m_file && m_pos >= m_cacheStart && m_pos + count <= m_cacheStart + m_cache.size()) {
        out = m_cache.mid(m_pos - m_cacheStart, count);
        m_pos += out.size();
        return out;
    }
    // With length 10, position 8 and count 4, two bytes are available: count becomes 2, EOF is set
    // and the position ends at 10.
    const int64_t available = std::max<int64_t>(Length() - m_pos, 0);
    if (count > available) {
        count = available;
        m_eof = true;
    }
    if (count == 0)
        return out;
    if (!m_file) {
        out = m_buffer.mid(m_pos, count);
        m_pos += out.size();
        return out;
    }
    // Served from the read-ahead when it covers the range; a large read goes straight to the file.
    const int64_t cacheEnd = m_cacheStart + m_cache.size();
    if (m_pos >= m_cacheStart && m_pos + count <= cacheEnd) {
        out = m_cache.mid(m_pos - m_cacheStart, count);
    } else if (count >= kReadAhead) {
        if (m_file->seek(m_pos))
            out = m_file->read(count);
    } else {
        // Cleared before the seek, so a failed seek yields an empty result, which counts as EOF
        // below, rather than stale bytes.
        m_cache.clear();
        if (m_file->seek(m_pos)) {
            m_cache = m_file->read(kReadAhead);
            m_cacheStart = m_pos;
        }
        out = m_cache.left(count);
    }
    if (out.size() < count)
        m_eof = true;
    m_pos += out.size();
    return out;
}

uint64_t BinaryStream::readInteger(int width)
{
    // A short read still moves the cursor: with three bytes left, a four-byte integer gives 0 and
    // leaves the position at the end.
    const QByteArray bytes = Read(width);
    if (bytes.size() < width)
        return 0;
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) {
        // The most significant byte is taken first: little-endian bytes 34 12 are read from index
        // 1 down, giving 0x12, then 0x1234.
        const auto byte = static_cast<uint8_t>(bytes[m_littleEndian ? width - 1 - i : i]);
        value = (value << 8) | byte;
    }
    return value;
}

uint8_t BinaryStream::ReadUInt8() { return static_cast<uint8_t>(readInteger(1)); }
uint16_t BinaryStream::ReadUInt16() { return static_cast<uint16_t>(readInteger(2)); }
uint32_t BinaryStream::ReadUInt32() { return static_cast<uint32_t>(readInteger(4)); }

bool BinaryStream::Write(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (!m_file) {
        if (m_pos > m_buffer.size())
            m_buffer.resize(m_pos, '\0');
        if (m_pos == m_buffer.size())
            m_buffer.append(bytes);
        else {
            // Only the bytes that exist are replaced: five bytes written at position 8 of a
            // 10-byte buffer overlap two, and the buffer grows to 13.
            const int64_t overlap = std::min<int64_t>(bytes.size(), m_buffer.size() - m_pos);
            m_buffer.replace(m_pos, overlap, bytes);
        }
        m_pos += bytes.size();
        return true;
    }
    m_cache.clear();
    errno = 0;
    // On failure m_pos stays put, even if part of the bytes reached the file.
    if (!m_writable || !m_file->seek(m_pos) || m_file->write(bytes) != bytes.size()) {
        noteWriteFailure(m_writable ? errno : EBADF);
        return false;
    }
    m_pos += bytes.size();
    return true;
}

bool BinaryStream::writeInteger(uint64_t value, int width)
{
    QByteArray bytes(width, '\0');
    for (int i = 0; i < width; ++i)
        bytes[m_littleEndian ? i : width - 1 - i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return Write(bytes);
}

bool BinaryStream::WriteUInt8(uint8_t value) { return writeInteger(value, 1); }
bool BinaryStream::WriteUInt16(uint16_t value) { return writeInteger(value, 2); }
bool BinaryStream::WriteUInt32(uint32_t value) { return writeInteger(value, 4); }

void BinaryStream::noteWriteFailure(int error)
{
    // Tested before the flag is set, so later failures don't overwrite the first errno.
    if (!m_writeError)
        m_writeErrno = error;
    m_writeError = true;
}

void BinaryStream::Flush()
{
    // QFile buffers writes, so a full disk may show up only here; errno is zeroed first to keep a
    // stale value out.
    errno = 0;
    if (m_file && m_file->isOpen() && !m_file->flush())
        noteWriteFailure(errno);
}

void BinaryStream::Close()
{
    // The open check lets the destructor run this again after an explicit Close.
    if (m_file && m_file->isOpen()) {
        Flush();
        m_file->close();
    }
    m_cache.clear();
}

} // namespace platform

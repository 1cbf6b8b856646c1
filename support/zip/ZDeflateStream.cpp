/*
 * Compresses what Write is given through one buffer, which pump hands to the writer after each
 * round. Close has to be called to complete the member, as the destructor only frees zlib's state;
 * CRC is 0 until then. After a failure, later Writes return false.
 */
#include "ZDeflateStream.h"

#include "ZipBinaryStreamWriter.h"

#include <zlib.h>

struct ZDeflateStream::State
{
    z_stream z {};
};

namespace {
constexpr int kOutChunk = 64 * 1024;
}

ZDeflateStream::ZDeflateStream(ZipBinaryStreamWriter &out, int level)
    : m_state(std::make_unique<State>()), m_out(out), m_buffer(kOutChunk, Qt::Uninitialized)
{
    m_ok = deflateInit2(&m_state->z, level, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) == Z_OK;
}

ZDeflateStream::~ZDeflateStream() { deflateEnd(&m_state->z); }

bool ZDeflateStream::pump(int flush)
{
    z_stream &z = m_state->z;
    int rc = Z_OK;
    // A full buffer means zlib may hold more output, so the loop runs until room is left; under
    // Z_FINISH it goes on to Z_STREAM_END, when the trailer is out.
    do {
        z.next_out = reinterpret_cast<Bytef *>(m_buffer.data());
        z.avail_out = kOutChunk;
        rc = deflate(&z, flush);
        if (rc == Z_STREAM_ERROR)
            return false;
        const int produced = kOutChunk - static_cast<int>(z.avail_out);
        if (produced > 0 && !m_out.Write(QByteArray::fromRawData(m_buffer.constData(), produced)))
            return false;
    } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    return true;
}

bool ZDeflateStream::Write(const QByteArray &bytes)
{
    if (!m_ok || m_closed)
        return false;
    if (bytes.isEmpty())
        return true;
    z_stream &z = m_state->z;
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(bytes.constData()));
    z.avail_in = static_cast<uInt>(bytes.size());
    m_ok = pump(Z_NO_FLUSH);
    z.next_in = nullptr;
    z.avail_in = 0;
    return m_ok;
}

bool ZDeflateStream::Close()
{
    if (m_closed)
        return m_ok;
    m_closed = true;
    if (m_ok)
        m_ok = pump(Z_FINISH);
    // For a gzip stream zlib keeps the CRC-32 of the uncompressed input in adler.
    m_crc = static_cast<uint32_t>(m_state->z.adler);
    return m_ok;
}

/*
 * Decompresses on demand: Read pulls input from the reader in pieces and inflates until count
 * bytes are out, the member ends or an error is recorded. A Read that fills count exactly may stop
 * before the trailer is checked, so callers need to read on until Finished is true or ErrorValue
 * is not 0.
 */
#include "ZStream.h"

#include "ZipBinaryStreamReader.h"

#include <zlib.h>

namespace {
constexpr int64_t kInputChunk = 64 * 1024;
constexpr int kGzipWindowBits = 15 + 16;
} // namespace

struct ZStream::State
{
    z_stream z {};
    bool initialised = false;
};

ZStream::ZStream(ZipBinaryStreamReader &reader) : m_state(std::make_unique<State>()), m_reader(reader)
{
    if (inflateInit2(&m_state->z, kGzipWindowBits) == Z_OK)
        m_state->initialised = true;
    else
        m_error = Z_MEM_ERROR;
}

ZStream::~ZStream()
{
    if (m_state->initialised)
        inflateEnd(&m_state->z);
}

QByteArray ZStream::Read(int64_t count)
{
    QByteArray out;
    if (count <= 0 || m_finished || m_error != 0)
        return out;
    out.resize(count);
    z_stream &z = m_state->z;
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = static_cast<uInt>(count);
    while (z.avail_out > 0) {
        if (z.avail_in == 0) {
            // Held in a member because next_in points into it from one Read to the next.
            m_input = m_reader.Read(kInputChunk);
            z.next_in = reinterpret_cast<Bytef *>(m_input.data());
            z.avail_in = static_cast<uInt>(m_input.size());
        }
        const bool noInput = z.avail_in == 0;
        const int rc = inflate(&z, Z_NO_FLUSH);
        if (rc == Z_STREAM_END) {
            m_finished = true;
            break;
        }
        if (rc == Z_BUF_ERROR && noInput) {
            m_error = -1; // input ended inside the member
            break;
        }
        if (rc == Z_DATA_ERROR) {
            m_error = -3;
            break;
        }
        if (rc != Z_OK && rc != Z_BUF_ERROR) {
            m_error = rc;
            break;
        }
    }
    // With count 100 and room for 30 left, 70 bytes are returned, even when an error ended the
    // loop.
    out.resize(count - z.avail_out);
    return out;
}

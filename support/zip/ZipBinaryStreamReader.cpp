/*
 * Serves prefix bytes, a bounded stretch of the archive stream and suffix bytes as one sequence.
 * Read clamps a request to the total still owed, and fetch drains the three sources in order. The
 * stream is only borrowed, so nothing else may move it between reads.
 */
#include "ZipBinaryStreamReader.h"

#include <platform/BinaryStream.h>

#include <algorithm>

ZipBinaryStreamReader::ZipBinaryStreamReader(platform::BinaryStream &stream, int64_t length,
                                             const QByteArray &prefix, const QByteArray &suffix)
    : m_stream(stream), m_prefix(prefix), m_streamLen(std::max<int64_t>(length, 0)), m_suffix(suffix),
      m_leftToRead(prefix.size() + m_streamLen + suffix.size())
{
}

QByteArray ZipBinaryStreamReader::Read(int64_t count)
{
    // With 4 left, a request for 10 gives 4 and no error; a further one gives nothing and sets
    // -39.
    if (m_leftToRead < count) {
        count = m_leftToRead;
        if (count == 0)
            m_errCode = -39;
    }
    if (count <= 0)
        return {};
    m_leftToRead -= count;
    return fetch(count);
}

QByteArray ZipBinaryStreamReader::fetch(int64_t count)
{
    QByteArray out;
    out.reserve(count);
    while (count > 0) {
        int64_t n = 0;
        if (!m_prefix.isEmpty()) {
            n = std::min<int64_t>(m_prefix.size(), count);
            out += m_prefix.left(n);
            m_prefix.remove(0, n);
        } else if (m_streamLen > 0) {
            n = std::min(m_streamLen, count);
            // The full n is charged even if the stream returns less, so the loop still reaches the
            // suffix.
            m_streamLen -= n;
            out += m_stream.Read(n); // shorter at the end of the archive; the consumer checks the length
        } else if (!m_suffix.isEmpty()) {
            n = std::min<int64_t>(m_suffix.size(), count);
            out += m_suffix.left(n);
            m_suffix.remove(0, n);
        } else {
            break;
        }
        count -= n;
    }
    return out;
}

/*
 * Forwards each block to whichever of the two outputs the constructor set, after dropping the
 * leading bytes still owed. The count grows only once put succeeds, so BytesWritten leaves out
 * dropped and refused bytes, while the CRC covers them.
 */
#include "ZipBinaryStreamWriter.h"

#include "zipcrc.h"

#include "ZipSeqOutputStream.h"

#include <platform/BinaryStream.h>

ZipBinaryStreamWriter::ZipBinaryStreamWriter(platform::BinaryStream &stream, int32_t discard)
    : m_stream(&stream), m_discardLeadingBytes(discard)
{
}

ZipBinaryStreamWriter::ZipBinaryStreamWriter(ZipSeqOutputStream &out, int32_t discard)
    : m_seq(&out), m_discardLeadingBytes(discard)
{
}

bool ZipBinaryStreamWriter::put(const QByteArray &bytes)
{
    return m_seq ? m_seq->Write(bytes) : m_stream->Write(bytes);
}

bool ZipBinaryStreamWriter::Write(const QByteArray &data)
{
    if (m_calcCRC)
        m_crc = zipcrc::Crc32(data, m_crc); // over every byte given, dropped ones included
    const int64_t n = data.size();
    if (m_discardLeadingBytes <= 0) {
        if (!put(data))
            return false;
        m_written += n;
    } else if (n < m_discardLeadingBytes) {
        // With 10 to drop, a block of 4 leaves 6 to drop, and a following block of 8 passes on its
        // last 2.
        m_discardLeadingBytes -= n;
    } else {
        if (!put(data.mid(m_discardLeadingBytes)))
            return false;
        m_written += n - m_discardLeadingBytes;
        m_discardLeadingBytes = 0;
    }
    return true;
}

#pragma once

#include <QByteArray>

#include <cstdint>

namespace platform {
class BinaryStream;
}
class ZipSeqOutputStream;

// Passes bytes on to the archive stream, counting them, optionally computing their CRC-32 and dropping a number
// of leading bytes (the gzip header of a compressor's output).
class ZipBinaryStreamWriter
{
public:
    ZipBinaryStreamWriter(platform::BinaryStream &stream, int32_t discard);
    // The same over a forward-only output.
    ZipBinaryStreamWriter(ZipSeqOutputStream &out, int32_t discard);

    void EnableCRCCalculation() { m_calcCRC = true; }
    // False when the archive stream refused bytes.
    bool Write(const QByteArray &data);
    int64_t BytesWritten() const { return m_written; }
    uint32_t CRC() const { return m_crc; }
    int32_t LastError() const { return 0; }
    int32_t ErrorValue() const { return LastError(); }
    void Close() {}

private:
    bool put(const QByteArray &bytes);

    platform::BinaryStream *m_stream = nullptr;
    ZipSeqOutputStream *m_seq = nullptr;
    bool m_calcCRC = false;
    uint32_t m_crc = 0;
    int64_t m_discardLeadingBytes;
    int64_t m_written = 0;
};

#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

class ZipBinaryStreamWriter;

// Deflates into one gzip member (zlib, window bits 31) written to a ZipBinaryStreamWriter: a 10-byte header,
// the raw deflate data, and a trailer of CRC-32 and length. The store drops the header and reads the CRC from
// the trailer.
class ZDeflateStream
{
public:
    explicit ZDeflateStream(ZipBinaryStreamWriter &out, int level = 6);
    ~ZDeflateStream();
    ZDeflateStream(const ZDeflateStream &) = delete;
    ZDeflateStream &operator=(const ZDeflateStream &) = delete;

    // False when zlib failed or the writer refused bytes.
    bool Write(const QByteArray &bytes);
    // Flushes the data and the trailer.
    bool Close();
    uint32_t CRC() const { return m_crc; }

private:
    bool pump(int flush);

    struct State;
    std::unique_ptr<State> m_state;
    ZipBinaryStreamWriter &m_out;
    QByteArray m_buffer;
    uint32_t m_crc = 0;
    bool m_ok = true;
    bool m_closed = false;
};

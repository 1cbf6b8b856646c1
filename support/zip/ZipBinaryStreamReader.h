#pragma once

#include <QByteArray>

#include <cstdint>

namespace platform {
class BinaryStream;
}

// One region of the archive stream with fixed bytes before and after it, read as one bounded input. Extraction
// frames an entry's raw deflate data with a gzip header and trailer this way so that the inflater checks the
// CRC-32 and the length.
class ZipBinaryStreamReader
{
public:
    // The stream stands at the region's first byte; it is not moved here.
    ZipBinaryStreamReader(platform::BinaryStream &stream, int64_t length, const QByteArray &prefix,
                          const QByteArray &suffix);

    QByteArray Read(int64_t count);
    int64_t Remaining() const { return m_leftToRead; }
    bool AtEOF() const { return Remaining() == 0; }
    // 0, -39 (read past the end) or -1 (the stream failed).
    int32_t LastError() const { return m_errCode; }
    int32_t ErrorValue() const { return LastError(); }
    bool ReadError() const { return false; }

private:
    QByteArray fetch(int64_t count);

    platform::BinaryStream &m_stream;
    QByteArray m_prefix;
    int64_t m_streamLen;
    QByteArray m_suffix;
    int64_t m_leftToRead;
    int32_t m_errCode = 0;
};

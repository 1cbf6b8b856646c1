#pragma once

#include <QByteArray>

#include <cstdint>
#include <memory>

class ZipBinaryStreamReader;

// Inflates a gzip member read from a ZipBinaryStreamReader. zlib checks the trailer, so a wrong CRC-32 or
// length fails as damaged data.
class ZStream
{
public:
    explicit ZStream(ZipBinaryStreamReader &reader);
    ~ZStream();
    ZStream(const ZStream &) = delete;
    ZStream &operator=(const ZStream &) = delete;

    // Up to count inflated bytes; empty at the end or after an error.
    QByteArray Read(int64_t count);
    bool Finished() const { return m_finished; }
    // 0; -1 when the input ended before the member did; -3 for damaged data (CRC and length included); else
    // zlib's code.
    int32_t ErrorValue() const { return m_error; }

private:
    struct State;
    std::unique_ptr<State> m_state;
    ZipBinaryStreamReader &m_reader;
    QByteArray m_input;
    bool m_finished = false;
    int32_t m_error = 0;
};

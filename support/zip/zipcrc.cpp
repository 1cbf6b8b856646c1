/*
 * Computes CRC-32 through zlib; the QByteArray overload passes its buffer to the pointer one.
 */
#include "zipcrc.h"

#include <zlib.h>

#include <algorithm>

namespace zipcrc {

uint32_t Crc32(const char *data, qsizetype length, uint32_t running)
{
    uLong crc = running;
    while (length > 0) {
        // uInt may be narrower than qsizetype, so 3 GiB goes in three calls of 1 GiB.
        const auto n = static_cast<uInt>(std::min<qsizetype>(length, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(data), n);
        data += n;
        length -= n;
    }
    return static_cast<uint32_t>(crc);
}

uint32_t Crc32(const QByteArray &bytes, uint32_t running)
{
    return Crc32(bytes.constData(), bytes.size(), running);
}

} // namespace zipcrc

#pragma once

#include <QByteArray>

#include <cstdint>

namespace zipcrc {

// The CRC-32 of the zip standard, continued from a running value (0 to start).
uint32_t Crc32(const QByteArray &bytes, uint32_t running = 0);
uint32_t Crc32(const char *data, qsizetype length, uint32_t running = 0);

} // namespace zipcrc

#pragma once

#include <QByteArray>
#include <QtEndian>

#include <cstdint>

// Little-endian field access on header blocks; reads outside the block give 0, writes outside it do nothing.
namespace zipbytes {

inline uint16_t le16(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 2 <= b.size() ? qFromLittleEndian<uint16_t>(b.constData() + at) : 0;
}
inline uint32_t le32(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromLittleEndian<uint32_t>(b.constData() + at) : 0;
}
inline void put16(QByteArray &b, qsizetype at, uint16_t v)
{
    if (at >= 0 && at + 2 <= b.size())
        qToLittleEndian(v, b.data() + at);
}
inline void put32(QByteArray &b, qsizetype at, uint32_t v)
{
    if (at >= 0 && at + 4 <= b.size())
        qToLittleEndian(v, b.data() + at);
}
inline QByteArray bytes32(uint32_t v)
{
    QByteArray b(4, '\0');
    put32(b, 0, v);
    return b;
}

} // namespace zipbytes

/*
 * Builds the checksum text for a URL in two steps that share no state. HashURL runs StrToNum twice
 * over the same bytes with different start values and multipliers, then picks bits from both
 * results into one 32-bit number. CheckHash puts a check digit, computed from the decimal digits,
 * in front of it.
 */
#include "URLHashing.h"

#include <cmath>

namespace URLHashing {

quint32 StrToNum(const QByteArray &bytes, double start, double multiplier)
{
    constexpr double kTwo32 = 4294967296.0;
    double value = start;
    for (const char c : bytes) {
        value *= multiplier;
        if (value >= kTwo32)
            value -= kTwo32 * std::floor(value / kTwo32);
        value += static_cast<unsigned char>(c);
    }
    // The last byte may carry the value past 2^32 - 1: keep the low 32 bits, as the reduction would.
    value = std::floor(value);
    if (value >= kTwo32)
        value -= kTwo32 * std::floor(value / kTwo32);
    return static_cast<quint32>(value);
}

quint32 HashURL(const QString &url)
{
    const QByteArray bytes = url.toUtf8();
    quint32 c1 = StrToNum(bytes, 0x1505, 0x21);
    const quint32 c2 = StrToNum(bytes, 0, 0x1003F);
    c1 >>= 2;
    c1 = ((c1 >> 4) & 0x3FFFFC0u) | (c1 & 0x3Fu);
    c1 = ((c1 >> 4) & 0x3FFC00u) | (c1 & 0x3FFu);
    c1 = ((c1 >> 4) & 0x3C000u) | (c1 & 0x3FFFu);
    const quint32 t1 = ((((c1 & 0x3C0u) << 4) | (c1 & 0x3Cu)) << 2) | (c2 & 0xF0Fu);
    const quint32 t2 = ((((c1 & 0xFFFFC000u) << 4) | (c1 & 0x3C00u)) << 10) | (c2 & 0xF0F0000u);
    return t1 | t2;
}

QString CheckHash(quint32 hash)
{
    const QString digits = QString::number(hash);
    int sum = 0;
    int count = 0;
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        int d = digits.at(i).digitValue();
        if (count % 2 == 1) {
            d *= 2;
            d = d / 10 + d % 10;
        }
        sum += d;
        ++count;
    }
    int check = sum % 10;
    if (check != 0) {
        check = 10 - check;
        // With an odd number of digits the check digit falls in a doubled place, so it is halved
        // to suit. For hash 5 the sum is 5 and check is 5, which becomes 14 and then 7, giving
        // "775".
        if (count % 2 == 1) {
            if (check % 2 == 1)
                check += 9;
            check >>= 1;
        }
    }
    return QStringLiteral("7") + QString::number(check) + digits;
}

} // namespace URLHashing

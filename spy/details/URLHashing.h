#pragma once

#include <QByteArray>
#include <QString>

// The checksum ("ch" field) that the toolbar PageRank service expects beside the URL it is asked about.
namespace URLHashing {

// A multiplicative hash of the bytes, reduced modulo 2^32 after each multiplication and before the byte
// is added. Exact in doubles: every intermediate stays below 2^53.
quint32 StrToNum(const QByteArray &bytes, double start, double multiplier);
// The two hashes of the URL's UTF-8 bytes folded together.
quint32 HashURL(const QString &url);
// "7", a check digit, then the hash in decimal.
QString CheckHash(quint32 hash);

} // namespace URLHashing

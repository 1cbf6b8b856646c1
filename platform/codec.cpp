/*
 * Converts between bytes and their Base64 and percent-encoded text forms, and computes MD5 and
 * CRC-32 sums. The work is done on bytes: most QString overloads convert to UTF-8 first, while
 * Base64 text is narrowed to Latin-1. The functions share no state, and malformed input is skipped
 * or kept rather than reported.
 */
#include "codec.h"

#include <QCryptographicHash>

#include <zlib.h>

namespace platform {

QString EncodeBase64(const QByteArray &bytes, int lineLength)
{
    const QByteArray flat = bytes.toBase64();
    if (lineLength <= 0 || flat.size() <= lineLength)
        return QString::fromLatin1(flat);
    QByteArray lines;
    // Room for the text and its line breaks: 136 characters at 76 per line reserve 136 + 1 + 1 =
    // 138, of which 137 are used, since no break follows the last line.
    lines.reserve(flat.size() + flat.size() / lineLength + 1);
    for (qsizetype at = 0; at < flat.size(); at += lineLength) {
        if (at > 0)
            lines += '\n';
        lines.append(flat.constData() + at, qMin<qsizetype>(lineLength, flat.size() - at));
    }
    return QString::fromLatin1(lines);
}

QByteArray DecodeBase64(const QByteArray &text)
{
    QByteArray clean;
    clean.reserve(text.size());
    for (const char c : text) {
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != '\v')
            clean += c;
    }
    // Lenient decoding skips characters outside the alphabet and accepts missing padding.
    const bool urlAlphabet = clean.contains('-') || clean.contains('_');
    // A single '-' or '_' selects the URL alphabet for the whole text.
    return QByteArray::fromBase64(clean, urlAlphabet ? QByteArray::Base64UrlEncoding : QByteArray::Base64Encoding);
}

QByteArray DecodeBase64(const QString &text)
{
    return DecodeBase64(text.toLatin1());
}

QByteArray MD5(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray MD5(const QString &text)
{
    return MD5(text.toUtf8());
}

// Passing the result for one block as crc with the next block continues the same checksum.
quint32 CRC32(const QByteArray &bytes, quint32 crc)
{
    uLong value = crc;
    const auto *data = reinterpret_cast<const Bytef *>(bytes.constData());
    qsizetype left = bytes.size();
    // zlib takes a uInt length; feed large buffers in chunks.
    while (left > 0) {
        const uInt chunk = left > qsizetype(1) << 30 ? uInt(1) << 30 : uInt(left);
        value = crc32(value, data, chunk);
        data += chunk;
        left -= chunk;
    }
    return quint32(value);
}

QString EncodeURLComponent(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toPercentEncoding());
}

QString EncodeURLComponent(const QString &text)
{
    return EncodeURLComponent(text.toUtf8());
}

QByteArray DecodeURLComponentBytes(const QString &text)
{
    // Own loop: QByteArray::fromPercentEncoding turns "%zz" into a byte instead of keeping it.
    const QByteArray in = text.toUtf8();
    const auto hex = [](char c) {
        return (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    };
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        // An escape needs both hex digits inside the text: "%41" gives 4 * 16 + 1 = 65, 'A', while
        // "%4" at the end and "%zz" stay as written. A '+' is not turned into a space.
        if (in[i] == '%' && i + 2 < in.size() && hex(in[i + 1]) >= 0 && hex(in[i + 2]) >= 0) {
            out += char(hex(in[i + 1]) * 16 + hex(in[i + 2]));
            i += 2;
        } else {
            out += in[i];
        }
    }
    return out;
}

QString DecodeURLComponent(const QString &text)
{
    // UTF-8 is read only after all escapes are bytes, because one character may span several:
    // "%C3%A9" is a single 'é'.
    return QString::fromUtf8(DecodeURLComponentBytes(text));
}

} // namespace platform

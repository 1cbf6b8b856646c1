#pragma once

#include <QByteArray>
#include <QString>

// Byte codecs and hashes of the framework.
namespace platform {

// Standard alphabet with "=" padding, broken into lines of lineLength characters joined by LF (no
// line end after the last line); lineLength 0 gives one line.
QString EncodeBase64(const QByteArray &bytes, int lineLength = 76);
// Skips line breaks and other whitespace anywhere; tolerates missing padding and the URL alphabet.
QByteArray DecodeBase64(const QString &text);
QByteArray DecodeBase64(const QByteArray &text);

// The raw 16 bytes of the digest; the QString form hashes the text's UTF-8 bytes.
QByteArray MD5(const QByteArray &bytes);
QByteArray MD5(const QString &text);
// zlib's CRC-32; pass the previous result as crc to continue over several blocks.
quint32 CRC32(const QByteArray &bytes, quint32 crc = 0);

// Percent-encodes every byte of the text's UTF-8 form except A-Z a-z 0-9 - . _ ~ (space is "%20").
QString EncodeURLComponent(const QString &text);
QString EncodeURLComponent(const QByteArray &bytes);
// Decodes %XX sequences (a "%" not followed by two hex digits stays as it is); "+" stays "+".
// The text form reads the bytes as UTF-8.
QString DecodeURLComponent(const QString &text);
QByteArray DecodeURLComponentBytes(const QString &text);

} // namespace platform

#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// A text encoding by IANA name ("windows-1252", "ISO-8859-1", "Shift_JIS", "UTF-8", "UTF-16",
// "x-mac-roman" / "macintosh", ...), converting over iconv. Decoding never fails: bytes the encoding
// cannot read become U+FFFD. Encoding never loses a character: one the encoding cannot hold becomes
// the numeric character reference "&#NNNN;" (decimal code point). Safe to use from any thread.
class TextEncoding
{
public:
    TextEncoding() = default; // invalid
    explicit TextEncoding(const QString &name);

    static TextEncoding UTF8() { return TextEncoding(QStringLiteral("UTF-8")); }
    // The encoding of text that names none: UTF-8 on this platform.
    static TextEncoding SystemDefault() { return UTF8(); }

    // Whether the name is one the converter knows.
    bool IsValid() const { return !m_iconvName.isEmpty(); }
    QString Name() const { return m_name; }          // as given
    QByteArray IconvName() const { return m_iconvName; }
    bool IsUTF8() const;

    // Whether every byte reads as a character of this encoding (no invalid or cut-off sequence).
    bool IsValidData(const QByteArray &bytes) const;
    // An invalid encoding decodes and encodes as UTF-8.
    QString Decode(const QByteArray &bytes) const;
    QByteArray Encode(const QString &text) const;

    // Same converter name: "latin1" equals "ISO-8859-1" only where the converter says so.
    bool operator==(const TextEncoding &other) const { return m_iconvName == other.m_iconvName; }

    static bool IsValidUTF8(const QByteArray &bytes);
    // The encoding a byte-order mark at the start names ("UTF-8", "UTF-16BE", "UTF-16LE",
    // "UTF-32BE", "UTF-32LE"), or "" without one; bomLength gets the mark's length in bytes.
    static QString DetectBOM(const QByteArray &bytes, int *bomLength = nullptr);

private:
    QString m_name;
    QByteArray m_iconvName; // empty when unknown
};

} // namespace platform

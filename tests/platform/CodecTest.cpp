/*
 * Pins the text encodings and checksums to fixed, known results: Base64, MD5, CRC-32 and
 * percent-encoding of URL components. Base64 and URL components are checked in both directions, so
 * a row fails when either the encoder or the decoder drifts. Decoding is held to looser rules than
 * encoding: it takes foreign line breaks, missing padding and stray percent signs that the encoder
 * does not produce in these cases.
 */
#include <platform/codec.h>

#include <gtest/gtest.h>

#include <QStringList>

using namespace platform;

TEST(Codec, Base64BreaksLinesAt76AndDecodesAnyLineBreaks)
{
    const QByteArray hundred(100, 'x');
    // A 76-character line holds 57 bytes, as 19 groups of 3 bytes become 4 characters each. The
    // other 43 bytes need 15 groups, the last one padded, hence 60 characters.
    const QString encoded = EncodeBase64(hundred);
    const QStringList lines = encoded.split(u'\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0].size(), 76);
    EXPECT_EQ(lines[1].size(), 60);
    EXPECT_FALSE(encoded.endsWith(u'\n'));
    EXPECT_EQ(DecodeBase64(encoded), hundred);
    // Exactly one full line gets no separator at all.
    EXPECT_FALSE(EncodeBase64(QByteArray(57, 'y')).contains(u'\n'));
    EXPECT_EQ(EncodeBase64(QByteArray(58, 'y')).count(u'\n'), 1);
    // A line length of 0 turns wrapping off: 200 bytes give 268 characters on one line.
    EXPECT_EQ(EncodeBase64(QByteArray(200, 'z'), 0).count(u'\n'), 0);
    EXPECT_EQ(EncodeBase64(QByteArray()), "");

    QString mixed = encoded;
    mixed.replace(u'\n', QStringLiteral("\r\n  \t"));
    EXPECT_EQ(DecodeBase64(mixed), hundred);
    mixed = encoded;
    mixed.replace(u'\n', u'\r');
    EXPECT_EQ(DecodeBase64(mixed), hundred);
}

TEST(Codec, Base64KnownVectorsPaddingAndBinary)
{
    struct Row
    {
        QByteArray bytes;
        const char *text;
    };
    // The explicit length 3 keeps the leading zero byte, where a plain C string would end.
    const Row rows[] = {
        {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
        {QByteArray("\x00\xff\xfe", 3), "AP/+"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(EncodeBase64(r.bytes), QString::fromLatin1(r.text));
        EXPECT_EQ(DecodeBase64(QString::fromLatin1(r.text)), r.bytes);
    }
    EXPECT_EQ(DecodeBase64(QStringLiteral("Zm8")), "fo");       // padding missing
    EXPECT_EQ(DecodeBase64(QStringLiteral("AP_-")), QByteArray("\x00\xff\xfe", 3)); // URL alphabet
    EXPECT_EQ(DecodeBase64(QByteArray("Zm9v\nYmFy")), "foobar");
}

TEST(Codec, MD5AndCRC32KnownVectors)
{
    EXPECT_EQ(MD5(QByteArray()).toHex(), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(MD5(QByteArray("abc")).toHex(), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(MD5(QByteArray("abc")).size(), 16);
    EXPECT_EQ(MD5(QStringLiteral("ü")).toHex(), MD5(QByteArray("\xc3\xbc")).toHex()); // UTF-8 bytes
    EXPECT_EQ(CRC32(QByteArray()), 0u);
    EXPECT_EQ(CRC32(QByteArray("123456789")), 0xCBF43926u);
    EXPECT_EQ(CRC32(QByteArray("The quick brown fox jumps over the lazy dog")), 0x414FA339u);
    // The second argument is the checksum of the bytes before, so "1234" followed by "56789" must
    // equal "123456789" done in one go.
    EXPECT_EQ(CRC32(QByteArray("56789"), CRC32(QByteArray("1234"))), 0xCBF43926u); // continued
}

TEST(Codec, URLComponentsRoundTrip)
{
    struct Row
    {
        QString text;
        const char *encoded;
    };
    const Row rows[] = {
        {"abcXYZ019-._~", "abcXYZ019-._~"},
        {"a b&c=d/e?f#g+h", "a%20b%26c%3Dd%2Fe%3Ff%23g%2Bh"},
        {"Grüße", "Gr%C3%BC%C3%9Fe"},
        {"", ""},
        {"100%", "100%25"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.encoded);
        EXPECT_EQ(EncodeURLComponent(r.text), QString::fromLatin1(r.encoded));
        EXPECT_EQ(DecodeURLComponent(QString::fromLatin1(r.encoded)), r.text);
    }
    // A plus sign is not a space here, matching the encoder, which writes a space as %20.
    EXPECT_EQ(DecodeURLComponent("a+b"), "a+b");
    EXPECT_EQ(DecodeURLComponent("100%"), "100%");       // stray % stays
    EXPECT_EQ(DecodeURLComponent("%zz%4"), "%zz%4");
    // A lone E9 byte is not valid UTF-8, so only the byte variant can return it unchanged.
    EXPECT_EQ(DecodeURLComponentBytes("%E9t%E9"), QByteArray("\xe9t\xe9")); // Latin-1 bytes kept raw
    EXPECT_EQ(EncodeURLComponent(QByteArray("\xe9")), "%E9");
}

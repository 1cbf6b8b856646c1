/*
 * Checks conversion between bytes and QString for encodings chosen by name. A TextEncoding is
 * built from a name, and its two directions are held to different fallbacks: Encode writes what
 * the charset lacks as a decimal reference, while Decode puts U+FFFD where the bytes make no
 * character. IsValidData reports the damage that Decode would cover up. The table-driven tests
 * open a SCOPED_TRACE for each row, so a failure names the row it came from.
 */
#include <platform/TextEncoding.h>

#include <gtest/gtest.h>

using namespace platform;

TEST(TextEncoding, NamesResolveOrAreRefused)
{
    // A name is accepted in any letter case, by an alias, and with blanks around it, as the last
    // entry has.
    for (const char *name : {"UTF-8", "utf-8", "windows-1252", "ISO-8859-1", "Shift_JIS", "x-sjis", "UTF-16",
                             "x-mac-roman", "macintosh", "EUC-JP", "ISO-2022-JP", "us-ascii", " windows-1250 "}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(TextEncoding(QString::fromLatin1(name)).IsValid());
    }
    // Converter suffixes from an outside charset name must not reach iconv.
    for (const char *name : {"", "no-such-charset", "UTF-8//IGNORE", "latin1//TRANSLIT", "../../etc"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(TextEncoding(QString::fromLatin1(name)).IsValid());
    }
    // Equality goes by the charset and not by the spelling: these are two aliases in different
    // case.
    EXPECT_TRUE(TextEncoding("x-mac-roman") == TextEncoding("MACINTOSH"));
    EXPECT_TRUE(TextEncoding("utf-8").IsUTF8());
    EXPECT_TRUE(TextEncoding::SystemDefault().IsValid());
}

TEST(TextEncoding, RoundTripsAndDecodesKnownBytes)
{
    struct Row
    {
        const char *encoding;
        QByteArray bytes;
        QString text;
    };
    // Each row must survive both directions, so its bytes have to be exactly what Encode writes.
    // In the UTF-16BE row, D83D DE00 is a surrogate pair for one character; its length is given
    // because the leading zero byte would end a C string.
    const Row rows[] = {
        {"windows-1252", "caf\xe9 \x93quoted\x94 \x80", QStringLiteral("café “quoted” €")},
        {"ISO-8859-1", "caf\xe9", QStringLiteral("café")},
        {"x-mac-roman", "caf\x8e", QStringLiteral("café")},
        {"Shift_JIS", "\x93\xfa\x96\x7b", QStringLiteral("日本")},
        {"UTF-8", "\xe6\x97\xa5", QStringLiteral("日")},
        {"UTF-16BE", QByteArray("\x00\x41\xd8\x3d\xde\x00", 6), QStringLiteral("A😀")},
        {"windows-1251", "\xcf\xf0\xe8", QStringLiteral("При")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.encoding);
        const TextEncoding enc(QString::fromLatin1(r.encoding));
        EXPECT_EQ(enc.Decode(r.bytes), r.text);
        EXPECT_EQ(enc.Encode(r.text), r.bytes);
        EXPECT_TRUE(enc.IsValidData(r.bytes));
    }
}

TEST(TextEncoding, UnencodableCharactersBecomeNumericReferences)
{
    // The number is the code point in decimal: 日 is U+65E5, which is 26085.
    EXPECT_EQ(TextEncoding("windows-1252").Encode(QStringLiteral("a日b")), QByteArray("a&#26085;b"));
    // The euro sign is in windows-1252 but not in ISO-8859-1. The emoji takes two QChars yet must
    // give one reference, 128512 (U+1F600), not one for each surrogate.
    EXPECT_EQ(TextEncoding("ISO-8859-1").Encode(QStringLiteral("€😀")), QByteArray("&#8364;&#128512;"));
    EXPECT_EQ(TextEncoding("us-ascii").Encode(QStringLiteral("é😀x")), QByteArray("&#233;&#128512;x"));
    EXPECT_EQ(TextEncoding("Shift_JIS").Encode(QStringLiteral("日é")), QByteArray("\x93\xfa&#233;"));
    // A lone surrogate is no character at all.
    QString lone = QStringLiteral("a");
    lone += QChar(0xD800);
    // 65533 is U+FFFD, so the lone surrogate is replaced first and then written as a reference.
    EXPECT_EQ(TextEncoding("windows-1252").Encode(lone), QByteArray("a&#65533;"));
    // A stateful encoding shifts back to ASCII before the reference.
    const TextEncoding jis("ISO-2022-JP");
    const QByteArray mixed = jis.Encode(QStringLiteral("日é"));
    EXPECT_TRUE(mixed.endsWith("&#233;"));
    // Without the shift back, the ASCII bytes of the reference would be read as two-byte
    // characters and this text would not come back.
    EXPECT_EQ(jis.Decode(mixed), QStringLiteral("日&#233;"));
}

TEST(TextEncoding, InvalidBytesDecodeToReplacementCharacters)
{
    const QChar bad(0xFFFD);
    // The literal is in two parts because "\xffb" would be taken as a single hex escape.
    EXPECT_EQ(TextEncoding("UTF-8").Decode("a\xff" "b"), QString("a") + bad + "b");
    EXPECT_EQ(TextEncoding("Shift_JIS").Decode("a\x81"), QString("a") + bad); // cut off at the end
    EXPECT_EQ(TextEncoding("us-ascii").Decode("x\xe9y"), QString("x") + bad + "y");
    EXPECT_EQ(TextEncoding("windows-1252").Decode(QByteArray()), QString());
    EXPECT_EQ(TextEncoding("windows-1252").Decode("a\x81"), QString("a") + bad); // no character at 0x81
    EXPECT_FALSE(TextEncoding("windows-1252").IsValidData("a\x81"));
    // A zero byte is an ordinary character here; the explicit lengths keep it from ending the text
    // at "a".
    EXPECT_EQ(TextEncoding("windows-1252").Decode(QByteArray("a\0b", 3)), QStringView(u"a\0b", 3).toString());
    EXPECT_TRUE(TextEncoding("windows-1252").IsValidData(QByteArray("a\0b", 3)));
    EXPECT_FALSE(TextEncoding("us-ascii").IsValidData("caf\xe9"));
    EXPECT_FALSE(TextEncoding("Shift_JIS").IsValidData("\x93"));
    // A default-constructed encoding has no charset, so even plain ASCII is not valid in it.
    EXPECT_FALSE(TextEncoding().IsValidData("abc"));
}

TEST(TextEncoding, Utf8ValidityAndByteOrderMarks)
{
    struct Row
    {
        QByteArray bytes;
        bool valid;
    };
    const Row rows[] = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xc3", false},             // cut off
        {"\xc0\xaf", false},         // overlong
        {"\xe0\x80\xaf", false},     // overlong, three bytes
        {"\xed\xa0\x80", false},     // surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\x80", false},
        {"a\xffz", false},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.bytes.toHex().toStdString());
        EXPECT_EQ(TextEncoding::IsValidUTF8(r.bytes), r.valid);
    }
    int length = -1;
    EXPECT_EQ(TextEncoding::DetectBOM("\xef\xbb\xbf<html>", &length), "UTF-8");
    EXPECT_EQ(length, 3);
    // These bytes also begin with the UTF-16LE mark FF FE, so the four-byte mark has to be tried
    // before the two-byte one.
    EXPECT_EQ(TextEncoding::DetectBOM(QByteArray("\xff\xfe\x00\x00", 4), &length), "UTF-32LE");
    EXPECT_EQ(length, 4);
    EXPECT_EQ(TextEncoding::DetectBOM("\xff\xfe<\x00", &length), "UTF-16LE");
    EXPECT_EQ(TextEncoding::DetectBOM("\xfe\xff", &length), "UTF-16BE");
    EXPECT_EQ(TextEncoding::DetectBOM("<html>", &length), "");
    // With no mark the length is set to 0 and not left at its old value, so a caller can skip that
    // many bytes either way.
    EXPECT_EQ(length, 0);
}

/*
 * Checks that an extra field is scanned correctly for Unix times and for Mac type, creator and
 * name, and that its raw bytes come back unchanged. Blocks are spelled out with bytes() or built
 * by MacBlock, so building and reading are tested separately and together. A lookup that finds
 * nothing leaves its output arguments alone, which the tests show by filling them beforehand.
 */
#include <support/zip/ZipExtraField.h>

#include <QList>

#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray b;
    for (int v : values)
        b.append(static_cast<char>(v));
    return b;
}

// Tag and size are little-endian: 55 58 is tag 0x5855 and 08 00 a size of 8, followed by the
// access time 16 and the modification time 32.
const QByteArray kUnix = bytes({0x55, 0x58, 0x08, 0x00, 0x10, 0, 0, 0, 0x20, 0, 0, 0});

} // namespace

TEST(ZipExtraField, EmptyField)
{
    ZipExtraField f;
    QByteArray t, c, n;
    int32_t a = 0, m = 0;
    EXPECT_EQ(f.AsData(), QByteArray());
    EXPECT_FALSE(f.GetTypeCreatorName(t, c, n));
    EXPECT_FALSE(f.GetUnixTimes(a, m));
    EXPECT_FALSE(f.IsUnixType1Only());
    EXPECT_FALSE(f.IsLocked());
    f.Lock();
    EXPECT_TRUE(f.IsLocked());
}

TEST(ZipExtraField, UnixTimesOnlyWhenTheWholeField)
{
    struct Row
    {
        QByteArray raw;
        bool unixOnly;
        bool times;
    };
    QByteArray zeroAccess = kUnix;
    // An access time of 0 counts as no times at all, although the block is still recognised as the
    // only one.
    zeroAccess[4] = 0;
    const QList<Row> rows = {
        {kUnix, true, true},
        {kUnix + bytes({0x01, 0x00, 0x01, 0x00, 0x00}), false, false},
        {zeroAccess, true, false},
    };
    for (const Row &row : rows) {
        ZipExtraField f(row.raw);
        int32_t a = -1, m = -1;
        EXPECT_EQ(f.IsUnixType1Only(), row.unixOnly);
        EXPECT_EQ(f.GetUnixTimes(a, m), row.times);
        if (row.times) {
            EXPECT_EQ(a, 16);
            EXPECT_EQ(m, 32);
        } else {
            EXPECT_EQ(a, -1);
        }
        EXPECT_EQ(f.AsData(), row.raw);
    }
}

TEST(ZipExtraField, MacBlocksBuiltAndRead)
{
    const QByteArray shortBlock = ZipExtraField::MacBlock("ABCD", "WXYZ", {});
    // Size 12 is "ZPIT" plus type and creator. With a name the tag changes and a length byte and
    // the name come in between: 4 + 1 + 2 + 4 + 4 = 15, or 0x0F.
    EXPECT_EQ(shortBlock, bytes({0x05, 0x27, 0x0C, 0x00}) + "ZPITABCDWXYZ");
    const QByteArray longBlock = ZipExtraField::MacBlock("ABCD", "WXYZ", "ab");
    EXPECT_EQ(longBlock, bytes({0x05, 0x26, 0x0F, 0x00}) + "ZPIT" + bytes({2}) + "abABCDWXYZ");

    QByteArray t, c, n;
    ASSERT_TRUE(ZipExtraField(longBlock).GetTypeCreatorName(t, c, n));
    EXPECT_EQ(t, "ABCD");
    EXPECT_EQ(c, "WXYZ");
    EXPECT_EQ(n, "ab");

    // A name longer than the one-byte length is cut at 255 bytes.
    const QByteArray longName(300, 'n');
    ASSERT_TRUE(ZipExtraField(ZipExtraField::MacBlock("TEXT", "ttxt", longName)).GetTypeCreatorName(t, c, n));
    EXPECT_EQ(n.size(), 255);
    EXPECT_EQ(t, "TEXT");
    // ... at a character boundary: 254 bytes then a two-byte character that would end at 256.
    const QByteArray split = QByteArray(254, 'n') + QStringLiteral("\u00e9").toUtf8();
    ASSERT_TRUE(ZipExtraField(ZipExtraField::MacBlock("TEXT", "ttxt", split)).GetTypeCreatorName(t, c, n));
    EXPECT_EQ(n, QByteArray(254, 'n'));
}

TEST(ZipExtraField, ScanEdges)
{
    const QByteArray other = bytes({0x01, 0x00, 0x02, 0x00, 'x', 'y'});
    const QByteArray first = ZipExtraField::MacBlock("AAAA", "BBBB", {});
    const QByteArray later = ZipExtraField::MacBlock("CCCC", "DDDD", "z");
    // Both blocks are just one byte short: the 0x2605 form needs 4 + 1 + 8 = 13 even with an empty
    // name, the 0x2705 form 4 + 8 = 12.
    QByteArray longSize12 = bytes({0x05, 0x26, 0x0C, 0x00}) + "ZPIT" + QByteArray(8, 'q');
    QByteArray shortSize11 = bytes({0x05, 0x27, 0x0B, 0x00}) + "ZPIT" + QByteArray(7, 'q');
    // A long block whose name length points past its own data.
    QByteArray lyingName = bytes({0x05, 0x26, 0x0D, 0x00}) + "ZPIT" + bytes({200}) + QByteArray(12, 'q');
    // The Mac block placed after this one is sound, yet must not be found, because the scan ends
    // at a size of 0.
    const QByteArray zeroSize = bytes({0x09, 0x00, 0x00, 0x00});

    struct Row
    {
        const char *what;
        QByteArray raw;
        bool found;
        QByteArray type;
    };
    const QList<Row> rows = {
        {"other block first", other + first, true, "AAAA"},
        {"later block wins", first + later, true, "CCCC"},
        {"0x2605 with size 12", longSize12, false, {}},
        {"0x2705 with size 11", shortSize11, false, {}},
        {"name past the block", lyingName, false, {}},
        {"zero size stops the scan", zeroSize + first, false, {}},
        {"block past the end", first.left(10), false, {}},
    };
    for (const Row &row : rows) {
        ZipExtraField f(row.raw);
        QByteArray t = "keep", c, n;
        EXPECT_EQ(f.GetTypeCreatorName(t, c, n), row.found) << row.what;
        EXPECT_EQ(t, row.found ? row.type : QByteArray("keep")) << row.what;
        EXPECT_EQ(f.AsData(), row.raw) << row.what;
    }
}

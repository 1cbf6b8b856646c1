// The favicon chooser: entries of every depth decoded from memory, and the choice among them.
#include "IconTestSupport.h"

#include <local/icons/IconSet.h>

#include <gtest/gtest.h>

using namespace icontest;
using local::IconSet;

namespace {

// Each pixel holds its column number modulo the number of colours, and the table runs evenly from
// black to full green. At 4 bits, column 4 therefore reads as green 4 * 255 / 15 = 68.
Bitmap paletted(int width, int bits)
{
    Bitmap b;
    b.width = b.height = width;
    b.bits = bits;
    for (int i = 0; i < (1 << bits); ++i)
        b.table.push_back(quint32(i * 255 / ((1 << bits) - 1)) << 8); // green ramp
    b.pixel = [bits](int x, int) { return quint32(x % (1 << bits)); };
    return b;
}

// Opaque pixels of a single colour; a height left at -1 makes the bitmap square.
Bitmap trueColour(int width, int height = -1)
{
    Bitmap b;
    b.width = width;
    b.height = height < 0 ? width : height;
    b.bits = 32;
    b.pixel = [](int, int) { return 0xFF102030u; };
    return b;
}

} // namespace

TEST(IconSet, EntriesOfEveryDepthWithTheirRowPadding)
{
    Bitmap one = paletted(10, 1); // rows of 2 bytes + 2 padding, mask rows likewise
    // Column 9 lies in the second byte of a mask row, and row 0 is stored last, so this one pixel
    // checks both bit order and row order.
    one.transparent = [](int x, int y) { return x == 9 && y == 0; };
    Bitmap four = paletted(5, 4); // rows of 3 bytes + 1
    Bitmap eight = paletted(16, 8);
    Bitmap sixteen;
    sixteen.width = sixteen.height = 4;
    sixteen.bits = 16;
    // Sixteen bits hold five for each colour with red on top; the full value 31 has to widen to
    // 255, not to 248.
    sixteen.pixel = [](int, int) { return quint32(31 << 10); }; // pure red
    Bitmap twentyFour;
    twentyFour.width = twentyFour.height = 3; // rows of 9 bytes + 3
    twentyFour.bits = 24;
    twentyFour.pixel = [](int x, int) { return x == 2 ? 0x0000FFu : 0x00FF00u; };

    // The second number is the colour count byte, which cannot hold 256; the 8-bit entry therefore
    // says 0 and still has to yield 256 colours.
    IconSet set(ico({{10, 2, one.bytes()}, {5, 16, four.bytes()}, {16, 0, eight.bytes()}, {4, 0, sixteen.bytes()},
                     {3, 0, twentyFour.bytes()}}));
    EXPECT_FALSE(set.Error);
    ASSERT_EQ(set.Icons.size(), 5);
    const auto &e1 = set.Icons[0];
    EXPECT_EQ(e1->Width(), 10);
    EXPECT_EQ(rgbAt(e1->BitMap, 1, 3), qRgb(0, 255, 0));
    EXPECT_EQ(rgbAt(e1->BitMap, 0, 3), qRgb(0, 0, 0));
    EXPECT_EQ(maskAt(e1->BitMap, 9, 0), 255);
    EXPECT_EQ(maskAt(e1->BitMap, 8, 0), 0);
    EXPECT_EQ(e1->AlphaDepth, 1);
    // With an odd width the last pixel uses half a byte, the upper half of the third one.
    EXPECT_EQ(rgbAt(set.Icons[1]->BitMap, 4, 4), qRgb(0, 4 * 255 / 15, 0));
    EXPECT_EQ(set.Icons[2]->ColorMap.size(), 256);
    EXPECT_EQ(rgbAt(set.Icons[3]->BitMap, 2, 2), qRgb(255, 0, 0));
    EXPECT_EQ(set.Icons[3]->Depth, 16);
    EXPECT_EQ(rgbAt(set.Icons[4]->BitMap, 2, 1), qRgb(0, 0, 255));
    EXPECT_EQ(rgbAt(set.Icons[4]->BitMap, 0, 1), qRgb(0, 255, 0));
    EXPECT_TRUE(set.Icons[4]->ColorMap.isEmpty());
}

TEST(IconSet, AlphaOrOneBitMask)
{
    // Alpha is 255 throughout, so it carries no information: the depth is 1 and the AND mask
    // decides.
    Bitmap opaque = trueColour(16);
    opaque.transparent = [](int x, int) { return x == 0; };
    Bitmap graded = opaque;
    // A single pixel with alpha 254 is enough to make the alpha channel count. The depth becomes
    // 8, the AND mask copied from the bitmap above loses its effect, and the pixel's mask is 255 -
    // 254 = 1.
    graded.pixel = [](int x, int y) { return x == 5 && y == 5 ? 0xFE102030u : 0xFF102030u; };
    Bitmap clear = trueColour(16);
    // Alpha 0 everywhere is taken at its word, and the picture is fully transparent.
    clear.pixel = [](int, int) { return 0x00102030u; };
    IconSet set(ico({{16, 0, opaque.bytes()}, {16, 0, graded.bytes()}, {16, 0, clear.bytes()}}));
    ASSERT_EQ(set.Icons.size(), 3);
    EXPECT_EQ(set.Icons[0]->AlphaDepth, 1);
    EXPECT_EQ(maskAt(set.Icons[0]->BitMap, 0, 4), 255);
    EXPECT_EQ(set.Icons[1]->AlphaDepth, 8);
    EXPECT_EQ(maskAt(set.Icons[1]->BitMap, 0, 4), 0) << "the 1-bit mask is ignored";
    EXPECT_EQ(maskAt(set.Icons[1]->BitMap, 5, 5), 1);
    EXPECT_EQ(maskAt(set.Icons[2]->BitMap, 7, 7), 255);
}

TEST(IconSet, FaviconChoice)
{
    const Bitmap four = paletted(16, 4), eight = paletted(16, 8), full = trueColour(16);
    {
        IconSet set(ico({{16, 16, four.bytes()}, {16, 0, eight.bytes()}, {16, 0, full.bytes()}}));
        // Among entries of the right size the deepest wins, here the last; comparing pointers
        // shows that the element itself is handed out and not a copy.
        EXPECT_EQ(set.Favicon().get(), set.Icons[2]->BitMap.get());
    }
    {
        IconSet set(ico({{16, 0, full.bytes()}, {16, 0, full.bytes()}}));
        EXPECT_EQ(set.Favicon().get(), set.Icons[0]->BitMap.get()) << "equal depths keep the first";
    }
    {
        Bitmap big = trueColour(32);
        // The left half is transparent and the 48-pixel entry is opaque, so the mask of the result
        // tells which of the two was scaled down.
        big.transparent = [](int x, int) { return x < 16; };
        IconSet set(ico({{32, 0, big.bytes()}, {48, 0, trueColour(48).bytes()}}));
        const auto chosen = set.Favicon();
        ASSERT_EQ(chosen->Width(), 16);
        EXPECT_NE(chosen.get(), set.Icons[0]->BitMap.get());
        EXPECT_EQ(rgbAt(chosen, 12, 8), qRgb(0x10, 0x20, 0x30));
        // Limits and not exact values, because scaling may blend neighbouring pixels.
        EXPECT_GT(maskAt(chosen, 2, 8), 200);
        EXPECT_LT(maskAt(chosen, 13, 8), 50);
        EXPECT_EQ(maskAt(set.Icons[0]->BitMap, 3, 3), 255) << "the element keeps its mask";
        EXPECT_EQ(maskAt(set.Icons[0]->BitMap, 20, 3), 0);
    }
    // A file of type 2, an icns header without elements and no data at all: none yields an icon,
    // yet the caller still gets a blank 16-pixel picture and no null.
    for (const QByteArray &nothing : {ico({{16, 0, full.bytes()}}, 2), QByteArray("icns\0\0\0\x08", 8), QByteArray()}) {
        IconSet set(nothing);
        EXPECT_TRUE(set.Icons.isEmpty());
        const auto blank = set.Favicon();
        ASSERT_TRUE(blank);
        EXPECT_EQ(blank->Width(), 16);
    }
    // A directory that counts more entries than the data holds is damaged; the entries read stay.
    QByteArray counted = ico({{16, 0, full.bytes()}});
    // Byte 4 is the low byte of the entry count, which goes from 1 to 9.
    counted[4] = 9;
    IconSet set(counted);
    EXPECT_TRUE(set.Error);
    EXPECT_EQ(set.Icons.size(), 1);
    // Only a 16 x 16 element is handed out as it is: a first element of 16 x 40 is scaled.
    Bitmap tall = trueColour(16, 40);
    IconSet tallFirst(ico({{16, 0, tall.bytes()}, {32, 0, trueColour(32).bytes()}}));
    const auto fitted = tallFirst.Favicon();
    ASSERT_TRUE(fitted);
    EXPECT_EQ(fitted->Width(), 16);
    EXPECT_EQ(fitted->Height(), 16);
    EXPECT_NE(fitted.get(), tallFirst.Icons[0]->BitMap.get());
    // The square entry wins although it has 4 bits against 32, since depth is compared just among
    // elements of the right size.
    IconSet squareLater(ico({{16, 0, tall.bytes()}, {16, 0, paletted(16, 4).bytes()}}));
    EXPECT_EQ(squareLater.Favicon().get(), squareLater.Icons[1]->BitMap.get());
}

TEST(IconSet, PngEntriesAreDecoded)
{
    // Mask 255 means transparent, so the first three columns become alpha 0 in the PNG and must
    // come back as 255.
    auto p = picture(24, 24, [](int, int) { return qRgb(5, 6, 7); }, [](int x, int) { return x < 3 ? 255 : 0; });
    IconSet set(ico({{24, 0, local::PNGFromPicture(*p)}}));
    ASSERT_EQ(set.Icons.size(), 1);
    EXPECT_EQ(set.Icons[0]->AlphaDepth, 8);
    EXPECT_EQ(rgbAt(set.Icons[0]->BitMap, 10, 10), qRgb(5, 6, 7));
    EXPECT_EQ(maskAt(set.Icons[0]->BitMap, 1, 10), 255);
}

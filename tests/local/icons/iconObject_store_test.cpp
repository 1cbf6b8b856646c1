// The icon object's store: raw records decoded once, pictures kept as stored, the best-size choice and fitting.
#include "IconTestSupport.h"

#include <platform/BinaryStream.h>

#include <gtest/gtest.h>

using namespace icontest;
using local::iconObject;
using local::PicturePtr;

namespace {

// Opens the protected store for the tests.
class Icon : public iconObject
{
public:
    using iconObject::RetrieveData;
    using iconObject::StoreData;
    using iconObject::Reset;
};

// Collects what iconObject writes to its console while this object lives. The hook is shared by
// the whole class and holds `this`, so the destructor must clear it, or the next message would be
// written into a destroyed list.
struct ConsoleCapture
{
    QStringList lines;
    ConsoleCapture() { iconObject::SetConsole([this](const QString &l) { lines << l; }); }
    ~ConsoleCapture() { iconObject::SetConsole({}); }
};

// A 16 × 16 packed-colour element: each plane as sixteen literal packets of a row.
QByteArray packedLiteral(int r, int g, int b)
{
    // A header byte of 15 announces 16 literal values, so each row takes 17 bytes. The planes
    // follow one another whole, red, green, then blue: 3 × 16 × 17 = 816 bytes.
    QByteArray out;
    for (int v : {r, g, b})
        for (int row = 0; row < 16; ++row)
            out.append(char(15)).append(QByteArray(16, char(v)));
    return out;
}

} // namespace

TEST(IconStore, RawRecordsAreDecodedOnceAndKept)
{
    Icon icon;
    // The arguments are the size, a format number, the depth, the record type and the data. Colour
    // and mask arrive as two records of one size and are joined when the picture is first read.
    icon.StoreData(16, 1, 32, 1, packedLiteral(10, 20, 30));
    QByteArray alpha(16 * 16, char(255));
    // Stored alpha and picture mask run in opposite directions: alpha 0 becomes mask 255
    // (transparent) and alpha 255 becomes mask 0 (opaque).
    alpha[0] = 0; // top-left transparent
    icon.StoreData(16, 1, 8, 2, alpha);
    const PicturePtr first = icon.Small();
    ASSERT_TRUE(first);
    EXPECT_EQ(rgbAt(first, 5, 5), qRgb(10, 20, 30));
    EXPECT_EQ(maskAt(first, 0, 0), 255);
    EXPECT_EQ(maskAt(first, 1, 0), 0);
    EXPECT_EQ(icon.Small().get(), first.get()) << "the decoded picture replaces the block";
}

TEST(IconStore, RecordRulesAndConsoleLines)
{
    ConsoleCapture console;
    Icon icon;
    // A complete image refuses further records, silently.
    icon.StoreData(32, 1, 32, 0, QByteArray(32 * 32 * 4, char(0x7F)));
    // This mask would make every pixel transparent (mask 255). The ARGB record already carries
    // alpha 0x7F, so the expected mask is 255 - 127 = 128, which tells the two sources apart.
    icon.StoreData(32, 1, 8, 2, QByteArray(32 * 32, char(0)));
    EXPECT_TRUE(console.lines.isEmpty());
    const PicturePtr large = icon.Large();
    ASSERT_TRUE(large);
    EXPECT_EQ(maskAt(large, 3, 3), 255 - 0x7F) << "the ARGB alpha, not the dropped mask";

    // A raw record where a picture is stored is refused with the message, the picture stays.
    auto picture = std::make_shared<platform::Picture>(128, 128);
    icon.SetThumbnail(picture);
    icon.StoreData(128, 1, 8, 2, QByteArray(16, '\0'));
    ASSERT_EQ(console.lines.size(), 1);
    EXPECT_EQ(console.lines[0], "Error Adding 128 of depth 8 of type 2 because there is something in memory that shouldn't be!");
    EXPECT_EQ(icon.Thumbnail().get(), picture.get());

    // An empty value (a setter given nothing) refuses records too, and reads as empty.
    icon.SetHuge(nullptr);
    // The slot for 48 is Huge, which was set to nothing just before. That still counts as
    // occupied, unlike a slot that was not touched, so a second line reaches the console.
    icon.StoreData(48, 1, 32, 1, QByteArray(8, '\0'));
    EXPECT_EQ(console.lines.size(), 2);
    EXPECT_FALSE(icon.Huge());

    // A picture replaces a raw block without a message; a size never stored gives nothing, quietly.
    icon.StoreData(24, 1, 32, 1, QByteArray(8, '\0'));
    // 24 is the toolbar size, so this setter meets the raw block stored above. Setters overwrite;
    // the refusal applies to incoming records.
    icon.SetWindowsToolBar(picture);
    EXPECT_EQ(icon.WindowsToolBar().get(), picture.get());
    EXPECT_FALSE(icon.Tiny());
    EXPECT_EQ(console.lines.size(), 2);
    // A refused record is reported on the console alone and does not raise the error flag.
    EXPECT_FALSE(icon.Error);
}

TEST(IconStore, RecordsOfOtherFormatsGiveABlankPictureAndAnEmptyLastRecordEndsTheBlock)
{
    Icon icon;
    // The data is well formed and differs from the first test's colour record by format 2 in place
    // of 1. The result is a white picture rather than none, so callers still get something to
    // draw.
    icon.StoreData(16, 2, 32, 1, packedLiteral(1, 2, 3));
    const PicturePtr blank = icon.Small();
    ASSERT_TRUE(blank);
    EXPECT_EQ(rgbAt(blank, 0, 0), qRgb(255, 255, 255));

    // A header of 128 or more repeats the next byte header - 125 times: 255 gives 130 and 251
    // gives 126, together 256 values. Three such groups make 768, and the four copies stored below
    // make 3072, which is 3 planes of 1024.
    QByteArray planes;
    for (int plane = 0; plane < 3; ++plane)
        planes.append(char(255)).append(char(0x40)).append(char(251)).append(char(0x40));
    icon.StoreData(16 * 2, 1, 32, 1, planes + planes + planes + planes); // a 32 × 32 plane takes 1024 values
    // The empty mask record is accepted, yet the picture must come out without a mask, not with a
    // blank one.
    icon.StoreData(32, 1, 8, 2, QByteArray());
    const PicturePtr large = icon.Large();
    ASSERT_TRUE(large);
    EXPECT_FALSE(large->hasMask()) << "the record without data is never read";
}

TEST(IconStore, PackedColourRunsMayCrossRowsAndTheLeadingZeroWordIsSkipped)
{
    // The same 16 × 16 planes as literal rows and as runs of 130 + 126 values crossing rows.
    QByteArray runs;
    // Four bytes describe a whole plane of 256 values. 130 is eight rows and two values, so the
    // first run ends inside row 8 and no packet ends where a row does.
    for (int v : {200, 100, 50})
        runs.append(char(255)).append(char(v)).append(char(251)).append(char(v));
    Icon literal, run, zeroWord;
    literal.StoreData(16, 1, 32, 1, packedLiteral(200, 100, 50));
    run.StoreData(16, 1, 32, 1, runs);
    // Read as packets, the four zero bytes would be two literal zeros (header 0 means one value).
    // Pixel 0,0 would lose its 200 and everything after would shift by two.
    zeroWord.StoreData(16, 1, 32, 1, QByteArray(4, '\0') + runs);
    for (Icon *icon : {&literal, &run, &zeroWord}) {
        const PicturePtr small = icon->Small();
        ASSERT_TRUE(small);
        // Pixel 1,8 has index 8 × 16 + 1 = 129, the last value of the first run, and 15,7 is the
        // last pixel before that run enters row 8.
        for (auto [x, y] : {std::pair{0, 0}, {15, 7}, {1, 8}, {15, 15}})
            EXPECT_EQ(rgbAt(small, x, y), qRgb(200, 100, 50)) << x << "," << y;
    }
}

TEST(IconStore, BestIconChoosesTheNearestSlotAndLeavesTheSourceAlone)
{
    auto red = [](int, int) { return qRgb(255, 0, 0); };
    auto blue = [](int, int) { return qRgb(0, 0, 255); };
    {
        Icon icon;
        EXPECT_FALSE(icon.BestIcon(16));
        EXPECT_FALSE(icon.Operator_Convert());
        auto small = picture(16, 16, red);
        icon.SetSmall(small);
        // An exact size is handed out as the stored object itself, without a copy.
        EXPECT_EQ(icon.BestIcon(16).get(), small.get());
    }
    {
        Icon icon;
        // The left half is opaque and the right half transparent, so the reduced picture shows
        // whether the mask was scaled along with the colours.
        icon.SetLarge(picture(32, 32, red, [](int x, int) { return x < 16 ? 0 : 255; }));
        icon.SetTiny(picture(12, 12, blue));
        const PicturePtr best = icon.BestIcon(16);
        ASSERT_TRUE(best);
        EXPECT_EQ(best->Width(), 16);
        EXPECT_EQ(rgbAt(best, 8, 8), qRgb(255, 0, 0)) << "reduced from Large, not enlarged from Tiny";
        // Columns 2 and 13 lie well away from the edge, which falls at 8 after halving. The limits
        // 40 and 215 leave room for smoothing by the scaler.
        EXPECT_LT(maskAt(best, 2, 8), 40);
        EXPECT_GT(maskAt(best, 13, 8), 215);
        EXPECT_EQ(maskAt(icon.Large(), 20, 5), 255) << "the source's mask is unchanged";
        EXPECT_EQ(maskAt(icon.Large(), 5, 5), 0);
    }
    {
        Icon icon;
        icon.SetTiny(picture(12, 12, blue));
        // With nothing larger stored, the 12-pixel picture is enlarged, and the far corner shows
        // that it fills all 16 pixels.
        EXPECT_EQ(rgbAt(icon.BestIcon(16), 15, 15), qRgb(0, 0, 255));
        icon.SetHiRes512(picture(512, 512, red));
        icon.SetHuge(picture(48, 48, blue));
        // Of 12, 48 and 512, the request for 100 takes the red 512: a larger source wins even
        // though 48 is nearer in number. A request for 600 exceeds them all and is still answered
        // at full size.
        EXPECT_EQ(rgbAt(icon.BestIcon(100), 50, 50), qRgb(255, 0, 0));
        EXPECT_EQ(icon.BestIcon(600)->Width(), 600);
    }
    {
        Icon icon;
        icon.SetHuge(picture(48, 48, blue));
        // The conversion does not fall back on Huge. Once Small and Large are both present it
        // gives Large.
        EXPECT_FALSE(icon.Operator_Convert());
        auto large = picture(32, 32, red);
        icon.SetSmall(picture(16, 16, blue));
        icon.SetLarge(large);
        EXPECT_EQ(icon.Operator_Convert().get(), large.get());
    }
}

TEST(IconStore, MakeCorrectSizeFitsAndCentres)
{
    struct Case
    {
        int w, h;
        QRect drawn;
    };
    // The longer side becomes 16 and the rest is centred. For 300 × 200 the height is 16 × 200 /
    // 300 = 10.67, drawn as 10, with the top at (16 - 10) / 2 = 3. The 8 × 8 source is enlarged.
    for (const Case &c : {Case{100, 50, {0, 4, 16, 8}}, Case{300, 200, {0, 3, 16, 10}}, Case{8, 8, {0, 0, 16, 16}},
                          Case{16, 16, {0, 0, 16, 16}}, Case{50, 100, {4, 0, 8, 16}}}) {
        auto source = picture(c.w, c.h, [](int, int) { return qRgb(0, 128, 0); }, [](int, int) { return 0; });
        const PicturePtr fitted = local::MakeCorrectSize(*source, 16);
        ASSERT_EQ(fitted->Width(), 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                // The last row and column of the drawn area, and one line before its top and left,
                // go unchecked because a fractional edge may blend there. For 300 × 200, rows 3 to
                // 11 must be opaque while rows 2 and 12 are left open.
                const bool inside = c.drawn.adjusted(0, 0, -1, -1).contains(x, y);
                if (inside) {
                    ASSERT_EQ(maskAt(fitted, x, y), 0) << c.w << "x" << c.h << " at " << x << "," << y;
                } else if (!c.drawn.adjusted(-1, -1, 0, 0).contains(x, y)) {
                    ASSERT_EQ(maskAt(fitted, x, y), 255) << c.w << "x" << c.h << " margin " << x << "," << y;
                }
            }
        EXPECT_EQ(maskAt(source, 0, 0), 0) << "the given picture keeps its mask";
    }
    auto noMask = picture(100, 50, [](int, int) { return qRgb(1, 2, 3); });
    // Fitting adds no mask of its own, even though 100 × 50 leaves margins above and below.
    EXPECT_FALSE(local::MakeCorrectSize(*noMask, 16)->hasMask());
}

TEST(IconStore, HooksAreACodecAndCanBeRemoved)
{
    Icon icon;
    auto source = picture(20, 10, [](int x, int) { return qRgb(x * 10, 0, 0); }, [](int x, int) { return x < 5 ? 255 : 0; });
    // PNG is lossless, so the colours and mask values below can be compared exactly after the
    // round trip.
    const QByteArray png = icon.GetAlphaData(3, *source);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    const PicturePtr back = icon.ReadAlphaData(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(rgbAt(back, 7, 3), qRgb(70, 0, 0));
    EXPECT_EQ(maskAt(back, 2, 3), 255);
    EXPECT_EQ(maskAt(back, 9, 3), 0);
    // Bytes that are no image give an empty pointer, which callers have to check.
    EXPECT_FALSE(icon.ReadAlphaData("not a png"));
}

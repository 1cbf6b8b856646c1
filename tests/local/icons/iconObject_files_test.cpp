// Icon files read and written: byte layouts, the outside tools' view of what we write, damaged input.
#include "IconTestSupport.h"

#include <local/icons/IconSet.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace icontest;
using local::iconObject;
using local::PicturePtr;

namespace {

// Gives an empty array for a missing file, so tests check the size before they index into the
// result.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs a tool; its standard output, or a skip when the tool is missing.
QString run(const QString &tool, const QStringList &args, int *exitCode = nullptr)
{
    QProcess process;
    process.start(tool, args);
    // Waits up to 30 seconds, and the exit code is read after that.
    process.waitForFinished(30000);
    if (exitCode)
        *exitCode = process.exitCode();
    // Error output is appended to the normal output, so a warning from the tool also shows up in a
    // compared listing.
    return QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
}

// Searches the PATH. The checks that need an outside tool are left out where it is not installed,
// and the byte checks around them still run.
bool haveTool(const char *name) { return !QStandardPaths::findExecutable(QString::fromLatin1(name)).isEmpty(); }

// Red grows with x and green with y, so swapped axes or rows in the wrong order show up, and the
// left quarter is transparent. At size 16, column 15 has red 15 * 255 / 16 = 239, and columns 0 to
// 3 are masked.
PicturePtr gradient(int size)
{
    return picture(size, size, [size](int x, int y) { return qRgb(x * 255 / size, y * 255 / size, 90); },
                   [size](int x, int) { return x < size / 4 ? 255 : 0; });
}

// Every slot filled.
void fillAll(iconObject &icon)
{
    // Each slot gets a picture of its own side, from 12 to 512; not every format has room for all
    // eight.
    icon.SetTiny(gradient(12));
    icon.SetSmall(gradient(16));
    icon.SetWindowsToolBar(gradient(24));
    icon.SetLarge(gradient(32));
    icon.SetHuge(gradient(48));
    icon.SetThumbnail(gradient(128));
    icon.SetHiRes256(gradient(256));
    icon.SetHiRes512(gradient(512));
}

} // namespace

TEST(IconFiles, TheFaviconIsTheOneEntryLayoutByteForByte)
{
    QTemporaryDir dir;
    // A picture as the site-settings window hands it: fitted into 16, then saved as the Small slot.
    auto chosen = picture(32, 16, [](int x, int y) { return qRgb(x * 8, y * 16, 200); },
                          [](int x, int) { return x % 2 ? 128 : 127; });
    iconObject icon;
    // 32 × 16 shrinks to 16 × 8, centred with four transparent rows above and below.
    icon.SetSmall(local::MakeCorrectSize(*chosen, 16));
    icon.FileFormat = iconObject::kICO;
    icon.SaveAsIcon(dir.filePath("favicon.ico"), 2);
    ASSERT_FALSE(icon.Error) << icon.ErrorMessage.toStdString();
    const QByteArray f = readAll(dir.filePath("favicon.ico"));
    ASSERT_EQ(f.size(), 1150);
    // The expected first 62 bytes are put together field by field: 6 of file header, 16 of
    // directory entry and 40 of bitmap header.
    QByteArray head;
    for (int v : {0, 1, 1})
        le16(head, v);
    head.append(char(16)).append(char(16)).append('\0').append('\0');
    le16(head, 1);
    le16(head, 32);
    // The entry's size is 40 + 1024 + 64, and its data begins at 22, right behind the directory.
    le32(head, 1128);
    le32(head, 22);
    // The bitmap height is 32, twice the real one, because it counts the mask rows as well.
    for (int v : {40, 16, 32})
        le32(head, v);
    le16(head, 1);
    le16(head, 32);
    le32(head, 0);
    // Pixels and mask together, 1024 + 64, without the header.
    le32(head, 1088);
    for (int i = 0; i < 4; ++i)
        le32(head, 0);
    // Compared as hex text, so that a failure prints readable bytes.
    EXPECT_EQ(f.left(62).toHex(), head.toHex());
    // Bottom row first, blue green red alpha; the fitted picture is 16 × 8 at y 4, so row 15 is margin.
    const PicturePtr small = icon.Small();
    // This comes to 62 + 7 * 64 + 12 = 522. The expected colours are taken from the fitted picture
    // in the slot, since scaling has changed those of the source.
    const int at = 62 + (15 - 8) * 64 + 3 * 4; // row y = 8, x = 3
    EXPECT_EQ(uchar(f[at]), qBlue(small->image().pixel(3, 8)));
    EXPECT_EQ(uchar(f[at + 2]), qRed(small->image().pixel(3, 8)));
    // Alpha is the reverse of the mask: grey 0 is opaque and is written as 255.
    EXPECT_EQ(uchar(f[at + 3]), 255 - maskAt(small, 3, 8));
    EXPECT_EQ(uchar(f[62 + 3]), 0) << "the bottom margin row is transparent";
    // AND mask: 2 bytes and 2 zero bytes a row; the margins are set bits.
    const QByteArray andMask = f.mid(1086, 64);
    EXPECT_EQ(andMask.left(4).toHex(), QByteArray("ffff0000"));
    EXPECT_EQ(uchar(andMask[2]), 0);
    EXPECT_EQ(uchar(andMask[3]), 0);

    if (haveTool("icotool")) {
        const QString listing = run("icotool", {"-l", dir.filePath("favicon.ico")});
        EXPECT_EQ(listing.trimmed(), "--icon --index=1 --width=16 --height=16 --bit-depth=32 --palette-size=0");
    }
}

// Pins down the rounding: the AND bit is set from grey 128 upwards, while the alpha byte keeps the
// exact value. Column 0 is the one at 128, and it is the highest bit of the first mask byte.
TEST(IconFiles, MaskThresholdOfTheAndMask)
{
    QTemporaryDir dir;
    iconObject icon;
    icon.SetSmall(picture(16, 16, [](int, int) { return qRgb(0, 0, 0); }, [](int x, int) { return x == 0 ? 128 : 127; }));
    icon.SaveAsIcon(dir.filePath("t"), 2);
    const QByteArray f = readAll(dir.filePath("t.ico"));
    EXPECT_EQ(uchar(f[62 + 3]), 127) << "grey 128 writes alpha 127";
    EXPECT_EQ(uchar(f[62 + 7]), 128) << "grey 127 writes alpha 128";
    EXPECT_EQ(uchar(f[1086]), 0x80) << "only grey 128 sets its AND bit";
}

TEST(IconFiles, AllSlotsAsIcoAndIcns)
{
    QTemporaryDir dir;
    iconObject icon;
    fillAll(icon);
    icon.SaveAsIcon(dir.filePath("all"), 2);
    const QByteArray ico = readAll(dir.filePath("all.ico"));
    // Six entries for eight filled slots: the 12 and 512 pictures have no place in the .ico file.
    ASSERT_EQ(readLE16(ico, 4), 6);
    // The first data starts behind the directory, at 6 + 6 * 16 = 102.
    EXPECT_EQ(readLE32(ico, 6 + 12), 102u);
    // Each size is 40 + 4 * side * side plus the padded mask rows, for sides 16, 24, 32, 48 and
    // 128. For 48 a mask row of 6 bytes is padded to 8, which gives 40 + 9216 + 384 = 9640.
    const std::vector<quint32> sizes = {1128, 2440, 4264, 9640, 67624};
    for (size_t i = 0; i < sizes.size(); ++i)
        EXPECT_EQ(readLE32(ico, int(6 + 16 * i + 8)), sizes[i]) << i;
    EXPECT_EQ(uchar(ico[6 + 16 * 5]), 0) << "256 written as 0";
    const int pngAt = int(readLE32(ico, 6 + 16 * 5 + 12));
    EXPECT_TRUE(ico.mid(pngAt, 4) == "\x89PNG") << "the 256-pixel entry is PNG";
    // The PNG entry is the last one, so its offset plus its size must reach exactly the end of the
    // file.
    EXPECT_EQ(pngAt + int(readLE32(ico, 6 + 16 * 5 + 8)), ico.size());
    if (haveTool("icotool")) {
        // A separate folder, so that the count of PNG files below sees just what the tool
        // extracted.
        QTemporaryDir out;
        int code = -1;
        run("icotool", {"-x", "-o", out.path(), dir.filePath("all.ico")}, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(QDir(out.path()).entryList({"*.png"}).size(), 6);
    }

    icon.SaveAsIcon(dir.filePath("all"), 1);
    const QByteArray icns = readAll(dir.filePath("all.icns"));
    // The total in the header includes the header's own 8 bytes.
    EXPECT_EQ(readBE32(icns, 4), quint32(icns.size()));
    QStringList types;
    std::map<QString, quint32> lengths;
    // Walks the elements by their lengths, which include the 8 bytes of type and length.
    for (int at = 8; at + 8 <= icns.size();) {
        const QString type = QString::fromLatin1(icns.mid(at, 4));
        const quint32 length = readBE32(icns, at + 4);
        types << type;
        lengths[type] = length;
        // A length of 0 would keep the loop on the same spot for ever, so the test must stop here.
        ASSERT_GT(length, 8u);
        at += int(length);
    }
    // Largest first, with each mask right after its colours. The 12 and 24 pictures have no
    // element in this format.
    EXPECT_EQ(types.join(' '), "ic09 ic08 it32 t8mk ih32 h8mk il32 l8mk is32 s8mk");
    // A mask takes 8 + side * side bytes. The colours take 8 + 3 * side * (side + 1), one extra
    // byte for each row of each channel, so 16 gives 824; it32 has four bytes more.
    const std::map<QString, quint32> expected = {{"it32", 49548}, {"t8mk", 16392}, {"ih32", 7064}, {"h8mk", 2312},
                                                 {"il32", 3176},  {"l8mk", 1032},  {"is32", 824},  {"s8mk", 264}};
    for (const auto &[type, length] : expected)
        EXPECT_EQ(lengths[type], length) << type.toStdString();
    if (haveTool("icns2png")) {
        int code = -1;
        const QString listing = run("icns2png", {"-l", dir.filePath("all.icns")}, &code);
        EXPECT_EQ(code, 0) << listing.toStdString();
        EXPECT_TRUE(listing.contains("is32")) << listing.toStdString();
    }

    // Format 3 holds just two elements, the 512 picture and the 128 one.
    icon.SaveAsIcon(dir.filePath("three.icns"), 3);
    const QByteArray three = readAll(dir.filePath("three.icns"));
    EXPECT_EQ(three.mid(8, 4), "ic09");
    // The first element starts at 8 and its length stands at 12, so the second begins at 8 plus
    // that length.
    EXPECT_EQ(three.mid(8 + int(readBE32(three, 12)), 4), "ic07");
    // Header and both lengths add up to the file size, so nothing follows the second element.
    EXPECT_EQ(8 + readBE32(three, 12) + readBE32(three, 8 + readBE32(three, 12) + 4), quint32(three.size()));
}

TEST(IconFiles, WhatWeWriteReadsBack)
{
    QTemporaryDir dir;
    iconObject written;
    fillAll(written);
    for (int format : {1, 2}) {
        written.SaveAsIcon(dir.filePath("round"), format);
        iconObject read(dir.filePath(format == 1 ? "round.icns" : "round.ico"));
        ASSERT_FALSE(read.Error) << read.ErrorMessage.toStdString();
        EXPECT_EQ(read.FileFormat, format);
        // The sizes that both formats can hold; 24 is missing from the .icns file and 512 from the
        // .ico file.
        for (int size : {16, 32, 48, 128, 256}) {
            const PicturePtr back = read.BestIcon(size);
            ASSERT_TRUE(back) << size;
            ASSERT_EQ(back->Width(), size);
            const PicturePtr original = written.BestIcon(size);
            // The first point lies in the transparent quarter and the other two in the opaque
            // part, at the right and the bottom edge. Colour is compared at the transparent point
            // too, so it has to survive under the mask.
            for (auto [x, y] : {std::pair{0, 0}, {size - 1, size / 2}, {size / 3, size - 1}}) {
                EXPECT_EQ(rgbAt(back, x, y), rgbAt(original, x, y)) << format << " " << size;
                EXPECT_EQ(maskAt(back, x, y), maskAt(original, x, y)) << format << " " << size;
            }
        }
        // This saves the object that was read and not the one first written, so the format can
        // come just from the file.
        read.SaveAsIcon(dir.filePath("again"), 0);
        EXPECT_TRUE(QFile::exists(dir.filePath(format == 1 ? "again.icns" : "again.ico"))) << "format 0 keeps the format read";
    }
}

// An ending is added unless the name already has the right one in any case; the ending of another
// format is kept and extended, as with icon.ico.icns. Format 3 leaves the name alone.
TEST(IconFiles, NamesFollowTheFormat)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *given;
        int format;
        const char *written;
    };
    for (const Case &c : {Case{"icon", 1, "icon.icns"}, Case{"icon.ICNS", 1, "icon.ICNS"}, Case{"icon.ico", 1, "icon.ico.icns"},
                          Case{"fav", 2, "fav.ico"}, Case{"fav.ICO", 2, "fav.ICO"}, Case{"plain", 3, "plain"}}) {
        iconObject icon;
        icon.SetSmall(gradient(16));
        icon.SaveAsIcon(dir.filePath(c.given), c.format);
        EXPECT_TRUE(QFile::exists(dir.filePath(c.written))) << c.given << " " << c.format;
        // Removed after each case, so that a later case cannot find an earlier file; the check for
        // an empty folder below relies on it too.
        QFile::remove(dir.filePath(c.written));
    }
    iconObject none;
    // Format 0 means the format read before, and this object has read nothing, so there is none to
    // fall back on.
    none.SaveAsIcon(dir.filePath("x"), 0);
    EXPECT_TRUE(none.Error);
    EXPECT_EQ(none.ErrorMessage, "Cannot save a file in an unknown format");
    EXPECT_TRUE(QDir(dir.path()).isEmpty());

    iconObject empty;
    empty.SaveAsIcon(dir.filePath("e"), 1);
    // Saving without pictures is no error: it gives a bare header, 8 bytes for .icns and 6 for
    // .ico with a count of 0.
    EXPECT_EQ(readAll(dir.filePath("e.icns")).size(), 8);
    empty.SaveAsIcon(dir.filePath("e"), 2);
    EXPECT_EQ(readAll(dir.filePath("e.ico")).size(), 6);
    empty.SaveAsIcon(dir.filePath("no/such/folder/e"), 2);
    EXPECT_TRUE(empty.Error);
    // The message names the path with its ending already added.
    EXPECT_EQ(empty.ErrorMessage, "Could not write " + dir.filePath("no/such/folder/e.ico") + ": the folder does not exist");

    // Without a codec, no empty complete-image element or 256 entry is written.
    iconObject bare;
    // GetAlphaData is the hook that encodes a complete picture; without it the 256 and 512
    // pictures cannot be written.
    bare.GetAlphaData = nullptr;
    fillAll(bare);
    bare.SaveAsIcon(dir.filePath("bare"), 1);
    EXPECT_EQ(readAll(dir.filePath("bare.icns")).mid(8, 4), "it32");
    bare.SaveAsIcon(dir.filePath("bare"), 2);
    // One entry fewer than the six of a full icon, the 256 one.
    EXPECT_EQ(readLE16(readAll(dir.filePath("bare.ico")), 4), 5);
}

TEST(IconFiles, ReadingIcoEntries)
{
    // 16 × 16 at 4 bits with 16 colours; pixels index their column, the left half transparent.
    Bitmap four;
    four.bits = 4;
    // Red rises with the index and blue falls: index 3 gives red 48 and blue 207, which the check
    // at column 3 expects.
    for (int i = 0; i < 16; ++i)
        four.table.push_back(quint32(i * 16) << 16 | quint32(255 - i * 16));
    four.pixel = [](int x, int) { return quint32(x); };
    four.transparent = [](int x, int) { return x < 8; };
    // 128 × 128 at 8 bits.
    Bitmap eight;
    eight.width = eight.height = 128;
    eight.bits = 8;
    for (int i = 0; i < 256; ++i)
        eight.table.push_back(quint32(i));
    // The index is the sum of the coordinates and the colour is that much blue, so point (10, 20)
    // reads as blue 30. The width of 128 also exceeds what a signed byte can hold.
    eight.pixel = [](int x, int y) { return quint32((x + y) % 256); };
    eight.transparent = [](int, int y) { return y == 0; };
    // 32 bits with alpha: its AND mask is never read, so it is left out.
    Bitmap alpha;
    alpha.width = alpha.height = 32;
    // Alpha is eight times the column: column 4 has 32, which becomes a mask of 255 - 32 = 223.
    alpha.pixel = [](int x, int) { return quint32(x * 8) << 24 | 0x00112233u; };
    alpha.withMask = false;
    // 1 bit: white where set.
    Bitmap one;
    one.width = one.height = 48;
    one.bits = 1;
    one.table = {0x000000, 0xFFFFFF};
    one.pixel = [](int x, int) { return quint32(x % 2); };

    iconObject icon;
    icon.OpenAsIcon({}, ico({{16, 16, four.bytes()}, {128, 0, eight.bytes()}, {32, 0, alpha.bytes()}, {48, 2, one.bytes()}}));
    ASSERT_FALSE(icon.Error) << icon.ErrorMessage.toStdString();
    EXPECT_EQ(icon.FileFormat, 2);
    const PicturePtr small = icon.Small();
    ASSERT_TRUE(small);
    EXPECT_EQ(rgbAt(small, 3, 9), qRgb(48, 0, 255 - 48));
    EXPECT_EQ(maskAt(small, 3, 9), 255);
    EXPECT_EQ(maskAt(small, 12, 9), 0);
    const PicturePtr thumb = icon.Thumbnail();
    ASSERT_TRUE(thumb);
    EXPECT_EQ(rgbAt(thumb, 10, 20), qRgb(0, 0, 30));
    EXPECT_EQ(maskAt(thumb, 5, 0), 255);
    EXPECT_EQ(maskAt(thumb, 5, 1), 0);
    const PicturePtr large = icon.Large();
    EXPECT_EQ(rgbAt(large, 4, 4), qRgb(0x11, 0x22, 0x33));
    EXPECT_EQ(maskAt(large, 4, 4), 255 - 32);
    const PicturePtr huge = icon.Huge();
    EXPECT_EQ(rgbAt(huge, 1, 0), qRgb(255, 255, 255));

    // A count of 0, an unknown kind of entry and a width without a slot leave the store empty.
    Bitmap wide;
    wide.width = wide.height = 64;
    iconObject other;
    // The second entry starts with neither the 40 of a bitmap header nor a PNG signature; it is
    // passed over without an error, as is the 64-pixel one that fits no slot.
    other.OpenAsIcon({}, ico({{64, 0, wide.bytes()}, {16, 0, QByteArray("\x28\x00\x00\x01", 4) + QByteArray(60, '\0')}}));
    EXPECT_FALSE(other.Error);
    EXPECT_FALSE(other.BestIcon(16));
    // Opened again on the same object: an empty directory is valid, and the format is still
    // recorded.
    other.OpenAsIcon({}, ico({}));
    EXPECT_FALSE(other.Error);
    EXPECT_EQ(other.FileFormat, 2);
}

TEST(IconFiles, FixturesMadeByIcotool)
{
    if (!haveTool("icotool"))
        GTEST_SKIP() << "icotool (icoutils) missing";
    QTemporaryDir dir;
    QImage art(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            art.setPixel(x, y, x < 4 ? qRgba(0, 0, 0, 0) : qRgba(200, 40, 40, 255));
    art.save(dir.filePath("a16.png"));
    // Plain scaling in Qt picks existing pixels and does not blend, so the colours stay exact for
    // the checks below.
    art.scaled(32, 32).save(dir.filePath("a32.png"));
    art.scaled(256, 256).save(dir.filePath("a256.png"));
    for (int bits : {1, 4, 8, 32}) {
        const QString out = dir.filePath(QStringLiteral("b%1.ico").arg(bits));
        int code = -1;
        // The 256 picture is handed over with -r to be stored as PNG, so it keeps its colours and
        // mask at each of the tried depths.
        run("icotool", {"-c", QStringLiteral("--bit-depth=%1").arg(bits), "-o", out, dir.filePath("a16.png"), dir.filePath("a32.png"),
                        "-r", dir.filePath("a256.png")}, &code);
        ASSERT_EQ(code, 0);
        iconObject icon(out);
        ASSERT_FALSE(icon.Error) << bits << icon.ErrorMessage.toStdString();
        for (const PicturePtr &p : {icon.Small(), icon.Large(), icon.HiRes256()}) {
            ASSERT_TRUE(p) << bits;
            const int s = p->Width();
            EXPECT_EQ(maskAt(p, s - 1, s / 2), 0) << bits << " " << s;
            // A 1-bit entry is read as its colour bits alone (white where set), with no mask.
            if (bits == 1 && s != 256)
                continue;
            EXPECT_EQ(maskAt(p, 0, s / 2), 255) << bits << " " << s;
            EXPECT_EQ(rgbAt(p, s - 1, 0), qRgb(200, 40, 40)) << bits << " " << s;
        }
    }
}

// Each case breaks one thing in the same small file. Both readers have to survive it: iconObject
// reports the error and drops what it held, while IconSet still hands out a favicon.
TEST(IconFiles, DamagedFilesGiveTheErrorAndNoCrash)
{
    Bitmap good;
    good.bits = 4;
    good.table.assign(16, 0x808080);
    good.pixel = [](int x, int) { return quint32(x % 16); };
    const QByteArray file = ico({{16, 16, good.bytes()}});
    // Takes the array by value, so the good file stays intact for the next case.
    auto withLE32 = [](QByteArray b, int at, qint64 v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((v >> (8 * i)) & 0xFF);
        return b;
    };
    Bitmap noColours = good;
    noColours.table.clear();
    struct Case
    {
        const char *what;
        QByteArray bytes;
    };
    // Offsets into the file: the single directory entry starts at 6, with the size at +8 and the
    // data offset at +12. The bitmap header starts at 22, with the width at +4 and the doubled
    // height at +8. Byte 5 is the high byte of the entry count.
    const std::vector<Case> cases = {
        {"truncated", file.left(file.size() - 10)},
        {"directory cut", file.left(12)},
        {"offset past the end", withLE32(file, 6 + 12, 1 << 30)},
        {"size past the end", withLE32(file, 6 + 8, 0x7FFFFFFF)},
        {"huge width", withLE32(file, 22 + 4, 100000)},
        {"huge height", withLE32(file, 22 + 8, 0x7FFFFFF0)},
        {"negative width", withLE32(file, 22 + 4, -16)},
        {"4 bits with no colours", ico({{16, 0, noColours.bytes()}})},
        {"over 4 MB", ico({{16, 16, good.bytes() + QByteArray(4 * 1024 * 1024, '\0')}})},
        {"header without a count", file.left(4)},
        {"header cut inside the count", file.left(5)},
        {"directory cut at its first record", file.left(6)},
        {"count of 0x8000 over one record", [&] { QByteArray b = file; b[5] = char(0x80); return b; }()},
        {"PNG entry over the side cap", ico({{16, 0, local::PNGFromPicture(*picture(16, 3000, [](int, int) { return qRgb(1, 2, 3); }))}})},
    };
    for (const Case &c : cases) {
        iconObject icon;
        // A picture is put in first, to show that a failed open clears the slot and does not leave
        // the old picture behind.
        icon.SetSmall(picture(16, 16, [](int, int) { return qRgb(1, 1, 1); }));
        icon.OpenAsIcon({}, c.bytes);
        EXPECT_TRUE(icon.Error) << c.what;
        EXPECT_EQ(icon.ErrorMessage, "Don't understand the format of this file.") << c.what;
        EXPECT_FALSE(icon.Small()) << c.what;

        local::IconSet set(c.bytes);
        // A 4-bit entry without a colour table is the one case where IconSet may go on without an
        // error.
        EXPECT_TRUE(set.Error || std::string(c.what) == "4 bits with no colours") << c.what;
        ASSERT_TRUE(set.Favicon()) << c.what;
    }
    // Read from a file, an .ico over 4 MB is refused before it is read whole, with the same error.
    QTemporaryDir dir;
    QFile big(dir.filePath("big.ico"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(ico({{16, 16, good.bytes() + QByteArray(4 * 1024 * 1024, '\0')}}));
    big.close();
    iconObject fromFile(big.fileName());
    EXPECT_TRUE(fromFile.Error);
    EXPECT_EQ(fromFile.ErrorMessage, "Don't understand the format of this file.");
    EXPECT_EQ(fromFile.FileFormat, 0);

    iconObject cursor;
    // Type 2 in the file header marks a cursor; it is refused even though the entry itself is
    // sound.
    cursor.OpenAsIcon({}, ico({{16, 16, good.bytes()}}, 2));
    EXPECT_EQ(cursor.ErrorMessage, "Don't understand the format of this file.");
    EXPECT_EQ(cursor.FileFormat, 0);
    iconObject missing(QStringLiteral("/no/such/file.ico"));
    // A file that cannot be opened has its own message, different from the one for unreadable
    // contents.
    EXPECT_EQ(missing.ErrorMessage, "Unable to open the file");
}

TEST(IconFiles, ReadingIcnsElements)
{
    QByteArray small;
    // Each channel is stored as runs: a control byte from 128 up repeats the next byte control -
    // 125 times. So 255 gives 130 and 251 gives 126, together the 256 pixels of a 16 × 16 picture.
    for (int v : {9, 8, 7})
        small.append(char(255)).append(char(v)).append(char(251)).append(char(v));
    const QByteArray mask(256, char(255));
    struct Case
    {
        const char *what;
        QByteArray bytes;
        bool hasSmall;
    };
    const QByteArray elements = icnsElement("is32", small) + icnsElement("s8mk", mask);
    // None of these counts as an error. Reading stops at an element of length 8 or at the stated
    // total, and what was read up to there is kept. The last case cuts into the mask, and the
    // colours before it still give a picture.
    const std::vector<Case> cases = {
        {"capital magic", QByteArray("ICNS") + icns(elements).mid(4), true},
        {"first element of length 8", icns(QByteArray("is32\0\0\0\x08", 8) + elements), false},
        {"unknown types only", icns(icnsElement("TOC ", QByteArray(8, '\0'))), false},
        {"total shorter than the file", icns(elements, 8), false},
        {"total longer than the file", icns(elements, 1 << 20), true},
        {"element past the end", icns(elements.left(elements.size() - 5)), true},
    };
    for (const Case &c : cases) {
        iconObject icon;
        icon.OpenAsIcon({}, c.bytes);
        EXPECT_FALSE(icon.Error) << c.what;
        EXPECT_EQ(icon.FileFormat, 1) << c.what;
        const PicturePtr p = icon.Small();
        EXPECT_EQ(bool(p), c.hasSmall) << c.what;
        if (p) {
            // The last pixel proves that the runs of all three channels were unpacked to their
            // full length.
            EXPECT_EQ(rgbAt(p, 15, 15), qRgb(9, 8, 7)) << c.what;
        }
    }
}

TEST(IconFiles, AnEntryFillsASlotOnlyWhenBothSidesFitIt)
{
    Bitmap square;
    square.pixel = [](int, int) { return 0xFF0000FFu; }; // blue
    Bitmap tall = square;
    // The directory made by ico() still says 16 × 16 for this one; just the bitmap header tells
    // the real height.
    tall.height = 40;
    tall.pixel = [](int, int) { return 0xFFFF0000u; }; // red
    const auto png = [](int w, int h) { return local::PNGFromPicture(*picture(w, h, [](int, int) { return qRgb(0, 255, 0); })); };
    struct Case
    {
        const char *what;
        QByteArray bytes;
        int smallSide; // 0: no Small picture
        int toolBarSide;
    };
    const std::vector<Case> cases = {
        {"16 x 40 bitmap alone", ico({{16, 0, tall.bytes()}}), 0, 0},
        {"16 x 40 bitmap after a 16 x 16 one", ico({{16, 0, square.bytes()}, {16, 0, tall.bytes()}}), 16, 0},
        {"16 x 40 PNG", ico({{16, 0, png(16, 40)}}), 0, 0},
        {"24 x 16 PNG", ico({{24, 0, png(24, 16)}}), 0, 0},
        {"24 x 24 PNG", ico({{24, 0, png(24, 24)}}), 0, 24},
    };
    for (const Case &c : cases) {
        iconObject icon;
        icon.OpenAsIcon({}, c.bytes);
        EXPECT_FALSE(icon.Error) << c.what;
        // A missing picture counts as 0 × 0, which lets one comparison cover both outcomes.
        const auto sides = [](const PicturePtr &p) { return p ? std::pair{p->Width(), p->Height()} : std::pair{0, 0}; };
        const PicturePtr small = icon.Small();
        EXPECT_EQ(sides(small), std::pair(c.smallSide, c.smallSide)) << c.what;
        const PicturePtr bar = icon.WindowsToolBar();
        EXPECT_EQ(sides(bar), std::pair(c.toolBarSide, c.toolBarSide)) << c.what;
        if (small) {
            // Blue is the square entry; red would mean that the tall one behind it had replaced
            // it.
            EXPECT_EQ(rgbAt(icon.BestIcon(16), 8, 8), qRgb(0, 0, 255)) << c.what;
        } else if (!bar) {
            EXPECT_FALSE(icon.BestIcon(16)) << c.what;
        }
    }

    // An entry count read unsigned: 32,768 records of one bitmap read without error.
    const QByteArray data = square.bytes();
    QByteArray many;
    // Read as a signed 16-bit number, 0x8000 would be -32768 and no entry would be read.
    for (int v : {0, 1, 0x8000})
        le16(many, v);
    for (int i = 0; i < 0x8000; ++i) {
        many.append(char(16)).append(char(16)).append('\0').append('\0');
        le16(many, 1);
        le16(many, 32);
        le32(many, data.size());
        // All records point at the same bitmap, right behind the directory at 524294, which keeps
        // the data well under the 4 MB limit.
        le32(many, 6 + 16 * 0x8000);
    }
    many.append(data);
    iconObject icon;
    icon.OpenAsIcon({}, many);
    EXPECT_FALSE(icon.Error) << icon.ErrorMessage.toStdString();
    ASSERT_TRUE(icon.Small());
    EXPECT_EQ(icon.Small()->Height(), 16);
}

// The type of an element fixes its side: ic04 means 16, ic07 128 and ic08 256. A picture of
// another size is dropped without an error, even when it is off by a single pixel or would fit
// another slot.
TEST(IconFiles, AnIcnsPictureMustHaveTheSizeItsTypeNames)
{
    const auto png = [](int side) {
        return local::PNGFromPicture(*picture(side, side, [](int, int) { return qRgb(0, 255, 0); }));
    };
    struct Case
    {
        const char *what;
        QByteArray element;
        int slot;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"ic04 of 16", icnsElement("ic04", png(16)), 16, true},
        {"ic04 of 64", icnsElement("ic04", png(64)), 16, false},
        {"ic07 of 128", icnsElement("ic07", png(128)), 128, true},
        {"ic07 of 127", icnsElement("ic07", png(127)), 128, false},
        {"ic08 of 512", icnsElement("ic08", png(512)), 256, false},
    };
    for (const Case &c : cases) {
        iconObject icon;
        icon.OpenAsIcon({}, icns(c.element));
        EXPECT_FALSE(icon.Error) << c.what;
        // The file holds one element, so a dropped picture leaves BestIcon nothing else to offer.
        const PicturePtr p = icon.BestIcon(c.slot);
        EXPECT_EQ(bool(p), c.kept) << c.what;
        if (p) {
            EXPECT_EQ(p->Width(), c.slot) << c.what;
            EXPECT_EQ(p->Height(), c.slot) << c.what;
        }
    }
    // The JPEG 2000 form goes through the same hook and the same check.
    iconObject icon;
    // The replaced hook ignores its input and returns a 64-pixel picture, so the test needs no
    // JPEG 2000 codec.
    icon.ReadAlphaData = [](const QByteArray &) { return picture(64, 64, [](int, int) { return qRgb(1, 2, 3); }); };
    // The eight bytes in front are the start of a JPEG 2000 file, and the rest is filler that the
    // hook does not look at. As ic04 stands for 16, the 64-pixel result has to be refused.
    icon.OpenAsIcon({}, icns(icnsElement("ic04", QByteArray("\0\0\0\x0cjP  ", 8) + QByteArray(40, 'x'))));
    EXPECT_FALSE(icon.Small());
}

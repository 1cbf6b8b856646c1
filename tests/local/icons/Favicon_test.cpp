// Picking a favicon and writing favicon.ico, as the site-settings window does.
#include "IconTestSupport.h"

#include <local/icons/Favicon.h>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace icontest;

namespace {

// A file that cannot be opened gives an empty array, which the size checks of the tests then
// report before a byte is indexed.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The alpha byte of pixel (x, y) of the one 16 × 16 entry (rows stored bottom first).
int alphaIn(const QByteArray &ico, int x, int y)
{
    // Pixels start at 62, after 22 directory bytes and a 40-byte header, with 64 bytes a row and
    // alpha as the fourth byte of a pixel. Pixel (8, 4) is at 62 + 11 * 64 + 32 + 3 = 801. Without
    // uchar an alpha of 255 could come out as -1.
    return uchar(ico[62 + (15 - y) * 64 + x * 4 + 3]);
}

} // namespace

TEST(Favicon, PickedPicturesAreFittedIntoTheIcon)
{
    QTemporaryDir dir;
    // 512 × 256 fits into the square as 16 × 8, which leaves rows 0 to 3 and 12 to 15 as
    // transparent margins; the alpha checks sit on both sides of each edge.
    QImage wide(512, 256, QImage::Format_ARGB32);
    wide.fill(qRgba(10, 120, 220, 255));
    wide.save(dir.filePath("wide.png"));
    QImage small(10, 10, QImage::Format_RGB32);
    small.fill(qRgb(200, 0, 0));
    small.save(dir.filePath("small.bmp"));

    const Favicon::Picked picked = Favicon::ReadPickedFile(dir.filePath("wide.png"));
    ASSERT_TRUE(picked.picture);
    EXPECT_EQ(picked.picture->Width(), 512);
    EXPECT_EQ(picked.picture->Height(), 256);
    QString error;
    ASSERT_TRUE(Favicon::CreateFavicon(picked.picture.get(), platform::FolderItem(dir.path()), &error)) << error.toStdString();
    const QByteArray ico = readAll(dir.filePath("favicon.ico"));
    // One 16 × 16 entry: 22 directory bytes, 40 of header, 1024 of pixels and 64 of mask.
    ASSERT_EQ(ico.size(), 1150);
    EXPECT_EQ(alphaIn(ico, 8, 3), 0) << "transparent above the picture";
    EXPECT_EQ(alphaIn(ico, 8, 4), 255);
    EXPECT_EQ(alphaIn(ico, 8, 11), 255);
    EXPECT_EQ(alphaIn(ico, 8, 12), 0) << "and below it";

    const Favicon::Picked bmp = Favicon::ReadPickedFile(dir.filePath("small.bmp"));
    ASSERT_TRUE(bmp.picture);
    ASSERT_TRUE(Favicon::CreateFavicon(bmp.picture.get(), platform::FolderItem(dir.path())));
    const QByteArray enlarged = readAll(dir.filePath("favicon.ico"));
    ASSERT_EQ(enlarged.size(), 1150);
    EXPECT_EQ(alphaIn(enlarged, 0, 0), 255) << "a small picture is enlarged to the whole square";
    // The first stored pixel is the bottom left one, and red is the third of its blue, green, red,
    // alpha bytes.
    EXPECT_EQ(uchar(enlarged[62 + 2]), 200) << "red";
}

TEST(Favicon, IconFilesGoThroughTheIconSet)
{
    QTemporaryDir dir;
    Bitmap big;
    big.width = big.height = 32;
    big.pixel = [](int, int) { return 0xFF0000FFu; }; // blue
    Bitmap exact;
    exact.pixel = [](int, int) { return 0xFF00FF00u; }; // green
    // The capital ending checks that an icon file is recognised whatever the case of its name.
    QFile file(dir.filePath("site.ICO"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The 32-pixel entry comes first, so a green result shows that the exact size wins over the
    // order in the file.
    file.write(ico({{32, 0, big.bytes()}, {16, 0, exact.bytes()}}));
    file.close();
    const Favicon::Picked picked = Favicon::ReadPickedFile(dir.filePath("site.ICO"));
    ASSERT_TRUE(picked.picture);
    EXPECT_EQ(picked.picture->Width(), 16);
    EXPECT_EQ(rgbAt(picked.picture, 3, 3), qRgb(0, 255, 0));

    // A damaged icon keeps the old favicon and says why; a file that is no picture gives nothing.
    QFile damaged(dir.filePath("bad.ico"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    // 200 bytes keep the directory and the header but end inside the pixel rows.
    damaged.write(ico({{16, 0, exact.bytes()}}).left(200));
    damaged.close();
    const Favicon::Picked bad = Favicon::ReadPickedFile(dir.filePath("bad.ico"));
    EXPECT_FALSE(bad.picture);
    EXPECT_EQ(bad.error, "Don't understand the format of this file.");
    QFile text(dir.filePath("notes.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    EXPECT_FALSE(Favicon::ReadPickedFile(dir.filePath("notes.png")).picture);
    EXPECT_FALSE(Favicon::ReadPickedFile(dir.filePath("missing.ico")).picture);
}

TEST(Favicon, WritingIsCheckedAndSkippedWithoutAFavicon)
{
    QTemporaryDir dir;
    // No picture means no favicon is wanted: that counts as success and leaves the folder
    // untouched.
    EXPECT_TRUE(Favicon::CreateFavicon(nullptr, platform::FolderItem(dir.path())));
    EXPECT_FALSE(QFile::exists(dir.filePath("favicon.ico")));
    platform::Picture picture(16, 16);
    QString error;
    // A missing folder is reported and not created.
    EXPECT_FALSE(Favicon::CreateFavicon(&picture, platform::FolderItem(dir.filePath("gone/away")), &error));
    EXPECT_EQ(error, "the folder does not exist");
}

// Storing one entry, the directory writer, the MacBinary header and the item sizes.
#include "zipwritehelpers.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipExtraField.h>
#include <support/zip/ZipFolderItem.h>
#include <support/zip/ZipSeqOutputStream.h>
#include <support/zip/ZipStoreItem.h>
#include <support/zip/zipbytes.h>

#include <platform/RuntimeException.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace zipwrite;
using zipbytes::le16;
using zipbytes::le32;

namespace {

// Members are built in declaration order, so the directory exists before the path and the archive
// that need it, and they are destroyed in reverse, so the archive goes before its directory is
// deleted.
struct NewArchive
{
    QTemporaryDir dir;
    QString path = dir.path() + "/a.zip";
    std::shared_ptr<ZipArchive> zip = std::make_shared<ZipArchive>();
    // EXPECT and not ASSERT, since an ASSERT returns from its function and cannot be used in a
    // constructor; a test therefore runs on even when creating the archive failed.
    NewArchive() { EXPECT_TRUE(zip->Create(path)); }
};

uint32_t be32(const QByteArray &b, int at) { return qFromBigEndian<uint32_t>(b.constData() + at); }

// Only the lengths matter to the callers; name, type and creator are fillers, and the two invalid
// dates stand for no date.
QByteArray mbHeader(uint32_t dataLength, uint32_t rsrcLength)
{
    return ZipArchive::MakeMacBinaryHeader(dataLength, static_cast<int32_t>(rsrcLength), "x", "TEXT", "ttxt",
                                           QDateTime(), QDateTime());
}

} // namespace

TEST(ZipStore, ReadsInChunksAndReportsProgress)
{
    // The MacBinary header takes its 128 bytes out of the first 16384-byte block, so the first
    // read is 16256 and the last one grows by 128, from 7232 to 7360. The data is padded to a
    // multiple of 128: 40000 becomes 40064, and 5 becomes 128, which with the header makes 256.
    struct Case
    {
        int length;
        bool macBinary;
        std::vector<int64_t> reads;
        int64_t total;
    };
    const Case cases[] = {
        {40000, false, {16384, 16384, 7232}, 40000},
        {40000, true, {16256, 16384, 7360}, 128 + 40064},
        {5, true, {5}, 256},
    };
    for (const Case &c : cases) {
        NewArchive a;
        RecordingMonitor monitor;
        a.zip->SetProgressNotifier(&monitor);
        // The source records the size of each read asked of it, which is what shows the chunking;
        // the bytes themselves are all alike.
        RecordingSource source(QByteArray(c.length, 'q'));
        const QByteArray header = mbHeader(c.length, 0);
        const int n = a.zip->AddItemByStreams(&source, c.length, nullptr, 0, c.macBinary ? &header : nullptr,
                                              "f", nullptr, QDateTime::currentDateTime());
        ASSERT_EQ(n, 1) << a.zip->ErrorMessage().toStdString();
        EXPECT_EQ(source.reads, c.reads) << c.length;
        ZipEntry *e = a.zip->Entry(1);
        EXPECT_EQ(e->Size(), c.total);
        ASSERT_GE(monitor.calls.size(), 2u);
        EXPECT_EQ(monitor.calls.front(), (ProgressCall {c.total, 0}));
        EXPECT_EQ(monitor.calls.back(), (ProgressCall {c.total, c.total}));
        // Only the last call may report the full total, so the calls between the first and the
        // last must stay below it. Writing i + 1 on the left avoids subtracting from an unsigned
        // size.
        for (size_t i = 1; i + 1 < monitor.calls.size(); ++i)
            EXPECT_LT(monitor.calls[i].done, c.total);
        // Extraction to memory returns the MacBinary stream as stored, header and padding
        // included, so its size is the total and not the length of the data fork.
        QByteArray data;
        ASSERT_TRUE(e->ExtractToMemory(data)) << e->ErrorMessage().toStdString();
        EXPECT_EQ(data.size(), c.total);
        if (c.macBinary) {
            EXPECT_EQ(data.left(128), header);
        }
    }
}

TEST(ZipStore, Failures)
{
    NewArchive a;
    // This source serves several of the adds below; the check of its opened flag shows that the
    // first two refusals come before the source is touched.
    RecordingSource source("12345");
    EXPECT_EQ(a.zip->AddItemByStreams(&source, 5, nullptr, 0, nullptr, "", nullptr, {}), -50);
    EXPECT_EQ(a.zip->ErrorMessage(), "Name must not be empty");

    // The header declares 6 bytes of data while the call passes 5; such a disagreement is refused.
    const QByteArray wrong = mbHeader(6, 0);
    EXPECT_EQ(a.zip->AddItemByStreams(&source, 5, nullptr, 0, &wrong, "x", nullptr, {}), -2);
    EXPECT_EQ(a.zip->ErrorMessage(), "An unexpected error occured while storing an item");
    EXPECT_FALSE(source.opened);

    // The call announces 5 bytes but the source holds 3, so the failure shows only while reading,
    // after storing has begun.
    RecordingSource shortSource("123", 3);
    EXPECT_EQ(a.zip->AddItemByStreams(&shortSource, 5, nullptr, 0, nullptr, "x", nullptr, {}), -2);
    EXPECT_EQ(a.zip->ErrorMessage(), "Read error, the archived item may be corrupted");

    RecordingSource closed("abc");
    closed.openResult = false;
    EXPECT_EQ(a.zip->AddItemByStreams(&closed, 3, nullptr, 0, nullptr, "x", nullptr, {}), -38);
    EXPECT_EQ(a.zip->ErrorMessage(), "Opening the source data stream failed");

    // An abort is told apart from a failure by its result: 0 where the errors above give negative
    // codes.
    RecordingMonitor monitor;
    monitor.abortAtCall = 1;
    a.zip->SetProgressNotifier(&monitor);
    RecordingSource aborted("abc");
    EXPECT_EQ(a.zip->AddItemByStreams(&aborted, 3, nullptr, 0, nullptr, "x", nullptr, {}), 0);
    EXPECT_EQ(a.zip->ErrorMessage(), "Aborted");
    EXPECT_EQ(monitor.calls.size(), 2u);
    // Without this the aborting monitor would stay attached for the add that follows.
    a.zip->SetProgressNotifier(nullptr);

    // A resource fork can only be stored inside a MacBinary stream, so passing one without a
    // header is treated as a caller's mistake and throws instead of returning a code.
    RecordingSource rsrc("r");
    EXPECT_THROW(a.zip->AddItemByStreams(&source, 5, &rsrc, 1, nullptr, "x", nullptr, {}),
                 platform::RuntimeException);
    // None of the failed adds may leave an entry, neither in memory nor in the directory that
    // Close writes; reopening the file checks the latter.
    EXPECT_EQ(a.zip->EntryCount(), 0);
    ASSERT_TRUE(a.zip->Close());
    ZipArchive back;
    ASSERT_TRUE(back.Open(a.path));
    EXPECT_EQ(back.EntryCount(), 0);
}

TEST(ZipStore, RecordValues)
{
    NewArchive a;
    // One date lies before 1980 and one after 2107, the two ends of what a DOS date can hold.
    const QDateTime dates[] = {QDateTime(QDate(1975, 6, 15), QTime(10, 30, 45)),
                               QDateTime(QDate(2150, 1, 1), QTime(1, 2, 3))};
    ZipBytesSource empty(QByteArray {});
    ASSERT_EQ(a.zip->AddItemByStreams(&empty, 0, nullptr, 0, nullptr, "empty", nullptr, dates[0]), 1);
    ZipBytesSource text("hello hello hello hello");
    ASSERT_EQ(a.zip->AddItemByStreams(&text, 23, nullptr, 0, nullptr, QString::fromUtf8("/dir/Grüße"), nullptr,
                                      dates[1]),
              2);
    const QByteArray &h1 = a.zip->Entry(1)->z_Header();
    EXPECT_EQ(le16(h1, 10), 0) << "compress has no effect on an empty item";
    // The year is raised to 1980 while month and day stay: 0 << 9 | 6 << 5 | 15 is 207. The time
    // keeps its value in two-second steps: 10 << 11 | 30 << 5 | 22 is 21462, so 10:30:45 is stored
    // as 10:30:44.
    EXPECT_EQ(le16(h1, 14), 207);
    EXPECT_EQ(le16(h1, 12), 21462);
    EXPECT_EQ(le16(h1, 8), 0);
    EXPECT_EQ(le32(h1, 38), 1u);
    EXPECT_EQ(static_cast<uint8_t>(h1[4]), 20);
    const QByteArray &h2 = a.zip->Entry(2)->z_Header();
    EXPECT_EQ(le16(h2, 10), 8);
    EXPECT_EQ(le16(h2, 8), 0x0800) << "a non-ASCII name carries the UTF-8 flag";
    // The leading slash of the given name is dropped, so the stored name is relative.
    EXPECT_EQ(a.zip->Entry(2)->z_origEncodedName(), QString::fromUtf8("dir/Grüße").toUtf8());
    EXPECT_EQ(le16(h2, 14), (127 << 9) | (12 << 5) | 31) << "dates after 2107 stay at the last DOS date";
    // The second local header starts right after the first item: 30 fixed bytes, the 5 letters of
    // "empty" and no data.
    EXPECT_EQ(le32(h2, 42), 30u + 5);
    ASSERT_TRUE(a.zip->Close());

    const QByteArray bytes = readFile(a.path);
    EXPECT_EQ(le16(bytes, 6), 0) << "local flags";
    // The search starts at 4 to step over the signature of the first local header, which sits at
    // the start of the file.
    const qsizetype second = bytes.indexOf(QByteArray("PK\x03\x04", 4), 4);
    EXPECT_EQ(le16(bytes, second + 6), 0x0800);
}

TEST(ZipDirectoryWriter, WritesRecordsAndEndRecord)
{
    NewArchive a;
    // Setting the comment is enough to make the archive need writing. With no entries the file is
    // the end record alone: 22 fixed bytes and 3 of comment, 25 in all.
    ASSERT_TRUE(a.zip->SetComment("abc"));
    ASSERT_TRUE(a.zip->Flush());
    QByteArray bytes = readFile(a.path);
    ASSERT_EQ(bytes.size(), 25);
    EXPECT_EQ(le32(bytes, 0), 0x06054B50u);
    EXPECT_EQ(le16(bytes, 8), 0);
    EXPECT_EQ(le16(bytes, 20), 3);
    EXPECT_EQ(bytes.right(3), "abc");
    // A clean archive is left as it is.
    EXPECT_TRUE(a.zip->Flush());
    EXPECT_EQ(readFile(a.path), bytes);

    ZipBytesSource one("one");
    ZipBytesSource two("two");
    ASSERT_EQ(a.zip->AddItemByStreams(&one, 3, nullptr, 0, nullptr, "b", nullptr, {}), 1);
    ASSERT_EQ(a.zip->AddItemByStreams(&two, 3, nullptr, 0, nullptr, "a", nullptr, {}), 2);
    // The flush puts the directory on disk while the archive stays open, so the file read next is
    // a complete archive of two entries to compare sizes with.
    ASSERT_TRUE(a.zip->Flush());
    const QByteArray two_entries = readFile(a.path);
    // Removing an entry must shorten the file on Close. The end record is looked for 25 bytes
    // before the end, so leftover bytes of the longer, older directory behind it would fail the
    // check.
    ASSERT_TRUE(a.zip->RemoveEntry(1));
    ASSERT_TRUE(a.zip->Close());
    bytes = readFile(a.path);
    EXPECT_LT(bytes.size(), two_entries.size());
    EXPECT_EQ(le32(bytes, bytes.size() - 25), 0x06054B50u) << "the file ends with the new end record";
    ZipArchive back;
    ASSERT_TRUE(back.Open(a.path));
    ASSERT_EQ(back.EntryCount(), 1);
    EXPECT_EQ(back.Entry(1)->Name(), "a");
    EXPECT_EQ(back.Comment(), "abc");
}

TEST(ZipMacBinaryHeader, Layout)
{
    const QDateTime june(QDate(2013, 6, 1), QTime(0, 0));
    const QString longName(70, QLatin1Char('n'));
    const QByteArray h = ZipArchive::MakeMacBinaryHeader(300, 70, longName, "TEXT", "R*ch", {}, june);
    ASSERT_EQ(h.size(), 128);
    // The name of 70 letters is cut to the 63 that the field holds, and the length byte gives the
    // cut length.
    EXPECT_EQ(static_cast<uint8_t>(h[1]), 63);
    EXPECT_EQ(h.mid(2, 63), QByteArray(63, 'n'));
    EXPECT_EQ(h.mid(65, 8), "TEXTR*ch");
    EXPECT_EQ(be32(h, 83), 300u);
    EXPECT_EQ(be32(h, 87), 70u);
    // An invalid creation date is stored as 0. The other date counts seconds from 1904: 2082844800
    // up to 1970 plus 1370044800 up to June 2013 make 3452889600.
    EXPECT_EQ(be32(h, 91), 0u);
    EXPECT_EQ(be32(h, 95), 3452889600u);
    EXPECT_EQ(h.mid(102, 4), "mBIN");
    EXPECT_EQ(static_cast<uint8_t>(h[122]), 130);
    EXPECT_EQ(static_cast<uint8_t>(h[123]), 129);
    for (int at : {73, 81, 101, 106})
        EXPECT_EQ(h[at], 0) << at;
    // The checksum covers the 124 bytes before it and is stored big-endian. Changing one letter of
    // the creator, as done below, must therefore change these two bytes.
    EXPECT_EQ(qFromBigEndian<uint16_t>(h.constData() + 124), ZipEntryBase::z_CRC(h, 124));
    // The probe needs no archive: a blank 46-byte record is enough to call the reading side's
    // check on a header just made.
    ZipEntryBase probe(nullptr, QByteArray(46, '\0'), "x", nullptr, {});
    EXPECT_EQ(probe.z_MBHdrLevel(h), 3) << "the reading side accepts it";
    QByteArray changed = ZipArchive::MakeMacBinaryHeader(300, 70, longName, "TEXT", "R*ci", {}, june);
    EXPECT_NE(changed.mid(124, 2), h.mid(124, 2));
    EXPECT_THROW(ZipArchive::MakeMacBinaryHeader(1, 0, "", "", "", {}, {}), platform::RuntimeException);

    QTemporaryDir dir;
    writeFile(dir.path() + "/.hidden", "x");
    const QByteArray hidden = ZipArchive::MakeMacBinaryHeader(dir.path() + "/.hidden");
    // The Finder flags are split over two places: the high byte at 73 and the low byte at 101. The
    // invisible flag 0x4000 thus shows as 0x40 in the first and nothing in the second.
    EXPECT_EQ(static_cast<uint8_t>(hidden[73]), 0x40);
    EXPECT_EQ(hidden[101], 0);
}

namespace {

// "._name" AppleDouble sidecar with a resource fork of the given length and Finder information.
void writeSidecar(const QString &path, int rsrcLength)
{
    QByteArray ad;
    // Appends the low bytes of v, highest first; with width 2, 0x0100 gives 01 00.
    auto be = [&](uint32_t v, int width) {
        for (int i = width - 1; i >= 0; --i)
            ad.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    be(0x00051607, 4);
    be(0x00020000, 4);
    ad.append(QByteArray(16, '\0'));
    // Two descriptors of 12 bytes follow the 26 bytes up to and including this count, so the
    // contents start at 50. Entry 9, the Finder information, takes 32 bytes there, and entry 2,
    // the resource fork, starts at 82. Changing the number of entries shifts both offsets.
    be(2, 2);
    be(9, 4);
    be(50, 4);
    be(32, 4);
    be(2, 4);
    be(82, 4);
    be(static_cast<uint32_t>(rsrcLength), 4);
    // Type and creator, the flags and the zeros must fill exactly the 32 bytes declared above: 8 +
    // 2 + 22.
    ad.append("TEXTttxt");
    be(0x0100, 2);
    ad.append(QByteArray(22, '\0'));
    ad.append(QByteArray(rsrcLength, 'R'));
    writeFile(path, ad);
}

} // namespace

TEST(ZipAddItem, SizesByMacFormat)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/forked", QByteArray(300, 'd'));
    writeSidecar(dir.path() + "/._forked", 70);
    writeFile(dir.path() + "/plain", QByteArray(300, 'd'));
    writeFile(dir.path() + "/tiny", "1");
    writeSidecar(dir.path() + "/._tiny", 1);
    QDir().mkpath(dir.path() + "/folder");
    ZipArchive zip; // not open: sizes need no writable archive
    // Format 0 counts the data alone, 1 uses MacBinary only where there is a fork, and 2 uses it
    // in any case, even for a folder. Each fork is padded to a multiple of 128: "forked" is 128 +
    // 384 + 128 = 640, "plain" in format 2 is 128 + 384 = 512, and "tiny" is 3 * 128 = 384.
    struct Case
    {
        QString item;
        int format;
        int64_t size;
    };
    const Case cases[] = {{"forked", 0, 300}, {"forked", 1, 640}, {"forked", 2, 640}, {"forked", 3, 300},
                          {"plain", 1, 300},  {"plain", 2, 512},  {"tiny", 0, 1},     {"tiny", 1, 384},
                          {"tiny", 2, 384},   {"folder", 0, 0},   {"folder", 2, 128}};
    for (const Case &c : cases)
        EXPECT_EQ(zip.CalcItemSize(dir.path() + "/" + c.item, c.format), c.size)
            << c.item.toStdString() << " " << c.format;
    EXPECT_EQ(zip.CalcFolderSize(dir.path(), 1, ZipArchive::MacAliasHandling::AliasAsFile, false), 640 + 300 + 384)
        << "the sidecars are no items of their own";
    EXPECT_EQ(zip.CalcFolderSize(QString(), 1, ZipArchive::MacAliasHandling::AliasAsFile, false), -1);
    // An archive that was never opened counts as read-only, so the add returns 0 and takes
    // nothing.
    EXPECT_EQ(zip.AddItemToRoot(dir.path() + "/plain", 0, true), 0);
    EXPECT_EQ(zip.ErrorMessage(), "Archive was opened read-only");
}

TEST(ZipAddItem, MacBinaryFilesFoldersAndLinks)
{
    NewArchive a;
    writeFile(a.dir.path() + "/src/forked", QByteArray(300, 'd'));
    writeSidecar(a.dir.path() + "/src/._forked", 70);
    QDir().mkpath(a.dir.path() + "/src/folder");
    ::symlink("forked", QFile::encodeName(a.dir.path() + "/src/link").constData());
    const QString src = a.dir.path() + "/src/";
    ASSERT_EQ(a.zip->AddItemToRoot(src + "forked", 1, true), 1);
    // The same folder is added twice: format 2 gives it a MacBinary header as its 128 bytes of
    // data, format 1 leaves it empty.
    ASSERT_EQ(a.zip->AddItemToRoot(src + "folder", 2, false), 2);
    ASSERT_EQ(a.zip->AddItemToRoot(src + "folder", 1, false), 3);
    ASSERT_EQ(a.zip->AddItemToRoot(src + "link", 0, true), 4);
    ZipEntry *forked = a.zip->Entry(1);
    EXPECT_EQ(forked->Size(), 640);
    QByteArray data;
    ASSERT_TRUE(forked->ExtractToMemory(data));
    EXPECT_EQ(data.mid(65, 8), "TEXTttxt") << "type and creator from the sidecar's Finder information";
    EXPECT_EQ(data.mid(128, 300), QByteArray(300, 'd'));
    // The resource fork begins after the header and the padded data: 128 + 384 = 512.
    EXPECT_EQ(data.mid(512, 70), QByteArray(70, 'R'));
    QByteArray type, creator, name;
    EXPECT_TRUE(forked->Extra().GetTypeCreatorName(type, creator, name));
    EXPECT_EQ(name, "forked");
    EXPECT_EQ(a.zip->Entry(2)->RawPath(), "folder/");
    EXPECT_EQ(a.zip->Entry(2)->Size(), 128);
    EXPECT_EQ(a.zip->Entry(3)->Size(), 0);
    // A link is stored with its target's path as data, not with the contents of the file it points
    // to.
    ZipEntry *link = a.zip->Entry(4);
    ASSERT_TRUE(link->ExtractToMemory(data));
    EXPECT_EQ(data, "forked");
    const QByteArray &h = link->z_Header();
    // Host 3 is Unix, which gives the upper 16 bits of the external attributes their meaning as a
    // file mode; 0120000 there marks a symbolic link. The shift binds tighter than the mask.
    EXPECT_EQ(static_cast<uint8_t>(h[5]), 3);
    EXPECT_EQ(le32(h, 38) >> 16 & 0170000, 0120000u);
    EXPECT_EQ(a.zip->AddItemToRoot(QString(), 0, true), 0);
    EXPECT_EQ(a.zip->ErrorMessage(), "no file reference given");
    EXPECT_TRUE(a.zip->Close());
}

TEST(ZipSequential, DescriptorsAndRefusals)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/one.txt", "first item");
    writeFile(dir.path() + "/two.txt", "second");
    QByteArray out;
    bool refuse = false;
    auto seq = std::make_shared<ZipSeqOutputStream>();
    // The sink collects what is written, or refuses it once the flag is set, which plays an output
    // that fails midway.
    seq->onWrite = [&](const QByteArray &b) {
        if (refuse)
            return false;
        out += b;
        return true;
    };
    ZipArchive zip;
    EXPECT_FALSE(zip.OpenForSequentialWriting(nullptr));
    EXPECT_EQ(zip.ErrorMessage(), "No output stream specified");
    ASSERT_TRUE(zip.OpenForSequentialWriting(seq));
    EXPECT_THROW(zip.OpenForSequentialWriting(seq), platform::RuntimeException);
    ASSERT_EQ(zip.AddItemToRoot(dir.path() + "/one.txt", 0, true), -2)
        << "deflate cannot go to a forward-only output";
    EXPECT_TRUE(out.isEmpty()) << "and is refused before anything is written";
    ASSERT_EQ(zip.AddItemToRoot(dir.path() + "/one.txt", 0, false), 1);
    // Bit 3 of the flags says that a descriptor follows the data. The CRC is known only after the
    // data has gone by, and a forward-only output allows no return to the local header, so that
    // field stays 0.
    EXPECT_EQ(le16(out, 6), 0x0008);
    EXPECT_EQ(le32(out, 14), 0u) << "local CRC";
    EXPECT_EQ(le32(out, 18), 10u);
    // The descriptor follows the local header of 30 bytes, the 7 letters of the name and the 10
    // bytes of data.
    const qsizetype descriptor = 30 + 7 + 10;
    EXPECT_EQ(le32(out, descriptor), 0x08074B50u);
    EXPECT_EQ(le32(out, descriptor + 4), zip.Entry(1)->CRC());
    EXPECT_EQ(le32(out, descriptor + 8), 10u);
    // Both would have to change bytes already sent, so they are refused on this kind of output.
    EXPECT_FALSE(zip.Compact());
    EXPECT_FALSE(zip.Rollback());

    // After bytes went out that no entry accounts for, nothing more is taken, empty items included.
    refuse = true;
    EXPECT_EQ(zip.AddItemToRoot(dir.path() + "/two.txt", 0, false), -2);
    refuse = false;
    QDir().mkpath(dir.path() + "/f");
    EXPECT_EQ(zip.AddItemToRoot(dir.path() + "/f", 0, false), -2);
    EXPECT_EQ(zip.EntryCount(), 1);
}

TEST(ZipFolderWalk, EntryOrderAbortAndLinks)
{
    NewArchive a;
    const QString src = a.dir.path() + "/site";
    writeFile(src + "/b.html", "b");
    writeFile(src + "/img/a.png", "png");
    writeFile(src + "/.hidden", "h");
    QDir().mkpath(src + "/empty");
    // A link to an ancestor is stored as a link: the walk cannot loop, nor store what lies outside.
    ::symlink("..", QFile::encodeName(src + "/img/up").constData());
    ASSERT_TRUE(a.zip->AddFolderContents(src, "site", 0, ZipArchive::AliasAsFile, false))
        << a.zip->ErrorMessage().toStdString();
    QStringList names;
    // Entries are numbered from 1, unlike the list they are copied into.
    for (int i = 1; i <= a.zip->EntryCount(); ++i)
        names << a.zip->Entry(i)->RawPath();
    // The five are b.html, img/, a.png, up and empty/; the walked folder itself gets no entry, its
    // name serves only as prefix.
    ASSERT_EQ(names.size(), 5) << names.join(' ').toStdString();
    EXPECT_EQ(names.first(), "site/b.html") << "files first";
    const qsizetype img = names.indexOf("site/img/");
    ASSERT_GE(img, 1);
    // Two names are searched because the file and the link may come in either order.
    EXPECT_TRUE(names.mid(img + 1, 2).contains("site/img/a.png")) << "a folder's entry, then what is below it";
    EXPECT_TRUE(names.contains("site/img/up"));
    EXPECT_TRUE(names.contains("site/empty/"));
    EXPECT_FALSE(names.contains("site/.hidden")) << "invisible items stay out unless asked";
    const int up = static_cast<int>(names.indexOf("site/img/up")) + 1;
    EXPECT_EQ(le32(a.zip->Entry(up)->z_Header(), 38) >> 16 & 0170000, 0120000u);

    // A monitor that aborts at the third file: the first two stay.
    NewArchive b;
    for (int i = 1; i <= 5; ++i)
        writeFile(b.dir.path() + "/five/f" + QString::number(i), "x");
    RecordingMonitor monitor;
    monitor.abortAtStart = 3;
    b.zip->SetProgressNotifier(&monitor);
    EXPECT_FALSE(b.zip->AddFolderContents(b.dir.path() + "/five", "", 0, ZipArchive::AliasAsFile, false));
    EXPECT_EQ(b.zip->EntryCount(), 2);
    // The count is reset so that the monitor aborts at the third file of the next walk too.
    monitor.starts = 0;
    EXPECT_EQ(b.zip->CalcFolderSize(b.dir.path() + "/five", 0, ZipArchive::AliasAsFile, false), -1)
        << "the monitor is asked in size-only mode too";

    // A failing item is passed over when the monitor says so, and stops the walk without a monitor.
    NewArchive c;
    writeFile(c.dir.path() + "/two/ok", "ok");
    {
        // The inner block closes the file before the walk sees it. The first factor is 64 bits
        // wide because 3 GB does not fit a 32-bit int.
        QFile huge(c.dir.path() + "/two/huge"); // sparse: refused by size before a block is read
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(int64_t(3) * 1024 * 1024 * 1024));
    }
    RecordingMonitor goOn;
    c.zip->SetProgressNotifier(&goOn);
    EXPECT_TRUE(c.zip->AddFolderContents(c.dir.path() + "/two", "", 0, ZipArchive::AliasAsFile, false));
    ASSERT_EQ(goOn.errors.size(), 1u);
    EXPECT_EQ(goOn.errors[0], "-2: Items of 2 GB or more cannot be stored in a zip archive");
    EXPECT_EQ(c.zip->EntryCount(), 1);
    c.zip->SetProgressNotifier(nullptr);
    // The result is all that is checked here: whether "ok" is stored before the walk stops depends
    // on the order of the files.
    EXPECT_FALSE(c.zip->AddFolderContents(c.dir.path() + "/two", "again", 0, ZipArchive::AliasAsFile, false))
        << "without a monitor a failure stops the walk";
    EXPECT_FALSE(c.zip->AddFolderContents(QString(), "", 0, ZipArchive::AliasAsFile, false));
    EXPECT_EQ(c.zip->ErrorMessage(), "no folder reference given");
}

TEST(ZipAddItem, ForksSurviveExtractionAndStoringAgain)
{
    NewArchive a;
    writeFile(a.dir.path() + "/src/forked", QByteArray(300, 'd'));
    writeSidecar(a.dir.path() + "/src/._forked", 70);
    ASSERT_EQ(a.zip->AddItemToRoot(a.dir.path() + "/src/forked", 1, true), 1);
    // The directory must be on disk before a second archive object can open the same file.
    ASSERT_TRUE(a.zip->Close());

    // Extraction decodes the MacBinary stream into the file and its sidecar ...
    auto back = std::make_shared<ZipArchive>();
    ASSERT_TRUE(back->Open(a.path));
    const QString out = a.dir.path() + "/out";
    ASSERT_TRUE(back->Tree()->ExtractInto(out)) << back->Tree()->LastErrorMessage().toStdString();
    EXPECT_EQ(readFile(out + "/forked"), QByteArray(300, 'd'));
    ASSERT_TRUE(QFileInfo::exists(out + "/._forked"));

    // ... which the walk takes as the file's fork again, never as an item of its own.
    NewArchive again;
    // Invisible items are asked for here, so a sidecar that was not joined to its file would show
    // up as a second entry.
    ASSERT_TRUE(again.zip->AddFolderContents(out, "", 1, ZipArchive::AliasAsFile, true));
    ASSERT_EQ(again.zip->EntryCount(), 1);
    ZipEntry *e = again.zip->Entry(1);
    EXPECT_EQ(e->RawPath(), "forked");
    EXPECT_EQ(e->Size(), 640);
    QByteArray data;
    ASSERT_TRUE(e->ExtractToMemory(data));
    EXPECT_EQ(data.mid(65, 8), "TEXTttxt");
    EXPECT_EQ(data.mid(512, 70), QByteArray(70, 'R'));
}

/*
 * Exercises the sequential readers and writers over files, strings, symbolic links and resource
 * forks, then the MacBinary and AppleDouble header handling that ZipEntry uses when it extracts
 * into such streams. The streams share one pattern: open, transfer, close, with a short read at
 * the end of the data and exceptions for use in the wrong state. The last tests build archives in
 * memory with zipfixture and extract them into StringWriters. Some tests change process-wide state
 * (the file size limit, a signal handler, the time zone) and put it back before they end.
 */
#include "zipextract.h"
#include "zipfixture.h"

#include <support/zip/RsrcForkStreams.h>
#include <support/zip/SeqDataStreams.h>
#include <support/zip/VimtFolderItem.h>
#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>

#include <platform/RuntimeException.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using zipextract::readFile;
using zipextract::writeFile;
using zipfixture::Entry;

TEST(SeqStreams, FileReaderAndStringReader)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/ten", "0123456789");
    FileReader r{platform::FolderItem(dir.path() + "/ten")};
    // Before Open the reader counts as being at its end, and reading or skipping throws instead of
    // returning a failure.
    EXPECT_TRUE(r.AtEOF());
    EXPECT_THROW(r.Read(1), platform::RuntimeException);
    EXPECT_THROW(r.Skip(1), platform::RuntimeException);
    ASSERT_TRUE(r.Open());
    EXPECT_TRUE(r.Open());
    // Skipping past the end fails without moving and without setting the error flag, so the next
    // read still returns all ten bytes.
    EXPECT_FALSE(r.Skip(11));
    EXPECT_FALSE(r.HadError());
    EXPECT_EQ(r.Read(100), "0123456789");
    EXPECT_EQ(r.Read(100), "");
    r.Close();
    r.Close();
    // Reopening starts again from the first byte: skipping exactly ten succeeds and lands on the
    // end.
    ASSERT_TRUE(r.Open());
    EXPECT_TRUE(r.Skip(10));
    EXPECT_TRUE(r.AtEOF());
    FileReader missing{platform::FolderItem(dir.path() + "/none")};
    EXPECT_FALSE(missing.Open());
    int32_t code = 0;
    QString text;
    missing.GetErrorDescription(code, text);
    EXPECT_EQ(code, -1);
    EXPECT_EQ(text, "open or read error");

    // A StringReader can be read straight after construction, with no Open. Closing is final,
    // unlike for FileReader: a later Open throws.
    StringReader s("abcde");
    EXPECT_EQ(s.Read(3), "abc");
    EXPECT_EQ(s.Read(3), "de");
    StringReader empty("");
    EXPECT_TRUE(empty.AtEOF());
    EXPECT_EQ(empty.Read(5), "");
    s.Close();
    EXPECT_TRUE(s.AtEOF());
    EXPECT_THROW(s.Read(1), platform::RuntimeException);
    EXPECT_THROW(s.Open(), platform::NilObjectException);
}

TEST(SeqStreams, FileWriterChecksEveryWrite)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/out";
    writeFile(path, "12345");
    {
        FileWriter w{platform::FolderItem(path)};
        EXPECT_TRUE(w.Close());
        EXPECT_THROW(w.PreAllocate(10), platform::RuntimeException);
        ASSERT_TRUE(w.Open());
        // Opening truncates at once: the five bytes written earlier are gone before the first
        // Write.
        EXPECT_EQ(QFileInfo(path).size(), 0);
        ASSERT_TRUE(w.Write("0123456789"));
        // A skip lengthens the file like a write does: 10 + 5 + 3 gives 18 bytes, with abc at
        // offset 15.
        ASSERT_TRUE(w.Skip(5));
        ASSERT_TRUE(w.Write("abc"));
        EXPECT_TRUE(w.Close());
    }
    const QByteArray bytes = readFile(path);
    EXPECT_EQ(bytes.size(), 18);
    EXPECT_EQ(bytes.mid(15), "abc");
    {
        // A declared size reserves nothing: the file is never longer than the bytes written.
        FileWriter w{platform::FolderItem(path)};
        ASSERT_TRUE(w.Open());
        w.PreAllocate(4000000000ULL);
        EXPECT_EQ(QFileInfo(path).size(), 0);
        ASSERT_TRUE(w.Write("0123456789"));
        EXPECT_TRUE(w.Flush());
        EXPECT_TRUE(w.Close());
        EXPECT_EQ(QFileInfo(path).size(), 10);
    }
    {
        // A file that cannot grow (a full disk, here a file size limit) fails at the write that hits it.
        const auto previous = std::signal(SIGXFSZ, SIG_IGN);
        // Crossing the limit raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write itself fails and the writer can report it.
        struct rlimit saved;
        ::getrlimit(RLIMIT_FSIZE, &saved);
        struct rlimit small = saved;
        // Only the soft limit is lowered; the hard limit stays, so the process may raise it back
        // afterwards.
        small.rlim_cur = 100000;
        ::setrlimit(RLIMIT_FSIZE, &small);
        FileWriter w{platform::FolderItem(path)};
        ASSERT_TRUE(w.Open());
        w.PreAllocate(50000);
        EXPECT_TRUE(w.Write(QByteArray(60000, 'x')));
        // The first 60000 bytes fit under the limit of 100000, while the second block would reach
        // 120000. Close then reports failure too, so a caller that checks only Close still learns
        // of it.
        EXPECT_FALSE(w.Write(QByteArray(60000, 'y')));
        EXPECT_FALSE(w.Close());
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    // A link at the name is not written through.
    writeFile(dir.path() + "/target", "target");
    ASSERT_EQ(::symlink("target", QFile::encodeName(dir.path() + "/link").constData()), 0);
    FileWriter viaLink{platform::FolderItem(dir.path() + "/link")};
    EXPECT_FALSE(viaLink.Open());
    EXPECT_EQ(readFile(dir.path() + "/target"), "target");
}

TEST(SeqStreams, StringWriterGrowth)
{
    StringWriter w;
    EXPECT_THROW(w.Write("x"), platform::RuntimeException);
    EXPECT_TRUE(w.Close());
    ASSERT_TRUE(w.Open());
    ASSERT_TRUE(w.Write(QByteArray(10, 'a')));
    // The reserve is far larger than the ten bytes written, so WrittenData has to be cut to the
    // real length after Close.
    EXPECT_EQ(w.Capacity(), 65636);
    w.Close();
    EXPECT_EQ(w.WrittenData(), QByteArray(10, 'a'));
    // Opening again discards the earlier content: the result holds only the b bytes.
    w.Open();
    w.Write(QByteArray(100000, 'b'));
    w.Close();
    EXPECT_EQ(w.WrittenData(), QByteArray(100000, 'b'));
    StringWriter s;
    s.Open();
    s.PreAllocate(200);
    s.Write("abc");
    s.Skip(2);
    s.Write("z");
    s.Close();
    // Reserving 200 does not count as data. Three bytes, two skipped and one more give a length of
    // 6, with z at index 5.
    EXPECT_EQ(s.WrittenData().size(), 6);
    EXPECT_EQ(s.WrittenData().at(5), 'z');
    // A huge declared size reserves no more than the limit.
    StringWriter huge;
    huge.Open();
    huge.PreAllocate(4000000000ULL);
    EXPECT_LE(huge.Capacity(), StringWriter::kReserveLimit);
}

TEST(SeqStreams, SymlinkReaderAndFileSystemHelper)
{
    QTemporaryDir dir;
    writeFile(dir.path() + "/file", "x");
    VimtFolderItem link(dir.path() + "/link");
    EXPECT_EQ(link.UnixPath(), dir.path() + "/link");
    // The target need not exist. Creating the link succeeds, and IsSymlink looks at the link
    // itself rather than following it.
    link.CreateSymlink("../lib/x");
    EXPECT_EQ(link.LastErrorCode(), 0);
    EXPECT_TRUE(link.IsSymlink());
    // The mask 0xF000 keeps the file type bits of the mode, and 0xA000 is the type of a symbolic
    // link.
    EXPECT_EQ(link.UnixStatMode() & 0xF000, 0xA000);
    link.CreateSymlink("again");
    EXPECT_EQ(link.LastErrorCode(), EEXIST);
    SymlinkReader r(link);
    ASSERT_TRUE(r.Open());
    // The target text has eight characters, so skipping nine fails and leaves the position at the
    // start.
    EXPECT_FALSE(r.Skip(9));
    EXPECT_EQ(r.Read(100), "../lib/x");
    EXPECT_TRUE(r.AtEOF());
    SymlinkReader notALink{VimtFolderItem(dir.path() + "/file")};
    EXPECT_FALSE(notALink.Open());
    EXPECT_TRUE(notALink.HadError());

    VimtFolderItem file(dir.path() + "/file");
    // Only the low twelve bits are permissions: 0x89ED without the regular-file bit 0x8000 is
    // 0x9ED, which is octal 4755 with the set-user-ID bit kept.
    file.SetUnixPermissions(0x89ED);
    EXPECT_EQ(file.UnixPermissions(), 04755);
    EXPECT_FALSE(file.IsMacAlias());
    // Delete removes a link itself, never its target.
    VimtFolderItem toFile(dir.path() + "/tofile");
    toFile.CreateSymlink("file");
    toFile.Delete();
    EXPECT_FALSE(toFile.Exists());
    EXPECT_TRUE(file.Exists());
}

TEST(SeqStreams, ResourceForksInSidecars)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/f";
    writeFile(path, "data");
    RsrcForkReader none{platform::FolderItem(path)};
    // A file with no sidecar opens as an empty fork. Further down, a file that does not exist
    // fails to open, yet without setting the error flag.
    ASSERT_TRUE(none.Open());
    EXPECT_TRUE(none.AtEOF());
    EXPECT_EQ(none.Read(10), "");
    {
        RsrcForkWriter w{platform::FolderItem(path)};
        EXPECT_THROW(w.Flush(), platform::RuntimeException);
        ASSERT_TRUE(w.Open());
        ASSERT_TRUE(w.Write(QByteArray(100, 'r')));
        EXPECT_TRUE(w.Close());
    }
    RsrcForkReader r{platform::FolderItem(path)};
    ASSERT_TRUE(r.Open());
    EXPECT_EQ(r.Read(64).size(), 64);
    EXPECT_EQ(r.Read(64).size(), 36);
    EXPECT_TRUE(r.AtEOF());
    r.Close();
    ASSERT_TRUE(r.Open());
    // Here a skip past the end fails but moves to the end, whereas FileReader stays where it was.
    EXPECT_FALSE(r.Skip(200));
    EXPECT_TRUE(r.AtEOF());
    EXPECT_FALSE(r.HadError());

    // An emptied fork with no Finder information leaves no sidecar.
    {
        RsrcForkWriter w{platform::FolderItem(path)};
        // Opening and closing without a write replaces the 100-byte fork with an empty one.
        ASSERT_TRUE(w.Open());
        EXPECT_TRUE(w.Close());
    }
    EXPECT_FALSE(QFile::exists(dir.path() + "/._f"));
    // A foreign "._f" is never overwritten.
    writeFile(dir.path() + "/._f", "mine");
    RsrcForkWriter foreign{platform::FolderItem(path)};
    EXPECT_FALSE(foreign.Open());
    int32_t code = 0;
    QString text;
    foreign.GetErrorDescription(code, text);
    EXPECT_EQ(text, "open or write error");
    EXPECT_EQ(readFile(dir.path() + "/._f"), "mine");
    RsrcForkReader missing{platform::FolderItem(dir.path() + "/nothing")};
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.HadError());
}

namespace {
// Builds an AppleDouble header: the magic number at 0, the count at 24, then descriptors of 12
// bytes from 26, each an id, an offset and a length. The count is written as given, so it can
// disagree with the descriptors present. The size must leave room for those passed in: one ends at
// 38.
QByteArray appleDoubleWith(int16_t count, const QList<std::array<uint32_t, 3>> &descriptors, qsizetype size = 256)
{
    QByteArray b(size, '\0');
    qToBigEndian<uint32_t>(0x00051607, b.data());
    qToBigEndian<int16_t>(count, b.data() + 24);
    qsizetype at = 26;
    for (const auto &d : descriptors) {
        for (int i = 0; i < 3; ++i)
            qToBigEndian<uint32_t>(d[static_cast<size_t>(i)], b.data() + at + 4 * i);
        at += 12;
    }
    return b;
}
} // namespace

TEST(MacBinaryOnExtraction, HeadersFromAppleDoubleAndMacBinary)
{
    ZipEntry e(nullptr, QByteArray(46, '\0'), "x", nullptr, {});
    std::optional<QByteArray> h;
    // The odd starting value shows that the offset is left untouched when no descriptor names a
    // resource fork (id 2).
    int64_t forkOffset = -7;
    EXPECT_TRUE(e.z_unzipMBHdr(true, appleDoubleWith(0, {}), h, forkOffset));
    EXPECT_EQ(*h, QByteArray(128, '\0'));
    EXPECT_EQ(forkOffset, -7);
    // Taken as a signed 16-bit number, the count 0x8000 is negative; that is accepted rather than
    // rejected.
    EXPECT_TRUE(e.z_unzipMBHdr(true, appleDoubleWith(int16_t(0x8000), {{9, 100, 32}}), h, forkOffset));
    EXPECT_FALSE(e.z_unzipMBHdr(true, QByteArray("\x00\x05\x16\x08", 4) + QByteArray(40, '\0'), h, forkOffset));
    EXPECT_EQ(e.ErrorMessage(), "Invalid AppleDouble header");
    EXPECT_FALSE(e.z_unzipMBHdr(true, QByteArray("\x00\x05", 2), h, forkOffset));
    EXPECT_EQ(e.ErrorMessage(), "Invalid AppleDouble header");
    // The Finder information (id 9) needs 32 bytes, so 31 is refused. In the next case 240 + 32 is
    // 272, past the 256 bytes present.
    EXPECT_FALSE(e.z_unzipMBHdr(true, appleDoubleWith(1, {{9, 100, 31}}), h, forkOffset));
    EXPECT_EQ(e.ErrorMessage(), "Invalid AppleDouble FInfo entry");
    EXPECT_FALSE(e.z_unzipMBHdr(true, appleDoubleWith(1, {{9, 240, 32}}), h, forkOffset));
    EXPECT_EQ(e.ErrorMessage(), "Inaccessible AppleDouble FInfo entry");
    // A descriptor table running past the data is read as far as whole descriptors go.
    EXPECT_TRUE(e.z_unzipMBHdr(true, appleDoubleWith(30, {{2, 200, 5}}, 40), h, forkOffset));
    EXPECT_EQ(forkOffset, 200);

    QByteArray ad = appleDoubleWith(2, {{9, 100, 32}, {2, 132, 77}});
    ad.replace(100, 8, "TEXTttxt");
    // The Finder flags are split in MacBinary: the high byte at 108 goes to 73 and the low byte at
    // 109 to 101, while 74 must stay zero. Bytes 124 and 125 go to 106 and 107.
    ad[108] = 0x41;
    ad[109] = 0x10;
    ad[124] = static_cast<char>(0x81);
    ad[125] = 0x20;
    ASSERT_TRUE(e.z_unzipMBHdr(true, ad, h, forkOffset));
    EXPECT_EQ(h->mid(65, 8), "TEXTttxt");
    EXPECT_EQ(static_cast<uint8_t>(h->at(73)), 0x41);
    EXPECT_EQ(static_cast<uint8_t>(h->at(74)), 0);
    EXPECT_EQ(static_cast<uint8_t>(h->at(101)), 0x10);
    EXPECT_EQ(static_cast<uint8_t>(h->at(106)), 0x81);
    EXPECT_EQ(static_cast<uint8_t>(h->at(107)), 0x20);
    EXPECT_EQ(qFromBigEndian<uint32_t>(h->constData() + 87), 77u);
    EXPECT_EQ(forkOffset, 132);

    // Unix times from an Info-ZIP Unix-only field, at the current UTC offset.
    ::setenv("TZ", "<+01>-1", 1);
    ::tzset();
    // The field holds an access time of 1 and a modification time of 0.
    auto ux = std::make_shared<ZipExtraField>(QByteArray("\x55\x58\x08\x00\x01\x00\x00\x00\x00\x00\x00\x00", 12));
    ZipEntry withTimes(nullptr, QByteArray(46, '\0'), "x", ux, {});
    ASSERT_TRUE(withTimes.z_unzipMBHdr(true, appleDoubleWith(0, {}), h, forkOffset));
    // Both header times come from the modification time. Zero is 2082844800 seconds after the 1904
    // epoch of classic Mac OS, and the zone set above, one hour east, adds 3600.
    EXPECT_EQ(qFromBigEndian<uint32_t>(h->constData() + 91), 2082848400u);
    EXPECT_EQ(qFromBigEndian<uint32_t>(h->constData() + 95), 2082848400u);
    ::unsetenv("TZ");
    ::tzset();

    // From the entry's own bytes: the resource fork starts after the padded data fork.
    QByteArray mb(128, '\0');
    mb[1] = 1;
    mb[2] = 'm';
    for (const auto &[length, expected] : QList<std::pair<uint32_t, int64_t>>{{0, 128}, {1, 256}, {128, 256},
                                                                               {129, 384}}) {
        qToBigEndian<uint32_t>(length, mb.data() + 83);
        // The checksum covers the first 124 bytes, including the length just written, so it has to
        // be computed anew for each length. The fork offset is 128 plus the length rounded up to a
        // multiple of 128: for 129 that is 128 + 256 = 384.
        const uint16_t crc = ZipEntryBase::z_CRC(mb, 124);
        qToBigEndian<uint16_t>(crc, mb.data() + 124);
        h.reset();
        ASSERT_TRUE(e.z_unzipMBHdr(false, mb, h, forkOffset));
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(forkOffset, expected) << length;
    }
    h.reset();
    forkOffset = 5;
    // Bytes that are no MacBinary header are not an error: the call succeeds, gives no header and
    // leaves the offset alone.
    EXPECT_TRUE(e.z_unzipMBHdr(false, QByteArray(128, 'x'), h, forkOffset));
    EXPECT_FALSE(h.has_value());
    EXPECT_EQ(forkOffset, 5);
}

TEST(MacBinaryOnExtraction, EngineEdges)
{
    // A MacBinary entry of exactly its header succeeds with empty forks; forks beyond the entry fail.
    QByteArray mb(128, '\0');
    mb[1] = 1;
    mb[2] = 'm';
    auto withCrc = [](QByteArray b) {
        qToBigEndian<uint16_t>(ZipEntryBase::z_CRC(b, 124), b.data() + 124);
        return b;
    };
    QByteArray tooLong = mb;
    // The header declares 1000 bytes of data fork while only 200 bytes follow it in the entry.
    qToBigEndian<uint32_t>(1000, tooLong.data() + 83);
    Entry deflatedLong("long.bin", withCrc(tooLong) + QByteArray(200, 'd'));
    deflatedLong.deflate = true;
    const auto built = zipfixture::build({Entry("m.bin", withCrc(mb)), Entry("long.bin", withCrc(tooLong) +
                                                                                             QByteArray(200, 'd')),
                                          deflatedLong, Entry("short", "abc")});
    ZipArchive z;
    ASSERT_TRUE(z.OpenBytes(built.bytes));
    StringWriter data;
    StringWriter rsrc;
    std::optional<QByteArray> header;
    EXPECT_TRUE(z.Entry(1)->Extract(true, &data, &rsrc, header)) << z.Entry(1)->ErrorMessage().toStdString();
    EXPECT_TRUE(header.has_value());
    EXPECT_EQ(data.WrittenData(), "");
    // Entries are numbered from 1. The same overlong entry fails with a different message when
    // stored and when deflated, and in the stored case the header is still handed over.
    EXPECT_FALSE(z.Entry(2)->Extract(true, &data, &rsrc, header));
    EXPECT_EQ(z.Entry(2)->ErrorMessage(), "Data appears to be corrupted");
    EXPECT_TRUE(header.has_value());
    EXPECT_FALSE(z.Entry(3)->Extract(true, &data, &rsrc, header));
    EXPECT_EQ(z.Entry(3)->ErrorMessage(), "File corrupted");
    // Shorter than a header: extracted unchanged; the header alone is "none".
    EXPECT_TRUE(z.Entry(4)->Extract(true, &data, &rsrc, header));
    EXPECT_EQ(data.WrittenData(), "abc");
    EXPECT_FALSE(z.Entry(4)->GetMacBinaryHeader(header));

    // A central size of 0xFFFFFFFF (a scan that found no descriptor) takes the bytes produced.
    auto saturated = zipfixture::build({Entry("s", "12345")});
    // The uncompressed size sits at 24 in the central record and at 22 in the local header; both
    // are overwritten so that they agree.
    zipfixture::put32(saturated.bytes, saturated.directoryOffset + 24, 0xFFFFFFFF);
    zipfixture::put32(saturated.bytes, saturated.localOffsets.at(0) + 22, 0xFFFFFFFF);
    ZipArchive s;
    ASSERT_TRUE(s.OpenBytes(saturated.bytes));
    // Verify returns false here, yet once it has run Size() gives the five bytes produced instead
    // of 0xFFFFFFFF.
    EXPECT_FALSE(s.Entry(1)->Verify());
    EXPECT_EQ(s.Entry(1)->Size(), 5);
}

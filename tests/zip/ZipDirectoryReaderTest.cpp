/*
 * Builds small zip archives in memory, alters copies of them at known field positions, and checks
 * what ZipArchiveBase reports after reading them. The helper readDirectory gives the bytes
 * straight to z_readDirectory, with no Open before it, and returns the outcome together with the
 * archive so that tests can look into its entries. Patch positions are the fixture's record
 * offsets plus the fixed field positions of the zip format. The later tests cover the scan of
 * local headers, which works without a directory, archives written by the zip tool, and the
 * pairing of AppleDouble companions.
 */
#include "zipfixture.h"

#include <support/zip/ZipArchiveBase.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/zipbytes.h>

#include <platform/BinaryStream.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using zipfixture::Entry;

namespace {

// Outcome of one read. The archive stays owned here because name() and the tests still reach into
// its entries, so an Opened must outlive any reference taken from them.
struct Opened
{
    QString error;
    bool read = false;
    bool corrupted = false;
    // Highest index in entries_1. Entries are numbered from 1, so this equals their count: three
    // entries give 3, and loops run from 1 to 3 inclusive.
    int entries = 0;
    std::unique_ptr<ZipArchiveBase> archive;
};

// With scan the entry list is rebuilt from the local headers, with merge AppleDouble companions
// are folded into their partners. Both default to off, so a plain call shows the entries as
// stored.
Opened readDirectory(const QByteArray &bytes, bool scan = false, bool merge = false)
{
    Opened o;
    o.archive = std::make_unique<ZipArchiveBase>();
    o.archive->Data().zipStream = std::make_unique<platform::BinaryStream>(bytes);
    bool aborted = false;
    o.archive->z_readDirectory(scan, merge, aborted);
    o.error = o.archive->ErrorMessage();
    o.read = o.archive->EntriesRead();
    o.corrupted = o.archive->IsCorrupted();
    o.entries = o.archive->Data().EntryUBound();
    return o;
}

// Gives the stored bytes of the name, undecoded. The index runs from 1 to o.entries, which is why
// tests assert the entry count before asking for names.
QByteArray name(const Opened &o, int i) { return o.archive->Data().entries_1[i]->z_origEncodedName(); }

// The order matters: tests address these as entries 1, 2 and 3, while the fixture's localOffsets
// counts from 0, so the deflated file is entry 3 but localOffsets[2].
QList<Entry> threeEntries()
{
    Entry a {"a.txt", "hello"};
    Entry folder {"dir/", {}};
    Entry b {"dir/b.bin", QByteArray(3000, 'b')};
    b.deflate = true;
    b.comment = "note";
    return {a, folder, b};
}
const QList<Entry> kThree = threeEntries();

} // namespace

TEST(ZipDirectoryReader, ReadsEntriesInDirectoryOrder)
{
    const auto o = readDirectory(zipfixture::build(kThree, "archive comment").bytes);
    ASSERT_TRUE(o.read) << o.error.toStdString();
    EXPECT_FALSE(o.corrupted);
    ASSERT_EQ(o.entries, 3);
    EXPECT_EQ(name(o, 1), "a.txt");
    EXPECT_EQ(name(o, 2), "dir/");
    EXPECT_EQ(name(o, 3), "dir/b.bin");
    // A comment belongs to its own record only.
    EXPECT_EQ(o.archive->Data().entries_1[3]->StoredComment(), "note");
    EXPECT_EQ(o.archive->Data().entries_1[1]->StoredComment(), "");
    EXPECT_EQ(o.archive->Comment(), "archive comment");
    EXPECT_TRUE(o.archive->Data().entries_1[1]->Extra().IsLocked());
}

TEST(ZipDirectoryReader, EmptyArchiveAndLongestComment)
{
    // With no entries the archive is just the 22-byte end record, and reading it counts as success
    // with zero entries.
    const auto empty = readDirectory(zipfixture::build({}).bytes);
    EXPECT_TRUE(empty.read);
    EXPECT_EQ(empty.entries, 0);

    // 65535 is the most a 16-bit comment length can state. The end record then starts 65535 + 22 =
    // 65557 bytes before the end of the stream, so the backward search has to reach that far.
    const QByteArray comment(65535, 'c');
    const auto longest = readDirectory(zipfixture::build(kThree, comment).bytes);
    EXPECT_TRUE(longest.read) << longest.error.toStdString();
    EXPECT_EQ(longest.archive->Comment().size(), 65535);
}

// One malformed archive per row, each with the text it must get.
TEST(ZipDirectoryReader, MalformedArchivesGetTheirTexts)
{
    const QString notZip = "File does not appear to be a Zip file ('PK' header missing)";
    const QString noDir = "Central Directory not found; probably a damaged Zip file";
    const QString multi = "This is part of a multi-segment archive, which is not supported by the ZipArchive class";
    // This text and the next differ only in the final full stop. The one with it reports an
    // impossible directory size, the one without it a record that cannot be read, so both
    // spellings must stay as they are.
    const QString sizeBad = "Central Directory is corrupted.";
    const QString recordBad = "Central Directory is corrupted";
    const QString newer = "Archive was written in a newer format than what this software supports (it supports up "
                          "to v2.0 archives)";
    const auto good = zipfixture::build(kThree);
    const int64_t end = good.endOffset;
    const int64_t dir = good.directoryOffset;

    struct Row
    {
        const char *what;
        QByteArray bytes;
        QString error;
        // True for damage. An archive that is merely unsupported, or does not start like a zip, is
        // refused without this mark.
        bool corrupted;
    };
    QList<Row> rows;
    rows.append({"self-extractor prefix", "MZ\x90\x00" + good.bytes, notZip, false});
    // Begins with PK, so it gets past the header check and fails at the search for the end record.
    rows.append({"short file", QByteArray("PK\x03\x04", 4), noDir, true});
    QByteArray b = good.bytes;
    zipfixture::put16(b, end + 4, 1);
    rows.append({"disk number", b, multi, false});
    b = good.bytes;
    // Offset 8 counts the records on this disk, offset 10 the records in total. Here 2 stands
    // against 3, which is taken to mean that other segments exist.
    zipfixture::put16(b, end + 8, 2);
    rows.append({"counts differ", b, multi, false});
    b = good.bytes;
    // A directory record has at least 46 bytes, so three need 3 * 46 = 138, more than the 100
    // stated.
    zipfixture::put32(b, end + 12, 100);
    rows.append({"3 records in 100 bytes", b, sizeBad, true});
    b = zipfixture::build({}).bytes;
    // The end record starts at byte 0 here, so 12 is its size field. 0x80000000 read as a signed
    // 32-bit number is -2147483648; with no records to hold, the sign is all that is wrong.
    zipfixture::put32(b, 12, 0x80000000);
    rows.append({"negative size, no records", b, sizeBad, true});
    b = good.bytes;
    // Seven bytes into the first record there is no record signature, so reading stops before any
    // field is used.
    zipfixture::put32(b, end + 16, static_cast<uint32_t>(dir + 7));
    rows.append({"wrong directory offset", b, recordBad, true});
    b = good.bytes;
    zipfixture::put32(b, end + 16, static_cast<uint32_t>(dir + 1000));
    rows.append({"directory beyond its end record", b, recordBad, true});
    b = good.bytes;
    // Name length of the first record; 60000 bytes would run far beyond this small archive. The
    // row after it does the same with the extra field length at offset 30.
    zipfixture::put16(b, dir + 28, 60000);
    rows.append({"lying name length", b, recordBad, true});
    b = good.bytes;
    zipfixture::put16(b, dir + 30, 9000);
    rows.append({"lying extra length", b, recordBad, true});
    b = good.bytes;
    // Version needed to extract, in tenths: 45 means 4.5, above the supported 2.0, which is stored
    // as 20.
    zipfixture::put16(b, dir + 6, 45);
    rows.append({"version 45", b, newer, false});
    b = good.bytes;
    // All ones is the zip64 sign that the real value is kept elsewhere, so it must be reported as
    // a newer format and not as a wrong offset.
    zipfixture::put32(b, end + 16, 0xFFFFFFFF);
    rows.append({"saturated offset", b, newer, false});
    b = good.bytes;
    zipfixture::put32(b, end + 12, 0xFFFFFFFF);
    rows.append({"saturated size", b, newer, false});
    // A zip64 end record and locator in front of the ordinary end record.
    b = good.bytes;
    // The locator is 4 + 4 + 8 + 4 = 20 bytes long and sits directly before the end record. The
    // directory in front of it does not move, so its stated offset remains right.
    b.insert(end, zipfixture::le32(0x07064B50) + zipfixture::le32(0) + QByteArray(8, '\0') + zipfixture::le32(1));
    rows.append({"zip64 locator", b, newer, false});
    // The end record further back than the search reaches.
    rows.append({"end record out of reach", good.bytes + QByteArray(70000, 'x'), noDir, true});
    // Even the longest piece, seven eighths, lacks more than the 22 bytes of the end record, while
    // the shortest still begins with PK. All seven therefore end in the same error.
    for (int eighth = 1; eighth < 8; ++eighth)
        rows.append({"truncated", good.bytes.left(good.bytes.size() * eighth / 8), noDir, true});

    for (const Row &row : rows) {
        const auto o = readDirectory(row.bytes);
        EXPECT_FALSE(o.read) << row.what;
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(o.error.toStdString(), row.error.toStdString()) << row.what;
        EXPECT_EQ(o.corrupted, row.corrupted) << row.what;
    }
}

TEST(ZipDirectoryReader, MoreRecordsThanAnnouncedAreReadAndMarkTheArchive)
{
    auto b = zipfixture::build(kThree).bytes;
    const auto built = zipfixture::build(kThree);
    // Both counts are lowered together. If just one were, the archive would be refused as
    // multi-segment, as in the "counts differ" row.
    zipfixture::put16(b, built.endOffset + 8, 2);
    zipfixture::put16(b, built.endOffset + 10, 2);
    const auto o = readDirectory(b);
    EXPECT_TRUE(o.read);
    EXPECT_EQ(o.entries, 3);
    EXPECT_TRUE(o.corrupted);
}

TEST(ZipDirectoryReader, LocalHeaderScan)
{
    auto built = zipfixture::build(kThree);
    QByteArray b = built.bytes;
    // Ten bytes of the first directory record remain, too few for a record, and the end record is
    // gone.
    b.truncate(built.directoryOffset + 10); // directory lost
    const auto o = readDirectory(b, true);
    EXPECT_TRUE(o.read);
    EXPECT_TRUE(o.corrupted);
    ASSERT_EQ(o.entries, 3);
    EXPECT_EQ(name(o, 3), "dir/b.bin");
    // Offset 42 of a directory header holds the position of the local header. The scan has no
    // directory to copy it from, so it must fill in the place where it found the entry.
    EXPECT_EQ(zipbytes::le32(o.archive->Data().entries_1[3]->z_Header(), 42), built.localOffsets[2]);
    // A lying name length in a local header ends the scan, it never reads past the stream.
    zipfixture::put16(b, built.localOffsets[2] + 26, 60000);
    // Entries found before the damaged header are kept, so three become two.
    EXPECT_EQ(readDirectory(b, true).entries, 2);
}

TEST(ZipDirectoryReader, DataDescriptorSearch)
{
    // Data that holds a descriptor signature not followed by a header must not end the entry there.
    QByteArray data = "first " + zipfixture::le32(0x08074B50) + QByteArray(16, 'z') + " rest";
    const uint32_t crc = zipcrc::Crc32(data);
    // One local header and its data, without a directory. Flag value 8 is bit 3: CRC and sizes
    // follow the data, so those three fields are zero here and the reader has to search for the
    // descriptor.
    QByteArray b = zipfixture::le32(0x04034B50) + zipfixture::le16(20) + zipfixture::le16(8) +
                   zipfixture::le16(0) + QByteArray(4, '\0') + zipfixture::le32(0) + zipfixture::le32(0) +
                   zipfixture::le32(0) + zipfixture::le16(1) + zipfixture::le16(0) + "d" + data;
    // Signature, CRC, compressed size and uncompressed size, 4 bytes each. The data is stored with
    // method 0, so both sizes are the same: 6 + 4 + 16 + 5 = 31.
    const QByteArray descriptor = zipfixture::le32(0x08074B50) + zipfixture::le32(crc) +
                                  zipfixture::le32(static_cast<uint32_t>(data.size())) +
                                  zipfixture::le32(static_cast<uint32_t>(data.size()));
    // The descriptor as the last 16 bytes of the stream is accepted.
    auto o = readDirectory(b + descriptor, true);
    ASSERT_EQ(o.entries, 1);
    const QByteArray &h = o.archive->Data().entries_1[1]->z_Header();
    // Offsets 16, 20 and 24 of a directory header hold the CRC, the compressed and the
    // uncompressed size. The local header has zeros there, so these values can only come from the
    // descriptor.
    EXPECT_EQ(zipbytes::le32(h, 16), crc);
    EXPECT_EQ(zipbytes::le32(h, 20), static_cast<uint32_t>(data.size()));

    // No descriptor at all: the entry gets every remaining byte and an unknown size.
    o = readDirectory(b, true);
    ASSERT_EQ(o.entries, 1);
    EXPECT_EQ(zipbytes::le32(o.archive->Data().entries_1[1]->z_Header(), 20), static_cast<uint32_t>(data.size()));
    // The compressed size can be counted from the bytes that are left, the uncompressed size
    // cannot, so it is set to all ones.
    EXPECT_EQ(zipbytes::le32(o.archive->Data().entries_1[1]->z_Header(), 24), 0xFFFFFFFFu);
}

// Archives made by Info-ZIP zip read back with the names it was given.
TEST(ZipDirectoryReader, ReadsInfoZipArchives)
{
    const QString zip = QStandardPaths::findExecutable("zip");
    if (zip.isEmpty())
        GTEST_SKIP() << "zip is not installed";
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("tree/empty");
    QFile f(dir.filePath("tree/a.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(5000, 'a'));
    // Closing writes out buffered bytes, so that zip sees the full 5000.
    f.close();
    QFile::link("a.txt", dir.filePath("tree/link"));
    QProcess p;
    p.setWorkingDirectory(dir.path());
    // -r descends into folders, -y stores the symbolic link as a link instead of following it, and
    // -q silences the output. Giving the relative name from the working directory makes the stored
    // names start with "tree/".
    p.start(zip, {"-r", "-y", "-q", "out.zip", "tree"});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0);
    QFile archive(dir.filePath("out.zip"));
    ASSERT_TRUE(archive.open(QIODevice::ReadOnly));
    for (bool scan : {false, true}) {
        const auto o = readDirectory(archive.readAll(), scan);
        // readAll leaves the file at its end; without going back, the second pass would read an
        // empty archive.
        archive.seek(0);
        ASSERT_TRUE(o.read) << o.error.toStdString();
        QList<QByteArray> names;
        for (int i = 1; i <= o.entries; ++i)
            names.append(name(o, i));
        // zip stores files in the order it meets them in the folder, which is not fixed, so the
        // names are sorted before comparing.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (QList<QByteArray> {"tree/", "tree/a.txt", "tree/empty/", "tree/link"})) << scan;
    }
}

TEST(ZipDirectoryReader, AppleDoubleCompanionsArePaired)
{
    struct Row
    {
        QList<QByteArray> stored;
        // Stored names that must remain as entries of their own after merging, in order.
        QList<QByteArray> left;
        QByteArray partner;   // the entry that holds a companion, if any
        QByteArray companion; // its companion's stored name
    };
    // In the first row the companion joins a/b and the __MACOSX folders vanish too. In the second,
    // a/b does not exist, so its companion stays an ordinary entry. In the fourth, x takes one
    // companion, "._x", and the other stays. Folders "a" and "A" do not match, yet "__macosx" is
    // accepted in lower case. A name without the "._" prefix is no companion, even inside
    // __MACOSX.
    const QList<Row> rows = {
        {{"__MACOSX/", "__MACOSX/a/", "__MACOSX/a/._b", "a/b"}, {"a/b"}, "a/b", "__MACOSX/a/._b"},
        {{"a/._b", "c"}, {"a/._b", "c"}, {}, {}},
        {{"dir/", "._dir"}, {"dir/"}, "dir/", "._dir"},
        {{"x", "__MACOSX/._x", "._x"}, {"x", "__MACOSX/._x"}, "x", "._x"},
        {{"a/b", "A/._b"}, {"a/b", "A/._b"}, {}, {}},
        {{"b", "__macosx/._b"}, {"b"}, "b", "__macosx/._b"},
        {{"__MACOSX/notes", "n"}, {"__MACOSX/notes", "n"}, {}, {}},
    };
    for (const Row &row : rows) {
        QList<Entry> entries;
        for (const QByteArray &n : row.stored)
            entries.append(Entry(n, n.endsWith('/') ? QByteArray() : QByteArray("data")));
        const auto o = readDirectory(zipfixture::build(entries).bytes, false, true);
        ASSERT_TRUE(o.read);
        QList<QByteArray> left;
        for (int i = 1; i <= o.entries; ++i) {
            const auto &e = o.archive->Data().entries_1[i];
            left.append(e->z_origEncodedName());
            // Rows without a pair have an empty partner, which equals no stored name, so the block
            // is skipped for them.
            if (e->z_origEncodedName() == row.partner) {
                ASSERT_TRUE(e->AppleDoubleEntry()) << row.partner.constData();
                EXPECT_EQ(e->AppleDoubleEntry()->z_origEncodedName(), row.companion);
                EXPECT_TRUE(e->AppleDoubleEntry()->IsAppleDoubleEntry());
            }
        }
        EXPECT_EQ(left, row.left) << row.stored.join(' ').constData();
        // Set as soon as a pair is made, also for one outside __MACOSX such as "dir/" with
        // "._dir".
        EXPECT_EQ(o.archive->Data().dittoFormat, !row.partner.isEmpty());
    }
    // Without merging, everything stays.
    EXPECT_EQ(readDirectory(zipfixture::build({Entry("__MACOSX/._a", "d"), Entry("a", "d")}).bytes).entries, 2);
}

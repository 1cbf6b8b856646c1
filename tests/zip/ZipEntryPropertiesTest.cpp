/*
 * Checks how entries decode and change their header fields, how an archive looks up and builds
 * paths, and how names are converted to and from the stored encodings. Some entries are made
 * directly from handmade 46-byte directory headers, others come from archives opened from memory
 * or from a temporary folder. Two settings reach beyond a single object, the TZ variable and
 * ZipConfig::EmulateOSXRenaming, and both are put back to a default after use so that later tests
 * are not affected.
 */
#include "zipextract.h"
#include "zipfixture.h"

#include <support/zip/VimtFolderItem.h>
#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipExtraField.h>

#include <platform/BinaryStream.h>
#include <platform/RuntimeException.h>

#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using zipfixture::Entry;

namespace {

// Sets the process time zone for one scope. tzset makes the C library take up the changed TZ, both
// on entry and on exit. The destructor removes TZ altogether, so scopes must not be nested.
struct Zone
{
    explicit Zone(const char *zone)
    {
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~Zone()
    {
        ::unsetenv("TZ");
        ::tzset();
    }
};

// A directory header that is zero except for the DOS time at offset 12 and the DOS date at offset
// 14.
QByteArray header(uint16_t time, uint16_t date)
{
    QByteArray h(46, '\0');
    zipfixture::put16(h, 12, time);
    zipfixture::put16(h, 14, date);
    return h;
}

} // namespace

TEST(ZipEntryProperties, DosDatesAndTheCurrentOffset)
{
    struct Row
    {
        const char *zone;
        int offset;
    };
    // POSIX zone strings count westwards, so "-5:30" lies east of Greenwich and gives +330
    // minutes, and "3:30" gives -210.
    for (const Row row : {Row{"<+0530>-5:30", 330}, Row{"<-0330>3:30", -210}, Row{"UTC", 0}}) {
        Zone zone(row.zone);
        EXPECT_EQ(ZipEntryBase::UTCOffsetInMinutes(), row.offset) << row.zone;
        // 0x6DBD is 13 * 2048 + 45 * 32 + 29, with seconds stored halved: 13:45:58. 0x3A6F is 29 *
        // 512 + 3 * 32 + 15, with years counted from 1980: 2009-03-15. DOS times carry no zone, so
        // the clock reading must be the same in all three rows.
        ZipEntry e(nullptr, header(0x6DBD, 0x3A6F), "f", nullptr, {});
        const auto when = e.Time();
        ASSERT_TRUE(when.has_value());
        EXPECT_EQ(when->date(), QDate(2009, 3, 15)) << row.zone;
        EXPECT_EQ(when->time(), QTime(13, 45, 58)) << row.zone;
        EXPECT_EQ(when->timeSpec(), Qt::LocalTime);
    }
    // Time and date both zero mean that no time is stored. With a date alone, as in the next
    // check, the result is midnight.
    EXPECT_FALSE(ZipEntry(nullptr, header(0, 0), "f", nullptr, {}).Time().has_value());
    EXPECT_EQ(ZipEntry(nullptr, header(0, 0x3A6F), "f", nullptr, {}).Time()->time(), QTime(0, 0));
    // Month and day 0 are counted on from the start of the year.
    EXPECT_EQ(ZipEntry(nullptr, header(0, 0x3A00), "f", nullptr, {}).Time()->date(), QDate(2008, 11, 30));
}

TEST(ZipEntryProperties, HeaderFieldsAndSetters)
{
    QByteArray h(46, '\0');
    h[5] = 3;
    // Bit 0 marks encryption, bit 3 a data descriptor.
    zipfixture::put16(h, 8, 0x0009);
    zipfixture::put16(h, 10, 8);
    // Above 2147483647, so the sizes must be read as unsigned and returned in a wider type; a
    // signed 32-bit read would make them negative.
    zipfixture::put32(h, 20, 3000000000u);
    zipfixture::put32(h, 24, 3000000000u);
    zipfixture::put16(h, 36, 3);
    // The top bit is set, and the attributes are returned as a signed number, hence the check for
    // a value below zero.
    zipfixture::put32(h, 38, 0x81ED0000);
    auto built = zipfixture::build({Entry("docs/"), Entry("docs/readme.txt", "text")});
    ZipArchive z;
    ASSERT_TRUE(z.Open(std::make_unique<platform::BinaryStream>(built.bytes), true, nullptr, false, true));
    // Tied to the open archive's data so that the setters can mark it changed, though it is not in
    // the archive's entry list.
    ZipEntry e(&z.Data(), h, "docs/readme.txt", nullptr, {});
    EXPECT_TRUE(e.IsEncrypted());
    EXPECT_EQ(e.CompressionMethod(), 8);
    EXPECT_EQ(e.CompressedSize(), 3000000000LL);
    EXPECT_EQ(e.Size(), 3000000000LL);
    EXPECT_LT(e.ExternalFileAttributes(), 0);
    EXPECT_EQ(e.OSMadeBy(), 3);
    EXPECT_EQ(e.Name(), "readme.txt");
    QStringList path;
    e.GetPath(path);
    EXPECT_EQ(path, QStringList({"docs", "readme.txt"}));
    // The comparison ignores case but needs the whole path, extension included.
    EXPECT_TRUE(e.SameRawPath("DOCS/README.TXT"));
    EXPECT_FALSE(e.SameRawPath("docs/readme"));
    EXPECT_FALSE(e.CanExtract());

    // Every setter marks the archive changed, so a Flush would store it.
    using Setter = std::function<void(ZipEntry &)>;
    const QList<std::pair<const char *, Setter>> setters = {
        {"SetTextFileFlag", [](ZipEntry &x) { x.SetTextFileFlag(false); }},
        {"SetOSMadeBy", [](ZipEntry &x) { x.SetOSMadeBy(259); }},
        {"SetExternalFileAttributes", [](ZipEntry &x) { x.SetExternalFileAttributes(0x41ED0010); }},
        {"SetComment", [](ZipEntry &x) { x.SetComment("note"); }},
        {"SetExtraFieldInCentralDir", [](ZipEntry &x) { x.SetExtraFieldInCentralDir(nullptr); }},
    };
    for (const auto &[what, set] : setters) {
        // Cleared before each setter; otherwise the mark left by the first would hide a later one
        // that sets nothing. The changes to e itself add up and are checked after the loop.
        z.Data().dirty = false;
        set(e);
        EXPECT_TRUE(z.Data().dirty) << what;
    }
    EXPECT_EQ(zipfixture::le16(0).size(), 2);
    EXPECT_FALSE(e.IsTextFile());
    // The field held 3. Clearing the text flag, bit 0, must leave the other bit, so 2 remains.
    EXPECT_EQ(static_cast<uint8_t>(e.z_Header().at(36)), 2);
    // 259 was set, but the field is one byte wide: 259 - 256 = 3.
    EXPECT_EQ(e.OSMadeBy(), 3);
    EXPECT_EQ(e.ExternalFileAttributes(), 0x41ED0010);
    EXPECT_EQ(e.Comment(), "note");
    // Setting null leaves an empty, locked field, not a null pointer.
    EXPECT_TRUE(e.ExtraFieldInCentralDir()->IsLocked());
    EXPECT_EQ(e.ExtraFieldInCentralDir()->AsData(), "");

    // The local extra field is read from the archive and the stream's position is kept.
    ZipEntry *folder = z.Entry(1);
    EXPECT_TRUE(folder->IsDirectory());
    EXPECT_EQ(folder->Name(), "docs");
    platform::BinaryStream &s = *z.Data().zipStream;
    s.SetPosition(7);
    ASSERT_TRUE(z.Entry(2)->ExtraField());
    EXPECT_EQ(s.Position(), 7);
    QByteArray bad(46, '\0');
    // Offset 42 is the local header position. Byte 3 lies inside the first local header, so no
    // signature is found there, and the stream position must be restored on this failure as well.
    zipfixture::put32(bad, 42, 3);
    ZipEntry nowhere(&z.Data(), bad, "x", nullptr, {});
    EXPECT_FALSE(nowhere.ExtraField());
    EXPECT_EQ(nowhere.ErrorMessage(),
              "Invalid Local File Header signature (archive appears to be severely corrupted)");
    EXPECT_EQ(s.Position(), 7);
    ZipEntry *kept = z.Entry(2);
    // Shares ownership so that the raw pointer kept stays valid after Close; it has to be taken
    // before the archive is closed.
    std::shared_ptr<ZipEntry> alive = z.Data().entries_1[2];
    z.Close();
    EXPECT_FALSE(kept->ExtraField());
    EXPECT_EQ(kept->ErrorMessage(), "Archive is closed");
}

TEST(ZipArchivePaths, LookupsAndRawPaths)
{
    auto built = zipfixture::build(
        {Entry("docs/"), Entry("docs/readme.txt", "a"), Entry("twice", "1"), Entry("twice", "2")});
    ZipArchive z;
    EXPECT_THROW(z.EntryCount(), platform::RuntimeException);
    EXPECT_TRUE(z.AllEntriesAsRawPaths().isEmpty());
    // Indexes start at 1, so 0 means not found.
    EXPECT_EQ(z.IndexOfEntry(nullptr), 0);
    ASSERT_TRUE(z.OpenBytes(built.bytes));
    EXPECT_EQ(z.EntryIdxByRawPath("docs/readme.txt"), 2);
    // One leading slash is ignored, and so is case. A folder is found only with its trailing
    // slash, which is why "docs" gives 0 and "docs/" gives 1.
    EXPECT_EQ(z.EntryIdxByRawPath("/docs/readme.txt"), 2);
    EXPECT_EQ(z.EntryIdxByRawPath("DOCS/README.TXT"), 2);
    EXPECT_EQ(z.EntryIdxByRawPath("docs"), 0);
    EXPECT_EQ(z.EntryIdxByRawPath("docs/"), 1);
    EXPECT_EQ(z.EntryIdxByRawPath("twice", 1), 3);
    // The second argument is the index to start from. With four entries 1 to 5 are allowed, where
    // 5 searches nothing and gives 0; 0 and 6 are out of bounds.
    EXPECT_EQ(z.EntryIdxByRawPath("twice", 4), 4);
    EXPECT_EQ(z.EntryIdxByRawPath("twice", 5), 0);
    EXPECT_THROW(z.EntryIdxByRawPath("twice", 6), platform::OutOfBoundsException);
    EXPECT_THROW(z.EntryIdxByRawPath("twice", 0), platform::OutOfBoundsException);
    EXPECT_EQ(z.IndexOfEntry(z.Entry(3)), 3);
    EXPECT_EQ(z.AllEntriesAsRawPaths(), QStringList({"docs/", "docs/readme.txt", "twice", "twice"}));
    EXPECT_FALSE(z.IsWritable());
    // This archive was opened from bytes and has no file whose size could be asked.
    EXPECT_THROW(z.ArchiveSize(), platform::NilObjectException);
    EXPECT_EQ(z.z_pathToEncName("/a/b.txt"), "a/b.txt");
    // Just one leading slash is removed, and a path with nothing left becomes "/".
    EXPECT_EQ(z.z_pathToEncName("//a"), "/a");
    EXPECT_EQ(z.z_pathToEncName("/"), "/");
    EXPECT_EQ(z.z_pathToEncName(""), "/");

    // Parts are joined with slashes, so a slash inside a part must be replaced or it would add a
    // level. Empty parts are kept.
    EXPECT_EQ(ZipArchive::RawPath(QStringList({"a", "b/c", "d"})), "a/b-c/d");
    EXPECT_EQ(ZipArchive::RawPath(QStringList()), "");
    EXPECT_EQ(ZipArchive::RawPath(QStringList({"a", "", "b"})), "a//b");
    EXPECT_EQ(ZipArchive::CleanName("a/b\\c"), "a-b-c");
    EXPECT_FALSE(ZipArchive::IsValidName("a/b\\c"));
    EXPECT_TRUE(ZipArchive::IsValidName("a-b"));
    // In this mode a slash becomes a colon and a backslash is left alone. The setting is global,
    // so it must be switched off again below.
    ZipConfig::EmulateOSXRenaming = true;
    EXPECT_EQ(ZipArchive::CleanName("a/b\\c"), "a:b\\c");
    EXPECT_EQ(ZipArchive::RawPath(QStringList({"a", "b/c"})), "a/b:c");
    ZipConfig::EmulateOSXRenaming = false;

    QTemporaryDir dir;
    zipextract::writeFile(dir.path() + "/sub/file.txt", "x");
    const platform::FolderItem base(dir.path());
    EXPECT_EQ(ZipArchive::RawPath(base, platform::FolderItem(dir.path() + "/sub/file.txt")), "sub/file.txt");
    // An empty result means that there is no path below the base: the item is the base itself, or,
    // in the next two checks, lies outside it.
    EXPECT_EQ(ZipArchive::RawPath(base, base), "");
    EXPECT_EQ(ZipArchive::RawPath(platform::FolderItem(dir.path() + "/sub/file.txt"), base), "");
    EXPECT_EQ(ZipArchive::RawPath(platform::FolderItem(dir.path() + "/sub"), base), "");
    // Same item is device and inode: "A" and "a" differ on a case-sensitive file system.
    zipextract::writeFile(dir.path() + "/A", "1");
    zipextract::writeFile(dir.path() + "/a", "2");
    const platform::FolderItem upper(dir.path() + "/A");
    const platform::FolderItem lower(dir.path() + "/a");
    const platform::FolderItem upperAgain(dir.path() + "/./A");
    EXPECT_FALSE(VimtFolderItem::SameFolderItem(&upper, &lower));
    EXPECT_TRUE(VimtFolderItem::SameFolderItem(&upper, &upperAgain));
    EXPECT_TRUE(VimtFolderItem::SameFolderItem(nullptr, nullptr));
    EXPECT_FALSE(VimtFolderItem::SameFolderItem(&upper, nullptr));

    z.Close();
    ZipArchive file;
    ASSERT_TRUE(file.Open(platform::FolderItem(dir.path() + "/made.zip"), true));
    EXPECT_TRUE(file.IsWritable());
    EXPECT_EQ(file.EntryCount(), 0);
    // A second Open on an object that is still open returns false with an error text; it does not
    // throw.
    EXPECT_FALSE(file.Open(platform::FolderItem(dir.path() + "/made.zip"), true));
    EXPECT_EQ(file.ErrorMessage(), "Unexpected error (exception)");
    ZipArchive missing;
    EXPECT_FALSE(missing.Open(platform::FolderItem(dir.path() + "/none.zip"), false));
    EXPECT_EQ(missing.ErrorMessage(), "Opening the archive file failed");
    zipextract::writeFile(dir.path() + "/real.zip", built.bytes);
    ZipArchive real;
    ASSERT_TRUE(real.Open(platform::FolderItem(dir.path() + "/real.zip"), true));
    EXPECT_TRUE(real.IsWritable());
    // Opening an existing file for writing already marks the archive as changed.
    EXPECT_TRUE(real.Data().dirty);
    EXPECT_EQ(real.ArchiveSize(), built.bytes.size());
    ZipArchive scanned;
    ASSERT_TRUE(scanned.Open(platform::FolderItem(dir.path() + "/real.zip"), true, nullptr, true, true));
    // Write access was requested, but an archive read by scanning its local headers is opened
    // read-only.
    EXPECT_FALSE(scanned.IsWritable());
    EXPECT_TRUE(scanned.IsCorrupted());
}

TEST(ZipArchivePaths, NameEncodings)
{
    const platform::TextEncoding cp437 = ZipArchive::EncodedAsDOSLatinUS();
    const platform::TextEncoding cp1252 = ZipArchive::EncodedAsWinLatin1();
    const platform::TextEncoding mac = ZipArchive::EncodedAsMacDefault();
    const platform::TextEncoding utf8 = ZipArchive::EncodedAsUnicode();
    struct Row
    {
        const platform::TextEncoding *encoding;
        QString text;
        QByteArray stored;
    };
    // Characters missing from the target encoding become a single underscore. The literals are
    // split before "5" because a hex escape takes in all hex digits that follow, so "\x80" and "5"
    // written together would be one escape.
    const QList<Row> rows = {
        {&cp437, QString::fromUtf8("caf\xC3\xA9"), "caf\x82"},
        // A box-drawing character that CP437 has but Windows Latin 1 lacks is not stored as its CP437 byte.
        {&cp437, QString::fromUtf8("\xE2\x94\x80"), "_"},
        {&cp437, QString::fromUtf8("\xE2\x82\xAC"), "_"}, // in Windows Latin 1, not in CP437
        {&cp1252, QString::fromUtf8("\xE2\x82\xAC" "5"), "\x80" "5"},
        {&cp1252, QString::fromUtf8("\xE4\xB8\xAD"), "_"},
        {&cp1252, "a&b", "a&b"},
        {&mac, QString::fromUtf8("caf\xC3\xA9"), "caf\x8E"},
        {&utf8, QString::fromUtf8("\xE4\xB8\xAD"), "\xE4\xB8\xAD"},
    };
    for (const Row &row : rows) {
        ZipArchiveData d;
        d.setArchiveEncoding(row.encoding);
        // Compared as hex so that a failure shows the exact bytes.
        EXPECT_EQ(d.encodeForZip(row.text).toHex().toStdString(), row.stored.toHex().toStdString())
            << row.text.toStdString();
    }
    // Reading: the asked encoding, except that flag bit 11 means UTF-8 whatever was asked.
    auto entries = zipfixture::build({Entry("caf\x82.txt", "1"), Entry("\xC3\xBC.txt", "2")});
    // Flag field of the second directory record: 46 fixed bytes and 8 name bytes of the first
    // record, then 8 into the second. 0x0800 is bit 11, and the local header, with its flags at
    // offset 6, is patched to agree.
    zipfixture::put16(entries.bytes, entries.directoryOffset + 46 + 8 + 8, 0x0800);
    zipfixture::put16(entries.bytes, entries.localOffsets.at(1) + 6, 0x0800);
    ZipArchive z;
    ASSERT_TRUE(z.Open(std::make_unique<platform::BinaryStream>(entries.bytes), false, &cp437, false, true));
    EXPECT_EQ(z.Entry(1)->RawPath(), QString::fromUtf8("caf\xC3\xA9.txt"));
    EXPECT_EQ(z.Entry(2)->RawPath(), QString::fromUtf8("\xC3\xBC.txt"));
    // Names are compared after decoding, so case is ignored for accented letters too.
    EXPECT_EQ(z.EntryIdxByRawPath(QString::fromUtf8("CAF\xC3\xA9.TXT")), 1);

    // The Mac block's name: a long one is cut at 255 bytes on a character boundary.
    ZipArchive empty;
    // 200 letters of 2 bytes each make 400. The length has to fit in one byte, and 255 would split
    // a letter, so 127 letters or 254 bytes remain.
    const QString longName = QString(200, QChar(0xE9));
    const QByteArray block = empty.MakeZipExtraField("TEXT", "ttxt", longName)->AsData();
    EXPECT_EQ(static_cast<uint8_t>(block.at(8)), 254);
    // Beside the name there are 4 bytes of id and length, 4 of signature, 1 of name length and 8
    // of type and creator: 17. Without a name the length byte goes too, which gives the 16 bytes
    // checked below.
    EXPECT_EQ(block.size(), 254 + 17);
    QByteArray type, creator, name;
    ASSERT_TRUE(ZipExtraField(block).GetTypeCreatorName(type, creator, name));
    EXPECT_EQ(QString::fromUtf8(name), QString(127, QChar(0xE9)));
    EXPECT_EQ(empty.MakeZipExtraField("ABCD", "WXYZ", "")->AsData(),
              QByteArray("\x05\x27\x0C\x00ZPITABCDWXYZ", 16));
    QTemporaryDir dir;
    zipextract::writeFile(dir.path() + "/f", "x");
    // With an empty name, neither a folder nor a file gets a block.
    EXPECT_EQ(empty.MakeZipExtraField(platform::FolderItem(dir.path()), ""), nullptr);
    EXPECT_EQ(empty.MakeZipExtraField(platform::FolderItem(dir.path() + "/f"), ""), nullptr);
    ASSERT_NE(empty.MakeZipExtraField(platform::FolderItem(dir.path()), "d"), nullptr);
    // One name byte plus the 17 fixed ones.
    EXPECT_EQ(empty.MakeZipExtraField(platform::FolderItem(dir.path()), "d")->AsData().size(), 18);
}

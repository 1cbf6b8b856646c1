// What an archive may cost at extraction: where it may write, how much memory and disk it may take, and
// what a failure leaves behind.
#include "zipextract.h"
#include "zipfixture.h"

#include <support/zip/RsrcForkStreams.h>
#include <support/zip/ZipArchive.h>
#include <support/zip/ZipConfig.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipFolderItem.h>

#include <QDateTime>
#include <QDir>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <zlib.h>

using zipextract::listTree;
using zipextract::readFile;
using zipextract::writeFile;
using zipfixture::Entry;
using zipfixture::le16;
using zipfixture::le32;

namespace {

QByteArray be32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// One deflated entry of prefix followed by zeros bytes of zero, made without holding the zeros.
struct Deflated
{
    QByteArray compressed;
    uint32_t crc = 0;
    int64_t size = 0;
};

Deflated deflateWithZeros(const QByteArray &prefix, int64_t zeros)
{
    Deflated d;
    z_stream z {};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_RLE); // runs of zeros cost next to nothing
    QByteArray out(1 << 16, '\0');
    auto feed = [&](const QByteArray &in, int flush) {
        z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
        z.avail_in = static_cast<uInt>(in.size());
        do {
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            deflate(&z, flush);
            d.compressed.append(out.constData(), out.size() - static_cast<qsizetype>(z.avail_out));
        } while (z.avail_out == 0);
        d.crc = static_cast<uint32_t>(crc32(d.crc, reinterpret_cast<const Bytef *>(in.constData()),
                                            static_cast<uInt>(in.size())));
        d.size += in.size();
    };
    feed(prefix, Z_NO_FLUSH);
    const QByteArray block(1 << 20, '\0');
    for (int64_t left = zeros; left > 0; left -= block.size())
        feed(left >= block.size() ? block : block.left(static_cast<qsizetype>(left)), Z_NO_FLUSH);
    feed({}, Z_FINISH);
    deflateEnd(&z);
    return d;
}

// An archive of deflated entries whose bytes are given already compressed.
QByteArray archiveOf(const QList<std::pair<QByteArray, Deflated>> &entries)
{
    QByteArray bytes;
    QByteArray directory;
    for (const auto &[name, d] : entries) {
        const QByteArray common = le16(0) + le16(8) + le16(0x6000) + le16(0x5A21) + le32(d.crc) +
                                  le32(static_cast<uint32_t>(d.compressed.size())) +
                                  le32(static_cast<uint32_t>(d.size)) + le16(static_cast<uint16_t>(name.size())) +
                                  le16(0);
        directory += le32(0x02014B50) + QByteArray("\x14\x03", 2) + le16(20) + common + le16(0) + le16(0) + le16(0) +
                     le32(0x81A40000) + le32(static_cast<uint32_t>(bytes.size())) + name;
        bytes += le32(0x04034B50) + le16(20) + common + name + d.compressed;
    }
    const auto count = static_cast<uint16_t>(entries.size());
    return bytes + directory + le32(0x06054B50) + le16(0) + le16(0) + le16(count) + le16(count) +
           le32(static_cast<uint32_t>(directory.size())) + le32(static_cast<uint32_t>(bytes.size())) + le16(0);
}

// A MacBinary II header for a data fork and a resource fork of the given lengths.
QByteArray macBinaryHeader(const QByteArray &name, uint32_t dataLength, uint32_t forkLength)
{
    QByteArray h(128, '\0');
    h[1] = static_cast<char>(name.size());
    h.replace(2, name.size(), name);
    h.replace(65, 8, "TEXTttxt");
    h.replace(83, 4, be32(dataLength));
    h.replace(87, 4, be32(forkLength));
    h.replace(95, 4, be32(3452889600u));
    h[122] = static_cast<char>(129);
    h[123] = static_cast<char>(129);
    const uint16_t crc = ZipEntryBase::z_CRC(h, 124);
    h[124] = static_cast<char>(crc >> 8);
    h[125] = static_cast<char>(crc & 0xFF);
    return h;
}

int64_t peakResidentKiB()
{
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Sets the free space every extraction sees for the guard's life.
struct FakeFreeSpace
{
    explicit FakeFreeSpace(int64_t bytes)
    {
        ZipConfig::FreeSpaceQuery = [bytes](const QString &) { return bytes; };
    }
    ~FakeFreeSpace() { ZipConfig::FreeSpaceQuery = nullptr; }
};

std::shared_ptr<ZipArchive> openShared(const QByteArray &bytes)
{
    auto zip = std::make_shared<ZipArchive>();
    EXPECT_TRUE(zip->OpenBytes(bytes)) << zip->ErrorMessage().toStdString();
    return zip;
}

const QString kThroughLink = "A folder on the way to the destination is a symbolic link. Won't write through it.";

} // namespace

// Whichever node of the tree is extracted, its destination bounds every item: a link already there is
// never written through, however deep the folder it leads to.
TEST(ZipBounds, TreeNodeExtractionNeverWritesThroughALink)
{
    const auto bytes = zipfixture::build({Entry("top/"), Entry("top/sub/f.txt", "f"),
                                          Entry("top/sub/deep/g.txt", "g"), Entry("top/other.txt", "o")})
                           .bytes;
    struct Row
    {
        const char *what;
        QStringList node; // below the root
        QString link;     // the planted link below the destination, to outside
    };
    const QList<Row> rows = {
        {"a folder node", {"top"}, "sub"},
        {"a folder node, the link deeper", {"top"}, "sub/deep"},
        {"the root", {}, "top/sub"},
    };
    for (const Row &row : rows) {
        QTemporaryDir dir;
        const QString dest = dir.path() + "/dest";
        const QString outside = dir.path() + "/outside";
        QDir().mkpath(outside);
        QDir().mkpath(QFileInfo(dest + "/" + row.link).path());
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(dest + "/" + row.link).constData()),
                  0);
        auto zip = openShared(bytes);
        auto node = zip->Tree();
        for (const QString &name : row.node)
            node = node->Child(name);
        ASSERT_TRUE(node) << row.what;
        EXPECT_FALSE(node->ExtractInto(dest)) << row.what;
        // The item that failed holds the reason: the one at the link.
        auto failed = node;
        for (const QString &name : row.link.split('/'))
            failed = failed->Child(name);
        ASSERT_TRUE(failed) << row.what;
        EXPECT_EQ(failed->LastErrorMessage(), kThroughLink) << row.what;
        EXPECT_TRUE(QDir(outside).isEmpty()) << row.what;
    }

    // Without the link the node lands below its destination as it lies in the archive below the node.
    QTemporaryDir dir;
    auto zip = openShared(bytes);
    auto top = zip->Tree()->Child("top");
    ASSERT_TRUE(top->ExtractInto(dir.path())) << top->LastErrorMessage().toStdString();
    EXPECT_EQ(listTree(dir.path()).keys(), QStringList({"other.txt", "sub", "sub/deep", "sub/deep/g.txt", "sub/f.txt"}));
    EXPECT_EQ(readFile(dir.path() + "/sub/deep/g.txt"), "g");
}

// A fork is held in memory before it reaches its sidecar, so a declared fork beyond the limit is refused
// before it is read: a half-megabyte archive declaring 512 MiB neither takes that memory nor leaves a file.
TEST(ZipBounds, ResourceForkAboveTheLimitIsRefused)
{
    constexpr int64_t kFork = 512LL * 1024 * 1024;
    const QString tooLarge = "The resource fork is too large (536870912 bytes; the limit is " +
                             QString::number(ZipConfig::MaxResourceForkBytes) + " bytes)";
    // AppleDouble: Finder information at 50, the fork at 82 (MacSidecar's layout), its length patched in.
    QByteArray appleDouble = MacSidecar::Encode(MacSidecar::Contents());
    appleDouble.replace(46, 4, be32(static_cast<uint32_t>(kFork)));
    const Deflated plain = deflateWithZeros("data fork", 0);
    struct Row
    {
        const char *what;
        QList<std::pair<QByteArray, Deflated>> entries;
        QString error;
    };
    const QList<Row> rows = {
        {"MacBinary", {{"m.bin", deflateWithZeros(macBinaryHeader("m.bin", 0, kFork), kFork)}}, tooLarge},
        {"AppleDouble companion",
         {{"a.txt", plain}, {"__MACOSX/._a.txt", deflateWithZeros(appleDouble, kFork)}},
         "Mac meta data is damaged: " + tooLarge},
    };
    for (const Row &row : rows) {
        const QByteArray bytes = archiveOf(row.entries);
        EXPECT_LT(bytes.size(), 1024 * 1024) << row.what;
        QTemporaryDir dir;
        ZipArchive z;
        ASSERT_TRUE(z.OpenBytes(bytes)) << z.ErrorMessage().toStdString();
        ASSERT_EQ(z.EntryCount(), 1) << row.what;
        const int64_t before = peakResidentKiB();
        EXPECT_EQ(zipextract::extractAll(z, dir.path()).toStdString(),
                  (QString(row.entries.first().first) + ": " + row.error).toStdString())
            << row.what;
        EXPECT_LT(peakResidentKiB() - before, 64 * 1024) << row.what << ": KiB more at the peak";
        EXPECT_TRUE(QDir(dir.path()).isEmpty()) << row.what;
    }

    // The limit is a setting: below it a fork is restored, above it refused.
    const QByteArray fork("the resource fork");
    QByteArray mac = macBinaryHeader("m.bin", 4, static_cast<uint32_t>(fork.size())) + "data" +
                     QByteArray(124, '\0') + fork;
    ZipArchive z;
    ASSERT_TRUE(z.OpenBytes(zipfixture::build({Entry("m.bin", mac)}).bytes));
    QTemporaryDir dir;
    const platform::FolderItem item(dir.path() + "/m.bin");
    const int64_t limit = ZipConfig::MaxResourceForkBytes;
    ZipConfig::MaxResourceForkBytes = fork.size() - 1;
    EXPECT_FALSE(z.Entry(1)->Extract(item));
    EXPECT_EQ(z.Entry(1)->ErrorMessage().toStdString(),
              "The resource fork is too large (17 bytes; the limit is 16 bytes)");
    ZipConfig::MaxResourceForkBytes = fork.size();
    EXPECT_TRUE(z.Entry(1)->Extract(item)) << z.Entry(1)->ErrorMessage().toStdString();
    MacSidecar::Contents c;
    ASSERT_EQ(MacSidecar::Read(item.NativePath(), c), MacSidecar::State::AppleDouble);
    EXPECT_EQ(c.fork, fork);
    ZipConfig::MaxResourceForkBytes = limit;

    // A sidecar is read whole, so one beyond the limit (here planted, a sparse file) is left alone: the fork
    // cannot be restored, and the sidecar is neither read nor overwritten.
    const QString planted = dir.path() + "/._big";
    writeFile(planted, MacSidecar::Encode(MacSidecar::Contents()));
    ASSERT_TRUE(QFile::resize(planted, 256LL * 1024 * 1024));
    const int64_t before = peakResidentKiB();
    EXPECT_FALSE(z.Entry(1)->Extract(platform::FolderItem(dir.path() + "/big")));
    EXPECT_EQ(z.Entry(1)->ErrorMessage().toStdString(), "Opening destination rsrc fork failed");
    EXPECT_LT(peakResidentKiB() - before, 64 * 1024) << "KiB more at the peak";
    EXPECT_EQ(QFileInfo(planted).size(), 256LL * 1024 * 1024);
    EXPECT_FALSE(QFile::exists(dir.path() + "/big"));

    // The sidecar writer holds to the limit too, whoever feeds it.
    RsrcForkWriter writer(platform::FolderItem(dir.path() + "/w"));
    writeFile(dir.path() + "/w", "w");
    ASSERT_TRUE(writer.Open());
    EXPECT_FALSE(writer.Skip(static_cast<uint64_t>(ZipConfig::MaxResourceForkBytes) + 1));
    EXPECT_FALSE(writer.Write("x"));
    int32_t code = 0;
    QString text;
    writer.GetErrorDescription(code, text);
    EXPECT_EQ(text.toStdString(), "the resource fork is larger than the limit of " +
                                      std::to_string(ZipConfig::MaxResourceForkBytes) + " bytes");
}

// Entries whose local data overlap would extract the same bytes many times over: refused at open as damaged.
// A fake duplicate (a second name for an entry's bytes, as the writing side makes it) is no overlap.
TEST(ZipBounds, OverlappingEntriesAreRefusedAtOpen)
{
    const QString overlap = "Central Directory is corrupted: entries overlap one another";
    Entry big("big.bin", QByteArray(100000, '\0'));
    big.deflate = true;
    const auto one = zipfixture::build({big});
    // Many central records over the one entry's local header and data.
    auto manyOverOne = [&](bool fake) {
        const QByteArray record = one.bytes.mid(one.directoryOffset, one.endOffset - one.directoryOffset);
        QByteArray directory = record;
        for (int i = 0; i < 200; ++i) {
            QByteArray copy = record;
            const QByteArray name = QByteArray("copy") + QByteArray::number(i + 100); // as long as "big.bin"
            copy.replace(46, 7, name);
            if (fake)
                zipfixture::put16(copy, 8, 0x0008);
            directory += copy;
        }
        return one.bytes.left(one.directoryOffset) + directory + le32(0x06054B50) + le16(0) + le16(0) + le16(201) +
               le16(201) + le32(static_cast<uint32_t>(directory.size())) +
               le32(static_cast<uint32_t>(one.directoryOffset)) + le16(0);
    };
    // Entry 1's data declared to reach over entry 2's local header.
    auto two = zipfixture::build({Entry("a", QByteArray(100, 'a')), Entry("b", QByteArray(100, 'b'))});
    QByteArray covering = two.bytes;
    zipfixture::put32(covering, two.directoryOffset + 20, 100 + 31 + 100);
    // Entry 1's data declared to reach into the directory.
    QByteArray intoDirectory = two.bytes;
    zipfixture::put32(intoDirectory, two.directoryOffset + 46 + 1 + 20, 100 + 40);
    struct Row
    {
        const char *what;
        QByteArray bytes;
        QString error; // empty: opens
    };
    const QList<Row> rows = {
        {"200 entries over one entry's data", manyOverOne(false), overlap},
        {"one entry's data over the next local header", covering, overlap},
        {"data running into the directory", intoDirectory, overlap},
        {"200 fake duplicates", manyOverOne(true), {}},
        {"entries apart", two.bytes, {}},
    };
    for (const Row &row : rows) {
        ZipArchive z;
        EXPECT_EQ(z.OpenBytes(row.bytes), row.error.isEmpty()) << row.what;
        EXPECT_EQ(z.ErrorMessage().toStdString(), row.error.toStdString()) << row.what;
        if (!row.error.isEmpty()) {
            // Read from its local headers instead, the archive gives what it really holds.
            ZipArchive scanned;
            EXPECT_TRUE(scanned.OpenBytes(row.bytes, true)) << row.what;
        }
    }

    // The fakes each verify; the free space bounds what they unpack to (next test).
    ZipArchive fakes;
    ASSERT_TRUE(fakes.OpenBytes(manyOverOne(true)));
    EXPECT_EQ(fakes.EntryCount(), 201);
    EXPECT_TRUE(fakes.Entry(201)->Verify()) << fakes.Entry(201)->ErrorMessage().toStdString();
}

// Extraction compares the declared sizes with the target's free space before it writes, and stops with a
// clear text: for one entry, for a tree node and its whole subtree.
TEST(ZipBounds, FreeSpaceIsCheckedBeforeWriting)
{
    const auto bytes = zipfixture::build({Entry("site/"), Entry("site/a.html", QByteArray(600, 'a')),
                                          Entry("site/b.html", QByteArray(600, 'b'))})
                           .bytes;
    QTemporaryDir dir;
    {
        FakeFreeSpace space(1000);
        auto zip = openShared(bytes);
        // Each file fits alone; the subtree does not.
        auto site = zip->Tree()->Child("site");
        EXPECT_FALSE(site->ExtractInto(dir.path() + "/tree"));
        EXPECT_EQ(site->LastErrorMessage().toStdString(),
                  "Not enough free space at the destination (1200 bytes needed, 1000 bytes free)");
        EXPECT_TRUE(QDir(dir.path() + "/tree").isEmpty());
        EXPECT_FALSE(zip->Tree()->ExtractInto(dir.path() + "/tree"));
        EXPECT_TRUE(QDir(dir.path() + "/tree").isEmpty());
    }
    {
        FakeFreeSpace space(500);
        ZipArchive z;
        ASSERT_TRUE(z.OpenBytes(bytes));
        writeFile(dir.path() + "/one/a.html", "old");
        EXPECT_FALSE(z.Entry(2)->Extract(platform::FolderItem(dir.path() + "/one/a.html")));
        EXPECT_EQ(z.Entry(2)->ErrorMessage().toStdString(),
                  "Not enough free space at the destination (600 bytes needed, 500 bytes free)");
        EXPECT_EQ(readFile(dir.path() + "/one/a.html"), "old");
    }
    // With room, or when the answer is unknown (-1), the entries extract.
    for (int64_t free : {int64_t(1200), int64_t(-1)}) {
        FakeFreeSpace space(free);
        auto zip = openShared(bytes);
        const QString dest = dir.path() + "/room" + QString::number(free);
        EXPECT_TRUE(zip->Tree()->ExtractInto(dest)) << zip->Tree()->LastErrorMessage().toStdString();
        EXPECT_EQ(readFile(dest + "/site/b.html"), QByteArray(600, 'b'));
    }
    // The real answer is the volume's, also for a folder not made yet.
    const int64_t real = ZipConfig::FreeSpaceAt(dir.path());
    const int64_t storage = QStorageInfo(dir.path()).bytesAvailable();
    EXPECT_LT(std::abs(real - storage), 64 * 1024 * 1024) << real << " against " << storage;
    EXPECT_LT(std::abs(ZipConfig::FreeSpaceAt(dir.path() + "/not/made/yet") - storage), 64 * 1024 * 1024);
}

// A name the file system cannot take fails with that cause, and the folders made for the failed entry go.
TEST(ZipBounds, NamesTooLongSayWhyAndLeaveNoFolders)
{
    const QByteArray longName(300, 'n');
    const QString tooLong = "The name \"" + QString(40, 'n') + QChar(0x2026) +
                            "\" is too long for the file system (300 bytes; at most 255)";
    QByteArray deepPath;
    for (int i = 0; i < 20; ++i)
        deepPath += QByteArray(250, char('a' + i)) + "/";
    struct Row
    {
        const char *what;
        QByteArray name;
        QString error; // after "name: "
        QStringList present;
    };
    const QList<Row> rows = {
        {"a 300-byte file name", longName, tooLong, {}},
        {"a 300-byte file name, deep", "a/b/c/" + longName, tooLong, {}},
        {"a 300-byte folder name, deep", "a/b/" + longName + "/f", tooLong, {}},
        {"a path beyond PATH_MAX", deepPath + "f", "The path is too long for the file system", {}},
        {"a 255-byte name", "a/" + QByteArray(255, 'n'), {}, {"a", "a/" + QString(255, 'n')}},
    };
    for (const Row &row : rows) {
        QTemporaryDir dir;
        ZipArchive z;
        ASSERT_TRUE(z.OpenBytes(zipfixture::build({Entry(row.name, "x")}).bytes));
        const QString error = zipextract::extractAll(z, dir.path());
        if (row.error.isEmpty())
            EXPECT_EQ(error.toStdString(), "") << row.what;
        else
            EXPECT_TRUE(error.startsWith(QString(row.name) + ": " + row.error)) << row.what << ": " << error.toStdString();
        EXPECT_EQ(listTree(dir.path()).keys(), row.present) << row.what;
    }

    // Through the tree (a long file name, a long folder name): the folders made on the failed item's way go,
    // what was extracted before stays (an empty folder entry too). Then a file whose data is damaged.
    QTemporaryDir dir;
    for (const QByteArray &name : {"x/y/" + longName, "x/y/" + longName + "/z/f"}) {
        auto zip = openShared(zipfixture::build({Entry("empty/"), Entry("x/keep"), Entry(name, "x")}).bytes);
        EXPECT_FALSE(zip->Tree()->ExtractInto(dir.path() + "/out")) << name.toStdString();
        EXPECT_EQ(zip->Tree()->Child("x")->Child("y")->Child(longName)->LastErrorMessage(), tooLong);
        EXPECT_EQ(listTree(dir.path() + "/out").keys(), QStringList({"empty", "x", "x/keep"})) << name.toStdString();
        QDir(dir.path() + "/out").removeRecursively();
    }
    auto damaged = zipfixture::build({Entry("p/q/r.txt", QByteArray(100, 'r'))});
    damaged.bytes[30 + 9 + 5] ^= 0x20;
    ZipArchive z;
    ASSERT_TRUE(z.OpenBytes(damaged.bytes));
    EXPECT_EQ(zipextract::extractAll(z, dir.path() + "/out").toStdString(), "p/q/r.txt: Damaged");
    EXPECT_TRUE(QDir(dir.path() + "/out").isEmpty());
}

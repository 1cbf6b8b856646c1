/*
 * Extracts archives to disk and checks what is left there: contents, modes, times, links, Mac
 * companion files and, after a failure, the absence of partial files. expectSameAsUnzip compares
 * the extracted tree with the one unzip makes from an archive written by zip or Python; hostile
 * and damaged archives are built in memory by zipfixture and altered at known offsets.
 * Destinations come from extractAll, from MakeDestination followed by Extract, or as a plain
 * FolderItem. TZ, and the umask in PermissionsByHost, belong to the whole process, and expected
 * times and modes depend on them.
 */
#include "zipextract.h"
#include "zipfixture.h"

#include <support/zip/RsrcForkStreams.h>
#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipProgressNotifier.h>

#include <QDateTime>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

using zipextract::listTree;
using zipextract::readFile;
using zipextract::run;
using zipextract::writeFile;
using zipfixture::Entry;

namespace {

// A fixed zone for the whole test, so our DOS times and unzip's agree.
struct FixedZone
{
    explicit FixedZone(const char *zone)
    {
        // The old value is copied because setenv may invalidate the pointer that getenv returned.
        const char *old = std::getenv("TZ");
        saved = old ? QByteArray(old) : QByteArray();
        // TZ set to nothing and TZ not set are different states, and the destructor has to restore
        // the right one.
        hadOld = old != nullptr;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~FixedZone()
    {
        if (hadOld)
            ::setenv("TZ", saved.constData(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    QByteArray saved;
    bool hadOld = false;
};

void setMtime(const QString &path, const QDateTime &when)
{
    struct utimbuf times;
    // utime takes whole seconds and needs an access time as well, so both get the same value.
    times.actime = times.modtime = static_cast<time_t>(when.toSecsSinceEpoch());
    ::utime(QFile::encodeName(path).constData(), &times);
}

// Extracts archive by us into ours/ and by unzip into theirs/, and compares the trees.
void expectSameAsUnzip(const QString &root, const QString &archive)
{
    // Folder names include the archive's name, so several archives can be compared below one root.
    const QString ours = root + "/ours-" + archive;
    const QString theirs = root + "/theirs-" + archive;
    QDir().mkpath(ours);
    ZipArchive z;
    ASSERT_TRUE(z.Open(root + "/" + archive)) << z.ErrorMessage().toStdString();
    EXPECT_EQ(zipextract::extractAll(z, ours).toStdString(), "") << archive.toStdString();
    ASSERT_TRUE(run(root, "unzip", {"-q", archive, "-d", theirs}));
    QByteArray diff;
    // diff exits with 1 on any difference, which makes the run count as failed. With
    // --no-dereference links are compared by target; modes and times escape diff and are compared
    // below.
    EXPECT_TRUE(run(root, "diff", {"-r", "--no-dereference", ours, theirs}, &diff)) << diff.constData();
    const auto a = listTree(ours);
    const auto b = listTree(theirs);
    EXPECT_EQ(a.keys(), b.keys()) << archive.toStdString();
    for (auto it = b.cbegin(); it != b.cend(); ++it) {
        // value() gives a default item for a path missing on our side, so the loop reports a
        // mismatch and goes on.
        const auto &mine = a.value(it.key());
        EXPECT_EQ(mine.mode, it.value().mode) << it.key().toStdString();
        EXPECT_EQ(mine.link, it.value().link) << it.key().toStdString();
        if (!S_ISLNK(it.value().mode)) {
            // DOS times count in steps of two seconds, hence the tolerance.
            EXPECT_LE(std::abs(mine.mtime - it.value().mtime), 2) << it.key().toStdString();
        }
    }
}

QByteArray be32(uint32_t v)
{
    QByteArray b(4, '\0');
    qToBigEndian(v, b.data());
    return b;
}

// A MacBinary II header with the given forks, CRC filled in.
QByteArray macBinary(const QByteArray &name, const QByteArray &data, const QByteArray &fork)
{
    QByteArray h(128, '\0');
    h[1] = static_cast<char>(name.size());
    h.replace(2, name.size(), name);
    h.replace(65, 8, "TEXTttxt");
    h.replace(83, 4, be32(static_cast<uint32_t>(data.size())));
    h.replace(87, 4, be32(static_cast<uint32_t>(fork.size())));
    h.replace(95, 4, be32(3452889600u)); // 2013-06-01
    h[122] = static_cast<char>(129);
    h[123] = static_cast<char>(129);
    // The CRC covers bytes 0 to 123, so the fields above must all be filled in first.
    const uint16_t crc = ZipEntryBase::z_CRC(h, 124);
    h[124] = static_cast<char>(crc >> 8);
    h[125] = static_cast<char>(crc & 0xFF);
    // Each fork fills whole 128-byte blocks: 9 bytes get 119 zeros. The outer remainder makes an
    // exact multiple, or an empty fork, get none instead of 128.
    auto padded = [](QByteArray b) { return b + QByteArray((128 - b.size() % 128) % 128, '\0'); };
    return h + padded(data) + padded(fork);
}

// An AppleDouble companion: Finder information (type, creator, flags) and a resource fork.
QByteArray appleDouble(const QByteArray &type, const QByteArray &creator, const QByteArray &fork)
{
    MacSidecar::Contents c;
    c.finderInfo.replace(0, 4, type);
    c.finderInfo.replace(4, 4, creator);
    c.finderInfo[8] = 0x41;
    c.finderInfo[9] = 0x10;
    c.fork = fork;
    return MacSidecar::Encode(c);
}

// Counts the calls and asks to cancel from call number abortAt on, at every later call too. The
// default of 1 << 30 means practically never.
class RecordingMonitor : public ZipProgressNotifier
{
public:
    void ZipProgress(ZipEntry *, int64_t, int64_t, bool &cancel) override
    {
        ++calls;
        if (calls >= abortAt)
            cancel = true;
    }
    int calls = 0;
    int abortAt = 1 << 30;
};

} // namespace

TEST(ZipExtract, InfoZipArchivesMatchUnzip)
{
    FixedZone zone("UTC");
    QTemporaryDir dir;
    const QString root = dir.path();
    const QString t = root + "/t";
    writeFile(t + "/exec.sh", "#!/bin/sh\necho hi\n");
    writeFile(t + "/secret", "private");
    // The literals are split so that the hex escape \xBC does not swallow the b and e of "ber" as
    // further digits.
    writeFile(t + QString::fromUtf8("/\xC3\xBC" "ber caf\xC3\xA9.txt"), "non-ASCII name");
    writeFile(t + "/sub/file.txt", QByteArray(300000, 'a') + "tail");
    writeFile(t + "/zero", {});
    writeFile(t + "/old.txt", "1979");
    writeFile(t + "/late.txt", "2038");
    QDir().mkpath(t + "/empty");
    QDir().mkpath(t + "/sub/deeper");
    QFile::setPermissions(t + "/exec.sh", QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                              QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                              QFileDevice::ReadOther | QFileDevice::ExeOther);
    QFile::setPermissions(t + "/secret", QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ASSERT_EQ(::symlink("sub/file.txt", QFile::encodeName(t + "/lnk").constData()), 0);
    // DOS dates start in 1980, so this time cannot come from the DOS field. Times are set after
    // the files are written, since writing changes them.
    setMtime(t + "/old.txt", QDateTime(QDate(1979, 6, 1), QTime(12, 0), Qt::UTC));
    // Still below the limit of a signed 32-bit time, which ends on 19 January 2038.
    setMtime(t + "/late.txt", QDateTime(QDate(2038, 1, 1), QTime(12, 0), Qt::UTC));
    // -y stores the link itself; without it zip would store the file it points to.
    if (!run(root, "zip", {"-q", "-r", "-y", "deflated.zip", "t"}))
        GTEST_SKIP() << "zip is not installed";
    ASSERT_TRUE(run(root, "zip", {"-q", "-r", "-y", "-0", "stored.zip", "t"}));
    for (const char *archive : {"deflated.zip", "stored.zip"})
        expectSameAsUnzip(root, archive);

    // A comment of the greatest length; the entries still extract.
    QByteArray commentedBytes = readFile(root + "/deflated.zip");
    // An end record without a comment is 22 bytes long and ends with the two-byte comment length.
    // Replacing that length with 65535, the greatest 16-bit value, and appending as many bytes
    // gives a valid archive.
    ASSERT_EQ(commentedBytes.mid(commentedBytes.size() - 22, 4), "PK\x05\x06");
    commentedBytes.chop(2);
    writeFile(root + "/comment.zip", commentedBytes + zipfixture::le16(65535) + QByteArray(65535, 'c'));
    expectSameAsUnzip(root, "comment.zip");
    ZipArchive commented;
    ASSERT_TRUE(commented.Open(root + "/comment.zip"));
    EXPECT_EQ(commented.Comment(), QByteArray(65535, 'c'));

    // Encrypted entries are refused with their text, leaving nothing behind; bzip2 needs a newer format.
    ASSERT_TRUE(run(root, "zip", {"-q", "-P", "secret", "crypt.zip", "t/secret"}));
    ZipArchive crypt;
    ASSERT_TRUE(crypt.Open(root + "/crypt.zip"));
    QDir().mkpath(root + "/c");
    EXPECT_EQ(zipextract::extractAll(crypt, root + "/c").toStdString(), "t/secret: Unsupported format (encrypted)");
    EXPECT_TRUE(listTree(root + "/c").isEmpty()) << "the folder made for the failed entry goes";
    // zip may be built without bzip2, so this part runs only when the command succeeds. The
    // refusal comes at Open, before any entry is touched.
    if (run(root, "zip", {"-q", "-Z", "bzip2", "bz.zip", "t/sub/file.txt"})) {
        ZipArchive bz;
        EXPECT_FALSE(bz.Open(root + "/bz.zip"));
        EXPECT_EQ(bz.ErrorMessage().toStdString(), "Archive was written in a newer format than what this software "
                                                    "supports (it supports up to v2.0 archives)");
    }
}

TEST(ZipExtract, PythonArchivesMatchUnzip)
{
    FixedZone zone("UTC");
    QTemporaryDir dir;
    const QString root = dir.path();
    // Data descriptors (zipfile writes them to a stream it cannot seek) and UTF-8 flagged names.
    const QString script = R"(
import zipfile
class Pipe:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with zipfile.ZipFile(Pipe(open('dd.zip', 'wb')), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('caf\u00e9/na\u00efve.txt', b'flagged name' * 100)
    z.writestr('stored.bin', bytes(range(256)) * 40, compress_type=zipfile.ZIP_STORED)
with zipfile.ZipFile('cp437.zip', 'w') as z:
    z.writestr(zipfile.ZipInfo('\u00fcber.txt'), b'cp437 name')
)";
    if (!run(root, "python3", {"-c", script}))
        GTEST_SKIP() << "python3 is not installed";
    // Checked here so that a missing unzip skips the test; inside expectSameAsUnzip it would count
    // as a failure.
    if (QStandardPaths::findExecutable("unzip").isEmpty())
        GTEST_SKIP() << "unzip is not installed";
    expectSameAsUnzip(root, "dd.zip");
    ZipArchive cp;
    ASSERT_TRUE(cp.Open(root + "/cp437.zip"));
    QDir().mkpath(root + "/cp");
    EXPECT_EQ(zipextract::extractAll(cp, root + "/cp").toStdString(), "");
    EXPECT_EQ(readFile(root + QString::fromUtf8("/cp/\xC3\xBC" "ber.txt")), "cp437 name");
}

TEST(ZipExtract, MacDataLandsInSidecars)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QByteArray fork("RSRC fork bytes");
    QList<Entry> entries = {Entry("a.txt", "hello"), Entry("__MACOSX/"),
                            Entry("__MACOSX/._a.txt", appleDouble("TEXT", "ttxt", fork)),
                            Entry("m.bin", macBinary("m.bin", "data fork", "the resource fork")),
                            Entry("plain.txt", "no Mac data")};
    // The companion is compressed, so its Mac data have to be inflated before they can be read.
    entries[2].deflate = true;
    const auto built = zipfixture::build(entries);
    ZipArchive z;
    ASSERT_TRUE(z.OpenBytes(built.bytes));
    EXPECT_TRUE(z.UsesAppleDittoFormat());
    // Five entries were built, but the __MACOSX folder and the companion of a.txt are not listed
    // on their own: 5 - 2 = 3.
    ASSERT_EQ(z.EntryCount(), 3);
    EXPECT_EQ(zipextract::extractAll(z, root).toStdString(), "");
    EXPECT_EQ(listTree(root).keys(), QStringList({"._a.txt", "._m.bin", "a.txt", "m.bin", "plain.txt"}));
    EXPECT_EQ(readFile(root + "/a.txt"), "hello");
    // A MacBinary file is taken apart: the data fork lands in the file, the resource fork in
    // "._m.bin" beside it.
    EXPECT_EQ(readFile(root + "/m.bin"), "data fork");
    MacSidecar::Contents c;
    ASSERT_EQ(MacSidecar::Read(root + "/a.txt", c), MacSidecar::State::AppleDouble);
    EXPECT_EQ(c.fork, fork);
    EXPECT_EQ(c.finderInfo.left(8), "TEXTttxt");
    // The mask clears the bits 0x11 of the first flag byte, so 0x41 comes back as 0x40; the second
    // byte stays as it was.
    EXPECT_EQ(static_cast<uint8_t>(c.finderInfo.at(8)), 0x41 & 0xEE);
    EXPECT_EQ(static_cast<uint8_t>(c.finderInfo.at(9)), 0x10);
    ASSERT_EQ(MacSidecar::Read(root + "/m.bin", c), MacSidecar::State::AppleDouble);
    EXPECT_EQ(c.fork, "the resource fork");
    EXPECT_EQ(c.finderInfo.left(8), "TEXTttxt");
    // MacBinary dates count seconds from the start of 1904 in local time, so the expected value
    // must be worked out in local time too.
    const QDateTime macDate = QDateTime(QDate(1904, 1, 1), QTime(0, 0), Qt::LocalTime).addSecs(3452889600LL);
    EXPECT_EQ(listTree(root).value("m.bin").mtime, macDate.toSecsSinceEpoch());

    // The header alone, and extraction into streams.
    std::optional<QByteArray> header;
    ASSERT_TRUE(z.Entry(1)->GetMacBinaryHeader(header));
    EXPECT_EQ(header->mid(65, 8), "TEXTttxt");
    EXPECT_EQ(qFromBigEndian<uint32_t>(header->constData() + 83), 5u);
    EXPECT_EQ(qFromBigEndian<uint32_t>(header->constData() + 87), static_cast<uint32_t>(fork.size()));
    // False with an empty error text means that the entry has no Mac data; it is not a failure.
    EXPECT_FALSE(z.Entry(3)->GetMacBinaryHeader(header));
    EXPECT_EQ(z.Entry(3)->ErrorMessage(), "");
    StringWriter data;
    StringWriter rsrc;
    ASSERT_TRUE(z.Entry(2)->Extract(true, &data, &rsrc, header));
    EXPECT_EQ(data.WrittenData(), "data fork");
    EXPECT_EQ(rsrc.WrittenData(), "the resource fork");
    // With the first argument false the raw bytes come out undecoded: header, padded data fork and
    // padded resource fork, 3 * 128 = 384.
    ASSERT_TRUE(z.Entry(2)->Extract(false, &data, nullptr, header));
    EXPECT_EQ(data.WrittenData().size(), 384);
    EXPECT_FALSE(z.Entry(2)->Extract(false, nullptr, nullptr, header));
    EXPECT_EQ(z.Entry(2)->ErrorMessage(), "Internal error (exception)");

    // A "._name" that is not AppleDouble is never overwritten: the fork cannot be restored.
    QTemporaryDir other;
    writeFile(other.path() + "/._a.txt", "somebody's notes");
    const platform::FolderItem dest = z.Entry(1)->MakeDestination(platform::FolderItem(other.path()), false);
    EXPECT_FALSE(z.Entry(1)->Extract(dest));
    EXPECT_EQ(z.Entry(1)->ErrorMessage(), "Mac meta data is damaged: Opening destination rsrc fork failed");
    EXPECT_EQ(readFile(other.path() + "/._a.txt"), "somebody's notes");
    // The data file is not left behind either, so a failed companion undoes the whole entry.
    EXPECT_FALSE(QFile::exists(other.path() + "/a.txt"));

    // A damaged companion fails the entry unless Mac data errors are ignored.
    QList<Entry> damaged = {Entry("b.txt", "bee"), Entry("__MACOSX/._b.txt", "not AppleDouble at all, no")};
    ZipArchive d;
    ASSERT_TRUE(d.OpenBytes(zipfixture::build(damaged).bytes));
    QTemporaryDir third;
    const platform::FolderItem b = d.Entry(1)->MakeDestination(platform::FolderItem(third.path()), false);
    EXPECT_FALSE(d.Entry(1)->Extract(b));
    EXPECT_EQ(d.Entry(1)->ErrorMessage(), "Mac meta data is damaged: Invalid AppleDouble header");
    EXPECT_FALSE(QFile::exists(third.path() + "/b.txt"));
    // The last argument lets the data fork through despite damaged Mac data; no companion is
    // written then.
    EXPECT_TRUE(d.Entry(1)->Extract(b, true, true, false, true));
    EXPECT_EQ(readFile(third.path() + "/b.txt"), "bee");
    EXPECT_FALSE(QFile::exists(third.path() + "/._b.txt"));
}

// One small archive per row, extracted into target/: each gives its text, nothing appears outside target,
// no temporary file stays, and an existing file that an entry fails to replace keeps its bytes.
TEST(ZipExtract, HostileArchivesStayInside)
{
    // A link entry carries its target as data, and the upper 16 bits of the external attributes
    // are the Unix mode: 0xA1FF is octal 120777.
    auto link = [](const QByteArray &name, const QByteArray &to) {
        Entry e(name, to);
        e.external = 0xA1FF0000; // a symbolic link, rwxrwxrwx
        return e;
    };
    auto flipped = [](QList<Entry> entries) {
        auto b = zipfixture::build(entries);
        // 30 header bytes and the name come before the data, whose fourth byte is changed.
        b.bytes[b.localOffsets.at(0) + 30 + entries.at(0).name.size() + 3] ^= 0x20;
        return b.bytes;
    };
    Entry deflated("keep.txt", QByteArray(4000, 'z') + "end");
    deflated.deflate = true;
    Entry encrypted("keep.txt", "secret");
    encrypted.flags = 1;
    Entry setuid("s", "#!/bin/sh\n");
    setuid.external = 0x89ED0000; // 0104755
    struct Row
    {
        const char *what;
        QByteArray bytes;
        QString error;              // the first failure, "path: text"
        QStringList present;        // paths below target afterwards, keep.txt and planted items included
        // Puts a link named out, pointing to the outside folder, into target before extraction.
        bool plantOutsideLink = false;
    };
    const QString outsideText = "The link's target lies outside the destination. Won't make it.";
    // extractAll goes on after a failed entry and returns the first failure. That is why "l/f" is
    // there after the link "l" was refused: it gets an ordinary folder named l. A link that stays
    // inside, as x to d, is made, but no file is written through it.
    const QList<Row> rows = {
        {"../x", zipfixture::build({Entry("../x", "1")}).bytes, "", {"keep.txt", "x"}},
        {"/etc/x", zipfixture::build({Entry("/etc/x", "1")}).bytes, "", {"etc", "etc/x", "keep.txt"}},
        {"..\\x", zipfixture::build({Entry("..\\x", "1")}).bytes, "", {"..\\x", "keep.txt"}},
        {"a/../../x", zipfixture::build({Entry("a/../../x", "1")}).bytes, "", {"a", "a/x", "keep.txt"}},
        {"link to an absolute path", zipfixture::build({link("l", "/tmp"), Entry("l/f", "1")}).bytes,
         "l: " + outsideText, {"keep.txt", "l", "l/f"}},
        {"link to ../..", zipfixture::build({link("up", "../.."), Entry("up/f", "1")}).bytes,
         "up: " + outsideText, {"keep.txt", "up", "up/f"}},
        {"link climbing out of a folder not yet made", zipfixture::build({link("n", "later/../..")}).bytes,
         "n: " + outsideText, {"keep.txt"}},
        {"file through an inner link", zipfixture::build({Entry("d/"), link("x", "d"), Entry("x/.bashrc", "1")}).bytes,
         "x/.bashrc: No destination given", {"d", "keep.txt", "x"}},
        {"file through a planted link", zipfixture::build({Entry("out/.bashrc", "1")}).bytes,
         "out/.bashrc: No destination given", {"keep.txt", "out"}, true},
        {"set-user-ID mode", zipfixture::build({setuid}).bytes, "", {"keep.txt", "s"}},
        {"flipped byte, stored", flipped({Entry("keep.txt", QByteArray(100, 'y'))}), "keep.txt: Damaged",
         {"keep.txt"}},
        {"flipped byte, deflated", flipped({deflated}), "keep.txt: Damaged", {"keep.txt"}},
        {"encrypted", zipfixture::build({encrypted}).bytes, "keep.txt: Unsupported format (encrypted)",
         {"keep.txt"}},
        {"files of 0 and 21 bytes", zipfixture::build({Entry("zero"), Entry("t21", QByteArray(21, 't'))}).bytes, "",
         {"keep.txt", "t21", "zero"}},
    };
    // Matches a hidden name that ends in a dot and six letters or digits, for example
    // ".keep.txt.a1B2c3".
    const QRegularExpression temporary(R"((^|/)\..*\.[A-Za-z0-9]{6}$)");
    for (const Row &row : rows) {
        QTemporaryDir dir;
        const QString target = dir.path() + "/target";
        const QString outside = dir.path() + "/outside";
        QDir().mkpath(outside);
        writeFile(target + "/keep.txt", "keep");
        if (row.plantOutsideLink)
            ::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(target + "/out").constData());
        ZipArchive z;
        ASSERT_TRUE(z.OpenBytes(row.bytes)) << row.what << ": " << z.ErrorMessage().toStdString();
        EXPECT_EQ(zipextract::extractAll(z, target).toStdString(), row.error.toStdString()) << row.what;
        const auto items = listTree(target);
        EXPECT_EQ(items.keys(), row.present) << row.what;
        for (const QString &path : items.keys())
            EXPECT_FALSE(temporary.match(path).hasMatch()) << row.what << ": " << path.toStdString();
        EXPECT_TRUE(QDir(outside).isEmpty()) << row.what;
        // A "../x" taken literally would land beside target, so this folder may hold just the two
        // items made by the test.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList({"outside", "target"}))
            << row.what;
        // These rows aim at keep.txt itself; its old bytes must survive, so the file may not be
        // touched before the entry has proved good.
        if (row.error.startsWith("keep.txt")) {
            EXPECT_EQ(readFile(target + "/keep.txt"), "keep") << row.what;
        }
        if (items.contains("s")) {
            // The set-user-ID bit is dropped: 04755 in the archive gives 0755 on disk.
            EXPECT_EQ(items.value("s").mode & 07777, 0755u) << row.what;
        }
    }
}

// A folder swapped for a link to outside between two entries (after the archive found it real and made
// its first entry there) is not written through: the second entry's file, folder or link stays out of the
// outside folder.
TEST(ZipExtract, AFolderSwappedForALinkIsNotWrittenThrough)
{
    auto link = [](const QByteArray &name, const QByteArray &to) {
        Entry e(name, to);
        e.external = 0xA1FF0000;
        return e;
    };
    struct Row
    {
        const char *what;
        Entry second;
        QString swapped; // the folder below the destination that becomes a link
    };
    const QList<Row> rows = {
        {"a file", Entry("a/y", "2"), "a"},
        {"a file deeper", Entry("a/b/y", "2"), "a"},
        {"a folder", Entry("a/sub/"), "a"},
        {"a link", link("a/l", "x"), "a"},
        {"a file below the swapped inner folder", Entry("a/b/y", "2"), "a/b"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QTemporaryDir dir;
        const QString target = dir.path() + "/target";
        const QString outside = dir.path() + "/outside";
        QDir().mkpath(outside);
        QDir().mkpath(target);
        ZipArchive z;
        // The first entry makes a and a/b, and the same open archive then handles the second, so
        // anything it remembers about these folders is out of date after the swap.
        ASSERT_TRUE(z.OpenBytes(zipfixture::build({Entry("a/b/x", "1"), row.second}).bytes));
        ZipEntry *first = z.Entry(1);
        ASSERT_TRUE(first->Extract(first->MakeDestination(platform::FolderItem(target), false), true, true, false, false));
        const QString swapped = target + "/" + row.swapped;
        // The real folder is moved aside and not deleted, since it still holds x; a link to
        // outside then takes its name.
        ASSERT_EQ(::rename(QFile::encodeName(swapped).constData(), QFile::encodeName(target + "/moved").constData()), 0);
        ASSERT_EQ(::symlink(QFile::encodeName(outside).constData(), QFile::encodeName(swapped).constData()), 0);
        QDir().mkpath(outside + "/b"); // so that a deeper entry's folder exists on the far side too
        ZipEntry *second = z.Entry(2);
        // The link may be noticed here or only in Extract; in both cases Extract must fail and
        // leave a text.
        const platform::FolderItem item = second->MakeDestination(platform::FolderItem(target), false);
        EXPECT_FALSE(second->Extract(item, true, true, false, false));
        EXPECT_FALSE(second->ErrorMessage().isEmpty());
        QStringList leaked;
        // Hidden and System are needed to list dot files and links that point nowhere, such as one
        // to "x".
        QDirIterator it(outside, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext())
            leaked.append(it.next().mid(outside.size() + 1));
        EXPECT_EQ(leaked, QStringList({"b"}));
    }
}

TEST(ZipExtract, DamagedAbortedAndClashingEntries)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    QByteArray noisy;
    // The product stays within an int: 199999 * 7919 = 1583792081.
    for (int i = 0; i < 200000; ++i)
        noisy += static_cast<char>('a' + (i * 7919 % 26));
    Entry big("big.txt", noisy);
    big.deflate = true;
    auto bytes = zipfixture::build({big, Entry("dir/"), Entry("file.txt", "data")}).bytes;
    // The compressed data start at 30 + 7 = 37, so offset 60 is their 24th byte.
    bytes[60] = static_cast<char>(bytes[60] ^ 0x01); // inside the deflated data
    ZipArchive z;
    ASSERT_TRUE(z.OpenBytes(bytes));
    ZipEntry *e = z.Entry(1);
    const platform::FolderItem item(root + "/big.txt");

    // keepDamaged keeps what was written and still reports the failure; without it nothing stays.
    EXPECT_FALSE(e->Extract(item, true, true, true, false));
    EXPECT_EQ(e->ErrorMessage(), "Damaged");
    EXPECT_TRUE(QFile::exists(root + "/big.txt"));
    // The kept file has to go, or the next check would find it.
    QFile::remove(root + "/big.txt");
    EXPECT_FALSE(e->Extract(item, true, true, false, false));
    EXPECT_FALSE(QFile::exists(root + "/big.txt"));
    // Without a destination: only checked, or refused.
    EXPECT_FALSE(e->Extract(platform::FolderItem(), true, true, true, false));
    EXPECT_EQ(e->ErrorMessage(), "Damaged");
    EXPECT_FALSE(e->Extract(platform::FolderItem(), true, true, false, false));
    EXPECT_EQ(e->ErrorMessage(), "No destination given");

    // An abort removes the partial file even with keepDamaged, and an existing file stays.
    writeFile(root + "/file.txt", "old");
    RecordingMonitor monitor;
    monitor.abortAt = 1;
    z.SetProgressMonitor(&monitor);
    EXPECT_FALSE(z.Entry(3)->Extract(platform::FolderItem(root + "/file.txt"), true, true, true, false));
    EXPECT_EQ(z.Entry(3)->ErrorMessage(), "Aborted");
    EXPECT_EQ(readFile(root + "/file.txt"), "old");
    EXPECT_EQ(monitor.calls, 2); // the start, and the end that is reported even after an abort
    // The monitor would cancel the extractions below as well, and it is destroyed before z, which
    // would still hold the pointer.
    z.SetProgressMonitor(nullptr);

    // Clashes between folders and files.
    writeFile(root + "/dir", "a file");
    EXPECT_FALSE(z.Entry(2)->Extract(platform::FolderItem(root + "/dir")));
    EXPECT_EQ(z.Entry(2)->ErrorMessage(),
              "Archive entry is a folder but a file exists at the destination already. Won't replace that.");
    QDir().mkpath(root + "/folder");
    EXPECT_FALSE(z.Entry(3)->Extract(platform::FolderItem(root + "/folder")));
    EXPECT_EQ(z.Entry(3)->ErrorMessage(),
              "Archive entry is a file but a folder exists at the destination already. Won't replace that.");
    // A file replaces a link at its name; the link's target stays as it was.
    writeFile(root + "/target.txt", "target");
    ::symlink("target.txt", QFile::encodeName(root + "/via").constData());
    EXPECT_TRUE(z.Entry(3)->Extract(platform::FolderItem(root + "/via")));
    EXPECT_EQ(readFile(root + "/target.txt"), "target");
    EXPECT_EQ(readFile(root + "/via"), "data");
    EXPECT_FALSE(QFileInfo(root + "/via").isSymLink());
}

TEST(ZipExtract, PermissionsByHost)
{
    QTemporaryDir dir;
    struct Row
    {
        uint8_t host;
        uint32_t external;
        uint16_t internal;
        bool markExecutable;
        unsigned mode;
    };
    // With mask 022 a plain file gets 0666 & ~022 = 0644, the value expected where the archive
    // gives no mode.
    const mode_t mask = ::umask(022);
    const QList<Row> rows = {
        {3, 0x81ED0000, 0, false, 0755}, // rwxr-xr-x from a Unix host
        {6, 0x81ED0000, 0, false, 0644}, // host 6 gives no modes
        {6, 0x81ED0000, 0, true, 0755},  // ... but markExecutable adds 0111 to a binary file
        {6, 0x81ED0000, 1, true, 0644},  // ... and not to a text file
        {0, 0x00000002, 0, false, 0644}, // MS-DOS hidden: nothing to do on Linux
    };
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = rows.at(i);
        auto b = zipfixture::build({Entry("f", "x")});
        const qsizetype central = b.directoryOffset;
        // Byte 5 of the central record is the host system, the upper half of "version made by".
        // Offsets 36 and 38 hold the internal and external attributes; bit 0 of the internal ones
        // marks a text file.
        b.bytes[central + 5] = static_cast<char>(row.host);
        zipfixture::put32(b.bytes, central + 38, row.external);
        zipfixture::put16(b.bytes, central + 36, row.internal);
        ZipArchive z;
        ASSERT_TRUE(z.OpenBytes(b.bytes));
        // Each row writes a new file, so no mode left by an earlier row can show.
        const QString path = dir.path() + "/f" + QString::number(i);
        ASSERT_TRUE(z.Entry(1)->Extract(platform::FolderItem(path), true, row.markExecutable, false, false));
        struct stat st;
        ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
        // 07777 keeps the set-ID and sticky bits in view beside the nine permission bits.
        EXPECT_EQ(st.st_mode & 07777, row.mode) << i;
    }
    ::umask(mask);
}

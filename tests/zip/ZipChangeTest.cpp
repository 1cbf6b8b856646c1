// Changing an archive: compaction, mark and rollback, the format's limits, and safety against failures.
#include "zipwritehelpers.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipExtraField.h>
#include <support/zip/zipbytes.h>

#include <platform/RuntimeException.h>
#include <tests/support/SmallDisk.h>

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>

using namespace zipwrite;
using zipbytes::le16;
using zipbytes::le32;

namespace {

// Non-fatal EXPECT, because a function that returns a value cannot use ASSERT: after a failed open
// the caller still gets an archive object, and its later checks fail too.
std::shared_ptr<ZipArchive> openWritable(const QString &path)
{
    auto zip = std::make_shared<ZipArchive>();
    EXPECT_TRUE(zip->OpenWritable(path)) << zip->ErrorMessage().toStdString();
    return zip;
}

// A failed ASSERT leaves only this helper, so the calling test goes on without the item. The
// source lives on this stack frame, so the archive has to be done reading it when AddItemByStreams
// returns. A result above 0 means the item was added; the refusals tested below give -2.
void addText(ZipArchive &zip, const QString &name, const QByteArray &text)
{
    ZipBytesSource source(text);
    ASSERT_GT(zip.AddItemByStreams(&source, static_cast<int32_t>(text.size()), nullptr, 0, nullptr, name, nullptr,
                                   QDateTime::currentDateTime()),
              0)
        << zip.ErrorMessage().toStdString();
}

// Three entries of known sizes, written by us.
QString threeEntries(const QTemporaryDir &dir)
{
    const QString path = dir.path() + "/three.zip";
    ZipArchive zip;
    EXPECT_TRUE(zip.Create(path));
    addText(zip, "a", QByteArray(1000, 'a'));
    addText(zip, "b", "bbbbbbbbbb");
    addText(zip, "c", QByteArray(500, 'c'));
    // Closed before the path is returned, so callers can read the finished file byte for byte and
    // open it again.
    EXPECT_TRUE(zip.Close());
    return path;
}

// Reads the archive back from disk with a fresh object, so nothing the writer kept in memory can
// hide damage. The count is asserted first because the loop asks for entries 1 to count by number.
void expectVerifies(const QString &path, int count)
{
    ZipArchive back;
    ASSERT_TRUE(back.Open(path)) << back.ErrorMessage().toStdString();
    ASSERT_EQ(back.EntryCount(), count);
    for (int i = 1; i <= count; ++i)
        EXPECT_TRUE(back.Entry(i)->Verify()) << i << back.Entry(i)->ErrorMessage().toStdString();
}

} // namespace

TEST(ZipCompact, MovesEntriesOverGaps)
{
    QTemporaryDir dir;
    const QString path = threeEntries(dir);
    const QByteArray before = readFile(path);
    {
        auto zip = openWritable(path);
        // z_Header gives the entry's central directory record, where offset 42 holds the position
        // of its local header. Compaction has to rewrite this field whenever it moves an entry.
        const uint32_t offsetB = le32(zip->Entry(2)->z_Header(), 42);
        ASSERT_TRUE(zip->Compact());
        EXPECT_EQ(le32(zip->Entry(1)->z_Header(), 42), 0u) << "no gaps: nothing moves";
        EXPECT_EQ(le32(zip->Entry(2)->z_Header(), 42), offsetB);
        ASSERT_TRUE(zip->Close());
    }
    // Stronger than equal offsets: a compaction with nothing to do must give back the same file,
    // byte for byte.
    EXPECT_EQ(readFile(path), before);

    auto zip = openWritable(path);
    // Removing entry 1 renumbers the rest, so Entry(1) is now the old "b" and Entry(2) the old
    // "c".
    ASSERT_TRUE(zip->RemoveEntry(1));
    ASSERT_TRUE(zip->Compact());
    EXPECT_EQ(le32(zip->Entry(1)->z_Header(), 42), 0u);
    // The second entry must start right where the first ends: 30 bytes of fixed local header, 1
    // byte for the name "b", then the compressed size from offset 20 of its record. An extra field
    // or a gap left behind would break the sum.
    EXPECT_EQ(le32(zip->Entry(2)->z_Header(), 42), 30u + 1 + le32(zip->Entry(1)->z_Header(), 20));
    ASSERT_TRUE(zip->Close());
    expectVerifies(path, 2);
    EXPECT_LT(readFile(path).size(), before.size());

    // Without entries only the end record is left.
    auto empty = openWritable(path);
    ASSERT_TRUE(empty->RemoveEntry(1));
    // The same number again on purpose: after the first removal the remaining entry has become
    // number 1.
    ASSERT_TRUE(empty->RemoveEntry(1));
    ASSERT_TRUE(empty->Compact());
    EXPECT_EQ(empty->StartOfDirectory(), 0);
    ASSERT_TRUE(empty->Close());
    // 22 bytes is the end of central directory record with an empty comment.
    EXPECT_EQ(QFileInfo(path).size(), 22);
}

TEST(ZipCompact, DescriptorsFakeDuplicatesAndDamage)
{
    if (!haveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    QTemporaryDir dir;
    const QString path = dir.path() + "/desc.zip";
    // Python writes data descriptors when its output cannot seek.
    const QString script = "import zipfile,sys\n"
                           "class W:\n"
                           "  def __init__(s,f): s.f=f\n"
                           "  def write(s,b): return s.f.write(b)\n"
                           "  def flush(s): s.f.flush()\n"
                           "with open(sys.argv[1],'wb') as f:\n"
                           "  with zipfile.ZipFile(W(f),'w',zipfile.ZIP_DEFLATED) as z:\n"
                           "    z.writestr('one.txt', 'one '*100)\n"
                           "    z.writestr('two.txt', 'two '*100)\n";
    // W offers only write and flush, so zipfile cannot go back to fill in sizes and CRC in the
    // local header. It sets flag bit 0x0008 and writes them after the data instead.
    ASSERT_EQ(runTool("python3", {"-c", script, path}).code, 0);
    auto zip = openWritable(path);
    ASSERT_EQ(zip->EntryCount(), 2);
    // Makes sure there really are descriptors; without them the checks after the compaction would
    // pass for nothing.
    ASSERT_TRUE(le16(zip->Entry(1)->z_Header(), 8) & 0x0008);
    ASSERT_GT(zip->AddFakeDuplicate(zip->Entry(2), "two again.txt", QDateTime(QDate(1975, 1, 1), QTime()), nullptr),
              0);
    // Offset 14 is the DOS date, whose top seven bits count years from 1980. An earlier year
    // cannot be expressed, so 1975 is held at 0 rather than wrapping to a late year.
    EXPECT_EQ(le16(zip->Entry(3)->z_Header(), 14) >> 9, 0) << "1975 gives year bits 0";
    // Bit 0x0008 has two meanings here: on a stored entry it announces a descriptor, on a fake
    // duplicate it is the mark that allows shared data. Compaction has to clear the first and keep
    // the second, and the duplicate's offset must follow entry 2 to its new place.
    ASSERT_TRUE(zip->Compact()) << zip->ErrorMessage().toStdString();
    EXPECT_EQ(le16(zip->Entry(1)->z_Header(), 8) & 0x0008, 0) << "the descriptor flag goes in the record too";
    EXPECT_EQ(le32(zip->Entry(3)->z_Header(), 42), le32(zip->Entry(2)->z_Header(), 42));
    EXPECT_TRUE(le16(zip->Entry(3)->z_Header(), 8) & 0x0008) << "the duplicate keeps its mark";
    ASSERT_TRUE(zip->Close());
    const QByteArray bytes = readFile(path);
    EXPECT_FALSE(bytes.contains(QByteArray("PK\x07\x08", 4))) << "the descriptors are gone";
    // The file starts with entry 1's local header, whose flags are at offset 6. They must agree
    // with the flags in the central record checked above.
    EXPECT_EQ(le16(bytes, 6) & 0x0008, 0);
    expectVerifies(path, 3);
    const ToolRun python = runTool("python3", {"-m", "zipfile", "-t", path});
    EXPECT_EQ(python.code, 0) << python.out.toStdString();

    // A record that points at no local header stops the compaction; the archive file stays as it was.
    const QByteArray good = readFile(path);
    auto broken = openWritable(path);
    const uint32_t offset2 = le32(broken->Entry(2)->z_Header(), 42);
    // Changes only the record in memory. Offset 7 falls inside entry 1's local header, where no
    // signature starts.
    zipbytes::put32(broken->Entry(2)->z_Header(), 42, 7);
    EXPECT_FALSE(broken->Compact());
    EXPECT_EQ(broken->ErrorMessage(),
              "Invalid Local File Header signature (archive appears to be severely corrupted)");
    EXPECT_EQ(readFile(path), good);
    EXPECT_TRUE(broken->IsWritable()) << "the archive was opened again as it was";
    // The good offset is back because the records were read again from the untouched file, which
    // drops the 7 written above.
    EXPECT_EQ(le32(broken->Entry(2)->z_Header(), 42), offset2);
    broken->Close();
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Hidden | QDir::Files).size(), 1) << "no working copy is left";
}

TEST(ZipMark, RollbackTable)
{
    QTemporaryDir dir;
    const QString path = threeEntries(dir);
    auto zip = openWritable(path);
    EXPECT_FALSE(zip->Rollback()) << "without a mark";
    zip->Mark();
    // The directory starts where the entry data ends, so getting this value back shows that the
    // data of "d" and "e" is given up along with their records.
    const int64_t end = zip->StartOfDirectory();
    addText(*zip, "d", "dddd");
    addText(*zip, "e", "eeee");
    EXPECT_EQ(zip->EntryCount(), 5);
    EXPECT_TRUE(zip->Rollback());
    EXPECT_EQ(zip->EntryCount(), 3);
    EXPECT_EQ(zip->StartOfDirectory(), end);
    EXPECT_TRUE(zip->Rollback()) << "the mark stays";
    ASSERT_TRUE(zip->RemoveEntry(3));
    // After a removal the entry numbers and the directory no longer match what was marked, so
    // going back has to be refused.
    EXPECT_FALSE(zip->Rollback()) << "a removal clears the mark";
    // Entries are numbered from 1. A number out of range throws, whereas a refused change returns
    // false.
    EXPECT_THROW(zip->RemoveEntry(0), platform::OutOfBoundsException);
    ASSERT_TRUE(zip->Close());
    expectVerifies(path, 2);
    EXPECT_EQ(QFileInfo(path).size(), readFile(path).size());

    ZipArchive readOnly;
    ASSERT_TRUE(readOnly.Open(path));
    EXPECT_FALSE(readOnly.RemoveEntry(1));
    EXPECT_EQ(readOnly.ErrorMessage(), "Archive was opened read-only");
    // On a read-only archive the duplicate is refused with 0, not with a positive result.
    EXPECT_EQ(readOnly.AddFakeDuplicate(readOnly.Entry(1), "x", {}, nullptr), 0);
    ZipArchive never;
    EXPECT_TRUE(never.Close());
    EXPECT_TRUE(never.Close());
}

namespace {

// Declares a length it never delivers: enough for the limit checks, which come before any read.
class HugeSource final : public ZipStoreSource
{
public:
    // The flag is the test's evidence: it stays false only if the limit check refuses the item
    // before it touches the source.
    bool Open() override
    {
        opened = true;
        return true;
    }
    QByteArray Read(int64_t count) override { return QByteArray(count, 'h'); }
    void Close() override {}
    bool opened = false;
};

} // namespace

TEST(ZipLimits, RefusedBeforeAnythingIsWritten)
{
    QTemporaryDir dir;
    const QString path = threeEntries(dir);
    const QByteArray before = readFile(path);
    auto zip = openWritable(path);

    // A sparse file of 2 GiB: no block of it is ever read.
    const QString sparse = dir.path() + "/sparse";
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(int64_t(2) * 1024 * 1024 * 1024));
    }
    // 2 GiB is 2147483648, one more than a signed 32-bit size can hold, so the size has to come
    // back as 64 bits for the check to see it.
    EXPECT_EQ(zip->CalcItemSize(sparse, 0), int64_t(2) * 1024 * 1024 * 1024);
    EXPECT_EQ(zip->AddItemToRoot(sparse, 0, false), -2);
    EXPECT_EQ(zip->ErrorMessage(), "Items of 2 GB or more cannot be stored in a zip archive");

    HugeSource huge;
    // 0x7FFFFFF0 is 16 bytes short of 2 GiB, so the item alone would fit. Its 30-byte local header
    // and 4-byte name already take it over, before the three entries present are counted.
    EXPECT_EQ(zip->AddItemByStreams(&huge, 0x7FFFFFF0, nullptr, 0, nullptr, "huge", nullptr, {}), -2);
    EXPECT_EQ(zip->ErrorMessage(), "The item would take the archive to the zip format's limit of 2 GB");
    EXPECT_FALSE(huge.opened);

    // Name, extra field and comment lengths are 16-bit fields in the format, so 65,535 is the last
    // value that fits and 65,536 the first to be refused.
    const QString longName(65536, QLatin1Char('n'));
    ZipBytesSource small("s");
    EXPECT_EQ(zip->AddItemByStreams(&small, 1, nullptr, 0, nullptr, longName, nullptr, {}), -2);
    EXPECT_EQ(zip->ErrorMessage(), "The item's name is longer than the 65,535 bytes a zip entry can hold");
    EXPECT_EQ(zip->AddItemByStreams(&small, 1, nullptr, 0, nullptr, "x",
                                    std::make_shared<ZipExtraField>(QByteArray(65536, 'e')), {}),
              -2);
    EXPECT_EQ(zip->ErrorMessage(), "The extra field is longer than the 65,535 bytes a zip entry can hold");
    EXPECT_FALSE(zip->SetComment(QByteArray(65536, 'c')));
    EXPECT_TRUE(zip->SetComment(QByteArray(65535, 'c')));
    // Takes the longest allowed comment off again; otherwise the byte comparison at the end would
    // fail.
    EXPECT_TRUE(zip->SetComment({}));

    // Up to 65,535 entries; the next one is refused, a duplicate as much as a stored item.
    while (zip->EntryCount() < 65535)
        ASSERT_GT(zip->AddFakeDuplicate(zip->Entry(1), "dup" + QString::number(zip->EntryCount()), {}, nullptr), 0);
    EXPECT_EQ(zip->AddItemByStreams(&small, 1, nullptr, 0, nullptr, "one more", nullptr, {}), -2);
    EXPECT_EQ(zip->ErrorMessage(), "A zip archive holds at most 65,535 entries");
    EXPECT_LT(zip->AddFakeDuplicate(zip->Entry(1), "one more", {}, nullptr), 1);
    // The result is ignored on purpose: whatever is left after this, the loop below takes off.
    // Removing from the end keeps the numbers of the three original entries unchanged.
    zip->Rollback();
    while (zip->EntryCount() > 3)
        ASSERT_TRUE(zip->RemoveEntry(zip->EntryCount()));
    ASSERT_TRUE(zip->Close());
    EXPECT_EQ(readFile(path), before) << "the refusals left the archive as it was";
}

namespace {

// Runs body in a child process and returns its wait status.
int inChild(const std::function<void()> &body)
{
    // Signal settings and resource limits changed in the child end with it, so the test process
    // keeps its own.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The child must never return into the test: it would run the destructor of the test's
        // QTemporaryDir and delete the directory the parent still needs. _exit also skips exit
        // handlers and buffered output copied from the parent.
        body();
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

QStringList leftovers(const QString &dir)
{
    // Hidden is needed because working copies have names starting with a dot. The list comes
    // sorted by name, so tests can compare it with a fixed list.
    return QDir(dir).entryList(QDir::Hidden | QDir::Files | QDir::NoDotAndDotDot);
}

} // namespace

TEST(ZipSafety, FailedChangesLeaveTheArchiveAsItWas)
{
    QTemporaryDir dir;
    const QString path = threeEntries(dir);
    const QByteArray before = readFile(path);
    const QByteArray big(4 * 1024 * 1024, 'x');
    writeFile(dir.path() + "/big.bin", big);

    // A file-size limit stops the change in the middle of writing.
    const int limited = inChild([&] {
        // By default SIGXFSZ kills the process at the limit. Ignored, it lets the write fail with
        // an error that the archive has to handle.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ZipArchive zip;
        zip.OpenWritable(path);
        // The 4 MiB item cannot be written under the 1 MiB limit. The exit code is 0 when Close
        // reports failure, 1 when it claims success. As _exit skips the archive's destructor, the
        // working copy must be gone by the time Close returns.
        zip.AddItemToRoot(dir.path() + "/big.bin", 0, false);
        ::_exit(zip.Close() ? 1 : 0);
    });
    EXPECT_TRUE(WIFEXITED(limited) && WEXITSTATUS(limited) == 0) << "Close reported the failure";
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(leftovers(dir.path()), QStringList({"big.bin", "three.zip"}));

    // A source that fails half-way: the archive closes without the item, byte for byte as it was.
    {
        auto zip = openWritable(path);
        RecordingSource faulty(big, 100000);
        EXPECT_EQ(zip->AddItemByStreams(&faulty, static_cast<int32_t>(big.size()), nullptr, 0, nullptr, "big",
                                        nullptr, {}),
                  -2);
        EXPECT_EQ(zip->ErrorMessage(), "Read error, the archived item may be corrupted");
        // Unlike a failed write, a failed source spoils only its own item: that is withdrawn and
        // closing succeeds.
        EXPECT_TRUE(zip->Close());
    }
    EXPECT_EQ(readFile(path), before);

    // Killed in the middle of a change.
    const int killed = inChild([&] {
        ZipArchive zip;
        zip.OpenWritable(path);
        RecordingSource source(big);
        // SIGKILL cannot be caught, so no cleanup code runs. Waiting for the tenth read puts the
        // kill well inside the copying.
        source.onRead = [](int n) {
            if (n == 10)
                ::raise(SIGKILL);
        };
        zip.AddItemByStreams(&source, static_cast<int32_t>(big.size()), nullptr, 0, nullptr, "big", nullptr, {});
        zip.Close();
    });
    // Proves the kill struck; a child that ran to its end would have exited normally.
    EXPECT_TRUE(WIFSIGNALED(killed));
    EXPECT_EQ(readFile(path), before);
    for (const QString &name : leftovers(dir.path()))
        if (name.startsWith(".three.zip."))
            QFile::remove(dir.path() + "/" + name); // a killed process cannot remove its working copy

    // A new archive that fails leaves nothing behind.
    const QString fresh = dir.path() + "/fresh.zip";
    // As with the limited change above, but there is no earlier archive to keep, so not even an
    // unfinished fresh.zip may remain.
    const int failedNew = inChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit {1024 * 1024, 1024 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        ZipArchive zip;
        zip.Create(fresh);
        zip.AddItemToRoot(dir.path() + "/big.bin", 0, false);
        ::_exit(zip.Close() ? 1 : 0);
    });
    EXPECT_TRUE(WIFEXITED(failedNew) && WEXITSTATUS(failedNew) == 0);
    EXPECT_EQ(leftovers(dir.path()), QStringList({"big.bin", "three.zip"}));

    // A successful change keeps the archive's permissions.
    ::chmod(QFile::encodeName(path).constData(), 0640);
    auto zip = openWritable(path);
    addText(*zip, "d", "d");
    // Flush is checked while the archive is still open: the new file must already be in place,
    // with the mode of the file it replaces.
    ASSERT_TRUE(zip->Flush());
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(leftovers(dir.path()), QStringList({"big.bin", "three.zip"})) << "Flush put the copy in place";
    ASSERT_TRUE(zip->Close());
    expectVerifies(path, 4);
}

TEST(ZipSafety, AFullDiskIsToldAsAFullDiskAndTheArchiveStaysAsItWas)
{
    SmallDisk disk(512 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    const QString path = disk.filePath(QStringLiteral("small.zip"));
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Create(path));
        addText(zip, "a", QByteArray(1000, 'a'));
        ASSERT_TRUE(zip.Close());
    }
    const QByteArray before = readFile(path);
    // Bytes that do not compress, outside the small disk.
    QTemporaryDir source;
    QByteArray noise(300 * 1024, '\0');
    QRandomGenerator generator(7);
    // 300 KiB is 307200 bytes, which is exactly 76800 32-bit numbers, so no tail stays zero. The
    // fixed seed gives the same noise on every run.
    generator.fillRange(reinterpret_cast<quint32 *>(noise.data()), noise.size() / 4);
    writeFile(source.path() + "/noise.bin", noise);
    // 32 KiB leaves room for a copy of the small archive but not for 300 KiB of noise, so the disk
    // fills up while the item is being added.
    disk.fillLeaving(32 * 1024);

    auto zip = openWritable(path);
    EXPECT_NE(zip->AddItemToRoot(source.path() + "/noise.bin", 0, true), 0);
    // The source is readable and the destination is what fails, so the text must not blame the
    // reading.
    EXPECT_FALSE(zip->ErrorMessage().contains(QStringLiteral("Read error"))) << zip->ErrorMessage().toStdString();
    EXPECT_TRUE(zip->ErrorMessage().endsWith(QStringLiteral("the disk is full"))) << zip->ErrorMessage().toStdString();
    zip->Close();
    // Destroys the archive before the directory is listed, so anything still there has truly been
    // left behind.
    zip.reset();
    EXPECT_EQ(readFile(path), before);
    QStringList left = leftovers(disk.path());
    left.removeAll(QStringLiteral("filler"));
    EXPECT_EQ(left, QStringList{QStringLiteral("small.zip")});
}

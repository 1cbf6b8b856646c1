/*
 * Tests reading zip archives in memory: how entry names are split and decoded, how headers and
 * data are checked, and which error texts failures leave. Name and header checks use entryNamed,
 * which makes an entry with no archive behind it; the rest open bytes from zipfixture::build,
 * often with a field changed at a known offset, or files written by the zip and python3 tools.
 * ZipEntry::s_memoryLimit is static, so a test that lowers it must put it back for the tests that
 * follow.
 */
#include "zipfixture.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipExtraField.h>
#include <support/zip/ZipProgressNotifier.h>

#include <platform/BinaryStream.h>
#include <platform/RuntimeException.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using zipfixture::Entry;

namespace {

// The 46 zero bytes stand for the fixed part of a central directory record, whose flags sit at
// offset 8. The archive pointer is null, so such an entry suits only calls that read no archive
// data.
std::unique_ptr<ZipEntry> entryNamed(const QByteArray &name, uint16_t flags = 0)
{
    QByteArray header(46, '\0');
    zipfixture::put16(header, 8, flags);
    return std::make_unique<ZipEntry>(nullptr, header, name, nullptr, QByteArray());
}

// Runs a command in a folder; false when the tool is missing or fails.
bool run(const QString &dir, const QString &program, const QStringList &args, const QByteArray &input = {})
{
    const QString exe = QStandardPaths::findExecutable(program);
    if (exe.isEmpty())
        return false;
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(exe, args);
    if (!input.isEmpty())
        p.write(input);
    // End of input is signalled even when nothing was written; a program that reads standard input
    // would otherwise wait until the 60 second limit.
    p.closeWriteChannel();
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

void writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray sampleText(int size)
{
    QByteArray b;
    for (int i = 0; b.size() < size; ++i)
        b += "line " + QByteArray::number(i * 7919 % 1000) + "\n";
    return b.left(size);
}

} // namespace

// A ".." component is dropped, not resolved, so "a/../b" keeps its "a". A "." is dropped except as
// the last component, a trailing slash only marks a folder, a leading slash leaves an empty first
// component, and a colon becomes a dash. The ditto flag needs an exact "__MACOSX" as first
// component or a last one starting with "._".
TEST(ZipEntry, RawPathSplitting)
{
    struct Row
    {
        QByteArray raw;
        QStringList path;
        bool folder;
        bool ditto;
    };
    const QList<Row> rows = {
        {"docs/readme.txt", {"docs", "readme.txt"}, false, false},
        {"docs/img/", {"docs", "img"}, true, false},
        {"./a/./b", {"a", "b"}, false, false},
        {"a/.", {"a", "."}, false, false},
        {"a//b", {"a", "", "b"}, false, false},
        {"/etc/x", {"", "etc", "x"}, false, false},
        {"/", {""}, true, false},
        {"", {}, false, false},
        {"a/../b", {"a", "b"}, false, false},
        {"../x", {"x"}, false, false},
        {"a/..", {"a"}, false, false},
        {"a/../../x", {"a", "x"}, false, false},
        {"..\\x", {"..\\x"}, false, false}, // a backslash is an ordinary character
        {"a:b/c", {"a-b", "c"}, false, false},
        {"__MACOSX/docs/._readme.txt", {"__MACOSX", "docs", "._readme.txt"}, false, true},
        {"docs/._x", {"docs", "._x"}, false, true},
        {"__macosx/x", {"__macosx", "x"}, false, false},
        {"__MACOSX/", {"__MACOSX"}, true, true},
    };
    for (const Row &row : rows) {
        auto e = entryNamed(row.raw);
        EXPECT_EQ(e->Path(), row.path) << row.raw.constData();
        EXPECT_EQ(e->IsFolder(), row.folder) << row.raw.constData();
        EXPECT_EQ(e->z_hasDittoName(), row.ditto) << row.raw.constData();
    }
    auto empty = entryNamed("x");
    EXPECT_TRUE(empty->Extra().IsLocked());
}

TEST(ZipEntry, NameEncodings)
{
    const QByteArray utf8 = QStringLiteral("caf\u00e9/\u00fcber").toUtf8();
    EXPECT_EQ(entryNamed(utf8)->RawPath(), QStringLiteral("caf\u00e9/\u00fcber"));
    EXPECT_EQ(entryNamed(utf8, 0x0800)->RawPath(), QStringLiteral("caf\u00e9/\u00fcber"));
    // Not UTF-8 and no bit 11: CP437, so 0x81 is u-umlaut and 0x82 e-acute, and the two names stay apart.
    const auto a = entryNamed(QByteArray("\x81") + "ber");
    // The literal is split because a hex escape takes every hex digit that follows: "\x82ber"
    // would swallow the b and the e.
    const auto b = entryNamed(QByteArray("\x82") + "ber");
    EXPECT_EQ(a->RawPath(), QStringLiteral("\u00fcber"));
    EXPECT_EQ(b->RawPath(), QStringLiteral("\u00e9ber"));
    EXPECT_FALSE(a->RawPath().contains(QChar(0xFFFD)));
}

TEST(ZipEntry, ErrorTextsAndConversions)
{
    auto e = entryNamed("x");
    const QList<std::pair<int, QString>> rows = {
        {-1, "Incomplete"}, {-3, "Damaged"}, {-2, "Deflation error: -2"}, {0, "Deflation error: 0"}};
    for (const auto &[code, text] : rows) {
        e->z_setError(code);
        EXPECT_EQ(e->ErrorMessage(), text);
    }
    EXPECT_EQ(ZipEntry::z_ulongToDouble(-1), 4294967295.0);
    EXPECT_EQ(ZipEntry::z_ulongToDouble(0), 0.0);
    EXPECT_EQ(ZipEntry::z_CRC("123456789", 9), 0x31C3); // the XMODEM check value
}

TEST(ZipEntry, MacBinaryLevels)
{
    // Byte 1 holds the name length, the name starts at byte 2, and the CRC of bytes 0 to 123 is
    // stored at 124, high byte first. A bad CRC differs in the lowest bit only.
    auto header = [](int nameLength, bool goodCrc) {
        QByteArray b(128, '\0');
        b[1] = static_cast<char>(nameLength);
        b.replace(2, nameLength, QByteArray(nameLength, 'n'));
        const uint16_t crc = ZipEntry::z_CRC(b, 124);
        b[124] = static_cast<char>((goodCrc ? crc : crc ^ 1) >> 8);
        b[125] = static_cast<char>(goodCrc ? crc : crc ^ 1);
        return b;
    };
    // Bytes 83, 102 and 123, changed below, lie inside the checked range, so the CRC must be
    // computed again after the last change.
    auto withCrc = [](QByteArray b) {
        const uint16_t crc = ZipEntry::z_CRC(b, 124);
        b[124] = static_cast<char>(crc >> 8);
        b[125] = static_cast<char>(crc);
        return b;
    };
    auto e = entryNamed("x");
    // The CRC of 124 zero bytes is 0 and matches the stored zeros, so the CRC alone cannot turn
    // this block away; the empty name has to.
    EXPECT_EQ(e->z_MBHdrLevel(QByteArray(128, '\0')), 0);
    EXPECT_EQ(e->z_MBHdrLevel(header(5, true)), 2);
    EXPECT_EQ(e->z_MBHdrLevel(header(31, false)), 0);
    // With this on, a header whose CRC fails may still count as level 1, and then a name length of
    // 31 passes while 32 does not.
    e->EnableMacBinary1Detection(true);
    EXPECT_EQ(e->z_MBHdrLevel(header(31, false)), 1);
    EXPECT_EQ(e->z_MBHdrLevel(header(32, false)), 0);
    QByteArray v3 = header(5, true);
    v3.replace(102, 4, "mBIN");
    v3[123] = static_cast<char>(129);
    EXPECT_EQ(e->z_MBHdrLevel(withCrc(v3)), 3);
    v3[123] = static_cast<char>(131);
    EXPECT_EQ(e->z_MBHdrLevel(withCrc(v3)), 4);
    QByteArray negative = header(5, true);
    // Byte 83 is the top byte of the big-endian data fork length, so 0x80 makes the length
    // negative as a signed number. A correct CRC does not save such a header.
    negative[83] = static_cast<char>(0x80);
    EXPECT_EQ(e->z_MBHdrLevel(withCrc(negative)), 0);
}

TEST(ZipArchive, OpeningStateAndContract)
{
    ZipArchive z;
    EXPECT_THROW(z.EntryCount(), platform::RuntimeException);
    EXPECT_FALSE(z.Open(QStringLiteral("/nonexistent/x.zip")));
    EXPECT_EQ(z.ErrorMessage(), "Opening the archive file failed");
    EXPECT_FALSE(z.Open(std::unique_ptr<platform::BinaryStream>()));
    EXPECT_EQ(z.ErrorMessage(), "No stream specified");
    // At 28 bytes this is longer than the 22-byte minimum of a zip file, so it must be refused for
    // its content and not its length.
    EXPECT_FALSE(z.OpenBytes("not a zip at all, not at all"));
    EXPECT_FALSE(z.IsOpen());

    ASSERT_TRUE(z.OpenBytes(zipfixture::build({Entry("a", "1")}).bytes));
    EXPECT_EQ(z.EntryCount(), 1);
    EXPECT_THROW(z.Entry(2), platform::OutOfBoundsException);
    EXPECT_THROW(z.Entry(0), platform::OutOfBoundsException);
    EXPECT_FALSE(z.OpenBytes(zipfixture::build({}).bytes)); // a second open is refused
    EXPECT_EQ(z.ErrorMessage(), "Unexpected error (exception)");
    // The refused open must leave the first archive in place: the count stays 1 and does not
    // become the 0 of the empty archive.
    EXPECT_EQ(z.EntryCount(), 1);
    z.Close();
    EXPECT_FALSE(z.IsOpen());
    EXPECT_TRUE(z.OpenBytes(zipfixture::build({}).bytes));
}

// Each row: one small archive, the text extraction into memory must give ("" for success).
TEST(ZipEntry, ExtractionIntoMemoryChecksEverything)
{
    const QByteArray text = sampleText(21);
    Entry stored("s.txt", text);
    Entry deflated("d.txt", sampleText(40000));
    deflated.deflate = true;
    Entry empty("e.txt", {});

    struct Row
    {
        const char *what;
        QByteArray bytes;
        QString error;
    };
    QList<Row> rows;
    const auto good = zipfixture::build({stored, deflated, empty});
    rows.append({"good", good.bytes, ""});
    // One byte flipped in the data: a stored entry fails its CRC, a deflated one its inflate or CRC.
    QByteArray b = good.bytes;
    // The data starts after the 30-byte local header and the 5-byte name. Its fourth byte, the e
    // of "line", becomes E, so only the CRC can tell.
    b[qsizetype(good.localOffsets[0] + 30 + 5 + 3)] ^= 0x20;
    rows.append({"flipped stored", b, "Damaged"});
    b = good.bytes;
    b[qsizetype(good.localOffsets[1] + 30 + 5 + 200)] ^= 0x55;
    rows.append({"flipped deflated", b, "Damaged"});
    b = good.bytes;
    // Offset 42 of a central record holds the position of the local header; 3 points into the
    // middle of a header, where no signature starts.
    zipfixture::put32(b, good.directoryOffset + 42, 3);
    rows.append({"wrong local offset", b,
                 "Invalid Local File Header signature (archive appears to be severely corrupted)"});
    b = good.bytes;
    // Offset 14 of the local header is its CRC. The data and the central record stay intact, so
    // the disagreement alone has to fail the entry.
    zipfixture::put32(b, good.localOffsets[0] + 14, 1234);
    rows.append({"headers disagree", b, "File Headers mismatch"});
    for (const Row &row : rows) {
        ZipArchive z;
        // Opening succeeds for each row, because the damage lies in local headers, in data or in
        // an offset that is followed only on extraction.
        ASSERT_TRUE(z.OpenBytes(row.bytes)) << row.what;
        ZipEntry *e = z.Entry(1);
        // The row's name picks the entry: rows with "deflated" in it test entry 2, the others
        // entry 1.
        if (QByteArray(row.what).contains("deflated"))
            e = z.Entry(2);
        QByteArray out;
        EXPECT_EQ(e->ExtractToMemory(out), row.error.isEmpty()) << row.what;
        EXPECT_EQ(e->ErrorMessage().toStdString(), row.error.toStdString()) << row.what;
        EXPECT_EQ(e->Verify(), row.error.isEmpty()) << row.what;
        if (row.error.isEmpty()) {
            EXPECT_EQ(out, text);
            QByteArray d;
            ASSERT_TRUE(z.Entry(2)->ExtractToMemory(d));
            EXPECT_EQ(d, deflated.data);
            // d still holds the 40000 bytes of entry 2, so an empty result shows that the buffer
            // is replaced and not left alone.
            ASSERT_TRUE(z.Entry(3)->ExtractToMemory(d));
            EXPECT_TRUE(d.isEmpty());
        }
    }
}

TEST(ZipEntry, RefusedEntries)
{
    Entry encrypted("x", "data");
    encrypted.flags = 1;
    Entry bigOne("big", QByteArray(5000, 'b'));
    ZipArchive z;
    ASSERT_TRUE(z.OpenBytes(zipfixture::build({encrypted, bigOne}).bytes));
    QByteArray out;
    EXPECT_FALSE(z.Entry(1)->ExtractToMemory(out));
    EXPECT_EQ(z.Entry(1)->ErrorMessage(), "Unsupported format (encrypted)");

    const int64_t saved = ZipEntry::s_memoryLimit;
    ZipEntry::s_memoryLimit = 4096;
    EXPECT_FALSE(z.Entry(2)->ExtractToMemory(out));
    EXPECT_TRUE(z.Entry(2)->ErrorMessage().contains("too large"));
    EXPECT_TRUE(z.Entry(2)->Verify()); // checking needs no memory for the data
    ZipEntry::s_memoryLimit = saved;

    // A method other than stored and deflated.
    auto built = zipfixture::build({Entry("m", "abc")});
    // The method stands at offset 8 of the local header and 10 of the central record. Both change,
    // so that the method itself is refused and not a disagreement between the headers.
    zipfixture::put16(built.bytes, 8, 12);
    zipfixture::put16(built.bytes, built.directoryOffset + 10, 12);
    ZipArchive m;
    ASSERT_TRUE(m.OpenBytes(built.bytes));
    EXPECT_FALSE(m.Entry(1)->ExtractToMemory(out));
    EXPECT_EQ(m.Entry(1)->ErrorMessage(), "Unsupported compression method (12)");
}

TEST(ZipEntry, AbortFromTheMonitor)
{
    struct Stopper : ZipProgressNotifier
    {
        void ZipProgress(ZipEntry *, int64_t, int64_t, bool &cancel) override { cancel = true; }
    } stopper;
    ZipArchive z;
    ASSERT_TRUE(z.OpenBytes(zipfixture::build({Entry("a", QByteArray(200000, 'a'))}).bytes));
    z.SetProgressNotifier(&stopper);
    QByteArray out;
    EXPECT_FALSE(z.Entry(1)->ExtractToMemory(out));
    EXPECT_EQ(z.Entry(1)->ErrorMessage(), "Aborted");
}

// Archives made by Info-ZIP zip and by Python's zipfile extract to the bytes that went in.
TEST(ZipEntry, ForeignArchivesExtract)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    const QByteArray big = sampleText(300000);
    writeFile(root + "/t/big.txt", big);
    writeFile(root + "/t/zero", {});
    writeFile(root + "/t/small", sampleText(21));
    if (!run(root, "zip", {"-q", "-r", "deflated.zip", "t"}))
        GTEST_SKIP() << "zip is not installed";
    ASSERT_TRUE(run(root, "zip", {"-q", "-r", "-0", "stored.zip", "t"}));
    ASSERT_TRUE(run(root, "zip", {"-q", "-r", "-P", "secret", "crypt.zip", "t"}));

    for (const char *name : {"deflated.zip", "stored.zip"}) {
        ZipArchive z;
        ASSERT_TRUE(z.Open(root + "/" + name)) << z.ErrorMessage().toStdString();
        int files = 0;
        for (int i = 1; i <= z.EntryCount(); ++i) {
            ZipEntry *e = z.Entry(i);
            if (e->IsFolder())
                continue;
            QByteArray out;
            ASSERT_TRUE(e->ExtractToMemory(out)) << e->ErrorMessage().toStdString();
            EXPECT_EQ(out, readFile(root + "/" + e->RawPath())) << name;
            ++files;
        }
        // Without this count the loop could pass on an archive that lists no files; big.txt, zero
        // and small make three.
        EXPECT_EQ(files, 3);
    }
    ZipArchive crypt;
    ASSERT_TRUE(crypt.Open(root + "/crypt.zip"));
    QByteArray out;
    EXPECT_FALSE(crypt.Entry(2)->ExtractToMemory(out));
    EXPECT_EQ(crypt.Entry(2)->ErrorMessage(), "Unsupported format (encrypted)");

    // Data descriptors (zipfile writes them to a stream it cannot seek), UTF-8 flagged and raw CP437 names.
    const QString script = R"(
import sys, zipfile
class Pipe:
    def __init__(self, f): self.f = f
    def write(self, b): return self.f.write(b)
    def flush(self): self.f.flush()
with zipfile.ZipFile(Pipe(open('dd.zip', 'wb')), 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('caf\u00e9.txt', b'flagged name')
    z.writestr('plain.txt', b'x' * 5000)
with zipfile.ZipFile('cp437.zip', 'w') as z:
    i = zipfile.ZipInfo('\u00fcber.txt')
    z.writestr(i, b'cp437 name')
)";
    if (!run(root, "python3", {"-c", script}))
        GTEST_SKIP() << "python3 is not installed";
    ZipArchive dd;
    ASSERT_TRUE(dd.Open(root + "/dd.zip")) << dd.ErrorMessage().toStdString();
    ASSERT_EQ(dd.EntryCount(), 2);
    EXPECT_EQ(dd.Entry(1)->RawPath(), QStringLiteral("caf\u00e9.txt"));
    ASSERT_TRUE(dd.Entry(1)->ExtractToMemory(out)) << dd.Entry(1)->ErrorMessage().toStdString();
    EXPECT_EQ(out, "flagged name");
    ASSERT_TRUE(dd.Entry(2)->ExtractToMemory(out)) << dd.Entry(2)->ErrorMessage().toStdString();
    EXPECT_EQ(out, QByteArray(5000, 'x'));
    ZipArchive scan;
    ASSERT_TRUE(scan.Open(root + "/dd.zip", true));
    EXPECT_EQ(scan.EntryCount(), 2);
    EXPECT_TRUE(scan.Entry(2)->Verify()) << scan.Entry(2)->ErrorMessage().toStdString();

    ZipArchive cp;
    ASSERT_TRUE(cp.Open(root + "/cp437.zip"));
    EXPECT_EQ(cp.Entry(1)->RawPath(), QStringLiteral("\u00fcber.txt"));
}

// Seeded mutations of a small archive: opening, listing and verifying never crash, and every failure has a text.
TEST(ZipEntry, MutatedArchivesFailWithAText)
{
    Entry stored("dir/s.txt", sampleText(300));
    Entry deflated("d.txt", sampleText(5000));
    deflated.deflate = true;
    Entry commented("c", "x");
    commented.comment = "comment";
    commented.extra = ZipExtraField::MacBlock("TEXT", "ttxt", "c");
    const QByteArray good = zipfixture::build({stored, deflated, commented}, "archive").bytes;
    // std::mt19937 gives the same sequence for a seed on every platform, so a failing round can be
    // repeated.
    std::mt19937 random(2023);
    for (int round = 0; round < 400; ++round) {
        QByteArray b = good;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c)
            b[qsizetype(random() % b.size())] = static_cast<char>(random());
        if (round % 10 == 0)
            b.truncate(qsizetype(random() % b.size()));
        for (bool scan : {false, true}) {
            ZipArchive z;
            if (!z.OpenBytes(b, scan)) {
                EXPECT_FALSE(z.ErrorMessage().isEmpty());
                continue;
            }
            for (int i = 1; i <= z.EntryCount(); ++i) {
                QByteArray out;
                // Success is accepted without comparing data, since a change may fall on bytes
                // that do not affect the entry.
                if (!z.Entry(i)->ExtractToMemory(out)) {
                    EXPECT_FALSE(z.Entry(i)->ErrorMessage().isEmpty());
                }
            }
        }
    }
}

// The archive's working copy: a write that fails on a full disk says so, and the copies a killed run left
// are removed by the next run on that archive, and only those.
#include "zipextract.h"
#include "zipfixture.h"
#include "zipwritehelpers.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipConfig.h>
#include <support/zip/ZipEntry.h>
#include <tests/support/SmallDisk.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

using namespace zipwrite;

namespace {

QByteArray noise(qsizetype size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(7);
    for (char &c : bytes)
        c = static_cast<char>(generator.bounded(256));
    return bytes;
}

// The pid of a process that has ended.
qint64 endedPid()
{
    QProcess p;
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo $$")});
    EXPECT_TRUE(p.waitForFinished(30000));
    return p.readAllStandardOutput().trimmed().toLongLong();
}

QStringList hidden(const QString &folder)
{
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

} // namespace

// Storing on a full disk fails with the cause named, never as a read error, and leaves no copy behind.
TEST(ZipWorkCopy, AFullDiskIsNamed)
{
    SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    QTemporaryDir sources;
    const QByteArray bytes = noise(1024 * 1024);
    zipextract::writeFile(sources.path() + "/big.bin", bytes);
    struct Case {
        const char *name;
        std::function<bool(ZipArchive &)> store;
    };
    const Case cases[] = {
        {"stored from a stream",
         [&](ZipArchive &zip) {
             RecordingSource source(bytes);
             return zip.AddItemByStreams(&source, int32_t(bytes.size()), nullptr, 0, nullptr, "big.bin", nullptr,
                                         QDateTime::currentDateTime()) > 0;
         }},
        {"deflated from a file", [&](ZipArchive &zip) { return zip.AddItemToRoot(sources.path() + "/big.bin", 0, true) > 0; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        {
            ZipArchive zip;
            ASSERT_TRUE(zip.Create(disk.filePath("a.zip")));
            EXPECT_FALSE(c.store(zip));
            EXPECT_TRUE(zip.ErrorMessage().contains(QLatin1String("the disk is full"))) << zip.ErrorMessage().toStdString();
            EXPECT_FALSE(zip.ErrorMessage().contains(QLatin1String("Read error"))) << zip.ErrorMessage().toStdString();
            zip.Close();
        }
        EXPECT_EQ(hidden(disk.path()), QStringList()) << hidden(disk.path()).join(' ').toStdString();
    }
}

// A change makes its working copy under a name that carries this process; the next change of that archive
// removes the copies of runs that have ended, and leaves a running process's, links and anybody else's.
TEST(ZipWorkCopy, LeftoversOfEndedRunsGoAndOnlyThose)
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/archive.zip";
    {
        ZipArchive zip;
        ASSERT_TRUE(zip.Create(path));
        RecordingSource source("first");
        ASSERT_EQ(zip.AddItemByStreams(&source, 5, nullptr, 0, nullptr, "one.txt", nullptr, QDateTime::currentDateTime()), 1);
        ASSERT_TRUE(zip.Close()) << zip.ErrorMessage().toStdString();
    }
    const QByteArray ended = QByteArray::number(endedPid());
    const QByteArray own = QByteArray::number(qint64(::getpid()));
    const QStringList stale = {".archive.zip.orvanta-zip-" + ended + ".AbCdEf", ".archive.zip.orvanta-zip-" + ended + ".x1y2z3"};
    const QStringList kept = {
        ".archive.zip.orvanta-zip-1.AbCdEf",            // a running process
        ".archive.zip.orvanta-zip-" + own + ".AbCdEf",  // this one
        ".archive.zip.AbCdEf",                          // not ours
        ".archive.zip.orvanta-zip-" + ended + ".long7ch",
        ".archive.zip.orvanta-zip-x" + ended + ".AbCdEf",
        ".other.zip.orvanta-zip-" + ended + ".AbCdEf",  // another archive's
        "archive.zip.orvanta-zip-" + ended + ".AbCdEf", // not hidden: not a working copy
    };
    for (const QString &name : stale + kept)
        zipextract::writeFile(dir.path() + "/" + name, "copy");
    const QString linked = ".archive.zip.orvanta-zip-" + ended + ".LnKlnk";
    ASSERT_EQ(::symlink("archive.zip", QFile::encodeName(dir.path() + "/" + linked).constData()), 0);

    ZipArchive zip;
    ASSERT_TRUE(zip.OpenWritable(path));
    RecordingSource source("second");
    ASSERT_EQ(zip.AddItemByStreams(&source, 6, nullptr, 0, nullptr, "two.txt", nullptr, QDateTime::currentDateTime()), 2)
        << zip.ErrorMessage().toStdString();
    // The change works on a copy named for this process.
    QStringList copies;
    for (const QString &name : hidden(dir.path())) {
        if (name.startsWith(QString::fromLatin1(ZipConfig::WorkCopyPrefix("archive.zip", ::getpid())))
            && !kept.contains(name))
            copies.append(name);
    }
    EXPECT_EQ(copies.size(), 1) << hidden(dir.path()).join(' ').toStdString();
    ASSERT_TRUE(zip.Close()) << zip.ErrorMessage().toStdString();

    QStringList expected = kept + QStringList({"archive.zip", linked});
    expected.sort();
    EXPECT_EQ(hidden(dir.path()), expected);
}

// Extracting over a file removes what a killed extraction of that name left beside it.
TEST(ZipWorkCopy, ExtractionRemovesItsLeftovers)
{
    QTemporaryDir dir;
    const QString target = dir.path() + "/target";
    const QByteArray ended = QByteArray::number(endedPid());
    zipextract::writeFile(target + "/f.txt", "old");
    zipextract::writeFile(target + "/.f.txt.orvanta-zip-" + ended + ".AbCdEf", "half");
    zipextract::writeFile(target + "/.g.txt.orvanta-zip-" + ended + ".AbCdEf", "another name's");
    ZipArchive zip;
    ASSERT_TRUE(zip.OpenBytes(zipfixture::build({zipfixture::Entry("f.txt", "new")}).bytes));
    EXPECT_EQ(zipextract::extractAll(zip, target), QString());
    EXPECT_EQ(zipextract::readFile(target + "/f.txt"), "new");
    EXPECT_EQ(hidden(target), QStringList({".g.txt.orvanta-zip-" + ended + ".AbCdEf", "f.txt"}));
}

// Extracting onto a full disk names the cause, and leaves neither a cut file nor a hidden copy.
TEST(ZipWorkCopy, ExtractionOntoAFullDiskIsNamed)
{
    SmallDisk disk(256 * 1024);
    if (!disk.ok())
        GTEST_SKIP() << disk.why().toStdString();
    // The free-space check before the extraction would refuse it; the write itself is what meets the full disk.
    ZipConfig::FreeSpaceQuery = [](const QString &) { return int64_t(1) << 40; };
    ZipArchive zip;
    ASSERT_TRUE(zip.OpenBytes(zipfixture::build({zipfixture::Entry("big.bin", noise(1024 * 1024))}).bytes));
    const QString error = zipextract::extractAll(zip, disk.path());
    ZipConfig::FreeSpaceQuery = nullptr;
    EXPECT_TRUE(error.contains(QLatin1String("the disk is full"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(disk.filePath("big.bin")));
    EXPECT_EQ(hidden(disk.path()), QStringList());
}

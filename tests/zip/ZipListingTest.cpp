// The listing after its speed work: path components made on first use and the directory read in one
// block must give what the eager, record-by-record reader gave, and the lister process what
// Info-ZIP's lister prints.
#include "zipfixture.h"
#include "zipwritehelpers.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipConfig.h>
#include <support/zip/ZipEntry.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct Split
{
    QStringList path;
    bool folder = false;
    bool ditto = false;
};

// The components, folder mark and AppleDouble flag as the eager reader made them when an entry was made.
Split eagerSplit(const QString &name)
{
    Split out;
    const QChar colon = ZipConfig::EmulateOSXRenaming ? QLatin1Char('/') : QLatin1Char('-');
    auto component = [&](qsizetype from, qsizetype to) {
        QString c = name.mid(from, to - from);
        if (c.contains(QLatin1Char(':')))
            c.replace(QLatin1Char(':'), colon);
        return c;
    };
    qsizetype from = 0;
    for (qsizetype slash = name.indexOf(QLatin1Char('/')); slash >= 0; slash = name.indexOf(QLatin1Char('/'), from)) {
        if (slash == name.size() - 1)
            out.folder = true;
        const QString c = component(from, slash);
        if (c != QLatin1String(".") && c != QLatin1String(".."))
            out.path.append(c);
        from = slash + 1;
    }
    const QString last = component(from, name.size());
    if (!last.isEmpty() && last != QLatin1String(".."))
        out.path.append(last);
    out.ditto = last.startsWith(QLatin1String("._")) || (!out.path.isEmpty() && out.path.first() == QLatin1String("__MACOSX"));
    return out;
}

// Every name of up to four components drawn from parts that the splitting treats specially, with and
// without a trailing "/".
QList<QByteArray> trickyNames()
{
    const QList<QByteArray> parts = {"", ".", "..", "a", "__MACOSX", "._b", "c:d", "._", "__macosx"};
    QList<QByteArray> names = {""};
    QList<QByteArray> level = {""};
    for (int depth = 0; depth < 4; ++depth) {
        QList<QByteArray> next;
        for (const QByteArray &prefix : level)
            for (const QByteArray &p : parts)
                next.append(depth == 0 ? p : prefix + '/' + p);
        for (const QByteArray &n : next) {
            names.append(n);
            names.append(n + '/');
        }
        level = next;
    }
    return names;
}

TEST(ZipListing, LazyPathSplitsAsTheEagerOne)
{
    const QList<QByteArray> names = trickyNames();
    ASSERT_GT(names.size(), 10000);
    for (const QByteArray &stored : names) {
        QByteArray header(46, '\0');
        const ZipEntry entry(nullptr, header, stored, nullptr, QByteArray());
        const Split eager = eagerSplit(QString::fromUtf8(stored));
        ASSERT_EQ(entry.IsFolder(), eager.folder) << stored.constData();
        ASSERT_EQ(entry.z_hasDittoName(), eager.ditto) << stored.constData();
        ASSERT_EQ(entry.Path(), eager.path) << stored.constData();
        ASSERT_EQ(entry.Name(), eager.path.isEmpty() ? QString() : eager.path.last()) << stored.constData();
    }
}

// An archive of many entries with names, extra fields and comments of varied lengths; ditto companions
// stay out, since the reader merges them into their entries.
zipfixture::Built variedArchive(int count)
{
    QList<zipfixture::Entry> entries;
    for (int i = 0; i < count; ++i) {
        zipfixture::Entry e(QByteArray("d") + QByteArray::number(i % 37) + (i % 5 == 0 ? "/" : "/sub/f")
                                + QByteArray::number(i) + (i % 5 == 0 ? "" : ".txt"),
                            i % 5 == 0 ? QByteArray() : QByteArray::number(i));
        if (i % 7 == 0)
            e.extra = QByteArray("\x55\x54\x05\x00\x01\x00\x00\x00\x00", 9);
        if (i % 11 == 0)
            e.comment = "comment " + QByteArray::number(i);
        entries.append(e);
    }
    entries.append(zipfixture::Entry("a:b/./c.txt", "x"));
    return zipfixture::build(entries, "the archive's comment");
}

TEST(ZipListing, EntriesAsTheRecordReaderReadThem)
{
    const zipfixture::Built built = variedArchive(3000);
    ZipArchive archive;
    ASSERT_TRUE(archive.OpenBytes(built.bytes)) << qPrintable(archive.ErrorMessage());
    ASSERT_EQ(archive.EntryCount(), 3001);
    EXPECT_EQ(archive.Comment(), QByteArray("the archive's comment"));
    // Each entry's blocks are the bytes of its record, at the offsets the record gives.
    int64_t at = built.directoryOffset;
    for (int n = 1; n <= archive.EntryCount(); ++n) {
        const ZipEntry *e = archive.Entry(n);
        const QByteArray &h = e->z_Header();
        ASSERT_EQ(h, built.bytes.mid(at, 46)) << n;
        const int nameLength = uint8_t(h[28]) | uint8_t(h[29]) << 8;
        const int extraLength = uint8_t(h[30]) | uint8_t(h[31]) << 8;
        const int commentLength = uint8_t(h[32]) | uint8_t(h[33]) << 8;
        EXPECT_EQ(e->z_origEncodedName(), built.bytes.mid(at + 46, nameLength)) << n;
        EXPECT_EQ(e->ExtraFieldInCentralDir() ? e->ExtraFieldInCentralDir()->AsData().size() : 0, extraLength) << n;
        EXPECT_EQ(e->StoredComment(), built.bytes.mid(at + 46 + nameLength + extraLength, commentLength)) << n;
        at += 46 + nameLength + extraLength + commentLength;
    }
    EXPECT_EQ(at, built.endOffset);
}

// ASCII names take a shorter way to text than others; all read as before.
TEST(ZipListing, NamesDecodeAsBefore)
{
    QList<zipfixture::Entry> entries = {zipfixture::Entry(QByteArray("tab\tand\x01" "control")),
                                        zipfixture::Entry(QByteArray("nul\0inside", 10)),
                                        zipfixture::Entry("caf\xc3\xa9/\xc3\xbc"), zipfixture::Entry("\x81" "ber")};
    entries[2].flags = 0x0800;
    ZipArchive archive;
    ASSERT_TRUE(archive.OpenBytes(zipfixture::build(entries).bytes)) << qPrintable(archive.ErrorMessage());
    ASSERT_EQ(archive.EntryCount(), 4);
    EXPECT_EQ(archive.Entry(1)->RawPath(), QString::fromUtf8(QByteArray("tab\tand\x01" "control")));
    EXPECT_EQ(archive.Entry(2)->RawPath(), QString::fromUtf8(QByteArray("nul\0inside", 10)));
    EXPECT_EQ(archive.Entry(2)->RawPath().size(), 10);
    EXPECT_EQ(archive.Entry(3)->RawPath(), QStringLiteral("caf\u00e9/\u00fc"));
    EXPECT_EQ(archive.Entry(4)->RawPath(), QStringLiteral("\u00fcber")); // CP437
}

TEST(ZipListing, ListerPrintsWhatZipinfoPrints)
{
    if (!zipwrite::haveTool(QStringLiteral("zipinfo")))
        GTEST_SKIP() << "zipinfo (package unzip) is missing";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.zip"));
    zipwrite::writeFile(path, variedArchive(3000).bytes);
    const zipwrite::ToolRun ours = zipwrite::runTool(QStringLiteral(ZIP_LIST_PROGRAM), {path});
    const zipwrite::ToolRun theirs = zipwrite::runTool(QStringLiteral("zipinfo"), {QStringLiteral("-1"), path});
    ASSERT_EQ(ours.code, 0) << ours.out.constData();
    ASSERT_EQ(theirs.code, 0) << theirs.out.constData();
    EXPECT_EQ(ours.out.count('\n'), 3001);
    EXPECT_EQ(ours.out, theirs.out);
}

} // namespace

// Our archives read by Info-ZIP, Python and libarchive, and Info-ZIP archives changed by us.
#include "zipwritehelpers.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipFolderItem.h>
#include <support/zip/ZipSeqOutputStream.h>

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zipwrite;

namespace {

// bsdtar is not asked for here: the one test that uses it looks for it separately and fails
// without it, while a lack of these tools skips the test.
bool toolsPresent()
{
    return haveTool("zip") && haveTool("unzip") && haveTool("zipinfo") && haveTool("python3");
}

// Every item below root with its kind, mode, link target or contents, and modification time.
struct Item
{
    QString kind;
    uint32_t mode = 0;
    QByteArray content;
    // Seconds since 1970, and 0 for links and folders, which takes their times out of the
    // comparison.
    int64_t mtime = 0;
};

// Keys are paths relative to root with the slash kept, such as "/sub/big.bin", so trees in
// different places can be compared. Pass root without a trailing slash.
std::map<QString, Item> listTree(const QString &root)
{
    std::map<QString, Item> out;
    // Hidden brings in dot files, and System keeps links whose target is missing. Links to folders
    // are listed but not entered, since FollowSymlinks is not given.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // lstat describes the link itself; stat would follow it, and the S_ISLNK branch would not
        // be taken.
        struct stat st {};
        ::lstat(QFile::encodeName(path).constData(), &st);
        Item item;
        item.mode = st.st_mode & 07777;
        item.mtime = st.st_mtime;
        if (S_ISLNK(st.st_mode)) {
            item.kind = "link";
            item.content = QFile::encodeName(QFileInfo(path).symLinkTarget());
            char target[4096];
            // readlink returns the target as written, relative or not, and adds no terminating
            // zero, so the length comes from n. An error's -1 becomes an empty target.
            const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
            item.content = QByteArray(target, static_cast<int>(std::max<ssize_t>(0, n)));
            item.mode = 0;
            item.mtime = 0;
        } else if (S_ISDIR(st.st_mode)) {
            item.kind = "dir";
            item.mtime = 0; // extraction order decides folder times
        } else {
            item.kind = "file";
            item.content = readFile(path);
        }
        out[path.mid(root.size())] = item;
    }
    return out;
}

// Equal sizes plus a match for every name of the first tree mean that the second has nothing
// extra. A fatal failure leaves this helper but not the test that called it.
void expectSameTree(const QString &expected, const QString &actual)
{
    const auto a = listTree(expected);
    const auto b = listTree(actual);
    ASSERT_EQ(a.size(), b.size());
    for (const auto &[name, item] : a) {
        auto it = b.find(name);
        ASSERT_NE(it, b.end()) << name.toStdString();
        EXPECT_EQ(item.kind, it->second.kind) << name.toStdString();
        EXPECT_EQ(item.mode, it->second.mode) << name.toStdString();
        EXPECT_EQ(item.content, it->second.content) << name.toStdString();
        // DOS times in a zip count in steps of two seconds, so an odd second such as 12:00:07 can
        // come back as 12:00:06.
        EXPECT_LE(std::abs(item.mtime - it->second.mtime), 2) << name.toStdString();
    }
}

// unzip -t decompresses the entries and checks their CRCs without writing files; Python repeats
// the check with an independent reader.
void expectToolsAccept(const QString &archive)
{
    const ToolRun unzip = runTool("unzip", {"-tq", archive});
    EXPECT_EQ(unzip.code, 0) << unzip.out.toStdString();
    const ToolRun python = runTool("python3", {"-m", "zipfile", "-t", archive});
    EXPECT_EQ(python.code, 0) << python.out.toStdString();
    EXPECT_FALSE(python.out.contains("Bad")) << python.out.toStdString();
}

} // namespace

TEST(ZipInfoZipRoundTrip, OurArchiveExtractsToTheTree)
{
    if (!toolsPresent())
        GTEST_SKIP() << "zip, unzip or python3 missing";
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    makeTree(tree);
    setTime(tree + "/empty.txt", QDateTime(QDate(1979, 6, 15), QTime(8, 0, 0)));
    auto zip = std::make_shared<ZipArchive>();
    const QString archive = dir.path() + "/ours.zip";
    ASSERT_TRUE(zip->Create(archive));
    ASSERT_TRUE(zip->AddFolderContents(tree, "", 0, ZipArchive::MacAliasHandling::AliasAsFile, true))
        << zip->ErrorMessage().toStdString();
    ASSERT_TRUE(zip->Close()) << zip->ErrorMessage().toStdString();
    expectToolsAccept(archive);

    // zipinfo's text is matched literally, runs of blanks included, and a match says that at least
    // one entry has the property.
    const ToolRun info = runTool("zipinfo", {"-v", archive});
    const QString text = QString::fromUtf8(info.out);
    EXPECT_TRUE(text.contains("minimum software version required to extract:   2.0")) << info.out.toStdString();
    EXPECT_TRUE(text.contains("file system or operating system of origin:      Unix"));
    // File type and permissions in one octal number: 100 is a regular file, 120 a link and 040 a
    // folder, so 100755 is an executable file.
    EXPECT_TRUE(text.contains("Unix file attributes (100755 octal):"));
    EXPECT_TRUE(text.contains("Unix file attributes (100600 octal):"));
    EXPECT_TRUE(text.contains("Unix file attributes (120777 octal):"));
    // A new folder's permissions depend on the umask: 0777 becomes 0755 under 022 and 0775 under
    // 002.
    EXPECT_TRUE(text.contains("Unix file attributes (040755 octal):") ||
                text.contains("Unix file attributes (040775 octal):"));
    EXPECT_TRUE(text.contains(QString::fromUtf8("Grüße ñ.txt"))) << "the name reads as UTF-8";
    // zipinfo shows no flag bits: Python lists them. Bit 11 exactly on the non-ASCII name.
    const ToolRun flags = runTool("python3", {"-c", "import zipfile,sys\n"
                                                    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                                                    "  print(i.filename, i.flag_bits & 0x800)",
                                              archive});
    for (const QByteArray &line : flags.out.split('\n')) {
        if (line.isEmpty())
            continue;
        // The number after the name is plain ASCII, so the line is ASCII exactly when the name is.
        // A set bit 11 prints as 2048, so "run.sh 0" and "Grüße ñ.txt 2048" both pass, while a
        // missing flag or a needless one fails.
        const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return (c & 0x80) == 0; });
        EXPECT_EQ(line.endsWith(" 0"), ascii) << line.toStdString();
    }

    const QString out = dir.path() + "/out";
    ASSERT_EQ(runTool("unzip", {"-q", archive, "-d", out}).code, 0);
    EXPECT_EQ(runTool("diff", {"-r", "--no-dereference", tree, out}).code, 0);
    // 1979 is before the DOS era: stored as 1980 with its month and day.
    setTime(tree + "/empty.txt", QFileInfo(out + "/empty.txt").lastModified());
    EXPECT_EQ(QFileInfo(out + "/empty.txt").lastModified().date(), QDate(1980, 6, 15));
    // The source's empty.txt has just been given the extracted file's time, so its 1979 date does
    // not count as a difference here.
    expectSameTree(tree, out);
}

TEST(ZipInfoZipRoundTrip, InfoZipArchiveChangedByUs)
{
    if (!toolsPresent())
        GTEST_SKIP() << "zip, unzip or python3 missing";
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    makeTree(tree);
    // Info-ZIP's 32-bit time field cannot say 2038-06 the way our reader and unzip agree on.
    setTime(tree + "/with space.txt", QDateTime(QDate(2030, 6, 1), QTime(12, 0, 0)));
    const QString archive = dir.path() + "/theirs.zip";
    // Run inside tree on ".", zip stores names without a leading "tree/"; -y keeps links as links
    // instead of storing what they point to.
    ASSERT_EQ(runTool("zip", {"-r", "-y", "-q", archive, "."}, tree).code, 0);

    // Ours reads theirs back whole.
    {
        auto zip = std::make_shared<ZipArchive>();
        ASSERT_TRUE(zip->Open(archive));
        const QString out = dir.path() + "/ours-out";
        ASSERT_TRUE(zip->Tree()->ExtractInto(out)) << zip->Tree()->LastErrorMessage().toStdString();
        const QString unzipped = dir.path() + "/unzip-out";
        ASSERT_EQ(runTool("unzip", {"-q", archive, "-d", unzipped}).code, 0);
        expectSameTree(unzipped, out);
    }

    writeFile(dir.path() + "/added.txt", "added later\n", 0640);
    ::chmod(QFile::encodeName(dir.path() + "/added.txt").constData(), 0640);
    auto zip = std::make_shared<ZipArchive>();
    ASSERT_TRUE(zip->OpenWritable(archive));
    ASSERT_TRUE(zip->IsWritable()) << zip->ErrorMessage().toStdString();
    const int count = zip->EntryCount();
    // Entries are numbered from 1, so 0 can stand for not found.
    int bigIndex = 0, noteIndex = 0;
    for (int i = 1; i <= count; ++i) {
        const QString name = zip->Entry(i)->RawPath();
        if (name == "sub/big.bin")
            bigIndex = i;
        if (name == "sub/deeper/note.txt")
            noteIndex = i;
    }
    ASSERT_GT(bigIndex, 0);
    ASSERT_GT(noteIndex, 0);
    // Put the added file in the note's place, remove the big file, comment, and compact.
    const int added = zip->AddItemToRoot(dir.path() + "/added.txt", 0, true);
    ASSERT_GT(added, 0);
    const std::shared_ptr<ZipEntry> addedEntry = zip->Data().entries_1[static_cast<size_t>(added)];
    // ReplaceEntry returns the entry that held the place. The new one moves in under its own name,
    // which is why added.txt is extracted later and note.txt is not.
    ASSERT_EQ(zip->ReplaceEntry(noteIndex, addedEntry)->RawPath(), "sub/deeper/note.txt");
    // The replacing entry now stands in two places, and this drops the one at the end. The higher
    // number goes first: removing bigIndex earlier would shift the entries behind it and leave
    // added pointing elsewhere.
    ASSERT_TRUE(zip->RemoveEntry(added));
    ASSERT_TRUE(zip->RemoveEntry(bigIndex));
    ASSERT_TRUE(zip->SetComment("changed by us"));
    ASSERT_TRUE(zip->Compact()) << zip->ErrorMessage().toStdString();
    ASSERT_TRUE(zip->Close()) << zip->ErrorMessage().toStdString();
    expectToolsAccept(archive);
    EXPECT_LT(QFileInfo(archive).size(), 3 * 1024 * 1024 / 3) << "the big file's bytes are gone";

    const QString out = dir.path() + "/changed";
    ASSERT_EQ(runTool("unzip", {"-q", archive, "-d", out}).code, 0);
    // The same changes are made to the source folder, which turns it into the expected result.
    // added.txt also takes over the time of the file that was stored, since writing it again gives
    // it a new one.
    QFile::remove(tree + "/sub/big.bin");
    QFile::remove(tree + "/sub/deeper/note.txt");
    writeFile(tree + "/added.txt", "added later\n", 0640);
    setTime(tree + "/added.txt", QFileInfo(dir.path() + "/added.txt").lastModified());
    expectSameTree(tree, out);
    EXPECT_TRUE(runTool("unzip", {"-z", archive}).out.contains("changed by us"));

    // A fake duplicate shares its source's bytes. Debian's unzip refuses any two entries that overlap (its zip
    // bomb check), so Python and our own reader check this one.
    zip = std::make_shared<ZipArchive>();
    ASSERT_TRUE(zip->OpenWritable(archive));
    int spaced = 0;
    for (int i = 1; i <= zip->EntryCount(); ++i)
        spaced = zip->Entry(i)->RawPath() == "with space.txt" ? i : spaced;
    ASSERT_GT(zip->AddFakeDuplicate(zip->Entry(spaced), "copy of space.txt", {}, nullptr), 0);
    // Removing entry 1 gives Compact something to close up; afterwards both entries that share
    // bytes must still read back.
    ASSERT_TRUE(zip->RemoveEntry(1));
    ASSERT_TRUE(zip->Compact());
    ASSERT_TRUE(zip->Close());
    const ToolRun python = runTool("python3", {"-m", "zipfile", "-t", archive});
    EXPECT_EQ(python.code, 0) << python.out.toStdString();
    ZipArchive back;
    ASSERT_TRUE(back.Open(archive));
    for (int i = 1; i <= back.EntryCount(); ++i)
        EXPECT_TRUE(back.Entry(i)->Verify()) << back.Entry(i)->Name().toStdString();
    QByteArray copy;
    // The duplicate was added last and so has the highest number; its text is that of "with
    // space.txt".
    ASSERT_TRUE(back.Entry(back.EntryCount())->ExtractToMemory(copy));
    EXPECT_EQ(copy, "spaced\n");
}

TEST(ZipInfoZipRoundTrip, SequentialOutputStreams)
{
    if (!toolsPresent())
        GTEST_SKIP() << "zip, unzip or python3 missing";
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    makeTree(tree);
    const QString archive = dir.path() + "/seq.zip";
    QFile file(archive);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    auto seq = std::make_shared<ZipSeqOutputStream>();
    // Reports success only for a block written whole; a short write or QFile's -1 counts as
    // failure. The lambdas hold file by reference, so it is declared before seq and zip and
    // outlives them.
    seq->onWrite = [&](const QByteArray &b) { return file.write(b) == b.size(); };
    seq->onClose = [&] { file.close(); };
    ZipArchive zip;
    ASSERT_TRUE(zip.OpenForSequentialWriting(seq));
    // AddItemWithRawPath always asks for deflate, which a forward-only output cannot take: it is refused before
    // a byte is written, and stored items go in through AddItemToRoot without compression.
    EXPECT_EQ(zip.AddItemWithRawPath(tree + "/run.sh", "run.sh", 0), -2);
    // The refused item took no number, so the first stored one gets 1.
    ASSERT_EQ(zip.AddItemToRoot(tree + "/with space.txt", 0, false), 1);
    ASSERT_EQ(zip.AddItemToRoot(tree + "/run.sh", 0, false), 2);
    ASSERT_EQ(zip.AddItemToRoot(tree + "/empty.txt", 0, false), 3);
    // Adds the folder's entry alone, as the next item gets 5. big.bin then goes to the root and
    // not below sub, which is why it is read back as x/big.bin.
    ASSERT_EQ(zip.AddItemToRoot(tree + "/sub", 0, false), 4);
    ASSERT_EQ(zip.AddItemToRoot(tree + "/sub/big.bin", 0, false), 5);
    // Closing the archive has to reach onClose, which flushes and closes the file, because the
    // tools below read it from disk.
    ASSERT_TRUE(zip.Close());
    expectToolsAccept(archive);
    if (haveTool("bsdtar")) {
        const ToolRun tar = runTool("bsdtar", {"-tvf", "-"}, {}, archive);
        EXPECT_EQ(tar.code, 0) << tar.out.toStdString();
        EXPECT_TRUE(tar.out.contains("big.bin")) << tar.out.toStdString();
        EXPECT_TRUE(tar.out.contains("run.sh"));
        const ToolRun extract = runTool("sh", {"-c", "mkdir -p x && bsdtar -xf - -C x < " + archive}, dir.path());
        EXPECT_EQ(extract.code, 0) << extract.out.toStdString();
        EXPECT_EQ(readFile(dir.path() + "/x/big.bin"), readFile(tree + "/sub/big.bin"));
    } else {
        ADD_FAILURE() << "bsdtar (libarchive-tools) is not installed";
    }
    // Our own local-header scan steps over the descriptors.
    ZipArchive back;
    ASSERT_TRUE(back.Open(archive, true));
    ASSERT_EQ(back.EntryCount(), 5);
    for (int i = 1; i <= 5; ++i)
        EXPECT_TRUE(back.Entry(i)->Verify()) << i;
}

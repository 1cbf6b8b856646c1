// The folder tree of an archive: building, lookups, storing below an item, deleting and extracting.
#include "zipwritehelpers.h"

#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>
#include <support/zip/ZipFolderItem.h>

#include <platform/RuntimeException.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zipwrite;

namespace {

// path is initialised from dir and members are destroyed in reverse order, so dir has to stay
// first: it exists before the path is built and outlives the archive object.
struct TreeArchive
{
    QTemporaryDir dir;
    QString path = dir.path() + "/t.zip";
    std::shared_ptr<ZipArchive> zip = std::make_shared<ZipArchive>();

    // Stores an entry for each name in the given order, duplicates included, with the name's own
    // UTF-8 bytes as contents. Sizes in the tests follow from that: "top.txt" holds 7 bytes. A
    // name ending in "/" gets no bytes.
    explicit TreeArchive(const QStringList &names)
    {
        EXPECT_TRUE(zip->Create(path));
        for (const QString &name : names) {
            const QByteArray data = name.endsWith('/') ? QByteArray() : name.toUtf8();
            ZipBytesSource source(data);
            EXPECT_GT(zip->AddItemByStreams(&source, static_cast<int32_t>(data.size()), nullptr, 0, nullptr, name,
                                            nullptr, QDateTime::currentDateTime()),
                      0);
        }
    }
    std::shared_ptr<ZipFolderItem> root() { return zip->Tree(true); }
};

// Keeps the order Children() gives, so a comparison with a list checks the order as well as the
// names.
QStringList childNames(const std::shared_ptr<ZipFolderItem> &item)
{
    QStringList out;
    for (const auto &c : item->Children())
        out << c->Name();
    return out;
}

} // namespace

TEST(ZipFolderTree, BuildingFromEntries)
{
    struct Case
    {
        QStringList entries;
        QString node;          // a path below the root, "/"-separated
        bool folder;
        QString entry;         // raw path of the node's entry, empty for none
        int previous;          // previous versions
        QStringList children;  // of the node
    };
    // A folder that no entry names is implied by longer paths and has no entry. Of two entries for
    // one path the later supplies the node's entry and the earlier counts as previous: "a" then
    // "a/" gives "a/" with one previous version. "a" followed by "a/b" makes the node a folder
    // that keeps its entry. Names differing in letter case share a node, and a backslash inside a
    // name is looked up as "-".
    const Case cases[] = {
        {{"a/b/c.txt"}, "a", true, "", 0, {"b"}},
        {{"a/b/c.txt"}, "a/b/c.txt", false, "a/b/c.txt", 0, {}},
        {{"x", "x"}, "x", false, "x", 1, {}},
        {{"a", "a/b"}, "a", true, "a", 0, {"b"}},
        {{"a", "a/"}, "a", true, "a/", 1, {}},
        {{"Docs/x", "DOCS/y"}, "Docs", true, "", 0, {"x", "y"}},
        {{"a\\b/x", "a\\b/y"}, "a-b", true, "", 0, {"x", "y"}},
    };
    for (const Case &c : cases) {
        TreeArchive t(c.entries);
        auto node = t.root();
        // Child() looks one level down, so "a/b/c.txt" takes three steps. The check before each
        // step ends the test on a missing level instead of dereferencing null.
        for (const QString &part : c.node.split('/')) {
            ASSERT_TRUE(node) << c.node.toStdString();
            node = node->Child(part);
        }
        ASSERT_TRUE(node) << c.entries.join(',').toStdString() << " " << c.node.toStdString();
        EXPECT_EQ(node->Directory(), c.folder) << c.node.toStdString();
        EXPECT_EQ(node->Entry() ? node->Entry()->RawPath() : QString(), c.entry) << c.node.toStdString();
        EXPECT_EQ(static_cast<int>(node->PreviousVersions().size()), c.previous);
        EXPECT_EQ(childNames(node), c.children) << c.entries.join(',').toStdString();
        EXPECT_EQ(t.root()->Count(), 1) << "one top node: " << c.entries.join(',').toStdString();
    }
}

TEST(ZipFolderTree, RootNavigationAndSizes)
{
    TreeArchive empty({});
    auto root = empty.root();
    EXPECT_EQ(root->Name(), "");
    EXPECT_FALSE(root->Parent());
    EXPECT_TRUE(root->Path().isEmpty());
    EXPECT_EQ(root->RawPath(), "");
    EXPECT_FALSE(root->Entry());
    EXPECT_TRUE(root->Directory());
    EXPECT_EQ(root->TotalItemCount(), 1);

    TreeArchive t({"site/", "site/index.html", "site/img/a.png", "top.txt"});
    root = t.root();
    // Valid indexes run from 0 to Count() - 1; just outside either end the result is null, not an
    // exception.
    EXPECT_FALSE(root->Item(-1));
    EXPECT_FALSE(root->Item(root->Count()));
    auto site = root->Child("site");
    ASSERT_TRUE(site);
    EXPECT_EQ(site->Item(0)->Name(), "index.html");
    EXPECT_TRUE(site->Child("index.html")->Children().empty());
    EXPECT_EQ(site->Length(), 0);
    // The folder's own length is 0, while the total adds up the files below it, subfolders
    // included: 15 + 14 = 29 bytes. With the 7 of top.txt the root comes to 36.
    EXPECT_EQ(site->TotalItemLength(), QByteArray("site/index.html").size() + QByteArray("site/img/a.png").size());
    EXPECT_EQ(root->TotalItemLength(), site->TotalItemLength() + 7);
    // The count includes the item itself: root, site, index.html, img, a.png and top.txt. img
    // counts although it has no entry.
    EXPECT_EQ(root->TotalItemCount(), 6);
    auto img = site->Child("img");
    // img exists through a.png's path alone, so there is no entry to take a date from, yet it
    // still reports a raw path, without a trailing slash.
    EXPECT_FALSE(img->Entry());
    EXPECT_FALSE(img->ModificationDate().isValid());
    EXPECT_EQ(img->RawPath(), "site/img");
    EXPECT_EQ(img->Child("a.png")->Parent(), img);
    EXPECT_FALSE(site->Child("img/a.png")) << "a name never reaches two levels down";
    EXPECT_FALSE(root->HasChild("site/img"));
    EXPECT_EQ(site->Child("INDEX.HTML"), site->Child("index.html"));
}

TEST(ZipFolderTree, StoringDeletingAndReplacing)
{
    TreeArchive t({"a/b/old.txt", "a/b/keep.txt", "a/other"});
    auto root = t.root();
    auto b = root->Child("a")->Child("b");
    ASSERT_TRUE(b);

    auto text = b->StoreStringAsFile("new text", "old.txt", {});
    ASSERT_TRUE(text) << b->LastErrorMessage().toStdString();
    EXPECT_EQ(text->RawPath(), "a/b/old.txt");
    EXPECT_EQ(childNames(b), QStringList({"keep.txt", "old.txt"})) << "the replacement goes to the end";
    EXPECT_EQ(t.zip->EntryCount(), 3);
    EXPECT_TRUE(text->ModificationDate().isValid());
    QString read;
    ASSERT_TRUE(text->ExtractFileAsString(read));
    EXPECT_EQ(read, "new text");
    // A marker value: asking a folder for its text must return false without touching the output
    // argument, and it leaves no error message.
    read = "unchanged";
    EXPECT_FALSE(b->ExtractFileAsString(read));
    EXPECT_EQ(read, "unchanged");
    EXPECT_EQ(b->LastErrorMessage(), "");

    // A "/" in a new folder's name becomes "-", so this makes one folder and not two levels. The
    // entry's raw path gets the closing "/" that the name lacks.
    auto folder = root->CreateEmptyFolder("new/er");
    ASSERT_TRUE(folder);
    EXPECT_EQ(folder->Name(), "new-er");
    EXPECT_EQ(folder->Entry()->RawPath(), "new-er/");
    auto inside = folder->StoreStringAsFile({}, "empty", {});
    ASSERT_TRUE(inside);
    EXPECT_EQ(inside->Length(), 0);

    EXPECT_FALSE(root->DeleteChild("missing"));
    EXPECT_EQ(root->LastErrorMessage(), "item not found: missing");
    // Five entries at this point: three below a, plus "new-er/" and "new-er/empty". The folder a
    // has no entry itself, so deleting it takes out the three below and leaves two, the number
    // seen again after reopening.
    const int before = t.zip->EntryCount();
    ASSERT_TRUE(root->DeleteChild("A")) << "letter case is ignored";
    EXPECT_EQ(t.zip->EntryCount(), before - 3);
    EXPECT_EQ(childNames(root), QStringList({"new-er"}));

    // An empty name or a null file throws, whereas a missing child or a read-only archive returns
    // false or null and leaves a text in LastErrorMessage().
    EXPECT_THROW(root->StoreStringAsFile("x", "", {}), platform::RuntimeException);
    EXPECT_THROW(root->StoreFile({}, "x", 0), platform::NilObjectException);

    ASSERT_TRUE(t.zip->Close());
    auto again = std::make_shared<ZipArchive>();
    ASSERT_TRUE(again->Open(t.path));
    EXPECT_EQ(again->EntryCount(), 2);
    auto readOnly = again->Tree();
    EXPECT_FALSE(readOnly->StoreStringAsFile("x", "x", {}));
    EXPECT_EQ(readOnly->LastErrorMessage(), "Archive was opened read-only");
    EXPECT_FALSE(readOnly->DeleteChild("new-er"));
    EXPECT_EQ(readOnly->Child("new-er")->Child("empty")->LastErrorMessage(), "Archive was opened read-only")
        << "the text stays on the item whose entry was refused";
}

TEST(ZipFolderTree, StoreFolderItemsAndExtract)
{
    QTemporaryDir dir;
    const QString tree = dir.path() + "/tree";
    makeTree(tree);
    QDir().mkpath(dir.path() + "/emptydisk");
    auto zip = std::make_shared<ZipArchive>();
    const QString path = dir.path() + "/t.zip";
    ASSERT_TRUE(zip->Create(path));
    auto root = zip->Tree();
    auto stored = root->StoreFolderItem(tree, true, 0, ZipArchive::AliasAsFile);
    ASSERT_TRUE(stored) << root->LastErrorMessage().toStdString();
    EXPECT_EQ(stored->Name(), "tree");
    EXPECT_EQ(stored->Child("sub")->Child("deeper")->Child("note.txt")->Length(), 5);
    auto empty = root->StoreFolderItem(dir.path() + "/emptydisk", true, 0, ZipArchive::AliasAsFile);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->Entry()->RawPath(), "emptydisk/");
    // An empty name here means the file's own name on disk, while StoreStringAsFile has no such
    // name to fall back on and throws.
    auto file = root->StoreFile(tree + "/run.sh", "", 0);
    ASSERT_TRUE(file);
    EXPECT_EQ(file->Name(), "run.sh");
    EXPECT_THROW(root->StoreFile(tree, "", 0), platform::RuntimeException);
    // Storing the contents again into the same folder replaces what was there.
    const int count = zip->EntryCount();
    ASSERT_TRUE(stored->StoreFolderContents(tree, true, 0, ZipArchive::AliasAsFile));
    EXPECT_EQ(zip->EntryCount(), count);
    ASSERT_TRUE(zip->Close());

    auto back = std::make_shared<ZipArchive>();
    ASSERT_TRUE(back->Open(path));
    const QString ours = dir.path() + "/ours";
    ASSERT_TRUE(back->Tree()->ExtractInto(ours)) << back->Tree()->LastErrorMessage().toStdString();
    // unzip's result is the reference for our extraction, and --no-dereference compares links as
    // links. Without both tools the extracted contents are not compared.
    if (haveTool("unzip") && haveTool("diff")) {
        const QString theirs = dir.path() + "/theirs";
        ASSERT_EQ(runTool("unzip", {"-q", path, "-d", theirs}).code, 0);
        const ToolRun diff = runTool("diff", {"-r", "--no-dereference", theirs, ours});
        EXPECT_EQ(diff.code, 0) << diff.out.toStdString();
    }
    auto note = back->Tree()->Child("tree")->Child("sub")->Child("deeper")->Child("note.txt");
    writeFile(dir.path() + "/afolder/x", "x");
    EXPECT_FALSE(note->ExtractInto(dir.path() + "/afolder"));
    EXPECT_FALSE(note->LastErrorMessage().isEmpty());
    EXPECT_FALSE(back->Tree()->Child("tree")->ExtractInto(dir.path() + "/afolder/x"));
    // The tree is fetched anew here, so the message is found only if Tree() hands back the same
    // nodes as in the call before.
    EXPECT_TRUE(back->Tree()->Child("tree")->LastErrorMessage().startsWith(
        "destination exists but is not a folder as required: "));
    EXPECT_THROW(back->Tree()->ExtractInto(QString()), platform::NilObjectException);
}

// A "//" makes a component with an empty name. On disk it adds no level, so "a//b.txt" lands in
// out/a/b.txt; its contents are the raw path because TreeArchive writes names as contents.
TEST(ZipFolderTree, EmptyComponentExtractsIntoItsParent)
{
    TreeArchive t({"a//b.txt"});
    ASSERT_TRUE(t.zip->Close());
    auto zip = std::make_shared<ZipArchive>();
    ASSERT_TRUE(zip->Open(t.path));
    const QString dest = t.dir.path() + "/out";
    ASSERT_TRUE(zip->Tree()->ExtractInto(dest)) << zip->Tree()->LastErrorMessage().toStdString();
    EXPECT_EQ(readFile(dest + "/a/b.txt"), "a//b.txt");
}

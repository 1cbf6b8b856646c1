// The zip thread's messages, as a receiver in the event loop sees them.
#include "../zip/zipwritehelpers.h"

#include <foundation/messenger.h>
#include <support/zip/ZipArchive.h>
#include <support/zip/ZipConfig.h>
#include <support/zip/ZipEntry.h>
#include <support/zipthread/ZipThread.h>

#include <platform/Dictionary.h>

#include <QDeadlineTimer>
#include <QObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace zipwrite;

namespace {

// Stores the messages in order of arrival and signals each one, so a waiting event loop wakes up.
// It is both the receiver handed to the zip thread and the record the tests read afterwards.
class Recorder final : public QObject, public messenger
{
    Q_OBJECT
public:
    bool SendMessage(const QString &name, const QVariant &value) override
    {
        // Stored before the signal goes out, so whoever it wakes already finds the message in the
        // list.
        messages.push_back({name, value});
        emit received();
        return false;
    }
    std::vector<std::pair<QString, QVariant>> messages;
    // The names without the progress messages, which depend on timing.
    QStringList names() const
    {
        QStringList out;
        for (const auto &[name, value] : messages)
            if (name != "ZipThread_Progress")
                out << name;
        return out;
    }
    // Finds the value of the given occurrence of a name, counted from 0. The count goes down only
    // on a matching name: with occurrence 1 the first match lowers it to 0 and the second is
    // returned. A name that did not arrive gives an invalid QVariant.
    QVariant value(const QString &name, int occurrence = 0) const
    {
        for (const auto &[n, v] : messages)
            if (n == name && occurrence-- == 0)
                return v;
        return {};
    }

signals:
    void received();
};

// Starts a run, drops every reference to the worker and the archive, and waits until the worker is gone.
template<typename Start>
std::shared_ptr<Recorder> run(std::shared_ptr<ZipArchive> archive, Start start)
{
    auto recorder = std::make_shared<Recorder>();
    QSignalSpy spy(recorder.get(), &Recorder::received);
    // Watches the worker without keeping it alive; its expiry is the sign that the run is over.
    std::weak_ptr<ZipThread> weak;
    {
        // The block ends this function's only strong reference to the worker. From then on the
        // worker has to keep itself alive until it is done.
        auto thread = ZipThread::Create();
        weak = thread;
        start(*thread, std::move(archive), recorder);
    }
    const QDeadlineTimer deadline(60000);
    // Each wait runs the event loop, in which messages can be delivered, and returns at the next
    // message or after one second. The repeated test of the weak pointer matters because the
    // worker may go without a further message.
    while (!weak.expired() && !deadline.hasExpired())
        spy.wait(1000);
    EXPECT_TRUE(weak.expired()) << "the worker went after its completion step";
    return recorder;
}

// Writes an archive with the given entries and returns it opened again for reading. The checks are
// EXPECT ones because gtest's ASSERT macros can only be used in functions that return void.
std::shared_ptr<ZipArchive> archiveOf(const QString &path, const std::vector<std::pair<QString, QByteArray>> &entries)
{
    {
        // The writing object lives in its own block, so it is closed and destroyed before the path
        // is opened again.
        ZipArchive zip;
        EXPECT_TRUE(zip.Create(path));
        for (const auto &[name, data] : entries) {
            ZipBytesSource source(data);
            // The add call returns the new entry's position, counted from 1, so a value above 0
            // means success.
            EXPECT_GT(zip.AddItemByStreams(&source, static_cast<int32_t>(data.size()), nullptr, 0, nullptr, name,
                                           nullptr, QDateTime::currentDateTime()),
                      0);
        }
        EXPECT_TRUE(zip.Close());
    }
    auto zip = std::make_shared<ZipArchive>();
    EXPECT_TRUE(zip->Open(path));
    return zip;
}

// Makes the start step that run expects. The destination is captured by value, because the
// returned function outlives the argument.
auto decompressInto(const QString &dest)
{
    return [dest](ZipThread &t, std::shared_ptr<ZipArchive> a, std::shared_ptr<Recorder> r) {
        t.Decompress(std::move(a), dest, true, std::move(r));
    };
}

// 7 bytes repeated 5000 times, 35000 in all; the case without room below counts on this size.
const QByteArray kPlist = QByteArray("<plist>").repeated(5000);

} // namespace

// Runs one table of archives through Decompress and compares the exact order of the messages,
// progress left out. A run that succeeds ends with "Uncompressed", one that fails with
// "ZipThread_Error" followed by "Error".
TEST(ZipThread, DecompressRuns)
{
    QTemporaryDir dir;
    struct Case
    {
        const char *what;
        std::vector<std::pair<QString, QByteArray>> entries;
        // Puts obstacles in the destination or replaces the free-space query; may be null.
        std::function<void(const QString &dest)> prepare;
        QStringList names;
        QString finished; // the item of "Uncompressed_Finished" and of the final message, below dest
        QString error;    // start of the "ZipThread_Error" text
    };
    // The failures are provoked by what prepare leaves behind. A folder where Info.plist should go
    // stops the file, and a file named docs stops the folder. In the latter case readme.txt is
    // already extracted, so "Uncompressed_Finished" still comes before the error. The case without
    // room needs 35000 + 0 + 1 = 35001 bytes and is offered 35000, one too few.
    const std::vector<Case> cases = {
        {"clean",
         {{"Tool.app/", {}}, {"Tool.app/Contents/", {}}, {"Tool.app/Contents/Info.plist", kPlist}},
         nullptr,
         {"Decompression_Started", "Uncompressed_Finished", "Uncompressed"},
         "Tool.app",
         {}},
        {"nested entry 1",
         {{"App/Contents/Info.plist", kPlist}, {"App/readme.txt", "r"}},
         nullptr,
         {"Decompression_Started", "Uncompressed_Finished", "Uncompressed"},
         "App",
         {}},
        {"failed file",
         {{"Tool.app/", {}}, {"Tool.app/Contents/Info.plist", kPlist}},
         [](const QString &dest) { QDir().mkpath(dest + "/Tool.app/Contents/Info.plist"); },
         {"Decompression_Started", "Error", "ZipThread_Error", "Error"},
         {},
         "Extraction of \"Tool.app/Contents/Info.plist\" failed: "},
        {"failed folder",
         {{"readme.txt", "r"}, {"docs/", {}}},
         [](const QString &dest) { writeFile(dest + "/docs", "in the way"); },
         {"Decompression_Started", "Uncompressed_Finished", "ZipThread_Error", "Error"},
         "readme.txt",
         "Extraction of \"docs/\" failed: "},
        {"empty archive", {}, nullptr, {"Decompression_Started", "Error", "ZipThread_Error", "Error"}, {}, {}},
        {"no room",
         {{"Tool.app/", {}}, {"Tool.app/Contents/Info.plist", kPlist}, {"Tool.app/readme", "r"}},
         [](const QString &) { ZipConfig::FreeSpaceQuery = [](const QString &) { return int64_t(35000); }; },
         {"Decompression_Started", "Error", "ZipThread_Error", "Error"},
         {},
         "Not enough free space at the destination (35001 bytes needed, 35000 bytes free)"},
    };
    int n = 0;
    for (const Case &c : cases) {
        // A destination and an archive of its own for each case, so nothing left by an earlier one
        // can get in the way.
        const QString dest = dir.path() + "/dest" + QString::number(++n);
        QDir().mkpath(dest);
        // Runs after the destination exists, since the obstacles are created below it.
        if (c.prepare)
            c.prepare(dest);
        auto archive = archiveOf(dir.path() + "/a" + QString::number(n) + ".zip", c.entries);
        const auto r = run(std::move(archive), decompressInto(dest));
        EXPECT_EQ(r->names(), c.names) << c.what;
        // Where no item was finished, the final message carries the destination folder itself.
        const QString expectedItem = c.finished.isEmpty() ? dest : dest + "/" + c.finished;
        EXPECT_EQ(r->messages.back().second.toString(), expectedItem) << c.what << ": the final message's item";
        if (!c.finished.isEmpty()) {
            EXPECT_EQ(r->value("Uncompressed_Finished").toString(), expectedItem) << c.what;
        }
        if (c.names.contains("ZipThread_Error")) {
            EXPECT_TRUE(r->value("ZipThread_Error").toString().startsWith(c.error))
                << c.what << ": " << r->value("ZipThread_Error").toString().toStdString();
        }
        if (QString(c.what) == "clean") {
            EXPECT_EQ(readFile(dest + "/Tool.app/Contents/Info.plist"), kPlist);
        }
        if (QString(c.what) == "no room") {
            EXPECT_TRUE(QDir(dest).isEmpty()) << "nothing is written";
        }
        // The query is shared by the whole process; left in place, it would report 35000 bytes to
        // the cases and tests that follow.
        ZipConfig::FreeSpaceQuery = nullptr;
    }
}

TEST(ZipThread, ExceptionRunEndsWithOneFinalMessage)
{
    QTemporaryDir dir;
    auto archive = archiveOf(dir.path() + "/a.zip", {{"x.txt", "x"}});
    archive->Close(); // the body's first call then raises
    const auto r = run(archive, decompressInto(dir.path()));
    // The first "Error" takes the place that "Uncompressed_Finished" has in a successful run; the
    // last one is the final message.
    EXPECT_EQ(r->names(), QStringList({"Decompression_Started", "Error", "ZipThread_Error", "Error"}));
    EXPECT_EQ(r->value("ZipThread_Error").toString(), "");
}

TEST(ZipThread, ProgressSnapshots)
{
    QTemporaryDir dir;
    std::vector<std::pair<QString, QByteArray>> entries;
    // Forty files of 200000 equal bytes each; the letter starts again at 'a' with file 26.
    for (int i = 0; i < 40; ++i)
        entries.push_back({"f" + QString::number(i), QByteArray(200000, char('a' + i % 26))});
    auto archive = archiveOf(dir.path() + "/a.zip", entries);
    int64_t total = 0;
    // Entries are numbered from 1. The sum uses compressed sizes, because that is the unit in
    // which the snapshots count.
    for (int i = 1; i <= archive->EntryCount(); ++i)
        total += archive->Entry(i)->CompressedSize();
    const auto r = run(archive, decompressInto(dir.path() + "/out"));
    int progress = 0;
    for (const auto &[name, value] : r->messages) {
        if (name != "ZipThread_Progress")
            continue;
        ++progress;
        const auto snapshot = value.value<platform::Dictionary>();
        EXPECT_EQ(snapshot.Lookup("mTotalBytes", 0).toLongLong(), total);
        // A snapshot may lag behind the work but must not report more than the total.
        EXPECT_LE(snapshot.Lookup("mTotalFinished", 0).toLongLong(), total);
    }
    EXPECT_GE(progress, 1) << "the tick that handles the end sends the last snapshot";
    EXPECT_EQ(r->messages.back().first, "Uncompressed");
}

// Compresses two files and a tree, then reads the archive back. A second run checks that too large
// an input is turned down.
TEST(ZipThread, CompressRun)
{
    QTemporaryDir dir;
    const QString tree = dir.path() + "/site";
    makeTree(tree);
    writeFile(dir.path() + "/MimeType", "application/epub+zip");
    writeFile(dir.path() + "/mimetype.txt", "text text text text text text");
    const QString path = dir.path() + "/out/backup.zip";
    QDir().mkpath(dir.path() + "/out");
    auto archive = std::make_shared<ZipArchive>();
    ASSERT_TRUE(archive->Create(path));
    // The order of this list is the order in the archive: MimeType becomes entry 1, the tree
    // starts at entry 2 and mimetype.txt comes last.
    const QStringList items = {dir.path() + "/MimeType", tree, dir.path() + "/mimetype.txt"};
    const auto r = run(archive, [&](ZipThread &t, std::shared_ptr<ZipArchive> a, std::shared_ptr<Recorder> rec) {
        t.Compress(std::move(a), items, 0, ZipArchive::AliasAsFile, true, std::move(rec));
    });
    EXPECT_EQ(r->names(), QStringList({"Compression_Started", "ZipThread_Finished"}));
    // The message names the folder that holds the archive, not the archive.
    EXPECT_EQ(r->value("ZipThread_Finished").toString(), dir.path() + "/out");
    // A separate object opens the path, so the checks below read the finished file and not the
    // writer's state.
    ZipArchive back;
    ASSERT_TRUE(back.Open(path));
    EXPECT_EQ(back.Entry(1)->RawPath(), "MimeType");
    EXPECT_EQ(back.Entry(1)->Method(), 0) << "mimetype, in any case, is stored";
    EXPECT_EQ(back.Entry(2)->RawPath(), "site/");
    EXPECT_EQ(back.Entry(back.EntryCount())->RawPath(), "mimetype.txt");
    // Only the whole name counts for storing: mimetype.txt merely begins with it and is deflated,
    // method 8.
    EXPECT_EQ(back.Entry(back.EntryCount())->Method(), 8);
    for (int i = 1; i <= back.EntryCount(); ++i)
        EXPECT_TRUE(back.Entry(i)->Verify()) << back.Entry(i)->RawPath().toStdString();
    // An extra check by an outside tool, left out where unzip is not installed.
    if (haveTool("unzip")) {
        EXPECT_EQ(runTool("unzip", {"-tq", path}).code, 0);
    }

    // A total of 2 GiB is refused before anything is added.
    const QString sparse = dir.path() + "/sparse";
    {
        QFile f(sparse);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Extends the file without writing data. Its size of 2147483648 is one more than the
        // largest signed 32-bit value.
        ASSERT_TRUE(f.resize(int64_t(2) * 1024 * 1024 * 1024));
    }
    auto big = std::make_shared<ZipArchive>();
    ASSERT_TRUE(big->Create(dir.path() + "/big.zip"));
    const auto refused = run(big, [&](ZipThread &t, std::shared_ptr<ZipArchive> a, std::shared_ptr<Recorder> rec) {
        t.Compress(std::move(a), {sparse}, 0, ZipArchive::AliasAsFile, true, std::move(rec));
    });
    // The refused run still sends "ZipThread_Finished" before the error, so that message alone
    // does not mean success.
    EXPECT_EQ(refused->names(),
              QStringList({"Compression_Started", "ZipThread_Finished", "ZipThread_Error", "Error"}));
    EXPECT_EQ(refused->value("ZipThread_Error").toString(), "data exceeds archive limit of 2GB");
}

#include "ZipThreadTest.moc"

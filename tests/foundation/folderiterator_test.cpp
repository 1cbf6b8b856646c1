/*
 * Runs folder walks against real files in a temporary directory and checks the exact sequence of
 * events a walk raises. The recording subclass turns each overridden event into one text, so
 * order, count and arguments can be compared as a list. A test builds a tree, queues its top
 * folders with AddFolder, calls Start and then Wait, and only then compares the events, the
 * progress count, Done and what is left in the queue. Stops, kills and exceptions are triggered
 * from inside the file handler, or in one test from the main thread. The last test covers folders
 * that do not exist.
 */
#include <foundation/FolderIterator.h>

#include <platform/DirectorySize.h>
#include <platform/MainThread.h>
#include <platform/RuntimeException.h>
#include <platform/UnhandledException.h>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

using platform::FolderItem;

namespace {

// Records every event as one text, in order.
class RecordingIterator final : public FolderIterator
{
public:
    // The thread calls the overrides below, which use events and onFile. It has to end here, while
    // those members still exist; the base destructor would run after they are gone.
    ~RecordingIterator() override { KillAndWait(); }

    // Filled by the walking thread, so tests read it after Wait has returned. Clear it before a
    // second run, or the texts of both runs end up in one list.
    QStringList events;
    std::function<void(RecordingIterator &, const FolderItem &)> onFile; // runs inside ProcessFile

protected:
    // The text is recorded before onFile runs, so a handler that kills the thread or throws still
    // leaves its own file as the last event.
    void ProcessFile(const FolderItem &file) override
    {
        events << QStringLiteral("File ") + file.Name();
        if (onFile)
            onFile(*this, file);
    }
    void UpdateProgressBarMax(int entries) override { events << QStringLiteral("Max %1").arg(entries); }
    // The flag becomes part of the text, so a stopped run and a completed one differ in a plain
    // list comparison.
    void Finished(bool stopped) override { events << (stopped ? QStringLiteral("Finished true") : QStringLiteral("Finished false")); }
    void ShowProgressWindow() override { events << QStringLiteral("ShowProgressWindow"); }
    void Started() override { events << QStringLiteral("Start"); }
    void Cancelled() override { events << QStringLiteral("Cancelled"); }
    void ProcessFolder(const FolderItem &folder) override { events << QStringLiteral("Folder ") + folder.Name(); }
};

class FolderIteratorTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
    // without a directory to write to.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    FolderItem item(const QString &relative) const { return FolderItem(path(relative)); }

    // The parent folder must exist already, because opening a file for writing does not create
    // folders. A failed assertion returns from this helper only; the calling test goes on, marked
    // as failed.
    void makeFile(const QString &relative)
    {
        QFile file(path(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << relative.toStdString();
        file.write("<html></html>");
    }
    void makeFolder(const QString &relative) { ASSERT_TRUE(QDir().mkpath(path(relative))); }
    // The first argument is the existing target and the second the link to create, both relative
    // to the temporary directory.
    void makeLink(const QString &target, const QString &relative)
    {
        ASSERT_TRUE(QFile::link(path(target), path(relative)));
    }
    // Numbers are padded to four digits so that name order equals number order: index 7 becomes
    // f0007.html and the first file is f0000.html, which the kill test relies on.
    void makeFiles(const QString &folder, int count)
    {
        makeFolder(folder);
        for (int i = 0; i < count; ++i)
            makeFile(QStringLiteral("%1/f%2.html").arg(folder).arg(i, 4, 10, QLatin1Char('0')));
    }

    // Wait blocks until the run has ended, whether by finishing, a stop, a kill or an exception,
    // so the caller may inspect the walker straight away.
    static void walk(RecordingIterator &walker)
    {
        walker.Start();
        walker.Wait();
    }

    // Each test gets a new fixture object and so an empty directory, which is deleted with its
    // contents when the fixture is destroyed.
    QTemporaryDir m_dir;
};

TEST_F(FolderIteratorTest, WalksBreadthFirstWithEventsInOrder)
{
    makeFolder(QStringLiteral("site"));
    makeFile(QStringLiteral("site/a.html"));
    makeFolder(QStringLiteral("site/m-sub")); // listed between the two files
    makeFile(QStringLiteral("site/m-sub/inner.html"));
    makeFile(QStringLiteral("site/z.html"));

    RecordingIterator walker;
    walker.AddFolder(item(QStringLiteral("site")));
    walk(walker);

    // Max 3 counts the direct entries of the folder, two files and one subfolder. The subfolder is
    // met between the files but goes to the end of the queue, so z.html comes before Folder m-sub.
    EXPECT_EQ(walker.events, QStringList({"Start", "Folder site", "Max 3", "File a.html", "File z.html",
                                          "Folder m-sub", "Max 1", "File inner.html", "Finished false"}));
    // Progress counts files over the whole run: a.html, z.html and inner.html. Folders do not add
    // to it.
    EXPECT_EQ(walker.fileProgress, 3);
    EXPECT_TRUE(walker.Done);
    EXPECT_TRUE(walker.myFolders.isEmpty());
    EXPECT_EQ(walker.State(), platform::Thread::ThreadState::NotRunning);
}

TEST_F(FolderIteratorTest, HiddenFoldersAreWalkedButHiddenFilesAndAliasesAreNot)
{
    makeFolder(QStringLiteral("site"));
    makeFile(QStringLiteral("site/a.html"));
    makeFile(QStringLiteral("site/.hidden.html"));
    makeFolder(QStringLiteral("site/.secret"));
    makeFile(QStringLiteral("site/.secret/in-hidden.html"));
    makeFolder(QStringLiteral("site/pages"));
    makeFile(QStringLiteral("site/pages/p.html"));
    makeLink(QStringLiteral("site/a.html"), QStringLiteral("site/link-to-file.html"));
    makeLink(QStringLiteral("site/pages"), QStringLiteral("site/link-to-folder"));

    RecordingIterator walker;
    walker.AddFolder(item(QStringLiteral("site")));
    walk(walker);

    // Max 6 is the raw entry count of the top folder: a.html, .hidden.html, .secret, pages and the
    // two links. The hidden file and the links are in that number but raise no event, so the
    // maximum can exceed the files reported.
    EXPECT_EQ(walker.events, QStringList({"Start", "Folder site", "Max 6", "File a.html", "Folder .secret", "Max 1",
                                          "File in-hidden.html", "Folder pages", "Max 1", "File p.html",
                                          "Finished false"}));
    EXPECT_EQ(walker.fileProgress, 3);

    // The count agrees with what the walk reports: visible files anywhere, hidden folders not counted,
    // links neither counted nor followed; and it adds to what it is given.
    int files = 0;
    int folders = 0;
    // The finished walk has emptied the queue, so the folder is queued again for counting. The
    // queued folder itself is not part of the folder count: pages is the one folder counted here.
    walker.AddFolder(item(QStringLiteral("site")));
    walker.GetFolderCount(files, folders);
    EXPECT_EQ(files, 3);
    EXPECT_EQ(folders, 1);
    // The same call gives the same increments again, from 3 to 6 files and from 1 to 2 folders, so
    // counting leaves the queue in place.
    walker.GetFolderCount(files, folders);
    EXPECT_EQ(files, 6);
    EXPECT_EQ(folders, 2);
}

TEST_F(FolderIteratorTest, EmptyQueueRaisesOnlyStart)
{
    RecordingIterator walker;
    walk(walker);
    // With nothing queued the run ends right after Started: no Finished event comes and Done stays
    // false. Code that waits for Finished would wait for ever on an empty queue.
    EXPECT_EQ(walker.events, QStringList({"Start"}));
    EXPECT_FALSE(walker.Done);
    EXPECT_EQ(walker.State(), platform::Thread::ThreadState::NotRunning);
}

TEST_F(FolderIteratorTest, ProgressWindowRule)
{
    struct Row
    {
        const char *name;
        int files;             // files in the one queued folder
        int emptySubfolders;   // empty folders beside them
        int filesInSubfolder;  // a further subfolder with this many files, when > 0
        int expectedAfterEvent; // index of the event ShowProgressWindow follows; -1: never raised
    };
    // Steps: one per folder taken, one per entry. 150 entries: 151 steps; 200: 201 steps. An empty folder
    // is taken as a step but is followed by no check, so 198 files and an empty folder (200 steps, then
    // 201 at the empty one) never ask.
    const Row rows[] = {
        {"150 entries", 150, 0, 0, -1},
        {"200 entries", 200, 0, 0, 3 + 200},
        {"200 steps then an empty folder", 198, 1, 0, -1},
        {"raised once only", 200, 0, 5, 3 + 200},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString site = dir.filePath(QStringLiteral("site"));
        QDir().mkpath(site);
        for (int i = 0; i < row.files; ++i) {
            QFile file(site + QStringLiteral("/f%1.html").arg(i, 4, 10, QLatin1Char('0')));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The zz prefix sorts the subfolders behind the f files, so all the files are stepped
        // through before a subfolder is met.
        for (int i = 0; i < row.emptySubfolders; ++i)
            QDir().mkpath(site + QStringLiteral("/zz-empty%1").arg(i));
        for (int i = 0; i < row.filesInSubfolder; ++i) {
            QDir().mkpath(site + QStringLiteral("/zz-sub"));
            QFile file(site + QStringLiteral("/zz-sub/g%1.html").arg(i));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }

        RecordingIterator walker;
        walker.AddFolder(FolderItem(site));
        walk(walker);

        // In the last row the walk goes on into a subfolder after the window was raised. Counting
        // the event, not just finding it, shows that later steps do not raise it again.
        EXPECT_EQ(walker.events.count(QStringLiteral("ShowProgressWindow")), row.expectedAfterEvent < 0 ? 0 : 1);
        if (row.expectedAfterEvent >= 0) {
            EXPECT_EQ(walker.events.indexOf(QStringLiteral("ShowProgressWindow")), row.expectedAfterEvent);
        }
        EXPECT_EQ(walker.events.last(), QStringLiteral("Finished false"));
    }
}

TEST_F(FolderIteratorTest, StopIsSeenBetweenFoldersOrAmongEntries)
{
    struct Row
    {
        const char *name;
        const char *stopAtFile;   // the handler of this file asks to stop
        QStringList expectedTail; // events after that file's own
        int foldersLeft;          // still queued after the run
    };
    // Queue: "one" (a.html, b.html) and "two" (c.html).
    const Row rows[] = {
        {"after the last entry of a folder", "b.html", {"Cancelled", "Finished true"}, 1},
        {"among the entries, more folders queued", "a.html", {"Cancelled", "Cancelled", "Finished true"}, 1},
        {"among the entries of the last folder", "c.html", {"Finished true"}, 0},
    };
    makeFolder(QStringLiteral("one"));
    makeFile(QStringLiteral("one/a.html"));
    makeFile(QStringLiteral("one/b.html"));
    makeFolder(QStringLiteral("two"));
    makeFile(QStringLiteral("two/c.html"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        RecordingIterator walker;
        // The handler runs on the walking thread and only asks for a stop. The walk goes on until
        // its next check, so this file's own event stays complete.
        walker.onFile = [&row](RecordingIterator &self, const FolderItem &file) {
            if (file.Name() == QLatin1String(row.stopAtFile))
                self.StopThread();
        };
        walker.AddFolder(item(QStringLiteral("one")));
        walker.AddFolder(item(QStringLiteral("two")));
        walk(walker);

        const int at = walker.events.indexOf(QStringLiteral("File ") + QLatin1String(row.stopAtFile));
        ASSERT_GE(at, 0);
        EXPECT_EQ(walker.events.mid(at + 1), row.expectedTail);
        EXPECT_TRUE(walker.Done);
        EXPECT_TRUE(walker.Stopping());
        // The folder being walked has already left the queue when the stop is seen, so only "two"
        // can remain.
        EXPECT_EQ(walker.myFolders.size(), row.foldersLeft);
    }
}

// The stop comes from the main thread while the walk yields, as a window's Cancel button gives it.
TEST_F(FolderIteratorTest, StopFromTheMainThreadEndsTheWalkAndANewRunStartsAfresh)
{
    makeFiles(QStringLiteral("big"), 50);
    RecordingIterator walker;
    walker.AddFolder(item(QStringLiteral("big")));
    walker.Start();
    // Waits until five files have been processed, so the stop falls inside the folder and not
    // before the walk has begun. Yielding in the loop gives the walker its turn.
    while (walker.fileProgress < 5)
        platform::Thread::YieldToNext();
    walker.StopThread();
    walker.Wait();

    EXPECT_EQ(walker.events.last(), QStringLiteral("Finished true"));
    EXPECT_GE(walker.events.count(QStringLiteral("Cancelled")), 1);
    EXPECT_LT(walker.fileProgress, 50);
    EXPECT_TRUE(walker.Done);

    // A new run clears the stop and the counters and walks what is queued now.
    makeFolder(QStringLiteral("small"));
    makeFile(QStringLiteral("small/x.html"));
    walker.events.clear();
    // The stopped folder was taken off the queue when its walk began. The new run therefore visits
    // "small" alone and does not resume the 45 or fewer files that were left.
    walker.AddFolder(item(QStringLiteral("small")));
    walk(walker);
    EXPECT_EQ(walker.events, QStringList({"Start", "Folder small", "Max 1", "File x.html", "Finished false"}));
    EXPECT_EQ(walker.fileProgress, 1);
}

TEST_F(FolderIteratorTest, KillOrExceptionInAHandlerEndsTheRunWithoutFinished)
{
    makeFiles(QStringLiteral("site"), 3);
    int reported = 0;
    QString reportedText;
    // The handler is set for the whole process and captures local variables by reference, so it is
    // taken out again before this function returns.
    platform::setUnhandledExceptionHandler([&](std::exception_ptr e) {
        ++reported;
        reportedText = platform::describeException(e);
    });

    RecordingIterator killed;
    killed.onFile = [](RecordingIterator &self, const FolderItem &) { self.Kill(); };
    killed.AddFolder(item(QStringLiteral("site")));
    walk(killed);

    RecordingIterator failing;
    failing.onFile = [](RecordingIterator &, const FolderItem &) {
        throw platform::IOException(QStringLiteral("cannot read page"));
    };
    failing.AddFolder(item(QStringLiteral("site")));
    walk(failing);

    // The report of the exception may arrive after the thread has ended, so it is awaited for up
    // to 20 seconds instead of being checked at once.
    platform::waitUntil([&] { return reported > 0; }, QDeadlineTimer(20000));
    platform::setUnhandledExceptionHandler({});

    for (const RecordingIterator *walker : {&killed, &failing}) {
        // The four events are Start, Folder site, Max 3 and the first file. No Finished or
        // Cancelled follows, and Done stays false, so cleanup placed in Finished does not run on
        // these paths.
        EXPECT_EQ(walker->events.count(), 4) << walker->events.join(QLatin1Char(',')).toStdString();
        EXPECT_EQ(walker->events.last(), QStringLiteral("File f0000.html"));
        EXPECT_FALSE(walker->Done);
        // The count is already 1 although the handler did not return normally: a file is counted
        // before ProcessFile is called for it.
        EXPECT_EQ(walker->fileProgress, 1);
    }
    EXPECT_EQ(reported, 1) << "only the exception is a crash, not the kill";
    EXPECT_TRUE(reportedText.startsWith(QStringLiteral("IOException: cannot read page")));
}

TEST(DirectorySize, FailsForAMissingFolder)
{
    QTemporaryDir dir;
    platform::DirectorySize size;
    // A missing folder is reported through the false result and a message, not through an
    // exception.
    EXPECT_FALSE(size.Update(FolderItem(dir.filePath(QStringLiteral("missing"))), true, 1000));
    EXPECT_FALSE(size.ErrorMessage().isEmpty());

    int files = 0;
    int folders = 0;
    // Counting needs neither a subclass nor a started thread. A missing folder in the queue adds
    // nothing to either number and raises no error.
    FolderIterator walker;
    walker.AddFolder(FolderItem(dir.filePath(QStringLiteral("missing"))));
    walker.GetFolderCount(files, folders);
    EXPECT_EQ(files, 0);
    EXPECT_EQ(folders, 0);
}

} // namespace

// Apply to all pages, the unsaved-page list and the report tips.
#include "LocalFixture.h"

#include <analysis/HTTPRobots.h>
#include <foundation/messagenames.h>
#include <platform/SafeFile.h>
#include <platform/SiteFolder.h>
#include <tests/support/LinkSwapper.h>

#include <cerrno>

namespace {

// A typical test stores edits with loadTenEditedPages, starts a run with ApplyAllChanges and
// finishes it with runToTheEnd. The worker writes the files, and the run's end happens in a tick
// of the apply timer, which the tests fire themselves.
class ApplyAll : public LocalFixture
{
protected:
    // Ten pages loaded, each with a title stored by the user (a saved value) that the files lack yet.
    void loadTenEditedPages()
    {
        // The files are p0.html to p9.html with the titles "Old 0" to "Old 9". The stored titles
        // below are "New 0" to "New 9", so the title alone tells whether a file was written.
        for (int i = 0; i < 10; ++i)
            writeFile(QStringLiteral("p%1.html").arg(i), page("Old " + QByteArray::number(i)));
        makeProject(siteFolder());
        ASSERT_TRUE(openAndLoad());
        for (int i = 0; i < 10; ++i) {
            const qint64 id = pageId(QStringLiteral("p%1.html").arg(i));
            PageEdits edits;
            edits.title = QStringLiteral("New %1").arg(i);
            // The edit goes to the project's database only. The file keeps its old title until a
            // run writes it.
            ASSERT_TRUE(project.UpdateDatabaseforURL(id, edits, PageEdits{}));
            window.rows << PageRow{platform::FolderItem(sitePath(QStringLiteral("p%1.html").arg(i))), id, false, false};
        }
        // Two of them are on the unsaved list.
        for (int row : {1, 2}) {
            window.SelectRow(row);
            project.SetDocumentUnsaved();
        }
        ASSERT_EQ(project.UnsavedFiles().size(), 2);
        // With no row selected, the runs depend on the stored edits alone. An edit still in the
        // window's panes has a test of its own.
        window.SelectRow(-1);
    }

    // Only for runs of ten pages. Tests with another number of pages wait for their own count and
    // then fire the timer.
    void runToTheEnd()
    {
        ASSERT_TRUE(project.ApplyAllRunning());
        // The progress counts pages handled, not pages written, so it reaches 10 even when some of
        // them fail.
        ASSERT_TRUE(testsupport::waitUntil([this] { return project.fileUpdateingProgress == 10; }));
        // This tick ends the run: it commits the records, closes the sheet and shows the closing
        // message. Waiting for the worker alone would leave the run open.
        project.applyAllTimer()->fire();
    }
    // Reads the files themselves and not the project's records. The space after "New" matters: a
    // title such as "Newer 5" is not counted.
    int writtenFiles()
    {
        int n = 0;
        for (int i = 0; i < 10; ++i)
            n += readFile(sitePath(QStringLiteral("p%1.html").arg(i))).contains("<title>New ") ? 1 : 0;
        return n;
    }
};

TEST_F(ApplyAll, TenPagesAreWrittenAndCommittedOnceAtTheEnd)
{
    loadTenEditedPages();
    platform::ScriptedDialogs dialogs;
    project.ApplyAllChanges(false);
    ASSERT_EQ(window.sheets.size(), 2u); // the load's, then the run's
    // The sheet is held here so that its last value, text and closed state can still be read after
    // the run.
    const auto sheet = window.sheets.back();
    EXPECT_EQ(sheet->title, QStringLiteral("Applying SEO Changes"));
    EXPECT_EQ(sheet->maximum, 10);
    runToTheEnd();
    EXPECT_FALSE(project.ApplyAllRunning());
    EXPECT_EQ(sheet->value, 10);
    EXPECT_EQ(sheet->progress, QStringLiteral("10/10"));
    EXPECT_TRUE(sheet->closed);
    EXPECT_EQ(writtenFiles(), 10);
    // Exactly one dialog, so the run neither asks anything on the way nor reports its end twice.
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("All of your web pages have been updated."));
    EXPECT_TRUE(project.UnsavedFiles().isEmpty());
    EXPECT_FALSE(window.modified);
    // The run's own records reach the file in its one commit at the end.
    EXPECT_EQ(committed("SELECT count(*) FROM ourWebsite WHERE modifiedOutside=0"), QStringList{"10"});
}

TEST_F(ApplyAll, NothingIsCommittedBeforeTheRunEnds)
{
    loadTenEditedPages();
    platform::ScriptedDialogs dialogs;
    project.ApplyAllChanges(false);
    ASSERT_TRUE(testsupport::waitUntil([this] { return project.fileUpdateingProgress == 10; }));
    // The worker has handled all ten pages here, but the timer has not ticked. The project file
    // still shows none of the records, and the tick below takes the count from 0 to 10 in one go.
    EXPECT_EQ(committed("SELECT count(*) FROM ourWebsite WHERE modifiedOutside=0"), QStringList{"0"});
    project.applyAllTimer()->fire();
    EXPECT_EQ(committed("SELECT count(*) FROM ourWebsite WHERE modifiedOutside=0"), QStringList{"10"});
}

TEST_F(ApplyAll, CancelledRunSaysHowManyWereWrittenAndKeepsThePagesUnsaved)
{
    loadTenEditedPages();
    platform::ScriptedDialogs dialogs;
    project.ApplyAllChanges(false);
    window.sheets.back()->cancel = true; // pressed before the worker's first page
    // One tick is enough to end a cancelled run. The progress is not waited for, because it will
    // not reach 10.
    project.applyAllTimer()->fire();
    EXPECT_FALSE(project.ApplyAllRunning());
    EXPECT_EQ(writtenFiles(), 0);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Not all of your web pages have been updated."));
    EXPECT_EQ(dialogs.last().explanation, QStringLiteral("0 of 10 web pages were written. The update was cancelled."));
    // Cancelling takes nothing off the unsaved list, so the two pages put there during setup
    // remain and the window stays marked as modified.
    EXPECT_EQ(project.UnsavedFiles().size(), 2);
    EXPECT_TRUE(window.modified);
}

TEST_F(ApplyAll, ADeletedPageIsCountedNamedAndLeftUnsaved)
{
    loadTenEditedPages();
    // The file goes away after the load, so the project still has the page with its stored edit
    // and the run has to find out for itself.
    QFile::remove(sitePath(QStringLiteral("p1.html")));
    platform::ScriptedDialogs dialogs;
    project.ApplyAllChanges(false);
    runToTheEnd();
    EXPECT_EQ(writtenFiles(), 9);
    // The sheet counts the missing page as handled, while the message below counts it as not
    // written: 10/10 here and 9 of 10 there.
    EXPECT_EQ(window.sheets.back()->progress, QStringLiteral("10/10"));
    EXPECT_EQ(dialogs.last().explanation.toStdString(),
              "9 of 10 web pages were written.\n\nThese pages could not be written:\n"
              "p1.html: The file is missing or lies outside the site folder.");
    // The unsaved list shrinks to the one page that failed, so a later run can take it again.
    EXPECT_EQ(project.UnsavedFiles(), QList<qint64>{pageId(QStringLiteral("p1.html"))});
    // A page counts as recorded when modifiedOutside is 0, which holds for the nine written pages
    // and not for the deleted one.
    EXPECT_EQ(committed("SELECT count(*) FROM ourWebsite WHERE modifiedOutside=0"), QStringList{"9"});
}

// A page whose write fails at one step: its old bytes stay, no copy is left, and the run counts it out
// and names it with the cause.
struct WriteFault
{
    // The step of the write that is made to fail.
    unsigned fault;
    // The errno value that the failing step reports.
    int error;
    // The text the user has to see after the page's name, as worded for that errno value.
    const char *cause;
};

class ApplyAllWriteFault : public ApplyAll, public ::testing::WithParamInterface<WriteFault>
{
protected:
    // A failed ASSERT leaves the test body before its own clearing call, so the faults are cleared
    // here as well, ahead of the fixture's cleanup.
    void TearDown() override
    {
        platform::clearFileFaults();
        ApplyAll::TearDown();
    }
};

TEST_P(ApplyAllWriteFault, TheFailedPageKeepsItsBytesAndIsListedWithItsCause)
{
    loadTenEditedPages();
    const QString failing = sitePath(QStringLiteral("p1.html"));
    // Taken before the run, so the comparison covers the whole file and not just its title.
    const QByteArray before = readFile(failing);
    platform::ScriptedDialogs dialogs;
    // The path limits the fault to p1.html. The other nine pages have to go through untouched by
    // it.
    platform::injectFileFaults(GetParam().fault, GetParam().error, QStringLiteral("/p1.html"));
    project.ApplyAllChanges(false);
    runToTheEnd();
    platform::clearFileFaults();
    EXPECT_EQ(readFile(failing), before);
    EXPECT_EQ(writtenFiles(), 9);
    // A write may leave a working copy beside the page when it breaks off. Hidden files are listed
    // too, so a copy whose name starts with a dot is found.
    EXPECT_TRUE(QDir(sitePath()).entryList({QStringLiteral("*.orvanta-*")}, QDir::Files | QDir::Hidden).isEmpty());
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Not all of your web pages have been updated."));
    EXPECT_EQ(dialogs.last().explanation.toStdString(),
              "9 of 10 web pages were written.\n\nThese pages could not be written:\np1.html: " + std::string(GetParam().cause));
    EXPECT_EQ(project.UnsavedFiles(), QList<qint64>{pageId(QStringLiteral("p1.html"))});
    EXPECT_EQ(committed("SELECT count(*) FROM ourWebsite WHERE modifiedOutside=0"), QStringList{"9"});
}

// Each set of values runs the whole test once, with a different step failing for a different
// reason: writing, syncing, creating and renaming.
INSTANTIATE_TEST_SUITE_P(Steps, ApplyAllWriteFault,
                         ::testing::Values(WriteFault{platform::FaultWrite, ENOSPC, "the disk is full"},
                                           WriteFault{platform::FaultSync, EIO, "input/output error"},
                                           WriteFault{platform::FaultCreate, EROFS, "the disk is read-only"},
                                           WriteFault{platform::FaultRename, EACCES, "permission denied"}));

TEST_F(ApplyAll, APageWrittenButNotRecordedCountsAsWrittenAndIsListedApart)
{
    loadTenEditedPages();
    const qint64 unrecorded = pageId(QStringLiteral("p1.html"));
    // The project refuses to take the page's new file date, as a full disk would.
    ASSERT_TRUE(project.Database()->SQLExecute(
        QStringLiteral("CREATE TEMP TRIGGER refuse BEFORE UPDATE OF fileModified ON ourWebsite WHEN NEW.urlid = %1 "
                       "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END")
            .arg(unrecorded)));
    platform::ScriptedDialogs dialogs;
    project.ApplyAllChanges(false);
    runToTheEnd();
    // The page's file did get its new title, so all ten count as written even though one record is
    // missing.
    EXPECT_EQ(writtenFiles(), 10);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message,
              QStringLiteral("All of your web pages were written, but the project could not record some of them."));
    EXPECT_EQ(dialogs.last().explanation.toStdString(),
              "10 of 10 web pages were written.\n\nThese pages were written, but the project could not record them:\n"
              "p1.html: database or disk is full");
    // The page stays unsaved: the next apply records it.
    EXPECT_EQ(project.UnsavedFiles(), QList<qint64>{unrecorded});
    EXPECT_TRUE(window.modified);
}

TEST_F(ApplyAll, TheEndIsToldOnlyOnceTheRecordsAreCommitted)
{
    loadTenEditedPages();
    QStringList atTheMessage;
    // The responder runs at the moment the dialog is shown, so it sees what is committed just
    // then. A message shown ahead of the commit would find "0".
    platform::Dialogs::setTestResponder([&](const platform::Dialogs::Request &) {
        atTheMessage = committed("SELECT count(*) FROM ourWebsite WHERE modifiedOutside=0");
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    project.ApplyAllChanges(false);
    runToTheEnd();
    // The responder refers to a local of this test, so it is removed before that local goes out of
    // scope.
    platform::Dialogs::setTestResponder({});
    EXPECT_EQ(atTheMessage, QStringList{"10"});
}

TEST_F(ApplyAll, NothingToDoShowsTheEndAtOnceAndClosesWhenAsked)
{
    // The page is loaded but no edit is stored for it, so a run finds nothing to take.
    writeFile(QStringLiteral("a.html"), page("A"));
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    platform::ScriptedDialogs dialogs;
    // Stands for a window that is to close once the changes are applied. That wish has to be met
    // even when no run starts.
    project.shouldClose = true;
    project.ApplyAllChanges(false);
    EXPECT_FALSE(project.ApplyAllRunning());
    EXPECT_EQ(window.sheets.size(), 1u); // no sheet of its own
    EXPECT_EQ(dialogs.last().message, QStringLiteral("There are no changes to apply."));
    EXPECT_TRUE(window.closed);
}

// The pages keep their stored values once written: the next run takes only a page edited since, and a run
// with nothing left says so and writes nothing.
TEST_F(ApplyAll, ARunAfterARunTakesOnlyWhatIsNotWrittenYet)
{
    loadTenEditedPages();
    platform::ScriptedDialogs dialogs;
    project.ApplyAllChanges(false);
    runToTheEnd();
    ASSERT_EQ(dialogs.last().message, QStringLiteral("All of your web pages have been updated."));
    // The bytes of all ten files after the first run, as the measure for what later runs may
    // touch.
    QMap<QString, QByteArray> written;
    for (int i = 0; i < 10; ++i)
        written.insert(QStringLiteral("p%1.html").arg(i), readFile(sitePath(QStringLiteral("p%1.html").arg(i))));

    project.ApplyAllChanges(false);
    // No worker is started when nothing is left, so there is no progress to wait for and the
    // message is already there.
    EXPECT_FALSE(project.ApplyAllRunning());
    EXPECT_EQ(dialogs.last().message, QStringLiteral("There are no changes to apply."));
    for (auto it = written.cbegin(); it != written.cend(); ++it)
        EXPECT_EQ(readFile(sitePath(it.key())), it.value()) << it.key().toStdString();

    // A new value for p5.html only. It differs from what the first run wrote, so this page alone
    // is due again.
    PageEdits edits;
    edits.title = QStringLiteral("Newer 5");
    ASSERT_TRUE(project.UpdateDatabaseforURL(pageId(QStringLiteral("p5.html")), edits, PageEdits{}));
    project.ApplyAllChanges(false);
    ASSERT_TRUE(project.ApplyAllRunning());
    // The sheet's maximum is the number of pages taken: 1 here, although ten pages have stored
    // titles.
    EXPECT_EQ(window.sheets.back()->maximum, 1);
    ASSERT_TRUE(testsupport::waitUntil([this] { return project.fileUpdateingProgress == 1; }));
    project.applyAllTimer()->fire();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("All of your web pages have been updated."));
    EXPECT_TRUE(readFile(sitePath(QStringLiteral("p5.html"))).contains("<title>Newer 5</title>"));
    // p4.html still has the bytes of the first run, which shows that an unchanged neighbour was
    // left alone.
    EXPECT_EQ(readFile(sitePath(QStringLiteral("p4.html"))), written.value(QStringLiteral("p4.html")));
}

TEST_F(ApplyAll, TheSelectedPagesFirstEditIsStoredBeforeThePagesAreTaken)
{
    writeFile(QStringLiteral("a.html"), page("A"));
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    const qint64 id = pageId(QStringLiteral("a.html"));
    window.rows << PageRow{platform::FolderItem(sitePath(QStringLiteral("a.html"))), id, false, false};
    window.SelectRow(1);
    // The new title exists only in the window's pane. Nothing here stores it in the database, so
    // it reaches the file only if ApplyAllChanges stores it before it collects the pages.
    window.panes.title = QStringLiteral("Edited once");
    project.SetDocumentUnsaved();
    platform::ScriptedDialogs dialogs;
    project.ApplyAllChanges(false);
    // Had the pane been stored too late, the run would have found no changes and would not be
    // running here.
    ASSERT_TRUE(project.ApplyAllRunning());
    ASSERT_TRUE(testsupport::waitUntil([this] { return project.fileUpdateingProgress == 1; }));
    project.applyAllTimer()->fire();
    EXPECT_TRUE(readFile(sitePath(QStringLiteral("a.html"))).contains("<title>Edited once</title>"));
    EXPECT_EQ(window.SelectedRow(), 1) << "the page selected before is selected again once the run ends";
}

TEST_F(ApplyAll, ApplyToEntireSiteRewritesEveryPage)
{
    for (int i = 0; i < 3; ++i)
        writeFile(QStringLiteral("p%1.html").arg(i), page("T"));
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    platform::ScriptedDialogs dialogs;
    project.SendMessage(QString(MessageNames::kApplyToEntireSite), QString());
    EXPECT_TRUE(window.savedTagsClosed);
    // No page has an edit of its own here, yet all three are taken. This is the difference from
    // Apply All, which takes only pages with something to write.
    ASSERT_EQ(window.sheets.back()->maximum, 3);
    ASSERT_TRUE(testsupport::waitUntil([this] { return project.fileUpdateingProgress == 3; }));
    project.applyAllTimer()->fire();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("All of your web pages have been updated."));
}

// Another program swaps pages and folders for links out of the site while the run writes: nothing outside
// changes, and the pages refused are named.
TEST_F(ApplyAll, PagesAndFoldersSwappedForLinksOutAreNeverWrittenThrough)
{
    // Both folders lie beside the site folder. One holds the files the links lead to, the other
    // takes what was moved out of the site.
    const QString outside = m_dir.filePath(QStringLiteral("outside"));
    const QString parking = m_dir.filePath(QStringLiteral("parking"));
    ASSERT_TRUE(QDir().mkpath(parking));
    QStringList pages;
    // Four folders of five pages give 20 pages, d0/p0.html to d3/p4.html, and each has a
    // counterpart of the same name outside.
    for (int d = 0; d < 4; ++d)
        for (int p = 0; p < 5; ++p) {
            const QString name = QStringLiteral("d%1/p%2.html").arg(d).arg(p);
            pages << name;
            writeFile(name, page("Old"));
            ASSERT_TRUE(QDir().mkpath(outside + QStringLiteral("/d%1").arg(d)));
            QFile theirs(outside + u'/' + name);
            ASSERT_TRUE(theirs.open(QIODevice::WriteOnly));
            // Each outside file holds its own name, so an overwritten or mixed-up file is
            // recognised by its content.
            theirs.write("theirs " + name.toUtf8());
        }
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    for (const QString &name : std::as_const(pages)) {
        PageEdits edits;
        edits.title = QStringLiteral("New");
        ASSERT_TRUE(project.UpdateDatabaseforURL(pageId(name), edits, PageEdits{})) << name.toStdString();
    }
    // Swapped before the run: one page, and one folder moved away with a link in its place.
    ASSERT_TRUE(QFile::remove(sitePath(QStringLiteral("d0/p0.html"))));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/d0/p0.html"), sitePath(QStringLiteral("d0/p0.html"))));
    ASSERT_TRUE(QDir().rename(sitePath(QStringLiteral("d1")), parking + QStringLiteral("/d1")));
    ASSERT_TRUE(QFile::link(outside + QStringLiteral("/d1"), sitePath(QStringLiteral("d1"))));

    // These three paths keep changing while the worker writes: a whole folder, d2, and two single
    // pages in d3.
    testsupport::LinkSwapper swapper(sitePath(), outside, parking,
                                     {QStringLiteral("d2"), QStringLiteral("d3/p1.html"), QStringLiteral("d3/p2.html")});
    platform::ScriptedDialogs dialogs;
    swapper.start();
    project.ApplyAllChanges(false);
    ASSERT_TRUE(project.ApplyAllRunning());
    // Refused pages count as handled, so the progress still reaches 20.
    ASSERT_TRUE(testsupport::waitUntil([this] { return project.fileUpdateingProgress == 20; }));
    // The swapping ends before the folders are examined, so the checks below look at a site that
    // stands still.
    swapper.stop();
    project.applyAllTimer()->fire();

    // The main check: whatever the timing was, each outside file still has exactly the bytes it
    // started with.
    for (const QString &name : std::as_const(pages))
        EXPECT_EQ(readFile(outside + u'/' + name), "theirs " + name.toUtf8()) << name.toStdString();
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(QDir(outside + QStringLiteral("/d%1").arg(d)).entryList(QDir::Files | QDir::Hidden).size(), 5);
    ASSERT_EQ(dialogs.last().message, QStringLiteral("Not all of your web pages have been updated."));
    const QString told = dialogs.last().explanation;
    // Only pages that were links for the whole run are named here. Whether a page in d2 or d3 is
    // written or refused depends on the timing, so nothing is expected of those.
    for (const char *name : {"d0/p0.html", "d1/p0.html", "d1/p4.html"})
        EXPECT_TRUE(told.contains(sitePath(QString::fromLatin1(name)) + QStringLiteral(" is a link to a file outside the site folder")))
            << name << "\n" << told.toStdString();
    // A page in the same folder as the linked d0/p0.html is still written, so one refused page
    // does not hold back its neighbours.
    EXPECT_TRUE(readFile(sitePath(QStringLiteral("d0/p1.html"))).contains("<title>New</title>"));
}

// The site folder is swapped for a link to another folder with the same pages after the project opened it:
// Apply, Apply All and Apply to Entire Site write neither folder and say the site folder was replaced.
TEST_F(ApplyAll, ASiteFolderSwappedForAnotherAfterOpeningIsNeverWritten)
{
    loadTenEditedPages();
    const QString twin = m_dir.filePath(QStringLiteral("twin"));
    const QString parked = m_dir.filePath(QStringLiteral("parked"));
    ASSERT_TRUE(QDir().mkpath(twin));
    for (int i = 0; i < 9; ++i) // p9.html is only in the site folder
        ASSERT_TRUE(QFile::copy(sitePath(QStringLiteral("p%1.html").arg(i)), twin + QStringLiteral("/p%1.html").arg(i)));
    // The same page is later given to UpdateFile by path and id, which is how a single page is
    // applied.
    const qint64 first = pageId(QStringLiteral("p0.html"));
    // The real folder is moved away and a link to the twin takes its path. Every path the project
    // knows still leads to a file of the same name, except p9.html.
    ASSERT_TRUE(QDir().rename(sitePath(), parked));
    ASSERT_TRUE(QFile::link(twin, sitePath()));
    const QString told = platform::siteFolderReplacedText(sitePath());

    EXPECT_FALSE(project.UpdateFile(platform::FolderItem(sitePath(QStringLiteral("p0.html"))), first));
    // The refusal has to give the replaced folder as its reason, not some error about the single
    // page.
    EXPECT_EQ(project.UpdateFileError, told);
    platform::ScriptedDialogs dialogs;
    project.ApplyAllChanges(false);
    runToTheEnd();
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Not all of your web pages have been updated."));
    // p1.html exists in the twin and p9.html does not, yet both get the same reason. The folder is
    // therefore judged before the page is looked for, or p9.html would be reported as missing.
    for (const char *name : {"p1.html: ", "p9.html: "})
        EXPECT_TRUE(dialogs.last().explanation.contains(QLatin1String(name) + told)) << dialogs.last().explanation.toStdString();
    // The third way to write, which takes all the pages whether or not they have edits.
    project.SendMessage(QString(MessageNames::kApplyToEntireSite), QString());
    ASSERT_TRUE(testsupport::waitUntil([this] { return project.fileUpdateingProgress == 10; }));
    project.applyAllTimer()->fire();
    EXPECT_TRUE(dialogs.last().explanation.contains(QStringLiteral("p9.html: ") + told)) << dialogs.last().explanation.toStdString();

    // Both folders are compared in full: nine files in the twin and ten in the parked original,
    // each still with its old title.
    for (const QString &root : {twin, parked})
        for (int i = 0; i < (root == twin ? 9 : 10); ++i)
            EXPECT_EQ(readFile(root + QStringLiteral("/p%1.html").arg(i)), page("Old " + QByteArray::number(i)))
                << root.toStdString() << ' ' << i;
    // Still nine files, so no p9.html was created in the twin and no working copy was left there.
    EXPECT_EQ(QDir(twin).entryList(QDir::Files | QDir::Hidden).size(), 9);
}

// A project is open when its site folder is replaced, and a second project is opened on the new folder at the
// same path: the second's pin holds its own folder, so it writes there (its pages, robots.txt), while the first's
// writes are still refused.
TEST_F(ApplyAll, AProjectOpenedOnTheFolderThatReplacedAnotherProjectsWritesItsOwn)
{
    loadTenEditedPages();
    const QString parked = m_dir.filePath(QStringLiteral("parked"));
    ASSERT_TRUE(QDir().rename(sitePath(), parked));
    // A new, real folder at the old path, not a link. Only the identity of the folder differs from
    // what the first project opened.
    ASSERT_TRUE(QDir().mkpath(sitePath()));
    writeFile(QStringLiteral("p0.html"), page("Theirs"));
    {
        // The second project file is made in a scope of its own, so this object is gone before the
        // project opens the file below.
        DBAnalyze db;
        db.NewDB(QStringLiteral("second.orvp"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(db.LastErrorCode(), 0);
        db.SetWebsiteFolder(siteFolder());
        db.SaveDB();
    }
    FakeWindow secondWindow;
    LocalProject second(secondWindow);
    // The window and the project refer to each other, so the link back is set before anything is
    // opened.
    secondWindow.project = &second;
    platform::ScriptedDialogs dialogs;
    ASSERT_TRUE(second.OpenDB(platform::FolderItem(m_dir.filePath(QStringLiteral("second.orvp")))));
    // Loading runs on a thread. No thread at all counts as finished too, since there is then
    // nothing to wait for.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const FILoadFolder *walk = secondWindow.load->LoadingThread.get();
        return walk == nullptr || walk->State() == platform::Thread::ThreadState::NotRunning;
    }));
    // As with the apply timer, the tick that completes the load is fired by hand. There may be no
    // timer, hence the test for null.
    if (cTimerLoading *poll = secondWindow.load->pollTimer())
        poll->fire();
    ASSERT_FALSE(secondWindow.load->isLoading());
    EXPECT_EQ(dialogs.count(), 0) << "the second project reads its pages";
    // The id is asked of the second project's own database, because a row id means nothing in
    // another project.
    const std::unique_ptr<platform::RecordSet> found
        = second.Database()->SQLSelect(QStringLiteral("SELECT urlid FROM ourWebsite WHERE url='p0.html'"), {});
    ASSERT_TRUE(found && !found->Eof());
    const qint64 theirs = found->IdxField(1).StringValue().toLongLong();
    PageEdits edits;
    edits.title = QStringLiteral("Second's");
    ASSERT_TRUE(second.UpdateDatabaseforURL(theirs, edits, PageEdits{}));

    const platform::FolderItem p0(sitePath(QStringLiteral("p0.html")));
    // Same path as in the refused call further down, but through the project that opened this
    // folder, so the write goes ahead.
    EXPECT_TRUE(second.UpdateFile(p0, theirs)) << second.UpdateFileError.toStdString();
    EXPECT_TRUE(readFile(sitePath(QStringLiteral("p0.html"))).contains("<title>Second's</title>"));
    HTTPRobots robots;
    robots.XMLFileLocations = {QStringLiteral("http://example.com/sitemap.xml")};
    QString why;
    // The website folder comes from the second project's database, and the rule for replaced
    // folders applies to robots.txt just as it does to pages.
    EXPECT_TRUE(robots.SaveRobots(second.Database()->GetWebsiteFolder(), &why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo::exists(sitePath(QStringLiteral("robots.txt"))));

    const QString told = platform::siteFolderReplacedText(sitePath());
    // The first project refuses the very path the second has just written, because the folder
    // there is not the one it opened.
    EXPECT_FALSE(project.UpdateFile(p0, pageId(QStringLiteral("p0.html"))));
    EXPECT_EQ(project.UpdateFileError, told);
    EXPECT_FALSE(robots.SaveRobots(project.Database()->GetWebsiteFolder(), &why));
    EXPECT_EQ(why, told);
    EXPECT_TRUE(readFile(sitePath(QStringLiteral("p0.html"))).contains("<title>Second's</title>"));
    // The moved original is untouched as well: a refused write does not follow the folder to its
    // new place.
    EXPECT_EQ(readFile(parked + QStringLiteral("/p0.html")), page("Old 0"));
    second.CloseDB();
}

// The unsaved list: (selected row, page id of that row, action) and the list and mark after it.
TEST_F(LocalFixture, UnsavedPagesFollowTheirRules)
{
    // Row 0 is the site itself, with no page id. Rows 1 and 2 are pages with the ids 7 and 8.
    window.rows = {PageRow{siteFolder(), 0, true, true}, PageRow{{}, 7, false, false}, PageRow{{}, 8, false, false}};
    struct Step
    {
        int row;
        char action; // 'e' edit, 's' saved (false, -1), 'i' saved (false, id 99), 'a' all saved
        QList<qint64> list;
        // Whether the project counts as having unsaved changes after the step.
        bool mark;
    };
    // The steps share one project, so each starts from the list the previous one left. Moving a
    // step changes what the following ones have to expect.
    const Step steps[] = {
        {0, 'e', {}, false},     // the site row: Apply enabled, nothing listed
        {1, 'e', {7}, true},
        {1, 'e', {7}, true},     // a second edit keeps one entry
        {2, 'e', {7, 8}, true},
        {2, 'i', {7, 8}, true},  // an id not listed changes nothing
        {1, 's', {8}, true},     // Apply on one of two keeps the mark
        {2, 's', {}, false},
        {1, 'e', {7}, true},
        {0, 'a', {}, false},
    };
    for (const Step &step : steps) {
        window.SelectRow(step.row);
        // Reset for each step, so an edit has to enable Apply anew and cannot pass on the state
        // left by an earlier one.
        window.applyEnabled = false;
        switch (step.action) {
        case 'e': project.SetDocumentUnsaved(); EXPECT_TRUE(window.applyEnabled); break;
        // With -1 in place of an id the selected row decides which page is saved: with row 1
        // selected, 7 leaves the list {7, 8} and 8 stays.
        case 's': project.SetSaved(false, -1); break;
        case 'i': project.SetSaved(false, 99); break;
        case 'a': project.SetSaved(true, -1); break;
        }
        // As vectors: QList's own == hands memcmp a null pointer for two empty lists (UBSan).
        const QList<qint64> unsaved = project.UnsavedFiles();
        EXPECT_EQ(std::vector<qint64>(unsaved.begin(), unsaved.end()), std::vector<qint64>(step.list.begin(), step.list.end()))
            << step.row << step.action;
        // The project's answer and the window's mark are checked separately, because both have to
        // follow the list.
        EXPECT_EQ(project.HasUnsavedChanges(), step.mark);
        EXPECT_EQ(window.modified, step.mark);
    }
}

TEST_F(LocalFixture, ABurstOfTipRequestsRunsTheFilterOnce)
{
    // The window's caption chooses the report section: "Meta Tags" leads to the table with the id
    // metatags.
    window.caption = QStringLiteral("Meta Tags");
    for (int i = 0; i < 3; ++i)
        project.ShowAppropriateTips();
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.report.scripts.isEmpty(); }));
    // Leaves time for a second run of the filter to show itself, which the wait above would not
    // notice.
    ASSERT_TRUE(testsupport::outlast(300));
    // One run gives exactly these two scripts. Three runs, one for each request, would have left
    // six.
    EXPECT_EQ(window.report.scripts, (QStringList{"hideAllTables()", "showTable('metatags')"}));
    // "Results" has no table of its own to single out, so all main sections are shown again.
    window.caption = QStringLiteral("Results");
    project.ShowAppropriateTips();
    project.TipsTimer().fire();
    EXPECT_EQ(window.report.scripts.last(), QStringLiteral("showAllMainTables()"));
}

} // namespace

// Apply All writes the stored edits by the same rule as Apply: into each file as it is now, keeping what
// was changed there since the load; a page whose edited title was changed in its file too is asked
// about once, before anything is written, and Cancel writes no page at all.
TEST_F(ApplyAll, OutsideChangesStayAndAnEditedElementChangedOutsideIsAskedAboutFirst)
{
    loadTenEditedPages();
    // p3 got a description and p4 another title from another editor since the project was loaded.
    const auto described = [](const QByteArray &title) {
        QByteArray bytes = page(title);
        return bytes.replace("</title>", "</title><meta name=\"description\" content=\"By another editor\">");
    };
    // The title is still the loaded "Old 3", so this outside change does not collide with the
    // edited title and needs no question.
    writeFile(QStringLiteral("p3.html"), described("Old 3"));
    // Here the outside editor changed the very element that has a stored edit, so one of the two
    // titles must be lost.
    writeFile(QStringLiteral("p4.html"), page("Old 4 by another editor"));
    {
        platform::ScriptedDialogs dialogs;
        dialogs.answer(platform::Dialogs::Button::Cancel);
        project.ApplyAllChanges(false);
        // The question is the only dialog. A cancelled question starts no run, so no closing
        // message follows.
        ASSERT_EQ(dialogs.count(), 1);
        EXPECT_EQ(dialogs.last().message, QStringLiteral("Some web pages were changed outside Orvanta."));
        // The list ends with p4.html and its title right after the blank line, so p3.html is not
        // named before it.
        EXPECT_TRUE(dialogs.last().explanation.endsWith(QStringLiteral("\n\np4.html: title")))
            << dialogs.last().explanation.toStdString();
        EXPECT_EQ(dialogs.last().actionCaption, QStringLiteral("Overwrite"));
        EXPECT_FALSE(project.ApplyAllRunning());
        // Not even the pages without a collision are written, as the question comes before the
        // first write.
        EXPECT_EQ(writtenFiles(), 0);
        EXPECT_EQ(project.UnsavedFiles().size(), 2);
    }
    platform::ScriptedDialogs dialogs;
    // Action is the button captioned "Overwrite", so this time the run goes ahead.
    dialogs.answer(platform::Dialogs::Button::Action);
    project.ApplyAllChanges(false);
    runToTheEnd();
    EXPECT_EQ(writtenFiles(), 10);
    // The new title is put into the file as it is now, so the other editor's description survives
    // beside it.
    EXPECT_EQ(readFile(sitePath(QStringLiteral("p3.html"))), described("New 3"));
    // The stored title replaces the outside one, which is what the user agreed to.
    EXPECT_EQ(readFile(sitePath(QStringLiteral("p4.html"))), page("New 4"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("All of your web pages have been updated."));
}

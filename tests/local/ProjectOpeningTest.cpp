// Opening a project, the message hub, loading a site folder and the page-entry and end steps.
#include "LocalFixture.h"

#include <foundation/messagenames.h>
#include <platform/SiteFolder.h>

#include <QSignalSpy>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test writes its files first, then makes a project over the folder and opens it, because
// opening starts a walk of the folder on a second thread and only files already there are found.
// The walk enters pages in the database, and a poll timer on the test's own thread shows its
// progress and ends the load.
class ProjectOpening : public LocalFixture
{
protected:
    // A tree with what a site folder holds besides pages.
    void makeTree()
    {
        // Of the files below, index.html, about.htm, README, docs/guide.html and
        // .drafts/inside.html become pages. The picture, the style sheet and the GIF are counted
        // but not entered, which gives 5 + 3 = 8 files and 5 rows.
        writeFile(QStringLiteral("index.html"), page("Home"));
        writeFile(QStringLiteral("about.htm"), page("About"));
        writeFile(QStringLiteral("pic.png"), "\x89PNG not really");
        writeFile(QStringLiteral("style.css"), "body{}");
        // With no extension to go by, this file is taken as a page because of its HTML content.
        writeFile(QStringLiteral("README"), page("Extensionless"));
        writeFile(QStringLiteral("docs/guide.html"), page("Guide"));
        writeFile(QStringLiteral("docs/img.gif"), "GIF89a");
        writeFile(QStringLiteral(".hidden.html"), page("Hidden file"));
        writeFile(QStringLiteral(".drafts/inside.html"), page("Inside a hidden folder"));
        // Both links lead to files already in the tree. Following them would add link.html and the
        // two files of docs a second time, making the count 11 instead of 8.
        ASSERT_TRUE(QFile::link(sitePath(QStringLiteral("index.html")), sitePath(QStringLiteral("link.html"))));
        ASSERT_TRUE(QFile::link(sitePath(QStringLiteral("docs")), sitePath(QStringLiteral("linkdir"))));
    }
};

TEST_F(ProjectOpening, LoadsAGeneratedTreeAndRunsTheEndStep)
{
    makeTree();
    makeProject(siteFolder());
    platform::ScriptedDialogs dialogs;
    // OpenDB returns while the walk may still be running. It is called directly here, not through
    // openAndLoad, so that the loading sheet can be examined before the load has ended.
    ASSERT_TRUE(project.OpenDB(projectFile()));
    EXPECT_EQ(window.title, QStringLiteral("Local Analysis: site"));
    EXPECT_TRUE(window.applyAllEnabled);
    ASSERT_EQ(window.sheets.size(), 1u);
    const auto sheet = window.sheets[0];
    EXPECT_EQ(sheet->title, QStringLiteral("Loading Website"));
    EXPECT_EQ(sheet->message, QStringLiteral("Your website files are loading..."));
    // Visible files, a visible file in a hidden folder included; no hidden file, no link.
    EXPECT_EQ(sheet->maximum, 8);
    ASSERT_EQ(window.rows.size(), 1);
    EXPECT_TRUE(window.rows[0].isSiteFolder);

    // The load's own timer may end it during the wait, and with it the walk and the timer.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The pointer is fetched anew at each check because the load drops its walk when it ends.
        // A null pointer therefore means finished, just as a stopped thread does.
        const FILoadFolder *walk = window.load->LoadingThread.get();
        return walk == nullptr || walk->State() == platform::Thread::ThreadState::NotRunning;
    }));
    // Timing decides whether this branch runs. If the load's own timer has already ended it, there
    // is no poll left that could show these texts.
    if (window.load->isLoading()) {
        // The end step ran on the walk: its texts show at the next poll.
        window.load->UpdateLoadingProgress();
        EXPECT_EQ(sheet->item, QStringLiteral("Cleaning database..."));
        EXPECT_EQ(sheet->progress, QStringLiteral("-1/8"));
    }
    // Firing the timer by hand gives the tick that completes the load without waiting for its
    // interval. There is no timer any more if the load has already ended itself.
    if (cTimerLoading *poll = window.load->pollTimer())
        poll->fire();
    EXPECT_FALSE(window.load->isLoading());
    EXPECT_TRUE(sheet->closed);
    // Exactly one completion, whether the load's own tick or the one fired above ended it.
    EXPECT_EQ(window.loadsCompleted, 1);
    EXPECT_TRUE(window.listEnabled);
    // Row 0 is the site folder's own row, so a finished load leaves the site selected and not a
    // page.
    EXPECT_EQ(window.SelectedRow(), 0);
    EXPECT_EQ(dialogs.count(), 0);

    QStringList pages = rows(QStringLiteral("SELECT url FROM ourWebsite"));
    // The query sets no order, so the list is sorted before comparing. QString sorts by character
    // code: the dot comes before capitals and capitals before small letters, hence .drafts,
    // README, about.htm.
    pages.sort();
    EXPECT_EQ(pages, (QStringList{".drafts/inside.html", "README", "about.htm", "docs/guide.html", "index.html"}));
    EXPECT_EQ(project.validIDs().size(), 5);
    // The end step committed: another connection sees the pages and their titles.
    EXPECT_EQ(committed("SELECT title FROM ourWebsite WHERE url='docs/guide.html'"), QStringList{"Guide"});
}

// Files the load must not read: a named pipe with a page's name (without a writer it would hang the walk and
// the window), an extensionless one the walk sniffs, a sparse page over the page limit, and a page whose name is
// not UTF-8. The load ends, indexes the others, and names each in one message.
TEST_F(ProjectOpening, FilesThatCannotBeReadAreNamedAndTheLoadEnds)
{
    writeFile(QStringLiteral("index.html"), page("Home"));
    writeFile(QStringLiteral("docs/guide.html"), page("Guide"));
    // One pipe has a page's extension and the other has none, so they take different ways through
    // the walk: the first is refused and named, the second is sniffed and passed over as no page.
    for (const char *pipe : {"page.html", "docs/NOTES"})
        ASSERT_EQ(::mkfifo(QFile::encodeName(sitePath(QString::fromLatin1(pipe))).constData(), 0600), 0) << pipe;
    {
        QFile huge(sitePath(QStringLiteral("huge.html")));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        // One byte past the limit. Growing the file with resize writes no content, so the test
        // stays quick despite the size.
        ASSERT_TRUE(huge.resize(platform::kMaxSiteFileBytes + 1));
    }
    // The name is built from raw bytes and the file made with the system's own open, since a
    // QString could not carry the lone byte 0xE9. In UTF-8 that byte starts a three-byte sequence,
    // and the dot after it cannot continue one, so the name is invalid.
    const QByteArray undecodable = QFile::encodeName(sitePath()) + "/caf\xe9.html";
    {
        const int fd = ::open(undecodable.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray bytes = page("Caf\xe9");
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        ::close(fd);
    }
    makeProject(siteFolder());
    platform::ScriptedDialogs dialogs;
    ASSERT_TRUE(openAndLoad());

    // The filter on the title leaves out rows that were never indexed, so this claims only that
    // the two readable pages were read.
    QStringList pages = rows(QStringLiteral("SELECT url FROM ourWebsite WHERE title <> ''"));
    pages.sort();
    EXPECT_EQ(pages, (QStringList{"docs/guide.html", "index.html"}));
    // Three files are refused, yet the user sees one dialog listing them all.
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Some files of your website were not read."));
    const QString told = dialogs.last().explanation;
    const QString notRegular = QStringLiteral(": it is not a regular file (a named pipe, a device or a socket)");
    for (const QString &line : {sitePath(QStringLiteral("page.html")) + notRegular,
                                sitePath(QStringLiteral("huge.html")) + QStringLiteral(": it is larger than 64 MB"),
                                QFile::decodeName(undecodable) + QStringLiteral(": its name is not valid UTF-8")})
        EXPECT_TRUE(told.contains(line)) << line.toStdString() << "\n" << told.toStdString();
    // The extensionless pipe is no page: sniffing it read nothing and did not hang.
    EXPECT_FALSE(told.contains(QStringLiteral("NOTES"))) << told.toStdString();
    // Checks the test's own premise: the replacement character shows that the byte did not decode.
    // With a decoder that accepted 0xE9 the name would be an ordinary one and the line expected
    // above would prove nothing.
    EXPECT_TRUE(QFile::decodeName(undecodable).contains(QChar::ReplacementCharacter));
}

// The load opens the site folder once for all its pages; a page entered once another folder was put at the path
// (the old one moved aside) is read from neither, and named with the replaced folder.
TEST_F(ProjectOpening, APageEnteredOnceTheSiteFolderWasReplacedIsReadFromNeither)
{
    writeFile(QStringLiteral("index.html"), page("Home"));
    makeProject(siteFolder());
    platform::ScriptedDialogs dialogs;
    ASSERT_TRUE(openAndLoad());
    // Nothing was refused during the load, so the one dialog counted further down comes from the
    // page entered after the swap.
    ASSERT_EQ(dialogs.count(), 0);
    ASSERT_TRUE(QDir().rename(sitePath(), sitePath() + QStringLiteral("-parked")));
    ASSERT_TRUE(QDir().mkpath(sitePath()));
    // The date is moved on by a minute so that an unchanged date cannot be the reason why the page
    // is not read.
    writeFile(QStringLiteral("index.html"), page("Another folder's"), kFileDate.addSecs(60));
    // A refused page is no failure here: the call still returns the row's id. The refusal is kept
    // until TellFilesNotRead shows it.
    EXPECT_GT(project.EnterPage(platform::FolderItem(sitePath(QStringLiteral("index.html"))), true), 0);
    project.TellFilesNotRead();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().explanation, QStringLiteral("These files of the site folder were not read:\n")
                                              + sitePath(QStringLiteral("index.html")) + QStringLiteral(": ")
                                              + platform::siteFolderReplacedText(sitePath()));
    // The row keeps the title from the first load. Had the new folder been read, it would say
    // "Another folder's".
    EXPECT_EQ(committed("SELECT title FROM ourWebsite"), QStringList{"Home"});
}

TEST_F(ProjectOpening, OpeningRemovesTheCopiesOfWritesKilledBeforeTheirRenameInTheWholeSiteFolder)
{
    makeTree();
    // Left by an Apply All and a head and footer run that were killed; the files' date is long past.
    writeFile(QStringLiteral(".index.html.orvanta-Xy12ab"), page("Ho"));
    writeFile(QStringLiteral("docs/.guide.html.orvanta-9QwErT"), page("Gui"));
    // An empty copy, from a write stopped before its first byte, in a hidden folder: the sweep has
    // to go into such folders as well.
    writeFile(QStringLiteral(".drafts/.inside.html.orvanta-AAAAAA"), "");
    writeFile(QStringLiteral("docs/guide.html.orvanta-9QwErT"), page("Not hidden: the user's"));
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    // A leftover is known by the whole pattern: a leading dot, the page's name, then ".orvanta-"
    // and six characters. The three files that match it are gone.
    EXPECT_FALSE(QFileInfo::exists(sitePath(QStringLiteral(".index.html.orvanta-Xy12ab"))));
    EXPECT_FALSE(QFileInfo::exists(sitePath(QStringLiteral("docs/.guide.html.orvanta-9QwErT"))));
    EXPECT_FALSE(QFileInfo::exists(sitePath(QStringLiteral(".drafts/.inside.html.orvanta-AAAAAA"))));
    // Half a match is not enough. This file has the suffix but no leading dot, and .hidden.html
    // has the dot but no suffix, so both belong to the user and stay.
    EXPECT_TRUE(QFileInfo::exists(sitePath(QStringLiteral("docs/guide.html.orvanta-9QwErT"))));
    EXPECT_TRUE(QFileInfo::exists(sitePath(QStringLiteral(".hidden.html"))));
    EXPECT_TRUE(QFileInfo(sitePath(QStringLiteral("linkdir"))).isSymLink());
}

TEST_F(ProjectOpening, ReopeningReindexesOnlyChangedPagesAndDropsDeletedOnes)
{
    // Three pages for three outcomes at the next load: a.html changes but keeps its date, b.html
    // changes with a date 60 seconds later, and c.html is deleted.
    writeFile(QStringLiteral("a.html"), page("A"));
    writeFile(QStringLiteral("b.html"), page("B"));
    writeFile(QStringLiteral("c.html"), page("C"));
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    const qint64 a = pageId(QStringLiteral("a.html"));
    // Changed behind the index's back with the same date: not read again.
    writeFile(QStringLiteral("a.html"), page("A changed"));
    writeFile(QStringLiteral("b.html"), page("B changed"), kFileDate.addSecs(60));
    QFile::remove(sitePath(QStringLiteral("c.html")));

    FakeWindow second;
    LocalProject reopened(second);
    second.project = &reopened;
    // The first project must let go of the file before the second opens it, since a project
    // already open is refused even within the same process.
    project.CloseDB();
    ASSERT_TRUE(reopened.OpenDB(projectFile()));
    // The reopened project reports to a window of its own, so its walk and its poll are handled
    // here on that window's load.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const FILoadFolder *walk = second.load->LoadingThread.get();
        return walk == nullptr || walk->State() == platform::Thread::ThreadState::NotRunning;
    }));
    if (cTimerLoading *poll = second.load->pollTimer())
        poll->fire();
    ASSERT_FALSE(second.load->isLoading());
    // The date alone decides: a.html keeps its old title although the file now says "A changed",
    // b.html is read again, and the row of c.html is removed.
    EXPECT_EQ(committed("SELECT url||':'||title FROM ourWebsite ORDER BY url"),
              (QStringList{"a.html:A", "b.html:B changed"}));
    // The same id as before the reopening shows that the row was kept, not deleted and inserted
    // again, so whatever refers to the page by id still finds it.
    EXPECT_EQ(reopened.EnterPage(platform::FolderItem(sitePath(QStringLiteral("a.html"))), true), a);
}

TEST_F(ProjectOpening, IWebPageIsRepairedAndIndexedEvenWithAnUnchangedDate)
{
    // The heading is stored as escaped text, so to a parser this page has no h2 at all until the
    // load rewrites it.
    const QByteArray iweb = "<html><head><meta name=\"Generator\" content=\"iWeb 3.0.4\" />"
                            "<meta name=\"iWeb-Build\" content=\"local-build-20240101\" /><title>T</title></head>"
                            "<body><p>&lt;h2&gt;Escaped&lt;/h2&gt;</p></body></html>";
    writeFile(QStringLiteral("iweb.html"), iweb);
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    const QByteArray repaired = readFile(sitePath(QStringLiteral("iweb.html")));
    EXPECT_TRUE(repaired.contains("<h2>Escaped</h2>")) << repaired.constData();
    // The caption can only come from the repaired text, so the page was indexed after its repair
    // and not from the bytes first read.
    EXPECT_EQ(rows(QStringLiteral("SELECT caption FROM headers")), QStringList{"Escaped"});
}

TEST_F(ProjectOpening, EmptyPageKeepsItsRowWithoutAnIndex)
{
    writeFile(QStringLiteral("empty.html"), "");
    makeProject(siteFolder());
    ASSERT_TRUE(openAndLoad());
    // The page has an id, so it can be listed and selected, but there was no text to build an
    // index from.
    const qint64 id = pageId(QStringLiteral("empty.html"));
    EXPECT_GT(id, 0);
    EXPECT_FALSE(project.Database()->ourWebsiteIsIndexed(id));
}

TEST_F(ProjectOpening, MovedSiteFolderAsksForItAndKeepsTheAnswer)
{
    writeFile(QStringLiteral("index.html"), page("Home"));
    // The project points to a folder that was never made, while the real site lies elsewhere in
    // the test's directory.
    makeProject(platform::FolderItem(m_dir.filePath(QStringLiteral("gone"))));
    {
        platform::ScriptedDialogs dialogs;
        // Answers are used in the order in which the dialogs appear: first the button of the
        // message that the folder is missing, then the folder picked in the chooser.
        dialogs.answer(platform::Dialogs::Button::Action);
        dialogs.answer(siteFolder());
        ASSERT_TRUE(openAndLoad());
        ASSERT_EQ(dialogs.count(), 2);
        EXPECT_EQ(dialogs.requests()[0].message, QStringLiteral("Your website directory could not be found."));
        EXPECT_EQ(dialogs.requests()[1].title, QStringLiteral("Please select your website folder containg your HTML files..."));
    }
    // Closed first, because the file is read back through a second database object.
    project.CloseDB();
    DBAnalyze db;
    // NewDB on an existing project file opens it with its contents, as the stored folder read
    // below shows.
    db.NewDB(projectFile());
    EXPECT_EQ(db.GetWebsiteFolder(), siteFolder());
    EXPECT_EQ(db.GetOption(QStringLiteral("ConvertedToRelative")), QStringLiteral("TRUE"));
}

TEST_F(ProjectOpening, CancelledFolderChooserFailsAndLeavesNoProjectOpen)
{
    makeProject(platform::FolderItem(m_dir.filePath(QStringLiteral("gone"))));
    platform::ScriptedDialogs dialogs; // the chooser is cancelled
    // A marker value: a successful opening would replace it with "Local Analysis: " and the site's
    // name, so finding it unchanged shows that the window was not touched.
    window.title = QStringLiteral("design title");
    EXPECT_FALSE(project.SendMessage(QString(MessageNames::kLoadLocalProject), QVariant::fromValue(projectFile())));
    EXPECT_EQ(window.title, QStringLiteral("design title"));
    EXPECT_TRUE(window.rows.isEmpty());
    // The folder's path is kept inside the project, so the file has already been opened when the
    // chooser is cancelled. The failure has to undo that.
    EXPECT_FALSE(project.isDBOpened(projectFile()));
    EXPECT_FALSE(window.load);
}

// The load's own poll may end it before the fixture's wait looks: the walk and the timer are gone then.
TEST_F(ProjectOpening, ALoadItsOwnTimerEndedFinishes)
{
    writeFile(QStringLiteral("index.html"), page("Home"));
    makeProject(siteFolder());
    ASSERT_TRUE(project.OpenDB(projectFile()));
    ASSERT_TRUE(window.load);
    // No tick is fired by hand here, so only the load's own timer can end it. finishLoad must then
    // succeed with neither walk nor timer left.
    ASSERT_TRUE(testsupport::waitUntil([this] { return !window.load->isLoading(); }, 60000));
    EXPECT_TRUE(finishLoad());
    EXPECT_EQ(window.loadsCompleted, 1);
}

TEST_F(ProjectOpening, IsDBOpenedNamesOnlyItsOwnFile)
{
    makeProject(siteFolder());
    // The project file exists at this point but is not open, and existing is not enough.
    EXPECT_FALSE(project.isDBOpened(projectFile()));
    ASSERT_TRUE(openAndLoad());
    EXPECT_TRUE(project.isDBOpened(projectFile()));
    EXPECT_FALSE(project.isDBOpened(platform::FolderItem(m_dir.filePath(QStringLiteral("other.orvp")))));
}

TEST_F(ProjectOpening, HubAnswersAsItsTableSays)
{
    writeFile(QStringLiteral("index.html"), page("Home"));
    makeProject(siteFolder());
    platform::ScriptedDialogs dialogs;
    EXPECT_TRUE(project.SendMessage(QString(MessageNames::kLoadLocalProject), QVariant::fromValue(projectFile())));
    ASSERT_TRUE(finishLoad());
    // The id can be looked up only after the load has finished, since the walk creates the row.
    const qint64 id = pageId(QStringLiteral("index.html"));
    const platform::FolderItem file(sitePath(QStringLiteral("index.html")));
    struct Case
    {
        QLatin1String name;
        QVariant value;
        bool result;
    };
    // The two update requests differ only in their file: a real page gives true, an empty item
    // false even with a valid id. An unknown message name gives false and no dialog is needed to
    // say so.
    const Case cases[] = {
        {MessageNames::kCompetitorAnalysis, QString(), false},
        {QLatin1String("No_Such_Message"), QString(), false},
        {MessageNames::kUpdateFile, QVariant::fromValue(UpdateFileRequest{file, id}), true},
        {MessageNames::kUpdateFile, QVariant::fromValue(UpdateFileRequest{platform::FolderItem(), id}), false},
        {MessageNames::kCheckStatus, QString(), false},
        {MessageNames::kNewKeywords, qint64(12345), false},
        {MessageNames::kSelectedPagesUpdated, QString(), false},
        {MessageNames::kApplyToEntireSite, QString(), false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(project.SendMessage(QString(c.name), c.value), c.result) << c.name.data();
    EXPECT_TRUE(window.savedTagsClosed);
    EXPECT_EQ(project.SendMessage(QString(MessageNames::kLoadLocalProject), QVariant::fromValue(platform::FolderItem())),
              false);
}

// Runs the folder load on its own, without project or database: the callbacks stand in for them,
// and their return values steer the walk.
TEST(SiteFolderLoading, AFailingEntryEndsTheWalkAndReportsIt)
{
    QTemporaryDir dir;
    for (const char *name : {"a.html", "b.html", "c.html"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>x</body></html>");
    }
    static std::once_flag extensions;
    // The list of extensions is filled through a static call and belongs to no single load. The
    // flag keeps a repeated run of this test within one process from filling it again.
    std::call_once(extensions, [] { mAnalyze::LoadnonHTMLFileExtensions(); });
    SiteFolderLoad load;
    QStringList entered;
    bool closed = false, completed = false, done = false;
    // Called on the walk's thread, so the test reads the collected names only once the walk has
    // stopped. A positive result is the page's id and a negative one ends the walk.
    load.onAddPageToDB = [&](const platform::FolderItem &file, bool flag) -> qint64 {
        EXPECT_TRUE(flag);
        entered << file.Name();
        if (file.Name() == QLatin1String("b.html")) {
            // Set before the failing return, because the poll later shows this text as the
            // dialog's explanation.
            load.ErrorMessage = QStringLiteral("disk I/O error");
            return -1;
        }
        return 1;
    };
    load.onDoneLoadingFilesStillInThread = [&] { done = true; };
    load.onLoadingWebsiteComplete = [&] { completed = true; };
    load.onCloseWindow = [&] { closed = true; };
    platform::ScriptedDialogs dialogs;
    load.AddSiteFolder(platform::FolderItem(dir.path()));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const FILoadFolder *walk = load.LoadingThread.get();
        return walk == nullptr || walk->State() == platform::Thread::ThreadState::NotRunning;
    }));
    if (cTimerLoading *poll = load.pollTimer())
        poll->fire();
    // The files come in name order and the failure at b.html stops the walk, so c.html is never
    // offered.
    EXPECT_EQ(entered, (QStringList{"a.html", "b.html"}));
    EXPECT_FALSE(done);
    // An error skips the end step and the completion callback alike, unlike Cancel, which still
    // reports completion.
    EXPECT_FALSE(completed);
    EXPECT_TRUE(closed);
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Your website could not be loaded because an error ocurred."));
    EXPECT_EQ(dialogs.last().explanation, QStringLiteral("disk I/O error"));
}

TEST(SiteFolderLoading, CancelEndsTheWalkWithoutTheEndStep)
{
    QTemporaryDir dir;
    for (int i = 0; i < 40; ++i) {
        QFile f(dir.filePath(QStringLiteral("p%1.html").arg(i)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body>x</body></html>");
    }
    SiteFolderLoad load;
    // The load owns the sheet, but the state is shared with the test, so it can still be read
    // after the load has closed and dropped the sheet.
    auto state = std::make_shared<FakeSheet::State>();
    load.sheetFactory = [state] { return std::make_unique<FakeSheet>(state); };
    int entered = 0;
    bool done = false, completed = false;
    // The sheet's Cancel is pressed while the walk is at its fifth page.
    load.onAddPageToDB = [&](const platform::FolderItem &, bool) -> qint64 {
        if (++entered == 5) {
            state->cancel = true;
            // A slow page: the walk waits here (without the lock) until the load kills it.
            platform::waitUntil([] { return false; }, QDeadlineTimer(60000));
        }
        return 1;
    };
    load.onDoneLoadingFilesStillInThread = [&] { done = true; };
    load.onLoadingWebsiteComplete = [&] { completed = true; };
    load.AddSiteFolder(platform::FolderItem(dir.path()));
    // Waits for the Cancel flag and not for the walk's end, because the walk is held at its fifth
    // page until a poll stops it. Without that hold it could get through all 40 pages before any
    // poll looked.
    ASSERT_TRUE(testsupport::waitUntil([&] { return state->cancel; }));
    if (cTimerLoading *poll = load.pollTimer()) // its own tick may have seen Cancel already
        poll->fire(); // the poll sees Cancel
    EXPECT_FALSE(load.isLoading());
    EXPECT_TRUE(state->closed);
    // Cancelling counts as a completed load, with the pages entered so far, but the end step has
    // not run.
    EXPECT_TRUE(completed);
    EXPECT_FALSE(done);
    EXPECT_LT(entered, 40);
    // A tick after the end finds no list.
    cTimerLoading stray;
    stray.fire();
}

TEST(SiteFolderLoading, UncountableFolderShowsItsMessageAndStartsNothing)
{
    SiteFolderLoad load;
    auto state = std::make_shared<FakeSheet::State>();
    load.sheetFactory = [state] { return std::make_unique<FakeSheet>(state); };
    bool siteRow = false;
    load.onAddSiteRow = [&](const platform::FolderItem &) { siteRow = true; };
    platform::ScriptedDialogs dialogs;
    load.AddSiteFolder(platform::FolderItem(QStringLiteral("/no/such/folder")));
    // The sheet is already up when the counting fails, so it has to be closed again before the
    // load gives up.
    EXPECT_TRUE(state->closed);
    EXPECT_FALSE(siteRow);
    // Can be checked at once, with no wait, because no walk was started.
    EXPECT_FALSE(load.isLoading());
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Unable to calculate size of local folder."));
}

} // namespace

// The project list as the user meets it: the rows, what a selection shows, opening a project, renaming
// it and moving it to the Trash, and how a row is painted.
#include "ProjectListFixture.h"

#include <foundation/FileCommands.h>
#include <platform/ui/Label.h>
#include <ui/Labels.h>
#include <ui/cBeginButton.h>

#include <QCryptographicHash>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>

namespace {

// A file that can't be opened gives an empty array, which differs from the 32-byte digest of even
// an empty file.
QByteArray digest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256) : QByteArray();
}

TEST_F(ProjectListTest, ListsTheProjectFilesOnceAndOpensOnTheStartPage)
{
    makeProject(QStringLiteral("shop"), site());
    // Opening for writing is enough to create the empty file, and the temporary closes it at the
    // end of the statement. This companion, the dot file and the subfolder below must all stay out
    // of the rows.
    QFile(projectPath(QStringLiteral("shop.orvp-journal"))).open(QIODevice::WriteOnly);
    QFile(projectPath(QStringLiteral(".hidden.orvp"))).open(QIODevice::WriteOnly);
    QDir(projects.NativePath()).mkdir(QStringLiteral("old projects"));

    WNDLocalDocuments &window = showList();
    EXPECT_EQ(window.Title(), QStringLiteral("On Page Optimization Projects"));
    EXPECT_EQ(rows(window), QStringList{QStringLiteral("shop.orvp")});
    // The cell shows just the name, while its tag carries the file itself with the full path.
    EXPECT_EQ(window.LSTProjects->CellTag(0, 0).value<platform::FolderItem>().NativePath(), projectPath(QStringLiteral("shop.orvp")));
    EXPECT_EQ(window.LSTProjects->Heading(0), QStringLiteral("Existing Projects"));
    EXPECT_EQ(window.LSTProjects->ColumnAlignmentOffset(0), 18);
    EXPECT_EQ(window.PagePanel1->currentIndex(), 0);
    // Visibility and enabled state are separate in Qt, so both are checked: the button is neither
    // shown nor usable before a selection.
    EXPECT_FALSE(window.PBNext->isVisible());
    EXPECT_FALSE(window.PBNext->isEnabled());
    EXPECT_EQ(window.LBLPath->Text(), QStringLiteral("<no selection>"));
    // Without the download panes their tiles stay disabled.
    EXPECT_TRUE(window.cBeginButton1->isEnabled());
    EXPECT_FALSE(window.cBeginButton2->isEnabled());
    EXPECT_FALSE(window.cBeginButton3->isEnabled());

    // The same window while it lives, which does not read the folder again.
    makeProject(QStringLiteral("blog"), site());
    EXPECT_EQ(WNDLocalDocuments::instance(), &window);
    EXPECT_EQ(rows(window), QStringList{QStringLiteral("shop.orvp")});
    window.close();
    // Closing only schedules the deletion. Without this step existing() could still return the old
    // window, and showList would reuse it with its old rows.
    settle();
    EXPECT_EQ(WNDLocalDocuments::existing(), nullptr);
    // "blog" was made after "shop" yet comes first, so the order follows the name and not the time
    // of making.
    EXPECT_EQ(rows(showList()), (QStringList{QStringLiteral("blog.orvp"), QStringLiteral("shop.orvp")}));
}

TEST_F(ProjectListTest, ASelectionShowsTheSiteFolderAndChangesNoFile)
{
    const platform::FolderItem shop = makeProject(QStringLiteral("shop"), site());
    const QString moved = home.path() + QStringLiteral("/moved");
    // The folder exists while the project is made and goes afterwards, so the project file names a
    // place that can no longer be found.
    QDir().mkpath(moved);
    const platform::FolderItem gone = makeProject(QStringLiteral("gone"), platform::FolderItem(moved));
    QDir().rmdir(moved);
    QFile text(projectPath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("no project");
    text.close();
    // Taken before the list is created, so a write made while listing would show up as well as one
    // made by the selection.
    const QByteArray before = digest(shop.NativePath());

    WNDLocalDocuments &window = showList();
    // The text file has a row too: the list doesn't filter by the project extension, and it is the
    // selection that finds out what a file holds.
    ASSERT_EQ(rows(window), (QStringList{QStringLiteral("gone.orvp"), QStringLiteral("notes.txt"), QStringLiteral("shop.orvp")}));
    clickRow(*window.LSTProjects, 2);
    EXPECT_EQ(window.LBLPath->Text(), FileCommands::GetDisplayPath(site()));
    EXPECT_EQ(window.LBLPath->sURL(), site().URLPath());
    EXPECT_TRUE(window.PBNext->isEnabled());
    // A click on the path has the desktop open the folder.
    QStringList opened;
    platform::Desktop::setOpenURLHandler([&](const QString &url) {
        opened << url;
        return true;
    });
    QTest::mouseClick(window.LBLPath, Qt::LeftButton, {}, QPoint(5, 5));
    // The handler refers to the local list of URLs, and TearDown doesn't reset this one, so it
    // must be removed before the test ends.
    platform::Desktop::setOpenURLHandler({});
    EXPECT_EQ(opened, QStringList{site().URLPath()});
    EXPECT_EQ(digest(shop.NativePath()), before);
    // Showing the folder and following its link may only read the project, so neither its bytes
    // change nor a journal appears beside it.
    EXPECT_FALSE(QFile::exists(shop.NativePath() + QStringLiteral("-journal")));

    // Row 0 is a project whose folder is gone and row 1 is no project at all. Both give the same
    // text, and the empty URL leaves a click nothing to open.
    for (int row : {0, 1}) {
        clickRow(*window.LSTProjects, row);
        EXPECT_EQ(window.LBLPath->Text(), QStringLiteral("Website folder cannot be found. Double click to select it."));
        EXPECT_TRUE(window.LBLPath->sURL().isEmpty());
    }
    // An index of -1 clears the selection, which must bring back the starting text and disable the
    // button again.
    window.LSTProjects->setListIndex(-1);
    EXPECT_EQ(window.LBLPath->Text(), QStringLiteral("<no selection>"));
    EXPECT_FALSE(window.PBNext->isEnabled());
    EXPECT_EQ(beeps, 0);
    (void)gone;
}

TEST_F(ProjectListTest, ADoubleClickOpensTheProjectOnceAndClosesTheList)
{
    const platform::FolderItem shop = makeProject(QStringLiteral("shop"), site());
    // A pointer and not a reference, because opening the project deletes this list and the
    // variable is then set to a second one.
    WNDLocalDocuments *window = &showList();
    doubleClickRow(*window->LSTProjects, 0);
    ASSERT_EQ(analysisWindows().size(), 1);
    WNDAnalysisLocal *opened = analysisWindows().first();
    EXPECT_TRUE(opened->project().isDBOpened(shop));
    QSignalSpy loaded(opened, &WNDAnalysisLocal::siteLoaded);
    settle();
    EXPECT_EQ(WNDLocalDocuments::existing(), nullptr); // closed: the project opened
    // wait() answers only to a signal that arrives after it was called, so one already counted
    // during settle() is looked for first. Otherwise a quick load would sit out the 30 seconds and
    // fail.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(30000));

    // Once open, a double-click brings that window forward and keeps the list.
    window = &showList();
    doubleClickRow(*window->LSTProjects, 0);
    settle();
    // Comparing with the first window's pointer shows that no second window was made for the same
    // project.
    EXPECT_EQ(analysisWindows(), QList<WNDAnalysisLocal *>{opened});
    EXPECT_EQ(platform::Window::frontToBack().value(0), opened);
    EXPECT_EQ(WNDLocalDocuments::existing(), window);
}

TEST_F(ProjectListTest, AProjectThatCannotBeOpenedSaysWhyAndTheListStays)
{
    makeProject(QStringLiteral("gone"), site());
    // The empty folder item makes a project without a site folder, which is a different failure
    // from a missing project file.
    makeProject(QStringLiteral("nofolder"), {});
    platform::ScriptedDialogs user;
    WNDLocalDocuments &window = showList();
    // Removed only after the list was read, so the row is still there and points to a file that no
    // longer exists.
    QFile::remove(projectPath(QStringLiteral("gone.orvp")));
    doubleClickRow(*window.LSTProjects, 0);
    EXPECT_EQ(beeps, 1);
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("Your database file could no longer be found."));
    EXPECT_EQ(user.last().explanation,
              QStringLiteral("If you have deleted the database file or disconnected from the hard drive that contains "
                             "the database file, this may be causing this error."));
    // A failed opening doesn't drop the row, so "nofolder" is still at index 1 for the next double
    // click.
    EXPECT_EQ(rows(window).size(), 2);
    EXPECT_TRUE(analysisWindows().isEmpty());

    // No site folder: the analysis window asks for one; cancelled, it answers False.
    doubleClickRow(*window.LSTProjects, 1);
    // Had the list closed itself, this would delete it, so finding it below shows that it was
    // never closed.
    settle();
    // Request 0 belongs to the missing file above, request 1 asks for the folder and the last one
    // reports the failure. Dialogs in between are allowed, hence a lower bound and not an exact
    // count.
    ASSERT_GE(user.count(), 3);
    EXPECT_EQ(user.requests()[1].message, QStringLiteral("Your website directory could not be found."));
    EXPECT_EQ(user.last().message, QStringLiteral("Your project file could not be opened."));
    EXPECT_EQ(user.last().explanation,
              QStringLiteral("Your project file could not be opened. Please quit Orvanta and try again."));
    EXPECT_EQ(WNDLocalDocuments::existing(), &window);
    EXPECT_EQ(analysisWindows().size(), 1); // it stays open too
}

// A file that is no project (here a note in the folder) is told by its cause in one message, and no
// analysis window comes up for it.
TEST_F(ProjectListTest, AFileThatIsNoProjectIsToldOnceWithoutAWindow)
{
    makeProject(QStringLiteral("shop"), site());
    QFile text(projectPath(QStringLiteral("notes.txt")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // Sixteen characters a hundred times give 1,600 bytes of plain text, so the case isn't that of
    // an empty file.
    text.write(QByteArray("no project here ").repeated(100));
    text.close();
    platform::ScriptedDialogs user;
    WNDLocalDocuments &window = showList();
    ASSERT_EQ(rows(window), (QStringList{QStringLiteral("notes.txt"), QStringLiteral("shop.orvp")}));
    doubleClickRow(*window.LSTProjects, 0);
    settle();
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("The project file could not be opened."));
    // The path changes with the temporary home, so the explanation is checked in parts and not as
    // a whole.
    EXPECT_TRUE(user.last().explanation.contains(projectPath(QStringLiteral("notes.txt"))));
    EXPECT_TRUE(user.last().explanation.contains(QStringLiteral("is damaged")));
    EXPECT_TRUE(analysisWindows().isEmpty());
    EXPECT_EQ(WNDLocalDocuments::existing(), &window);
}

TEST_F(ProjectListTest, OnlyYesMovesTheFileToTheTrash)
{
    makeProject(QStringLiteral("shop"), site());
    platform::ScriptedDialogs user;
    WNDLocalDocuments &window = showList();
    MegaListbox &list = *window.LSTProjects;
    clickRow(list, 0);
    list.setFocus();
    // Escape (no button), Return or a click on "No" (the action button): nothing changes.
    for (platform::Dialogs::Button answer : {platform::Dialogs::Button::None, platform::Dialogs::Button::Action,
                                             platform::Dialogs::Button::Cancel}) {
        // The answer is set before the key press because the question is asked and settled while
        // the key is being handled.
        user.answer(answer);
        QTest::keyClick(list.viewport(), Qt::Key_Backspace);
        EXPECT_EQ(rows(window), QStringList{QStringLiteral("shop.orvp")});
        EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("shop.orvp"))));
    }
    // One question for each of the three presses: none was skipped, and none was asked twice.
    ASSERT_EQ(user.count(), 3);
    const platform::Dialogs::Request asked = user.last();
    // The words say what a "Yes" does: the file goes to the Trash, the site stays.
    EXPECT_EQ(asked.message, QStringLiteral("Are you sure you want to delete this project?"));
    EXPECT_EQ(asked.explanation, QStringLiteral("The project file will be moved to the Trash. The website folder and its "
                                                "pages stay where they are."));
    EXPECT_EQ(asked.actionCaption, QStringLiteral("No"));
    EXPECT_EQ(asked.alternateCaption, QStringLiteral("Yes"));
    EXPECT_TRUE(asked.cancelCaption.isEmpty());
    // Together with "No" on the action button, this makes both Return and Escape keep the file.
    // Swapping the captions would turn the same keys into a deletion.
    EXPECT_TRUE(asked.escapeIsAction);
    EXPECT_EQ(asked.parent, &window);

    user.answer(platform::Dialogs::Button::Alternate);
    QTest::keyClick(list.viewport(), Qt::Key_Backspace);
    EXPECT_TRUE(rows(window).isEmpty());
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("shop.orvp"))));
    // The file lands in the Trash below the temporary home's data folder and keeps its name there.
    EXPECT_TRUE(QFile::exists(home.dataPath() + QStringLiteral("/Trash/files/shop.orvp")));
    EXPECT_EQ(user.count(), 4);
}

TEST_F(ProjectListTest, TheDeleteButtonRemovesItsRowWhateverBecameOfTheFile)
{
    // The prefixes fix the row order: 0 is the missing file, 1 the one replaced by a folder, 2 the
    // open project.
    makeProject(QStringLiteral("a-gone"), site());
    makeProject(QStringLiteral("b-folder"), site());
    const platform::FolderItem open = makeProject(QStringLiteral("c-open"), site());
    platform::ScriptedDialogs user;
    WNDLocalDocuments &window = showList();
    ASSERT_EQ(rows(window).size(), 3);
    // The files change behind the list's back, after it was read, so each row still refers to what
    // used to be there.
    QFile::remove(projectPath(QStringLiteral("a-gone.orvp")));
    QFile::remove(projectPath(QStringLiteral("b-folder.orvp")));
    QDir(projects.NativePath()).mkdir(QStringLiteral("b-folder.orvp"));
    // The test never closes this window; TearDown finds it among the top-level widgets and deletes
    // it.
    auto *analysis = new WNDAnalysisLocal;
    analysis->setAttribute(Qt::WA_DeleteOnClose);
    analysis->Show();
    ASSERT_TRUE(analysis->SendMessage(QStringLiteral("Load_Local_Project"), QVariant::fromValue(open)));
    window.Show();

    MegaListbox &list = *window.LSTProjects;
    const auto pressDelete = [&](int row) {
        // The button sits at the row's right end; find it as the pointer would.
        for (int x = list.viewport()->width() - 1; x > 0; --x) {
            // Scanning from the right, the first hit is the button's right edge, and the click
            // goes 2 points further in: a hit at 393 is clicked at 391. Without a hit nothing is
            // clicked and the caller's assertion fails.
            if (list.InButton(x, rowPoint(list, row).y())) {
                QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(x - 2, rowPoint(list, row).y()));
                return true;
            }
        }
        return false;
    };
    // A "Yes" stands ready, so if the question were asked after all, the file would be moved and
    // the checks below would fail.
    user.answer(platform::Dialogs::Button::Alternate);
    ASSERT_TRUE(pressDelete(2)); // open in a window: refused with a reason, before any question
    EXPECT_EQ(rows(window).size(), 3);
    EXPECT_TRUE(open.Exists());
    ASSERT_EQ(user.count(), 1);
    EXPECT_EQ(user.last().message, QStringLiteral("This project is open in a local analysis window."));

    // Counted afresh, so that the refusal above isn't taken for the question that follows.
    const int asked = user.count();
    user.answer(platform::Dialogs::Button::Alternate);
    ASSERT_TRUE(pressDelete(0)); // already gone: the row goes without a further word
    EXPECT_EQ(user.count(), asked + 1);
    EXPECT_EQ(rows(window), (QStringList{QStringLiteral("b-folder.orvp"), QStringLiteral("c-open.orvp")}));

    user.answer(platform::Dialogs::Button::Alternate);
    // The first row is gone, so the folder has moved up from index 1 to 0.
    ASSERT_TRUE(pressDelete(0)); // a folder now: it stays, the row goes
    EXPECT_EQ(user.last().message, QStringLiteral("Your project could not be deleted."));
    EXPECT_EQ(user.last().explanation,
              QStringLiteral("The project could not be deleted because it doesn't appear to be the correct file: ")
                  + FileCommands::GetDisplayPath(platform::FolderItem(projectPath(QStringLiteral("b-folder.orvp")))));
    EXPECT_TRUE(QFileInfo(projectPath(QStringLiteral("b-folder.orvp"))).isDir());
    EXPECT_EQ(rows(window), QStringList{QStringLiteral("c-open.orvp")});
    // The refusals in this test are told by dialogs alone, without a beep.
    EXPECT_EQ(beeps, 0);
}

TEST_F(ProjectListTest, ReturnRenamesTheFileToExactlyTheTypedName)
{
    makeProject(QStringLiteral("shop"), site());
    makeProject(QStringLiteral("blog"), site());
    WNDLocalDocuments &window = showList();
    MegaListbox &list = *window.LSTProjects;
    // True means that the editor opened and closed again, not that the name was accepted, so
    // callers check the cell or the disk themselves.
    const auto rename = [&](int row, const QString &typed) {
        clickRow(list, row);
        list.setFocus();
        QTest::keyClick(list.viewport(), Qt::Key_Return);
        if (list.ActiveCell() == nullptr)
            return false;
        // The editor starts with the old name, and selecting it makes the typed text replace it
        // instead of adding to it.
        list.ActiveCell()->selectAll();
        QTest::keyClicks(list.ActiveCell(), typed);
        QTest::keyClick(list.ActiveCell(), Qt::Key_Return);
        return list.ActiveCell() == nullptr;
    };
    // Row 1 is "shop.orvp", as "blog.orvp" sorts before it. The new name gets no extension added,
    // and the file is still listed without one.
    ASSERT_TRUE(rename(1, QStringLiteral("Garden Shop")));
    EXPECT_EQ(rows(window), (QStringList{QStringLiteral("blog.orvp"), QStringLiteral("Garden Shop")}));
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("Garden Shop"))));
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("shop.orvp"))));

    // Refused names leave the file and show the old name again.
    for (const QString &typed : {QStringLiteral("Garden Shop"), QStringLiteral("../escaped"), QStringLiteral(".."),
                                 QStringLiteral("blog.orvp")}) {
        ASSERT_TRUE(rename(1, typed));
        EXPECT_EQ(list.Cell(1, 0), QStringLiteral("Garden Shop")) << typed.toStdString();
    }
    // Nothing is typed over the selected text here, so Return is pressed on the unchanged name.
    ASSERT_TRUE(rename(0, QString()));
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("blog.orvp"));
    // QDir sorts by name without regard to case by default, so "blog.orvp" precedes "Garden Shop".
    // The exact list also shows that no attempt left an extra file.
    EXPECT_EQ(QDir(projects.NativePath()).entryList(QDir::Files),
              (QStringList{QStringLiteral("blog.orvp"), QStringLiteral("Garden Shop")}));
    // This is where "../escaped" would have ended up if the typed text were simply joined to the
    // folder's path.
    EXPECT_FALSE(QFile::exists(home.dataPath() + QStringLiteral("/Orvanta/escaped")));
    EXPECT_EQ(beeps, 3); // the unchanged name is no refusal

    // A project open in a local analysis window keeps its name, and the user is told why.
    platform::ScriptedDialogs user;
    auto *analysis = new WNDAnalysisLocal;
    analysis->setAttribute(Qt::WA_DeleteOnClose);
    analysis->Show();
    ASSERT_TRUE(analysis->SendMessage(QStringLiteral("Load_Local_Project"),
                                      QVariant::fromValue(platform::FolderItem(projectPath(QStringLiteral("blog.orvp"))))));
    // The analysis window was shown last, so the list is shown again before it gets more clicks
    // and keys.
    window.Show();
    ASSERT_TRUE(rename(0, QStringLiteral("Diary")));
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("blog.orvp"));
    // The cell alone could hide a rename on disk, so the file is checked under its old name too.
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("blog.orvp"))));
    EXPECT_EQ(user.last().message, QStringLiteral("This project is open in a local analysis window."));
    analysis->close();

    window.close();
    settle();
    // A new list reads the folder again, so these names come from the disk and not from cells the
    // renames had changed.
    EXPECT_EQ(rows(showList()), (QStringList{QStringLiteral("blog.orvp"), QStringLiteral("Garden Shop")}));
}

} // namespace

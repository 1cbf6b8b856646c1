// The spy project chooser as the user meets it: making and naming projects, the buttons that follow the
// selection, renames the database refuses, the order kept over a close, removal, and opening projects.
#include "ChooserFixture.h"

#include <db/ProjectFileCheck.h>
#include <platform/ui/Label.h>
#include <platform/ui/TextField.h>
#include <spy/details/ParserCache.h>

#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>

#include <algorithm>

namespace {

TEST_F(ChooserTest, NewProjectsAreNamedByTheFolderAndTheTypedNameIsStored)
{
    WNDSpyProjects &window = showChooser();
    EXPECT_EQ(window.Title(), QStringLiteral("Off Page Optimization Projects"));
    EXPECT_EQ(window.height(), window.contentTop() + 400);
    EXPECT_EQ(window.LSTProjects->ListCount(), 0);
    EXPECT_EQ(window.LSTProjects->Heading(1), QStringLiteral("Projects"));
    // Nothing selected: only the add half acts.
    EXPECT_TRUE(window.AddRemoveButtons1->AddEnabled());
    EXPECT_FALSE(window.AddRemoveButtons1->RemoveEnabled());
    EXPECT_FALSE(window.btnEditName->isEnabled());
    EXPECT_FALSE(window.btnAnalyze->isEnabled());
    clickRemove(window);
    EXPECT_EQ(user.count(), 0);

    // Each new row is selected last, its name being edited with the file name shown and selected whole.
    for (const QString &expected : {QStringLiteral("New Project"), QStringLiteral("New Project 1"), QStringLiteral("New Project 2")}) {
        clickAdd(window);
        const int last = window.LSTProjects->ListCount() - 1;
        EXPECT_EQ(window.LSTProjects->ListIndex(), last);
        platform::TextField *cell = window.LSTProjects->ActiveCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Text(), expected);
        EXPECT_EQ(cell->selectedText(), expected);
        EXPECT_TRUE(QFile::exists(projectPath(expected)));
        if (last == 1) {
            QTest::keyClicks(cell, QStringLiteral("Rival Garden Shop"));
            QTest::keyClick(cell, Qt::Key_Return);
        } else {
            QTest::keyClick(cell, Qt::Key_Escape);
        }
    }
    EXPECT_EQ(names(window), (QStringList{"New Project", "Rival Garden Shop", "New Project 2"}));
    EXPECT_EQ(registry->ProjectsGetName(window.LSTProjects->GetProjectId(1)), QStringLiteral("Rival Garden Shop"));
    EXPECT_TRUE(window.btnEditName->isEnabled());
    EXPECT_TRUE(window.btnAnalyze->isEnabled());
    EXPECT_TRUE(window.AddRemoveButtons1->RemoveEnabled());

    // An empty name is a name too.
    clickRow(*window.LSTProjects, 0);
    QTest::mouseClick(window.btnEditName, Qt::LeftButton, {}, QPoint(10, 10));
    platform::TextField *cell = window.LSTProjects->ActiveCell();
    ASSERT_NE(cell, nullptr);
    QTest::keyClick(cell, Qt::Key_Backspace);
    QTest::keyClick(cell, Qt::Key_Return);
    EXPECT_EQ(window.LSTProjects->Cell(0, 1), QString());
    EXPECT_EQ(registry->ProjectsGetName(window.LSTProjects->GetProjectId(0)), QString());
    EXPECT_EQ(user.count(), 0);
}

TEST_F(ChooserTest, TheWholeTitleFitsItsTitleBarAndTheControlsTakeTheWidth)
{
    WNDSpyProjects &window = showChooser();
    // The title bar draws the title bold in the title font, beside its buttons.
    QFont font = QFontDatabase::systemFont(QFontDatabase::TitleFont);
    font.setBold(true);
    EXPECT_LE(QFontMetrics(font).horizontalAdvance(window.Title()) + WNDSpyProjects::kTitleBarButtons, window.width());
    EXPECT_GE(window.width(), WNDSpyProjects::kContentWidth);
    // 20-point margins on both sides: no gap beside the list, "Analyze..." at the right edge.
    for (const QWidget *control : std::initializer_list<const QWidget *>{window.Label1, window.LSTProjects, window.btnAnalyze})
        EXPECT_EQ(control->geometry().right() + 1, window.width() - 20) << control->metaObject()->className();
    EXPECT_EQ(window.LSTProjects->x(), 20);
    EXPECT_EQ(window.Label1->x(), 20);
}

TEST_F(ChooserTest, ReturnOrEnterStartsARenameWithTheWholeNameSelected)
{
    WNDSpyProjects &window = showChooser();
    addNamed(window, QStringLiteral("Competitor One"));
    ProjectsList &list = *window.LSTProjects;
    list.setListIndex(-1);
    list.setFocus();
    QTest::keyClick(list.viewport(), Qt::Key_Return);
    EXPECT_EQ(list.ActiveCell(), nullptr); // nothing selected, nothing edited

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        clickRow(list, 0);
        list.setFocus();
        QTest::keyClick(list.viewport(), key);
        platform::TextField *cell = list.ActiveCell();
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->selectedText(), QStringLiteral("Competitor One"));
        QTest::keyClick(cell, Qt::Key_Escape);
    }
}

TEST_F(ChooserTest, ARenameTheDatabaseRefusesShowsTheStoredNameAgain)
{
    WNDSpyProjects &window = showChooser();
    addNamed(window, QStringLiteral("Stored Name"));
    ASSERT_TRUE(registry->SQLExecute(QStringLiteral(
        "CREATE TRIGGER refuse_names BEFORE UPDATE OF projectName ON projects BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    registry->CommitDB();
    clickRow(*window.LSTProjects, 0);
    QTest::mouseClick(window.btnEditName, Qt::LeftButton, {}, QPoint(10, 10));
    platform::TextField *cell = window.LSTProjects->ActiveCell();
    ASSERT_NE(cell, nullptr);
    QTest::keyClicks(cell, QStringLiteral("Refused"));
    QTest::keyClick(cell, Qt::Key_Return);
    EXPECT_EQ(window.LSTProjects->Cell(0, 1), QStringLiteral("Stored Name"));
    EXPECT_EQ(registry->ProjectsGetName(window.LSTProjects->GetProjectId(0)), QStringLiteral("Stored Name"));
    EXPECT_GE(user.count(), 1); // the database layer told the user why
}

TEST_F(ChooserTest, ADraggedOrderIsTheOrderOfTheNextChooser)
{
    WNDSpyProjects &window = showChooser();
    for (const char *name : {"Alpha", "Beta", "Gamma", "Delta"})
        addNamed(window, QString::fromLatin1(name));
    ProjectsList &list = *window.LSTProjects;
    const QPoint from = rowPoint(list, 3);
    const QPoint to = rowPoint(list, 0);
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, from);
    QTest::mouseMove(list.viewport(), from - QPoint(0, 10));
    QTest::mouseMove(list.viewport(), to);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, to);
    EXPECT_EQ(names(window), (QStringList{"Delta", "Alpha", "Beta", "Gamma"}));
    const std::shared_ptr<DBAnalyze> moved = list.GetDB(0);
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->DataBaseFile().Name(), QStringLiteral("New Project 3")); // the row moved whole
    // Saved at once too, so a quit with the chooser open keeps it.
    QStringList stored;
    QList<platform::FolderItem> files;
    QList<qint64> ids;
    registry->ProjectsLoad(stored, files, ids);
    EXPECT_EQ(stored, (QStringList{"Delta", "Alpha", "Beta", "Gamma"}));

    closeChooser();
    EXPECT_EQ(names(showChooser()), (QStringList{"Delta", "Alpha", "Beta", "Gamma"}));
}

TEST_F(ChooserTest, OnlyYesRemovesAndTheFileStays)
{
    WNDSpyProjects &window = showChooser();
    for (const char *name : {"Alpha", "Beta", "Gamma"})
        addNamed(window, QString::fromLatin1(name));
    ProjectsList &list = *window.LSTProjects;
    clickRow(list, 1);
    // Escape (no button, or "No" where Escape answers it), Return on the default "No", a cancel: all keep it.
    for (platform::Dialogs::Button answer :
         {platform::Dialogs::Button::None, platform::Dialogs::Button::Action, platform::Dialogs::Button::Cancel}) {
        user.answer(answer);
        clickRemove(window);
        EXPECT_EQ(names(window), (QStringList{"Alpha", "Beta", "Gamma"}));
    }
    ASSERT_EQ(user.count(), 3);
    const platform::Dialogs::Request asked = user.last();
    EXPECT_EQ(asked.message, QStringLiteral("Are you sure you want to delete this project?"));
    EXPECT_EQ(asked.explanation, QStringLiteral("You will lose all changes made to this project. This action cannot be undone."));
    EXPECT_EQ(asked.actionCaption, QStringLiteral("No"));
    EXPECT_EQ(asked.alternateCaption, QStringLiteral("Yes"));
    EXPECT_TRUE(asked.cancelCaption.isEmpty());
    EXPECT_TRUE(asked.escapeIsAction);
    EXPECT_EQ(asked.parent, &window);

    // Yes: the row that took its place is selected; the last row removed selects the one before.
    const qint64 beta = list.GetProjectId(1);
    user.answer(platform::Dialogs::Button::Alternate);
    clickRemove(window);
    EXPECT_EQ(names(window), (QStringList{"Alpha", "Gamma"}));
    EXPECT_EQ(list.ListIndex(), 1);
    EXPECT_TRUE(QFile::exists(projectPath(QStringLiteral("New Project 1"))));
    EXPECT_TRUE(registry->ProjectsGetName(beta).isEmpty());
    user.answer(platform::Dialogs::Button::Alternate);
    clickRemove(window);
    EXPECT_EQ(names(window), QStringList{"Alpha"});
    EXPECT_EQ(list.ListIndex(), 0);
    EXPECT_TRUE(window.AddRemoveButtons1->RemoveEnabled());

    // Out of the rows: nothing.
    list.RemoveProject(-1);
    list.RemoveProject(list.ListCount());
    EXPECT_EQ(names(window), QStringList{"Alpha"});

    closeChooser();
    WNDSpyProjects &next = showChooser();
    EXPECT_EQ(names(next), QStringList{"Alpha"});
    // The removed projects' files keep their names taken.
    clickAdd(next);
    EXPECT_EQ(next.LSTProjects->Cell(1, 1), QStringLiteral("New Project 3"));
}

TEST_F(ChooserTest, ADoubleClickOpensOneSpyWindowPerProjectSharingTheRowsDatabase)
{
    ParserCache::Clear();
    WNDSpyProjects &window = showChooser();
    addNamed(window, QStringLiteral("Alpha"));
    addNamed(window, QStringLiteral("Beta"));
    ProjectsList &list = *window.LSTProjects;
    // A double click below the rows with nothing selected opens nothing.
    list.setListIndex(-1);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, QPoint(80, list.height() - 30));
    EXPECT_EQ(openerCalls, 0);

    doubleClickRow(list, 0);
    doubleClickRow(list, 0);
    ASSERT_EQ(spyWindows.size(), 1u);
    EXPECT_EQ(spyWindows[0].shown, 2); // the second brought it to the front
    EXPECT_EQ(spyWindows[0].db, list.GetDB(0));
    clickRow(list, 1);
    QTest::mouseClick(window.btnAnalyze, Qt::LeftButton, {}, QPoint(40, 10));
    ASSERT_EQ(spyWindows.size(), 2u);
    EXPECT_EQ(spyWindows[1].db, list.GetDB(1));
    EXPECT_TRUE(window.isVisible()); // the chooser stays
    EXPECT_EQ(ParserCache::GetPageRank(QStringLiteral("example.com")), -1);

    // Closed, the chooser lets its databases go; the spy windows keep theirs open.
    closeChooser();
    EXPECT_EQ(spyWindows[0].db.use_count(), 1);
    EXPECT_NE(spyWindows[0].db->LinksDb(), nullptr);
    // A later chooser's row finds the window opened from this one (same file).
    ProjectsList &again = *showChooser().LSTProjects;
    doubleClickRow(again, 0);
    EXPECT_EQ(spyWindows.size(), 2u);
    EXPECT_EQ(spyWindows[0].shown, 3);
}

TEST_F(ChooserTest, AProjectWhoseFileHasGoneSaysSoAndOpensNothing)
{
    WNDSpyProjects &window = showChooser();
    addNamed(window, QStringLiteral("Alpha"));
    addNamed(window, QStringLiteral("Gone"));
    closeChooser();
    ASSERT_TRUE(QFile::remove(projectPath(QStringLiteral("New Project 1"))));

    ProjectsList &list = *showChooser().LSTProjects;
    EXPECT_EQ(list.ListCount(), 2); // still listed
    const int before = user.count();
    clickRow(list, 1);
    ASSERT_EQ(user.count(), before + 1);
    EXPECT_EQ(user.last().message, QStringLiteral("Cannot find database file."));
    EXPECT_EQ(user.last().explanation, QStringLiteral("Your database file can no longer be found."));
    EXPECT_TRUE(list.GetProjectPath(1).isEmpty());
    EXPECT_TRUE(list.GetProjectFile(1).isNull());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, rowPoint(list, 1));
    EXPECT_EQ(openerCalls, 0);
    EXPECT_EQ(user.last().message, QStringLiteral("Cannot find database file."));
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("New Project 1"))));
    // The other row opens as usual.
    EXPECT_EQ(list.GetProjectPath(0), platform::FolderItem(projectPath(QStringLiteral("New Project"))).URLPath());
}

// A project file damaged before the chooser opened is listed, told by its cause when chosen and opened
// by nothing; once the file is good again, the same row opens it.
TEST_F(ChooserTest, ADamagedProjectIsToldByItsCauseAndOpensOnceMended)
{
    WNDSpyProjects &window = showChooser();
    addNamed(window, QStringLiteral("Alpha"));
    addNamed(window, QStringLiteral("Damaged"));
    closeChooser();
    const QString good = projectPath(QStringLiteral("New Project"));
    const QString damaged = projectPath(QStringLiteral("New Project 1"));
    const QString kept = damaged + QStringLiteral(".kept");
    ASSERT_TRUE(QFile::rename(damaged, kept));
    {
        QFile bytes(damaged);
        ASSERT_TRUE(bytes.open(QIODevice::WriteOnly));
        bytes.write(QByteArray("no database here ").repeated(100));
    }

    const int before = user.count();
    ProjectsList &list = *showChooser().LSTProjects;
    EXPECT_EQ(user.count(), before); // the chooser opens quietly
    EXPECT_EQ(names(*WNDSpyProjects::existing()), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Damaged")}));
    doubleClickRow(list, 1);
    EXPECT_EQ(openerCalls, 0);
    ASSERT_GT(user.count(), before);
    EXPECT_EQ(user.last().message, ProjectFileCheck::Headline());
    EXPECT_EQ(user.last().explanation, ProjectFileCheck::Explanation(ProjectFileCheck::Problem::Damaged, damaged));
    const QList<platform::Dialogs::Request> told = user.requests().mid(before);
    EXPECT_TRUE(std::all_of(told.begin(), told.end(),
                            [](const platform::Dialogs::Request &r) { return r.message == ProjectFileCheck::Headline(); }));

    ASSERT_TRUE(QFile::remove(damaged));
    ASSERT_TRUE(QFile::rename(kept, damaged));
    doubleClickRow(list, 1);
    ASSERT_EQ(spyWindows.size(), 1u);
    EXPECT_EQ(spyWindows[0].db, list.GetDB(1));
    EXPECT_EQ(spyWindows[0].db->DataBaseFile().NativePath(), damaged);
    EXPECT_EQ(list.GetProjectFile(0).NativePath(), good);
}

TEST_F(ChooserTest, NoNewRowWhenTheProjectCannotBeRegistered)
{
    WNDSpyProjects &window = showChooser();
    addNamed(window, QStringLiteral("Alpha"));
    ASSERT_TRUE(registry->SQLExecute(QStringLiteral(
        "CREATE TRIGGER refuse_rows BEFORE INSERT ON projects BEGIN SELECT RAISE(ABORT, 'refused'); END")));
    registry->CommitDB();
    clickAdd(window);
    EXPECT_EQ(names(window), QStringList{"Alpha"});
    EXPECT_EQ(window.LSTProjects->ActiveCell(), nullptr); // no other project's name is being edited
    EXPECT_EQ(user.last().message, QStringLiteral("Unable to create database"));
    EXPECT_FALSE(QFile::exists(projectPath(QStringLiteral("New Project 1"))));
}

} // namespace

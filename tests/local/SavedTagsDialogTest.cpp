// The saved-tags dialog, driven as a user drives it.
#include "LocalFixture.h"

#include <foundation/messagenames.h>
#include <local/ui/WNDUpdateFromSavedTags.h>
#include <ui/MegaListbox.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Stands in for the window that gets the dialog's messages. It keeps the names in the order they
// arrive and drops the values, so tests can check what was sent but not with which data.
struct Receiver final : messenger
{
    bool SendMessage(const QString &name, const QVariant &) override
    {
        names << name;
        return false;
    }
    QStringList names;
};

class SavedTagsDialog : public LocalFixture
{
protected:
    // The order matters: files, project and load first, then the database change, and ShowME last,
    // since the dialog lists what the database holds when it is shown. The titles stay "From the
    // file" until a test applies the saved ones.
    void SetUp() override
    {
        LocalFixture::SetUp();
        for (const char *name : {"a.html", "b.html", "c.html", "plain.html"})
            writeFile(QString::fromLatin1(name), page("From the file"));
        makeProject(siteFolder());
        ASSERT_TRUE(openAndLoad());
        db = project.Database();
        // Three pages changed outside after the user had stored titles; one without a saved title.
        ASSERT_TRUE(db->SQLExecute(QStringLiteral(
            "UPDATE ourWebsite SET old_title='Saved '||url, modifiedOutside=1 WHERE url<>'plain.html'")));
        // Committed before the dialog opens, so a rollback in a test takes back only later work.
        db->CommitDB();
        dialog.ShowME(*db, siteFolder(), &receiver);
        list = dialog.LSTWebpages();
    }
    // Aims 8 pixels into the column and at the middle of a row, with rows 22 pixels high: row 1 is
    // at header height + 22 + 11. It does not allow for scrolling, and a new row height must be
    // changed here too. Column 0 holds the check box, column 1 the file name.
    QPoint cell(int row, int column) const
    {
        return QPoint(list->ColumnLeft(column) + 8, list->HeaderHeight() + row * 22 + 11);
    }
    void click(QPoint at) { QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at); }
    QString counter() const { return dialog.lblPagesChecked()->text(); }

    DBAnalyze *db = nullptr;
    Receiver receiver;
    // Declared after receiver, so it is destroyed first and never outlives the object whose
    // address ShowME was given.
    WNDUpdateFromSavedTags dialog;
    MegaListbox *list = nullptr;
};

TEST_F(SavedTagsDialog, ListsTheChangedPagesAndCountsTheChecks)
{
    ASSERT_EQ(list->ListCount(), 3);
    EXPECT_EQ(list->Cell(0, 1), QStringLiteral("a.html"));
    EXPECT_EQ(counter(), QStringLiteral("3 of 3"));
    dialog.ChkSelectAll()->click();
    EXPECT_EQ(counter(), QStringLiteral("0 of 3"));
    click(cell(1, 0));
    EXPECT_TRUE(list->CellCheck(1, 0));
    EXPECT_EQ(counter(), QStringLiteral("1 of 3"));
    // The click and the double click on the text must together switch the box exactly once, taking
    // the count from 1 to 2.
    click(cell(2, 1));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(2, 1)); // a double click on the text toggles the box
    EXPECT_EQ(counter(), QStringLiteral("2 of 3"));
    dialog.ChkSelectAll()->click();
    EXPECT_EQ(counter(), QStringLiteral("3 of 3"));
}

// "Select all pages" shows whether all, some or none of the pages are checked; from some, a click checks all.
TEST_F(SavedTagsDialog, SelectAllShowsAPartialStateWhenSomePagesAreChecked)
{
    QCheckBox *all = dialog.ChkSelectAll();
    EXPECT_EQ(all->checkState(), Qt::Checked);
    click(cell(1, 0));
    EXPECT_EQ(counter(), QStringLiteral("2 of 3"));
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    all->click();
    EXPECT_EQ(counter(), QStringLiteral("3 of 3"));
    EXPECT_EQ(all->checkState(), Qt::Checked);
    all->click();
    EXPECT_EQ(counter(), QStringLiteral("0 of 3"));
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    click(cell(0, 0));
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    // Checking the last rows one by one must bring the box to Checked without a click on the box
    // itself.
    for (int row : {1, 2})
        click(cell(row, 0));
    EXPECT_EQ(counter(), QStringLiteral("3 of 3"));
    EXPECT_EQ(all->checkState(), Qt::Checked);
}

TEST_F(SavedTagsDialog, ApplyRestoresTheCheckedPagesAndAsksForTheWholeSite)
{
    click(cell(1, 0)); // b.html cleared
    platform::ScriptedDialogs dialogs;
    dialog.PushButton1()->click();
    EXPECT_EQ(receiver.names, QStringList{QString(MessageNames::kApplyToEntireSite)});
    // Sorting by url fixes the order of the expected list. The unchecked b.html and the never
    // listed plain.html keep their titles. The extra parentheses stop the macro from splitting the
    // list at its commas.
    EXPECT_EQ(committed("SELECT url||':'||title FROM ourWebsite ORDER BY url"),
              (QStringList{"a.html:Saved a.html", "b.html:From the file", "c.html:Saved c.html", "plain.html:From the file"}));
    EXPECT_EQ(dialogs.count(), 0);
}

TEST_F(SavedTagsDialog, AFailureOnThe2ndOf3PagesRollsEverythingBack)
{
    const qint64 b = pageId(QStringLiteral("b.html"));
    // The trigger refuses only b.html, after a.html has been updated. In SQLite, ABORT undoes just
    // the failing statement and leaves the transaction open, so a.html gets its old title back
    // only if the dialog rolls back itself.
    ASSERT_TRUE(db->SQLExecute(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE OF title ON ourWebsite WHEN NEW.urlid=%1 "
                                              "BEGIN SELECT RAISE(ABORT, 'refused'); END").arg(b)));
    // Creating a trigger is part of the transaction too; uncommitted, it would vanish with the
    // rollback.
    db->CommitDB();
    db->setInHibitMsgBox(true);
    platform::ScriptedDialogs dialogs;
    dialog.PushButton1()->click();
    ASSERT_EQ(dialogs.count(), 2);
    EXPECT_EQ(dialogs.requests()[0].message, QStringLiteral("Unable to update all web pages."));
    EXPECT_EQ(dialogs.requests()[1].message, QStringLiteral("Unable to update your tags."));
    EXPECT_TRUE(dialogs.requests()[1].explanation.startsWith(QLatin1String("Your tags could not be updated.\n\n")));
    EXPECT_TRUE(receiver.names.isEmpty());
    EXPECT_EQ(rows(QStringLiteral("SELECT title FROM ourWebsite ORDER BY url")),
              (QStringList{"From the file", "From the file", "From the file", "From the file"}));
    EXPECT_EQ(counter(), QStringLiteral("3 of 3")); // the dialog stays as it was
}

TEST_F(SavedTagsDialog, CancelAcceptsTheOutsideChangesOfEveryPage)
{
    dialog.PushButton2()->click();
    // SetUp marked three pages, and cancelling must clear the mark on all of them.
    EXPECT_EQ(committed("SELECT count(*) FROM ourWebsite WHERE modifiedOutside=1"), QStringList{"0"});
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SavedTagsDialog, TwoProjectWindowsKeepTheirOwnDialog)
{
    platform::ScriptedDialogs dialogs;
    // Declared before the database and the second dialog, so the folder is removed only after both
    // are destroyed.
    QTemporaryDir dir;
    DBAnalyze empty;
    empty.NewDB(QStringLiteral("other.orvp"), platform::FolderItem(dir.path()));
    empty.SetWebsiteFolder(platform::FolderItem(dir.path()));
    WNDUpdateFromSavedTags second;
    second.ShowME(empty, platform::FolderItem(dir.path()), &receiver);
    // The streamed text is evaluated only when the check fails, so last() is not called while
    // there are no requests.
    EXPECT_EQ(dialogs.count(), 0) << dialogs.last().message.toStdString();
    EXPECT_EQ(second.LSTWebpages()->ListCount(), 0);
    // The first dialog must keep its rows and count after the second was filled from an empty
    // database; a list shared between them would now show 0.
    EXPECT_EQ(list->ListCount(), 3);
    EXPECT_EQ(counter(), QStringLiteral("3 of 3"));
}

} // namespace

/*
 * Checks a list's contents and selection through direct calls, with a few clicks and menu commands
 * where the user's path matters. Most tests fill column 0 through make, change the list, then
 * compare whole columns or the log of raised events. The selection tests also show which switches
 * silence which events and when LastRow moves on. At the end come row heights, the double click
 * call and the small records that cells carry.
 */
#include "ListFixture.h"

#include <platform/ui/MenuItem.h>

namespace {

using Model = ListFixture;

TEST_F(Model, LookUpsIgnoreCaseAndStartWhereTold)
{
    make(2, {QStringLiteral("ABC"), QStringLiteral("xyz"), QStringLiteral("abc")});
    list->setCellTag(2, 1, 42);
    struct Case
    {
        int found;
        int expected;
    } const cases[] = {
        {list->IndexOf(QStringLiteral("abc"), 0, 0), 0},   {list->IndexOf(QStringLiteral("abc"), 0, -5), 0},
        {list->IndexOf(QStringLiteral("abc"), 0, 1), 2},   {list->IndexOf(QStringLiteral("abc"), 0, 3), -1},
        {list->IndexOfInstr(QStringLiteral("bc"), 0, 0), 0}, {list->IndexOfInstr(QStringLiteral("Y"), 0, -1), 1},
        {list->getRowByText(QStringLiteral("XYZ"), 0), 1}, {list->getRowByText(QStringLiteral("none"), 0), -1},
        {list->getRowByTag(QStringLiteral("42"), 1), 2},   {list->getRowByTag(QStringLiteral("7"), 1), -1},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].found, cases[i].expected) << "case " << i;
    MegaListbox empty;
    EXPECT_EQ(empty.IndexOf(QStringLiteral("a"), 0, 0), -1);
    EXPECT_EQ(empty.getRowByTag(QStringLiteral("a"), 0), -1);
}

TEST_F(Model, AddRowAndAddArray)
{
    make(3);
    // With true, a text already present is left out, and case is ignored: "A" is dropped after
    // "a". That leaves two rows, so the next AddRow fills row 2.
    list->AddArray({QStringLiteral("a"), QStringLiteral("A"), QStringLiteral("b")}, true);
    EXPECT_EQ(list->GetColumnAsArray(0), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    list->AddRow(QStringLiteral("one"), QStringLiteral("two"));
    EXPECT_EQ(list->Cell(2, 1), QStringLiteral("two"));
    EXPECT_EQ(list->Cell(2, 2), QString());
    list->AddRow(QStringLiteral("x"), QStringLiteral("y"), {QStringLiteral("z")});
    EXPECT_EQ(list->Cell(3, 2), QStringLiteral("z"));
}

TEST_F(Model, RemovingRowsMovesTheSelection)
{
    struct Case
    {
        // Removing the last row, 4, moves the selection up to 3. Otherwise the index stays and now
        // means the row that moved up: after row 1 goes, index 1 is "r2". The change is reported
        // even then, as a different row is selected.
        int selected;
        int expectedSelection;
    } const cases[] = {{4, 3}, {1, 1}, {0, 0}};
    for (const Case &c : cases) {
        list->DeleteAllRows();
        make(1, {QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r4")});
        list->setListIndex(c.selected);
        int changes = 0;
        list->onSelectionChanged = [&](int) { ++changes; };
        list->RemoveSingleRow(c.selected);
        EXPECT_EQ(list->ListCount(), 4);
        EXPECT_EQ(list->ListIndex(), c.expectedSelection) << c.selected;
        EXPECT_GE(changes, 1) << c.selected;
        // The handler refers to changes, which ends with this pass of the loop.
        list->onSelectionChanged = nullptr;
    }
    list->DeleteAllRows();
    list->setSelectionType(1);
    make(1, {QStringLiteral("r0"), QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r4")});
    list->setSelected(1, true);
    list->setSelected(3, true);
    QStringList texts{QStringLiteral("kept")};
    list->GetSelectedRows(0, texts);
    // Selected rows are read from the bottom up and appended, so "r3" comes before "r1" and the
    // caller's own entry stays in front.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("kept"), QStringLiteral("r3"), QStringLiteral("r1")}));
    list->RemoveSelectedRows();
    EXPECT_EQ(list->GetColumnAsArray(0), (QStringList{QStringLiteral("r0"), QStringLiteral("r2"), QStringLiteral("r4")}));
}

TEST_F(Model, SelectionChainAndItsSwitches)
{
    make(1, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->onLastSelectedRow = [&](int row) {
        events << QStringLiteral("last %1").arg(row);
        return false;
    };
    list->onSelectionChanged = [&](int row) { events << QStringLiteral("selection %1").arg(row); };
    list->onChange = [&] { events << QStringLiteral("change"); };
    click(cell(1, 0));
    // One click raises the three events in this order. The first carries the row selected before,
    // -1 for none.
    EXPECT_EQ(events, (QStringList{QStringLiteral("last -1"), QStringLiteral("selection 1"), QStringLiteral("change")}));
    events.clear();
    list->NoChange = true;
    list->setListIndex(2);
    EXPECT_TRUE(events.isEmpty());
    list->NoChange = false;
    list->DontFireChange = true;
    list->setListIndex(0);
    // NoChange silences all three events and also leaves LastRow alone, so the previous row is 1
    // and not 2. DontFireChange holds back only the last event.
    EXPECT_EQ(events, (QStringList{QStringLiteral("last 1"), QStringLiteral("selection 0")}));
    list->DontFireChange = false;
    events.clear();
    // A veto leaves LastRow: the next change still compares with row 0.
    list->onLastSelectedRow = [&](int row) {
        events << QStringLiteral("last %1").arg(row);
        // ListIndex already holds the new row when this runs. True stops the two later events, but
        // the selection itself stays on row 1.
        return row == 0 && list->ListIndex() == 1;
    };
    list->setListIndex(1);
    EXPECT_EQ(events, QStringList{QStringLiteral("last 0")});
    EXPECT_EQ(list->LastRow, 0);
    list->setListIndex(2);
    EXPECT_EQ(events.last(), QStringLiteral("change"));
    EXPECT_EQ(list->LastRow, 2);
}

TEST_F(Model, SelectAllThroughTheMenuBar)
{
    make(1, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    window.activateWindow();
    list->setFocus();
    // The menu commands are meant for the focused list in the active window, so the test can't go
    // on until the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    platform::MenuBar &bar = platform::MenuBar::instance();
    int menus = 0;
    list->onEnableMenuItems = [&] { ++menus; };
    bar.enableItems();
    EXPECT_FALSE(bar.item(QStringLiteral("EditSelectAll"))->Enabled());
    EXPECT_FALSE(bar.runCommand(QStringLiteral("EditSelectAll"))); // single selection: on to the window
    list->setSelectionType(1);
    bar.enableItems();
    EXPECT_TRUE(bar.item(QStringLiteral("EditSelectAll"))->Enabled());
    EXPECT_EQ(menus, 2);
    list->onChange = [&] { events << QStringLiteral("change"); };
    list->onSelectionChanged = [&](int) { events << QStringLiteral("selection"); };
    EXPECT_TRUE(bar.runCommand(QStringLiteral("EditSelectAll")));
    EXPECT_EQ(list->SelCount(), 3);
    // Selecting all rows raises one change for the whole command and no selection event.
    EXPECT_EQ(events, QStringList{QStringLiteral("change")});
}

TEST_F(Model, CheckColumns)
{
    make(3, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->setColumnType(0, platform::Listbox::TypeCheckbox);
    list->setColumnType(2, platform::Listbox::TypeCheckbox);
    for (int r = 0; r < 3; ++r)
        list->setCell(r, 2, QStringLiteral("t%1").arg(r));
    EXPECT_FALSE(list->HasACheckedRow(0));
    list->setCellCheck(0, 0, true);
    list->setCellCheck(2, 0, true);
    list->setCellCheck(1, 2, true);
    // The argument names the column the texts come from, not the one with the checks. Rows 0 and 2
    // are checked in column 0; the check in row 1 of column 2 does not count.
    EXPECT_EQ(list->GetCheckedRowsAsText(2), (QStringList{QStringLiteral("t0"), QStringLiteral("t2")}));
    EXPECT_EQ(list->GetNumberOfCheckedRows(0), 2);
    list->SelectAll(2, true);
    EXPECT_EQ(list->GetNumberOfCheckedRows(2), 3);
    list->DeselectAllCheckedItems(0);
    EXPECT_FALSE(list->HasACheckedRow(0));
    // A click on the box checks it, as the user sees.
    click(cell(1, 0, 8));
    EXPECT_TRUE(list->CellCheck(1, 0));
}

TEST_F(Model, ColumnReadsAndDictionary)
{
    make(2, {QStringLiteral("k"), QStringLiteral("other"), QStringLiteral("K")});
    list->setCell(0, 1, QStringLiteral("first"));
    list->setCell(2, 1, QStringLiteral("later"));
    list->setCellTag(1, 1, 7);
    const platform::Dictionary dictionary = list->GetColumnsAsDictionary(0, 1);
    EXPECT_EQ(dictionary.Count(), 2); // keys ignore case: "k" and "K" are one key, the later row's value wins
    EXPECT_EQ(dictionary.Value(QStringLiteral("k")).toString(), QStringLiteral("later"));
    // Row 1 has only a tag in column 1, so its key is present with an empty text.
    EXPECT_EQ(dictionary.Value(QStringLiteral("other")).toString(), QString());
    EXPECT_EQ(list->GetColumnTagsAsArray(1).at(1).toInt(), 7);
    EXPECT_EQ(list->GetRowHeight(), 20);
    // With -1 as the default height, GetRowHeight falls back to the height the list reports for
    // its rows.
    list->setDefaultRowHeight(-1);
    EXPECT_EQ(list->GetRowHeight(), list->RowHeight());
    int doubles = 0;
    list->onDoubleClickRow = [&](int) { ++doubles; };
    // Without a selected row the call does nothing; with row 1 selected it raises the event once.
    list->CallDoubleClick();
    EXPECT_EQ(doubles, 0);
    list->setListIndex(1);
    list->CallDoubleClick();
    EXPECT_EQ(doubles, 1);
}

TEST(ListCellRecords, OptionsKeepTheCallersArray)
{
    EXPECT_TRUE(MegaListOptions().Options->isEmpty());
    auto robots = std::make_shared<QStringList>(QStringList{QStringLiteral("*")});
    MegaListOptions options(robots);
    // The options share the caller's list through the pointer, so an entry appended later shows up
    // in them: 1 + 1 = 2. Options made without a list have an empty one, not a null pointer.
    robots->append(QStringLiteral("Googlebot"));
    EXPECT_EQ(options.Options->size(), 2);
    cListButton button;
    EXPECT_TRUE(button.Caption.isEmpty());
    EXPECT_FALSE(button.Tag.isValid());
    EXPECT_FALSE(button.Beveled);
}

} // namespace

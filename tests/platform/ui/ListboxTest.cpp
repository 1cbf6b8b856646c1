/*
 * Drives a shown Listbox with synthetic mouse, wheel and key events and checks the cells,
 * selection, scrolling and painted pixels that result. The tests share ListFixture, whose fill()
 * fixes the geometry that cellPoint() and the literal coordinates rely on: a heading 21 high, rows
 * of 20 and columns of 150 and 100. A change to one of these numbers has to be made in all those
 * places. The owner's hooks are plain function members; where one returns bool, true takes the
 * built-in action away from the list.
 */
#include <platform/RuntimeException.h>
#include <platform/ui/Listbox.h>

#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

using namespace platform;

namespace {

// A shown list of `rows` rows ("row 0" ...) in two columns, 20-point rows under a heading.
struct ListFixture : ::testing::Test
{
    Listbox list;
    // Gets the ListIndex at the time of each onChange call.
    QStringList changes;

    // Adds to what the list already holds and clears nothing: the folder test puts its rows in
    // first and calls fill(0) just to set up and show the list. The onChange hook is set after the
    // rows, so filling leaves no entries in changes.
    void fill(int rows)
    {
        list.setColumnCount(2);
        list.setHasHeading(true);
        list.setHeading(0, QStringLiteral("Name"));
        list.setHeading(1, QStringLiteral("Size"));
        list.setDefaultRowHeight(20);
        list.setColumnWidths(QStringLiteral("150,100"));
        for (int r = 0; r < rows; ++r)
            list.AddRow({QStringLiteral("row %1").arg(r), QString::number(100 - r)});
        // Room for the heading and ten rows inside the frame, so a test that needs scrolling must
        // fill in more than ten.
        list.resize(300, 21 + 20 * 10 + 2 * list.frameWidth());
        list.onChange = [this] { changes << QString::number(list.ListIndex()); };
        list.show();
    }
    QPoint cellPoint(int row, int column) const
    {
        // The middle of the row's height, allowing for scrolling: row 4, column 1 of an unscrolled
        // list gives (170, 111). A row scrolled out of view gives a point outside the visible
        // rows.
        return QPoint(column == 0 ? 20 : 170, 21 + (row - list.ScrollPosition()) * 20 + 10);
    }
    void click(int row, int column, Qt::KeyboardModifiers modifiers = {})
    {
        QTest::mouseClick(list.viewport(), Qt::LeftButton, modifiers, cellPoint(row, column));
    }
};

TEST_F(ListFixture, RowsOrColumnsOutsideThrow)
{
    fill(3);
    // With three rows and two columns the valid indexes are 0 to 2 and 0 to 1. The lambdas differ
    // in type, so std::function lets them share one array.
    const std::function<void()> calls[] = {
        [&] { list.Cell(3, 0); },          [&] { list.Cell(0, 2); },       [&] { list.setCell(-1, 0, {}); },
        [&] { list.CellTag(0, -2); },      [&] { list.RemoveRow(3); },     [&] { list.setListIndex(3); },
        [&] { list.Selected(5); },         [&] { list.Heading(2); },       [&] { list.InsertRow(4, {}); },
        [&] { list.setCellCheck(9, 0, true); }};
    for (const auto &call : calls)
        EXPECT_THROW(call(), OutOfBoundsException);
    EXPECT_NO_THROW(list.InvalidateCell(-1, 7));
    // In Cell, -1 stands for all rows or all columns, with tabs between cells and line feeds
    // between rows. That is why the CellTag call above uses -2 as its bad column.
    EXPECT_EQ(list.Cell(-1, -1), QStringLiteral("row 0\t100\nrow 1\t99\nrow 2\t98"));
}

TEST_F(ListFixture, ADraggedRowMovesWithItsCellsUnlessTheOwnerRefuses)
{
    fill(5);
    // A tag on the other column shows that the whole row travels, not just the text that was
    // dragged.
    list.setCellTag(1, 1, 41);
    list.setEnableDragReorder(true);
    std::vector<int> asked;
    // Returning true refuses the move; the first argument is the row dropped on.
    list.onDragReorderRows = [&asked](int to, int) {
        asked.push_back(to);
        return to == 0; // nothing may go first
    };
    auto drag = [this](int from, int to) {
        QTest::mousePress(list.viewport(), Qt::LeftButton, {}, cellPoint(from, 0));
        // Rows are 20 high, so this goes half the way: from row 1 to 3 it is 20 points down. The
        // drag is then under way before the pointer reaches its target.
        QTest::mouseMove(list.viewport(), cellPoint(from, 0) + QPoint(0, (to - from) * 10));
        QTest::mouseMove(list.viewport(), cellPoint(to, 0));
        QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, cellPoint(to, 0));
    };
    drag(1, 3);
    EXPECT_EQ(list.Cell(3, 0), QStringLiteral("row 1"));
    EXPECT_EQ(list.CellTag(3, 1).toInt(), 41);
    // Taking row 1 out moves the rows up to its new place by one.
    EXPECT_EQ(list.Cell(1, 0), QStringLiteral("row 2"));
    EXPECT_TRUE(list.Selected(3));
    drag(2, 0);
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("row 0"));
    // The owner is asked once for each drop, the refused one included.
    EXPECT_EQ(asked, (std::vector<int>{3, 0}));
    // A press without a move selects and moves nothing.
    click(4, 0);
    EXPECT_EQ(list.Cell(4, 0), QStringLiteral("row 4"));
    EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ListFixture, ClicksAndKeysSelectAsInAnyList)
{
    fill(30);
    list.setSelectionType(1);
    click(2, 0);
    EXPECT_EQ(list.ListIndex(), 2);
    // Shift extends from the row clicked before: rows 2, 3 and 4. The Control click then takes row
    // 3 out and leaves the other two.
    click(4, 1, Qt::ShiftModifier);
    EXPECT_EQ(list.SelCount(), 3);
    click(3, 0, Qt::ControlModifier);
    EXPECT_FALSE(list.Selected(3));
    EXPECT_EQ(list.SelCount(), 2);
    // An arrow key without Shift drops the multiple selection for a single row.
    QTest::keyClick(&list, Qt::Key_Down);
    EXPECT_EQ(list.SelCount(), 1);
    QTest::keyClick(&list, Qt::Key_End);
    EXPECT_EQ(list.ListIndex(), 29);
    EXPECT_GT(list.ScrollPosition(), 0); // the selection is brought into view
    QTest::keyClick(&list, Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(list.SelCount(), 2);
    EXPECT_FALSE(changes.isEmpty());
}

TEST_F(ListFixture, HeadingClickSortsAndASecondClickReverses)
{
    fill(3);
    // Added last but first in ascending order, so the row must move if the click sorts.
    list.AddRow({QStringLiteral("Apple"), QStringLiteral("1")});
    QStringList sorts;
    list.onSortColumn = [&](int column) {
        sorts << QString::number(column);
        return false;
    };
    // A height of 10 lies within the heading, and x = 20 is over column 0.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("Apple"));
    EXPECT_EQ(list.SortedColumn(), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("row 2"));
    EXPECT_EQ(sorts, (QStringList{QStringLiteral("0"), QStringLiteral("0")}));
    list.onSortColumn = [](int) { return true; }; // handled: no sort
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(170, 10));
    // The click was on column 1, so a column still at 0 shows that the list left the sort to the
    // owner.
    EXPECT_EQ(list.SortedColumn(), 0);
}

TEST_F(ListFixture, WheelScrollsWholeRows)
{
    fill(50);
    // An angle delta of -120 is one notch towards the user, which has to move the list by three
    // rows.
    QWheelEvent down(QPointF(50, 50), list.viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                     Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list.viewport(), &down);
    EXPECT_EQ(list.ScrollPosition(), 3);
    // A point just below the heading is in the first visible row, which is row 3 after the scroll.
    EXPECT_EQ(list.RowFromXY(20, 21 + 5), 3);
    list.onMouseWheel = [](int, int, int, int) { return true; };
    QApplication::sendEvent(list.viewport(), &down);
    EXPECT_EQ(list.ScrollPosition(), 3);
}

TEST_F(ListFixture, TrueBackgroundPaintSuppressesTheSelectionHighlight)
{
    fill(3);
    list.setListIndex(1);
    // 60 points further right is x = 230: still inside column 1 but clear of its short text, so
    // the pixel shows pure background.
    const QPoint inRow1 = cellPoint(1, 1) + QPoint(60, 0);
    const QColor highlight = list.viewport()->grab().toImage().pixelColor(inRow1);
    EXPECT_NE(highlight, list.palette().color(QPalette::Base));
    list.onCellBackgroundPaint = [](Graphics &g, int row, int) {
        if (row != 1)
            return false;
        // The hook draws in the cell's own coordinates, with (0, 0) at the cell's corner.
        g.setForeColor(QColor(0x12, 0x34, 0x56));
        g.FillRect(0, 0, g.Width(), g.Height());
        return true;
    };
    // grab() paints the list anew, so the hook takes effect without a call to InvalidateCell.
    EXPECT_EQ(list.viewport()->grab().toImage().pixelColor(inRow1), QColor(0x12, 0x34, 0x56));
}

TEST_F(ListFixture, FoldersExpandTheirChildrenBeneathThem)
{
    list.setHierarchical(true);
    list.AddFolder({QStringLiteral("site")});
    list.AddRow({QStringLiteral("after")});
    // Rows added while this hook runs go beneath the folder being expanded, not to the end of the
    // list: "after" moves from row 1 to row 3.
    list.onExpandRow = [&](int) {
        list.AddRow({QStringLiteral("index.html")});
        list.AddRow({QStringLiteral("about.html")});
    };
    fill(0);
    list.setExpanded(0, true);
    EXPECT_EQ(list.ListCount(), 4);
    EXPECT_EQ(list.Cell(2, 0), QStringLiteral("about.html"));
    EXPECT_EQ(list.RowDepth(2), 1);
    EXPECT_EQ(list.Cell(3, 0), QStringLiteral("after"));
    // Collapsing removes the child rows, and the count falls from 4 to 2.
    list.setExpanded(0, false);
    EXPECT_EQ(list.ListCount(), 2);
}

TEST_F(ListFixture, EditedCellIsStoredAndReported)
{
    fill(3);
    QStringList actions;
    list.onCellAction = [&](int row, int column) { actions << QStringLiteral("%1,%2").arg(row).arg(column); };
    list.EditCell(1, 1);
    ASSERT_NE(list.ActiveCell(), nullptr);
    // The cell holds "99"; with it selected, the typed text replaces it instead of joining it.
    list.ActiveCell()->selectAll();
    QTest::keyClicks(list.ActiveCell(), QStringLiteral("42"));
    QTest::keyClick(list.ActiveCell(), Qt::Key_Return);
    EXPECT_EQ(list.Cell(1, 1), QStringLiteral("42"));
    EXPECT_EQ(actions, QStringList{QStringLiteral("1,1")});
    EXPECT_EQ(list.ActiveCell(), nullptr);
}

} // namespace

// Addresses that differ only at their end stay apart in a column cut in the middle; the default cuts the end.
TEST_F(ListFixture, AColumnCutInTheMiddleKeepsTheEndsOfLongTexts)
{
    fill(0);
    list.AddRow({QStringLiteral("http://www.docs.example.org/sitemap-reference.xml"), {}});
    list.AddRow({QStringLiteral("http://www.docs.example.org/sitemap-references.xml"), {}});
    // Maps the first column of a row to dark or light pixels, so two rows compare equal only if
    // they look the same. It assumes an unscrolled list.
    auto ink = [&](int row) {
        const QImage shot = list.viewport()->grab().toImage();
        QList<bool> dark;
        for (int y = 21 + row * 20; y < 21 + row * 20 + 20; ++y)
            for (int x = 0; x < 150; ++x)
                dark << (shot.pixelColor(x, y).lightness() < 110);
        return dark;
    };
    EXPECT_EQ(ink(0), ink(1));
    list.setColumnElide(0, Qt::ElideMiddle);
    EXPECT_NE(ink(0), ink(1));
}

// Columns that share the room fill the room the rows leave: when enough rows bring the vertical bar,
// they narrow with it and no horizontal bar comes for the bar's own width.
TEST_F(ListFixture, TheVerticalBarNarrowsSharedColumnsInsteadOfAddingAHorizontalOne)
{
    fill(3);
    // The first column takes 40% of the width and the second, left blank, takes the rest.
    list.setColumnWidths(QStringLiteral("40%,"));
    list.setScrollBarVertical(true);
    list.setScrollBarHorizontal(true);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    for (int r = 3; r < 40; ++r)
        list.AddRow({QStringLiteral("row %1").arg(r), QString::number(100 - r)});
    // The second pass handles what the first one posts, as the bar's arrival changes the layout.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_TRUE(list.verticalScrollBar()->isVisible());
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
    EXPECT_EQ(list.ColumnWidthActual(0) + list.ColumnWidthActual(1), list.viewport()->width());
    // A column wider than the room does bring it.
    list.setColumnWidths(QStringLiteral("400,100"));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(list.horizontalScrollBar()->isVisible());
    // Fixed widths do not shrink: 400 + 100 is 500, and the bar's range is the part that does not
    // fit.
    EXPECT_EQ(list.horizontalScrollBar()->maximum(), 500 - list.viewport()->width());
}

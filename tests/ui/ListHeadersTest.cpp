/*
 * Drives a heading bar with synthetic mouse events and checks what reaches the list bound to it:
 * column widths, sorting and the drag callbacks. The fixture binds the list as the bar opens and
 * logs the callbacks as text in events. A gesture runs hover, press, moves with the button held,
 * release; the hover comes first because it settles whether the pointer is on a column edge.
 */
#include "ListFixture.h"

#include <ui/cListHeaders.h>

#include <QApplication>

namespace {

// A bar 18 points high over a list of three 100-point columns.
struct Headers : ListFixture
{
    cListHeaders *bar = nullptr;
    void SetUp() override
    {
        ListFixture::SetUp();
        bar = new cListHeaders(&window);
        bar->setGeometry(0, 0, 420, 18);
        list->setGeometry(0, 18, 420, 282);
        // Must come before the bar opens: onOpen calls SetList, which takes the setting over only
        // when it binds.
        list->setColumnsResizable(true);
        bar->onOpen = [this] { bar->SetList(list); };
        make(3, {QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}, false);
        bar->AllowSort = true;
        bar->AllowColumnReorder = true;
        bar->show();
        ASSERT_EQ(bar->List(), list);
        bar->onColumnStartDrag = [this](int column) { events << QStringLiteral("start %1").arg(column); };
        bar->onColumnDragging = [this](int x, int newLeft, int column, int startLeft) {
            events << QStringLiteral("drag %1 %2 %3 %4").arg(x).arg(newLeft).arg(column).arg(startLeft);
        };
        bar->onColumnEndDrag = [this](int column) { events << QStringLiteral("end %1").arg(column); };
    }
    void hover(int x) { QTest::mouseMove(bar, QPoint(x, 9)); }
    void drag(int x)
    {
        // Built by hand so that the move carries the left button as held; sendEvent delivers it
        // before returning, so callers can check the result at once.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 9), bar->mapToGlobal(QPointF(x, 9)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(bar, &move);
    }
};

// The edge between columns 0 and 1 is at x = 100, so 97 to 103 picks column 0, the one on its
// left, while 96 and 104 give -1.
TEST_F(Headers, ResizeZoneReachesThreePointsEachSide)
{
    struct Case
    {
        int x;
        bool splitter;
    } const cases[] = {{97, true}, {103, true}, {100, true}, {96, false}, {104, false}, {50, false}};
    for (const Case &c : cases) {
        hover(c.x);
        EXPECT_EQ(bar->MouseCursor() == Qt::SplitHCursor, c.splitter) << c.x;
        EXPECT_EQ(bar->ColumnToResize, c.splitter ? 0 : -1) << c.x;
    }
    hover(102);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(102, 9));
    drag(102);
    EXPECT_EQ(list->ColumnWidthActual(0), 102); // the edge sits under the pointer at once
    list->setMinWidthActual(0, 40);
    // The pointer asks for a width of 10; the minimum of 40 wins.
    drag(10);
    EXPECT_EQ(list->ColumnWidthActual(0), 40);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(10, 9));
    EXPECT_EQ(list->SortedColumn(), -1); // a resize never sorts
}

// Column 1 begins at 100 and is pressed 50 points in, so the new left is the pointer less 50: a
// move of 5 gives x = 155 and left 105. The start left is reported as 99, one less than the edge.
// The thresholds are uneven: 5 starts a drag to the right, but -6 does not and -7 does.
TEST_F(Headers, HeadingDragStartsPastItsThresholds)
{
    struct Case
    {
        int move;
        bool starts;
    } const cases[] = {{5, true}, {4, false}, {-5, false}, {-6, false}, {-7, true}};
    for (const Case &c : cases) {
        events.clear();
        hover(150);
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(150, 9));
        drag(150 + c.move);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(150 + c.move, 9));
        if (c.starts)
            EXPECT_EQ(events, (QStringList{QStringLiteral("start 1"),
                                           QStringLiteral("drag %1 %2 1 99").arg(150 + c.move).arg(150 + c.move - 50),
                                           QStringLiteral("end 1")}))
                << c.move;
        else
            EXPECT_TRUE(events.isEmpty()) << c.move;
    }
}

TEST_F(Headers, ClicksSortAndASecondClickReverses)
{
    bar->AllowColumnReorder = false;
    auto clickHeading = [&](int x) {
        hover(x);
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(x, 9));
        drag(x);
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(x, 9));
    };
    // From b, c, a the first click sorts upwards and the second turns the direction to -1; another
    // heading starts again at 1.
    clickHeading(50);
    EXPECT_EQ(list->SortedColumn(), 0);
    EXPECT_EQ(list->GetColumnAsArray(0), (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    clickHeading(50);
    EXPECT_EQ(list->ColumnSortDirection(0), -1);
    EXPECT_EQ(list->GetColumnAsArray(0), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    clickHeading(150);
    EXPECT_EQ(list->SortedColumn(), 1);
    EXPECT_EQ(list->ColumnSortDirection(1), 1);
    // A click with no move between press and release sorts too, with reordering allowed or not.
    for (const bool reorder : {false, true}) {
        bar->AllowColumnReorder = reorder;
        // Column 1 is sorted on entry and the clicks alternate, so a click that did nothing would
        // fail the check after it.
        hover(50);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(50, 9));
        EXPECT_EQ(list->SortedColumn(), 0) << reorder;
        hover(150);
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(150, 9));
        EXPECT_EQ(list->SortedColumn(), 1) << reorder;
    }
    bar->AllowColumnReorder = false;
    // Released outside the bar: no sort.
    hover(50);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(50, 9));
    // y = 60 lies below the 18-point bar; a sort from this press would change the sorted column
    // from 1 to 0.
    QMouseEvent away(QEvent::MouseMove, QPointF(50, 60), bar->mapToGlobal(QPointF(50, 60)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &away);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(50, 60));
    EXPECT_EQ(list->SortedColumn(), 1);
}

TEST_F(Headers, WithoutResizableColumnsAtBindingNothingHappens)
{
    list->setColumnsResizable(false);
    bar->SetList(list);
    list->setColumnsResizable(true); // not followed until SetList again
    hover(100);
    QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(50, 9));
    drag(50);
    QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(50, 9));
    EXPECT_EQ(list->SortedColumn(), -1);
    EXPECT_EQ(bar->MouseCursor(), Qt::ArrowCursor);
}

} // namespace

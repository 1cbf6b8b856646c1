/*
 * Sends clicks, keys, wheel turns and drags to a list and checks the handlers it calls and the
 * selection, scroll position or editor it ends with. Tests that depend on time use driven ticks or
 * fire the timer themselves, so none has to wait. Handlers append to a text log, which makes their
 * order part of what is checked. Several tests put in a replacement for a shared source or handler
 * and must set it back to empty before they end. The last test covers the system version and
 * scaling helpers.
 */
#include "ListFixture.h"

#include <ui/SystemInfo.h>

#include <platform/Desktop.h>

#include <platform/Ticks.h>

#include <platform/RuntimeException.h>

#include <QApplication>
#include <QStyleHints>
#include <QMimeData>

namespace {

using Input = ListFixture;

// A second click counts as double up to and including the interval, measured from the first click
// and only in the same cell. The click at interval + 1 is therefore single, although the one
// before it was a single tick earlier, and the click in column 1 is single although no time has
// passed.
TEST_F(Input, DoubleClicksCountDrivenTicks)
{
    platform::DrivenTicks ticks;
    make(2, {QStringLiteral("a"), QStringLiteral("b")});
    list->UseDoubleClick = true;
    list->onCellClick = [&](int row, int column, int, int) {
        events << QStringLiteral("click %1,%2").arg(row).arg(column);
        return false;
    };
    list->onCellDoubleClick = [&](int row, int column) {
        events << QStringLiteral("double %1,%2").arg(row).arg(column);
        return true;
    };
    // Turns milliseconds into ticks of a sixtieth of a second, rounding down: 500 ms makes 30
    // ticks.
    const int interval = QApplication::styleHints()->mouseDoubleClickInterval() * 60 / 1000;
    click(cell(0, 0));
    ticks.advance(interval);
    click(cell(0, 0));
    ticks.advance(1);
    click(cell(0, 0)); // one tick past the first click's interval: a single click again
    click(cell(0, 1));
    EXPECT_EQ(events, (QStringList{QStringLiteral("click 0,0"), QStringLiteral("double 0,0"), QStringLiteral("click 0,0"),
                                   QStringLiteral("click 0,1")}));
    events.clear();
    list->UseDoubleClick = false;
    click(cell(1, 1));
    click(cell(1, 1));
    EXPECT_EQ(events, (QStringList{QStringLiteral("click 1,1"), QStringLiteral("click 1,1")}));
}

TEST_F(Input, DoubleClickRaisesThirdClicksWithinTheFirstInterval)
{
    platform::DrivenTicks ticks;
    make(1, {QStringLiteral("a")});
    list->UseDoubleClick = true;
    list->onCellDoubleClick = [&](int, int) {
        events << QStringLiteral("double");
        return false;
    };
    list->onCellClick = [&](int, int, int, int) {
        events << QStringLiteral("click");
        return false;
    };
    list->onDoubleClickRow = [&](int row) { events << QStringLiteral("row %1").arg(row); };
    click(cell(0, 0));
    ticks.advance(2);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, cell(0, 0));
    ticks.advance(2);
    // Four ticks after the first click is still inside its interval, so this raises another cell
    // double click and no plain click. The row double click is not repeated.
    click(cell(0, 0));
    EXPECT_EQ(events, (QStringList{QStringLiteral("click"), QStringLiteral("double"), QStringLiteral("row 0"),
                                   QStringLiteral("double")}));
}

// First means first in alphabetical order, not in the list: B picks "Bread" in row 2 ahead of
// "brick" in row 1. Keys 10 ticks apart build one start, so "brz" matches nothing and leaves the
// selection alone. After 30 ticks A begins a new start and finds "Apple". Ctrl+B selects nothing
// itself, yet R five ticks later lands on "Bread", though no text begins with R alone.
TEST_F(Input, TypeSelectFindsTheFirstTextFromTheTypedStart)
{
    platform::DrivenTicks ticks;
    make(1, {QStringLiteral("Apple"), QStringLiteral("brick"), QStringLiteral("Bread")});
    list->EnableTypeSelection = true;
    struct Step
    {
        int wait;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int selected;
    } const steps[] = {{0, Qt::Key_B, {}, 2},  {10, Qt::Key_R, {}, 2}, {10, Qt::Key_Z, {}, 2},
                       {30, Qt::Key_A, {}, 0}, {40, Qt::Key_B, Qt::ControlModifier, 0}, {5, Qt::Key_R, {}, 2}};
    for (const Step &s : steps) {
        ticks.advance(s.wait);
        QTest::keyClick(list, s.key, s.modifiers);
        EXPECT_EQ(list->ListIndex(), s.selected) << char(s.key);
    }
}

TEST_F(Input, TabMovesEditingBetweenEditableCells)
{
    make(3, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    list->EnableTabColumns = true;
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Tab);
    EXPECT_EQ(list->ActiveCell(), nullptr); // no editable cell: the selection goes
    list->setColumnType(0, platform::Listbox::TypeEditable);
    list->setColumnType(2, platform::Listbox::TypeEditable);
    QTest::keyClick(list, Qt::Key_Tab);
    ASSERT_NE(list->ActiveCell(), nullptr);
    // Column 0 holds "a" in this row, so the empty text tells column 2 from column 0.
    EXPECT_EQ(list->ActiveCell()->text(), QString()); // row 0, column 2
    EXPECT_EQ(list->ActiveCell()->geometry().left(), 200);
    list->EditCell(2, 0);
    // Going back from row 2, column 0 skips column 1, which is not editable, and wraps to the last
    // editable cell of row 1: left 200, and 20 points below the headings.
    QTest::keyClick(list->ActiveCell(), Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_NE(list->ActiveCell(), nullptr);
    EXPECT_EQ(list->ActiveCell()->geometry().left(), 200);
    EXPECT_EQ(list->ActiveCell()->geometry().top(), list->HeaderHeight() + 20);
    QTest::keyClicks(list->ActiveCell(), QStringLiteral("typed"));
    // Leaving the editor with Tab stores the typed text in its cell, then editing wraps forward to
    // row 2, column 0, two 20-point rows below the headings.
    QTest::keyClick(list->ActiveCell(), Qt::Key_Tab);
    EXPECT_EQ(list->Cell(1, 2), QStringLiteral("typed"));
    EXPECT_EQ(list->ActiveCell()->geometry().topLeft(), QPoint(0, list->HeaderHeight() + 40));
}

// A list that can't scroll further in the wheel's direction hands the event on. Ten rows fit, so
// even a turn down is passed. With 100 rows the lower end is position 85, as 85 + 300 / 20 = 100;
// from 84 the list still keeps the event.
TEST_F(Input, WheelIsHandedToTheWindowAtTheEnds)
{
    struct Case
    {
        int rows, position, dy;
        bool passed;
    } const cases[] = {{10, 0, 1, true}, {100, 0, -1, true}, {100, 0, 1, false}, {100, 85, 1, true},
                       {100, 84, 1, false}, {100, 40, -1, false}};
    for (const Case &c : cases) {
        list->DeleteAllRows();
        make(1);
        list->resize(420, 300);
        for (int r = 0; r < c.rows; ++r)
            list->AddRow(QString::number(r));
        list->setScrollPosition(c.position);
        // Makes sure the position was taken; otherwise the case would test another place in the
        // list.
        ASSERT_EQ(list->ScrollPosition(), qMin(c.position, list->ListCount())) << c.rows;
        int passed = 0;
        list->onPassToWindowMouseWheel = [&](int, int, int, int) { ++passed; };
        // A positive dy means down, which Qt reports as a negative angle; 40 is a third of the
        // usual 120 for one wheel step.
        QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, -40 * c.dy), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(list->viewport(), &wheel);
        EXPECT_EQ(passed, c.passed ? 1 : 0) << c.rows << " " << c.position << " " << c.dy;
    }
}

TEST_F(Input, ScrollBarsHideASecondAfterTheWheel)
{
    ScrollExtensions::setScrollerStyleSource([] { return 1; });
    list->AutoHideScrollBarLion = true;
    make(1);
    for (int r = 0; r < 100; ++r)
        list->AddRow(QString::number(r));
    ASSERT_NE(list->hideScrollBarsTimer(), nullptr);
    EXPECT_FALSE(list->ScrollBarVertical()); // hidden from the start
    QWheelEvent wheel(QPointF(50, 50), list->viewport()->mapToGlobal(QPointF(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &wheel);
    EXPECT_TRUE(list->ScrollBarVertical());
    EXPECT_TRUE(list->ScrollBarHorizontal());
    platform::Timer *timer = list->hideScrollBarsTimer();
    EXPECT_EQ(timer->Mode(), platform::Timer::ModeSingle);
    EXPECT_EQ(timer->Period(), 1000);
    // Fired by hand instead of waiting out the 1000 ms period.
    timer->fire();
    EXPECT_FALSE(list->ScrollBarVertical());
    // The source is not tied to this list, so it is cleared for the tests that follow.
    ScrollExtensions::setScrollerStyleSource({});
}

TEST_F(Input, DragFeedbackScrollsOneRowPerStepAndDropsEveryItem)
{
    make(1);
    for (int r = 0; r < 100; ++r)
        list->AddRow(QString::number(r));
    list->EnableDragFeedback = true;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/a.html")), QUrl::fromLocalFile(QStringLiteral("/tmp/b.html"))});
    auto move = [&](int y) {
        QDragMoveEvent event(QPoint(50, y), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
        return event.isAccepted();
    };
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    // 45 points below the headings falls in the third 20-point row: 45 / 20 = 2.
    EXPECT_TRUE(move(list->HeaderHeight() + 45));
    EXPECT_EQ(list->dragOverRow, 2);
    // A move at the bottom edge scrolls down one row and one at the top edge scrolls up one, so
    // position 1, 2 and then 1 again follow from three moves.
    move(list->height() - 1);
    EXPECT_EQ(list->ScrollPosition(), 1);
    move(list->height() - 1);
    EXPECT_EQ(list->ScrollPosition(), 2);
    move(0);
    EXPECT_EQ(list->ScrollPosition(), 1);
    QStringList reported;
    list->onPreventHighlightOnDragOver = [&](int row, platform::DragItem &) {
        reported << QString::number(row);
        return false;
    };
    list->onDroppedOnRow = [&](int row, platform::DragItem &item) {
        events << QStringLiteral("%1 %2").arg(row).arg(item.folderItem().Name());
    };
    // The list is scrolled down by one, so the point 25 below the headings, in the second visible
    // row, is row 2. The drop reports that row once for each file, in the order of the URLs, and
    // then clears dragOverRow.
    move(list->HeaderHeight() + 25);
    QDropEvent drop(QPointF(50, list->HeaderHeight() + 25), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);
    EXPECT_EQ(events, (QStringList{QStringLiteral("2 a.html"), QStringLiteral("2 b.html")}));
    EXPECT_EQ(list->dragOverRow, -1);
    // Below the last row: no highlight, row -1 reported.
    list->DeleteAllRows();
    list->AddRow(QStringLiteral("only"));
    QApplication::sendEvent(list->viewport(), &enter);
    move(list->HeaderHeight() + 100);
    EXPECT_EQ(reported.last(), QStringLiteral("-1"));
    EXPECT_EQ(list->dragOverRow, -1);
}

TEST_F(Input, DeleteKeyAndHierarchicalArrows)
{
    make(1, {QStringLiteral("a")});
    // Returning true ends the key's handling: neither Backspace nor Delete reaches onKeyDown,
    // whose log would show it.
    list->onDeleteKey = [&] {
        events << QStringLiteral("delete");
        return true;
    };
    list->onKeyDown = [&](const QString &key) {
        events << QStringLiteral("key %1").arg(key.at(0).unicode());
        return false;
    };
    QTest::keyClick(list, Qt::Key_Backspace);
    QTest::keyClick(list, Qt::Key_Delete);
    list->setHierarchical(true);
    // The right arrow arrives in onKeyDown as character 29.
    QTest::keyClick(list, Qt::Key_Right); // no row selected: on to the owner
    EXPECT_EQ(events, (QStringList{QStringLiteral("delete"), QStringLiteral("delete"), QStringLiteral("key 29")}));
    list->AddFolder({QStringLiteral("folder")});
    list->onExpandRow = [&](int) { list->AddRow(QStringLiteral("child")); };
    list->setListIndex(1);
    // With the folder in row 1 selected the arrows belong to the list: Right calls onExpandRow,
    // which adds the child, and Left removes it again. The log therefore stays at three entries.
    QTest::keyClick(list, Qt::Key_Right);
    EXPECT_EQ(list->ListCount(), 3);
    QTest::keyClick(list, Qt::Key_Left);
    EXPECT_EQ(list->ListCount(), 2);
    EXPECT_EQ(events.size(), 3);
}

TEST_F(Input, MouseMovesRaiseCellEventsAndHelpTags)
{
    make(2, {QStringLiteral("short"), QStringLiteral("a text far too long for its narrow column to show")});
    QStringList tags;
    // The first function records the text of a shown tag, the second a "-" when the tag is hidden.
    // The long text needs a tag; "short" fits its column, so moving there hides it.
    platform::Desktop::setHelpTagHandler({[&](int, int, const QString &text) { tags << text; }, [&] { tags << QStringLiteral("-"); }});
    list->ShowHelpTag = true;
    list->onCellMouseEnter = [&](int row, int column) { events << QStringLiteral("enter %1,%2").arg(row).arg(column); };
    list->onCellMouseOver = [&](int row, int column) { events << QStringLiteral("over %1,%2").arg(row).arg(column); };
    QTest::mouseMove(list->viewport(), cell(1, 0));
    EXPECT_EQ(tags.last(), QStringLiteral("a text far too long for its narrow column to show"));
    QTest::mouseMove(list->viewport(), cell(0, 0));
    EXPECT_EQ(tags.last(), QStringLiteral("-"));
    EXPECT_TRUE(events.contains(QStringLiteral("enter 0,0")) || events.contains(QStringLiteral("over 0,0")));
    EXPECT_EQ(events.count(QStringLiteral("over 0,0")), 2);
    // The handler refers to the local tags, so it has to go before the test returns.
    platform::Desktop::setHelpTagHandler({});
}

// The version checks compare against a lower bound: 0x1068 passes the first only, 0x1070 the first
// two, 0x1090 all three, and 0 none.
TEST(SystemInfo, VersionsAndScales)
{
    struct Case
    {
        int version;
        bool leopard, lion, mavericks;
    } const cases[] = {{0x1049, false, false, false}, {0x1050, true, false, false}, {0x1068, true, false, false},
                       {0x1070, true, true, false},   {0x1090, true, true, true},    {0, false, false, false}};
    for (const Case &c : cases) {
        CarbonDeclares::setSystemVersionSource([&] { return c.version; });
        EXPECT_EQ(CarbonDeclares::IsLeopard(), c.leopard) << c.version;
        EXPECT_EQ(CarbonDeclares::IsLion(), c.lion) << c.version;
        EXPECT_EQ(CarbonDeclares::IsMavericks(), c.mavericks) << c.version;
    }
    // Below 0x1070 a backing scale of 2.0 is answered with 1.0, and the scroll bar behaviour is 0.
    CarbonDeclares::setSystemVersionSource([] { return 0x1068; });
    EXPECT_EQ(GeneralAppMethods::ScalingFactorFrom(2.0), 1.0f);
    EXPECT_EQ(ScrollExtensions::ScrollBarBehavior(), 0);
    CarbonDeclares::setSystemVersionSource({});
    EXPECT_EQ(CarbonDeclares::SystemVersion(), 0x1090);
    // Read once the version source is cleared, since the scale depends on the version. Backing
    // scales 1.0 to 5.0 are used as given; 0.0, 0.5 and 6.0 fall back to this value.
    const float screen = GeneralAppMethods::ScalingFactor();
    struct Scale
    {
        double backing;
        float expected;
    } const scales[] = {{2.0, 2.0f}, {1.0, 1.0f}, {5.0, 5.0f}, {0.0, screen}, {0.5, screen}, {6.0, screen}};
    for (const Scale &s : scales)
        EXPECT_EQ(GeneralAppMethods::ScalingFactorFrom(s.backing), s.expected) << s.backing;
    EXPECT_THROW(GeneralAppMethods::ScalingFactor(nullptr), platform::NilObjectException);
    EXPECT_EQ(CarbonDeclares::SelectedBkgColor(), QGuiApplication::palette().color(QPalette::Highlight));
    QWidget window;
    window.setGeometry(40, 50, 100, 100);
    // The resize ends at the full size before the call returns and keeps the top left corner in
    // place.
    CarbonDeclares::SmoothResize(&window, 300, 200, 10);
    EXPECT_EQ(window.size(), QSize(300, 200));
    EXPECT_EQ(window.pos(), QPoint(40, 50));
}

} // namespace

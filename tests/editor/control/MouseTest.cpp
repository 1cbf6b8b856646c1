#include "EditorFixture.h"

using MouseTest = EditorFixture;

TEST_F(MouseTest, ClicksPlaceShiftClicksExtendAndDoubleClicksTakeUnits)
{
    show();
    edit->setText(QStringLiteral("hello world (x)\nnext"));
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, pointAt(2));
    EXPECT_EQ(edit->CaretPos(), 2);
    ticks.advance(100);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::ShiftModifier, pointAt(8));
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelLength(), 6);

    ticks.advance(100);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, pointAt(7));
    ticks.advance(5);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, pointAt(7));
    EXPECT_EQ(edit->SelText(), QStringLiteral("world"));

    ticks.advance(100);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, pointAt(12));
    ticks.advance(5);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, pointAt(12));
    EXPECT_EQ(edit->SelText(), QStringLiteral("(")) << "an unmatched bracket selects itself";

    // A double click at the text's end reads nothing past it.
    ticks.advance(100);
    const QPoint end = pointAt(edit->TextLength()) + QPoint(20, 0);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, end);
    ticks.advance(5);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, end);
    EXPECT_EQ(edit->SelText(), QStringLiteral("next"));
}

TEST_F(MouseTest, DragSelectsOnlyPastTheThreshold)
{
    show();
    edit->setText(QStringLiteral("abcdefghijklmnop"));
    const QPoint from = pointAt(2);
    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseMove(edit, from + QPoint(2, 0));
    EXPECT_EQ(edit->SelLength(), 0) << "within 4 px nothing is dragged";
    QTest::mouseMove(edit, pointAt(9));
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, pointAt(9));
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelLength(), 7);
}

TEST_F(MouseTest, GutterSelectsLinesAndAGutterDragClampsItsLine)
{
    show();
    edit->setDisplayLineNumbers(true);
    edit->setText(QStringLiteral("one\ntwo\nthree\nfour"));
    const int rowPts = edit->TextHeight() / s();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, rowPts + rowPts / 2));
    EXPECT_EQ(edit->SelText(), QStringLiteral("two"));
    ticks.advance(100);
    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, rowPts / 2));
    edit->setText(QStringLiteral("x"));
    QTest::mouseMove(edit, QPoint(2, rowPts * 3 + rowPts / 2));
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, rowPts * 3 + rowPts / 2));
    EXPECT_EQ(edit->SelText(), QStringLiteral("x")) << "the anchor line is clamped to the shorter text";
}

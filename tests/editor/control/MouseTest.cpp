/*
 * Drives the editor with simulated presses, moves and releases and checks the caret, selection and
 * scroll position. Mouse positions are in widget points while TextHeight and the sideways scroll
 * are in backing pixels, so the tests convert with s(). Double clicks and the scroll rate depend
 * on the hand-advanced ticks, and the repeat timer is fired directly, so nothing waits for real
 * time.
 */
#include "EditorFixture.h"

using MouseTest = EditorFixture;

TEST_F(MouseTest, ClicksPlaceShiftClicksExtendAndDoubleClicksTakeUnits)
{
    show();
    edit->setText(QStringLiteral("hello world (x)\nnext"));
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, pointAt(2));
    EXPECT_EQ(edit->CaretPos(), 2);
    // A gap of 100 ticks keeps a click from pairing with the one before; the 5-tick gaps further
    // down make two single clicks count as a double click.
    ticks.advance(100);
    QTest::mouseClick(edit, Qt::LeftButton, Qt::ShiftModifier, pointAt(8));
    EXPECT_EQ(edit->SelStart(), 2);
    EXPECT_EQ(edit->SelLength(), 6);

    ticks.advance(100);
    // Offset 7 is the o of world, which covers 6 to 10, so the whole word is taken from a click
    // inside it.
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
    // Twenty points right of the last character the clicks land at offset 20, the text's length,
    // where no character stands; the word that ends there is taken.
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
    // The selection runs from the pressed offset 2, not from where the threshold was crossed: 9 -
    // 2 = 7 characters.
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
    // Row height in widget points. One and a half rows down is the middle of the second row, hence
    // the line two.
    const int rowPts = edit->TextHeight() / s();
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, rowPts + rowPts / 2));
    EXPECT_EQ(edit->SelText(), QStringLiteral("two"));
    ticks.advance(100);
    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, rowPts / 2));
    // The text shrinks to one line while the button is down, so the move that follows points at a
    // fourth row that is gone.
    edit->setText(QStringLiteral("x"));
    QTest::mouseMove(edit, QPoint(2, rowPts * 3 + rowPts / 2));
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, QPoint(2, rowPts * 3 + rowPts / 2));
    EXPECT_EQ(edit->SelText(), QStringLiteral("x")) << "the anchor line is clamped to the shorter text";
}

// Held 2.5 rows below the control the view steps 2 rows at a time, at most once in 5 ticks however often
// the pointer moves; the repeat timer keeps it going while the pointer is still. Sideways it follows the
// distance past the edge on every move.
TEST_F(MouseTest, DragOutScrollsByTheDistanceAtMostOnceInFiveTicks)
{
    show();
    QString text;
    for (int i = 0; i < 200; ++i)
        text += QStringLiteral("line %1 ").arg(i) + (i == 1 ? QString(400, u'x') : QString()) + u'\n';
    edit->setText(text);
    const int row = edit->TextHeight();
    const QPoint from = pointAt(2);
    QTest::mousePress(edit, Qt::LeftButton, Qt::NoModifier, from);
    const int below = edit->height() + (5 * row / 2) / s();
    QTest::mouseMove(edit, QPoint(from.x(), below));
    EXPECT_EQ(edit->ScrollPosition(), 2);
    EXPECT_TRUE(edit->dragScrollTimer().isCounting());
    QTest::mouseMove(edit, QPoint(from.x() + 1, below));
    EXPECT_EQ(edit->ScrollPosition(), 2) << "a second move in the same tick";
    ticks.advance(5);
    // Fired by hand at exactly 5 ticks since the last step, the timer must not scroll; at 6 ticks
    // it adds another 2 rows, from 2 to 4.
    edit->dragScrollTimer().fire();
    EXPECT_EQ(edit->ScrollPosition(), 2) << "5 ticks are not more than 5";
    ticks.advance(1);
    edit->dragScrollTimer().fire();
    EXPECT_EQ(edit->ScrollPosition(), 4) << "held still, it goes on";
    // The height in backing pixels divided by the row height is the number of rows that fit, so
    // this offset starts the first line below the unscrolled view.
    EXPECT_GT(edit->SelStart() + edit->SelLength(), edit->CharPosAtLineNum(edit->height() * s() / row)) << "the selection follows";

    // The rate limit has passed, so only the distance can hold the view still: half a row counts
    // as 0 rows, and the later one and a half rows as 1, from 4 to 3.
    ticks.advance(6);
    QTest::mouseMove(edit, QPoint(from.x(), -(row / 2) / s()));
    EXPECT_EQ(edit->ScrollPosition(), 4) << "less than a row above: no step";
    ticks.advance(6);
    QTest::mouseMove(edit, QPoint(from.x(), -(3 * row / 2) / s()));
    EXPECT_EQ(edit->ScrollPosition(), 3);

    QTest::mouseMove(edit, QPoint(from.x(), edit->height() / 2));
    EXPECT_FALSE(edit->dragScrollTimer().isCounting()) << "back inside";
    const QPoint right(edit->width() + 30, edit->height() / 2);
    QTest::mouseMove(edit, right);
    const int once = edit->ScrollPositionX();
    EXPECT_EQ(once, 30 * s());
    // The pointer is still 30 points past the edge and no tick has gone by, yet the full distance
    // is added again.
    QTest::mouseMove(edit, right + QPoint(0, 1));
    EXPECT_EQ(edit->ScrollPositionX(), 2 * once) << "no rate limit sideways";
    QTest::mouseRelease(edit, Qt::LeftButton, Qt::NoModifier, right);
    EXPECT_FALSE(edit->dragScrollTimer().isCounting());
}

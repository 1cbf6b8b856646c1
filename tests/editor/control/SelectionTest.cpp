/*
 * Checks how selections are set, extended and reported, and how character offsets map to pixels
 * and back. Selections are changed through changeSelection, SelectLine and arrow keys, then read
 * back as a start, a length and a caret position. The mapping tests turn an offset into a point
 * with XYAtCharPos and expect CharPosAtXY to return the same offset.
 */
#include "EditorFixture.h"

using SelectionTest = EditorFixture;

TEST_F(SelectionTest, ChangeSelectionClampsAndReportsOnlyChanges)
{
    show();
    // CR is at 12, LF at 13 and the second line starts at 14, so the text is 22 characters long.
    edit->setText(QStringLiteral("0123456789ab\r\nline two"));
    int reports = 0;
    edit->onSelChanged = [&](int line, int column, int length) {
        ++reports;
        events << QStringLiteral("%1:%2:%3").arg(line).arg(column).arg(length);
    };
    // A negative length reaches backwards: 10 - 4 gives start 6 and length 4, with the caret at
    // the start.
    edit->changeSelection(10, -4, false);
    EXPECT_EQ(edit->SelStart(), 6);
    EXPECT_EQ(edit->SelLength(), 4);
    EXPECT_EQ(edit->CaretPos(), 6);
    edit->changeSelection(6, 4, false);
    EXPECT_EQ(reports, 1) << "the same selection again reports nothing";
    edit->changeSelection(-5, 0, false);
    EXPECT_EQ(edit->CaretPos(), 0);
    edit->changeSelection(500, 0, false);
    EXPECT_EQ(edit->CaretPos(), edit->TextLength());
    edit->changeSelection(20, 100, false);
    EXPECT_EQ(edit->SelStart() + edit->SelLength(), edit->TextLength());
    EXPECT_EQ(events.last(), QStringLiteral("2:6:2"));

    // The caret never rests between CR and LF.
    edit->setCaretPos(12);
    key(Qt::Key_Right);
    EXPECT_EQ(edit->CaretPos(), 14);
    key(Qt::Key_Left);
    EXPECT_EQ(edit->CaretPos(), 12);
}

TEST_F(SelectionTest, ShiftArrowsExtendFromTheAnchor)
{
    show();
    edit->setText(QStringLiteral("abcdef"));
    edit->setCaretPos(3);
    key(Qt::Key_Right, Qt::ShiftModifier);
    key(Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ(edit->SelStart(), 3);
    EXPECT_EQ(edit->SelLength(), 2);
    // The selection grew to the right, yet CaretPos still answers its start and not the end that
    // moved.
    EXPECT_EQ(edit->CaretPos(), 3);
    // Shift+Left pulls the moving end back from 5 to 3. Had it moved the start instead, the
    // selection would have grown to 4 characters.
    key(Qt::Key_Left, Qt::ShiftModifier);
    key(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(edit->SelLength(), 0);
    EXPECT_EQ(edit->CaretPos(), 3);
    edit->changeSelection(1, 3, false);
    key(Qt::Key_Left);
    EXPECT_EQ(edit->CaretPos(), 1) << "Left collapses to the start";
    edit->changeSelection(1, 3, false);
    key(Qt::Key_Right);
    EXPECT_EQ(edit->CaretPos(), 4) << "Right collapses to the end";
}

TEST_F(SelectionTest, PixelsAndOffsetsMapBothWays)
{
    show();
    edit->setDisplayLineNumbers(true);
    // The lines start at 0, 7 and 10; the last one is empty, so any point below the text gives 10
    // whatever its x.
    edit->setText(QStringLiteral("abcdef\nxy\n"));
    int x = 0, y = 0;
    edit->XYAtCharPos(2, x, y);
    int x1 = 0, x3 = 0;
    edit->XYAtCharPos(1, x1, y);
    edit->XYAtCharPos(3, x3, y);
    EXPECT_GT(x1, edit->GutterWidth());
    EXPECT_NEAR(x - x1, x3 - x, 1) << "a monospaced font: equal steps";
    // The y returned is the bottom edge of the character's row, which is why the hit tests use y -
    // 2 to stay inside it.
    EXPECT_EQ(y, edit->TextHeight());
    EXPECT_EQ(edit->CharPosAtXY(x, y - 2), 2);
    EXPECT_EQ(edit->CharPosAtXY(x + 5000, y - 2), 6) << "right of the line: its content end";
    EXPECT_EQ(edit->CharPosAtXY(x, 10000), 10) << "below the last line: the last line";
    EXPECT_EQ(edit->CharPosAtXY(-50, -50), 0);
    // Lines count from 0, so -1 and LineCount are the nearest values outside the range, and each
    // is refused with one beep.
    edit->SelectLine(-1, false);
    edit->SelectLine(edit->LineCount(), false);
    EXPECT_EQ(beeps, 2);
    edit->SelectLine(1, false);
    EXPECT_EQ(edit->SelText(), QStringLiteral("xy"));
}

TEST_F(SelectionTest, ClicksOnAPaintedLongLineLandOnTheRightCharacter)
{
    show();
    // All 400 spans go on a single line of more than 13,000 characters, so an error in summing
    // widths would build up towards its end.
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QStringLiteral("<span class=\"w%1\">word%1</span> ").arg(i);
    edit->setSyntaxDefinition(loadDefinition(QStringLiteral("html.xml")));
    edit->setText(text);
    highlightAll();
    edit->repaint(); // the paint caches the runs' widths the fast hit test uses
    for (int offset : {0, 7, 1234, 5000, int(text.size()) - 3}) {
        int x = 0, y = 0;
        edit->XYAtCharPos(offset, x, y);
        // One pixel right of the character's left edge is inside it, so the hit test cannot round
        // to the character before.
        EXPECT_EQ(edit->CharPosAtXY(x + 1, y - 2), offset) << offset;
    }
    // The size changes with no repaint call before the next lookup, so widths cached at the old
    // size must not be used.
    edit->setTextSize(16);
    int x = 0, y = 0;
    edit->XYAtCharPos(1234, x, y);
    EXPECT_EQ(edit->CharPosAtXY(x + 1, y - 2), 1234) << "a new size is not read from stale widths";
}

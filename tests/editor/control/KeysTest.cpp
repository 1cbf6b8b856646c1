/*
 * Sends typed text and key presses to a shown editor and checks the text, caret and undo steps
 * that result. Time is the ticks counter, advanced by hand, so the undo groups follow the advances
 * between keys. The indentation test runs highlightAll between its keys to bring the highlighting
 * up to date. Offsets count characters from the start of the text, line breaks included.
 */
#include "EditorFixture.h"

using KeysTest = EditorFixture;

TEST_F(KeysTest, TypingGroupsUndoWithin180TicksAndArrowsBreakGroups)
{
    show();
    edit->setText(QString());
    type(QStringLiteral("ab"));
    ticks.advance(100);
    type(QStringLiteral("c"));
    // One tick past the limit: c came 100 ticks after ab and joined that group, while d comes 181
    // after c and is undone alone.
    ticks.advance(181);
    type(QStringLiteral("d"));
    EXPECT_EQ(edit->Text(), QStringLiteral("abcd"));
    edit->Undo();
    EXPECT_EQ(edit->Text(), QStringLiteral("abc")) << "a key after 180 ticks starts a new group";
    edit->Undo();
    EXPECT_EQ(edit->Text(), QString());

    // Group ids are tick counts: the next keys come a few ticks later, as a typist's do.
    ticks.advance(10);
    type(QStringLiteral("xy"));
    ticks.advance(10);
    // Left puts the caret between x and y. Only 20 ticks separate y from z, so the arrow, not the
    // clock, must be what splits the groups.
    key(Qt::Key_Left);
    ticks.advance(10);
    type(QStringLiteral("z"));
    EXPECT_EQ(edit->Text(), QStringLiteral("xzy"));
    edit->Undo();
    EXPECT_EQ(edit->Text(), QStringLiteral("xy")) << "the arrow closed the first group";

    // Switching from typing to deleting starts a group of its own.
    edit->setCaretPos(2);
    ticks.advance(10);
    type(QStringLiteral("w"));
    ticks.advance(10);
    // The two deletions take w and then y. A single Undo brings both back and leaves w in place,
    // so they share one group that excludes the typing before them.
    key(Qt::Key_Backspace);
    key(Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), QStringLiteral("x"));
    edit->Undo();
    EXPECT_EQ(edit->Text(), QStringLiteral("xyw"));
}

TEST_F(KeysTest, AutoCloseBracketsPutsTheCaretBetween)
{
    show();
    edit->AutoCloseBrackets = true;
    edit->setText(QString());
    type(QStringLiteral("f("));
    EXPECT_EQ(edit->Text(), QStringLiteral("f()"));
    EXPECT_EQ(edit->CaretPos(), 2);
    type(QStringLiteral("["));
    EXPECT_EQ(edit->Text(), QStringLiteral("f([])"));
    EXPECT_EQ(edit->CaretPos(), 3);
}

TEST_F(KeysTest, ReturnIndentsByTheHtmlBlockMarkersAndClosingTagsRealign)
{
    show();
    auto html = loadDefinition(QStringLiteral("html.xml"));
    ASSERT_TRUE(html);
    edit->setSyntaxDefinition(html);
    edit->setText(QStringLiteral("  <div>"));
    highlightAll();
    edit->setCaretPos(edit->TextLength());
    key(Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("  <div>\n  \t")) << "one level deeper than the opening line";
    type(QStringLiteral("x"));
    key(Qt::Key_Return);
    EXPECT_EQ(edit->Text(), QStringLiteral("  <div>\n  \tx\n  \t"));
    highlightAll();
    type(QStringLiteral("</div>"));
    highlightAll();
    type(QStringLiteral(" "));
    EXPECT_TRUE(edit->Text().endsWith(QStringLiteral("\n  </div> ")))
        << qPrintable(edit->Text());
}

TEST_F(KeysTest, LinuxNavigationKeys)
{
    show();
    // The first line's content is offsets 0 to 17 with its break at 18; beta_2 covers 6 to 11, so
    // 12 is the offset just after it.
    edit->setText(QStringLiteral("alpha beta_2 gamma\nsecond line"));
    edit->setCaretPos(8);
    key(Qt::Key_Home);
    EXPECT_EQ(edit->CaretPos(), 0);
    key(Qt::Key_End);
    EXPECT_EQ(edit->CaretPos(), 18) << "line content end";
    key(Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(edit->CaretPos(), 0);
    key(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(edit->CaretPos(), edit->TextLength());
    edit->setCaretPos(8);
    key(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(edit->CaretPos(), 6) << "start of the whole word beta_2";
    key(Qt::Key_Right, Qt::ControlModifier);
    EXPECT_EQ(edit->CaretPos(), 12);
    edit->setCaretPos(12);
    key(Qt::Key_Backspace, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), QStringLiteral("alpha  gamma\nsecond line"));
    // Ctrl with a letter reaches the menus.
    const QString before = edit->Text();
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(edit->Text(), before);
}

TEST_F(KeysTest, VerticalMovesKeepTheirColumn)
{
    show();
    // The lines start at 0, 11 and 14. Column 8 does not fit in ab, so Down stops at 11 + 2 = 13,
    // yet the column is kept and the next Down reaches 22.
    edit->setText(QStringLiteral("0123456789\nab\n0123456789"));
    edit->setCaretPos(7);
    key(Qt::Key_Right); // remembers column 8
    key(Qt::Key_Down);
    EXPECT_EQ(edit->CaretPos(), 13) << "short line: its end";
    key(Qt::Key_Down);
    EXPECT_EQ(edit->CaretPos(), 14 + 8) << "back at the column it started from";
    key(Qt::Key_Down);
    EXPECT_EQ(edit->CaretPos(), edit->TextLength()) << "Down on the last line goes to its end";
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    key(Qt::Key_Up);
    EXPECT_EQ(edit->CaretPos(), 0) << "Up on the first line goes to offset 0";
}

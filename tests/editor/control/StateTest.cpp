/*
 * Checks the editor's state rather than its input: what setters store, how wide the gutter is,
 * what setText resets and reports, what read-only mode refuses, and when a highlighter exists.
 * Several values depend on the display scale, which applies once the control is shown, so the
 * order of show() and the setters matters. The last test builds its own fields instead of using
 * the shared one.
 */
#include "EditorFixture.h"

#include <editor/model/EditFieldGlobals.h>

#include <QSignalSpy>

using StateTest = EditorFixture;

TEST_F(StateTest, SettersNormaliseWhatTheyAreGiven)
{
    EXPECT_EQ(edit->TextSize(), 0) << "no scale before the control opens";
    // Tab widths below 1 are raised to 1, for zero and negative values alike.
    edit->setTabWidth(0);
    EXPECT_EQ(edit->TabWidth(), 1);
    edit->setTabWidth(-3);
    EXPECT_EQ(edit->TabWidth(), 1);
    // Black is not stored but replaced by the global highlight colour; another colour, as below,
    // is kept as given.
    edit->setTextSelectionColor(Qt::black);
    EXPECT_EQ(edit->TextSelectionColor(), EditFieldGlobals::HighlightColor());
    edit->setTextSelectionColor(QColor(0x123456));
    EXPECT_EQ(edit->TextSelectionColor(), QColor(0x123456));
    show();
    // Asking for size 0 gives 22 at scale 2 and stays 0 at other scales, while the line numbers'
    // size is 9 times the scale.
    edit->setTextSize(0);
    EXPECT_EQ(edit->TextSize(), s() == 2 ? 22 : 0);
    EXPECT_EQ(edit->LineNumbersTextSize(), 9 * s());
}

TEST_F(StateTest, GutterWidthFollowsLineNumbersDigitsAndFolding)
{
    show();
    QString text;
    // 1233 line breaks make 1234 lines, the last one empty, so the widest line number has four
    // digits.
    for (int i = 0; i < 1233; ++i)
        text += QStringLiteral("x\n");
    edit->setText(text);
    ASSERT_EQ(edit->LineCount(), 1234);
    edit->setEnableLineFoldings(true);
    EXPECT_EQ(edit->GutterWidth(), 0) << "no gutter without line numbers";
    edit->setEnableLineFoldings(false);
    edit->setDisplayLineNumbers(true);
    // Nothing is drawn on this tiny image; it only lets a Graphics measure the digits in the line
    // number font, size and bold weight that the gutter's width is based on.
    QImage image(2, 2, QImage::Format_RGB32);
    QPainter painter(&image);
    platform::Graphics g(painter, 2, 2, &image);
    g.setTextFont(edit->LineNumbersTextFont());
    g.setTextSize(edit->LineNumbersTextSize());
    g.setBold(true);
    // The expected width is that of the highest line number plus 10 pixels, with any fraction cut
    // off.
    const int digits = int(g.StringWidth(QStringLiteral("1234")) + 10);
    EXPECT_EQ(edit->GutterWidth(), digits);
    edit->setEnableLineFoldings(true);
    EXPECT_GT(edit->GutterWidth(), digits + 2);
}

TEST_F(StateTest, SettingTheTextResetsEverythingAndReportsInOrder)
{
    show();
    edit->setText(QStringLiteral("first\nsecond"));
    // A selection away from the start and an undoable edit give setText something to reset.
    edit->changeSelection(8, 2, false);
    edit->Insert(0, QStringLiteral("typed "));
    ASSERT_TRUE(edit->CanUndo());
    // The callbacks are installed after the first setText and Insert, so events holds just what
    // the second setText reports.
    edit->onLineCountChanged = [this](int n) { events << QStringLiteral("lines %1").arg(n); };
    edit->onMaxLineLengthChanged = [this](float) { events << QStringLiteral("longest"); };
    edit->onTextChanged = [this] { events << QStringLiteral("changed"); };
    edit->onTextInserted = [this](int, const QString &) { events << QStringLiteral("inserted"); };
    edit->setText(QStringLiteral("a\nbb\nccc long line"));
    ASSERT_FALSE(events.isEmpty());
    EXPECT_EQ(events.last(), QStringLiteral("changed"));
    EXPECT_EQ(events.count(QStringLiteral("changed")), 1);
    EXPECT_TRUE(events.contains(QStringLiteral("lines 3")));
    EXPECT_FALSE(events.contains(QStringLiteral("inserted")));
    EXPECT_FALSE(edit->CanUndo());
    EXPECT_FALSE(edit->IsDirty());
    EXPECT_EQ(edit->CaretPos(), 0);
    EXPECT_EQ(edit->SelLength(), 0);
    EXPECT_EQ(edit->CaretLine(), 0);
    // setText leaves a highlighter that has started but not finished, since nothing has run its
    // steps yet.
    ASSERT_NE(edit->currentHighlighter(), nullptr);
    EXPECT_TRUE(edit->currentHighlighter()->isRunning());
}

TEST_F(StateTest, ReadOnlyStopsTheCaretAndRefusesEditsWithABeep)
{
    show();
    edit->setText(QStringLiteral("abc"));
    edit->setCaretPos(3);
    edit->setReadOnly(true);
    type(QStringLiteral("x"));
    key(Qt::Key_Backspace);
    EXPECT_EQ(edit->Text(), QStringLiteral("abc"));
    // One beep for each refused key, and neither leaves anything to undo.
    EXPECT_EQ(beeps, 2);
    EXPECT_FALSE(edit->CanUndo());
}

TEST_F(StateTest, ClosingWithoutTextLeavesNoHighlighter)
{
    {
        // This field is shown, closed and destroyed without ever being given text, so closing must
        // cope with having no highlighter.
        CustomEditField field;
        field.show();
        field.close();
    }
    CustomEditField field;
    field.show();
    // Showing a field does not create a highlighter by itself, even after another field has come
    // and gone.
    EXPECT_EQ(field.currentHighlighter(), nullptr);
}

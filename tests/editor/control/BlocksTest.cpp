#include "EditorFixture.h"

// Nested HTML blocks with folding on: div 0-5 holds ul 2-4; the div on line 6 is never closed.
struct BlocksTest : EditorFixture
{
    void SetUp() override
    {
        EditorFixture::SetUp();
        edit->setDisplayLineNumbers(true);
        edit->setEnableLineFoldings(true);
        edit->setSyntaxDefinition(loadDefinition(QStringLiteral("html.xml")));
    }
    void load()
    {
        show();
        edit->setText(QStringLiteral("<div>\n\t<p>one</p>\n\t<ul>\n\t\t<p>two</p>\n\t</ul>\n</div>\n<div>\n\t<p>open</p>"));
        highlightAll();
        edit->repaint();
    }
    int startLine() const { return edit->MouseOverBlock() ? edit->MouseOverBlock()->startLine : -1; }
    // A point (in widget points) in the middle of a row, at a backing-pixel x.
    QPoint rowPoint(int row, int backingX) const
    {
        return QPoint(backingX / s(), (row * edit->TextHeight() + edit->TextHeight() / 2) / s());
    }
};

TEST_F(BlocksTest, TheOutlineTakesTheInnermostClosedBlock)
{
    load();
    const int th = edit->TextHeight();
    struct Case
    {
        int line, start, top, rows;
    };
    // A line inside, the start line itself, and a closing line each give their block.
    for (const Case &c : {Case{3, 2, 2, 3}, Case{2, 2, 2, 3}, Case{4, 2, 2, 3}, Case{1, 0, 0, 6}, Case{5, 0, 0, 6}}) {
        edit->CreateMouseOverBlockHighlight(c.line);
        ASSERT_TRUE(edit->MouseOverBlock()) << c.line;
        const CustomEditField::BlockOutline b = *edit->MouseOverBlock();
        EXPECT_EQ(b.startLine, c.start) << c.line;
        EXPECT_EQ(b.y, c.top * th - 2) << c.line;
        EXPECT_EQ(b.h, c.rows * th + 4) << c.line;
        EXPECT_EQ(b.x, -3);
        EXPECT_EQ(b.w, edit->width() * s() - edit->GutterWidth());
    }
    // An unclosed block and a line past the end leave the outline as it was.
    edit->CreateMouseOverBlockHighlight(7);
    edit->CreateMouseOverBlockHighlight(99);
    EXPECT_EQ(startLine(), 0);
}

TEST_F(BlocksTest, HoverInTheFoldColumnOutlinesAndTheOutlineFollowsTheCaret)
{
    load();
    const int fold = edit->GutterWidth() - 2 * s();
    QTest::mouseMove(edit, rowPoint(3, fold));
    EXPECT_EQ(startLine(), -1) << "hover outlines are off by default";

    edit->HighlightBlocksOnMouseOverGutter = true;
    QTest::mouseMove(edit, rowPoint(3, fold + s()));
    EXPECT_EQ(startLine(), 2);
    QTest::mouseMove(edit, rowPoint(3, 1));
    EXPECT_EQ(startLine(), -1) << "the line numbers are not the fold column";
    QTest::mouseMove(edit, rowPoint(1, fold));
    EXPECT_EQ(startLine(), 0);
    QTest::mouseMove(edit, rowPoint(1, edit->GutterWidth() + 20 * s()));
    EXPECT_EQ(startLine(), -1) << "over the text";

    // While an outline shows, every handled key outlines the caret's block.
    QTest::mouseMove(edit, rowPoint(3, fold));
    ASSERT_EQ(startLine(), 2);
    edit->setCaretPos(edit->CharPosAtLineNum(3));
    key(Qt::Key_Down);
    EXPECT_EQ(startLine(), 2);
    key(Qt::Key_Down);
    EXPECT_EQ(edit->CaretLine(), 5);
    EXPECT_EQ(startLine(), 0);

    // A click in the fold column folds the block and outlines it.
    QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, rowPoint(2, fold));
    int x = 0, y = 0;
    edit->XYAtCharPos(edit->CharPosAtLineNum(5), x, y);
    EXPECT_EQ(y, 4 * edit->TextHeight()) << "lines 3 and 4 folded away";
    EXPECT_EQ(startLine(), 2);
}

// The veil: one third black over the text area, the block left clear, its ring at 119/255 black, the
// gutter untouched.
TEST_F(BlocksTest, TheHoveredBlockStaysClearUnderAVeil)
{
    load();
    edit->setGutterBackgroundColor(QColor(0xEEEEEE));
    edit->CreateMouseOverBlockHighlight(3);
    edit->repaint();
    const QImage shot = edit->grab().toImage();
    const int th = edit->TextHeight();
    const int x = edit->width() / 2 * s();
    auto grey = [&](int px, int py) { return shot.pixelColor(px, py).red(); };
    auto near = [](int value, int expected) { return std::abs(value - expected) <= 3; };
    EXPECT_TRUE(near(grey(x, 6 * th + th / 2), 170)) << grey(x, 6 * th + th / 2);
    EXPECT_TRUE(near(grey(x, th / 2), 170)) << "above the block";
    EXPECT_EQ(shot.pixelColor(x, 3 * th + th / 2), QColor(Qt::white)) << "inside the block";
    EXPECT_TRUE(near(grey(x, 2 * th - 1), 136)) << "the ring's top edge: " << grey(x, 2 * th - 1);
    EXPECT_TRUE(near(grey(x, 5 * th + 1), 136)) << "the ring's bottom edge: " << grey(x, 5 * th + 1);
    EXPECT_EQ(shot.pixelColor(1, 6 * th + th / 2), QColor(0xEEEEEE)) << "the gutter is not veiled";

    QTest::mouseMove(edit, rowPoint(1, edit->GutterWidth() + 40 * s()));
    ASSERT_FALSE(edit->MouseOverBlock());
    edit->repaint();
    EXPECT_EQ(edit->grab().toImage().pixelColor(x, 6 * th + th / 2), QColor(Qt::white)) << "gone with the outline";
}

#include "EditorFixture.h"

#include <editor/model/MessageCenter.h>

using HighlightingTest = EditorFixture;

TEST_F(HighlightingTest, TheHighlighterColoursTheLinesAndReportsCompletion)
{
    show();
    int complete = 0;
    edit->onHighlightingComplete = [&] { ++complete; };
    edit->setSyntaxDefinition(loadDefinition(QStringLiteral("html.xml")));
    edit->setText(QStringLiteral("<p class=\"x\">text</p>\n<!-- note -->\n"));
    highlightAll();
    // The all-done message is queued: its tick delivers it.
    ASSERT_NE(MessageCenter::queue(), nullptr);
    while (MessageCenter::queue()->pendingCount() > 0)
        MessageCenter::queue()->fire();
    EXPECT_EQ(complete, 1);
    edit->repaint();
    const QImage shot = edit->grab().toImage();
    // Some pixel of the first row is neither black nor white: the tag is coloured.
    bool coloured = false;
    const int row = edit->TextHeight();
    for (int x = 0; x < 60 * s() && !coloured; ++x) {
        const QColor c = shot.pixelColor(x, row / 2);
        coloured = c.saturation() > 80;
    }
    EXPECT_TRUE(coloured);
    edit->setSyntaxDefinition(nullptr);
    EXPECT_EQ(complete, 2) << "no definition: complete at once";
}

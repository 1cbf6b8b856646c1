#include "EditorFixture.h"

#include <editor/model/MessageCenter.h>

#include <QPainter>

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

// A key typed on the caret's line shows in its colours in the very next paint, with the worker idle
// and with the worker busy further down the text.
TEST_F(HighlightingTest, TheLineBeingTypedInIsColouredAtOnce)
{
    show();
    edit->setSyntaxDefinition(loadDefinition(QStringLiteral("html.xml")));
    QString text = QStringLiteral("<p>x</p> \n");
    for (int i = 0; i < 3000; ++i)
        text += QStringLiteral("<div class=\"r%1\">row</div>\n").arg(i);
    for (const bool busy : {false, true}) {
        edit->setText(text);
        highlightAll();
        if (busy) {
            edit->ReHighlight();
            edit->currentHighlighter()->step();
            ASSERT_TRUE(edit->currentHighlighter()->isRunning());
        }
        edit->setCaretPos(9);
        type(QStringLiteral("<b>"));
        edit->repaint();
        const QImage shot = edit->grab().toImage();
        int x1 = 0, x2 = 0, y = 0;
        edit->XYAtCharPos(9, x1, y);
        edit->XYAtCharPos(12, x2, y);
        bool coloured = false;
        for (int x = x1; x < x2 && !coloured; ++x)
            for (int py = 0; py < edit->TextHeight() && !coloured; ++py)
                coloured = shot.pixelColor(x, py).saturation() > 80;
        EXPECT_TRUE(coloured) << (busy ? "worker busy" : "worker idle");
    }
}

// Keys on a line too long to highlight at once show straight away and, once the highlighter has done the
// line in its steps, the view is the one a freshly highlighted copy of the text shows.
TEST_F(HighlightingTest, KeysOnAVeryLongLineSettleToTheFreshView)
{
    show();
    edit->setSyntaxDefinition(loadDefinition(QStringLiteral("html.xml")));
    QString text;
    for (int i = 0; text.size() < TextLine::LongLineLength + 1000; ++i)
        text += QStringLiteral("<div class=\"r%1\">row <!-- c --> &amp; \"q\"</div> ").arg(i);
    edit->setText(text);
    highlightAll();
    edit->setCaretPos(40);
    type(QStringLiteral("<b>\"x"));
    key(Qt::Key_Backspace);
    edit->repaint();
    ASSERT_EQ(edit->Text().mid(40, 4), QStringLiteral("<b>\""));
    highlightAll();
    const int caret = edit->CaretPos();
    // The caret and its blink are no part of the comparison: its column is blanked in both shots.
    const auto shot = [&] {
        edit->repaint();
        QImage image = edit->grab().toImage();
        image.setDevicePixelRatio(1); // the caret's place is in backing pixels
        int x = 0, y = 0;
        edit->XYAtCharPos(caret, x, y);
        QPainter(&image).fillRect(QRect(x - 3 * s(), 0, 6 * s(), image.height()), Qt::white);
        return image;
    };
    const QImage settled = shot();

    const QString typed = edit->Text();
    edit->setText(typed);
    highlightAll();
    edit->setCaretPos(caret);
    const QImage fresh = shot();
    EXPECT_EQ(fresh, settled);
}

/*
 * Checks which lines the editor repaints and which colours reach the screen. Repaints are observed
 * through the onLinePainted hook, colours by grabbing the widget into an image and reading single
 * pixels. The repaint tests paint once beforehand to use up earlier marks, then look at what the
 * next paint adds. Text heights and gutter widths are in backing pixels, widget sizes in points,
 * and s() converts between them.
 */
#include "EditorFixture.h"

#include <QSet>
#include <QStackedWidget>

using DrawingTest = EditorFixture;

namespace {
// Swaps in a collector, runs the change and forces a synchronous repaint, so lines painted during
// either are counted. The hook captures a local set and is removed before returning; left in
// place, the next paint would write to a dead object.
QSet<int> paintedDuring(CustomEditField *edit, const std::function<void()> &change)
{
    QSet<int> painted;
    edit->onLinePainted = [&](int line) { painted.insert(line); };
    change();
    edit->repaint();
    edit->onLinePainted = nullptr;
    return painted;
}
} // namespace

TEST_F(DrawingTest, OnlyMarkedAndSelectedLinesRepaint)
{
    show();
    QString text;
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("line %1\n").arg(i);
    edit->setText(text);
    highlightAll();
    edit->repaint();
    edit->changeSelection(edit->CharPosAtLineNum(3), edit->CharPosAtLineNum(5) + 2 - edit->CharPosAtLineNum(3), false);
    edit->repaint();
    const QSet<int> painted = paintedDuring(edit, [&] { edit->changeSelection(edit->CharPosAtLineNum(9) + 1, 2, false); });
    EXPECT_EQ(painted, QSet<int>({3, 4, 5, 9}));
    EXPECT_EQ(paintedDuring(edit, [] {}), QSet<int>({9})) << "an idle paint redraws only the selected line";
}

TEST_F(DrawingTest, CaretLineTintComesFromTheOwner)
{
    show();
    edit->setText(QStringLiteral("a\nb\nc"));
    edit->onUseBackgroundColorForLine = [this](int line, QColor &c) {
        if (line != edit->CaretLine())
            return false;
        c = QColor(0xFFFEE4);
        return true;
    };
    edit->setCaretPos(2);
    edit->InvalidateAllLines();
    edit->repaint();
    const QImage shot = edit->grab().toImage();
    const int row = edit->TextHeight() / s();
    EXPECT_EQ(shot.pixelColor((edit->width() - 5) * s(), (row + row / 2) * s()), QColor(0xFFFEE4));
    EXPECT_EQ(shot.pixelColor((edit->width() - 5) * s(), (row / 2) * s()), QColor(Qt::white));
}

TEST_F(DrawingTest, AnEditedLineShowsItsChangedMarkUntilSaved)
{
    show();
    edit->setDisplayLineNumbers(true);
    edit->setDisplayDirtyLines(true);
    edit->setText(QStringLiteral("one\ntwo\nthree"));
    edit->Insert(edit->CharPosAtLineNum(1), QStringLiteral("  "));
    edit->repaint();
    const int row = edit->TextHeight();
    const int x = edit->GutterWidth() - 3;
    QImage shot = edit->grab().toImage();
    EXPECT_EQ(shot.pixelColor(x, row + row / 2), QColor(0xFF9999));
    EXPECT_NE(shot.pixelColor(x, row / 2), QColor(0xFF9999));
    edit->ClearDirtyLines();
    edit->repaint();
    shot = edit->grab().toImage();
    EXPECT_NE(shot.pixelColor(x, row + row / 2), QColor(0xFF9999));
}

TEST_F(DrawingTest, LinesMarkedDuringAPaintAreKeptForTheNext)
{
    show();
    edit->setText(QStringLiteral("a\nb\nc\nd"));
    edit->repaint();
    // Limits the mark to the first paint, since the hook stays installed while paintedDuring
    // paints again.
    bool marked = false;
    edit->onPaintOver = [&](platform::Graphics &) {
        if (!marked)
            edit->InvalidateLine(2);
        marked = true;
    };
    edit->InvalidateLine(0);
    edit->repaint();
    EXPECT_EQ(paintedDuring(edit, [] {}), QSet<int>({2}));
}

TEST_F(DrawingTest, TheRightMarginIsAThinTranslucentRedLine)
{
    show();
    edit->setText(QStringLiteral("short"));
    edit->setRightMarginAtPixel(200);
    edit->setDisplayRightMarginMarker(true);
    edit->repaint();
    const QImage shot = edit->grab().toImage();
    const int x = 200 * s(); // the same column at either scale
    const int y = edit->height() * s() - 4;
    // One third red over white; one point wide.
    const QColor line = shot.pixelColor(x, y);
    EXPECT_EQ(line.red(), 255);
    EXPECT_NEAR(line.green(), 170, 2);
    EXPECT_NEAR(line.blue(), 170, 2);
    EXPECT_EQ(shot.pixelColor(x + s() - 1, y), line);
    // At a scale of 2 the line fills columns 400 and 401, so 399 and 402 must be white.
    EXPECT_EQ(shot.pixelColor(x + s(), y), QColor(Qt::white));
    EXPECT_EQ(shot.pixelColor(x - 1, y), QColor(Qt::white));
}

TEST_F(DrawingTest, AHiddenPanelPageDrawsNothingAndKeepsItsMarks)
{
    auto *panel = new QStackedWidget(&window);
    panel->setGeometry(0, 0, 500, 300);
    auto *shown = new QWidget(panel);
    auto *other = new QWidget(panel);
    panel->addWidget(shown);
    panel->addWidget(other);
    edit->setParent(other);
    edit->show();
    panel->setCurrentWidget(other);
    show();
    edit->setText(QStringLiteral("a\nb\nc\nd"));
    edit->clearFocus(); // (losing the focus would repaint every line)
    edit->repaint();
    panel->setCurrentWidget(shown);
    edit->InvalidateLine(2);
    QImage offPage(edit->size() * s(), QImage::Format_RGB32);
    offPage.setDevicePixelRatio(s());
    EXPECT_EQ(paintedDuring(edit, [&] { edit->render(&offPage); }), QSet<int>());
    panel->setCurrentWidget(other);
    EXPECT_EQ(paintedDuring(edit, [] {}), QSet<int>({2})) << "the mark waited for the page";
}

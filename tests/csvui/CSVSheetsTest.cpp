/*
 * Drives real windows with simulated mouse and key events and checks the outcome: sizes, call
 * counts, cell texts, pixels and the recorded answer. A small subclass that counts its calls tests
 * the resize grip alone, and a fixture fills an ImportCSVWindow from CSV text for the rest. Each
 * test waits until its window is exposed before it sends events or grabs an image. Expected
 * positions are pixels from the window's top left corner, so a change to the layout or the size
 * limits changes them too.
 */
#include <support/csv/CSVParser.h>
#include <support/csvui/ImportCSVWindow.h>
#include <support/csvui/ResizableSheet.h>

#include <ui/ListCellRecords.h>
#include <ui/MegaListbox.h>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPainter>
#include <QPushButton>
#include <QTest>

namespace {

// Counts the calls the base class makes, and answers MouseDown with a fixed value, which decides
// whether drags and releases are passed on.
class RecordingSheet : public ResizableSheet
{
public:
    explicit RecordingSheet(bool takesClicks) : m_takesClicks(takesClicks)
    {
        // The start size lies 50 pixels from each limit in both directions, so a drag can reach
        // either one.
        setMinimumSize(200, 150);
        setMaximumSize(300, 250);
        resize(250, 200);
    }
    int resizing = 0, resized = 0, drags = 0, ups = 0;

protected:
    bool MouseDown(int, int) override { return m_takesClicks; }
    void MouseDrag(int, int) override { ++drags; }
    void MouseUp(int, int) override { ++ups; }
    void Resizing() override { ++resizing; }
    void Resized() override { ++resized; }
    // Fills the whole sheet, so a pixel of another colour must have been drawn afterwards.
    void Paint(QPainter &g) override { g.fillRect(rect(), Qt::red); }

private:
    bool m_takesClicks;
};

// Each step is relative to the point before it: from (395, 314), the steps (100, 100) and (200,
// 300) move to (495, 414) and then (695, 714), where the button is released.
void dragBy(QWidget &w, QPoint from, const std::vector<QPoint> &steps)
{
    QTest::mousePress(&w, Qt::LeftButton, {}, from);
    QPoint at = from;
    for (const QPoint &step : steps) {
        at += step;
        QTest::mouseMove(&w, at);
    }
    QTest::mouseRelease(&w, Qt::LeftButton, {}, at);
}

} // namespace

TEST(ResizableSheet, OnlyTheCornerSquareIsTheGripAndDragsClampToTheLimits)
{
    struct Case
    {
        const char *name;
        QPoint pressFromCorner; // offset from (W, H)
        QPoint move;
        QSize expected;
    };
    // The grip is 15 pixels square: an offset of -15 hits it and -16 misses.
    const std::vector<Case> cases = {
        {"one pixel outside misses", {-16, -16}, {20, 20}, {250, 200}},
        {"left of the zone misses", {-16, -5}, {20, 20}, {250, 200}},
        {"inside takes it", {-15, -15}, {20, 10}, {270, 210}},
        {"beyond the maximum stops there", {-5, -5}, {200, 200}, {300, 250}},
        {"below the minimum stops there", {-5, -5}, {-200, -200}, {200, 150}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSheet sheet(false);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // Showing the window may already have called the hooks, so counting starts here.
        sheet.resizing = sheet.resized = 0;
        const QPoint start = QPoint(sheet.width(), sheet.height()) + c.pressFromCorner;
        // Two moves that add up exactly to c.move, so a hit gives two Resizing calls and, on
        // release, one Resized. A move that is clamped counts as well: with (200, 200) the first
        // half already reaches the maximum.
        dragBy(sheet, start, {c.move / 2, c.move - c.move / 2});
        EXPECT_EQ(sheet.size(), c.expected);
        // Relies on each row that hits the grip ending at another size than the start.
        const bool grip = c.expected != QSize(250, 200);
        EXPECT_EQ(sheet.resizing, grip ? 2 : 0);
        EXPECT_EQ(sheet.resized, grip ? 1 : 0);
    }
}

TEST(ResizableSheet, PassesDragAndUpOnlyToASubclassThatTookTheClick)
{
    for (const bool takes : {false, true}) {
        RecordingSheet sheet(takes);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        // Two moves and one release in the middle, then one move and one release on the grip, make
        // 3 drags and 2 ups. A subclass that takes clicks thus gets them in the corner too.
        dragBy(sheet, {20, 20}, {{5, 5}, {5, 5}});
        dragBy(sheet, {sheet.width() - 3, sheet.height() - 3}, {{5, 5}});
        EXPECT_EQ(sheet.drags, takes ? 3 : 0);
        EXPECT_EQ(sheet.ups, takes ? 2 : 0);
    }
}

TEST(ResizableSheet, DrawsTheGripOverTheSubclassPainting)
{
    RecordingSheet sheet(false);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    const QImage image = sheet.grab().toImage();
    const int w = sheet.width(), h = sheet.height();
    EXPECT_EQ(QColor(image.pixel(w - 6, h - 7)), QColor(114, 114, 114)); // on the long line
    EXPECT_EQ(QColor(image.pixel(w - 5, h - 4)), QColor(114, 114, 114)); // on the middle line
    EXPECT_EQ(QColor(image.pixel(w - 3, h - 2)), QColor(60, 60, 60));    // the short one
    // A pixel between the grip's lines stays red: the grip adds lines and does not clear its
    // square.
    EXPECT_EQ(QColor(image.pixel(w - 8, h - 8)), QColor(Qt::red));
}

namespace {

struct MappingFixture
{
    // Fields count from 1 and list rows from 0, hence k - 1. The list is filled and the reader
    // attached before the window is shown.
    explicit MappingFixture(const QString &csv) : reader(csv, false)
    {
        for (int k = 1; k <= reader.FieldCount(); ++k) {
            sheet.LBFieldMapping->AddRow(QStringLiteral("field%1").arg(k), ImportCSVWindow::doNotImport());
            sheet.LBFieldMapping->setCellTag(k - 1, 1, QString());
        }
        sheet.LBFieldMapping->ColumnOptions(1)->Options->append({ImportCSVWindow::doNotImport(), "Keyword"});
        sheet.CVSRecords = &reader;
        sheet.show();
    }
    QStringList column(int c) const
    {
        QStringList cells;
        for (int r = 0; r < sheet.LBFieldMapping->ListCount(); ++r)
            cells << sheet.LBFieldMapping->Cell(r, c);
        return cells;
    }
    // Declared before the sheet so that it is built first and destroyed last, as the sheet holds a
    // pointer to it.
    CSVParser reader;
    ImportCSVWindow sheet;
};

} // namespace

TEST(ImportCSVWindow, FirstLineIsHeaderRelabelsRowsAndProposesTargets)
{
    MappingFixture f(QStringLiteral("kEyWoRd,Volume,Keyword\nseo,10,x\n"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.sheet));
    // Gives Volume a target beforehand, to show that ticking the box replaces it with "Do not
    // Import" when the header matches no option.
    f.sheet.LBFieldMapping->setCell(1, 1, QStringLiteral("Keyword"));
    QTest::mouseClick(f.sheet.BtnUseFirstLine, Qt::LeftButton, {}, QPoint(5, 10));
    ASSERT_TRUE(f.sheet.BtnUseFirstLine->isChecked());
    EXPECT_EQ(f.column(0), QStringList({"kEyWoRd", "Volume", "Keyword"}));
    // The match ignores case, and the cell takes the header's spelling, not the option's.
    EXPECT_EQ(f.column(1), QStringList({"kEyWoRd", "Do not Import", "Keyword"}));
    EXPECT_EQ(f.reader.IdxField(1).Value, "kEyWoRd") << "the sheet never moves the reader";

    // Unticking brings back the numbered labels but leaves the proposed targets as they are.
    QTest::mouseClick(f.sheet.BtnUseFirstLine, Qt::LeftButton, {}, QPoint(5, 10));
    EXPECT_EQ(f.column(0), QStringList({"field1", "field2", "field3"}));
    EXPECT_EQ(f.column(1), QStringList({"kEyWoRd", "Do not Import", "Keyword"}));
}

TEST(ImportCSVWindow, ReturnImportsEscapeCancelsAndClosingOtherwiseLeavesNoAnswer)
{
    struct Case
    {
        const char *name;
        std::function<void(ImportCSVWindow &)> act;
        QString pressed;
    };
    const std::vector<Case> cases = {
        {"Return", [](ImportCSVWindow &s) { QTest::keyClick(&s, Qt::Key_Return); }, "OK"},
        {"Escape", [](ImportCSVWindow &s) { QTest::keyClick(&s, Qt::Key_Escape); }, "Cancel"},
        {"Import button", [](ImportCSVWindow &s) { QTest::mouseClick(s.BtnOK, Qt::LeftButton); }, "OK"},
        {"Cancel button", [](ImportCSVWindow &s) { QTest::mouseClick(s.BtnCancel, Qt::LeftButton); }, "Cancel"},
        {"closed", [](ImportCSVWindow &s) { s.close(); }, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new sheet for each row, since each action closes it and leaves its answer in
        // ButtonPressed.
        MappingFixture f(QStringLiteral("a,b\n"));
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.sheet));
        f.sheet.activateWindow();
        c.act(f.sheet);
        EXPECT_EQ(f.sheet.ButtonPressed, c.pressed);
        EXPECT_FALSE(f.sheet.isVisible());
    }
}

TEST(ImportCSVWindow, TheGripStretchesTheListAndKeepsTheButtonsAtTheBottom)
{
    MappingFixture f(QStringLiteral("a,b\n"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&f.sheet));
    EXPECT_EQ(f.sheet.size(), QSize(400, 319));
    // The drag asks for 700 by 719 and stops at 600 by 600. The list then ends at 58 + 492 = 550,
    // 10 pixels above the Import button, and keeps 20 at each side.
    dragBy(f.sheet, {395, 314}, {{100, 100}, {200, 300}});
    EXPECT_EQ(f.sheet.size(), QSize(600, 600));
    EXPECT_EQ(f.sheet.BtnOK->geometry(), QRect(501, 560, 79, 20));
    EXPECT_EQ(f.sheet.BtnUseFirstLine->geometry(), QRect(20, 559, 182, 20));
    EXPECT_EQ(f.sheet.LBFieldMapping->geometry(), QRect(20, 58, 560, 492));
    // Asks for 100 by 100 and stops at the minimum. The buttons stay 40 pixels above the bottom
    // edge: 560 of 600 before, 260 of 300 now.
    dragBy(f.sheet, {595, 595}, {{-500, -500}});
    EXPECT_EQ(f.sheet.size(), QSize(400, 300));
    EXPECT_EQ(f.sheet.BtnCancel->geometry(), QRect(210, 260, 79, 20));
}

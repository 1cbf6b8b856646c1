// How a project row is painted, read from the list's own pixels (run at scale 1 and, as
// "RowPainting.*.scale2", on a double-resolution screen).
#include "ProjectListFixture.h"

#include <platform/ui/Picture.h>

namespace {

using RowPainting = ProjectListTest;

TEST_F(RowPainting, IconBoldWhiteSelectionAndAnEllipsisBeforeTheButton)
{
    makeProject(QStringLiteral("shop"), site());
    makeProject(QStringLiteral("the-garden-centre-of-blue-widgets-and-their-friends-in-the-valley.example"), site());
    WNDLocalDocuments &window = showList();
    MegaListbox &list = *window.LSTProjects;
    ASSERT_EQ(list.ListCount(), 2);
    const int longRow = list.Cell(0, 0) == QStringLiteral("shop.orvp") ? 1 : 0;
    const int shopRow = 1 - longRow;
    clickRow(list, shopRow);

    const QImage image = list.viewport()->grab().toImage();
    const double scale = image.devicePixelRatio();
    ASSERT_TRUE(window.rowIcon() != nullptr);
    EXPECT_EQ(window.rowIcon()->Height(), scale > 1 ? 32 : 16); // file1.png on a double-resolution screen
    const auto pixel = [&](double x, double y) { return image.pixelColor(int(x * scale), int(y * scale)); };
    const auto rowTop = [&](int row) { return list.HeaderHeight() + row * list.RowHeight(); };

    // The icon's blue drum at its place in both rows: drawn at 16 x 16 points from x = 2.
    for (int row : {0, 1}) {
        const QColor drum = pixel(2 + 10, rowTop(row) + 3 + 11.5);
        EXPECT_GT(drum.blue(), drum.red() + 60) << row;
    }
    // The selected row's name: white over its black copy; the other row's is dark on its light ground.
    const auto count = [&](int row, double from, double to, auto test) {
        int n = 0;
        for (double x = from; x < to; x += 1.0 / scale)
            for (double y = rowTop(row) + 2; y < rowTop(row) + list.RowHeight() - 2; y += 1.0 / scale)
                n += test(pixel(x, y)) ? 1 : 0;
        return n;
    };
    const auto white = [](const QColor &c) { return c.red() > 240 && c.green() > 240 && c.blue() > 240; };
    const auto dark = [](const QColor &c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    EXPECT_GT(count(shopRow, 18, 80, white), 10);
    EXPECT_GT(count(shopRow, 18, 80, dark), 5);
    EXPECT_GT(count(longRow, 18, 80, dark), 10);

    // The long name stops before the room kept for the button (its width + 20, and 42 more).
    const int limit = list.ColumnWidthActual(0) - 18 - (list.getButtonWidthForRow(longRow) + 20) - 42 + 18;
    int buttonLeft = list.viewport()->width();
    for (int x = list.viewport()->width() - 1; x > 0; --x)
        if (list.InButton(x, rowTop(longRow) + list.RowHeight() / 2))
            buttonLeft = x;
    ASSERT_LT(limit, buttonLeft);
    EXPECT_GT(count(longRow, limit - 30, limit, dark), 0);          // cut, not dropped
    EXPECT_EQ(count(longRow, limit + 1, buttonLeft - 1, dark), 0);  // nothing drawn into the gap
}

} // namespace

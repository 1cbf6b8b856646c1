#include <analysis/cMultiPageAnalysis.h>
#include <db/DBAnalyze.h>
#include <platform/Desktop.h>
#include <research/LSTLocalKeywordListing.h>
#include <research/ListSEResults.h>
#include <research/listStats.h>
#include <ui/WindowHelpers.h>

#include <gtest/gtest.h>

#include <QImage>
#include <QTest>

#include <memory>

namespace {

std::shared_ptr<cMultiPageAnalysis> analysis()
{
    static DBAnalyze db;
    return std::make_shared<cMultiPageAnalysis>(db, QStringList{});
}

TEST(KeywordListCache, KeptPerKeywordAndEngineAndClearedPerRow)
{
    LSTLocalKeywordListing list;
    list.setColumnCount(1);
    for (const char *keyword : {"seo", "seo-tools", "tools"})
        list.AddRow(QString::fromLatin1(keyword));
    const auto google = analysis(), bing = analysis(), other = analysis();
    list.AssignMultiParser(0, QStringLiteral("Google"), google);
    list.AssignMultiParser(0, QStringLiteral("Bing"), bing);
    // "seo-tools" + "Google" and "seo" + "tools-Google" must not meet.
    list.AssignMultiParser(1, QStringLiteral("Google"), other);
    list.AssignMultiParser(3, QStringLiteral("Google"), analysis()); // out of range: ignored

    EXPECT_EQ(list.GetMultieParser(0, QStringLiteral("Google")), google);
    EXPECT_EQ(list.GetMultieParser(0, QStringLiteral("Bing")), bing);
    EXPECT_EQ(list.GetMultieParser(0, QStringLiteral("tools-Google")), nullptr);
    EXPECT_EQ(list.GetMultieParser(1, QStringLiteral("Google")), other);
    EXPECT_EQ(list.GetMultieParser(2, QStringLiteral("Google")), nullptr);
    EXPECT_EQ(list.GetMultieParser(-1, QStringLiteral("Google")), nullptr);
    EXPECT_EQ(list.GetMultieParser(3, QStringLiteral("Google")), nullptr);

    list.ClearMultiParser(0);
    list.ClearMultiParser(7);
    EXPECT_EQ(list.GetMultieParser(0, QStringLiteral("Google")), nullptr);
    EXPECT_EQ(list.GetMultieParser(0, QStringLiteral("Bing")), nullptr);
    EXPECT_EQ(list.GetMultieParser(1, QStringLiteral("Google")), other);

    // The key is the keyword's text, so a row moved by a removal keeps its statistics.
    list.RemoveRow(0);
    EXPECT_EQ(list.GetMultieParser(0, QStringLiteral("Google")), other);
}

class ResultsListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GLobals::LoadResources();
        list.resize(600, 200);
        list.setColumnCount(3);
        list.setColumnWidths(QStringLiteral("200,100,100"));
        list.setHeading(0, QStringLiteral("URL"));
        list.setHeading(1, QStringLiteral("Rank"));
        list.setHeading(2, QStringLiteral("Title"));
        list.AddRow(QStringLiteral("seo tools"));
        list.setCellTag(0, 0, QStringLiteral("<h>"));
        list.AddResult(QStringLiteral("https://example.com/a"));
        list.setCell(1, 1, QStringLiteral("1"));
        list.AddResult(QString());
        list.AddResult(QStringLiteral("javascript:alert(1)"));
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    }
    int rowY(int row) const { return list.HeaderHeight() + row * list.RowHeight() + list.RowHeight() / 2; }

    ListSEResults list;
};

TEST_F(ResultsListTest, NoRowsEmptiesTheListBeforeTheNextResult)
{
    EXPECT_TRUE(list.isHeadingRow(0));
    EXPECT_FALSE(list.isHeadingRow(1));
    list.NoRows = true;
    list.AddResult(QStringLiteral("https://example.org/"));
    EXPECT_FALSE(list.NoRows);
    ASSERT_EQ(list.ListCount(), 1);
    EXPECT_EQ(list.Cell(0, 0), QStringLiteral("https://example.org/"));
    list.AddResult(QStringLiteral("https://example.net/"));
    EXPECT_EQ(list.ListCount(), 2);
}

TEST_F(ResultsListTest, ArrowStripAtTheRightEndOfTheUrlCell)
{
    struct Case
    {
        int x, row, expected;
    } cases[] = {
        {190, 1, 1},  // inside the 22-point strip
        {178, 1, 1},  // its left edge
        {177, 1, -1}, // left of it
        {200, 1, -1}, // the next column
        {190, 0, -1}, // the heading row has no arrow
        {190, 2, -1}, // an empty cell has none
    };
    for (const Case &c : cases)
        EXPECT_EQ(list.ArrowRowAt(c.x, rowY(c.row)), c.expected) << c.x << "," << c.row;
    EXPECT_EQ(list.ArrowRowAt(190, list.HeaderHeight() - 1), -1);

    list.setScrollBarHorizontal(true);
    list.setColumnWidths(QStringLiteral("400,300,300"));
    list.setScrollPositionX(50);
    EXPECT_EQ(list.ArrowRowAt(400 - 50 - 5, rowY(1)), 1);
    EXPECT_EQ(list.ArrowRowAt(400 - 5, rowY(1)), -1);
}

TEST_F(ResultsListTest, ArrowClickOpensOnlyWebAddresses)
{
    QStringList opened;
    platform::Desktop::setOpenURLHandler([&opened](const QString &url) {
        opened << url;
        return true;
    });
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(190, rowY(1)));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(190, rowY(3)));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(50, rowY(1)));
    platform::Desktop::setOpenURLHandler({});
    EXPECT_EQ(opened, QStringList{QStringLiteral("https://example.com/a")});
    EXPECT_EQ(list.ListIndex(), 1); // only the press left of the arrow selected a row
}

TEST_F(ResultsListTest, HeadingRowPaintsItsBandAndBackground)
{
    const QImage image = list.viewport()->grab().toImage();
    const int y = rowY(0);
    EXPECT_EQ(image.pixelColor(5, y), QColor(0xCD, 0xDC, 0xF3));
    EXPECT_EQ(image.pixelColor(390, y), QColor(0xE8, 0xEF, 0xFA));
}

TEST(StatsList, IsHierarchicalWithItsHeading)
{
    listStats list;
    EXPECT_TRUE(list.Hierarchical());
    EXPECT_EQ(list.Heading(0), QStringLiteral("Title Stats"));
}

} // namespace

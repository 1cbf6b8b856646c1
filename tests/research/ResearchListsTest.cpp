#include <analysis/HTMLPageParser.h>
#include <analysis/cMultiPageAnalysis.h>
#include <db/DBAnalyze.h>
#include <platform/Desktop.h>
#include <research/LSTLocalKeywordListing.h>
#include <research/ListSEResults.h>
#include <research/listStats.h>
#include <ui/WindowHelpers.h>

#include <gtest/gtest.h>

#include <QFontMetricsF>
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
        {179, 1, 1},  // its first point
        {178, 1, -1}, // its left bound is excluded
        {200, 1, -1}, // the next column
        {290, 1, -1}, // a "Rank" column has none
        {190, 0, -1}, // the heading row has no arrow
        {190, 2, 2},  // an empty result cell has its arrow too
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

TEST_F(ResultsListTest, HeadingRowsAreDeeperBlueAndResultRowsLightWithAStrip)
{
    const QImage image = list.viewport()->grab().toImage();
    const int heading = list.HeaderHeight() + 2;
    const int result = list.HeaderHeight() + list.RowHeight() + 2;
    EXPECT_EQ(image.pixelColor(390, heading), ListSEResults::kHeadingBack);
    EXPECT_EQ(image.pixelColor(5, result), ListSEResults::kHeadingBack);
    EXPECT_EQ(image.pixelColor(150, result), ListSEResults::kResultBack);
    EXPECT_EQ(image.pixelColor(199, result), ListSEResults::kColumnLine);
    // Below the last row: the result colour.
    EXPECT_EQ(image.pixelColor(150, list.HeaderHeight() + 5 * list.RowHeight() + 2), ListSEResults::kResultBack);
}

// The darkest pixel of a region: where text is drawn.
int darkest(const QImage &image, const QRect &area)
{
    int value = 255;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            value = qMin(value, qGray(image.pixel(x, y)));
    return value;
}

TEST(ResultsList, BadgesShowRankAndChangeInTheirColours)
{
    GLobals::LoadResources();
    for (const float scale : {1.0f, 2.0f}) {
        ListSEResults list;
        list.resize(500, 220);
        list.setColumnCount(4);
        list.setColumnWidths(QStringLiteral("160,100,100,140"));
        list.setHeading(0, QStringLiteral("URL"));
        list.setHeading(1, QStringLiteral("Rank"));
        list.setHeading(2, QStringLiteral("Change"));
        list.setHeading(3, QStringLiteral("Title"));
        list.AddRow(QStringLiteral("shoes"));
        list.setCellTag(0, 0, QStringLiteral("<h>"));
        for (const char *change : {"3", "-2", "0", "n/a", ""}) {
            list.AddResult(QStringLiteral("http://a.example/"));
            list.setCell(list.LastIndex(), 1, QStringLiteral("4"));
            list.setCell(list.LastIndex(), 2, QString::fromLatin1(change));
        }
        list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
        list.retinaScaleFactor = scale;
        const QImage image = list.viewport()->grab().toImage();
        // The pixels of the cell in the colour: a badge fills most of 16 rows of its width.
        const auto probe = [&](int row, int column, const QColor &color) {
            int count = 0;
            const int top = list.HeaderHeight() + row * list.RowHeight();
            for (int y = top; y < top + list.RowHeight(); ++y)
                for (int x = list.ColumnLeft(column); x < list.ColumnLeft(column) + list.ColumnWidthActual(column); ++x)
                    count += image.pixelColor(x, y) == color ? 1 : 0;
            return count;
        };
        SCOPED_TRACE(scale);
        EXPECT_GT(probe(1, 1, ListSEResults::kBadgeDark), 150);
        EXPECT_GT(probe(1, 2, ListSEResults::kBadgeRise), 150);
        EXPECT_EQ(probe(1, 2, ListSEResults::kBadgeFall), 0);
        EXPECT_GT(probe(2, 2, ListSEResults::kBadgeFall), 150);
        EXPECT_GT(probe(3, 2, ListSEResults::kBadgeDark), 150); // "0" reads "-"
        EXPECT_GT(probe(4, 2, ListSEResults::kBadgeDark), 150); // not a number: grey
        EXPECT_EQ(probe(4, 2, ListSEResults::kBadgeRise), 0);
        // An empty badge cell reads "N/A" in grey: no badge colour, no black.
        const QRect empty(list.ColumnLeft(2) + 2, list.HeaderHeight() + 5 * list.RowHeight() + 2, 96, list.RowHeight() - 4);
        EXPECT_GT(darkest(image, empty), 0x90);
        EXPECT_LT(darkest(image, empty), 0xE0);
    }
    EXPECT_EQ(ListSEResults::BadgeFor(QStringLiteral("Change"), QStringLiteral("3"), true).color, QColor(Qt::white));
    EXPECT_EQ(ListSEResults::BadgeFor(QStringLiteral("change"), QStringLiteral("3"), true).textColor, ListSEResults::kBadgeDark);
    EXPECT_EQ(ListSEResults::BadgeFor(QStringLiteral("Last Rank"), QStringLiteral("0"), false).text, QStringLiteral("0"));
}

TEST(ResultsList, MultiSelectionAndTheEngravedEmptyText)
{
    GLobals::LoadResources();
    ListSEResults list;
    list.resize(400, 160);
    list.setColumnCount(2);
    list.setColumnWidths(QStringLiteral("200,200"));
    list.setHeading(0, QStringLiteral("URL"));
    list.setHeading(1, QStringLiteral("Title"));
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const QRect message(5, list.HeaderHeight(), 150, list.RowHeight());
    QImage image = list.viewport()->grab().toImage();
    EXPECT_LT(darkest(image, message), 0x30); // black on an active list
    EXPECT_NE(image.pixelColor(199, list.HeaderHeight() + 30), ListSEResults::kColumnLine); // no separators yet
    list.setEnabled(false);
    image = list.viewport()->grab().toImage();
    EXPECT_GT(darkest(image, message), 0x90); // grey when disabled
    list.setEnabled(true);

    list.setSelectionType(1);
    for (int i = 0; i < 3; ++i)
        list.AddResult(QStringLiteral("http://a.example/%1").arg(i));
    list.setSelected(0, true);
    list.setSelected(1, true);
    list.HasFocus = true;
    image = list.viewport()->grab().toImage();
    const int row1 = list.HeaderHeight() + list.RowHeight();
    EXPECT_EQ(image.pixelColor(300, row1), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(300, row1 + 5), GLobals::DarkHighLightColor);
    EXPECT_EQ(image.pixelColor(300, row1 + list.RowHeight() + 5), ListSEResults::kResultBack);
    EXPECT_EQ(list.CellAlignmentOffset(0, 0), ListSEResults::kResultIndent);
}

TEST(StatsList, IsHierarchicalWithItsHeading)
{
    listStats list;
    EXPECT_TRUE(list.Hierarchical());
    EXPECT_EQ(list.Heading(0), QStringLiteral("Title Stats"));
}

std::shared_ptr<HTMLPageParser> page(const QString &url, std::optional<htmlTitle> title)
{
    auto p = std::make_shared<HTMLPageParser>();
    p->URL = url;
    p->Title = std::move(title);
    return p;
}

QStringList rows(const listStats &list)
{
    QStringList texts;
    for (int r = 0; r < list.ListCount(); ++r)
        texts << list.Cell(r, 0);
    return texts;
}

TEST(StatsList, OneRowPerPageThatOpensToItsTitleFigures)
{
    listStats list;
    list.AddRow(QStringLiteral("left over"));
    const auto kept = analysis();
    cMultiPageAnalysis &comparison = *kept;
    htmlTitle shoes;
    shoes.title = QStringLiteral("Red shoes");
    shoes.Count = 2;
    shoes.Density = 0.25;
    shoes.Prominence = 87.5;
    comparison.urlInfo = {page(QStringLiteral("http://b.example/"), shoes), page(QStringLiteral("http://a.example/"), std::nullopt),
                          page(QStringLiteral("http://c.example/"), htmlTitle{})};
    list.ShowStatsFor(comparison);
    EXPECT_EQ(rows(list), (QStringList{"Red shoes", "http://a.example/", ""}));

    list.setExpanded(0, true);
    EXPECT_EQ(rows(list), (QStringList{"Red shoes", "Count: 2", "Density 0.25", "Prominence: 87.5", "http://a.example/", ""}));
    list.setExpanded(0, false);
    list.setExpanded(0, true); // once more: the same three rows, not six
    EXPECT_EQ(list.ListCount(), 6);
    list.setExpanded(4, true); // no title: nothing under it
    EXPECT_EQ(list.ListCount(), 6);
    list.setExpanded(5, true); // an empty title: the figures, all 0
    EXPECT_EQ(rows(list).mid(6), (QStringList{"Count: 0", "Density 0", "Prominence: 0"}));

    comparison.urlInfo.clear();
    list.ShowStatsFor(comparison);
    EXPECT_EQ(list.ListCount(), 0);
}

TEST(KeywordListCache, KeysIgnoreLetterCaseAndFollowTheRowsText)
{
    LSTLocalKeywordListing list;
    list.setColumnCount(1);
    list.AddRow(QStringLiteral("Red Shoes"));
    list.AddRow(QStringLiteral("red shoes"));
    const auto google = analysis();
    list.AssignMultiParser(0, QStringLiteral("Google"), google);
    list.AssignMultiParser(0, QStringLiteral("Google"), google); // again: still the one entry
    EXPECT_EQ(list.GetMultieParser(1, QStringLiteral("GOOGLE")), google);
    list.setCell(0, 0, QStringLiteral("boots"));
    EXPECT_EQ(list.GetMultieParser(0, QStringLiteral("Google")), nullptr);
    EXPECT_EQ(list.GetMultieParser(1, QStringLiteral("Google")), google);
    list.ClearMultiParser(1);
    EXPECT_EQ(list.GetMultieParser(1, QStringLiteral("Google")), nullptr);
}

} // namespace

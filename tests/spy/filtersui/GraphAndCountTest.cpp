/*
 * Checks a pie chart canvas and a counting list, both by the values they report and by the pixels
 * they paint. The canvas tests render labels and values into a picture, then compare slice angles,
 * centres and label places with hand-worked geometry. The list tests share a fixture that stores
 * 48 URLs with known repeats. They analyse a column, then check counts, sorting and painted bars,
 * and feed the selected rows back into a query to see that it finds the same URLs. Sizes and
 * scales are set before rendering, because the expected pixels depend on them.
 */
#include "../SpyProject.h"

#include <spy/filters/SpyQuery.h>
#include <spy/filtersui/cGraphCanvas.h>
#include <spy/filtersui/cLSTAnalyze.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QTest>
#include <QtMath>

namespace {

class GraphCanvasTest : public SpyProject
{
protected:
    // The colour of the pie at `distance` from the centre, `angle` degrees clockwise from twelve o'clock.
    static QRgb at(const cGraphCanvas &graph, double distance, double angle)
    {
        // Angles run clockwise from the top while picture y grows downwards, so x takes the sine
        // and y subtracts the cosine: 90 degrees lands to the right of the centre, 180 below it.
        const double r = qDegreesToRadians(angle);
        const QPointF p(graph.center().x() + distance * std::sin(r), graph.center().y() - distance * std::cos(r));
        // Alpha is forced to opaque here and in the expected colours, so only red, green and blue
        // are compared.
        return graph.graphPicture.pixel(p.toPoint()) | 0xFF000000;
    }
};

TEST_F(GraphCanvasTest, SlicesStartAt35DegreesClockwiseAndSmallLabelsSitOnTheRim)
{
    cGraphCanvas graph;
    graph.resize(270, 240);
    // A fixed scale makes the pixel figures below hold: at 1, a 270 by 240 control gives a radius
    // of 100.
    graph.scaleOverride = 1;
    graph.Update(); // nothing rendered yet: an empty pie
    ASSERT_FALSE(graph.graphPicture.isNull());
    EXPECT_TRUE(graph.slices().isEmpty());

    graph.RenderGraph({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")},
                      {50, 30, 15, 5}, QStringLiteral("Country"), QStringLiteral("****"));
    ASSERT_EQ(graph.slices().size(), 4);
    EXPECT_EQ(graph.radius(), 100);
    // The values add up to 100, so each unit is 3.6 degrees: 50 spans 180, 30 spans 108, 15 spans
    // 54. The last slice runs from 377 to 395, which is 35 again after a full turn.
    const double edges[] = {35, 215, 323, 377}; // 35 + 180, + 108, + 54
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const cGraphCanvas::Slice &s = graph.slices()[i];
        EXPECT_NEAR(s.startAngle, edges[i], 1e-9);
        EXPECT_EQ(s.center, graph.center()); // "****" names no slice
        // Just clockwise of its start edge the pie shows this slice, just before it the previous one.
        EXPECT_EQ(at(graph, 60, edges[i] + 3), s.color | 0xFF000000);
        // The index wraps round, so slice 0 is preceded by slice 3. Three degrees at distance 60
        // is about 3 pixels, enough to miss blended edge pixels yet well inside even the 18-degree
        // slice.
        EXPECT_EQ(at(graph, 60, edges[i] - 3), graph.slices()[(i + 3) % 4].color | 0xFF000000);
        const double labelDistance = QLineF(s.center, s.labelAt).length();
        // Labels sit at three quarters of the radius, 75 of 100; the 5 per cent slice has its
        // label at the full radius.
        EXPECT_NEAR(labelDistance, i == 3 ? 100.0 : 75.0, 1e-6);
        EXPECT_EQ(s.onRim, i == 3);
    }
    EXPECT_EQ(graph.slices()[1].label, QStringLiteral("30%"));

    // Exactly 6 per cent stays inside.
    graph.RenderGraph({QStringLiteral("a"), QStringLiteral("b")}, {94, 6}, {}, {});
    EXPECT_FALSE(graph.slices()[1].onRim);
}

TEST_F(GraphCanvasTest, AControlTooLowForThePieGetsASmallerOneThatIsNotClipped)
{
    cGraphCanvas graph;
    // A pie of radius 100 needs 200 pixels of height, so 194 forces a smaller one.
    graph.resize(270, 194);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        graph.scaleOverride = scale;
        // Slice a covers 70 per cent, 252 degrees from 35, so its middle is at 161 degrees.
        // Pulling it out moves it almost straight down, towards the edge where height is short.
        graph.RenderGraph({QStringLiteral("a"), QStringLiteral("b")}, {70, 30}, {}, QStringLiteral("a"));
        const double f = scale > 1 ? 2 : 1;
        EXPECT_LT(graph.radius(), 100 * f);
        // The pulled-out slice's rim stays inside the picture, with a pixel to spare.
        for (const cGraphCanvas::Slice &s : graph.slices()) {
            // The check uses the slice's own centre, which differs from the pie's for the
            // pulled-out slice.
            EXPECT_GE(s.center.y() - graph.radius(), 0.0);
            EXPECT_LE(s.center.y() + graph.radius(), graph.graphPicture.height() - 1.0);
        }
    }
}

TEST_F(GraphCanvasTest, SmallSlicesNextToEachOtherShowNoLabelsOverEachOther)
{
    cGraphCanvas graph;
    graph.resize(270, 240);
    for (const float scale : {1.0f, 2.0f}) {
        SCOPED_TRACE(scale);
        graph.scaleOverride = scale;
        // The country count's long tail: a few large slices, then a run of thin ones on the rim.
        QStringList labels;
        // The sum is 1449. The first six values are each above 6 per cent; 26 is about 1.8 per
        // cent, and the 8 after it spans only 2 degrees, some 3.5 pixels of rim at radius 100, too
        // little for a line of text.
        QList<double> values = {389, 307, 256, 191, 138, 99, 26, 8, 7, 7, 6, 5, 4, 3, 2, 1, 0};
        for (qsizetype i = 0; i < values.size(); ++i)
            labels << QString::number(i);
        graph.RenderGraph(labels, values, {}, {});
        QFont font(QStringLiteral("DejaVu Sans"));
        // The size is given in pixels so that it does not depend on the picture's resolution: 11
        // at scale 1, 21 at scale 2.
        font.setPixelSize(qRound(8 * scale * 4.0 / 3.0));
        const QFontMetricsF metrics(font, &graph.graphPicture);
        QList<QRectF> shown;
        for (const cGraphCanvas::Slice &s : graph.slices()) {
            if (!s.labelShown)
                continue;
            // The box is centred on labelAt and only anchors the text; the result is the area the
            // centred text itself takes, which is what must not overlap.
            const QRectF ink = metrics.boundingRect(QRectF(s.labelAt - QPointF(40 * scale, 10 * scale), QSizeF(80 * scale, 20 * scale)),
                                                    Qt::AlignCenter, s.label);
            for (const QRectF &other : shown)
                EXPECT_FALSE(other.intersects(ink)) << s.label.toStdString();
            shown << ink;
        }
        // Every slice of a visible size keeps its label; an empty slice shows none.
        for (int i = 0; i < 7; ++i)
            EXPECT_TRUE(graph.slices()[i].labelShown) << i;
        EXPECT_FALSE(graph.slices().last().labelShown);
        // Sixteen slices are not empty. Fewer labels than that shows that some were dropped to
        // avoid overlaps, not that all happened to fit.
        EXPECT_LT(shown.size(), values.size() - 1);
    }
}

TEST_F(GraphCanvasTest, TheExplodedSliceMovesOutAlongItsMiddle)
{
    cGraphCanvas graph;
    graph.resize(270, 240);
    graph.scaleOverride = 1;
    graph.RenderGraph({QStringLiteral("a"), QStringLiteral("b")}, {50, 50}, {}, QStringLiteral("b"));
    const cGraphCanvas::Slice &b = graph.slices()[1];
    // b runs from 215 to 395 degrees: its middle is at 305 degrees.
    const QPointF moved = b.center - graph.center();
    EXPECT_NEAR(QLineF(QPointF(), moved).length(), cGraphCanvas::kExplodeDistance, 1e-6);
    // The sine of 305 degrees is about -0.82, so the slice moves to the left; the length alone
    // would not show the direction.
    EXPECT_NEAR(moved.x(), cGraphCanvas::kExplodeDistance * std::sin(qDegreesToRadians(305.0)), 1e-6);
    EXPECT_EQ(graph.slices()[0].center, graph.center());
    // The labels and values of the last render are kept, so changing the name and calling Update
    // is enough to pull out the other slice.
    graph.mExplode = QStringLiteral("a");
    graph.Update();
    EXPECT_NE(graph.slices()[0].center, graph.center());
    EXPECT_EQ(graph.slices()[1].center, graph.center());
}

TEST_F(GraphCanvasTest, AtScaleTwoTheChartRendersTwiceAsLargeAndPaintsAtTheControlsSize)
{
    cGraphCanvas graph;
    graph.resize(270, 240);
    graph.scaleOverride = 2;
    graph.RenderGraph({QStringLiteral("a"), QStringLiteral("b")}, {70, 30}, {}, {});
    EXPECT_EQ(graph.graphPicture.size(), QSize(540, 480));
    EXPECT_EQ(graph.radius(), 200);
    const QImage shown = graph.grab().toImage();
    // The picture is 540 by 480, but the control paints it scaled down to its own 270 by 240. The
    // grabbed size equals the control's at a device pixel ratio of 1.
    EXPECT_EQ(shown.size(), QSize(270, 240));
    // The pie fills the control: its centre holds slice colour.
    EXPECT_NE(qAlpha(shown.pixel(135, 60)), 0);
}

class CountListTest : public SpyProject
{
protected:
    // Stores 24 + 12 + 9 + 3 = 48 URLs. Ignoring case, the country column has three values; 33
    // URLs link back and 15 do not. The page ranks cycle through 0, 5 and 10. m_next runs on
    // across the rows, so no URL is repeated.
    void SetUp() override
    {
        SpyProject::SetUp();
        const struct
        {
            const char *country;
            int n;
            bool back;
        } rows[] = {{"Germany", 24, true}, {"germany", 12, false}, {"Österreich", 9, true}, {"\"title\"", 3, false}};
        for (const auto &r : rows)
            for (int i = 0; i < r.n; ++i)
                addUrl({{QStringLiteral("url"), QStringLiteral("http://x%1.example/").arg(m_next++)},
                        {QStringLiteral("country"), QString::fromUtf8(r.country)},
                        {QStringLiteral("linksToOriginalSite"), r.back},
                        {QStringLiteral("pageRank"), i % 3 * 5}});
        m_db->CommitDB();
        m_list.resize(360, 200);
        m_list.onGetDB = [this] { return m_db.get(); };
        m_list.onFinishedAnalysis = [this] { ++m_finished; };
        m_list.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_list));
        m_list.setColumnWidths(QStringLiteral("120,240"));
    }

    int m_next = 0;
    int m_finished = 0;
    // Declared after the counter its callback raises, so it is destroyed first.
    cLSTAnalyze m_list;
};

TEST_F(CountListTest, CountsGroupIgnoringCaseAndPicksMatchTheStoredValues)
{
    m_list.setSortedColumn(1);
    m_list.Analyze(QStringLiteral("Country"), SpyQuery(nullptr));
    // The callback has already run when Analyze returns; nothing here waits for events.
    EXPECT_EQ(m_finished, 1);
    EXPECT_EQ(m_list.Heading(0), QStringLiteral("Country"));
    EXPECT_EQ(m_list.Heading(1), QStringLiteral("Amount"));
    ASSERT_EQ(m_list.ListCount(), 3);
    // "Germany" and "germany" share a row: 24 + 12.
    EXPECT_EQ(m_list.Cell(0, 1), QStringLiteral("36"));
    EXPECT_EQ(m_list.Cell(1, 0), QStringLiteral("Österreich")); // shown as itself
    EXPECT_EQ(m_list.Cell(2, 0), QStringLiteral("\"title\""));
    EXPECT_EQ(m_list.Total(), 48);

    // Picking rows narrows the results to exactly those values, quotes and letters outside ASCII too.
    m_list.setSelected(1, true);
    m_list.setSelected(2, true);
    QString column;
    const QVariantList picks = m_list.GetSelectionsCriteria(column);
    EXPECT_EQ(column, QStringLiteral("country"));
    ASSERT_EQ(picks.size(), 2);
    SpyQuery narrowed(nullptr);
    narrowed.narrow(column, picks);
    // The two picked rows hold 9 and 3 URLs.
    EXPECT_EQ(SpyQuery::run(*m_db, narrowed.count())->IdxField(1).IntegerValue(), 12);
    // Every row selected narrows nothing.
    m_list.setSelected(0, true);
    // An empty list therefore means no restriction, not that nothing matches.
    EXPECT_TRUE(m_list.GetSelectionsCriteria(column).isEmpty());

    // An empty heading repeats the last column.
    m_list.Analyze({}, SpyQuery(nullptr));
    EXPECT_EQ(m_list.CurrentColumn, QStringLiteral("Country"));
    EXPECT_EQ(m_finished, 2);
}

TEST_F(CountListTest, BooleansShowYesAndNoAndSelectTheirOwnRows)
{
    m_list.Analyze(QStringLiteral("Links Back"), SpyQuery(nullptr));
    ASSERT_EQ(m_list.ListCount(), 2);
    for (int row = 0; row < 2; ++row) {
        m_list.setListIndex(row);
        QString column;
        const QVariantList picks = m_list.GetSelectionsCriteria(column);
        ASSERT_EQ(picks.size(), 1);
        SpyQuery narrowed(nullptr);
        narrowed.narrow(column, picks);
        // The row's own text decides the expected count, so the test does not depend on which
        // value is listed first: 24 + 9 for Yes, 12 + 3 for the other.
        const int expected = m_list.Cell(row, 0) == QLatin1String("Yes") ? 33 : 15;
        EXPECT_EQ(SpyQuery::run(*m_db, narrowed.count())->IdxField(1).IntegerValue(), expected) << row;
        EXPECT_EQ(m_list.Cell(row, 1).toInt(), expected);
    }
}

TEST_F(CountListTest, NumbersSortLargestFirstAndTextColumnsAsText)
{
    m_list.Analyze(QStringLiteral("URL PageRank"), SpyQuery(nullptr));
    m_list.setSortedColumn(0);
    m_list.Sort();
    // Compared as text, "5" would come before "10" in descending order; 10 on top shows that the
    // values are compared as numbers.
    EXPECT_EQ(m_list.Cell(0, 0), QStringLiteral("10"));
    EXPECT_EQ(m_list.Cell(2, 0), QStringLiteral("0"));
    m_list.setSortedColumn(1);
    m_list.Sort();
    // Each rank belongs to 8 + 4 + 3 + 1 = 16 URLs, so the counts tie and a strict comparison
    // would fail.
    EXPECT_GE(m_list.Cell(0, 1).toInt(), m_list.Cell(1, 1).toInt());
    m_list.Analyze(QStringLiteral("Country"), SpyQuery(nullptr));
    m_list.setSortedColumn(0);
    m_list.Sort();
    // Text sorts ascending, and a quotation mark comes before the letters.
    EXPECT_EQ(m_list.Cell(0, 0), QStringLiteral("\"title\""));
}

TEST_F(CountListTest, BarsStartPastTheWidestCountAndEndFifteenBeforeTheEdge)
{
    // Scans one line of pixels through the middle of a row and returns where the bar starts and
    // the position just past its end, both relative to the column's left edge. Other colours in
    // between do not matter, since only the first and last match are kept. Without a bar it
    // returns -1 and 0.
    auto barEnds = [this](int row) {
        const QImage shot = m_list.viewport()->grab().toImage();
        const int left = m_list.ColumnLeft(1);
        const int y = m_list.HeaderHeight() + row * m_list.GetRowHeight() + m_list.GetRowHeight() / 2;
        int first = -1, last = -1;
        for (int x = left; x < left + m_list.ColumnWidthActual(1); ++x) {
            const QRgb p = shot.pixel(x, y) | 0xFF000000;
            if (p == qRgb(182, 182, 183) || p == qRgb(134, 135, 136)) {
                if (first < 0)
                    first = x - left;
                last = x - left;
            }
        }
        return std::pair{first, last + 1};
    };
    m_list.setSortedColumn(1);
    m_list.Analyze(QStringLiteral("Country"), SpyQuery(nullptr));
    const int x0 = m_list.MaxTextWidth() + cLSTAnalyze::kBarGap;
    const int full = m_list.ColumnWidthActual(1) - x0 - cLSTAnalyze::kBarEndInset;
    // The bar's length is the share of all 48 URLs, not of the largest count, rounded up to a
    // whole pixel. With 150 pixels available, 36 would give 112.5, so 113, and 3 would give 9.375,
    // so 10.
    EXPECT_EQ(barEnds(0), std::pair(x0, x0 + static_cast<int>(std::ceil(36.0 / 48.0 * full))));
    EXPECT_EQ(barEnds(2), std::pair(x0, x0 + static_cast<int>(std::ceil(3.0 / 48.0 * full))));

    // A value that holds every counted URL: the bar ends 15 pixels before the cell's right edge.
    SpyQuery one(nullptr);
    // Only the 9 URLs of this country are counted now, so the single row is 9 of 9 and its bar
    // takes the full length.
    one.narrow(QStringLiteral("country"), {QStringLiteral("Österreich")});
    m_list.Analyze(QStringLiteral("Country"), one);
    ASSERT_EQ(m_list.ListCount(), 1);
    EXPECT_EQ(barEnds(0).second, m_list.ColumnWidthActual(1) - cLSTAnalyze::kBarEndInset);
    EXPECT_EQ(cLSTAnalyze::CountLabel(QStringLiteral("9"), 9), QStringLiteral("9 (100%)"));
    EXPECT_EQ(cLSTAnalyze::CountLabel(QStringLiteral("12"), 48), QStringLiteral("12 (25%)"));
}

} // namespace

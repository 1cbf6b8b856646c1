#include <spy/transfer/AnalysisCounts.h>

#include <gtest/gtest.h>

using namespace spytransfer;

TEST(AnalysisCounts, PieTakesNineSlicesAndOtherForTheRest)
{
    struct Case
    {
        int rows;
        int slices;
        bool other;
    };
    for (const Case c : {Case{12, 10, true}, Case{10, 10, true}, Case{9, 9, false}, Case{1, 1, false}, Case{0, 0, false}}) {
        QStringList labels;
        QList<qint64> counts;
        qint64 total = 0;
        for (int i = 0; i < c.rows; ++i) {
            labels << QStringLiteral("v%1").arg(i);
            counts << 100 - i;
            total += 100 - i;
        }
        const PieData pie = pieData(labels, counts);
        ASSERT_EQ(pie.values.size(), c.slices) << c.rows;
        double sum = 0;
        for (double v : pie.values)
            sum += v;
        EXPECT_EQ(sum, double(total)) << "the pie's total is the list's";
        // Every row keeps its position, so the tenth row names the "Other" slice.
        EXPECT_EQ(pie.labels.mid(0, c.rows), labels);
        EXPECT_EQ(pie.labels.size(), c.rows + (c.other ? 1 : 0));
        if (c.other) {
            EXPECT_EQ(pie.labels.last(), QStringLiteral("Other"));
            EXPECT_EQ(pie.values.last(), double(total - (100 + 92) * 9 / 2));
        }
    }
}

TEST(AnalysisCounts, ExplodeLabelIsTheFirstSelectedRowOrNone)
{
    const QStringList labels{QStringLiteral("DE"), QStringLiteral("FR")};
    EXPECT_EQ(explodeLabel(labels, 1), QStringLiteral("FR"));
    EXPECT_EQ(explodeLabel(labels, -1), QStringLiteral("****"));
    EXPECT_EQ(explodeLabel(labels, 5), QStringLiteral("****"));
}

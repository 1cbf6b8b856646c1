#include <spy/window/SpyResults.h>
#include <spy/windowui/ResultsList.h>

#include <db/records/mSPY.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

// The order the result list has always given, one comparison at a time: integer columns by their
// leading number, the largest first when ascending; other columns by their case-folded texts; a
// descending sort reverses the comparison, so equal rows keep their order either way.
std::vector<qint64> referenceOrder(const ResultsList &list, int column, int direction)
{
    const bool numeric = mSPY::isIntegerColumn(mSPY::GetDBHeaderForColumnHeader(list.Heading(column)));
    std::vector<int> rows(size_t(list.ListCount()));
    std::iota(rows.begin(), rows.end(), 0);
    std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) {
        int result = 0;
        if (numeric) {
            const double x = SpyResults::leadingNumber(list.Cell(a, column));
            const double y = SpyResults::leadingNumber(list.Cell(b, column));
            result = x < y ? 1 : x > y ? -1 : 0;
        } else {
            const QString x = list.Cell(a, column).toCaseFolded();
            const QString y = list.Cell(b, column).toCaseFolded();
            result = x < y ? -1 : y < x ? 1 : 0;
        }
        return direction < 0 ? result > 0 : result < 0;
    });
    std::vector<qint64> ids;
    for (int r : rows)
        ids.push_back(list.GetID(r));
    return ids;
}

std::vector<qint64> listOrder(const ResultsList &list)
{
    std::vector<qint64> ids;
    for (int r = 0; r < list.ListCount(); ++r)
        ids.push_back(list.GetID(r));
    return ids;
}

} // namespace

// Generated rows full of ties, empty cells, numbers written with thousands separators, signs and
// fractions, and texts differing only in case or past a shared start: every column, both ways,
// sorts exactly as the one-comparison-at-a-time order does.
TEST(ResultsListSort, MatchesTheComparisonOrderOnGeneratedRows)
{
    mSPY::CreateHeadingMaps();
    ResultsList list;
    const QStringList headings{QStringLiteral("URL"), QStringLiteral("Incoming Links"), QStringLiteral("Title"),
                               QStringLiteral("Alexa Rank"), QStringLiteral("Country")};
    list.setColumnCount(int(headings.size()));
    for (int c = 0; c < headings.size(); ++c)
        list.setHeading(c, headings[c]);

    const QStringList numbers{QString(), QStringLiteral("0"), QStringLiteral("7"), QStringLiteral("1,234"),
                              QStringLiteral("1,000,000"), QStringLiteral("1234"), QStringLiteral("-5"),
                              QStringLiteral(" 42"), QStringLiteral("3.5"), QStringLiteral("-0"),
                              QStringLiteral("n/a"), QStringLiteral("12abc"), QStringLiteral("+8"),
                              QStringLiteral("98765432109876543210"), QStringLiteral("0.001"), QStringLiteral("-123456789")};
    const QStringList words{QString(), QStringLiteral("apple"), QStringLiteral("Apple"), QStringLiteral("APPLE"),
                            QStringLiteral("apples"), QStringLiteral("appl"), QStringLiteral("app"),
                            QStringLiteral("Banana split"), QStringLiteral("banana Split"), QStringLiteral("Straße"),
                            QStringLiteral("STRASSE"), QStringLiteral("zebra"), QStringLiteral("Éclair"),
                            QStringLiteral("eclair"), QStringLiteral("10 tips"), QStringLiteral("9 tips"),
                            QStringLiteral(" leading"), QStringLiteral("ab\0c")};
    std::mt19937 random(20261220);
    for (int r = 0; r < 600; ++r) {
        const auto pick = [&](const QStringList &from) { return from[int(random() % unsigned(from.size()))]; };
        list.AddURL(QStringLiteral("http://site%1.example/").arg(random() % 50), r + 1);
        list.setCell(r, 1, pick(numbers));
        list.setCell(r, 2, pick(words) + (random() % 3 == 0 ? QStringLiteral(" ") + pick(words) : QString()));
        list.setCell(r, 3, pick(numbers));
        if (random() % 4 != 0) // some rows never write the cell
            list.setCell(r, 4, pick(words));
    }

    for (int column = 0; column < list.ColumnCount(); ++column) {
        for (const int direction : {1, -1, 1}) {
            SCOPED_TRACE(headings[column].toStdString() + (direction > 0 ? " ascending" : " descending"));
            const std::vector<qint64> expected = referenceOrder(list, column, direction);
            list.setColumnSortDirection(column, direction);
            list.PressHeader(column);
            EXPECT_EQ(listOrder(list), expected);
        }
    }
}

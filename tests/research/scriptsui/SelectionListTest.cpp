#include <research/scriptsui/cLSTgroups.h>

#include <gtest/gtest.h>

#include <QTest>

#include <functional>

namespace {

// Two countries, collapsed; the owner adds the engines when a group expands, as the windows do.
struct Fixture
{
    Fixture()
    {
        list.setHasHeading(false);
        list.resize(260, 300);
        list.AddGroup(QStringLiteral("United States"));
        list.AddGroup(QStringLiteral("Germany"));
        list.onExpandRow = [this](int row, bool) {
            const bool us = list.Cell(row, 0) == QLatin1String("United States");
            const QList<std::pair<const char *, qint64>> engines
                = us ? QList<std::pair<const char *, qint64>>{{"Google US", 1}, {"Bing US", 2}, {"Yahoo US", 3}}
                     : QList<std::pair<const char *, qint64>>{{"Google DE", 4}, {"Bing DE", 5}};
            for (const auto &[name, id] : engines) {
                list.AddRow(QString::fromLatin1(name));
                list.setCellTag(list.LastIndex(), 0, QString::number(id));
            }
        };
        list.onCellAction = [this](int row, int) { actions << row; };
        list.show();
    }
    int rowOf(const QString &text) const { return list.getRowByText(text, 0); }
    // A click on the row's check box, where a user clicks.
    void clickBox(const QString &text)
    {
        const int row = rowOf(text);
        ASSERT_GE(row, 0) << text.toStdString();
        const int x = (list.RowDepth(row) + 1) * 16 + 4 + 6;
        const int y = (row - list.ScrollPosition()) * cLSTgroups::kDefaultRowHeight + cLSTgroups::kDefaultRowHeight / 2;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, y));
    }
    int state(const QString &text) const { return list.CheckboxValue(rowOf(text), 0); }

    cLSTgroups list;
    QList<int> actions;
};

TEST(SelectionListTest, ClickSequences)
{
    struct Case
    {
        const char *what;
        std::function<void(Fixture &)> steps;
        QList<qint64> ids;
        int counted;
        QList<int> groupStates; // United States, Germany
    };
    const QList<Case> cases = {
        {"a collapsed group checked expands with all its engines",
         [](Fixture &f) { f.clickBox(QStringLiteral("Germany")); }, {4, 5}, 2, {0, 1}},
        {"one engine unchecked makes the group mixed",
         [](Fixture &f) {
             f.clickBox(QStringLiteral("United States"));
             f.clickBox(QStringLiteral("Bing US"));
         },
         {1, 3}, 2, {2, 0}},
        {"the last engine unchecked unchecks the group",
         [](Fixture &f) {
             f.clickBox(QStringLiteral("Germany"));
             f.clickBox(QStringLiteral("Google DE"));
             f.clickBox(QStringLiteral("Bing DE"));
         },
         {}, 0, {0, 0}},
        {"collapse keeps the checks, expand shows them again",
         [](Fixture &f) {
             f.clickBox(QStringLiteral("United States"));
             f.clickBox(QStringLiteral("Yahoo US"));
             f.list.setExpanded(f.rowOf(QStringLiteral("United States")), false);
             EXPECT_EQ(f.list.CountSelected(), 0);
             EXPECT_EQ(f.list.GetAllSelectedIds(), (QList<qint64>{1, 2}));
             f.list.setExpanded(f.rowOf(QStringLiteral("United States")), true);
             EXPECT_EQ(f.state(QStringLiteral("Yahoo US")), 0);
         },
         {1, 2}, 2, {2, 0}},
        {"unchecking a collapsed group forgets its engines",
         [](Fixture &f) {
             f.clickBox(QStringLiteral("Germany"));
             f.list.setExpanded(f.rowOf(QStringLiteral("Germany")), false);
             f.clickBox(QStringLiteral("Germany"));
             f.list.setExpanded(f.rowOf(QStringLiteral("Germany")), true);
         },
         {}, 0, {0, 0}},
        {"SelectRows checks shown engines and empties a collapsed group's record",
         [](Fixture &f) {
             f.clickBox(QStringLiteral("Germany"));
             f.list.setExpanded(f.rowOf(QStringLiteral("Germany")), false);
             f.list.setExpanded(f.rowOf(QStringLiteral("United States")), true);
             f.list.SelectRows({3, 4});
         },
         {3}, 1, {2, 0}},
        {"SelectSearchEngine makes one group the only checked one",
         [](Fixture &f) {
             f.clickBox(QStringLiteral("Germany"));
             f.list.SelectSearchEngine(QStringLiteral("United States"));
         },
         {1, 2, 3}, 3, {1, 0}},
        {"SelectSearchEngine with no such group checks nothing",
         [](Fixture &f) {
             f.clickBox(QStringLiteral("Germany"));
             f.list.SelectSearchEngine(QStringLiteral("France"));
         },
         {}, 0, {0, 0}},
        {"PreventClick undoes the click",
         [](Fixture &f) {
             f.list.onPreventClick = [](int, int) { return true; };
             f.clickBox(QStringLiteral("Germany"));
             EXPECT_TRUE(f.actions.isEmpty());
         },
         {}, 0, {0, 0}},
        {"a double-click toggles the row's box",
         [](Fixture &f) {
             const int row = f.rowOf(QStringLiteral("Germany"));
             QTest::mouseDClick(f.list.viewport(), Qt::LeftButton, {}, QPoint(150, row * 22 + 11));
         },
         {4, 5}, 2, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        c.steps(f);
        EXPECT_EQ(f.list.GetAllSelectedIds(), c.ids);
        EXPECT_EQ(f.list.CountSelected(), c.counted);
        EXPECT_EQ((QList<int>{f.state(QStringLiteral("United States")), f.state(QStringLiteral("Germany"))}), c.groupStates);
        for (const qint64 id : c.ids)
            EXPECT_TRUE(f.list.isChecked(id));
    }
}

TEST(SelectionListTest, AGroupRecordCountsFromMinusOne)
{
    cSelectedGroups record;
    EXPECT_EQ(record.Count(), -1);
    record.AddRowInfo(QStringLiteral("42"));
    EXPECT_EQ(record.Count(), 0);
    EXPECT_EQ(record.GetRowInfo(0), 42);
    EXPECT_TRUE(record.HasValue(42));
    cLSTgroups empty;
    EXPECT_TRUE(empty.GetAllSelectedIds().isEmpty());
    EXPECT_EQ(empty.CountSelected(), 0);
}

TEST(SelectionListTest, RowsArePaintedInTheListsColours)
{
    Fixture f;
    f.list.setExpanded(f.rowOf(QStringLiteral("Germany")), true);
    const QImage image = f.list.viewport()->grab().toImage();
    const int width = f.list.ColumnWidthActual(0);
    const auto at = [&](int x, int row) { return image.pixelColor(x, row * 22 + 11); };
    const int engine = f.rowOf(QStringLiteral("Bing DE"));
    EXPECT_EQ(at(width - 12, f.rowOf(QStringLiteral("Germany"))), cLSTgroups::kGroupRow);
    EXPECT_EQ(at(width - 12, engine), cLSTgroups::kBelowRows);
    EXPECT_EQ(at(3, engine), cLSTgroups::kGroupRow); // the strip before the box
    EXPECT_EQ(at(width - 12, f.list.ListCount() + 1), cLSTgroups::kBelowRows);
    EXPECT_EQ(at(width - 1, engine), cLSTgroups::kColumnLine);
}

} // namespace

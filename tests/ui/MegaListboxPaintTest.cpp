/*
 * Renders a list of known size and compares single pixels of the picture with expected colours,
 * then sends mouse presses to the list and compares what its callbacks report. Tests fill list
 * through make() and sample the picture that shot() returns; the button and option fixtures
 * install callbacks in SetUp that append strings to events, which are compared in order. Because
 * events keeps growing, a test clears it before a step it wants to see alone. The coordinates rely
 * on rows 20 high and, for the buttons, on column 1 ending at x = 200.
 */
#include "ListFixture.h"

#include <platform/Fonts.h>
#include <platform/ui/MenuItem.h>

#include <QFontMetricsF>

namespace {

using Paint = ListFixture;

// The using-declaration makes DrawPopup callable from a test, which can then draw one cell into a
// Picture without setting up a whole list.
class PopupProbe : public MegaListbox
{
public:
    using MegaListbox::DrawPopup;
};

TEST(DrawPopup, ArrowsInA100By17Cell)
{
    PopupProbe list;
    list.setDefaultRowHeight(17);
    platform::Picture picture(100, 17);
    {
        // g lives in its own block so that it is gone before image() reads the picture.
        auto g = picture.graphics();
        // The arrows are drawn in black, so the colour set beforehand must be another one: with
        // black here, a DrawPopup that changed the colour and did not put it back would go
        // unnoticed.
        g->setForeColor(QColor(0x12, 0x34, 0x56));
        list.DrawPopup(*g, 0);
        EXPECT_EQ(g->ForeColor(), QColor(0x12, 0x34, 0x56));
    }
    const QImage image = picture.image();
    struct Case
    {
        // The black points mirror about y = 8, the middle of a cell 17 high: 3 pairs with 13, 5
        // with 11 and 6 with 10. The other points bound the two shapes: the gap between them at y
        // = 8, x = 90 and 98 beside them, y = 1 and 15 beyond their tips.
        int x, y;
        bool black;
    } const cases[] = {{94, 3, true}, {94, 5, true}, {92, 6, true}, {96, 6, true}, {94, 13, true}, {94, 11, true},
                       {92, 10, true}, {94, 8, false}, {90, 6, false}, {98, 10, false}, {94, 1, false}, {94, 15, false}};
    for (const Case &c : cases)
        EXPECT_EQ(image.pixelColor(c.x, c.y) == QColor(Qt::black), c.black) << c.x << "," << c.y;
}

TEST_F(Paint, AlternateRowsContinueBelowTheLastRow)
{
    make(2, {QStringLiteral("a"), QStringLiteral("b")});
    list->UseAlternateRows = true;
    const QImage image = shot();
    const int top = list->HeaderHeight();
    struct Case
    {
        // Two rows of 20 end at top + 39, so top + 50 and top + 70 lie where rows 2 and 3 would
        // be. The stripes go on there by row number: 50 / 20 is 2, even, and 70 / 20 is 3, odd.
        // The first two lines of row 0 have colours of their own, which is why the stripes are
        // sampled further down.
        int y;
        QColor color;
    } const cases[] = {{top + 10, list->EvenColor},     {top + 30, list->OddColor},       {top + 50, list->EvenColor},
                       {top + 0, QColor(0xED, 0xED, 0xED)}, {top + 1, QColor(0xF7, 0xF9, 0xFC)}, {top + 70, list->OddColor}};
    for (const Case &c : cases)
        EXPECT_EQ(image.pixelColor(150, c.y), c.color) << c.y;
}

TEST_F(Paint, GradientFollowsFocus)
{
    make(2, {QStringLiteral("a"), QStringLiteral("b")});
    list->UseGradient = true;
    list->setListIndex(1);
    // Row 1 is the selected one, so its highlight starts one row height of 20 below the heading.
    const int top = list->HeaderHeight() + 20;
    QImage image = shot();
    EXPECT_EQ(image.pixelColor(150, top), QColor(0x91, 0xA0, 0xC0));
    // Below its top line the highlight is a mix by depth into the row: 1 / 20 gives 0.05 of the
    // lower colour and 0.95 of the upper. For red that is 113 * 0.05 + 161 * 0.95 = 158.6, which
    // int() cuts to 158; rounding to 159 would fail.
    EXPECT_EQ(image.pixelColor(150, top + 1), QColor(int(0x71 * 0.05 + 0xA1 * 0.95), int(0x85 * 0.05 + 0xB0 * 0.95),
                                                     int(0xAB * 0.05 + 0xCF * 0.95)));
    EXPECT_EQ(image.pixelColor(150, top + 10), QColor(int(0x71 * 0.5 + 0xA1 * 0.5), int(0x85 * 0.5 + 0xB0 * 0.5),
                                                      int(0xAB * 0.5 + 0xCF * 0.5)));
    // Unselected rows: only what the list drew (no highlight of its own).
    EXPECT_EQ(image.pixelColor(150, top - 10), list->palette().color(QPalette::Base));
    // The first picture shows the colours without focus. The second set appears only with real
    // focus, so the window has to be active before the next shot().
    window.activateWindow();
    list->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    image = shot();
    EXPECT_EQ(image.pixelColor(150, top), list->SelectionGradientTop);
    EXPECT_EQ(image.pixelColor(150, top + 10), QColor(int(0x19 * 0.5 + 0x5D * 0.5), int(0x56 * 0.5 + 0x94 * 0.5),
                                                      int(0xAD * 0.5 + 0xD6 * 0.5)));
}

TEST_F(Paint, OwnerBackgroundPaintIsAskedOncePerCellAndStopsTheDropFrame)
{
    make(2, {QStringLiteral("a"), QStringLiteral("b")});
    QMap<QString, int> asked;
    bool take = false;
    // One handler plays both parts: while take is false the list goes on with its own painting,
    // and once it is true the cell counts as painted and the drop frame stays away.
    list->onCellBackgroundPaint = [&](platform::Graphics &, int row, int column) {
        ++asked[QStringLiteral("%1,%2").arg(row).arg(column)];
        return take;
    };
    list->dragOverRow = 0;
    const QImage framed = shot();
    // The counts are read before the second shot(), which would raise them further.
    for (auto it = asked.cbegin(); it != asked.cend(); ++it)
        EXPECT_EQ(it.value(), 1) << qPrintable(it.key());
    EXPECT_EQ(framed.pixelColor(50, list->HeaderHeight() + 1), QColor(0x3E, 0x54, 0xDE));
    take = true;
    EXPECT_NE(shot().pixelColor(50, list->HeaderHeight() + 1), QColor(0x3E, 0x54, 0xDE));
}

TEST_F(Paint, DraggedColumnIsAFlatGreyGap)
{
    make(3, {QStringLiteral("a"), QStringLiteral("b")});
    QStringList asked;
    // Returning false leaves the drawing of the text to the list; the handler just records which
    // cells it was asked about.
    list->onCellTextPaint = [&](platform::Graphics &, int row, int column, int, int) {
        asked << QStringLiteral("%1,%2").arg(row).arg(column);
        return false;
    };
    list->setDraggingColumn(1);
    const QImage image = shot();
    // One point in row 0 and one in row 1, both in the dragged column, so the grey has to cover
    // the rows and not just the first cell.
    for (int y : {list->HeaderHeight() + 3, list->HeaderHeight() + 30})
        EXPECT_EQ(image.pixelColor(150, y), QColor(0xB0, 0xB0, 0xB0));
    EXPECT_FALSE(asked.contains(QStringLiteral("0,1")));
    EXPECT_TRUE(asked.contains(QStringLiteral("0,2")));
}

// Buttons: "A" added first is rightmost; captions in bold SmallSystem + 16, 5 points apart.
struct Buttons : ListFixture
{
    std::shared_ptr<cListButton> a = std::make_shared<cListButton>();
    std::shared_ptr<cListButton> remove = std::make_shared<cListButton>();
    int widthOf(const QString &caption) const
    {
        // Must give the same width as the list works out, since the hit points below are derived
        // from it. The fraction is cut after 16 is added: an advance of 7.6 gives 23.6 and so 23.
        return int(QFontMetricsF(platform::Font(QStringLiteral("SmallSystem"), 0, true)).horizontalAdvance(caption) + 16);
    }
    void SetUp() override
    {
        ListFixture::SetUp();
        a->Caption = QStringLiteral("A");
        remove->Caption = QStringLiteral("Delete");
        list->AddButton(a);
        list->AddButton(remove);
        list->ButtonColumn = 1;
        make(2, {QStringLiteral("r0"), QStringLiteral("r1")});
        list->onListButtonAction = [this](cListButton &button, int row) {
            events << QStringLiteral("%1 %2").arg(button.Caption).arg(row);
        };
        list->onMouseUp = [this](int, int) { events << QStringLiteral("up"); };
        list->onMouseDown = [this](int, int) {
            events << QStringLiteral("down");
            return false;
        };
    }
    // Vertical middle of a row. The row need not exist: y(5) gives a point below the two rows.
    int y(int row) const { return list->HeaderHeight() + row * 20 + 10; }
};

TEST_F(Buttons, PressesHitTheButtonDrawnUnderThem)
{
    const int right = 200; // column 1 ends at 200
    const int wa = widthOf(QStringLiteral("A"));
    const int wd = widthOf(QStringLiteral("Delete"));
    struct Case
    {
        // A pill includes its left edge and stops before its right one. A covers x from 195 - wa
        // to 194, then come 5 free points, and Delete covers 190 - wa - wd to 189 - wa. The cases
        // sit on these edges or just past them.
        int x, y;
        cListButton *hit;
    } const cases[] = {
        {right - 5 - 1, y(0), a.get()},          {right - 5 - wa, y(0), a.get()},      {right - 4, y(0), nullptr},
        {right - 5 - wa - 5 - 1, y(0), remove.get()}, {right - 10 - wa - wd, y(0), remove.get()},
        {right - 10 - wa - wd - 1, y(0), nullptr}, {right - 8, 10, nullptr} /* heading */, {right - 8, y(5), nullptr} /* no row */,
        {right - 8, list->HeaderHeight() + 1, nullptr} /* above the pill */};
    for (const Case &c : cases)
        EXPECT_EQ(list->InButton(c.x, c.y).get(), c.hit) << c.x << "," << c.y;
    // The pixels agree: the pill is drawn where it is hit.
    const QImage image = shot();
    EXPECT_EQ(image.pixelColor(right - 5 - wa / 2, y(0) - 6), QColor(0x88, 0x99, 0xBC));
    // x = 198 lies in the free strip at the end of the column, where the background has to show.
    EXPECT_EQ(image.pixelColor(right - 2, y(0)), list->palette().color(QPalette::Base));
}

TEST_F(Buttons, NoButtonCaptionLeavesItsPlaceToTheNext)
{
    // With its Caption empty, this button takes its text from onGetButtonCaption, while Delete
    // keeps its own. In row 1 the answer removes A, so x = 194, the last point of A in row 0,
    // belongs to Delete there.
    a->Caption.clear();
    list->onGetButtonCaption = [](int row) { return row == 1 ? QStringLiteral("*NoButton*") : QStringLiteral("A"); };
    EXPECT_EQ(list->InButton(200 - 6, y(1)).get(), remove.get());
    EXPECT_EQ(list->InButton(200 - 6, y(0)).get(), a.get());
    EXPECT_EQ(list->getButtonCaptionForRow(1), QStringLiteral("*NoButton*"));
}

TEST_F(Buttons, ReleaseWithinFivePointsActs)
{
    // The middle of Delete in row 1. Half its width is at least 8, so a release 6 to the right is
    // still over the pill: the distance from the press decides, not the bounds of the pill.
    const QPoint on(200 - 5 - widthOf(QStringLiteral("Delete")) / 2 - widthOf(QStringLiteral("A")) - 5, y(1));
    struct Case
    {
        QPoint release;
        QStringList expected;
    } const cases[] = {{on + QPoint(5, 0), {QStringLiteral("Delete 1"), QStringLiteral("up")}},
                       {on + QPoint(0, -5), {QStringLiteral("Delete 1"), QStringLiteral("up")}},
                       {on + QPoint(6, 0), {QStringLiteral("up")}},
                       {on + QPoint(0, 6), {QStringLiteral("up")}}};
    for (const Case &c : cases) {
        events.clear();
        QTest::mousePress(list->viewport(), Qt::LeftButton, {}, on);
        EXPECT_EQ(list->ListIndex(), -1); // the press was taken by the button
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, c.release);
        EXPECT_EQ(events, c.expected) << c.release.x() << "," << c.release.y();
    }
    events.clear();
    // Column 0 holds no buttons, so this press reaches onMouseDown. The presses on Delete gave no
    // "down", only an "up" after the action.
    click(cell(0, 0));
    EXPECT_EQ(events, (QStringList{QStringLiteral("down"), QStringLiteral("up")}));
}

struct Options : ListFixture
{
    platform::ScriptedMenus user;
    std::shared_ptr<QStringList> robots = std::make_shared<QStringList>(
        QStringList{QStringLiteral("*"), QStringLiteral("Googlebot"), QStringLiteral("Googlebot-Image"), QStringLiteral("msnbot")});
    void SetUp() override
    {
        ListFixture::SetUp();
        make(2, {QStringLiteral("/private"), QStringLiteral("/tmp")});
        list->setColumnOptions(1, std::make_shared<MegaListOptions>(robots));
        list->onCellOptionChange = [this](int row, int column, const QString &text, int index) {
            events << QStringLiteral("option %1,%2 %3 %4").arg(row).arg(column).arg(text).arg(index);
        };
        list->onCellClick = [this](int row, int column, int, int) {
            events << QStringLiteral("click %1,%2").arg(row).arg(column);
            return false;
        };
    }
};

TEST_F(Options, AClickChoosesAnOption)
{
    // Index 2 is the third option. The choice serves one menu: the later click in row 0 finds none
    // waiting, so that menu is dismissed.
    user.choose(2);
    click(cell(1, 1, 10));
    EXPECT_EQ(list->Cell(1, 1), QStringLiteral("Googlebot-Image"));
    // No "click 1,1" is expected: a press that opens the menu is not reported through onCellClick,
    // and the dismissed menu further down leaves events empty too.
    EXPECT_EQ(events, QStringList{QStringLiteral("option 1,1 Googlebot-Image 2")});
    EXPECT_EQ(user.lastTexts(), *robots);
    events.clear();
    click(cell(0, 1, 10)); // dismissed
    EXPECT_EQ(list->Cell(0, 1), QString());
    EXPECT_TRUE(events.isEmpty());
    // Column 7 does not exist and column 0 was given no options; both answer with null.
    EXPECT_EQ(list->ColumnOptions(7), nullptr);
    EXPECT_EQ(list->ColumnOptions(0), nullptr);
}

TEST_F(Options, EditableCellsAndArrowsOnlyOpenFromTheArrowZone)
{
    struct Case
    {
        bool editable;
        bool arrowsOnly;
        // Counted from the left edge of the column. The arrow zone begins between 80 and 81, and
        // those two values pin its edge; 10 is far outside it and opens the menu only where the
        // whole cell may do so.
        int x;
        bool opens;
    } const cases[] = {{false, false, 10, true}, {false, true, 10, false}, {false, true, 81, true},
                       {true, false, 80, false}, {true, false, 81, true}};
    for (const Case &c : cases) {
        list->setColumnType(1, c.editable ? platform::Listbox::TypeEditable : platform::Listbox::TypeNormal);
        list->OnlyAllowMenuFromArrows = c.arrowsOnly;
        list->setListIndex(-1);
        // shown() keeps counting across the cases, so the difference is compared and not the
        // total.
        const int shown = user.shown();
        click(cell(0, 1, c.x));
        EXPECT_EQ(user.shown() - shown, c.opens ? 1 : 0) << c.editable << c.arrowsOnly << c.x;
    }
    list->setColumnType(1, platform::Listbox::TypeNormal);
    list->OnlyAllowMenuFromArrows = false;
    // x = 95 is inside the arrow zone and would open the menu, but a true answer from this handler
    // keeps it closed, and the press goes on as an ordinary cell click.
    list->onShowMenuHere = [](int, int, int, int) { return true; };
    events.clear();
    const int shown = user.shown();
    click(cell(0, 1, 95));
    EXPECT_EQ(user.shown(), shown);
    EXPECT_EQ(events, QStringList{QStringLiteral("click 0,1")});
}

} // namespace

/*
 * Drives the filter editor window through real widget events and checks its layout, its lists and
 * the condition it hands back. The fixture shows one window over a spy project, and its helpers
 * act on a criteria row by number: pick a column, type a value, read the operators or the control
 * positions. OK turns the rows into SQL text in MySQL, and EditFilter turns such text back into
 * rows, which one test follows full circle. Tests of modal use build their own editor, with the
 * fixture's window as parent. Messages the window raises are read from m_asked.
 */
#include "../SpyProject.h"

#include <spy/filtersui/WNDFilterWindow.h>

#include <platform/ui/Window.h>

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace {

class FilterWindowTest : public SpyProject
{
protected:
    void SetUp() override
    {
        SpyProject::SetUp();
        // The window is built once the project is set up and destroyed before the project is torn
        // down.
        m_window = std::make_unique<WNDFilterWindow>();
        m_window->show();
        // Focus, visibility and mouse positions are tested below, so the window has to be on
        // screen before a test body starts.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
    }
    void TearDown() override
    {
        m_window.reset();
        // The modal runner is static and outlives a test. Runners set below capture locals by
        // reference or point into an editor, so one left in place would dangle in the next test.
        platform::Window::setModalRunner({});
        SpyProject::TearDown();
    }

    WNDFilterWindow &w() { return *m_window; }
    void click(QWidget *button) { QTest::mouseClick(button, Qt::LeftButton); }
    void choose(int row, const char *heading) { w().popCriteria(row)->SelectText(QString::fromLatin1(heading)); }
    void type(int row, const QString &text)
    {
        // Clears the field, then sends key by key, so the field's own filtering sees the
        // characters as it would from a user. Setting the text directly would not show that
        // letters are refused.
        w().txtContent(row)->setFocus();
        w().txtContent(row)->setText({});
        QTest::keyClicks(w().txtContent(row), text);
    }
    QStringList entries(int row)
    {
        QStringList out;
        for (int i = 0; i < w().popType(row)->ListCount(); ++i)
            out << w().popType(row)->List(i);
        return out;
    }
    // The top of every control of a row.
    std::vector<int> tops(int row)
    {
        // The order matters to callers that compare unequal tops: criterion, operator, value, days
        // label, remove, add. Callers expecting one shared top compare against six equal numbers.
        return {w().popCriteria(row)->y(), w().popType(row)->y(), w().txtContent(row)->y(), w().lblDaysOld(row)->y(),
                w().BBRemove(row)->y(),    w().BBAdd(row)->y()};
    }
    // Selects a list row the way a click does.
    void clickRow(MegaListbox *list, int row)
    {
        list->setScrollPosition(row); // the list shows four rows: scroll the row to the top first
        // With the wanted row scrolled to the top, the click goes half a row below the header.
        // This suits rows that can reach the top: row 6 of 28 can, while the last rows may not
        // when four are shown.
        const int y = list->HeaderHeight() + list->GetRowHeight() / 2;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, y));
    }

    std::unique_ptr<WNDFilterWindow> m_window;
};

TEST_F(FilterWindowTest, OpensWithOneRowAndTheColumnLists)
{
    EXPECT_EQ(w().height(), 359);
    EXPECT_EQ(w().width(), 614);
    EXPECT_EQ(w().rowCount(), 1);
    EXPECT_EQ(w().popCriteria(0)->Text(), QStringLiteral("URL"));
    EXPECT_EQ(w().popType(0)->Text(), QStringLiteral("Is equal to"));
    EXPECT_TRUE(w().txtContent(0)->Text().isEmpty());
    EXPECT_FALSE(w().BBRemove(0)->isEnabled());
    EXPECT_TRUE(w().BBAdd(0)->isEnabled());
    // The first row is not level: its label sits one pixel below the popups and the buttons two
    // above them. Rows added later use one top for the six controls.
    EXPECT_EQ(tops(0), (std::vector<int>{275, 275, 275, 276, 273, 273}));
    EXPECT_EQ(w().LSTColumns->ListCount(), 28);
    EXPECT_EQ(w().LSTColumns->ListIndex(), 0);
    EXPECT_TRUE(w().BevelButton1->isEnabled());
    EXPECT_FALSE(w().BevelButton2->isEnabled());
    EXPECT_EQ(w().LStToShow->ListCount(), 0);
    EXPECT_EQ(w().popAnyAll->Text(), QStringLiteral("Any"));
    EXPECT_EQ(w().popGroupBY->Text(), QStringLiteral("URL"));
    EXPECT_EQ(w().txtFilterName->SelText(), QStringLiteral("New Filter"));
    // Asking for a row that does not exist gives null, not a crash or the last row.
    EXPECT_EQ(w().popCriteria(7), nullptr);
}

TEST_F(FilterWindowTest, RowsStackThirtyApartAndRenumberWhenRemoved)
{
    click(w().BBAdd(0));
    // 303 is the first row's button top, 273, plus one step of 30. The buttons at the bottom and
    // the window height grow by the same step: 359 becomes 389.
    EXPECT_EQ(tops(1), std::vector<int>(6, 303));
    EXPECT_EQ(w().PushButton1->y(), 349);
    EXPECT_EQ(w().popGroupBY->y(), 349);
    EXPECT_EQ(w().height(), 389);
    EXPECT_EQ(w().ImageWellBack->height(), 75);
    EXPECT_TRUE(w().BBRemove(0)->isEnabled());
    EXPECT_TRUE(w().BBRemove(1)->isEnabled());
    EXPECT_EQ(w().popCriteria(1)->Text(), QStringLiteral("URL"));
    click(w().BBAdd(1));
    EXPECT_EQ(tops(2), std::vector<int>(6, 333));
    EXPECT_EQ(w().height(), 419);

    // "+" of row 0 puts the new row (number 3) directly below it and pushes the others down.
    click(w().BBAdd(0));
    // A row's number is not its place on screen. The new row takes the next free number, 3, yet
    // stands second, so from the top the numbers now run 0, 3, 1, 2.
    EXPECT_EQ(w().popCriteria(3)->y(), 303);
    EXPECT_EQ(w().popCriteria(1)->y(), 333);
    EXPECT_EQ(w().popCriteria(2)->y(), 363);
    EXPECT_EQ(w().height(), 449);

    // Removing the row on screen second (number 3): the lower rows move up, numbers close the gap.
    type(1, QStringLiteral("one"));
    type(2, QStringLiteral("two"));
    // The removed row has the highest number, so rows 1 and 2 keep theirs and just move up 30. The
    // typed texts show which row is which.
    click(w().BBRemove(3));
    EXPECT_EQ(w().rowCount(), 3);
    EXPECT_EQ(w().height(), 419);
    EXPECT_EQ(w().txtContent(1)->Text(), QStringLiteral("one"));
    EXPECT_EQ(w().popCriteria(1)->y(), 303);
    EXPECT_EQ(w().txtContent(2)->Text(), QStringLiteral("two"));
    EXPECT_EQ(w().popCriteria(2)->y(), 333);
    EXPECT_EQ(w().PushButton1->y(), 379);

    // Number 0 is removed twice, which does need renumbering: first "one" becomes row 0 and "two"
    // row 1, then "one" goes and "two" becomes row 0.
    click(w().BBRemove(0));
    click(w().BBRemove(0));
    EXPECT_EQ(w().rowCount(), 1);
    EXPECT_EQ(w().txtContent(0)->Text(), QStringLiteral("two"));
    EXPECT_EQ(w().popCriteria(0)->y(), 273); // an added row has all its controls at one top
    EXPECT_FALSE(w().BBRemove(0)->isEnabled());
    EXPECT_EQ(w().height(), 359);
    EXPECT_EQ(w().PushButton1->y(), 319);
}

TEST_F(FilterWindowTest, TheColumnKindSetsOperatorsFieldAndDaysLabel)
{
    // What one column kind should look like: operators joined with "|", whether the value field
    // and days label show, their widths, and the field's DigitPlaces, which is 0 for free text.
    struct Case
    {
        const char *heading;
        const char *operators;
        bool valueShown;
        int valueWidth;
        int typeWidth;
        bool days;
        int digits;
    };
    const Case cases[] = {
        {"Date Checked", "Is in the next|Was in the last", true, 88, 134, true, 11},
        {"Alexa Rank", "Is equal to|Is greater than|Is less than", true, 137, 134, false, 16},
        {"Links Back", "Yes|No", false, 137, 283, false, 16},
        {"Title", "Is equal to|Is not equal to|Contains|Does not contain|Begins with|Ends with", true, 137, 134, false, 0},
    };
    // The cases run on the same row in turn, so each also checks that the previous kind's settings
    // are undone. Title has to follow Links Back for the leftover value checked after the loop.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.heading);
        choose(0, c.heading);
        EXPECT_EQ(entries(0).join(QLatin1Char('|')), QString::fromLatin1(c.operators));
        EXPECT_EQ(w().popType(0)->ListIndex(), 0);
        EXPECT_EQ(w().txtContent(0)->isVisible(), c.valueShown);
        // A yes/no column has no value field on screen, so its width in the table is not compared.
        // The operator popup takes up the room instead, 283 wide against 134.
        if (c.valueShown) {
            EXPECT_EQ(w().txtContent(0)->width(), c.valueWidth);
        }
        EXPECT_EQ(w().popType(0)->width(), c.typeWidth);
        EXPECT_EQ(w().lblDaysOld(0)->isVisible(), c.days);
        EXPECT_EQ(w().txtContent(0)->DigitPlaces, c.digits);
    }
    // The boolean row's hidden value is its heading, and stays when a text column follows.
    EXPECT_EQ(w().txtContent(0)->Text(), QStringLiteral("Links Back"));
    EXPECT_EQ(w().lblDaysOld(0)->text(), QStringLiteral("days"));

    // A digits-only field refuses letters as they are typed.
    choose(0, "Alexa Rank");
    // The field still holds "Links Back" here; the helper empties it first, so "123" comes from
    // the typed keys alone.
    type(0, QStringLiteral("12ab3"));
    EXPECT_EQ(w().txtContent(0)->Text(), QStringLiteral("123"));
}

TEST_F(FilterWindowTest, ColumnsMoveBetweenTheListsAndHeadingsNeverSort)
{
    clickRow(w().LSTColumns, 6);
    ASSERT_EQ(w().LSTColumns->Cell(w().LSTColumns->ListIndex(), 0), QStringLiteral("Title"));
    click(w().BevelButton1);
    EXPECT_EQ(w().LStToShow->ListCount(), 1);
    EXPECT_EQ(w().LStToShow->Cell(0, 0), QStringLiteral("Title"));
    // The cell shows the heading while its tag carries the database column name, which is what
    // ends up in Columns.
    EXPECT_EQ(w().LStToShow->CellTag(0, 0).toString(), QStringLiteral("title"));
    EXPECT_EQ(w().LStToShow->ListIndex(), 0);
    // A row stays selected after the move, so the button can be pressed again straight away to
    // move another column.
    EXPECT_EQ(w().LSTColumns->Cell(w().LSTColumns->ListIndex(), 0), QStringLiteral("Outbound Links"));
    EXPECT_TRUE(w().BevelButton2->isEnabled());
    click(w().BevelButton2);
    // A column that is taken back goes to the end of the list, index 27 of 28, not to row 6 where
    // it came from.
    EXPECT_EQ(w().LSTColumns->Cell(27, 0), QStringLiteral("Title"));
    EXPECT_EQ(w().LStToShow->ListCount(), 0);
    EXPECT_FALSE(w().BevelButton2->isEnabled());

    // Sorting in either direction would show: ascending puts Title before URL, and descending puts
    // URL PageRank before URL.
    w().LSTColumns->PressHeader(0);
    EXPECT_EQ(w().LSTColumns->Cell(0, 0), QStringLiteral("URL"));
    EXPECT_EQ(w().LSTColumns->Cell(27, 0), QStringLiteral("Title"));
}

TEST_F(FilterWindowTest, TheShownColumnsKeepTheOrderTheUserDragsThemInto)
{
    click(w().BevelButton1); // URL
    click(w().BevelButton1); // URL PageRank
    MegaListbox *shown = w().LStToShow;
    const int rh = shown->GetRowHeight();
    const int top = shown->HeaderHeight();
    // Drags the second row, URL PageRank, by pressing 5 pixels into it and letting go 4 pixels
    // into the first row.
    QTest::mousePress(shown->viewport(), Qt::LeftButton, {}, QPoint(30, top + rh + 5));
    QTest::mouseMove(shown->viewport(), QPoint(30, top + rh / 2));
    QTest::mouseMove(shown->viewport(), QPoint(30, top + 4));
    QTest::mouseRelease(shown->viewport(), Qt::LeftButton, {}, QPoint(30, top + 4));
    // OK refuses a filter without a rule, so the row needs a value before the column order can be
    // read.
    type(0, QStringLiteral("example"));
    click(w().PushButton1);
    EXPECT_EQ(w().Columns, (QStringList{QStringLiteral("pageRank"), QStringLiteral("url")}));
    // The available list cannot be reordered.
    EXPECT_FALSE(w().LSTColumns->EnableDragReorder());
}

TEST_F(FilterWindowTest, TabAndShiftTabWalkTheValueFieldsOnScreen)
{
    click(w().BBAdd(0));
    click(w().BBAdd(1));
    struct Case
    {
        int from;
        Qt::KeyboardModifiers modifiers;
        int to;
    };
    // Tab wraps from the last field to the first, but Shift+Tab on the first stays there. Rows
    // were added at the end, so their numbers match the screen order here.
    const Case cases[] = {{0, {}, 1}, {1, {}, 2}, {2, {}, 0}, {0, Qt::ShiftModifier, 0}, {2, Qt::ShiftModifier, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.from);
        w().txtContent(c.from)->setFocus();
        QApplication::processEvents();
        // Qt reports Shift+Tab as its own key, Key_Backtab, so sending Key_Tab with Shift would
        // not be the same event.
        QTest::keyClick(w().txtContent(c.from), c.modifiers ? Qt::Key_Backtab : Qt::Key_Tab, c.modifiers);
        EXPECT_TRUE(w().txtContent(c.to)->hasFocus());
        // Both Qt's focus state and the field's own HasFocus flag have to follow the move.
        EXPECT_TRUE(w().txtContent(c.to)->HasFocus);
        EXPECT_TRUE(w().txtContent(c.from)->Text().isEmpty()); // no tab typed
    }
}

TEST_F(FilterWindowTest, OkTellsWhatIsMissingThenBuildsTheCondition)
{
    click(w().PushButton1);
    // The columns are checked before the rules: with both missing, only the first message comes,
    // and the second once a column is chosen.
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked[0].message, QStringLiteral("Please add the columns to show using this filter."));
    EXPECT_TRUE(w().ButtonPressed.isEmpty());

    click(w().BevelButton1); // URL
    click(w().PushButton1);
    ASSERT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(m_asked[1].message, QStringLiteral("Please specify a rule to apply to the filter."));
    EXPECT_TRUE(w().isVisible());

    choose(0, "Title");
    // Operator 2 of a text column is "Contains", which becomes LIKE with % on both sides.
    w().popType(0)->setListIndex(2);
    type(0, QStringLiteral("O'Brien"));
    click(w().BBAdd(0));
    choose(1, "Domain");
    type(1, QStringLiteral("x.org"));
    click(w().BBAdd(1));
    choose(2, "Links Back");
    // Entry 1 of a yes/no column is "No", written as 0 in the condition.
    w().popType(2)->setListIndex(1);
    // The second entry joins the rules with AND; the window opens on "Any".
    w().popAnyAll->setListIndex(1);
    w().txtFilterName->setText({});
    click(w().PushButton1);
    EXPECT_EQ(w().ButtonPressed, QStringLiteral("OK"));
    EXPECT_FALSE(w().isVisible());
    // The apostrophe in O'Brien is doubled for SQL. Column names are followed by two spaces, and
    // the text is compared exactly.
    EXPECT_EQ(w().MySQL, QStringLiteral("title  LIKE '%O''Brien%' AND domain  = 'x.org' AND linksToOriginalSite  = 0"));
    EXPECT_EQ(w().Columns, QStringList{QStringLiteral("url")});
    EXPECT_EQ(w().GroupBy, QStringLiteral("url"));
    EXPECT_TRUE(w().FilterName.isEmpty());
    EXPECT_EQ(w().Criteria.rows.size(), 3);

    // A fresh window reads it back into the same rows.
    WNDFilterWindow again;
    again.EditFilter(w().MySQL, QStringLiteral("url,title,unknownColumn"), {}, QStringLiteral("Mine"));
    EXPECT_TRUE(again.isEditing);
    EXPECT_EQ(again.rowCount(), 3);
    EXPECT_EQ(again.popAnyAll->ListIndex(), 1);
    EXPECT_EQ(again.popCriteria(0)->Text(), QStringLiteral("Title"));
    EXPECT_EQ(again.popType(0)->ListIndex(), 2);
    EXPECT_EQ(again.txtContent(0)->Text(), QStringLiteral("O'Brien"));
    EXPECT_EQ(again.popCriteria(2)->Text(), QStringLiteral("Links Back"));
    EXPECT_EQ(again.popType(2)->ListIndex(), 1);
    EXPECT_EQ(again.LStToShow->ListCount(), 3);
    // A column name the window does not know is kept as a shown column with its tag, so editing a
    // filter does not drop it.
    EXPECT_EQ(again.LStToShow->CellTag(2, 0).toString(), QStringLiteral("unknownColumn"));
    // Only url and title leave the available list, 28 - 2 = 26, since the unknown name was never
    // in it.
    EXPECT_EQ(again.LSTColumns->ListCount(), 26);
    EXPECT_EQ(again.txtFilterName->Text(), QStringLiteral("Mine"));
    // Reading back a condition that fits the rows completely raises no message.
    EXPECT_EQ(m_asked.size(), 2u);
}

TEST_F(FilterWindowTest, APartlyReadableConditionOpensWithItsRowsAndNamesTheRest)
{
    WNDFilterWindow editor;
    // The first term fits a row and the second, a function call, does not. The message names the
    // filter and its explanation quotes the term left out.
    editor.EditFilter(QStringLiteral("pageRank  > 3 OR length(url) > 20"), QStringLiteral("url"), {}, QStringLiteral("Odd"));
    EXPECT_EQ(editor.rowCount(), 1);
    EXPECT_EQ(editor.popCriteria(0)->Text(), QStringLiteral("URL PageRank"));
    EXPECT_EQ(editor.txtContent(0)->Text(), QStringLiteral("3"));
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].message.contains(QStringLiteral("Odd")));
    EXPECT_TRUE(m_asked[0].explanation.contains(QStringLiteral("length(url) > 20")));
}

TEST_F(FilterWindowTest, ShowModalWithinReturnsWhenTheSheetHides)
{
    bool ran = false;
    // The runner stands in for the modal wait: it gets the sheet already visible, and clicking
    // Cancel hides it before the call returns.
    platform::Window::setModalRunner([&](platform::Window &sheet) {
        ran = true;
        auto &editor = dynamic_cast<WNDFilterWindow &>(sheet);
        EXPECT_TRUE(editor.isVisible());
        QTest::mouseClick(editor.PushButton2, Qt::LeftButton);
    });
    WNDFilterWindow editor;
    editor.ShowModalWithin(m_window.get());
    EXPECT_TRUE(ran);
    EXPECT_EQ(editor.ButtonPressed, QStringLiteral("Cancel"));
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(FilterWindowTest, WithoutARunnerTheSheetServesEventsUntilItHides)
{
    WNDFilterWindow editor;
    // The click is queued before the sheet opens, so it can only arrive if ShowModalWithin itself
    // processes events. If it returned at once, ButtonPressed would still be empty.
    QTimer::singleShot(0, &editor, [&editor] { QTest::mouseClick(editor.PushButton2, Qt::LeftButton); });
    editor.ShowModalWithin(m_window.get());
    EXPECT_EQ(editor.ButtonPressed, QStringLiteral("Cancel"));
    EXPECT_FALSE(editor.isVisible());
}

TEST_F(FilterWindowTest, EscapeCancelsAsTheCancelButtonDoes)
{
    // Wherever the focus stands, Escape leaves as Cancel does.
    const struct
    {
        const char *name;
        QWidget *(*focus)(WNDFilterWindow &);
    } cases[] = {
        {"name field", [](WNDFilterWindow &e) -> QWidget * { return e.txtFilterName; }},
        {"value field", [](WNDFilterWindow &e) -> QWidget * { return e.txtContent(0); }},
        {"column list", [](WNDFilterWindow &e) -> QWidget * { return e.LSTColumns->viewport(); }},
        {"criterion popup", [](WNDFilterWindow &e) -> QWidget * { return e.popCriteria(0); }},
        {"OK button", [](WNDFilterWindow &e) -> QWidget * { return e.PushButton1; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WNDFilterWindow editor;
        // The target is looked up here because the runner receives only the base window type. Its
        // focus is set inside the runner, when the sheet is up.
        QWidget *target = c.focus(editor);
        platform::Window::setModalRunner([target](platform::Window &) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        });
        editor.ShowModalWithin(m_window.get());
        EXPECT_EQ(editor.ButtonPressed, QStringLiteral("Cancel"));
        EXPECT_FALSE(editor.isVisible());
    }
}

TEST_F(FilterWindowTest, ActivationGivesTheValueFieldItsFocusBack)
{
    click(w().BBAdd(0));
    // The second row's field is used so that a window which simply focused its first field on
    // activation would fail.
    w().txtContent(1)->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w().txtContent(1)->HasFocus);
    QWidget other;
    other.show();
    other.activateWindow();
    QApplication::processEvents();
    w().activateWindow();
    QApplication::processEvents();
    EXPECT_TRUE(w().txtContent(1)->hasFocus());
}

} // namespace

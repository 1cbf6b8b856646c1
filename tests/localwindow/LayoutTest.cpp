// The window's size limits, its edge locks, the three split bars dragged as the user drags them, and
// the share of a height change between the detail panel and the report view.
#include "WindowFixture.h"

#include <QProgressBar>
#include <QPushButton>

namespace {

// The mouse position is the bar's own: after each step the bar has moved, so a drag by d is a move of
// d relative to where the press was, less what the bar moved already.
void dragBy(QWidget &bar, int dx, int dy)
{
    // The press lands on the bar's centre, and the later points are given relative to this one, so
    // the pointer keeps its grip however far the bar travels.
    const QPoint start(bar.width() / 2, bar.height() / 2);
    QTest::mousePress(&bar, Qt::LeftButton, {}, start);
    const QPoint origin = bar.pos();
    const int steps = 4;
    // Multiplying before dividing makes the last step land exactly on the full distance: for dx =
    // 50 the targets are 12, 25, 37 and 50. If the bar has followed to 12, the second move is sent
    // at start + 25 - 12 = start + 13 in the bar's own coordinates. Once a limit holds the bar,
    // its share stops growing and the pointer runs on past it.
    for (int i = 1; i <= steps; ++i) {
        const QPoint moved = bar.pos() - origin;
        QTest::mouseMove(&bar, start + QPoint(dx * i / steps, dy * i / steps) - moved);
    }
    QTest::mouseRelease(&bar, Qt::LeftButton, {}, start);
}

} // namespace

// Shows a fresh window for each test and translates between content height, in which the tests
// think, and window height, which Qt resizes.
class LayoutFixture : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        window->show();
        // A fatal failure here keeps the test body from running, so no test measures geometry or
        // sends mouse input to a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // The height above the content area is read from the live window rather than assumed, and
        // only after the window is exposed, when the layout has settled.
        top = window->content()->y();
    }
    // Resizes the window's content area and waits until the window has taken the size.
    bool resizeContent(int width, int height)
    {
        // Only the height needs the offset; content and window share their width. The result is
        // false if the content never reaches the size, so callers assert it before reading any
        // geometry.
        window->resize(width, height + top);
        return testsupport::waitUntil([&] { return window->content()->size() == QSize(width, height); }, 5000);
    }
    int top = 0;
};

TEST_F(LayoutFixture, DesignSizeAndLimits)
{
    EXPECT_EQ(window->content()->size(), QSize(1209, 561));
    // The minimum height covers 500 points of content plus the strip above it, which is why the
    // shrink below is checked against the content's height and the window's width.
    EXPECT_EQ(window->minimumSize(), QSize(750, 500 + top));
    EXPECT_EQ(window->maximumSize(), QSize(32000, 32000));
    // Both values lie under the minimum, so the window has to refuse them and stay at least 750
    // wide.
    window->resize(300, 200);
    QCoreApplication::processEvents();
    EXPECT_GE(window->width(), 750);
    EXPECT_GE(window->content()->height(), 500);
}

TEST_F(LayoutFixture, WideningStretchesTheRightColumnAndKeepsTheLeftOne)
{
    // The design width is 1209, so this adds 300. The right column takes all of it (831 + 300 =
    // 1131) while the two lists on the left keep their places and widths. Heights stay as they
    // were because the height is still 561.
    ASSERT_TRUE(resizeContent(1509, 561));
    EXPECT_EQ(window->LSTWebPages->geometry(), QRect(0, -1, 207, 521));
    EXPECT_EQ(window->LStkeywords->geometry(), QRect(206, -1, 172, 521));
    EXPECT_EQ(window->GBSuggestions->geometry(), QRect(378, -1, 1131, 24));
    EXPECT_EQ(window->PagePanel1->geometry(), QRect(378, 23, 1131, 296));
    EXPECT_EQ(window->reportWidget()->parentWidget()->geometry(), QRect(378, 325, 1131, 194));
    // The button keeps its size and its distance to the right edge: 1394 + 95 = 1489, which is 20
    // short of 1509.
    EXPECT_EQ(window->btnApply->geometry(), QRect(1394, 527, 95, 22));
    EXPECT_EQ(window->btnApplyAll->geometry(), QRect(1287, 527, 95, 22));
    EXPECT_EQ(window->ProgressBar1->geometry(), QRect(1006, 527, 189, 20));
    // The detail pages' controls follow the panel by their own locks.
    EXPECT_EQ(window->txtTitle->width(), 988);
    // A control on a page has coordinates relative to the panel, so the panel's left edge, 378, is
    // taken off before the 300 of widening is added.
    EXPECT_EQ(window->CVPicturePreview->x(), 890 - 378 + 300);
    EXPECT_EQ(window->LSTOutgoinglinks->width(), 412);
    EXPECT_EQ(window->LSTIncomingLinks->width(), 713);
}

TEST_F(LayoutFixture, SplitterOneStopsAtItsLimitsEvenAfterTheWindowWasWidened)
{
    // The pull is longer than the room available, so the limit decides where the bar ends. It goes
    // from 201 to 75, a move of 126: the page list loses 126, and the keyword list gains it (172 +
    // 126 = 298) with its right edge still at 378.
    dragBy(*window->Splitter1, -400, 0);
    EXPECT_EQ(window->Splitter1->x(), 75);
    EXPECT_EQ(window->LSTWebPages->width(), 207 - 126);
    EXPECT_EQ(window->LStkeywords->geometry(), QRect(80, -1, 298, 521));

    dragBy(*window->Splitter1, 600, 0);
    EXPECT_EQ(window->Splitter1->x() + window->Splitter1->width(), 378 - 75);

    // Widened by 300 points: the limit is taken again at the press, so the keyword list keeps its room.
    ASSERT_TRUE(resizeContent(1509, 561));
    // The bar already stands at its limit, so it must not move. Maximum is a distance from the
    // window's right edge: the 906 that was right at width 1209 would put the limit at 1509 - 906
    // = 603, far beyond the keyword list's right edge at 378.
    dragBy(*window->Splitter1, 600, 0);
    EXPECT_EQ(window->Splitter1->x() + window->Splitter1->width(), 378 - 75);
    EXPECT_EQ(window->LStkeywords->x() + window->LStkeywords->width(), 378);
    EXPECT_GE(window->LStkeywords->width(), 75);
}

TEST_F(LayoutFixture, SplitterThreeMovesTheRightColumnAndTheKeywordButtons)
{
    // The bar starts at 372 and stops 75 right of the page list, at 282. That move of 90 is what
    // the keyword list loses and the panel gains, and the two buttons keep their offsets from the
    // bar.
    dragBy(*window->Splitter3, -400, 0);
    EXPECT_EQ(window->Splitter3->x(), 207 + 75);
    EXPECT_EQ(window->CBAdd->x(), 282 - 43);
    EXPECT_EQ(window->CBRemove->x(), 282 - 22);
    EXPECT_EQ(window->LStkeywords->width(), 172 - 90);
    EXPECT_EQ(window->PagePanel1->geometry(), QRect(378 - 90, 23, 831 + 90, 296));

    // Going right, the limit leaves 550 points between the bar and the window's right edge, and
    // the right column shrinks without leaving that edge.
    dragBy(*window->Splitter3, 800, 0);
    EXPECT_EQ(window->Splitter3->x() + window->Splitter3->width(), 1209 - 550);
    EXPECT_EQ(window->GBSuggestions->x() + window->GBSuggestions->width(), 1209);
    EXPECT_EQ(window->LSTWebPages->width(), 207);
    // Moving this bar also moves the limits of two others: the links bar's minimum follows its
    // position, and Splitter1's maximum follows the keyword list's new right edge.
    EXPECT_EQ(window->splitLinks->Minimum, window->Splitter3->x() + 100);
    EXPECT_EQ(window->Splitter1->Maximum, 1209 - (window->LStkeywords->x() + window->LStkeywords->width()) + 75);
}

TEST_F(LayoutFixture, LinksBarStopsOneHundredPointsRightOfSplitterThree)
{
    // Moving Splitter3 off its design place first (372 + 50 = 422) shows that the links bar's
    // limit follows it: 422 + 100 = 522.
    dragBy(*window->Splitter3, 50, 0);
    ASSERT_EQ(window->Splitter3->x(), 422);
    // The panel starts disabled, and Qt withholds mouse input from the children of a disabled
    // widget, so the drag would otherwise do nothing.
    window->PagePanel1->setEnabled(true);
    window->PagePanel1->setValue(5);
    QCoreApplication::processEvents();
    dragBy(*window->splitLinks, -600, 0);
    // x() would be relative to the bar's parent, so the position is mapped to the window before it
    // is compared with a limit derived from Splitter3.
    EXPECT_EQ(window->splitLinks->mapTo(window.get(), QPoint(0, 0)).x(), 522);
}

TEST_F(LayoutFixture, SplitContentStopsAtItsLimitsAndLeavesTheButtons)
{
    const QRect apply = window->btnApply->geometry();
    // The bar goes from 317 to its limit at 200, a move of 117: the panel gets shorter by that
    // much and the report's top rises from 325 to 208.
    dragBy(*window->SplitContent, 0, -400);
    EXPECT_EQ(window->SplitContent->y(), 200);
    EXPECT_EQ(window->PagePanel1->height(), 296 - 117);
    EXPECT_EQ(window->reportWidget()->parentWidget()->y(), 208);
    dragBy(*window->SplitContent, 0, 600);
    EXPECT_EQ(window->SplitContent->y() + window->SplitContent->height(), 561 - 150);
    EXPECT_EQ(window->btnApply->geometry(), apply);
}

TEST_F(LayoutFixture, HeightChangesGoToThePanelUntilItIsSmallThenToTheReport)
{
    QWidget &report = *window->reportWidget()->parentWidget();
    // At the design size the panel takes a shrink; the split bar and the report move with the bottom.
    ASSERT_TRUE(resizeContent(1209, 521));
    EXPECT_EQ(window->PagePanel1->height(), 256);
    EXPECT_EQ(report.geometry(), QRect(378, 285, 831, 194));
    EXPECT_EQ(window->SplitContent->y(), 277);

    // With the panel at 200 points or less, the report takes the change and the panel stays.
    dragBy(*window->SplitContent, 0, -100);
    const int panel = window->PagePanel1->height();
    ASSERT_LE(panel, 200);
    const int reportHeight = report.height();
    ASSERT_TRUE(resizeContent(1209, 501));
    EXPECT_EQ(window->PagePanel1->height(), panel);
    EXPECT_EQ(report.height(), reportHeight - 20);
    // Taller again: the panel grows first.
    ASSERT_TRUE(resizeContent(1209, 541));
    EXPECT_EQ(window->PagePanel1->height(), panel + 40);
    EXPECT_EQ(report.height(), reportHeight - 20);
    EXPECT_EQ(window->OldHeight, 0) << "the frame Zoom returns to is not the resize rule's";
    EXPECT_EQ(window->OldWidth, 0);
}

TEST_F(LayoutFixture, DesignStatesHeadingsAndCreationOrder)
{
    // The framework controls in creation order (labels, scroll bars and the progress bar are Qt's own).
    QStringList order;
    for (platform::Control *control : window->controls())
        order << control->widget()->objectName();
    // The comparison covers order as well as names, so a control added, removed or created at
    // another point needs the same change here.
    const QStringList expected = {
        QStringLiteral("LSTWebPages"), QStringLiteral("GBSuggestions"), QStringLiteral("PagePanel1"), QStringLiteral("txtTitle"), QStringLiteral("StaticText1"),
        QStringLiteral("txtDescription"), QStringLiteral("StaticText3"), QStringLiteral("LSTHeaders"),
        QStringLiteral("LSTOutgoinglinks"), QStringLiteral("txtOutgoingLinks"), QStringLiteral("LSTIncomingLinks"),
        QStringLiteral("StaticText5"), QStringLiteral("LSTImages"), QStringLiteral("CVPicturePreview"), QStringLiteral("splitLinks"),
        QStringLiteral("StaticText6"), QStringLiteral("txtRevisit"), QStringLiteral("chkrevisit"), QStringLiteral("chkFollowAllLinks"),
        QStringLiteral("chkIndex"), QStringLiteral("chkLanguage"), QStringLiteral("popLanguage"), QStringLiteral("TBSearchEngines"),
        QStringLiteral("LSTSEResults"), QStringLiteral("LSTTitleStats"), QStringLiteral("CEContent"), QStringLiteral("Splitter4"),
        QStringLiteral("txtTitleCount"), QStringLiteral("txtDescriptionCount"), QStringLiteral("TigerButton1"),
        QStringLiteral("LStkeywords"), QStringLiteral("Splitter1"), QStringLiteral("TBLocalAnalysis1"), QStringLiteral("Splitter3"),
        QStringLiteral("SplitContent"), QStringLiteral("btnApply"), QStringLiteral("btnApplyAll"), QStringLiteral("CBAdd"),
        QStringLiteral("CBRemove"), QStringLiteral("MBSHTMLViewer")};
    EXPECT_EQ(order, expected);

    auto headings = [](const MegaListbox &list) {
        QStringList texts;
        for (int i = 0; i < list.ColumnCount(); ++i)
            texts << list.Heading(i);
        return texts.join(u'|');
    };
    EXPECT_EQ(headings(*window->LSTWebPages), QStringLiteral("Web Pages"));
    EXPECT_EQ(headings(*window->LStkeywords), QStringLiteral("Keywords"));
    EXPECT_EQ(headings(*window->LSTSEResults), QStringLiteral("URL|Rank|Search Engine|Title|Keywords|Description|Page Size|"
                                                              "HTTP Status|Sitemap Priorty|Date Checked"));
    EXPECT_EQ(headings(*window->LSTHeaders), QStringLiteral("Header|Level"));
    EXPECT_EQ(headings(*window->LSTOutgoinglinks), QStringLiteral("Anchor Text|URL|Title"));
    EXPECT_EQ(headings(*window->LSTIncomingLinks), QStringLiteral("Anchor Text|URL|Title"));
    EXPECT_EQ(headings(*window->LSTImages), QStringLiteral("Alt Text|Image"));
    for (MegaListbox *list : {static_cast<MegaListbox *>(window->LSTWebPages), static_cast<MegaListbox *>(window->LStkeywords),
                              window->LSTHeaders, window->LSTImages})
        EXPECT_TRUE(list->HasHeading()) << list->objectName().toStdString();

    EXPECT_FALSE(window->LSTWebPages->isEnabled());
    EXPECT_FALSE(window->PagePanel1->isEnabled());
    EXPECT_FALSE(window->TBSearchEngines->isEnabled());
    EXPECT_FALSE(window->TigerButton1->isEnabled());
    EXPECT_FALSE(window->txtRevisit->isEnabled());
    EXPECT_FALSE(window->btnApply->isEnabled());
    EXPECT_FALSE(window->btnApplyAll->isEnabled());
    EXPECT_FALSE(window->ProgressBar1->isVisible());
    // isVisible() would also be false merely because the page is not showing; isVisibleTo() asks
    // whether the list itself is hidden within its page.
    EXPECT_FALSE(window->LSTTitleStats->isVisibleTo(window->PagePanel1->page(1)));
    EXPECT_TRUE(window->PushButton1->isVisible());
    EXPECT_FALSE(window->PushButton2->isVisible());
    EXPECT_EQ(window->PagePanel1->Value(), 0);
    EXPECT_EQ(window->TMRSelection.Period(), 250);
    EXPECT_EQ(window->TMRCheckDoneLoading.Period(), 10);
    EXPECT_EQ(window->TMRUpdateTips.Period(), 200);
    for (platform::Timer *timer : {&window->TMRSelection, &window->TMRCheckDoneLoading, &window->TMRUpdateTips})
        EXPECT_FALSE(timer->isCounting());
    // This gives 906, and 1209 - 906 = 303 is the right-hand stop that dragging Splitter1 reaches
    // at the design width.
    EXPECT_EQ(window->Splitter1->Maximum, 1209 - 378 + 75);
    // The minimum is counted from the window's top, so it includes the strip above the content;
    // the bar's own y() at that limit is 200.
    EXPECT_EQ(window->SplitContent->Minimum, 200 + top);
    EXPECT_EQ(window->SplitContent->Maximum, 150);
}

// A window on a double-density display: the six command items take their double-size pictures.
TEST_F(LayoutFixture, DoubleDensityIconsForTheSixCommands)
{
    struct SharpWindow final : WNDAnalysisLocal
    {
        double ScaleFactor() const override { return 2.0; }
    };
    SharpWindow sharp;
    // Virtual calls made while the base class is being constructed do not reach the override, so
    // the toolbar's opening step is run on the finished object, where the scale factor is 2.
    sharp.TBLocalAnalysis1_Open();
    for (int i = 0; i < sharp.TBLocalAnalysis1->Count(); ++i) {
        const platform::ToolButton &item = *sharp.TBLocalAnalysis1->Item(i);
        if (item.isSpace())
            EXPECT_TRUE(item.Icon.isNull()) << i;
        else
            EXPECT_GE(item.Icon.width(), 64) << i;
    }
}

// A field's text is the size of the label beside it.
TEST_F(LayoutFixture, FieldsShareTheirLabelsTextSize)
{
    const std::pair<QWidget *, QWidget *> pairs[] = {{window->StaticText1, window->txtTitle},
                                                     {window->StaticText3, window->txtDescription}};
    // fontInfo() reports the font actually in use, in pixels, so the sizes compare even if one
    // font was set in points.
    for (const auto &[label, field] : pairs)
        EXPECT_EQ(field->fontInfo().pixelSize(), label->fontInfo().pixelSize()) << field->objectName().toStdString();
}

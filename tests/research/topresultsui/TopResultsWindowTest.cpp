/*
 * Operates the WNDUpdateSEResults window with simulated mouse input, from opening it to the
 * message that ends a check. SetUp stores keywords for two pages and three engines in two
 * countries, all answered by one loopback server that logs each request target. open shows the
 * window for a page, and clickBox ticks rows by computing where their boxes lie. The tests then
 * compare the logged targets, the recorded messages and the stored rows with the ticks. The window
 * works on the fixture's project database, so TearDown gets rid of it before the base class closes
 * that database.
 */
#include "TopResultsFixture.h"

#include <research/topresultsui/WNDUpdateSEResults.h>

#include <foundation/messagenames.h>
#include <research/scriptsui/cLSTgroups.h>
#include <ui/MegaListbox.h>
#include <ui/Splitter.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// A page with keywords "red shoes, Boots", the project's keywords "Red Shoes", "boots", "hats", and
// engines in two countries served by one loopback server.
class TopResultsWindowTest : public TopResultsFixture
{
protected:
    void SetUp() override
    {
        TopResultsFixture::SetUp();
        // Page 1 is the one open() shows by default. Page 2 repeats its keywords in other letter
        // case and spacing and adds "hats", so the list must merge the spellings and leave "hats"
        // unticked.
        m_db->SQLExecute(QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES (1,'keywords','red shoes, Boots')"));
        m_db->SQLExecute(QStringLiteral("INSERT INTO meta (urlid,name,caption) VALUES (2,'keywords','Red Shoes,boots, hats')"));
        server = std::make_unique<LocalHttpServer>([this](const HttpRequest &r) {
            targets << r.target;
            return HttpResponse::ok(resultPage(3));
        });
        // Each engine has its own path, so a logged target such as /us2?q=Boots tells which engine
        // and which keyword were paired.
        us1 = addEngine(QStringLiteral("Alpha US"), server->url(QStringLiteral("/us1?q=[^0]")), linkPattern());
        us2 = addEngine(QStringLiteral("Beta US"), server->url(QStringLiteral("/us2?q=[^0]")), linkPattern());
        de = addEngine(QStringLiteral("Gamma DE"), server->url(QStringLiteral("/de?q=[^0]")), linkPattern(), QStringLiteral("Germany"));
        parent.resize(900, 700);
        parent.show();
    }
    void TearDown() override
    {
        // The window is closed, queued calls are delivered and the deferred deletion is forced, in
        // that order, while the receiver, the server and the database it was given are all alive.
        WNDUpdateSEResults::CloseCurrent();
        testsupport::deliverQueued();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TopResultsFixture::TearDown();
    }

    WNDUpdateSEResults *open(qint64 page = 1)
    {
        WNDUpdateSEResults *window = WNDUpdateSEResults::Instance();
        window->ShowMe(receiver, page, *m_db, QStringLiteral("red shoes"), &parent);
        // A non-fatal check, because the ASSERT macros can be used only in functions that return
        // void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        return window;
    }
    static void clickBox(MegaListbox &list, int row, int depth = 0)
    {
        // A box in a flat list is hit at x = 10, a top-level box in a hierarchical list at 26, and
        // an engine below its country (depth 1) at 42.
        const int x = depth * 16 + 4 + 6 + (depth > 0 || list.Hierarchical() ? 16 : 0);
        // The row is counted from the first visible one, so the target row must be scrolled into
        // view. Unscrolled, row 2 is hit two and a half row heights below the header.
        const int y = list.HeaderHeight() + (row - list.ScrollPosition()) * list.RowHeight() + list.RowHeight() / 2;
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(x, y));
    }

    QWidget parent;
    RecordingMessenger receiver;
    std::unique_ptr<LocalHttpServer> server;
    QList<QByteArray> targets;
    qint64 us1 = 0, us2 = 0, de = 0;
};

TEST_F(TopResultsWindowTest, ListsThePagesKeywordsTickedAndTheEnginesByCountry)
{
    WNDUpdateSEResults *window = open();
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Update Search Engine Results"));
    EXPECT_EQ(window->size(), QSize(600, 463));
    MegaListbox &keywords = *window->LSTKeywords;
    // Page 1 brings "red shoes" and "Boots". The project's "Red Shoes" and "boots" fold into them,
    // so only "hats" is added, and the page's spelling is the one shown.
    ASSERT_EQ(keywords.ListCount(), 3);
    EXPECT_EQ(keywords.Cell(0, 1), QStringLiteral("red shoes"));
    EXPECT_TRUE(keywords.CellCheck(0, 0));
    EXPECT_TRUE(keywords.CellCheck(1, 0));
    EXPECT_FALSE(keywords.CellCheck(2, 0));
    // Countries in descending order, each expanded with its engines.
    cLSTgroups &engines = *window->LSTSearchEngines;
    QStringList rows;
    for (int r = 0; r < engines.ListCount(); ++r)
        rows << engines.Cell(r, 0);
    EXPECT_EQ(rows, (QStringList{"United States", "Alpha US", "Beta US", "Germany", "Gamma DE"}));
    // Row 0 is the country, so row 1 is the first engine, and its tag carries the engine's
    // database id.
    EXPECT_EQ(engines.CellTag(1, 0).toString(), QString::number(us1));
    // Two keywords are ticked but no engine is, and the button needs both.
    EXPECT_FALSE(window->PBCheckNow->isEnabled());
    EXPECT_TRUE(receiver.names.isEmpty());
}

TEST_F(TopResultsWindowTest, GetResultsQueriesTheTickedPairsAndAnswersOnce)
{
    WNDUpdateSEResults *window = open();
    cLSTgroups &engines = *window->LSTSearchEngines;
    // Rows are looked up by their text in column 0, because the country rows shift the position of
    // the engines.
    clickBox(engines, engines.getRowByText(QStringLiteral("Beta US"), 0), 1);
    clickBox(engines, engines.getRowByText(QStringLiteral("Gamma DE"), 0), 1);
    ASSERT_TRUE(window->PBCheckNow->isEnabled());
    QTest::mouseClick(window->PBCheckNow, Qt::LeftButton);
    EXPECT_FALSE(window->PBCheckNow->isEnabled()); // until the check ends
    ASSERT_TRUE(testsupport::waitUntil([&] { return !receiver.names.isEmpty(); }));
    // Keywords top to bottom, engines group by group in text order; the last pair goes first.
    EXPECT_EQ(targets, (QList<QByteArray>{"/us2?q=Boots", "/de?q=Boots", "/us2?q=red+shoes", "/de?q=red+shoes"}));
    EXPECT_EQ(receiver.names, QStringList{QString(MessageNames::kSRDone)});
    // Four pairs with three links each make 12 results.
    EXPECT_EQ(receiver.values.first().value<QList<cFoundURL>>().size(), 12);
    EXPECT_EQ(storedResults().size(), 12);
    EXPECT_EQ(window->PBStatus->value(), window->PBStatus->maximum());
    // The bar counts one step per pair, two keywords times two engines.
    EXPECT_EQ(window->PBStatus->maximum(), 4);
    // Waits several timer periods longer, so that a second closing message would have time to show
    // up.
    EXPECT_TRUE(testsupport::outlast(3 * TopResultsCheck::kCheckPeriod));
    EXPECT_EQ(receiver.names.size(), 1);
}

TEST_F(TopResultsWindowTest, CancelInTheMiddleLeavesNoMessageAndNoLateQuery)
{
    WNDUpdateSEResults *window = open();
    QPointer<WNDUpdateSEResults> watched(window);
    cLSTgroups &engines = *window->LSTSearchEngines;
    // Ticking the country ticks both its engines. With two ticked keywords that makes four pairs,
    // so after the first request there is still work to cancel.
    clickBox(engines, engines.getRowByText(QStringLiteral("United States"), 0));
    QTest::mouseClick(window->PBCheckNow, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !targets.isEmpty(); }));
    QTest::mouseClick(window->PBCancel, Qt::LeftButton);
    // Counted once the click on Cancel has been handled. A request arriving after this point
    // breaks the comparison at the end.
    const qsizetype sent = targets.size();
    EXPECT_TRUE(testsupport::outlast(3 * TopResultsCheck::kCheckPeriod));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_TRUE(testsupport::deliverQueued());
    EXPECT_TRUE(receiver.names.isEmpty());
    EXPECT_EQ(targets.size(), sent);
    // Current must not keep handing out the window that was just deleted.
    EXPECT_EQ(WNDUpdateSEResults::Current(), nullptr);
}

TEST_F(TopResultsWindowTest, NoEngineScriptsAskForAnUpdateAndDoubleClickToggles)
{
    // The engines have to be gone before the window opens, since it is on opening that it finds
    // none and asks for the scripts.
    m_app->SQLExecute(QStringLiteral("DELETE FROM searchengines"));
    m_app->CommitDB();
    WNDUpdateSEResults *window = open();
    EXPECT_EQ(receiver.names, QStringList{QString(MessageNames::kUpdateSearchEngineScripts)});
    EXPECT_EQ(receiver.values.first().toString(), QString());
    MegaListbox &keywords = *window->LSTKeywords;
    // The middle of the third row, at x = 60 and so well to the right of the box, which clickBox
    // hits at x = 10 in a flat list.
    const QPoint hats(60, keywords.HeaderHeight() + 2 * keywords.RowHeight() + keywords.RowHeight() / 2);
    QTest::mouseClick(keywords.viewport(), Qt::LeftButton, {}, hats);
    QTest::mouseDClick(keywords.viewport(), Qt::LeftButton, {}, hats);
    // "hats" starts unticked because the page does not use it, so a single toggle shows as a tick.
    EXPECT_TRUE(keywords.CellCheck(2, 0));
    EXPECT_FALSE(window->PBCheckNow->isEnabled()); // no engine to tick
}

TEST_F(TopResultsWindowTest, TheSplitterKeepsItsMarginsAndLeavesTheButtons)
{
    WNDUpdateSEResults *window = open();
    EXPECT_EQ(window->Splitter1->Minimum, WNDUpdateSEResults::kSplitterMargin);
    EXPECT_EQ(window->Splitter1->Maximum, WNDUpdateSEResults::kSplitterMargin);
    EXPECT_TRUE(window->Splitter1->IsAvoidControl(window->PBCancel));
    EXPECT_TRUE(window->Splitter1->IsAvoidControl(window->PBCheckNow));
    // Taken before the drag, to show afterwards that the splitter did not carry the button along.
    const QRect cancel = window->PBCancel->geometry();
    const QPoint start(window->Splitter1->width() / 2, window->Splitter1->height() / 2);
    QTest::mousePress(window->Splitter1, Qt::LeftButton, {}, start);
    // The points are in the splitter's own coordinates. Pulling 400 pixels to the left in a window
    // 600 wide pushes it towards the left margin.
    QTest::mouseMove(window->Splitter1, start + QPoint(-400, 0));
    QTest::mouseRelease(window->Splitter1, Qt::LeftButton, {}, start + QPoint(-400, 0));
    EXPECT_GE(window->Splitter1->x(), WNDUpdateSEResults::kSplitterMargin);
    EXPECT_EQ(window->PBCancel->geometry(), cancel);
}

} // namespace

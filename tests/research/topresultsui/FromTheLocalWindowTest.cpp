// The keyword tool of a loaded local window: "Get Competitors" opens the top results sheet for the
// selected page, Get Results checks its keywords on the loopback engine, and "SR_Done" closes the sheet.
#include <tests/localwindow/WindowFixture.h>

#include <research/topresultsui/WNDUpdateSEResults.h>

#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <local/window/TBLocalAnalysis.h>
#include <research/scriptsui/cLSTgroups.h>
#include <ui/MegaListbox.h>

#include <QPointer>
#include <QPushButton>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// Adds to the loaded window what the sheet needs: an application database with one loopback
// engine, and the callbacks through which the window opens and closes the sheet.
class FromTheLocalWindow : public WindowFixture
{
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        ASSERT_TRUE(m_appDir.isValid());
        m_app = std::make_unique<DBInternal>();
        m_app->NewDB(QStringLiteral("Orvanta"), platform::FolderItem(m_appDir.path()));
        ASSERT_EQ(m_app->LastErrorCode(), 0);
        // The global keeps a plain pointer, so TearDown has to clear it before m_app is destroyed.
        DBGlobals::SetMyDB(m_app.get());
        server = std::make_unique<LocalHttpServer>([this](const HttpRequest &r) {
            targets << r.target;
            return HttpResponse::ok("<a class=\"r\" href=\"http://rival.example/" + r.target.mid(3) + "\">Rival</a>");
        });
        m_app->SQLExecute(QStringLiteral("INSERT INTO searchengines (name,url,country,parsecode,type) VALUES (?,?,?,?,?)"),
                          {QStringLiteral("Loopback"), server->url(QStringLiteral("/s?q=[^0]")), QStringLiteral("Local"),
                           QStringLiteral("<a class=\"r\" href=\"([^\"]*)\">(.*?)</a>"), QStringLiteral("keyword")});
        // Read right after the insert, while the last row is still the engine.
        engine = m_app->LastRowID();
        m_app->CommitDB();
        // As the application wires it.
        LocalWindowOpeners &open = LocalWindowOpeners::instance();
        // The openers object is reached through instance() and outlives the test. These lambdas
        // capture nothing, so they hold no reference to a destroyed fixture.
        open.topResults = [](qint64 pageId, const QString &keyword, DBAnalyze &db, messenger &window) {
            // The window arrives as a messenger, and the cast crosses over to its widget side to
            // serve as the sheet's parent. It gives null for a messenger that is not a widget.
            WNDUpdateSEResults::Instance()->ShowMe(window, pageId, db, keyword, dynamic_cast<QWidget *>(&window));
        };
        open.closeTopResults = [] { WNDUpdateSEResults::CloseCurrent(); };
    }
    void TearDown() override
    {
        // The sheet goes first, while the window and both databases still exist. A deletion
        // requested with deleteLater otherwise waits for the event loop, so the next line forces
        // it before the base class takes the window down.
        WNDUpdateSEResults::CloseCurrent();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WindowFixture::TearDown();
        DBGlobals::SetMyDB(nullptr);
        m_app.reset();
    }

    QTemporaryDir m_appDir;
    std::unique_ptr<DBInternal> m_app;
    std::unique_ptr<LocalHttpServer> server;
    QList<QByteArray> targets;
    qint64 engine = 0;
};

TEST_F(FromTheLocalWindow, GetCompetitorsChecksThePagesKeywordsAndTheAnswerClosesTheSheet)
{
    ASSERT_TRUE(openProject());
    const int row = rowOf(QStringLiteral("index.html"));
    ASSERT_GE(row, 0);
    const qint64 id = window->LSTWebPages->GetWebPageId(row);
    clickRow(row);
    // Selecting a row does not fill the panes at once. The tool is triggered only when they show
    // the clicked page.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->panesPage() == id; }));
    window->TBLocalAnalysis1->ToolItem7->action()->trigger();

    // QPointer becomes null when the sheet is deleted, so the later checks can ask about it
    // without touching a dead object.
    QPointer<WNDUpdateSEResults> sheet = WNDUpdateSEResults::Current();
    ASSERT_FALSE(sheet.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.data()));
    EXPECT_EQ(sheet->parentWidget(), window.get());
    MegaListbox &keywords = *sheet->LSTKeywords;
    // The project's keywords, the page's own ticked.
    QStringList ticked, unticked;
    // Column 0 carries the tick box and column 1 the keyword.
    for (int r = 0; r < keywords.ListCount(); ++r)
        (keywords.CellCheck(r, 0) ? ticked : unticked) << keywords.Cell(r, 1);
    ticked.sort();
    EXPECT_EQ(ticked, (QStringList{"bakery", "harbour", "sourdough"}));
    EXPECT_EQ(unticked, QStringList{QStringLiteral("starter")});
    cLSTgroups &engines = *sheet->LSTSearchEngines;
    // One row is the country group "Local" and the other its engine "Loopback".
    ASSERT_EQ(engines.ListCount(), 2);
    // The group's box ticks its one engine.
    const int y = engines.HeaderHeight() + engines.RowHeight() / 2;
    // Aims at the middle of the first row below the header. The x of 26 is what clickBox in the
    // window tests computes for a top-level row of a hierarchical list.
    QTest::mouseClick(engines.viewport(), Qt::LeftButton, {}, QPoint(16 + 4 + 6, y));
    ASSERT_TRUE(sheet->PBCheckNow->isEnabled());
    QTest::mouseClick(sheet->PBCheckNow, Qt::LeftButton);

    // "SR_Done" reaches the project, which closes the sheet.
    ASSERT_TRUE(testsupport::waitUntil([&] { return sheet.isNull() || !sheet->isVisible(); }));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(sheet.isNull());
    // Three ticked keywords on one engine make three requests, and the unticked "starter" makes
    // none.
    EXPECT_EQ(targets.size(), 3);
    EXPECT_TRUE(targets.contains("/s?q=bakery"));
    EXPECT_FALSE(targets.contains("/s?q=starter"));
    // The result must be in the project's own database, filed under this keyword and engine id.
    EXPECT_EQ(window->project().Database()->ourWebsiteGetSEResultsForKeyword(QStringLiteral("bakery"), engine),
              QStringList{QStringLiteral("http://rival.example/q=bakery")});
}

} // namespace

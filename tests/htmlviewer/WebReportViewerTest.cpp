// The Reports window with the application's viewer: the site report shows in a real WebEngine view,
// its pictures come from the resource folder, and the window's Edit menu reaches the page.
#include <local/reportsui/WNDReports.h>
#include <local/reportsweb/WebReportViewer.h>
#include <local/reportsweb/WebEngineSandbox.h>
#include <tests/local/reportsui/ReportsProject.h>

#include <db/DBAnalyze.h>
#include <platform/ui/MenuItem.h>
#include <tests/support/LocalHttpServer.h>
#include <tests/support/TempHome.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class WebReports : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // What the application does at start, so the view also opens here as root (CI).
        prepareWebEngineSandbox();
        addChromiumFlag("--disable-gpu");
        installWebReportViewer();
        QString site;
        makeReportsProject(home.path(), site, db);
    }
    void TearDown() override
    {
        if (WNDReports::hasInstance())
            WNDReports::Instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setReportViewerFactory({});
    }
    QVariant evaluate(HTMLViewer *view, const QString &script)
    {
        bool done = false;
        QVariant value;
        view->ExecuteJavaScript(script, [&](const QVariant &v) {
            value = v;
            done = true;
        });
        testsupport::waitUntil([&] { return done; }, 30000);
        return value;
    }

    TempHome home;
    std::shared_ptr<DBAnalyze> db;
};

} // namespace

TEST_F(WebReports, CreateSiteReportShowsThePageWithItsPicturesAndTheEditMenuReachesIt)
{
    WNDReports *window = WNDReports::Instance();
    auto *viewer = dynamic_cast<WebReportViewer *>(window->HTMLPreview());
    ASSERT_NE(viewer, nullptr);
    HTMLViewer *view = viewer->view();
    EXPECT_EQ(view->parentWidget(), window);
    bool loaded = false;
    QObject::connect(view, &HTMLViewer::documentComplete, view, [&loaded](bool ok) { loaded = ok; });
    ASSERT_TRUE(window->ShowME(db));
    window->chkIncludeCoverPage->setValue(true);
    window->txtReportTitle->setText(QStringLiteral("Spring <audit>"));
    window->PushButton1_Action();
    ASSERT_TRUE(testsupport::waitUntil([&] { return loaded; }, 60000));
    EXPECT_EQ(evaluate(view, QStringLiteral("document.title")).toString(), QStringLiteral("Orvanta SEO Report"));
    EXPECT_EQ(evaluate(view, QStringLiteral("document.querySelector('h1').textContent")).toString(), QStringLiteral("Spring <audit>"));
    EXPECT_TRUE(evaluate(view, QStringLiteral("document.getElementById('siteoverview') !== null")).toBool());
    // The suggestion pictures resolve against the resource folder's "reportimages".
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return evaluate(view, QStringLiteral("Array.from(document.images).every(function(i){return i.complete && i.naturalWidth == 32;})"
                                             " && document.images.length > 0"))
            .toBool();
    }, 30000));

    // The preview has the focus: the window's Edit menu selects in the page.
    window->activateWindow();
    view->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    ASSERT_TRUE(platform::MenuBar::instance().runCommand(QStringLiteral("EditSelectAll")));
    EXPECT_TRUE(testsupport::waitUntil([&] { return view->hasSelection(); }, 30000));
    EXPECT_TRUE(view->selectedText().contains(QStringLiteral("Most Prominent Web Pages")));
}

// The report view on a real Qt WebEngine: the report's scripts run, and nothing outside loads.
#include <tests/support/LocalHttpServer.h>

#include <analysis/SiteSuggestion.h>
#include <analysis/cSuggestionCollection.h>
#include <foundation/Resources.h>
#include <local/ReportPage.h>
#include <platform/ui/MenuItem.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Chromium's sandbox cannot run as root (CI does): the flags the view needs there.
struct SandboxOff
{
    // The constructor does the work, so declaring a member of this type is enough. Both calls
    // replace whatever value the variable had before.
    SandboxOff()
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
    }
};

// Each test gets a fresh fixture, and with it its own view, already shown at 600 by 400.
class ReportView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        view.resize(600, 400);
        view.show();
    }

    // Loads the page and blocks until the view reports completion. The result is false both when
    // the load fails and when no report comes within the 60 seconds.
    bool load(const QString &html, const platform::FolderItem &base = Resources::GetResourceFolder())
    {
        bool done = false, ok = false;
        view.onDocumentComplete = [&](bool success) {
            done = true;
            ok = success;
        };
        view.LoadPage(html, base);
        const bool finished = testsupport::waitUntil([&] { return done; }, 60000);
        // The callback refers to done and ok on this stack frame, so it is taken off the view
        // before they go away.
        view.onDocumentComplete = nullptr;
        return finished && ok;
    }
    // Turns the view's asynchronous script call into a blocking one. If no answer comes in time
    // the value stays an invalid QVariant, which reads as 0, false or an empty string in the
    // checks.
    QVariant evaluate(const QString &script)
    {
        bool done = false;
        QVariant value;
        view.ExecuteJavaScript(script, [&](const QVariant &v) {
            value = v;
            done = true;
        });
        testsupport::waitUntil([&] { return done; }, 30000);
        return value;
    }

    // Members are constructed in declaration order, so the environment is set before the view
    // below is made. Swapping the two would let the view start without the flags.
    SandboxOff sandbox;
    HTMLViewer view;
};

// Builds a heading with numbered tips: section("Links", 3) holds "Links 0", "Links 1" and "Links
// 2".
cSuggestionHeading section(const QString &heading, int items)
{
    cSuggestionHeading h;
    h.Heading = heading;
    for (int i = 0; i < items; ++i) {
        cSuggestion s;
        s.Type = SiteSuggestion::SuggestionTypeTip;
        s.Message = QStringLiteral("%1 %2").arg(heading).arg(i);
        h.Items.push_back(s);
    }
    return h;
}

TEST_F(ReportView, ShowTableAfterHideAllTablesShowsOnlyThatSection)
{
    cSuggestionCollection report;
    report.Headings = {section(QStringLiteral("Title"), 2), section(QStringLiteral("Links"), 3),
                       section(QStringLiteral("Images"), 1)};
    ASSERT_TRUE(load(ReportPage::Build(report, 1.0)));
    // Neither call is waited for. Their order matters, since hiding after showing would leave no
    // section visible, and the evaluate that follows is what waits for an answer.
    view.ExecuteJavaScript(QStringLiteral("hideAllTables()"));
    view.ExecuteJavaScript(QStringLiteral("showTable('links')"));
    const QString shown = evaluate(QStringLiteral(
        "['title','links','images'].map(function(id){return document.getElementById(id).style.display;}).join(',')"))
                              .toString();
    // The ids are the headings in lower case and the values come in the same order, so only the
    // middle one, links, may be displayed.
    EXPECT_EQ(shown, QStringLiteral("none,table,none"));
    // The report's pictures come from the resources through the view's own scheme.
    const bool pictured = testsupport::waitUntil([&] {
        // naturalWidth is 0 until a picture has been fetched and decoded, so the check is repeated
        // and not made once after the load.
        return evaluate(QStringLiteral("document.images[0].naturalWidth")).toInt() == 32;
    }, 20000);
    // The count of refused requests is printed on failure, to tell a blocked picture from one that
    // is merely late.
    EXPECT_TRUE(pictured) << view.refusedRequests();
}

// The site's report as the window shows it (every section, showAllMainTables) in a view made wider and narrower
// again: every section's rows, and a detail table opened under a row, are as wide as the view.
TEST_F(ReportView, EverySectionsRowsFollowTheViewsWidth)
{
    cSuggestionCollection report;
    cSuggestionHeading overview = section(QStringLiteral("Site Overview"), 1);
    overview.Items[0].Message = QStringLiteral("The site has 120 pages; 14 of them have no description, and 3 of them "
                                               "have a title longer than 70 characters.");
    cSuggestionHeading keywords = section(QStringLiteral("Keywords Overview"), 2);
    cSuggestion detail;
    detail.Type = SiteSuggestion::SuggestionTypeTip;
    detail.Message = QStringLiteral("index.html");
    // A suggestion nested in the first Keywords row gives that row a detail table. The script
    // below opens it by heading and row index, "Keywords Overview_0".
    keywords.Items[0].Items.push_back(detail);
    report.Headings = {overview, keywords, section(QStringLiteral("Title"), 1)};
    ASSERT_TRUE(load(ReportPage::Build(report, 1.0)));
    view.ExecuteJavaScript(QStringLiteral("showAllMainTables()"));
    view.ExecuteJavaScript(QStringLiteral("showSubItem('Keywords Overview_0')"));
    // The shown row narrowest against the room it has (the page's width, or its detail table's cell), with its
    // table's id and the page's width.
    const QString narrowest = QStringLiteral(
        "(function(){var w=document.documentElement.clientWidth,least=2,where='';"
        "var rows=document.querySelectorAll('table tr');for(var i=0;i<rows.length;i++){"
        "if(rows[i].offsetParent===null)continue;"
        "var t=rows[i].closest('table'),cell=t.parentElement.closest('td');var room=cell?cell.clientWidth-10:w;"
        "var f=rows[i].getBoundingClientRect().width/room;if(f<least){least=f;where=t.id;}}"
        "return least.toFixed(3)+' '+where+' '+w;})()");
    // The view grows from 600 to 1400 and then shrinks to 800, so a width that stuck at an earlier
    // size would show up.
    for (const int width : {600, 1400, 800}) {
        SCOPED_TRACE(width);
        view.resize(width, 400);
        EXPECT_TRUE(testsupport::waitUntil([&] {
            return evaluate(QStringLiteral("document.documentElement.clientWidth")).toInt() > width - 40;
        }, 20000));
        const QString measured = evaluate(narrowest).toString();
        // The text starts with the smallest ratio of row width to room. In a room of 800 pixels a
        // row of 780 gives 0.975 and passes, while one of 760 gives 0.950 and fails.
        EXPECT_GE(measured.section(u' ', 0, 0).toDouble(), 0.97) << "the narrowest row: " << measured.toStdString();
    }
}

TEST_F(ReportView, NothingOutsideTheReportLoads)
{
    // Counts requests for whatever path, so the picture, the navigation and the popup all end up
    // in one number that has to stay 0.
    int requests = 0;
    testsupport::LocalHttpServer server([&](const testsupport::HttpRequest &) {
        ++requests;
        return testsupport::HttpResponse::ok("<html>outside</html>");
    });
    // Three ways out of the report: a picture from a web server, a file by absolute path, and a
    // relative path that climbs out of the base folder.
    const QString page = QStringLiteral("<html><body><img src='%1'><img src='file:///etc/hostname'>"
                                        "<img src='reportimages/../../CMakeLists.txt'></body></html>")
                             .arg(server.url(QStringLiteral("/tracker.png")));
    ASSERT_TRUE(load(page));
    view.ExecuteJavaScript(QStringLiteral("window.location.href='%1'").arg(server.url(QStringLiteral("/away"))));
    view.ExecuteJavaScript(QStringLiteral("window.open('%1')").arg(server.url(QStringLiteral("/popup"))));
    EXPECT_EQ(evaluate(QStringLiteral("document.body.innerHTML.length > 0")).toBool(), true);
    // A request still on its way would arrive after the scripts have returned, so the test lingers
    // before it reads the count.
    ASSERT_TRUE(testsupport::outlast(500));
    EXPECT_EQ(requests, 0);
    // At least one refusal shows that the page did try to load something, so the zero above is not
    // just a page that asked for nothing.
    EXPECT_GE(view.refusedRequests(), 1);
    EXPECT_EQ(evaluate(QStringLiteral("location.protocol")).toString(), QStringLiteral("orvanta-report:"));
}

TEST_F(ReportView, APageBeyondTwoMegabytesLoads)
{
    QString big = QStringLiteral("<html><body><p id='last'>");
    // That is 3,145,728 characters of one byte each in UTF-8, beyond the 2 MB that Qt WebEngine's
    // setHtml can take.
    big += QString(3 * 1024 * 1024, u'x');
    big += QStringLiteral("</p></body></html>");
    ASSERT_TRUE(load(big));
    // The full length is compared, since a page cut off at some limit could still report a
    // successful load.
    EXPECT_EQ(evaluate(QStringLiteral("document.getElementById('last').textContent.length")).toInt(), 3 * 1024 * 1024);
}

// The Edit menu acts on the page while the view has the focus: Select All selects the page's text, and
// Copy, enabled only with a selection, puts it on the clipboard.
TEST_F(ReportView, EditMenuSelectsAndCopiesThePageWhileTheViewHasTheFocus)
{
    ASSERT_TRUE(load(QStringLiteral("<html><body><p>Most Prominent Web Pages</p></body></html>")));
    view.activateWindow();
    view.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    ASSERT_TRUE(testsupport::waitUntil([&] { return QApplication::focusWidget() != nullptr; }));
    platform::MenuBar &bar = platform::MenuBar::instance();
    // Text left on the clipboard from before could otherwise satisfy the last check without any
    // copy.
    QApplication::clipboard()->clear();
    // The items' enabled state is brought up to date by this call, so it is repeated once the
    // selection exists.
    bar.enableItems();
    EXPECT_TRUE(bar.item(QStringLiteral("EditSelectAll"))->Enabled());
    EXPECT_FALSE(bar.item(QStringLiteral("EditCopy"))->Enabled());

    ASSERT_TRUE(bar.runCommand(QStringLiteral("EditSelectAll")));
    // The command returns before the page has necessarily selected anything, hence the wait before
    // the selection is read.
    EXPECT_TRUE(testsupport::waitUntil([&] { return view.hasSelection(); }, 30000));
    EXPECT_EQ(evaluate(QStringLiteral("window.getSelection().toString().trim()")).toString(),
              QStringLiteral("Most Prominent Web Pages"));
    bar.enableItems();
    EXPECT_TRUE(bar.item(QStringLiteral("EditCopy"))->Enabled());
    ASSERT_TRUE(bar.runCommand(QStringLiteral("EditCopy")));
    EXPECT_TRUE(testsupport::waitUntil(
        [] { return QApplication::clipboard()->text().trimmed() == QStringLiteral("Most Prominent Web Pages"); }, 30000))
        << QApplication::clipboard()->text().toStdString();
}

} // namespace

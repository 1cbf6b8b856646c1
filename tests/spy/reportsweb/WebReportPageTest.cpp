// The spy report in the real web view: users' texts show as text, and the page runs nothing.
#include <tests/spy/SpyProject.h>

#include <spy/reportsui/WNDSpyReports.h>
#include <spy/reportsweb/WebSpyReportView.h>

#include <platform/MainThread.h>
#include <ui/SpellCheckEditField.h>
#include <ui/htmlviewer/HTMLViewer.h>

#include <QApplication>
#include <QTest>

namespace {

class WebReportPage : public SpyProject
{
protected:
    void SetUp() override
    {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu");
        SpyProject::SetUp();
        installWebSpyReportView();
    }
    void TearDown() override
    {
        if (WNDSpyReports::hasInstance())
            WNDSpyReports::Instance()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        setSpyReportPaneFactory({});
        SpyProject::TearDown();
    }
    static QString fetch(HTMLViewer *view, bool html)
    {
        QString out;
        bool done = false;
        auto take = [&](const QString &text) {
            out = text;
            done = true;
        };
        view->pageText(html, take);
        platform::waitUntil([&] { return done; }, QDeadlineTimer(30000));
        return out;
    }
};

} // namespace

TEST_F(WebReportPage, HostileTitlesValuesAndStylesShowAsTextAndRunNothing)
{
    const QString hostile = QStringLiteral("</style><script>document.title='ran'</script><img src=x onerror=\"document.title='img'\"> \"q\" & b");
    addUrl({{QStringLiteral("url"), QStringLiteral("http://a.example/")}, {QStringLiteral("title"), hostile}});
    WNDSpyReports *w = WNDSpyReports::Instance();
    w->ShowMe(std::shared_ptr<DBAnalyze>(m_db.get(), [](DBAnalyze *) {}));
    auto *view = dynamic_cast<HTMLViewer *>(w->HTMLViewer1());
    ASSERT_NE(view, nullptr);
    EXPECT_FALSE(view->javaScriptEnabled());
    w->AddFilterToList(FilterDetails(hostile, true, {QStringLiteral("title")}, QStringLiteral("url  LIKE '%example%'")));
    w->txtStyledText->setText(QStringLiteral("h1 {color: #333;} ") + hostile);
    bool loaded = false;
    view->onDocumentComplete = [&loaded](bool) { loaded = true; };
    w->CreateReport();
    ASSERT_TRUE(platform::waitUntil([&] { return loaded; }, QDeadlineTimer(60000)));

    const QString text = fetch(view, false);
    EXPECT_EQ(text.count(QStringLiteral("<script>document.title='ran'</script>")), 2) << text.toStdString(); // title and value
    // The style element's own text may hold anything but its end: leave it out of the element check.
    QString html = fetch(view, true);
    const qsizetype styleAt = html.indexOf(QStringLiteral("<style>"));
    const qsizetype styleEnd = html.indexOf(QStringLiteral("</style>"));
    ASSERT_TRUE(styleAt >= 0 && styleEnd > styleAt);
    EXPECT_EQ(html.count(QStringLiteral("</style>")), 1);
    html.remove(styleAt, styleEnd - styleAt);
    EXPECT_FALSE(html.contains(QStringLiteral("<script"))) << html.toStdString();
    EXPECT_FALSE(html.contains(QStringLiteral("<img"))) << html.toStdString();
    // A script that ran would have set the title, which the page's markup then holds.
    EXPECT_FALSE(html.contains(QStringLiteral("<title>ran</title>")) || html.contains(QStringLiteral("<title>img</title>")));
    EXPECT_EQ(view->refusedRequests(), 0);
}

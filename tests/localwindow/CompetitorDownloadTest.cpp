// The competitor downloads of a loaded local window: "SR_Done" opens the download sheet, each page
// comes back as "CA_Done" and is stored, the last one closes the sheet; Cancel stops the run.
#include "WindowFixture.h"

#include <local/cFoundURL.h>
#include <research/competitors/cPageDownloader.h>
#include <research/competitorsui/WNDDownloadingTopSites.h>
#include <platform/ui/Listbox.h>

#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;

class CompetitorDownloadTest : public WindowFixture
{
protected:
    // Makes the list a finished search hands over and stores a matching seResults row for each
    // page, ranked from 1 in list order. The project must be open already, as the rows go into its
    // database. The insert is checked with EXPECT because a fatal assertion cannot be used in a
    // function that returns a value.
    QList<cFoundURL> found(const QStringList &paths)
    {
        QList<cFoundURL> pages;
        int rank = 0; // the order found
        for (const QString &path : paths) {
            ++rank;
            cFoundURL page;
            page.URL = m_server.url(path);
            page.seID = 3;
            page.Keyword = QStringLiteral("bread");
            pages << page;
            EXPECT_TRUE(window->project().Database()->SQLExecute(
                QStringLiteral("INSERT INTO seResults (keyword, seId, rank, url, title) VALUES(?, ?, ?, ?, ?)"),
                {page.Keyword, page.seID, rank, page.URL, QStringLiteral("as found")}));
        }
        return pages;
    }
    // Looks the sheet up among the window's children; null when none is there.
    WNDDownloadingTopSites *sheet() const { return window->findChild<WNDDownloadingTopSites *>(); }

    // Read at each request, so a test may set it after the server has started, as long as it does
    // so before the download begins.
    bool m_silent = false;
    testsupport::LocalHttpServer m_server{[this](const HttpRequest &r) {
        if (r.target == "/sitemap.xml")
            return HttpResponse::withStatus(404);
        if (m_silent && r.target == "/b.html") {
            // The request is taken but never answered, which keeps the download of /b.html under
            // way until it is cancelled.
            HttpResponse silent;
            silent.mode = HttpResponse::Mode::Silent;
            return silent;
        }
        // The title carries the requested path, so a stored page can be told from the others:
        // /a.html becomes "Rye /a.html".
        HttpResponse page = HttpResponse::ok("<html><head><title>Rye " + r.target + "</title><meta name=\"description\" "
                                             "content=\"Bread\"></head><body>bread</body></html>");
        page.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("text/html; charset=utf-8")));
        return page;
    }};
};

TEST_F(CompetitorDownloadTest, EveryPageIsStoredAndTheLastClosesTheSheet)
{
    ASSERT_TRUE(openProject());
    window->SendMessage(QStringLiteral("SR_Done"), QVariant::fromValue(found({QStringLiteral("/a.html"), QStringLiteral("/b.html")})));
    // The sheet is there as soon as SendMessage() returns. It may be deleted once it closes, so it
    // is held by a QPointer and tested for null before each late use.
    QPointer<WNDDownloadingTopSites> shown = sheet();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    QList<int> values;
    // Connected before the wait below lets the pages come in, so the first value seen is 1 and
    // none is missed.
    QObject::connect(shown->ProgressBar1, &QProgressBar::valueChanged, [&values](int v) { values << v; });
    EXPECT_EQ(shown->ProgressBar1->maximum(), 2);
    QTest::mouseClick(shown->DisclosureTriangle1, Qt::LeftButton);
    EXPECT_EQ(shown->height(), 311);
    QStringList log;
    QObject::connect(shown->downloadSocket, &cPageDownloader::updateLog, [&log](const QString &l) { log << l; });

    // The window has a progress bar of its own, which must advance in step with the sheet's.
    QList<int> own;
    QObject::connect(window->ProgressBar1, &QProgressBar::valueChanged, [&own](int v) { own << v; });
    EXPECT_EQ(window->ProgressBar1->maximum(), 2);

    ASSERT_TRUE(testsupport::waitUntil([&] { return shown.isNull() || shown->isClosed(); }));
    // Each page moves both bars.
    EXPECT_EQ(values, (QList<int>{1, 2}));
    EXPECT_EQ(own, (QList<int>{1, 2}));
    // The last found URL goes first.
    EXPECT_EQ(log.value(0), QStringLiteral("Downloading: ") + m_server.url(QStringLiteral("/b.html")) + QStringLiteral(": 200"));
    // /a.html is fetched last, so finding it stored shows that closing the sheet did not lose the
    // final page.
    const cCompetitorPageInfo stored = window->project().Database()->competitorsGetCompetitorInfoforURL(m_server.url(QStringLiteral("/a.html")));
    EXPECT_EQ(stored.HTTPStatusCode(), 200);
    EXPECT_EQ(stored.Title, QStringLiteral("Rye /a.html"));
    EXPECT_TRUE(stored.PageContent.contains(QStringLiteral("<body>bread</body>")));
}

// The last found URL is fetched first, so /b.html is the one request under way, and it hangs.
// Cancelling then must close the sheet, leave /a.html unrequested, show no dialog and store
// nothing.
TEST_F(CompetitorDownloadTest, CancelInTheMiddleLeavesNoMessageAndNoLateAnswer)
{
    ASSERT_TRUE(openProject());
    m_silent = true;
    platform::ScriptedDialogs dialogs;
    window->SendMessage(QStringLiteral("SR_Done"),
                        QVariant::fromValue(found({QStringLiteral("/a.html"), QStringLiteral("/b.html")})));
    QPointer<WNDDownloadingTopSites> shown = sheet();
    ASSERT_FALSE(shown.isNull());
    // Waits for the request to reach the server, so that Cancel hits a running download and not
    // one still to start.
    ASSERT_TRUE(testsupport::waitUntil([&] { return m_server.requests().size() == 1; }));
    QTest::mouseClick(shown->PushButton1, Qt::LeftButton);
    EXPECT_TRUE(shown.isNull() || shown->isClosed());
    // Lets anything already queued arrive first; otherwise the checks below could pass merely
    // because a late message had not been delivered yet.
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(m_server.requests().size(), 1) << "nothing more is fetched";
    EXPECT_EQ(dialogs.count(), 0);
    // Status 0 is what a URL without a stored page gives.
    EXPECT_EQ(window->project().Database()->competitorsGetCompetitorInfoforURL(m_server.url(QStringLiteral("/b.html"))).HTTPStatusCode(), 0);
}

} // namespace

#include <research/competitorsui/WNDDownloadingTopSites.h>

#include <foundation/messenger.h>
#include <local/cFoundURL.h>
#include <platform/ui/Listbox.h>
#include <research/competitors/cPageDownloader.h>
#include <tests/support/LocalHttpServer.h>

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;

struct Receiver final : messenger
{
    int answers = 0;
    std::function<void()> onAnswer;
    bool SendMessage(const QString &, const QVariant &) override
    {
        ++answers;
        if (onAnswer)
            onAnswer();
        return true;
    }
};

cFoundURL found(const QString &url)
{
    cFoundURL page;
    page.URL = url;
    page.seID = 1;
    page.Keyword = QStringLiteral("coffee");
    return page;
}

TEST(DownloadSheet, TheTriangleShowsTheLogAndEachPageAdvancesTheBar)
{
    testsupport::LocalHttpServer server([](const HttpRequest &r) {
        return r.target == "/sitemap.xml" ? HttpResponse::withStatus(404) : HttpResponse::ok("<html>x</html>");
    });
    Receiver receiver;
    platform::Window owner;
    owner.show();
    TopSitesDownloadSheet download(&owner, &receiver);
    WNDDownloadingTopSites *sheet = download.window();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->height(), 166);
    QTest::mouseClick(sheet->DisclosureTriangle1, Qt::LeftButton);
    EXPECT_EQ(sheet->height(), 311);
    EXPECT_TRUE(sheet->LSTDetails->geometry().bottom() < sheet->height());

    const QStringList urls{server.url(QStringLiteral("/a")), server.url(QStringLiteral("/b"))};
    QStringList left = urls;
    download.SetMaximum(static_cast<int>(urls.size()));
    receiver.onAnswer = [&] {
        download.Advance();
        if (!left.isEmpty())
            download.Download(found(left.takeLast()));
    };
    download.Download(found(left.takeLast()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return receiver.answers == 2; }));
    EXPECT_EQ(sheet->ProgressBar1->value(), 2);
    EXPECT_EQ(sheet->ProgressBar1->maximum(), 2);
    // Two lines a page: the page and its sitemap; the newest is scrolled into view.
    ASSERT_EQ(sheet->LSTDetails->ListCount(), 4);
    EXPECT_EQ(sheet->LSTDetails->Cell(0, 0), QStringLiteral("Downloading: ") + urls.at(1) + QStringLiteral(": 200"));
    EXPECT_GT(sheet->LSTDetails->ScrollPosition() + 7, 3);

    QTest::mouseClick(sheet->DisclosureTriangle1, Qt::LeftButton);
    EXPECT_EQ(sheet->height(), 166);
}

TEST(DownloadSheet, EscapeInTheMiddleOfAPageStopsItWithoutAnAnswer)
{
    // The page never answers: the sheet is closed while it is in flight.
    testsupport::LocalHttpServer server([](const HttpRequest &) {
        HttpResponse r;
        r.mode = HttpResponse::Mode::Silent;
        return r;
    });
    Receiver receiver;
    platform::Window owner;
    owner.show();
    TopSitesDownloadSheet download(&owner, &receiver);
    download.Download(found(server.url(QStringLiteral("/slow"))));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !server.requests().isEmpty(); }));
    QTest::keyClick(download.window(), Qt::Key_Escape);
    EXPECT_FALSE(download.IsOpen());
    ASSERT_TRUE(testsupport::deliverQueued());
    EXPECT_EQ(receiver.answers, 0);
    download.Advance(); // a closed sheet ignores its opener
    download.Close();
}

} // namespace

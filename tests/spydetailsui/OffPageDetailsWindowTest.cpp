// The off-page details window, driven as a user drives it, on a three-page project whose services and
// pages a loopback server plays.
#include "../spydetails/FakeServices.h"

#include <db/DBAnalyze.h>
#include <platform/Date.h>
#include <platform/RecordSet.h>
#include <platform/SQLiteDatabase.h>
#include <platform/ScriptedDialogs.h>
#include <spy/details/SEDetails.h>
#include <spy/detailsui/WNDGetOffPageDetails.h>
#include <ui/MegaListbox.h>
#include <ui/TigerButton.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;

class OffPageDetailsWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParserCache::Clear();
        offpage::installCountryFile(m_home);
        offpage::pointServicesAt(m_server.url(QString()));
        QDir().mkpath(m_dir.filePath(QStringLiteral("site/docs")));
        for (const char *name : {"index.html", "about.html", "docs/guide.html"})
            write(QString::fromLatin1(name), "<html><head><title>Page</title></head><body></body></html>");
        // A file beside the site folder that a sitemap entry must not reach.
        write(QStringLiteral("../outside.html"), "<html></html>");
        m_db.NewDB(QStringLiteral("project.orvp"), platform::FolderItem(m_dir.path()));
        m_db.setInHibitMsgBox(true);
        m_db.SetWebsiteFolder(site());
        m_db.SetDomainName(QStringLiteral("127.0.0.1:") + QString::number(m_server.port()));
        for (const char *name : {"index.html", "about.html", "docs/guide.html"}) {
            platform::Date stored;
            m_ids << m_db.ourSiteAddURL(platform::FolderItem(site().NativePath() + u'/' + QString::fromLatin1(name)),
                                        platform::Date::now(), true, stored);
        }
        m_db.CommitDB();
        m_window = WNDGetOffPageDetails::Instance();
        m_window->SetWatchdogInterval(5000);
        m_window->ShowMe(m_db, nullptr);
    }
    void TearDown() override
    {
        if (m_window)
            m_window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ParserCache::Clear();
        GeoIP::Reset();
        Preferences::Reset();
    }

    platform::FolderItem site() const { return platform::FolderItem(m_dir.filePath(QStringLiteral("site"))); }
    void write(const QString &name, const QByteArray &bytes)
    {
        QFile f(m_dir.filePath(QStringLiteral("site/") + name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    QString column(const char *name, qint64 id)
    {
        std::unique_ptr<platform::RecordSet> rs = m_db.SQLSelect(
            QStringLiteral("SELECT %1 FROM ourWebsite WHERE urlid=?").arg(QString::fromLatin1(name)), {id});
        return rs && !rs->Eof() ? rs->IdxField(1).StringValue() : QStringLiteral("<no row>");
    }
    // Waits until the window has closed, then lets its deletion happen: true when it is gone.
    bool closedAndGone(int boundMs)
    {
        testsupport::waitUntil([this] { return !m_window || !m_window->isVisible(); }, boundMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_window.isNull();
    }
    // Presses Start and waits until the window has closed at the end of its run.
    bool runToTheEnd()
    {
        QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
        return closedAndGone(30000);
    }
    int rowOf(qint64 id) const
    {
        for (int row = 0; row < m_window->LSTWebpageFiles()->ListCount(); ++row) {
            if (m_window->LSTWebpageFiles()->RowTag(row).toLongLong() == id)
                return row;
        }
        return -1;
    }
    void clickStop()
    {
        TigerButton *stop = m_window->TigerButton1();
        QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    }

    TempHome m_home;
    offpage::Services m_services;
    testsupport::LocalHttpServer m_server{[this](const HttpRequest &r) { return m_services.answer(r); }};
    QTemporaryDir m_dir;
    DBAnalyze m_db;
    QList<qint64> m_ids;
    QPointer<WNDGetOffPageDetails> m_window;
};

TEST_F(OffPageDetailsWindow, RowsShowTheNumberedRelativePathsInTheDatabasesOrder)
{
    MegaListbox *list = m_window->LSTWebpageFiles();
    QList<qint64> order;
    m_db.GetAllURLs(order);
    ASSERT_EQ(list->ListCount(), 3);
    ASSERT_EQ(order.size(), 3);
    const QStringList paths = {"index.html", "about.html", "docs/guide.html"};
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const QString path = paths.at(m_ids.indexOf(order.at(row)));
        EXPECT_EQ(list->Cell(row, 0).toStdString(), std::to_string(row + 1));
        EXPECT_EQ(list->Cell(row, 1).toStdString(), path.toStdString());
        EXPECT_EQ(list->Cell(row, 2).toStdString(), "");
        EXPECT_EQ(list->RowTag(row).toLongLong(), order.at(row));
        EXPECT_EQ(m_window->URLIDs().at(row).ListRow, row);
        EXPECT_EQ(m_window->URLIDs().at(row).URLID, order.at(row));
        EXPECT_EQ(m_window->URLIDs().at(row).URL.toStdString(),
                  (QStringLiteral("http://127.0.0.1:%1/").arg(m_server.port()) + path).toStdString());
    }
    EXPECT_EQ(m_window->txtDomain()->text(), QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
    EXPECT_EQ(m_window->txtstatus()->text(), QStringLiteral("Status"));
    EXPECT_EQ(list->Heading(1), QStringLiteral("URL"));
    EXPECT_EQ(list->Heading(2), QStringLiteral("Status"));
}

TEST_F(OffPageDetailsWindow, StartGathersSiteAndPagesAndTheLocalSitemapsPriorities)
{
    write(QStringLiteral("sitemap.xml"),
          "<?xml version=\"1.0\"?><urlset xmlns=\"http://www.sitemaps.org/schemas/sitemap/0.9\">"
          "<url><loc>http://example.com/</loc><priority>1.0</priority></url>"
          "<url><loc>http://example.com/about.html</loc><priority>0.8</priority></url>"
          "<url><loc>http://other.example/docs/guide.html</loc><priority>0.5</priority></url>"
          "<url><loc>http://example.com/../outside.html</loc><priority>0.9</priority></url>"
          "<url><loc>http://example.com/docs/%2E%2E/index.html</loc><priority>0.7</priority></url>"
          "<url><loc>http://example.com/missing.html</loc><priority>0.6</priority></url>"
          "</urlset>");
    // No sitemap on the web: the local file is read anyway.
    m_services.sitemapStatus = 404;
    ASSERT_TRUE(runToTheEnd());
    EXPECT_EQ(m_db.GetOption(QStringLiteral("facebookLikes")), QStringLiteral("1545")) << "likes + shares";
    EXPECT_EQ(m_db.GetOption(QStringLiteral("alexaRank")), QStringLiteral("4321"));
    EXPECT_EQ(m_db.GetOption(QStringLiteral("pageRank")), QStringLiteral("7"));
    EXPECT_EQ(m_db.GetOption(QStringLiteral("deliciousTags")), QStringLiteral("8"));
    EXPECT_EQ(m_db.GetOption(QStringLiteral("ip")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(m_db.GetOption(QStringLiteral("country")), QStringLiteral("Loopland"));
    EXPECT_EQ(platform::Date::fromTotalSeconds(m_db.GetOption(QStringLiteral("domainAge")).toDouble()).SQLDate(),
              QStringLiteral("1995-08-14"));
    EXPECT_EQ(m_db.GetOption(QStringLiteral("hasSitemap")), QStringLiteral("1"));
    for (const qint64 id : m_ids) {
        SCOPED_TRACE(id);
        EXPECT_EQ(column("pageRank", id), QStringLiteral("7"));
        EXPECT_EQ(column("facebookShares", id), QStringLiteral("1545"));
        EXPECT_EQ(column("httpStatus", id), QStringLiteral("200"));
        EXPECT_EQ(column("deliciousTags", id), QStringLiteral("8"));
    }
    // The root has no path; ".." parts, plain or encoded, are skipped; another host's path counts.
    EXPECT_EQ(column("priority", m_ids.at(0)), QString());
    EXPECT_EQ(column("priority", m_ids.at(1)), QStringLiteral("0.8"));
    EXPECT_EQ(column("priority", m_ids.at(2)), QStringLiteral("0.5"));
    // The traffic rank was cached for the domain: the pages asked no traffic data again.
    int trafficRequests = 0;
    for (const HttpRequest &r : m_server.requests())
        trafficRequests += r.target.startsWith("/data?") ? 1 : 0;
    EXPECT_EQ(trafficRequests, 1);
}

TEST_F(OffPageDetailsWindow, WithoutALocalFileTheSitemapIsFetched)
{
    for (const bool index : {false, true}) {
        SCOPED_TRACE(index ? "an index and its child on the same host" : "a urlset");
        const QString base = m_server.url(QString());
        const QByteArray urlset = "<urlset><url><loc>" + base.toUtf8() + "/docs/guide.html</loc><priority>0.3</priority></url></urlset>";
        if (index) {
            m_services.sitemapBody = "<sitemapindex><sitemap><loc>" + base.toUtf8() + "/child.xml</loc></sitemap>"
                                     "<sitemap><loc>http://elsewhere.example/child.xml</loc></sitemap></sitemapindex>";
            m_services.page = [urlset](const HttpRequest &r) {
                return r.target == "/child.xml" ? HttpResponse::ok(urlset) : HttpResponse::ok("<title>Page</title>");
            };
        } else {
            m_services.sitemapBody = urlset;
        }
        if (!m_window) {
            ParserCache::Clear();
            m_window = WNDGetOffPageDetails::Instance();
            m_window->ShowMe(m_db, nullptr);
        }
        ASSERT_TRUE(runToTheEnd());
        EXPECT_EQ(column("priority", m_ids.at(2)), QStringLiteral("0.3"));
        EXPECT_EQ(m_db.GetOption(QStringLiteral("hasSitemap")), QStringLiteral("1"));
        m_db.SQLExecute(QStringLiteral("UPDATE ourWebsite SET priority=NULL"));
        m_db.CommitDB();
    }
}

TEST_F(OffPageDetailsWindow, WithNoSitemapTheWindowStaysOpenAndAFailedPageShowsItsStatus)
{
    m_services.sitemapStatus = 404;
    m_services.page = [](const HttpRequest &r) {
        return r.target == "/about.html" ? HttpResponse::withStatus(404) : HttpResponse::ok("<title>Page</title>");
    };
    QSignalSpy ended(m_window.data(), &WNDGetOffPageDetails::runEnded);
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    EXPECT_FALSE(m_window->PushButton2()->isEnabled()) << "Start is disabled during a run";
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_FALSE(m_window->hasSitemap()) << "a false answer does not count";
    EXPECT_EQ(m_window->txtstatus()->text(), QStringLiteral("Done getting link details"));
    MegaListbox *list = m_window->LSTWebpageFiles();
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(0)), 2).toStdString(), "Done");
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(1)), 2).toStdString(), "404");
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(2)), 2).toStdString(), "Done");
    EXPECT_EQ(column("httpStatus", m_ids.at(1)), QStringLiteral("404"));
    EXPECT_TRUE(m_db.GetOption(QStringLiteral("hasSitemap")).isEmpty());

    // A second run works through every page again.
    ASSERT_TRUE(m_window->PushButton2()->isEnabled());
    const qsizetype before = m_server.requests().size();
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(30000));
    int pages = 0;
    for (qsizetype i = before; i < m_server.requests().size(); ++i)
        pages += m_server.requests().at(i).target.split('?').first().endsWith(".html") ? 1 : 0;
    EXPECT_EQ(pages, 3);
}

TEST_F(OffPageDetailsWindow, DoneOnlyOnceTheLastRowIsSettledAndFailuresInWords)
{
    // The site stage ends, then the pages: one answers, one drops the connection, one hangs until its
    // watchdog ends it. Until then the status never says Done.
    Preferences::setIntegerValue(QString::fromLatin1(DetailsSettings::kIdleTimeout), 600);
    m_window->SetWatchdogInterval(1500);
    m_services.sitemapStatus = 404;
    m_services.page = [](const HttpRequest &r) {
        HttpResponse r2 = HttpResponse::ok("<title>Page</title>");
        if (r.target == "/about.html")
            r2.mode = HttpResponse::Mode::Drop;
        else if (r.target == "/docs/guide.html")
            r2.mode = HttpResponse::Mode::Silent;
        return r2;
    };
    QSignalSpy ended(m_window.data(), &WNDGetOffPageDetails::runEnded);
    QStringList statuses;
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] {
        const QString now = m_window->txtstatus()->text();
        if (statuses.isEmpty() || statuses.last() != now)
            statuses << now;
        return ended.count() > 0;
    }, 30000));
    const qsizetype done = statuses.indexOf(QStringLiteral("Done getting link details"));
    EXPECT_FALSE(statuses.contains(QStringLiteral("Done"))) << statuses.join(u'|').toStdString();
    EXPECT_EQ(done, statuses.size() - 1) << statuses.join(u'|').toStdString();
    MegaListbox *list = m_window->LSTWebpageFiles();
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(0)), 2).toStdString(), "Done");
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(1)), 2).toStdString(), "Connection lost");
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(2)), 2).toStdString(), "Timed Out");
}

TEST_F(OffPageDetailsWindow, AHungLastPageDoesNotStallTheRun)
{
    // One page never answers and no idle time-out comes first: the page's watchdog ends it.
    Preferences::setIntegerValue(QString::fromLatin1(DetailsSettings::kIdleTimeout), 600);
    m_window->SetWatchdogInterval(1500);
    m_services.sitemapStatus = 404;
    m_services.page = [](const HttpRequest &r) {
        HttpResponse hang;
        hang.mode = HttpResponse::Mode::Silent;
        return r.target == "/docs/guide.html" ? hang : HttpResponse::ok("<title>Page</title>");
    };
    QSignalSpy ended(m_window.data(), &WNDGetOffPageDetails::runEnded);
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_EQ(m_window->LSTWebpageFiles()->Cell(rowOf(m_ids.at(2)), 2).toStdString(), "Timed Out");
    EXPECT_EQ(m_window->txtstatus()->text(), QStringLiteral("Done getting link details"));
}

TEST_F(OffPageDetailsWindow, StopAsksFirstCancelKeepsTheRunOKStopsItAndKeepsTheWindowWithWhatItGathered)
{
    // The home page answers, the other pages hang, so the run is in its page stage while the user answers.
    m_services.sitemapStatus = 404;
    bool hang = true;
    m_services.page = [&hang](const HttpRequest &r) {
        HttpResponse silent;
        silent.mode = HttpResponse::Mode::Silent;
        return hang && r.target.endsWith(".html") && r.target != "/index.html" ? silent : HttpResponse::ok("<title>Home</title>");
    };
    QSignalSpy ended(m_window.data(), &WNDGetOffPageDetails::runEnded);
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    MegaListbox *list = m_window->LSTWebpageFiles();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        int busy = 0;
        for (SEDetails *s : m_window->AllSockets())
            busy += s->Inuse() ? 1 : 0;
        return busy == 2 && list->Cell(rowOf(m_ids.at(0)), 2) == QStringLiteral("Done");
    }));

    platform::ScriptedDialogs dialogs;
    dialogs.answer(platform::Dialogs::Button::Cancel);
    clickStop();
    ASSERT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Are you sure you want to stop your scan?"));
    EXPECT_EQ(dialogs.last().explanation, QStringLiteral("Please confirm if you would like to stop scanning for website details."));
    ASSERT_TRUE(m_window);
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_TRUE(m_window->isRunning());
    EXPECT_TRUE(m_window->AllSockets().front()->Inuse());

    dialogs.answer(platform::Dialogs::Button::Action);
    clickStop();
    EXPECT_EQ(dialogs.count(), 2);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(m_window) << "a stop keeps the window";
    EXPECT_TRUE(m_window->isVisible());
    EXPECT_FALSE(m_window->isRunning());
    EXPECT_EQ(ended.count(), 1);
    EXPECT_TRUE(m_window->PushButton2()->isEnabled());
    EXPECT_FALSE(m_window->TigerButton1()->isEnabled());
    EXPECT_EQ(m_window->txtstatus()->text(), QStringLiteral("Scan stopped"));
    // What it gathered stays: the rows and the values written, in the file too.
    ASSERT_EQ(list->ListCount(), 3);
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(0)), 2), QStringLiteral("Done"));
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(1)), 2), QStringLiteral("Stopped"));
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(2)), 2), QStringLiteral("Stopped"));
    EXPECT_FALSE(m_db.LinksDb()->InTransaction());
    EXPECT_EQ(column("pageRank", m_ids.at(0)), QStringLiteral("7"));
    const qsizetype requests = m_server.requests().size();
    EXPECT_TRUE(testsupport::outlast(1000));
    EXPECT_EQ(m_server.requests().size(), requests) << "the stopped run asked for nothing more";
    EXPECT_EQ(ended.count(), 1);

    // Start runs again, through every page.
    hang = false;
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(30000));
    for (const qint64 id : m_ids)
        EXPECT_EQ(list->Cell(rowOf(id), 2), QStringLiteral("Done"));
    EXPECT_EQ(column("pageRank", m_ids.at(2)), QStringLiteral("7"));
}

TEST_F(OffPageDetailsWindow, StopIsEnabledOnlyWhileAScanRuns)
{
    // Before a run and after one has ended, Stop asks nothing and leaves the window open.
    m_services.sitemapStatus = 404;
    platform::ScriptedDialogs dialogs;
    QSignalSpy ended(m_window.data(), &WNDGetOffPageDetails::runEnded);
    EXPECT_FALSE(m_window->TigerButton1()->isEnabled());
    clickStop();
    EXPECT_EQ(dialogs.count(), 0);

    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    EXPECT_TRUE(m_window->TigerButton1()->isEnabled());
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_FALSE(m_window->TigerButton1()->isEnabled());
    clickStop();
    EXPECT_EQ(dialogs.count(), 0);
    ASSERT_TRUE(m_window);
    EXPECT_TRUE(m_window->isVisible());
}

TEST_F(OffPageDetailsWindow, ARunEndingWhileStopIsAskedLeavesTheWindowUntilTheAnswer)
{
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    ASSERT_TRUE(m_window->isRunning());
    // The user reads the question while the run ends and the window closes, then answers Stop.
    bool closedWhileAsked = false;
    platform::Dialogs::setTestResponder([this, &closedWhileAsked](const platform::Dialogs::Request &) {
        testsupport::waitUntil([this] { return !m_window || !m_window->isVisible(); }, 30000);
        closedWhileAsked = !m_window || !m_window->isVisible();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    clickStop();
    platform::Dialogs::setTestResponder({});
    EXPECT_TRUE(closedWhileAsked);
    EXPECT_TRUE(closedAndGone(5000));
    EXPECT_EQ(column("pageRank", m_ids.at(0)), QStringLiteral("7")) << "the run had ended";
}

TEST_F(OffPageDetailsWindow, CancelDuringThePageStageLeavesNoLateEvent)
{
    // The pages hang: every page socket is busy when the user cancels.
    m_services.page = [](const HttpRequest &r) {
        if (r.target.endsWith(".html")) {
            HttpResponse hang;
            hang.mode = HttpResponse::Mode::Silent;
            return hang;
        }
        return HttpResponse::ok("<title>Home</title>");
    };
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([this] {
        int busy = 0;
        for (SEDetails *s : m_window->AllSockets())
            busy += s->Inuse() ? 1 : 0;
        return busy == 3;
    }));
    const qsizetype requests = m_server.requests().size();
    QTest::mouseClick(m_window->PushButton1(), Qt::LeftButton);
    ASSERT_TRUE(closedAndGone(5000));
    EXPECT_TRUE(testsupport::outlast(1000));
    EXPECT_EQ(m_server.requests().size(), requests);
    for (const qint64 id : m_ids) {
        EXPECT_EQ(column("httpStatus", id), QString());
        EXPECT_EQ(column("pageRank", id), QString());
    }
}

TEST_F(OffPageDetailsWindow, OneSharedInstance)
{
    EXPECT_EQ(WNDGetOffPageDetails::Instance(), m_window.data());
    QTest::mouseClick(m_window->PushButton1(), Qt::LeftButton);
    ASSERT_TRUE(closedAndGone(5000));
    EXPECT_EQ(WNDGetOffPageDetails::Current(), nullptr);
}

} // namespace

TEST_F(OffPageDetailsWindow, ServicesThatCannotBeReachedAreNamedNotDone)
{
    // Every outside service on a port that refuses; the pages themselves answer.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString refusing = QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort());
    closed.close();
    offpage::pointServicesAt(refusing);
    m_services.sitemapStatus = 404;
    QSignalSpy ended(m_window.data(), &WNDGetOffPageDetails::runEnded);
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(30000));

    const QString status = m_window->txtstatus()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("Done. Failed lookups: "))) << status.toStdString();
    for (const char *service : {"Delicious", "PageRank", "Google +1", "Facebook", "DMOZ", "Alexa"})
        EXPECT_EQ(status.count(QString::fromLatin1(service)), 1)
            << service << " in " << status.toStdString();
    MegaListbox *list = m_window->LSTWebpageFiles();
    for (qint64 id : m_ids) {
        // Delicious, PageRank (the page's and the site's), Google +1, Facebook and DMOZ for every page; Alexa
        // and the site's PageRank are asked once a site and may come from the site stage's cache.
        const QString cell = list->Cell(rowOf(id), 2);
        EXPECT_TRUE(cell.endsWith(QStringLiteral(" lookups failed"))) << cell.toStdString();
    }

    // With the services back, the next run is done without a word of failure.
    offpage::pointServicesAt(m_server.url(QString()));
    ParserCache::Clear();
    QTest::mouseClick(m_window->PushButton2(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(30000));
    EXPECT_EQ(m_window->txtstatus()->text(), QStringLiteral("Done getting link details"));
    EXPECT_EQ(list->Cell(rowOf(m_ids.at(0)), 2).toStdString(), "Done");
}

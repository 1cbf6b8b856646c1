// The gather-links sheet, driven as a user drives it, on a spy project whose backlink engines, linking
// pages and page-detail services a loopback server plays.
#include "../spydetails/FakeServices.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <db/records/mSPY.h>
#include <foundation/messenger.h>
#include <platform/Dialogs.h>
#include <platform/RecordSet.h>
#include <research/scriptsui/cLSTgroups.h>
#include <spy/details/SEDetails.h>
#include <spy/gatherui/WNDGatherLinks.h>
#include <ui/Labels.h>
#include <ui/MegaListbox.h>
#include <ui/SpellCheckEditField.h>
#include <ui/TigerButton.h>
#include <ui/WindowHelpers.h>

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;

// Hears the window's messages; `atCheckDone` runs while the window is still open.
struct FakeMessenger : messenger
{
    QStringList names;
    std::function<void()> atCheckDone;
    bool SendMessage(const QString &name, const QVariant &) override
    {
        names << name;
        if (atCheckDone)
            atCheckDone();
        return false;
    }
};

// The engines' names as the scan asks for them, with the path each one's template points at.
const std::pair<const char *, const char *> kEngines[] = {
    {"Alexa US", "alexa"}, {"Blekko", "blekko"}, {"Open Site Explorer", "ose"}, {"Google US", "google"}};

class GatherLinksWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ParserCache::Clear();
        offpage::installCountryFile(m_home);
        offpage::pointServicesAt(m_server.url(QString()));
        mSPY::CreateHeadingMaps();
        platform::Dialogs::setTestResponder([this](const platform::Dialogs::Request &request) {
            m_asked.push_back(request);
            platform::Dialogs::Button button = platform::Dialogs::Button::Action;
            if (!m_answers.empty()) {
                button = m_answers.front();
                m_answers.erase(m_answers.begin());
            }
            return platform::Dialogs::Response{button, {}};
        });
        m_app = std::make_unique<DBInternal>();
        m_app->NewDB(QStringLiteral("Orvanta"), platform::FolderItem(m_dir.path()));
        ASSERT_EQ(m_app->LastErrorCode(), 0);
        DBGlobals::SetMyDB(m_app.get());
        installEngines(QStringLiteral("<li><a href=\"(.*)\">"), 11);
        m_db = std::make_shared<DBAnalyze>();
        m_db->NewDB(QStringLiteral("spy.orvp"), platform::FolderItem(m_dir.path()));
        m_db->setInHibitMsgBox(true);
        ASSERT_EQ(m_db->LastErrorCode(), 0);
        WNDGatherLinks::setScriptUpdater([this] { ++m_updaterOpened; });
    }
    void TearDown() override
    {
        if (m_window)
            m_window->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        WNDGatherLinks::setScriptUpdater({});
        DBGlobals::SetMyDB(nullptr);
        m_db.reset();
        m_app.reset();
        platform::Dialogs::setTestResponder({});
        ParserCache::Clear();
        GeoIP::Reset();
        Preferences::Reset();
    }

    // The four built-in engines (one country each) and further engines up to `countries` countries.
    void installEngines(const QString &pattern, int countries)
    {
        m_app->SQLExecute(QStringLiteral("DELETE FROM searchengines"));
        int country = 0;
        for (const auto &[name, path] : kEngines) {
            m_app->SQLExecute(QStringLiteral("INSERT INTO searchengines (name,url,country,parsecode,type) VALUES(?,?,?,?,'backlink')"),
                              {QString::fromLatin1(name),
                               m_server.url(QStringLiteral("/engine/%1?q=[^0]&start=[^4]").arg(QString::fromLatin1(path))),
                               QStringLiteral("Country %1").arg(++country, 2, 10, QLatin1Char('0')), pattern});
        }
        while (country < countries) {
            m_app->SQLExecute(QStringLiteral("INSERT INTO searchengines (name,url,country,parsecode,type) VALUES(?,?,?,?,'backlink')"),
                              {QStringLiteral("Local %1").arg(country), m_server.url(QStringLiteral("/engine/local")),
                               QStringLiteral("Country %1").arg(++country, 2, 10, QLatin1Char('0')), pattern});
        }
        // A keyword engine's country does not count.
        m_app->SQLExecute(QStringLiteral("INSERT INTO searchengines (name,url,country,parsecode,type) VALUES('Google XX','x','Elsewhere','p','keyword')"));
        m_app->CommitDB();
    }

    // The engines' answers: `results(engine, start)` gives a page's result count, -1 for a 404.
    HttpResponse answer(const HttpRequest &request)
    {
        const QByteArray target = request.target;
        if (target.startsWith("/engine/")) {
            const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
            const QString engine = QString::fromLatin1(target.mid(8, target.indexOf('?') - 8));
            const int start = query.queryItemValue(QStringLiteral("start")).toInt();
            m_asks << QStringLiteral("%1@%2").arg(engine).arg(start);
            if (engineBody)
                return HttpResponse::ok(engineBody(engine, start));
            const int count = results ? results(engine, start) : -1;
            if (count < 0)
                return HttpResponse::withStatus(404);
            QByteArray body = "<html><body><ul>";
            for (int i = 0; i < count; ++i)
                body += "<li><a href=\"" + m_server.url(QStringLiteral("/linker/%1/%2").arg(engine).arg(start + i)).toUtf8()
                        + "\">result</a></li>";
            return HttpResponse::ok(body + "</ul></body></html>");
        }
        if (target.startsWith("/missing"))
            return HttpResponse::withStatus(404);
        return m_services.answer(request);
    }

    QVariant value(const QString &sql, const QVariantList &binds = {})
    {
        std::unique_ptr<platform::RecordSet> rs = m_db->SQLSelect(sql, binds);
        return rs && !rs->Eof() ? rs->IdxField(1).Value() : QVariant(QStringLiteral("<no row>"));
    }
    QString text(const QString &sql, const QVariantList &binds = {}) { return value(sql, binds).toString(); }

    void open(std::optional<QList<URLListItem>> urls = std::nullopt)
    {
        m_window = WNDGatherLinks::Instance();
        m_window->Run().SetPauses(5, 5);
        m_window->Run().SetWatchdogInterval(10000);
        m_window->ShowMe(m_db, nullptr, std::move(urls), m_messenger);
    }
    // Waits until the window has closed, then lets its deletion happen: true when it is gone.
    bool closedAndGone(int boundMs = 60000)
    {
        testsupport::waitUntil([this] { return !m_window || !m_window->isVisible(); }, boundMs);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return m_window.isNull();
    }
    void clickStop()
    {
        TigerButton *stop = m_window->TigerButton1();
        QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
    }

    TempHome m_home;
    offpage::Services m_services;
    testsupport::LocalHttpServer m_server{[this](const HttpRequest &r) { return answer(r); }};
    std::function<int(const QString &engine, int start)> results;
    std::function<QByteArray(const QString &engine, int start)> engineBody;
    QStringList m_asks;
    QTemporaryDir m_dir;
    std::unique_ptr<DBInternal> m_app;
    std::shared_ptr<DBAnalyze> m_db;
    FakeMessenger m_messenger;
    std::vector<platform::Dialogs::Request> m_asked;
    std::vector<platform::Dialogs::Button> m_answers;
    int m_updaterOpened = 0;
    QPointer<WNDGatherLinks> m_window;
};

TEST_F(GatherLinksWindow, AFixedProjectURLShowsAsALabelInTheFieldsPlace)
{
    m_db->AddOption(QStringLiteral("baclink_url"), QStringLiteral("http://www.example.com/"));
    open();
    ASSERT_TRUE(m_window && m_window->isVisible());
    EXPECT_FALSE(m_window->txtUrl()->isVisible());
    EXPECT_TRUE(m_window->lblURL()->isVisible());
    EXPECT_EQ(m_window->lblURL()->text(), QStringLiteral("http://www.example.com/"));
    EXPECT_EQ(m_window->lblURL()->geometry(), QRect(60, 90, 439, 22));
    EXPECT_TRUE(m_window->PBOk()->isEnabled());
    EXPECT_EQ(m_window->PagePanel1()->currentIndex(), 0);
    EXPECT_EQ(m_window->size(), QSize(519, 310));
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("Gather Links"));
    // File > Close closes it like the close button, and says it handled the command.
    EXPECT_TRUE(m_window->MenuCommand(QStringLiteral("FileClose")));
    EXPECT_TRUE(closedAndGone(5000));
    EXPECT_TRUE(m_messenger.names.isEmpty());
}

TEST_F(GatherLinksWindow, TheURLFieldEnablesOKPastFourBytesAndDropsPastedLineEnds)
{
    open();
    ASSERT_TRUE(m_window && m_window->isVisible());
    SpellCheckEditField *field = m_window->txtUrl();
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(m_window->PBOk()->isEnabled()) << "OK starts enabled";
    QTest::keyClicks(field, QStringLiteral("http"));
    EXPECT_FALSE(m_window->PBOk()->isEnabled());
    QTest::keyClicks(field, QStringLiteral(":"));
    EXPECT_TRUE(m_window->PBOk()->isEnabled());

    field->setText(QString());
    QApplication::clipboard()->setText(QStringLiteral("http://www.example.com\r\n/products\n.html"));
    QTest::keySequence(field, QKeySequence::Paste);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
    EXPECT_EQ(field->Text(), QStringLiteral("http://www.example.com/products.html"));

    // The slider chooses tens of links.
    for (const auto &[position, shown] : {std::pair{1, "10"}, std::pair{100, "1000"}, std::pair{10, "100"}}) {
        m_window->Slider1()->setValue(position);
        EXPECT_EQ(m_window->txtNumResults()->text(), QString::fromLatin1(shown));
    }
}

TEST_F(GatherLinksWindow, TheScanPagesThroughTheEnginesStoresThePagesThenDetailsThem)
{
    // Alexa US answers 12, then 5, then 3 results; the other engines have none.
    results = [](const QString &engine, int start) {
        if (engine != QLatin1String("alexa"))
            return -1;
        return start == 0 ? 12 : start == 12 ? 5 : start == 21 ? 3 : -1;
    };
    QStringList rowsAtEnd;
    m_messenger.atCheckDone = [this, &rowsAtEnd] {
        for (int row = 0; row < m_window->LSTProgress()->ListCount(); ++row)
            rowsAtEnd << m_window->LSTProgress()->Cell(row, 1);
        EXPECT_EQ(m_window->txtStatus()->text(), QStringLiteral("Done getting link details"));
        EXPECT_EQ(m_window->txtNumLinks()->text(), QStringLiteral("20/20"));
    };
    open();
    ASSERT_TRUE(m_window && m_window->isVisible());
    QTest::keyClicks(m_window->txtUrl(), QStringLiteral("http://example.com/"));
    const double before = platform::Date::now().TotalSeconds();
    QTest::mouseClick(m_window->PBOk(), Qt::LeftButton);
    const double after = platform::Date::now().TotalSeconds();
    EXPECT_FALSE(m_window->PBOk()->isEnabled());
    EXPECT_EQ(m_window->PagePanel1()->currentIndex(), 1);
    EXPECT_EQ(m_window->height(), 470);
    EXPECT_EQ(m_window->LSTProgress()->geometry().height(), 206);
    EXPECT_EQ(m_window->PBOk()->geometry().top(), 430);
    // N = 100 with four engines queued.
    EXPECT_EQ(m_window->PbStatus()->maximum(), 440);
    ASSERT_TRUE(m_window->txtRemaingTime()->StartTime().has_value());
    const double end = m_window->txtRemaingTime()->StartTime()->TotalSeconds();
    EXPECT_GE(end, before + 300 - 1);
    EXPECT_LE(end, after + 300 + 1);
    EXPECT_EQ(m_db->GetOption(QStringLiteral("baclink_url")), QStringLiteral("http://example.com/"));

    ASSERT_TRUE(closedAndGone());
    EXPECT_EQ(m_messenger.names, QStringList{QStringLiteral("check-done")});
    // Paging: 12 results move on by 12, 5 by 9, and 3 finish the engine.
    QStringList alexa = m_asks.filter(QStringLiteral("alexa@"));
    EXPECT_EQ(alexa, (QStringList{"alexa@0", "alexa@12", "alexa@21"}));
    for (const char *other : {"blekko@0", "ose@0", "google@0"})
        EXPECT_EQ(m_asks.count(QString::fromLatin1(other)), 1) << other;
    EXPECT_EQ(rowsAtEnd, QStringList(20, QStringLiteral("Done")));

    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM urls")), QStringLiteral("20"));
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM history")), QStringLiteral("20"));
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM urls WHERE seName='Alexa US' AND status='New'")), QStringLiteral("20"));
    const QVariant first = value(QStringLiteral("SELECT urlid FROM urls WHERE url=?"), {m_server.url(QStringLiteral("/linker/alexa/0"))});
    const QVariantList id{first};
    EXPECT_EQ(text(QStringLiteral("SELECT alexaRank FROM urls WHERE urlid=?"), id), QStringLiteral("4321"));
    EXPECT_EQ(text(QStringLiteral("SELECT pre_alexaRank FROM urls WHERE urlid=?"), id), QStringLiteral("-1"));
    EXPECT_EQ(text(QStringLiteral("SELECT alexaRank FROM history WHERE urlid=?"), id), QStringLiteral("4321"));
    EXPECT_EQ(text(QStringLiteral("SELECT pageRank FROM urls WHERE urlid=?"), id), QStringLiteral("7"));
    EXPECT_EQ(text(QStringLiteral("SELECT incomingLinks FROM urls WHERE urlid=?"), id), QStringLiteral("1523"));
    EXPECT_EQ(text(QStringLiteral("SELECT emailAddress FROM urls WHERE urlid=?"), id), QStringLiteral("hostmaster@example.com"));
    EXPECT_EQ(text(QStringLiteral("SELECT linksToOriginalSite FROM urls WHERE urlid=?"), id), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("SELECT country FROM urls WHERE urlid=?"), id), QStringLiteral("Loopland"));
    EXPECT_EQ(text(QStringLiteral("SELECT domain FROM urls WHERE urlid=?"), id), QStringLiteral("127.0.0.1")) << "no port";
    // Every URL was checked on the run's one date; later URLs of the domain took its values from the cache.
    EXPECT_EQ(text(QStringLiteral("SELECT count(DISTINCT dateChecked) FROM urls")), QStringLiteral("1"));
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM urls WHERE alexaRank=4321 AND emailAddress='hostmaster@example.com'")),
              QStringLiteral("20"));
    int trafficRequests = 0;
    for (const HttpRequest &r : m_server.requests())
        trafficRequests += r.target.startsWith("/data?") ? 1 : 0;
    EXPECT_LE(trafficRequests, 5) << "at most one per socket before the cache held the domain";
}

TEST_F(GatherLinksWindow, TheScanStoresNoMoreThanTheLinksAskedFor)
{
    // Ten links asked for; two engines answer twelve each.
    results = [](const QString &engine, int start) {
        return (engine == QLatin1String("alexa") || engine == QLatin1String("google")) && start == 0 ? 12 : -1;
    };
    open();
    ASSERT_TRUE(m_window && m_window->isVisible());
    m_window->Slider1()->setValue(1);
    QTest::keyClicks(m_window->txtUrl(), QStringLiteral("http://example.com/"));
    QTest::mouseClick(m_window->PBOk(), Qt::LeftButton);
    ASSERT_TRUE(closedAndGone());
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM urls")), QStringLiteral("10"));
    EXPECT_EQ(m_asks.filter(QStringLiteral("@12")), QStringList()) << "both engines finished at the limit";
}

TEST_F(GatherLinksWindow, LinkDetailsModeDetailsTheGivenURLsAtOnce)
{
    // No analysed site: what earlier runs found about links back stays.
    QList<URLListItem> items;
    for (const char *path : {"/linker/a", "/missing/b", "/linker/c"}) {
        m_db->SQLExecute(QStringLiteral("INSERT INTO urls (url,alexaRank,linksToOriginalSite,anchorToOriginalSite,"
                                        "emailAddress,dateChecked) VALUES(?,5,1,'old anchor','old@example.com','2020-01-01 00:00:00')"),
                         {m_server.url(QString::fromLatin1(path))});
        URLListItem item;
        item.URL = m_server.url(QString::fromLatin1(path));
        item.URLID = m_db->LastRowID();
        items << item;
    }
    m_db->CommitDB();
    // The domain's traffic rank is cached without an address: "N/A" writes no address.
    ParserCache::AddAlexaRank(m_server.url(QStringLiteral("/")), 99);
    QStringList rowsAtEnd;
    m_messenger.atCheckDone = [this, &rowsAtEnd] {
        for (int row = 0; row < m_window->LSTProgress()->ListCount(); ++row)
            rowsAtEnd << m_window->LSTProgress()->Cell(row, 0) + QStringLiteral(" ") + m_window->LSTProgress()->Cell(row, 1);
    };
    open(items);
    ASSERT_TRUE(m_window && m_window->isVisible());
    EXPECT_EQ(m_window->PagePanel1()->currentIndex(), 1);
    EXPECT_EQ(m_window->height(), 310);
    EXPECT_EQ(m_window->PbStatus()->maximum(), 3);
    EXPECT_EQ(m_window->txtNumLinks()->text(), QStringLiteral("0/3"));
    EXPECT_FALSE(m_window->PBOk()->isEnabled());
    ASSERT_TRUE(closedAndGone());
    EXPECT_EQ(m_messenger.names, QStringList{QStringLiteral("check-done")});
    EXPECT_EQ(rowsAtEnd, (QStringList{items.at(0).URL + QStringLiteral(" Done"), items.at(1).URL + QStringLiteral(" 404"),
                                      items.at(2).URL + QStringLiteral(" Done")}));
    for (const URLListItem &item : items) {
        SCOPED_TRACE(item.URL.toStdString());
        const QVariantList id{item.URLID};
        EXPECT_EQ(text(QStringLiteral("SELECT alexaRank FROM urls WHERE urlid=?"), id), QStringLiteral("99"));
        EXPECT_EQ(text(QStringLiteral("SELECT pre_alexaRank FROM urls WHERE urlid=?"), id), QStringLiteral("5"));
        EXPECT_EQ(text(QStringLiteral("SELECT emailAddress FROM urls WHERE urlid=?"), id), QString());
        EXPECT_EQ(text(QStringLiteral("SELECT linksToOriginalSite FROM urls WHERE urlid=?"), id), QStringLiteral("1"));
        EXPECT_EQ(text(QStringLiteral("SELECT anchorToOriginalSite FROM urls WHERE urlid=?"), id), QStringLiteral("old anchor"));
        EXPECT_EQ(text(QStringLiteral("SELECT pageRank FROM urls WHERE urlid=?"), id), QStringLiteral("7"));
    }
    // The URL whose page failed keeps its check date.
    EXPECT_EQ(text(QStringLiteral("SELECT dateChecked FROM urls WHERE urlid=?"), {items.at(1).URLID}), QStringLiteral("2020-01-01 00:00:00"));
    EXPECT_NE(text(QStringLiteral("SELECT dateChecked FROM urls WHERE urlid=?"), {items.at(0).URLID}), QStringLiteral("2020-01-01 00:00:00"));
    EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM urls WHERE title='Home'")), QStringLiteral("2"));
}

TEST_F(GatherLinksWindow, AnEmptyListEndsAtTheFirstDispatch)
{
    open(QList<URLListItem>{});
    ASSERT_TRUE(m_window);
    EXPECT_EQ(m_window->PagePanel1()->currentIndex(), 1);
    EXPECT_EQ(m_window->txtNumLinks()->text(), QStringLiteral("0/0"));
    ASSERT_TRUE(closedAndGone());
    EXPECT_EQ(m_messenger.names, QStringList{QStringLiteral("check-done")});
}

TEST_F(GatherLinksWindow, StopAsksFirstAndStopsWithoutAWord)
{
    URLListItem item;
    item.URL = m_server.url(QStringLiteral("/linker/a"));
    m_db->SQLExecute(QStringLiteral("INSERT INTO urls (url) VALUES(?)"), {item.URL});
    item.URLID = m_db->LastRowID();
    m_db->CommitDB();

    // Cancel in the dialog: the run goes on to its end.
    m_answers = {platform::Dialogs::Button::Cancel};
    open(QList<URLListItem>{item});
    clickStop();
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked.at(0).message, QStringLiteral("Are you sure you want to stop your scan?"));
    EXPECT_EQ(m_asked.at(0).explanation, QStringLiteral("Please confirm if you would like to stop scanning for back links."));
    ASSERT_TRUE(m_window && m_window->isVisible());
    ASSERT_TRUE(closedAndGone());
    EXPECT_EQ(m_messenger.names, QStringList{QStringLiteral("check-done")});

    // The action button: the window closes at once and nothing is sent.
    m_messenger.names.clear();
    m_asked.clear();
    open(QList<URLListItem>{item});
    clickStop();
    EXPECT_EQ(m_asked.size(), 1u);
    ASSERT_TRUE(closedAndGone(5000));
    EXPECT_TRUE(testsupport::outlast(200));
    EXPECT_TRUE(m_messenger.names.isEmpty());
    EXPECT_EQ(WNDGatherLinks::Current(), nullptr);
}

TEST_F(GatherLinksWindow, ARunEndingWhileStopIsAskedLeavesTheSheetUntilTheAnswer)
{
    URLListItem item;
    item.URL = m_server.url(QStringLiteral("/linker/a"));
    m_db->SQLExecute(QStringLiteral("INSERT INTO urls (url) VALUES(?)"), {item.URL});
    item.URLID = m_db->LastRowID();
    m_db->CommitDB();
    open(QList<URLListItem>{item});
    ASSERT_TRUE(m_window && m_window->isVisible());

    // The user reads the question while the run ends and the sheet closes, then answers Stop.
    bool closedWhileAsked = false;
    platform::Dialogs::setTestResponder([this, &closedWhileAsked](const platform::Dialogs::Request &) {
        testsupport::waitUntil([this] { return !m_window || m_window->isClosing(); });
        closedWhileAsked = !m_window || m_window->isClosing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return platform::Dialogs::Response{platform::Dialogs::Button::Action, {}};
    });
    clickStop();
    EXPECT_TRUE(closedWhileAsked);
    EXPECT_TRUE(closedAndGone(5000));
    EXPECT_EQ(m_messenger.names, QStringList{QStringLiteral("check-done")});
    EXPECT_EQ(WNDGatherLinks::Current(), nullptr);
}

TEST_F(GatherLinksWindow, TenCountriesAskForAScriptUpdateElevenOpenTheWindow)
{
    installEngines(QStringLiteral("p"), 10);
    open();
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_EQ(m_asked.at(0).message, QStringLiteral("Please update your search engine scripts"));
    EXPECT_EQ(m_asked.at(0).explanation, QStringLiteral("Click OK to update your search engine scripts."));
    EXPECT_EQ(m_updaterOpened, 1);
    EXPECT_TRUE(closedAndGone(5000));

    m_asked.clear();
    installEngines(QStringLiteral("p"), 11);
    open();
    EXPECT_TRUE(m_asked.empty());
    ASSERT_TRUE(m_window && m_window->isVisible());
    cLSTgroups *engines = m_window->LStSearchEngines();
    EXPECT_FALSE(engines->isVisible());
    // Every country opened: its group row and its engine.
    EXPECT_EQ(engines->ListCount(), 22);
    EXPECT_EQ(engines->Cell(0, 0), QStringLiteral("Country 11"));
    EXPECT_EQ(engines->Cell(1, 0), QStringLiteral("Local 10"));
    EXPECT_EQ(m_window->txtSearchEnginesSelected()->Max(), 11);
    // The script button opens the updater and closes the window.
    TigerButton *update = m_window->TigerButton2();
    QTest::mouseClick(update, Qt::LeftButton, {}, update->rect().center());
    EXPECT_EQ(m_updaterOpened, 2);
    EXPECT_TRUE(closedAndGone(5000));
    EXPECT_TRUE(m_messenger.names.isEmpty());
}

TEST_F(GatherLinksWindow, HostileEnginesStillLetTheRunEnd)
{
    struct Case
    {
        const char *what;
        QString pattern;
        std::function<QByteArray(const QString &, int)> body; // null: every query is a 404
        bool patternMessage;
    };
    const Case cases[] = {
        {"a pattern that matches empty text", QStringLiteral("(x*)"),
         [](const QString &, int) { return QByteArray(60, 'y'); }, false},
        {"a backtracking pattern", QStringLiteral("(a+)+$"),
         [](const QString &, int) { return QByteArray(40, 'a') + "!"; }, false},
        {"a pattern that does not compile", QStringLiteral("(unclosed"),
         [](const QString &, int) { return QByteArray("<li><a href=\"x\">"); }, true},
        {"every query a 404", QStringLiteral("<li><a href=\"(.*)\">"), nullptr, false},
        // Each match looks ahead to the page's end: quick alone, quadratic over the page.
        {"a pattern slow over the whole page", QStringLiteral("()(?=[^z]*z)"),
         [](const QString &, int) { return QByteArray(256 * 1024, 'y') + "z"; }, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        installEngines(c.pattern, 11);
        engineBody = c.body;
        m_asks.clear();
        m_asked.clear();
        m_messenger.names.clear();
        open();
        m_window->Run().SetPageMatchBudget(100);
        ASSERT_TRUE(m_window && m_window->isVisible());
        QTest::keyClicks(m_window->txtUrl(), QStringLiteral("http://example.com/"));
        QTest::mouseClick(m_window->PBOk(), Qt::LeftButton);
        ASSERT_TRUE(closedAndGone());
        EXPECT_EQ(m_messenger.names, QStringList{QStringLiteral("check-done")});
        EXPECT_EQ(text(QStringLiteral("SELECT count(*) FROM urls")), QStringLiteral("0"));
        EXPECT_GE(m_asks.size(), 4);
        EXPECT_EQ(m_asked.size(), c.patternMessage ? 4u : 0u);
    }
}

} // namespace

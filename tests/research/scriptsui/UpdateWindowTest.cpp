#include <tests/research/scripts/ScriptsFixture.h>

#include <research/scriptsui/WNDUpdateSearchEngines.h>

#include <foundation/PreferenceKeys.h>
#include <platform/Desktop.h>
#include <platform/ScriptedDialogs.h>
#include <platform/Thread.h>
#include <tests/support/LocalHttpServer.h>

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

QByteArray scripts(const QStringList &names, const QString &badAt = {})
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<searchengines version=\"1.1\">\n";
    const QByteArray url = QByteArray("http://127.0.0.1:9/search?q=[^0]").toBase64();
    const QByteArray code = QByteArray("<a href=\"([^\"]+)\">([^<]*)</a>").toBase64();
    for (const QString &name : names) {
        const QByteArray type = name == badAt ? "ranking" : "keyword";
        xml += "<item><name>" + name.toUtf8() + "</name><url>" + url + "</url><parsecode>" + code
               + "</parsecode><country>Germany</country><type>" + type + "</type></item>\n";
    }
    return xml + "</searchengines>\n";
}

class UpdateWindowTest : public ScriptsFixture
{
protected:
    void TearDown() override
    {
        if (WNDUpdateSearchEngines *window = WNDUpdateSearchEngines::existing())
            window->close();
        // Closed windows delete themselves later: here, before the database goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScriptsFixture::TearDown();
    }

    void serveFrom(const LocalHttpServer &server)
    {
        Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kScriptServer), server.url(QString()));
    }
    platform::ScriptedDialogs dialogs;
};

TEST_F(UpdateWindowTest, ASuccessfulUpdateListsTheNewEnginesStoresTheTimeAndCloses)
{
    const QStringList names = {"A", "B", "C", "D", "E", "F", "G", "H"};
    LocalHttpServer server([&](const HttpRequest &) { return HttpResponse::ok(scripts(names)); });
    serveFrom(server);
    WNDUpdateSearchEngines *window = WNDUpdateSearchEngines::Instance();
    EXPECT_EQ(WNDUpdateSearchEngines::Instance(), window);
    window->Show();
    EXPECT_EQ(window->LBLStatus->Text(), QStringLiteral("Waiting..."));
    QTest::mouseClick(window->PBUpdate, Qt::LeftButton);
    EXPECT_FALSE(window->PBUpdate->isEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialogs.count() == 1; }, 30000));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("Your search engine scripts have been updated."));
    EXPECT_TRUE(dialogs.last().explanation.endsWith(QStringLiteral("A\nB\nC\nD\nE\nF\n2 more")))
        << dialogs.last().explanation.toStdString();
    EXPECT_FALSE(window->isVisible());
    EXPECT_GT(Preferences::DoubleValue(QString::fromLatin1(PreferenceKeys::kSearchEnginesUpdated), 0), 0);
    EXPECT_EQ(engines().filter(QStringLiteral("|Germany|")).size(), 8);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().target, QByteArray("/orvanta_searchengines.php"));
    EXPECT_EQ(server.requests().first().header("User-Agent"), QByteArray("orvanta-searchengines/1.0"));
    // The next opener gets a new window.
    EXPECT_NE(WNDUpdateSearchEngines::Instance(), window);
}

TEST_F(UpdateWindowTest, DownloadFailuresAreTold)
{
    struct Case
    {
        const char *what;
        QString server;
        QString status;
        bool updateEnabled;
    };
    LocalHttpServer missing([](const HttpRequest &) { return HttpResponse::withStatus(404); });
    testsupport::RefusingPort refused;
    testsupport::UnansweredListener unanswered;
    const Case cases[] = {
        {"404", missing.url(QString()), QStringLiteral("Error downloading scripts: The requested URL could not be found."), false},
        {"refused port", QStringLiteral("http://127.0.0.1:%1").arg(refused.port()), QStringLiteral("Connection Error: "), true},
        {"no connection within 5 s", QStringLiteral("http://127.0.0.1:%1").arg(unanswered.port()),
         QStringLiteral("Connection timed out"), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kScriptServer), c.server);
        WNDUpdateSearchEngines *window = WNDUpdateSearchEngines::Instance();
        window->ShowAndUpdate();
        ASSERT_TRUE(testsupport::waitUntil([&] { return window->LBLStatus->Text().startsWith(c.status.left(12)); }));
        EXPECT_TRUE(window->LBLStatus->Text().startsWith(c.status)) << window->LBLStatus->Text().toStdString();
        EXPECT_GT(window->LBLStatus->Text().size(), c.status.size() - 1);
        EXPECT_EQ(window->PBUpdate->isEnabled(), c.updateEnabled);
        // The busy bar stops and shows nothing done.
        EXPECT_GT(window->ProgressBar1->maximum(), 0);
        EXPECT_EQ(window->ProgressBar1->value(), 0);
        EXPECT_EQ(dialogs.count(), 0);
        window->close();
    }
}

TEST_F(UpdateWindowTest, ABadItemIsNamedAndNothingIsInstalled)
{
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok(scripts({"Good", "Broken"}, "Broken")); });
    serveFrom(server);
    const QStringList before = engines();
    int beeps = 0;
    platform::Desktop::setBeepHandler([&beeps] { ++beeps; });
    WNDUpdateSearchEngines *window = WNDUpdateSearchEngines::Instance();
    window->ShowAndUpdate();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->LBLStatus->Text().startsWith(QStringLiteral("Error updating")); }));
    EXPECT_EQ(window->LBLStatus->Text(), QStringLiteral("Error updating search engines: Item 2 (\"Broken\"), line 4: the type "
                                                        "must be \"keyword\" or \"backlink\"."))
        << window->LBLStatus->Text().toStdString();
    EXPECT_FALSE(window->Timer1.isActive());
    EXPECT_FALSE(window->PBUpdate->isEnabled());
    EXPECT_GT(window->ProgressBar1->maximum(), 0);
    EXPECT_EQ(window->ProgressBar1->value(), 0);
    EXPECT_EQ(beeps, 1);
    EXPECT_EQ(engines(), before);
    EXPECT_EQ(Preferences::DoubleValue(QString::fromLatin1(PreferenceKeys::kSearchEnginesUpdated), 0), 0);
    platform::Desktop::setBeepHandler({});
}

TEST_F(UpdateWindowTest, CancelDuringTheInstallationLeavesTheTableAsItWas)
{
    QStringList names;
    for (int i = 0; i < 4000; ++i)
        names << QStringLiteral("Engine %1").arg(i);
    LocalHttpServer server([&](const HttpRequest &) { return HttpResponse::ok(scripts(names)); });
    serveFrom(server);
    const QStringList before = engines();
    WNDUpdateSearchEngines *window = WNDUpdateSearchEngines::Instance();
    // The installation waits at its 21st item, so Cancel comes during it however loaded the machine is
    // (4,000 items can pass between two looks of the test's wait). A kill wakes the sleep and ends the run.
    int asked = 0;
    window->Parser->onGetSEType = [&asked] {
        if (++asked > 20)
            for (;;)
                platform::Thread::Sleep(10);
        return QString();
    };
    window->ShowAndUpdate();
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->Parser->progress > 10 || window->Parser->Success; }, 30000));
    ASSERT_FALSE(window->Parser->Success) << "the installation ended before Cancel";
    QTest::mouseClick(window->PushButton2, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Parser->State(), platform::Thread::ThreadState::NotRunning);
    EXPECT_EQ(engines(), before);
    EXPECT_EQ(dialogs.count(), 0);
    EXPECT_TRUE(testsupport::outlast(2 * WNDUpdateSearchEngines::kPollPeriod));
    EXPECT_EQ(dialogs.count(), 0);
}

} // namespace

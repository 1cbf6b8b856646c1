// The query socket with the application's captcha windows: a Google captcha page opens the window
// modal to the front window, the socket waits without a loop of its own, and the answered window sends
// the same query again with the new cookie.
#include <tests/research/scripts/ScriptsFixture.h>

#include <research/scripts/SESocket.h>
#include <research/scriptsui/WNDCaptcha.h>
#include <research/scriptsui/captchawindows.h>

#include <foundation/PreferenceKeys.h>
#include <platform/ScriptedDialogs.h>
#include <tests/support/LocalHttpServer.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

class CaptchaHandOffTest : public ScriptsFixture
{
};

TEST_F(CaptchaHandOffTest, AnAnsweredGoogleCaptchaSendsTheQueryAgainWithItsCookie)
{
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target.startsWith("/search")) {
            if (r.header("Cookie") == "GOOGLE_ABUSE_EXEMPTION=granted")
                return HttpResponse::ok("<html>ten results</html>");
            HttpResponse captcha = HttpResponse::withStatus(503);
            captcha.body = "<form action=\"/sorry/Captcha\"><input name=\"id\" value=\"7\"></form>";
            return captcha;
        }
        HttpResponse accepted = HttpResponse::ok("ok");
        accepted.headers.append(QPair<QByteArray, QByteArray>("Set-Cookie", "GOOGLE_ABUSE_EXEMPTION=granted; path=/"));
        return accepted;
    });
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kGoogleCaptchaHost), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    const qint64 id = addEngine(QStringLiteral("Google US"), server.url(QStringLiteral("/search?q=[^0]")));
    platform::ScriptedDialogs dialogs;

    QWidget front;
    front.resize(400, 300);
    front.show();
    front.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&front));
    SESocket socket;
    socket.CaptchaPrompt = CaptchaWindows::Prompt();
    QStringList events;
    QObject::connect(&socket, &SESocket::updateStatus, [&](const QString &t) { events << t; });
    QObject::connect(&socket, &SESocket::finishedScan, [&](std::shared_ptr<QKeywords> q) { events << "finished:" + q->Content; });
    QObject::connect(&socket, &SESocket::nextItem, [&] { events << QStringLiteral("next"); });
    auto query = std::make_shared<QKeywords>();
    query->seId = id;
    query->Keyword = QStringLiteral("garden hose");
    query->SearchEngineURL = db().GetSEURLForId(id);
    socket.GetNextItem(query);

    WNDCaptcha *window = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        window = front.findChild<WNDCaptcha *>();
        return window && window->isVisible();
    }));
    EXPECT_EQ(window->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(socket.InUse);
    EXPECT_TRUE(events.isEmpty());
    QTest::keyClicks(window->TextField1, QStringLiteral("x7kq"));
    QTest::mouseClick(window->PBGo, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.contains(QStringLiteral("next")); }));
    EXPECT_EQ(events, (QStringList{"Results received for 'garden hose' in Google US", "finished:<html>ten results</html>", "next"}));
    EXPECT_FALSE(socket.InUse);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(front.findChild<WNDCaptcha *>(), nullptr) << "the answered window is discarded";
    const HttpRequest &answer = server.requests().at(1);
    EXPECT_EQ(answer.target, QByteArray("/sorry/Captcha?id=7&captcha=x7kq"));
    EXPECT_EQ(server.requests().last().header("Cookie"), QByteArray("GOOGLE_ABUSE_EXEMPTION=granted"));
    EXPECT_EQ(dialogs.count(), 0);
}

} // namespace

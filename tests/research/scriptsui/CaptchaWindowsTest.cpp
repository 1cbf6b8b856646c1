#include <tests/research/scripts/ScriptsFixture.h>

#include <research/scriptsui/WNDCaptcha.h>
#include <research/scriptsui/WNDYandexCaptcha.h>
#include <research/scripts/mRankChecker.h>

#include <foundation/PreferenceKeys.h>
#include <platform/ScriptedDialogs.h>
#include <tests/support/LocalHttpServer.h>

#include <QBuffer>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QUrlQuery>

namespace {

using testsupport::HttpRequest;
using testsupport::HttpResponse;
using testsupport::LocalHttpServer;

// A captcha picture: the code's colour fills it, so a grab can tell which picture is shown.
QByteArray picture(const QColor &colour)
{
    QImage image(120, 40, QImage::Format_RGB32);
    image.fill(colour);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("x7kq"));
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QString queryValue(const HttpRequest &r, const QString &name)
{
    const QByteArray target = r.target;
    const QUrlQuery query(QString::fromLatin1(target.mid(target.indexOf('?') + 1)));
    return query.queryItemValue(name, QUrl::FullyDecoded);
}

QColor shownColour(CaptchaWindow &window)
{
    return window.CVCaptcha->grab().toImage().pixelColor(5, 5);
}

class CaptchaWindowsTest : public ScriptsFixture
{
protected:
    void TearDown() override
    {
        mRankChecker::setClock({});
        ScriptsFixture::TearDown();
    }
    platform::ScriptedDialogs dialogs;
};

TEST_F(CaptchaWindowsTest, GoogleWrongCodeThenRightCodeStoresTheCookie)
{
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target.startsWith("/sorry/image")) {
            HttpResponse response = HttpResponse::ok(picture(r.target.contains("id=2") ? Qt::green : Qt::red));
            response.headers.append(QPair<QByteArray, QByteArray>("Set-Cookie", "pic=1; path=/"));
            return response;
        }
        if (queryValue(r, QStringLiteral("captcha")) == QLatin1String("right & = code")) {
            HttpResponse response = HttpResponse::ok("accepted");
            response.headers.append(QPair<QByteArray, QByteArray>("Set-Cookie", "GOOGLE_ABUSE_EXEMPTION=ID=9; path=/"));
            return response;
        }
        HttpResponse again = HttpResponse::withStatus(503);
        again.body = "<form><img src=\"/sorry/image?id=2&amp;hl=en\"><input name=\"id\" value=\"second\"></form>";
        return again;
    });
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kGoogleCaptchaHost), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    WNDCaptcha window;
    QSignalSpy finished(&window, &QDialog::finished);
    platform::InternetHeaders headers;
    headers.AppendHeader(QStringLiteral("Set-Cookie"), QStringLiteral("page=1; path=/"));
    window.ShowMe(QStringLiteral("http://www.google.com/search?q=x"),
                  QStringLiteral("<img src=\"/sorry/image?id=1&amp;hl=en\"><form><input name=\"continue\" value=\"http://www.google.com/search?q=x&amp;y\">"
                                 "<input name=\"id\" value=\"first\"></form>"),
                  headers);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.PBGo->isEnabled()); // the picture is on its way
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.picture().isNull(); }));
    EXPECT_EQ(shownColour(window), QColor(Qt::red));
    EXPECT_TRUE(window.PBGo->isEnabled());
    EXPECT_EQ(server.requests().at(0).header("Cookie"), QByteArray("page=1"));

    QTest::keyClicks(window.TextField1, QStringLiteral("wrong"));
    QTest::mouseClick(window.PBGo, Qt::LeftButton);
    EXPECT_FALSE(window.PBGo->isEnabled());
    EXPECT_TRUE(window.ProgressWheel1->isVisible());
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialogs.count() == 1 && shownColour(window) == QColor(Qt::green); }));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("The CAPTCHA code entered was incorrect."));
    EXPECT_EQ(window.TextField1->Text(), QString());
    const HttpRequest &answer = server.requests().at(1);
    EXPECT_TRUE(answer.target.startsWith("/sorry/Captcha?continue="));
    EXPECT_EQ(queryValue(answer, QStringLiteral("continue")), QStringLiteral("http://www.google.com/search?q=x&amp;y"));
    EXPECT_EQ(queryValue(answer, QStringLiteral("id")), QStringLiteral("first"));
    EXPECT_EQ(answer.header("Cookie"), QByteArray("pic=1"));

    QTest::keyClicks(window.TextField1, QStringLiteral("right & = code"));
    QTest::mouseClick(window.PBGo, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(window.OK);
    EXPECT_EQ(finished.first().first().toInt(), int(QDialog::Accepted));
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(mRankChecker::GetGoogleCookie(), QStringLiteral("GOOGLE_ABUSE_EXEMPTION=ID=9"));
    EXPECT_EQ(queryValue(server.requests().last(), QStringLiteral("id")), QStringLiteral("second"));
    EXPECT_TRUE(server.requests().last().target.contains("captcha=right%20%26%20%3D%20code"));
}

TEST_F(CaptchaWindowsTest, SkipEndsWithoutAnAnswer)
{
    LocalHttpServer server([](const HttpRequest &) { return HttpResponse::ok(picture(Qt::blue)); });
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kGoogleCaptchaHost), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    for (bool google : {true, false}) {
        SCOPED_TRACE(google ? "Google" : "Yandex");
        std::unique_ptr<CaptchaWindow> window;
        if (google) {
            auto w = std::make_unique<WNDCaptcha>();
            w->ShowMe(QStringLiteral("http://g/"), QStringLiteral("<img src=\"/p.png\">"), {});
            window = std::move(w);
        } else {
            auto w = std::make_unique<WNDYandexCaptcha>();
            w->ShowMe(server.url(QStringLiteral("/yandex/showcaptcha?r=1")), QStringLiteral("<form><img src=\"p.png\">"), {}, {});
            window = std::move(w);
        }
        QSignalSpy finished(window.get(), &QDialog::finished);
        ASSERT_TRUE(testsupport::waitUntil([&] { return !window->picture().isNull(); }));
        EXPECT_EQ(shownColour(*window), QColor(Qt::blue));
        QTest::mouseClick(window->PushButton1, Qt::LeftButton);
        ASSERT_EQ(finished.size(), 1);
        EXPECT_FALSE(window->OK);
        EXPECT_FALSE(window->isVisible());
    }
}

// The Yandex service: /checkcaptcha answers "right" with a redirect to the results (and a cookie),
// "tricky" with a redirect that ends at a new captcha page, anything else with the captcha again.
HttpResponse yandexService(const HttpRequest &r)
{
    const QByteArray target = r.target;
    if (target.startsWith("/yandex/captcha.png"))
        return HttpResponse::ok(picture(target.contains("n=2") ? Qt::green : Qt::red));
    if (target.startsWith("/checkcaptcha")) {
        const QString rep = queryValue(r, QStringLiteral("rep"));
        if (rep == QLatin1String("right")) {
            HttpResponse response = HttpResponse::redirect(302, "/yandsearch?text=blue shoes&lr=1");
            response.headers.append(QPair<QByteArray, QByteArray>("Set-Cookie", "spravka=granted; path=/"));
            return response;
        }
        if (rep == QLatin1String("tricky"))
            return HttpResponse::redirect(302, "/yandsearch?tricky=1");
        return HttpResponse::redirect(302, "/yandex/showcaptcha?retpath=again");
    }
    if (target.startsWith("/yandsearch?tricky"))
        return HttpResponse::redirect(302, "/yandex/showcaptcha?retpath=tricky");
    if (target.startsWith("/yandsearch"))
        return HttpResponse::ok("<html>results</html>");
    return HttpResponse::ok("<form action=\"/checkcaptcha\"><img src=\"captcha.png?n=2\"><input name=\"key\" value=\"k2\"></form>");
}

TEST_F(CaptchaWindowsTest, YandexWrongCodeThenRightCodeFollowsTheRedirect)
{
    LocalHttpServer server(yandexService);
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kYandexCaptchaHost), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    WNDYandexCaptcha window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.ShowMe(server.url(QStringLiteral("/yandex/showcaptcha?retpath=first")),
                  QStringLiteral("<img src=\"/logo.png\"><input name=\"key\" value=\"k1\"><form><img src=\"captcha.png?n=1\">"
                                 "<input name=\"retpath\" value=\"http://yandex.ru/yandsearch?text=a b\"><input value=\"nameless\">"),
                  {}, QStringLiteral("chain=1"));
    // The relative src is the page's own.
    EXPECT_EQ(window.captchaURL(), server.url(QStringLiteral("/yandex/captcha.png?n=1")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.picture().isNull(); }));
    EXPECT_EQ(shownColour(window), QColor(Qt::red));
    EXPECT_EQ(server.requests().at(0).header("Cookie"), QByteArray("chain=1"));

    QTest::keyClicks(window.TextField1, QStringLiteral("wrong"));
    QTest::mouseClick(window.PBGo, Qt::LeftButton);
    EXPECT_FALSE(window.PBGo->isEnabled());
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownColour(window) == QColor(Qt::green); }));
    EXPECT_EQ(dialogs.count(), 1);
    EXPECT_EQ(dialogs.last().message, QStringLiteral("The CAPTCHA code entered was incorrect."));
    EXPECT_EQ(window.TextField1->Text(), QString());
    EXPECT_TRUE(window.PBGo->isEnabled());
    const HttpRequest &answer = server.requests().at(1);
    EXPECT_EQ(answer.target, QByteArray("/checkcaptcha?key=k1&retpath=http%3A%2F%2Fyandex.ru%2Fyandsearch%3Ftext%3Da%20b&rep=wrong"));

    QTest::keyClicks(window.TextField1, QStringLiteral("right"));
    QTest::mouseClick(window.PBGo, Qt::LeftButton);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(window.OK);
    EXPECT_EQ(mRankChecker::GetYandexCookie(), QStringLiteral("spravka=granted"));
    const HttpRequest &results = server.requests().last();
    EXPECT_EQ(results.target, QByteArray("/yandsearch?text=blue%20shoes&lr=1"));
    EXPECT_EQ(results.header("Cookie"), QByteArray("spravka=granted"));
}

TEST_F(CaptchaWindowsTest, YandexCaptchaReachedAfterAnAcceptedAnswerIsNoSuccess)
{
    LocalHttpServer server(yandexService);
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kYandexCaptchaHost), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    WNDYandexCaptcha window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.ShowMe(server.url(QStringLiteral("/yandex/showcaptcha?retpath=first")),
                  QStringLiteral("<form><img src=\"captcha.png?n=1\"><input name=\"key\" value=\"k1\"></form>"), {}, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.picture().isNull(); }));
    QTest::keyClicks(window.TextField1, QStringLiteral("tricky"));
    QTest::mouseClick(window.PBGo, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return shownColour(window) == QColor(Qt::green); }));
    EXPECT_TRUE(testsupport::outlast(1200));
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(window.OK);
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.PBGo->isEnabled());
}

TEST_F(CaptchaWindowsTest, AYandexAnswerWhoseRedirectsNeverEndStallsAfterTen)
{
    LocalHttpServer server([](const HttpRequest &r) {
        if (r.target.startsWith("/yandex/captcha.png"))
            return HttpResponse::ok(picture(Qt::red));
        return HttpResponse::redirect(302, "/loop?n=" + QByteArray::number(r.target.size()));
    });
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kYandexCaptchaHost), QStringLiteral("127.0.0.1:%1").arg(server.port()));
    WNDYandexCaptcha window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.ShowMe(server.url(QStringLiteral("/yandex/showcaptcha?retpath=first")),
                  QStringLiteral("<form><img src=\"captcha.png\"></form>"), {}, {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return !window.picture().isNull(); }));
    QTest::keyClicks(window.TextField1, QStringLiteral("code"));
    QTest::mouseClick(window.PBGo, Qt::LeftButton);
    // The answer and ten redirects, then nothing more.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server.requests().size() == 1 + 1 + WNDYandexCaptcha::kMaxRedirects; }));
    EXPECT_TRUE(testsupport::outlast(600));
    EXPECT_EQ(server.requests().size(), 1 + 1 + WNDYandexCaptcha::kMaxRedirects);
    EXPECT_EQ(finished.size(), 0);
    EXPECT_FALSE(window.OK);
    QTest::mouseClick(window.PushButton1, Qt::LeftButton);
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(CaptchaWindowsTest, AFailedRequestIsToldAndTheWindowStaysUsable)
{
    testsupport::RefusingPort refused;
    Preferences::setStringValue(QString::fromLatin1(PreferenceKeys::kGoogleCaptchaHost), QStringLiteral("127.0.0.1:%1").arg(refused.port()));
    WNDCaptcha window;
    QSignalSpy finished(&window, &QDialog::finished);
    window.ShowMe(QStringLiteral("http://www.google.com/search?q=x"), QStringLiteral("<img src=\"/sorry/image?id=1\">"), {});
    ASSERT_TRUE(testsupport::waitUntil([&] { return dialogs.count() == 1; }));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("An error occured while try to verify the CAPTCHA code."));
    EXPECT_FALSE(dialogs.last().explanation.isEmpty());
    EXPECT_TRUE(window.PBGo->isEnabled());
    EXPECT_FALSE(window.ProgressWheel1->isVisible());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(finished.size(), 0);
}

} // namespace

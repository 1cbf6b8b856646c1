#include <research/scripts/CaptchaForm.h>

#include <platform/RegEx.h>

#include <gtest/gtest.h>

namespace {

QStringList scanned(const QString &body)
{
    QStringList tags;
    CaptchaForm::ScanTags(body, [&](const QString &tag) { tags << tag; });
    return tags;
}

QStringList byPattern(const QString &body)
{
    platform::RegEx regex(QStringLiteral("<.*?>"));
    regex.Options().DotMatchAll = true;
    QStringList tags;
    int start = 0;
    while (platform::RegExMatch m = regex.Search(body, start)) {
        tags << m.SubExpressionString(0);
        start = m.SubExpressionStartB(0) + m.SubExpressionLength(0);
    }
    return tags;
}

TEST(CaptchaFormTest, TheScanFindsWhatTheLazyTagPatternFinds)
{
    const QString bodies[] = {
        QStringLiteral("<p>text</p>"),
        QStringLiteral("<a\nhref='x'>multi\nline</a>"),
        QStringLiteral("a < b <c> d"),
        QStringLiteral("<<<>>>"),
        QStringLiteral("<img src=x><<<"),
        QStringLiteral("no tags at all"),
        QStringLiteral(">><"),
        QString(),
    };
    for (const QString &body : bodies) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(scanned(body), byPattern(body));
    }
}

const QString kGooglePage = QStringLiteral(
    "<html><body><img src=\"/sorry/image?id=1&amp;hl=en&amp;q=x\">"
    "<form action=\"/sorry/Captcha\" method=\"get\">"
    "<INPUT type=hidden name=\"continue\" value=\"http://www.google.com/search?q=a&amp;b\">"
    "<input type=hidden name=\"id\" value=\"first\"><input type=hidden name=\"id\" value=\"second\">"
    "<input name=\"captcha\" value=\"prefilled\"><input value=\"nameless\">"
    "<IMG src=\"/sorry/image?id=2&amp;hl=en&amp;q=y\"><input type=submit name=\"submit\" value=\"Submit\"></form>"
    "</body></html>");

TEST(CaptchaFormTest, AGooglePageGivesItsLastPictureAndEveryInput)
{
    const CaptchaForm::Page page = CaptchaForm::ReadGooglePage(kGooglePage);
    EXPECT_TRUE(page.hasPicture);
    EXPECT_EQ(page.pictureSrc, QStringLiteral("/sorry/image?id=2&hl=en&amp;q=y"));
    EXPECT_EQ(page.variables.Keys(), (QStringList{"continue", "id", "captcha", "", "submit"}));
    EXPECT_EQ(page.variables.Lookup(QStringLiteral("id"), {}).toString(), QStringLiteral("second"));
}

TEST(CaptchaFormTest, AYandexPageTakesOnlyPicturesAfterTheFirstForm)
{
    const QString body = QStringLiteral("<img src=\"/logo.png\"><input name=\"key\" value=\"k1\">"
                                        "<form method=\"get\"></form><img src=\"/captcha/1.png\"><img src=\"/captcha/2.png?a&amp;b&amp;c\">"
                                        "<input name=\"retpath\" value=\"http://yandex.ru/yandsearch?text=a\"><input name=\"rep\">");
    const CaptchaForm::Page page = CaptchaForm::ReadYandexPage(body);
    EXPECT_EQ(page.pictureSrc, QStringLiteral("/captcha/2.png?a&b&amp;c"));
    EXPECT_EQ(page.variables.Keys(), (QStringList{"key", "retpath", "rep"}));
    EXPECT_FALSE(CaptchaForm::ReadYandexPage(QStringLiteral("<img src=\"/logo.png\"><p>no form</p>")).hasPicture);
}

TEST(CaptchaFormTest, TheAnswerIsPercentEncoded)
{
    platform::Dictionary fields;
    fields.Value(QStringLiteral("continue"), QStringLiteral("http://x/?q=a b&c=d#e"));
    fields.Value(QString(), QStringLiteral("nameless"));
    fields.Value(QStringLiteral("captcha"), QStringLiteral("ab = c&d ü"));
    EXPECT_EQ(CaptchaForm::Query(fields, false),
              QStringLiteral("continue=http%3A%2F%2Fx%2F%3Fq%3Da%20b%26c%3Dd%23e&=nameless&captcha=ab%20%3D%20c%26d%20%C3%BC"));
    EXPECT_EQ(CaptchaForm::Query(fields, true),
              QStringLiteral("continue=http%3A%2F%2Fx%2F%3Fq%3Da%20b%26c%3Dd%23e&captcha=ab%20%3D%20c%26d%20%C3%BC"));
}

TEST(CaptchaFormTest, TheCookieIsTheFirstSetCookieUpToItsSemicolon)
{
    platform::InternetHeaders headers;
    EXPECT_EQ(CaptchaForm::FirstCookie(headers), QString());
    headers.AppendHeader(QStringLiteral("Set-Cookie"), QStringLiteral("GOOGLE_ABUSE_EXEMPTION=ID=1:TM=2; path=/; domain=google.com"));
    headers.AppendHeader(QStringLiteral("set-cookie"), QStringLiteral("other=2"));
    EXPECT_EQ(CaptchaForm::FirstCookie(headers), QStringLiteral("GOOGLE_ABUSE_EXEMPTION=ID=1:TM=2"));
}

} // namespace

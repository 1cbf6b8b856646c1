#include "WNDYandexCaptcha.h"

#include <research/scripts/CaptchaForm.h>
#include <research/scripts/SEConfig.h>
#include <research/scripts/mRankChecker.h>

#include <foundation/mServer.h>
#include <foundation/mURLs.h>

#include <QPushButton>

namespace {

const QString kUserAgent = QStringLiteral("Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_6_7; en-us) AppleWebKit/533.21.1 "
                                          "(KHTML, like Gecko) Version/5.0.5 Safari/533.21.1");
const QString kAccept
    = QStringLiteral("application/xml,application/xhtml+xml,text/html;q=0.9,text/plain;q=0.8,image/png,*/*;q=0.5");

QString resolved(const QString &link, const QString &base)
{
    return mURLs::isFullURL(link) ? link : mURLs::ResolveRelativeURL(link, base);
}

bool isCaptchaAddress(const QString &url)
{
    return url.contains(QLatin1String("/showcaptcha?"), Qt::CaseInsensitive);
}

} // namespace

WNDYandexCaptcha::WNDYandexCaptcha(QWidget *parent) : CaptchaWindow(parent)
{
    HTTPSocket1 = new HTTPSocketZorp(this);
    HTTPGetCaptchaImage = new HTTPSocketZorp(this);
    connect(HTTPSocket1, &HTTPSocketZorp::pageReceived, this,
            [this](const QString &url, int status, const platform::InternetHeaders &headers, const QByteArray &content) {
                answerReceived(url, status, headers, content);
            });
    connect(HTTPSocket1, &HTTPSocketZorp::errorOccurred, this, [this](int code) {
        ProgressWheel1->hide();
        showMessage(QStringLiteral("An error occured while try to verify the CAPTCHA code.\n\n") + mServer::ReturnSocketError(code));
    });
    connect(HTTPGetCaptchaImage, &HTTPSocketZorp::pageReceived, this,
            [this](const QString &url, int status, const platform::InternetHeaders &headers, const QByteArray &content) {
                pictureReceived(url, status, headers, content);
            });
    connect(HTTPGetCaptchaImage, &HTTPSocketZorp::errorOccurred, this, [this](int code) {
        ProgressWheel1->hide();
        showMessage(QStringLiteral("An error occured while try to get the CAPTCHA image.\n\n") + mServer::ReturnSocketError(code));
    });
}

WNDYandexCaptcha::~WNDYandexCaptcha()
{
    HTTPSocket1->CloseZorp();
    HTTPGetCaptchaImage->CloseZorp();
}

void WNDYandexCaptcha::ShowMe(const QString &url, const QString &body, const platform::InternetHeaders &headers,
                              const QString &givenCookie)
{
    OK = false;
    cookie = givenCookie;
    GettingSearchResults = false;
    ParseContent(url, body, headers);
    present();
}

void WNDYandexCaptcha::ParseContent(const QString &url, const QString &body, const platform::InternetHeaders &headers)
{
    PBGo->setEnabled(true);
    OK = false;
    const CaptchaForm::Page page = CaptchaForm::ReadYandexPage(body);
    m_variables = page.variables;
    // A relative src is the page's own: resolved against its address.
    if (page.hasPicture && !page.pictureSrc.isEmpty())
        m_captchaURL = resolved(page.pictureSrc, url);
    const QString pageCookie = CaptchaForm::FirstCookie(headers);
    if (!pageCookie.isEmpty())
        cookie = pageCookie;
    if (m_captchaURL.isEmpty())
        return;
    HTTPGetCaptchaImage->ClearRequestHeaders();
    if (!cookie.isEmpty())
        HTTPGetCaptchaImage->SetRequestHeader(QStringLiteral("Cookie"), cookie);
    HTTPGetCaptchaImage->SetRequestHeader(QStringLiteral("User-Agent"), kUserAgent);
    HTTPGetCaptchaImage->SetRequestHeader(QStringLiteral("Accept"), kAccept);
    HTTPGetCaptchaImage->SetRequestHeader(QStringLiteral("Referer"), url);
    m_pictureRedirects = 0;
    HTTPGetCaptchaImage->Get(m_captchaURL);
}

void WNDYandexCaptcha::pictureReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                       const QByteArray &content)
{
    ProgressWheel1->hide();
    if (httpStatus == 302 && m_pictureRedirects < kMaxRedirects) {
        ++m_pictureRedirects;
        HTTPGetCaptchaImage->Get(resolved(headers.Value(QStringLiteral("Location")), url));
    } else if (httpStatus == 200) {
        setPicture(QImage::fromData(content));
    }
}

void WNDYandexCaptcha::Go()
{
    if (!PBGo->isEnabled())
        return;
    PBGo->setEnabled(false);
    ProgressWheel1->show();
    m_variables.Value(QStringLiteral("rep"), TextField1->Text());
    const QString address = SEConfig::YandexCaptchaAddress() + QStringLiteral("/checkcaptcha?")
                            + CaptchaForm::Query(m_variables, true);
    HTTPSocket1->ClearRequestHeaders();
    if (!cookie.isEmpty())
        HTTPSocket1->SetRequestHeader(QStringLiteral("Cookie"), cookie);
    HTTPSocket1->SetRequestHeader(QStringLiteral("User-Agent"), kUserAgent);
    HTTPSocket1->SetRequestHeader(QStringLiteral("Accept"), kAccept);
    m_redirects = 0;
    HTTPSocket1->Get(address);
}

void WNDYandexCaptcha::follow(const QString &location)
{
    if (!cookie.isEmpty())
        HTTPSocket1->SetRequestHeader(QStringLiteral("Cookie"), cookie);
    QString target = location;
    target.replace(u' ', QLatin1String("%20"));
    HTTPSocket1->Get(target);
}

void WNDYandexCaptcha::answerReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                                      const QByteArray &content)
{
    ProgressWheel1->hide();
    cookie = CaptchaForm::FirstCookie(headers);
    if (httpStatus == 302) {
        // A chain past the bound stalls: Go stays disabled, Skip leaves.
        if (m_redirects >= kMaxRedirects)
            return;
        ++m_redirects;
        const QString location = resolved(headers.Value(QStringLiteral("Location")), url);
        if (!isCaptchaAddress(location)) {
            if (!cookie.isEmpty())
                mRankChecker::SetYandexCookie(cookie);
            GettingSearchResults = true;
        } else {
            GettingSearchResults = false;
            showMessage(IncorrectMessage());
        }
        follow(location);
        return;
    }
    if (httpStatus != 200)
        return;
    if (GettingSearchResults && !isCaptchaAddress(url)) {
        OK = true;
        TMRCloseWindow.start();
        return;
    }
    GettingSearchResults = false;
    TextField1->setText(QString());
    ParseContent(url, QString::fromUtf8(content), headers);
}

#include "WNDCaptcha.h"

#include <research/scripts/CaptchaForm.h>
#include <research/scripts/SEConfig.h>
#include <research/scripts/mRankChecker.h>

#include <foundation/mServer.h>

#include <QPushButton>

namespace {

const QString kUserAgent = QStringLiteral("Mozilla/5.0 (Macintosh; Intel Mac OS X 10_7_2) AppleWebKit/534.51.22 "
                                          "(KHTML, like Gecko) Version/5.1.1 Safari/534.51.22");

} // namespace

WNDCaptcha::WNDCaptcha(QWidget *parent) : CaptchaWindow(parent)
{
    HTTPSocket1 = new HTTPSocketZorp(this);
    connect(HTTPSocket1, &HTTPSocketZorp::pageReceived, this,
            [this](const QString &url, int status, const platform::InternetHeaders &headers, const QByteArray &content) {
                pageReceived(url, status, headers, content);
            });
    connect(HTTPSocket1, &HTTPSocketZorp::errorOccurred, this, [this](int code) { error(code); });
}

WNDCaptcha::~WNDCaptcha()
{
    HTTPSocket1->CloseZorp();
}

void WNDCaptcha::ShowMe(const QString &url, const QString &body, const platform::InternetHeaders &headers)
{
    OK = false;
    ParseContent(url, body, headers);
    present();
}

void WNDCaptcha::setBusy(bool busy)
{
    PBGo->setEnabled(!busy);
    ProgressWheel1->setVisible(busy && m_retrieveMode == 1);
}

void WNDCaptcha::ParseContent(const QString &url, const QString &body, const platform::InternetHeaders &headers)
{
    cookie.clear();
    OK = false;
    const CaptchaForm::Page page = CaptchaForm::ReadGooglePage(body);
    m_variables = page.variables;
    if (page.hasPicture)
        m_captchaURL = SEConfig::GoogleCaptchaAddress() + page.pictureSrc;
    originalURL = url;
    cookie = CaptchaForm::FirstCookie(headers);
    m_retrieveMode = 0;
    if (m_captchaURL.isEmpty()) {
        setBusy(false);
        return;
    }
    HTTPSocket1->SetRequestHeader(QStringLiteral("User-Agent"), kUserAgent);
    HTTPSocket1->SetRequestHeader(QStringLiteral("Cookie"), cookie);
    HTTPSocket1->SetRequestHeader(QStringLiteral("Connection"), QStringLiteral("close"));
    HTTPSocket1->SetRequestHeader(QStringLiteral("Accept-Charset"), QStringLiteral("ISO-8859-1,UTF-8;q=0.7,*;q=0.7"));
    HTTPSocket1->SetRequestHeader(QStringLiteral("Cache-Control"), QStringLiteral("no"));
    HTTPSocket1->SetRequestHeader(QStringLiteral("Referer"), url);
    HTTPSocket1->SetRequestHeader(QStringLiteral("Accept-Language"), QStringLiteral("en;q=0.7,en-us;q=0.3"));
    HTTPSocket1->Get(m_captchaURL);
    setBusy(true);
}

void WNDCaptcha::Go()
{
    if (!PBGo->isEnabled())
        return;
    m_variables.Value(QStringLiteral("captcha"), TextField1->Text());
    const QString address = SEConfig::GoogleCaptchaAddress() + QStringLiteral("/sorry/Captcha?")
                            + CaptchaForm::Query(m_variables, false);
    HTTPSocket1->ClearRequestHeaders();
    HTTPSocket1->SetRequestHeader(QStringLiteral("Referer"), address);
    HTTPSocket1->SetRequestHeader(QStringLiteral("User-Agent"), kUserAgent);
    HTTPSocket1->SetRequestHeader(QStringLiteral("Accept"),
                                  QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    HTTPSocket1->SetRequestHeader(QStringLiteral("Cookie"), cookie);
    HTTPSocket1->Get(address);
    m_retrieveMode = 1;
    setBusy(true);
}

void WNDCaptcha::pageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                              const QByteArray &content)
{
    setBusy(false);
    if (m_retrieveMode == 0) {
        setPicture(QImage::fromData(content));
        cookie = CaptchaForm::FirstCookie(headers);
        m_retrieveMode = 1;
        return;
    }
    if (httpStatus == 503) {
        showMessage(IncorrectMessage());
        TextField1->setText(QString());
        ParseContent(url, QString::fromUtf8(content), headers);
    } else if (httpStatus == 200) {
        OK = true;
        cookie = CaptchaForm::FirstCookie(headers);
        mRankChecker::SetGoogleCookie(cookie);
        PBGo->setEnabled(false);
        TMRCloseWindow.start();
    }
}

void WNDCaptcha::error(int code)
{
    setBusy(false);
    showMessage(QStringLiteral("An error occured while try to verify the CAPTCHA code.\n\n") + mServer::ReturnSocketError(code));
}

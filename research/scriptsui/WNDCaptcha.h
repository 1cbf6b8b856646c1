#pragma once

#include "CaptchaWindow.h"

#include <foundation/HTTPSocketZorp.h>
#include <platform/Dictionary.h>

// The Google captcha window: reads the captcha page's form, shows its picture, sends the typed code
// to the captcha service and, when the service accepts it, stores the cookie it returns
// (mRankChecker) and hides itself with OK set. One window per captcha page, made by the captcha
// prompt for the query socket; Go is disabled while a request is out.
class WNDCaptcha final : public CaptchaWindow
{
    Q_OBJECT

public:
    explicit WNDCaptcha(QWidget *parent = nullptr);
    ~WNDCaptcha() override;

    QString cookie;
    QString originalURL;
    HTTPSocketZorp *HTTPSocket1 = nullptr; // the picture and the answer

    // Reads the page, asks for its picture and shows the window; returns at once (see CaptchaWindow).
    void ShowMe(const QString &url, const QString &body, const platform::InternetHeaders &headers);
    void ParseContent(const QString &url, const QString &body, const platform::InternetHeaders &headers);

    int retrieveMode() const { return m_retrieveMode; }
    QString captchaURL() const { return m_captchaURL; }

protected:
    void Go() override;

private:
    void pageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content);
    void error(int code);
    void setBusy(bool busy);

    platform::Dictionary m_variables;
    QString m_captchaURL;
    int m_retrieveMode = 0; // 0: the next reply is the picture, 1: the answer
};

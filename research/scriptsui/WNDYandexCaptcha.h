#pragma once

#include "CaptchaWindow.h"

#include <foundation/HTTPSocketZorp.h>
#include <platform/Dictionary.h>

// The Yandex captcha window: reads the captcha page, shows its picture, sends the code under "rep" to
// the captcha-check service, follows its redirect (at most kMaxRedirects) and, when the answer was
// accepted and the page behind it arrived, stores the cookie (mRankChecker) and hides itself with OK
// set. A page reached through "/showcaptcha?" is always a new captcha, also after an accepted answer.
class WNDYandexCaptcha final : public CaptchaWindow
{
    Q_OBJECT

public:
    static constexpr int kMaxRedirects = 10;

    explicit WNDYandexCaptcha(QWidget *parent = nullptr);
    ~WNDYandexCaptcha() override;

    QString cookie;
    bool GettingSearchResults = false; // an answer was accepted; the next 200 is the result page
    HTTPSocketZorp *HTTPSocket1 = nullptr;          // the answer and its redirects
    HTTPSocketZorp *HTTPGetCaptchaImage = nullptr;  // the picture

    void ShowMe(const QString &url, const QString &body, const platform::InternetHeaders &headers,
                const QString &cookie);
    void ParseContent(const QString &url, const QString &body, const platform::InternetHeaders &headers);

    QString captchaURL() const { return m_captchaURL; }

protected:
    void Go() override;

private:
    void answerReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                        const QByteArray &content);
    void pictureReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                         const QByteArray &content);
    void follow(const QString &location);

    platform::Dictionary m_variables;
    QString m_captchaURL;
    int m_redirects = 0;        // of the answer's chain
    int m_pictureRedirects = 0;
};

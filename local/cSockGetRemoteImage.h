#pragma once

#include <foundation/TimeOutSocket.h>

#include <QImage>

class messenger;

// Fetches one picture over HTTP for the image preview and reports to its receiver: "got-image" with
// the picture, or "error" with a code (the client's error, an HTTP status of 400 or more, -1 proxy
// authentication, -2 authentication, -3 not a picture, -4 no connection in time). Follows at most
// ten 301/302 redirects (a relative Location resolved against the request), reads at most
// kMaximumBody bytes and decodes within an allocation limit.
class cSockGetRemoteImage final : public TimeOutSocket
{
    Q_OBJECT

public:
    static constexpr int kTimeOutMs = 5000;
    static constexpr int kMaximumRedirects = 10;
    static constexpr qint64 kMaximumBody = 16 * 1024 * 1024;
    static constexpr int kAllocationLimitMB = 128;

    cSockGetRemoteImage();
    void GetImage(const QString &url, messenger *receiver);
    // The bytes as a picture; null when they are none or would need more than the allocation limit.
    static QImage decode(const QByteArray &bytes);

protected:
    void Error(int code) override;
    void PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content) override;
    bool Event_AuthenticationRequired(const QString &realm, const platform::InternetHeaders &headers, QString &name,
                                      QString &password) override;
    bool Event_ProxyAuthenticationRequired(const QString &realm, const platform::InternetHeaders &headers,
                                           QString &name, QString &password) override;
    void TimedOut() override;

private:
    void report(const QString &name, const QVariant &value);

    messenger *myMessage = nullptr;
    QString m_url;
    int m_redirects = 0;
};

#pragma once

#include "TimeOutSecureSocket.h"

#include <QTimer>

// Checks a web address before a site is downloaded: asks for its headers, follows up to 10 redirects
// (301, 302, 307, 308) that stay on the address's host or its subdomains, and ends with one Finished,
// after which Error(), ErrorMessage() and FinalURL() hold the outcome. UpdateStatus reports progress.
// A whole check is bounded by CheckTimeout(); an answer it cannot use ends it with a text, so every
// check finishes exactly once.
class cCheckURLSocket : public TimeOutSecureSocket
{
    Q_OBJECT

public:
    static constexpr int kMaxRedirects = 10;
    static constexpr int kDefaultCheckTimeout = 60000; // ms, for the whole check with its redirects

    explicit cCheckURLSocket(QObject *parent = nullptr);

    // Starts a check of `address` ("http://" is put in front when it has no scheme).
    virtual void CheckURL(const QString &address);
    void Get(const QString &url, const platform::FolderItem &file, int timeOutMs) override;
    using TimeOutSecureSocket::Get;

    bool Error() const { return m_error; }
    QString ErrorMessage() const { return m_errorMessage; }
    QString originalURL() const { return m_originalURL; }
    QString FinalURL() const { return m_finalURL; }

    int CheckTimeout() const { return m_checkTimeoutMs; }
    void SetCheckTimeout(int milliseconds) { m_checkTimeoutMs = milliseconds; }

    // The class's texts, looked up under "cCheckURLSocket.<name>".
    static QString kErrorSocketTimeout(const QString &language = {});
    static QString kErrorSocketTooManyRedirects(const QString &language = {});
    static QString kErrorSocketCantFindWebpage(const QString &language = {});
    static QString kErrorSocketForbidden(const QString &language = {});
    static QString kErrorSocketRequiresAuthentication(const QString &language = {});
    static QString kStatusConnected(const QString &language = {});
    static QString kStatusConnecting(const QString &language = {});
    static QString kStatusFollowRedirect(const QString &language = {});
    static QString kErrorSocketRedirectsToDifferentDomain(const QString &language = {});
    static QString kErrorSocketCantFindWebpage1(const QString &language = {});

    // Whether `location` is on the host of `address` or one of its subdomains ("www." aside).
    static bool isSameDomain(const QString &address, const QString &location);

signals:
    void finished();
    void statusUpdated(const QString &status);

protected:
    virtual void Finished();
    virtual void UpdateStatus(const QString &status);

    // The events of the bases that the check consumes; its owner does not see them.
    void TimedOut() final;
    void Connected() final;
    void Error(int code) final;
    void HeadersReceived(const platform::InternetHeaders &headers, int httpStatus) final;
    bool AuthenticationRequired(const platform::InternetHeaders &headers, QString &name, QString &password) final;
    bool Event_ProxyAuthenticationRequired(const QString &realm, const platform::InternetHeaders &headers,
                                           QString &name, QString &password) final;

private:
    void setSecureFor(const QString &url);
    void fail(const QString &message);
    void finish();

    QString m_errorMessage;
    QString m_originalURL;
    QString m_finalURL;
    bool m_error = false;
    int numRedirects = 0;
    bool m_finished = false;     // Finished was raised: later events of the same check are ignored
    int m_checkTimeoutMs = kDefaultCheckTimeout;
    QTimer m_checkTimer;
};

#pragma once

#include "DetailFindings.h"

#include <db/records/URLListItem.h>
#include <foundation/TimeOutSecureSocket.h>
#include <platform/Date.h>
#include <platform/Dictionary.h>

#include <QStringList>
#include <QTimer>

#include <optional>

// The pooled details socket: for one URLListItem at a time it fetches the page itself, its toolbar
// PageRank, its bookmark, +1, Graph and directory answers, and (unless cached for its domain) the site
// PageRank, the traffic data and whether the site has a "sitemap.xml". Requests go one at a time over
// this socket; each answer is read by its parser and reported as the signals below. Cached site values
// (ParserCache) are reported before the first request.
//
// Every request ends: a connect time-out of 5 s, an idle time-out (setting "Details_Idle_Timeout"),
// a body cap (pages 8 MB, services 1 MB), at most 10 redirects, and a 60 s watchdog per item that
// ends the item ("Timed Out", then "Done" and finishedQueries) so that a pool never waits for ever.
class SEDetails : public TimeOutSecureSocket
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kWatchdogMs = 60000;
    static constexpr int kMaximumRedirects = 10;
    static constexpr qint64 kMaximumPageBytes = qint64(8) << 20;
    static constexpr qint64 kMaximumServiceBytes = qint64(1) << 20;
    static constexpr char kUserAgent[] = "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_5_6; en-us) AppleWebKit/XX "
                                         "(KHTML, like Gecko) Version/3.1.2 Safari/525.20.1";

    explicit SEDetails(QObject *parent = nullptr);
    ~SEDetails() override;

    // Accepts the item when the socket is free and starts its requests; a busy socket ignores it.
    virtual void GetNextItem(const URLListItem &item, const QString &analyzedSite);
    // Busy from an accepted item until its finishedQueries (or the watchdog).
    bool Inuse() const { return mInuse; }
    void SetInuse(bool inuse) { mInuse = inuse; }

    qint64 CurrentId = 0;
    QString CurrentURL;
    QString AnalyzingURL;
    int ListRow = 0;
    // Set when the user stops or the window closes: no further request is sent.
    bool Stop = false;
    int FBShareCount = 0;
    int FBLikeCount = 0;

    // How the item's "Website" request ended: "" for a 200 answer, else its status ("404"), "Timed
    // Out" or "Error: n". Read at finishedQueries.
    QString WebsiteOutcome() const { return m_websiteOutcome; }
    // The outside services of the current item that gave no answer (no connection, a time-out, a status
    // other than 200), each named once in words ("PageRank", "Alexa"); the page and its sitemap are not
    // among them. Read at finishedQueries.
    QStringList FailedLookups() const { return m_failedLookups; }
    // The site root of the current URL, ending in "/".
    QString Domain() const { return m_domain; }
    // The queued requests of the current item, kinds and URLs in order (tests, logs).
    QStringList QueuedKinds() const { return m_kinds; }
    QStringList QueuedURLs() const { return m_urls; }
    // For tests: the watchdog's period.
    void SetWatchdogInterval(int ms) { m_watchdog.setInterval(ms); }
    // For tests: a certificate authority file given to every request.
    void SetTrustedCertificates(const QString &pemFile) { m_caFile = pemFile; }

signals:
    void finishedQueries(int seconds);
    void debug(const QString &message);
    void gotAlexaRank(const QString &domain, int rank);
    void gotPageRankDomain(const QString &domain, int pageRank);
    void gotPageRankURL(int pageRank);
    void gotDeliciousTags(int count);
    void status(const QString &message);
    void gotPageDetails(const platform::Dictionary &details);
    void gotGoogleBacklinks(const QString &domain, qint64 inLinks);
    void gotDomainCreation(const QString &domain, const std::optional<platform::Date> &created);
    void start();
    void hasSitemap(bool hasSitemap);
    void gotDomainName(const QString &domainName);
    void gotEmailAddress(const QString &domain, const QString &email);
    void gotDMOZListing(const QString &domain, bool listed);
    void gotFacebookInfo(const QString &domain, int likes, int shares);
    void gotHTTPStatus(int httpStatus);
    void gotGooglePlus1(int count);

protected:
    void PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content) override;
    void HeadersReceived(const platform::InternetHeaders &headers, int httpStatus) override;
    void Error(int code) override;
    void TimedOut() override;
    bool AuthenticationRequired(const platform::InternetHeaders &headers, QString &name, QString &password) override;

private:
    void NextURL(bool repeat);
    void CallFinished();
    void queue(const QString &kind, const QString &url);
    QString kind() const;
    void raise(const DetailFindings &findings);
    void watchdogFired();
    void lookupFailed(int mode);

    bool mInuse = false;
    QStringList m_urls;
    QStringList m_kinds;
    int m_mode = -1;
    int m_redirects = 0;
    QString m_domain;
    qint64 m_startTicks = 0;
    QString m_websiteOutcome;
    QStringList m_failedLookups;
    QString m_caFile;
    QTimer m_watchdog;
};

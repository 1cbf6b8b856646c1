#pragma once

#include <db/records/QKeywords.h>
#include <foundation/TimeOutSocket.h>

// Fetches one backlink result page for a queued query: fills the engine's URL template (the first
// occurrence of each placeholder), sends one GET, follows up to 10 redirects, brings the page to UTF-8,
// stores it in the query's Content and raises finishedScan. A time-out, an error, another status or an
// empty page frees the socket and raises failedScan, so an owner that paces its pool by the answers
// goes on.
class SEBacklinks : public TimeOutSocket
{
    Q_OBJECT

public:
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kMaximumRedirects = 10;
    static constexpr qint64 kMaximumPageBytes = qint64(8) << 20;

    explicit SEBacklinks(QObject *parent = nullptr);

    void GetBackLinksFor(const QKeywords &item);
    void GetRankingsFor(const QString &) {}
    bool InUse() const { return mInUse; }
    void SetInUse(bool inUse) { mInUse = inUse; }

    QKeywords MyQueueItem;

    // The template with each placeholder's first occurrence replaced for this URL, result position
    // and application identifier.
    static QString FillTemplate(const QString &urlTemplate, const QString &url, qint32 position, const QString &appId);

signals:
    // Raised before the socket is free again; the owner may change the query and requeue it.
    void finishedScan(QKeywords &query);
    // The query was dropped (time-out, error, a status other than 200, an empty page); the socket is free.
    void failedScan(const QKeywords &query);

protected:
    void PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                      const QByteArray &content) override;
    void Error(int code) override;
    void TimedOut() override;

private:
    void drop();

    bool mInUse = false;
    int m_redirects = 0;
    QString m_current;
};

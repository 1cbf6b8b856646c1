#pragma once

#include <db/records/QKeywords.h>
#include <db/records/URLListItem.h>
#include <platform/Date.h>
#include <platform/Dictionary.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

class DBAnalyze;
class SEBacklinks;
class SEDetails;
class messenger;

// What the run shows and reads of its window. The window implements it; tests may too.
class GatherLinksView
{
public:
    virtual ~GatherLinksView() = default;

    // The site the linking pages are judged against (the URL field), read at every hand-out.
    virtual QString AnalysedSite() const = 0;
    // The progress list: its rows, a new row for a found URL (its index; the item is the row's tag), and
    // the status column of a row. AddListRow sets the item's ListRow.
    virtual int ListRowCount() const = 0;
    virtual int AddListRow(URLListItem &item) = 0;
    virtual void SetRowStatus(int row, const QString &text) = 0;
    // The finished-links counter.
    virtual void SetLinksMaximum(int maximum) = 0;
    virtual void CountFinishedLink() = 0;
    // The progress bar.
    virtual void SetProgressMaximum(int maximum) = 0;
    virtual void AdvanceProgress(int by) = 0;
    // The moment the remaining-time countdown runs to.
    virtual void SetEstimatedEnd(const platform::Date &end) = 0;
    virtual void SetStatus(const QString &text) = 0;
    // An engine's result pattern does not compile: the message for the user.
    virtual void ShowPatternError(const QString &message) = 0;
    // The details run has ended and "check-done" was sent: the window closes.
    virtual void RunEnded() = 0;
};

// The gathering behind the gather-links window. The backlink scan asks the built-in backlink engines
// for the pages that link to a URL over a pool of result sockets paced by a one-second single shot,
// pages through each engine's results and stores the pages found in the spy project; then the
// link-details run hands every found (or given) URL to a pool of details sockets and writes their
// answers into the URL's "urls" row with its history. At the end it commits, sends "check-done" to the
// messenger and tells the view. Main thread only; Stop silences every socket and timer for good.
class GatherLinksRun final : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPacingMs = 1000;
    static constexpr int kFirstDispatchMs = 0;
    static constexpr int kNextDispatchMs = 2000;
    // The engines the scan always asks, in this order.
    static const QStringList &BuiltInEngines();

    explicit GatherLinksRun(GatherLinksView &view, QObject *parent = nullptr);
    ~GatherLinksRun() override;

    void SetDatabase(std::shared_ptr<DBAnalyze> db) { cDB = std::move(db); }
    DBAnalyze *Database() const { return cDB.get(); }
    // The receiver of "check-done"; the caller keeps it alive or guards it.
    void SetMessenger(messenger *m) { myM = m; }

    // The scan's start once the window is on its progress page: queues one query for every built-in
    // engine that is installed, makes the pool, sets the progress maximum and the estimated end, and
    // hands out the first queries. maxResults is the number of links asked for.
    struct ScanStart
    {
        int queued = 0;
        int progressMaximum = 0;
        int estimateSeconds = 0;
    };
    ScanStart StartScan(int maxResults);
    // Link-details mode: the URLs to detail; DoneGettingBackLinks then starts the run.
    void QueueURLs(const QList<URLListItem> &items);
    // Whether a scan or a details run has begun (and not ended).
    bool HasStarted() const { return m_started; }
    bool HasEnded() const { return m_ended; }

    // Closing: no further request, answer, timer or message.
    void Stop();
    bool isClosing() const { return m_isClosing; }

    // The scan's steps.
    void GetBackLinks();
    void SetRandomTimerMode();
    bool BackLinkSocketsInUse() const;
    void SEBacklinkSocket_FinishedScan(SEBacklinks *socket, QKeywords &query);
    void DoneGettingBackLinks();
    void SetCacheDate();
    // Records a duration of one URL and returns the estimated end of the run.
    platform::Date GetAverageTime(int seconds);
    void ResetAverageTime() { AverageTimes.clear(); }

    // The details run's steps.
    void GetLinkDetails();
    bool AreSocketsRunning() const;
    void TMRSendToSocket_Action();

    // State, by the window's names (tests and the window read it).
    int MaxConnections = 5;
    int MaxResults() const { return m_maxResults; }
    const std::optional<platform::Date> &CacheDate() const { return m_cacheDate; }
    const QList<QKeywords> &seURLs() const { return m_queries; }
    const std::vector<SEBacklinks *> &BackLinks() const { return m_backLinks; }
    const std::vector<SEDetails *> &AllSockets() const { return m_sockets; }
    const QList<URLListItem> &URLIDs() const { return m_urls; }
    QList<int> AverageTimes;
    QTimer &TMRBacklinks() { return m_pacing; }
    QTimer &TMRSendToSocket() { return m_dispatch; }

    // For tests: the details sockets' watchdog period, and shorter pauses between result pages and
    // between URLs (the order of events stays the same).
    void SetWatchdogInterval(int ms) { m_watchdogMs = ms; }
    void SetPauses(int pacingMs, int nextDispatchMs)
    {
        m_pacingMs = pacingMs;
        m_nextDispatchMs = nextDispatchMs;
    }
    // The matching time one result page may take in all (a downloaded pattern can be quadratic over a
    // page while each match stays within the engine's limits); past it the page's rest is skipped.
    static constexpr int kPageMatchBudgetMs = 2000;
    void SetPageMatchBudget(int ms) { m_pageMatchBudgetMs = ms; }

    // The URL a result pattern's match names: group 1, or group 2 without a closing "</url", percent-
    // decoded, with "http://" put in front when it has no scheme within its first ten characters.
    static QString FoundURL(const QString &group1, const QString &group2);

private:
    SEBacklinks *makeBacklinkSocket();
    SEDetails *makeDetailsSocket();
    void pageFailed(SEBacklinks *socket);
    void finishedQueries(SEDetails *socket, int seconds);
    void status(SEDetails *socket, const QString &message);
    void pageDetails(SEDetails *socket, const platform::Dictionary &details);
    void column(SEDetails *socket, const QString &name, const QVariant &value);
    void endOfRun();
    void stopSockets();

    GatherLinksView &m_view;
    std::shared_ptr<DBAnalyze> cDB;
    messenger *myM = nullptr;
    std::optional<platform::Date> m_cacheDate;
    QList<QKeywords> m_queries;
    std::vector<SEBacklinks *> m_backLinks;
    std::vector<SEDetails *> m_sockets;
    QList<URLListItem> m_urls;
    int m_maxResults = 0;
    bool m_isClosing = false;
    bool m_started = false;
    bool m_detailsStarted = false;
    bool m_ended = false;
    int m_watchdogMs = 0;
    int m_pacingMs = kPacingMs;
    int m_nextDispatchMs = kNextDispatchMs;
    int m_pageMatchBudgetMs = kPageMatchBudgetMs;
    QTimer m_pacing;
    QTimer m_dispatch;
};

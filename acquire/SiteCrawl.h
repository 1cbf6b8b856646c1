#pragma once

#include "CrawlPaths.h"
#include "CrawlRow.h"
#include "DownloadFolder.h"
#include "RobotsDecider.h"

#include <analysis/HTTPRobots.h>
#include <analysis/LinkList.h>
#include <foundation/PreferenceKeys.h>
#include <platform/FolderItem.h>
#include <prefs/FileFilter.h>

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CrawlView;
class CrawlPageWork;
struct CrawlPageJob;
struct CrawlPageResult;
class cDownloadWebsite;
class TimeOutSecureSocket;
struct SiteProfileSettings;
namespace platform {
class InternetHeaders;
}

// The bounds and pace of a crawl (settings, see PreferenceKeys).
struct CrawlSettings
{
    int dispatchIntervalMs = 1000;    // one new request per tick; 0: a free downloader takes the next row at once
    qint64 maxFileBytes = qint64(64) << 20;
    int maxAddresses = 100000;
    int maxURLLength = 4096;
    int connectTimeoutMs = 5000;
    int stallMs = 20000;              // a request silent this long is given up
    // A request slower than minimumRate bytes/s for minimumRateSeconds on end is given up too, as is one
    // still under way after requestDeadlineMs: a server that drips a byte now and then is never silent.
    // A large page over a slow line stays well above the rate; the deadline (ten minutes) ends one that
    // trickles just above it.
    int minimumRate = PreferenceKeys::kCrawlMinimumRateDefault;
    int minimumRateSeconds = PreferenceKeys::kCrawlMinimumRateSecondsDefault;
    int requestDeadlineMs = PreferenceKeys::kCrawlRequestDeadlineDefault; // 0: none
    int downloaders = 6;
    // The most that fetched pages waiting for the helpers (their bodies, then their links) may hold; no new
    // request starts while they hold more (the pages already on their way still come).
    qint64 maxBytesAhead = qint64(256) << 20;
    // What the rows settled without a request may hold the main thread in one turn of its event loop: a
    // row is taken only while the turn's time stays within it (the first of a turn always is); the rest
    // waits for the loop's next turn. robots.txt decisions are made on a thread of their own.
    int settleSliceMs = 50;

    static CrawlSettings FromPreferences();
};

// The crawl of one web site into its site folder, without widgets: the rows, their queue, six reused
// downloaders, robots.txt, link discovery and the site profile's rules. It reports to a CrawlView. The
// start host or its subdomains ("www." aside) is the site: nothing else is listed or fetched. A page is
// written only from a complete 2xx answer, held in memory until then, through a copy renamed to the page's
// name when whole, so nothing is deleted first, a failed write leaves the old page and a kill no cut one. Main
// thread only; a fetched page is read, written and its links resolved by helper threads
// (CrawlPageWork) while the downloaders go on, and its row settles when that work is back.
class SiteCrawl final : public QObject
{
    Q_OBJECT

public:
    explicit SiteCrawl(CrawlView &view, QObject *parent = nullptr);
    ~SiteCrawl() override;
    Q_DISABLE_COPY_MOVE(SiteCrawl)

    void setSettings(const CrawlSettings &settings) { m_settings = settings; }
    const CrawlSettings &settings() const { return m_settings; }
    // The address field's text: the site is its host.
    void setStartAddress(const QString &address) { m_startAddress = address; }
    QString startAddress() const { return m_startAddress; }
    // Trusted certificates in place of the system's (tests, pinned servers).
    void setCertificateAuthorityFile(const QString &path) { m_caFile = path; }

    // The profile's rules; an empty profile clears filters and variables and keeps the file name and relinking.
    void applyProfile(const SiteProfileSettings &profile);
    void clearProfileRules();
    QString defaultFileName() const { return m_defaultFileName; }
    bool relinkFiles() const { return m_relinkFiles; }
    bool FollowAllLinks = true; // false: only the listed rows and the files their pages load
    bool ReadRobots = true;     // read /robots.txt first (and keep it in the site folder); unreachable, it allows nothing

    // <Website_dir_location>/Orvanta Websites/<domain of the start address>, made when missing; when that
    // folder holds files (an earlier crawl, a project's site folder) the first free "<domain> 2", "<domain> 3",
    // ... (DownloadFolder::Take), held by this crawl while it lives. Nil when none can be made. Sets domain()
    // and siteFolder().
    platform::FolderItem getSiteFolderLoc();
    QString domain() const { return m_domain; }
    platform::FolderItem siteFolder() const { return m_siteFolder; }
    // The site folder getSiteFolderLoc took has a number after the domain's name ("127.0.0.1;8080 2").
    bool siteFolderNumbered() const { return m_siteClaim.numbered(); }
    // Why the last getSiteFolderLoc found no folder (a take's failure), or empty.
    QString siteFolderError() const { return m_siteFolderError; }

    // Lists an address with its file, as a host that fills the list itself does; false when known.
    bool addRow(const QString &url, const QString &referrer, const platform::FolderItem &file);
    // Lists the start page (the site folder's defaultFileName); false without a site folder.
    bool listStartPage(const QString &url);

    void StartDownloadingListedWebsites();
    void pause();
    void resume();
    bool isPaused() const { return m_paused; }
    bool isRunning() const { return m_running; }
    // Ends every request and raises crawlFinished once.
    void stop();
    // Ends every request without an event (the pane closes).
    void close();

    // One dispatch step (the timer's tick).
    void GetNextFile();
    bool SocketRunning() const;
    // Normalises a found link and lists it when it is on the site and new.
    void AddPageToList(const QString &link, const QString &referrer, const QString &contentType);
    // Reads a saved page for links (and relinks it); false when it could not be read or written back.
    bool AnalyzeFile(const platform::FolderItem &file, const QString &contentType, const QString &url);
    // What a page of that type links to; relinks the page's bytes in place when the profile says so.
    struct FoundLinks
    {
        QString type;      // the content type without its parameters
        QString referrer;  // the page's base address, or its own
        // As written: the files it loads, then its links (taken in that order). Compact: a page dense with
        // links names millions.
        LinkList files;
        LinkList links;
    };
    FoundLinks ReadPage(QByteArray &page, const QString &contentType, const QString &url) const;
    // Where a page goes piece by piece as it is read; false stops the reading.
    using PageSink = std::function<bool(QByteArrayView bytes)>;
    // The same for given flags, touching nothing of a crawl (the helper threads run it). With out, the page
    // as it is to be written (relinked when asked) goes to out, whatever its type, and `page` stays as it came.
    static FoundLinks ReadPage(QByteArray &page, const QString &contentType, const QString &url, bool followLinks,
                               bool relink, const PageSink &out = {});
    // A found link as an absolute address without its anchor, as AddPageToList lists it; "" for a link
    // that is never listed (empty, "#", longer than maxURLLength). Touches nothing of a crawl.
    static QString ResolveLink(const QString &found, const QString &referrer, int maxURLLength);
    bool UrlMatchesFilter(const QString &url) const;
    // Character references of an attribute value decoded ("&amp;" and the numeric forms).
    static QString DecodeReferences(const QString &value);
    // The addresses a style sheet loads: url(...) and @import.
    static QStringList StyleSheetLinks(const QByteArray &sheet);
    // Whether an absolute address is on the start host or one of its subdomains ("www." aside).
    bool isOnSite(const QString &url) const;
    static QString HostOf(QStringView url);
    // The same against the site's host as HostOf gives it for the start address.
    static bool IsOnSite(const QString &url, const QString &siteHost);
    // The work a helper does on a fetched page: its links read (the page relinked), the page written (the
    // job's content is then let go), its links resolved and checked for the site, each once. Touches
    // nothing of a crawl.
    static CrawlPageResult workPage(CrawlPageJob &job, int helper);

    int rowCount() const { return int(m_rows.size()); }
    const CrawlRow &row(int index) const { return m_rows.at(size_t(index)); }
    // The counted work (HTTPRobots::DecisionCost::work) of this crawl's robots.txt decisions so far.
    qint64 robotsDecisionWork() const { return m_robotsWork; }
    // Tests: called on the thread that makes robots.txt decisions, before each (set before the crawl starts).
    void setRobotsDecisionProbe(std::function<void()> probe) { m_decisionProbe = std::move(probe); }
    // What the pages with the helpers and their waiting results hold, now and at most since the start.
    qint64 bytesHeld() const;
    qint64 peakBytesHeld() const { return m_peakBytesHeld; }
    int done() const { return m_done; }
    int known() const { return m_known; }
    const std::vector<std::unique_ptr<cDownloadWebsite>> &downloaders() const { return m_pool; }

private:
    bool addRow(const QString &url, const QString &key, const QString &referrer, const platform::FolderItem &file,
                int redirects = 0);
    void makePool();
    void startRobots();
    void fetchRobots(const QString &url, int redirects);
    void releaseRobotsSocket();
    void robotsReply(const QString &url, int redirects, int status, const platform::InternetHeaders &headers,
                     const QByteArray &content, bool whole);
    void robotsAnswered(int status, const QByteArray &content, bool whole = true);
    bool dispatchTo(cDownloadWebsite &downloader);
    QString requestOf(const CrawlRow &row) const;
    // Whether the row is fetched only if robots.txt allows it: on the site, with a file, the rules known.
    bool needsDecision(const CrawlRow &row, const QString &request) const;
    // Hands the next waiting rows' decisions to the deciding thread, up to kDecisionsAhead; takes those back.
    void askDecisions();
    void ask(int row, const QString &request);
    void takeDecisions();
    void dropDecisions();
    void beginSlice();
    void endSlice();
    bool sliceSpent() const;
    void scheduleDispatch();
    void DoneDownloading();
    void settle(int row, int state, int code = 0);
    void finishedDownload(cDownloadWebsite &d, const QString &url, int status, const platform::InternetHeaders &headers,
                          const QByteArray &content);
    void failedDownload(cDownloadWebsite &d, int code);
    void takeWorkedPages();
    void applyWorkedPage(CrawlPageResult &result);
    void listFound(const FoundLinks &found);
    void listResolved(const QString &url, const QString &key, const QString &referrer, const QString &contentType,
                      int redirects = 0);
    void endRequests();
    static QString keyOf(const QString &url);
    const QString &siteHost() const;

    CrawlView &m_view;
    CrawlSettings m_settings;
    QString m_startAddress;
    mutable QString m_siteHostFor; // the start address m_siteHost was taken from
    mutable QString m_siteHost;
    QString m_caFile;
    QString m_domain;
    platform::FolderItem m_siteFolder;
    DownloadFolder::Claim m_siteClaim; // the folder getSiteFolderLoc took, held from other downloads
    QString m_siteFolderError;
    QStringList m_varsToStrip;
    std::vector<FileFilterPtr> m_filters;
    QString m_defaultFileName = QStringLiteral("index.html");
    bool m_relinkFiles = true;

    std::vector<CrawlRow> m_rows;
    QHash<QString, int> m_index;        // key of every address met: its row, or -1 when left out
    QHash<QString, int> m_fileRows;     // local path: the first row saved there
    std::deque<int> m_waiting;          // rows in state Waiting, in listing order
    std::vector<std::unique_ptr<cDownloadWebsite>> m_pool;
    std::unique_ptr<CrawlPageWork> m_work; // made at the first page, kept for later starts
    bool m_workPosted = false;
    int m_pagesAhead = 0;                // pages handed to the helpers whose result is not taken yet
    qint64 m_bodyBytesAhead = 0;         // their bodies
    qint64 m_peakBytesHeld = 0;
    std::shared_ptr<const CrawlPaths::OpenFolder> m_siteRoot; // the site folder, open while the crawl runs
    bool m_leftoversRemoved = false;
    QSet<QString> m_sweptFolders; // folders of listed files outside the site folder, swept once
    std::unique_ptr<TimeOutSecureSocket> m_robotsSocket;
    std::shared_ptr<const HTTPRobots> m_robots;   // the rules read, shared with the deciding thread
    bool m_robotsPending = false;
    bool m_robotsUnreachable = false;  // robots.txt answered a server error or not at all: nothing is fetched
    QByteArray m_robotsBody;           // what came of robots.txt so far, up to its limit
    QTimer m_dispatch;
    bool m_dispatchPosted = false;
    // One turn of the event loop settles rows without a request (excluded, off the site, a second address
    // of a file) for a bounded time and number, whichever call of dispatch runs in it (a tick, a finished
    // download, a page's links, the slice's own resumption): the slice lasts until the loop has turned,
    // which a call posted at its start tells, and a spent one holds dispatch until then.
    QElapsedTimer m_slice;             // running while a slice lasts
    qint64 m_robotsWork = 0;           // the counted work of every robots.txt decision of the crawl
    int m_sliceSettled = 0;
    int m_sliceRows = 0;               // rows taken from the queue in this slice
    bool m_sliceHeld = false;          // rows wait for the next slice
    QTimer m_resume;                   // a timer, not a post: it fires once the loop has seen to its timers too
    bool m_running = false;
    bool m_paused = false;
    bool m_poolClosed = false;
    int m_done = 0;
    int m_known = 0;
    // robots.txt decisions: the leading rows of m_waiting looked at for one, and the rows asked (a
    // decision of row -1 while it is out); a stop begins a new round and drops the rest.
    qsizetype m_decisionsAsked = 0;
    QHash<int, RobotsDecider::Decision> m_decisions;
    quint64 m_decisionRound = 0;
    bool m_awaitingDecision = false;   // dispatch waits for the first waiting row's decision
    std::function<void()> m_decisionProbe;
    std::unique_ptr<RobotsDecider> m_decider;   // last: joined first, before what its posts reach
};

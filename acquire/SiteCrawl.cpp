#include "SiteCrawl.h"

#include "CrawlPageWork.h"
#include "CrawlPaths.h"
#include "CrawlView.h"
#include "DownloadFolder.h"
#include "cDownloadWebsite.h"

#include <analysis/mAnalyze.h>
#include <foundation/FileCommands.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/mURLs.h>
#include <foundation/myResources.h>
#include <platform/SafeFile.h>
#include <platform/TextEncoding.h>
#include <platform/UnhandledException.h>
#include <prefs/SiteProfile.h>

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QTimeZone>

#include <algorithm>
#include <limits>
#include <thread>

namespace {

constexpr char kSiteFolderParent[] = "Orvanta Websites";

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool writeWhole(const platform::FolderItem &file, const QByteArray &bytes)
{
    return platform::SafeFile::writeAll(file.NativePath(), bytes);
}

// The most of a robots.txt that is read; the rest of a larger file is left out, as crawlers do (RFC 9309
// asks for at least 500 KiB).
constexpr qsizetype kRobotsLimit = qsizetype(1) << 20;
// Redirects followed for robots.txt, to any host; a longer chain counts as no file (everything allowed).
constexpr int kRobotsRedirects = 5;

// Helpers for the page work beside the main thread, which keeps the sockets: three keep up with six
// downloaders on loopback (a page's work costs about twice the main thread's share).
int pageHelperCount()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 4u)) - 1;
}

// Threads for robots.txt decisions: at least one, whatever the machine (a decision never runs on the main thread).
int deciderCount()
{
    return int(std::clamp(std::thread::hardware_concurrency(), 2u, 4u)) - 1;
}

// The pages handed to the helpers and not yet taken back, at most: bounds the bodies held in memory
// when the disk is slower than the network.
constexpr int kMaxPagesAhead = 24;
// A turn of the event loop settles at most this many rows without a request (and for at most
// CrawlSettings::settleSliceMs), so that the window keeps answering while many found addresses are
// excluded by robots.txt.
constexpr int kSettledPerSlice = 64;
// Rows whose robots.txt decision is asked ahead of dispatch, in queue order: enough that the decisions
// keep ahead of six downloaders, few enough that a stop wastes little.
constexpr int kDecisionsAhead = 64;

// An HTTP date (RFC 9110: the IMF-fixdate, and the obsolete RFC 850 and asctime forms) as seconds since
// the epoch; -1 when there is none or it cannot be read.
qint64 httpDate(const QString &text)
{
    const QString value = text.simplified();
    if (value.isEmpty())
        return -1;
    static const QLatin1String forms[] = {QLatin1String("ddd, dd MMM yyyy HH:mm:ss 'GMT'"),
                                          QLatin1String("dddd, dd-MMM-yy HH:mm:ss 'GMT'"),
                                          QLatin1String("ddd MMM d HH:mm:ss yyyy")};
    const QLocale c = QLocale::c();
    QDateTime when;
    for (const QLatin1String &form : forms) {
        when = c.toDateTime(value, form);
        if (when.isValid())
            break;
    }
    if (!when.isValid())
        return -1;
    when.setTimeZone(QTimeZone::utc());
    if (when.date().year() < 1970)
        when = when.addYears(100); // a two-digit year
    const qint64 seconds = when.toSecsSinceEpoch();
    return seconds >= 0 ? seconds : -1;
}

} // namespace

CrawlSettings CrawlSettings::FromPreferences()
{
    CrawlSettings s;
    s.dispatchIntervalMs = qMax(0, Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlDispatchInterval),
                                                              PreferenceKeys::kCrawlDispatchIntervalDefault));
    s.maxFileBytes = qMax(1, Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlMaxFileBytes),
                                                       PreferenceKeys::kCrawlMaxFileBytesDefault));
    s.maxAddresses = qMax(1, Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlMaxAddresses),
                                                       PreferenceKeys::kCrawlMaxAddressesDefault));
    s.maxURLLength = qBound(16, Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlMaxURLLength),
                                                          PreferenceKeys::kCrawlMaxURLLengthDefault),
                            PreferenceKeys::kCrawlMaxURLLengthMost);
    s.minimumRate = qMax(0, Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlMinimumRate),
                                                      PreferenceKeys::kCrawlMinimumRateDefault));
    s.minimumRateSeconds = qMax(0, Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlMinimumRateSeconds),
                                                             PreferenceKeys::kCrawlMinimumRateSecondsDefault));
    s.requestDeadlineMs = qMax(0, Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kCrawlRequestDeadline),
                                                            PreferenceKeys::kCrawlRequestDeadlineDefault));
    return s;
}

SiteCrawl::SiteCrawl(CrawlView &view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    connect(&m_dispatch, &QTimer::timeout, this, &SiteCrawl::GetNextFile);
    m_resume.setSingleShot(true);
    m_resume.setInterval(0);
    connect(&m_resume, &QTimer::timeout, this, &SiteCrawl::GetNextFile);
}

SiteCrawl::~SiteCrawl()
{
    close();
}

void SiteCrawl::applyProfile(const SiteProfileSettings &profile)
{
    clearProfileRules();
    m_filters = profile.filters;
    m_varsToStrip = profile.variables;
    m_defaultFileName = profile.effectiveDefaultFileName();
    m_relinkFiles = profile.relinkFiles;
}

void SiteCrawl::clearProfileRules()
{
    m_filters.clear();
    m_varsToStrip.clear();
}

platform::FolderItem SiteCrawl::getSiteFolderLoc()
{
    m_siteFolderError.clear();
    const platform::FolderItem base = Preferences::FolderItemValue(QString::fromLatin1(PreferenceKeys::kWebsiteDirLocation),
                                                                   myResources::GetDefaultDownloadedWebsiteFolder());
    if (base.isNull() || !base.Exists())
        return {};
    platform::FolderItem parent = base.Child(QString::fromLatin1(kSiteFolderParent));
    if (parent.isNull() || !parent.CreateAsFolder())
        return {};
    const QString domain = mURLs::GetDomainName(m_startAddress);
    const QString name = CrawlPaths::SiteFolderName(domain);
    // A host crawled before has its folder, perhaps a project's with edits: this crawl takes a new one.
    DownloadFolder::Claim claim = name.isEmpty()
                                      ? DownloadFolder::Claim()
                                      : DownloadFolder::Take(parent, name, DownloadFolder::Writer::Crawl, &m_siteFolderError);
    if (claim.isNull() || !claim.folder().IsFolder())
        return {};
    m_siteClaim = std::move(claim);
    m_domain = domain;
    m_siteFolder = m_siteClaim.folder();
    return m_siteFolder;
}

QString SiteCrawl::keyOf(const QString &url)
{
    // Scheme and host ignore letter case; the path and query are the server's and keep it.
    const int scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0)
        return url;
    // The host ends at its path, or at the query or fragment of an address without one.
    int end = scheme + 3;
    while (end < url.size() && url.at(end) != u'/' && url.at(end) != u'?' && url.at(end) != u'#')
        ++end;
    // Mostly written in lower-case ASCII already: then the key is the address itself, sharing its text.
    const QStringView head = QStringView(url).left(end);
    if (std::all_of(head.begin(), head.end(), [](QChar c) { return c.unicode() < 0x80 && !(c >= u'A' && c <= u'Z'); }))
        return url;
    return url.left(end).toLower() + url.mid(end);
}

QString SiteCrawl::HostOf(QStringView url)
{
    // The host of an absolute web address as cCheckURLSocket::isSameDomain compares it: after "://", before
    // the path, query, fragment or port, without user information, lower case, "www." aside. Taken apart
    // by hand because it runs for every link of every page.
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme <= 0)
        return {};
    const QStringView prefix = url.left(scheme);
    if (prefix.compare(QLatin1String("http"), Qt::CaseInsensitive) != 0
        && prefix.compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return {};
    QStringView rest = url.mid(scheme + 3);
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end) != u'/' && rest.at(end) != u'?' && rest.at(end) != u'#')
        ++end;
    QStringView authority = rest.left(end);
    // Readers differ on a backslash in the authority ("a.example\\@b.example"): such an address is no one's.
    if (authority.contains(u'\\') || authority.contains(u'%'))
        return {};
    if (const qsizetype at = authority.lastIndexOf(u'@'); at >= 0)
        authority = authority.mid(at + 1);
    if (authority.startsWith(u'[')) {
        const qsizetype close = authority.indexOf(u']');
        authority = close < 0 ? QStringView() : authority.left(close + 1);
    } else if (const qsizetype colon = authority.indexOf(u':'); colon >= 0) {
        authority = authority.left(colon);
    }
    while (authority.endsWith(u'.'))
        authority.chop(1);
    QString host = authority.toString().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

const QString &SiteCrawl::siteHost() const
{
    if (m_siteHostFor != m_startAddress) {
        m_siteHostFor = m_startAddress;
        m_siteHost = HostOf(QStringLiteral("http://") + mURLs::GetDomainName(m_startAddress));
    }
    return m_siteHost;
}

bool SiteCrawl::isOnSite(const QString &url) const
{
    return IsOnSite(url, siteHost());
}

bool SiteCrawl::IsOnSite(const QString &url, const QString &siteHost)
{
    const QString host = HostOf(url);
    if (host.isEmpty() || siteHost.isEmpty())
        return false;
    return host == siteHost
        || (host.size() > siteHost.size() && host.endsWith(siteHost) && host.at(host.size() - siteHost.size() - 1) == u'.');
}

bool SiteCrawl::addRow(const QString &url, const QString &referrer, const platform::FolderItem &file)
{
    return addRow(url, keyOf(url), referrer, file);
}

bool SiteCrawl::addRow(const QString &url, const QString &key, const QString &referrer, const platform::FolderItem &file,
                       int redirects)
{
    if (m_index.contains(key))
        return false;
    const int index = int(m_rows.size());
    m_index.insert(key, index);
    CrawlRow row;
    row.url = url;
    row.referrer = referrer;
    row.file = file;
    row.redirects = redirects;
    m_rows.push_back(std::move(row));
    m_waiting.push_back(index);
    askDecisions();
    ++m_known;
    m_view.rowAdded(index);
    m_view.countersChanged(m_done, m_known);
    if (m_running)
        scheduleDispatch();
    return true;
}

bool SiteCrawl::listStartPage(const QString &url)
{
    if (m_siteFolder.isNull() && getSiteFolderLoc().isNull())
        return false;
    const platform::FolderItem file = m_siteFolder.Child(CrawlPaths::SafeComponent(m_defaultFileName));
    return !file.isNull() && addRow(url, url, file);
}

void SiteCrawl::makePool()
{
    if (m_poolClosed) {
        // Closed downloaders stay silent for good: a crawl after Stop gets fresh ones.
        for (auto &d : m_pool)
            d.release()->deleteLater();
        m_pool.clear();
        m_poolClosed = false;
    }
    while (int(m_pool.size()) < m_settings.downloaders) {
        auto d = std::make_unique<cDownloadWebsite>();
        cDownloadWebsite *const raw = d.get();
        raw->SetIdleTimeout(m_settings.stallMs);
        raw->SetMinimumRate(m_settings.minimumRate, m_settings.minimumRateSeconds);
        raw->SetRequestDeadline(m_settings.requestDeadlineMs);
        raw->SetMaximumBodySize(m_settings.maxFileBytes);
        if (!m_caFile.isEmpty())
            raw->SetCertificateAuthorityFile(m_caFile);
        connect(raw, &HTTPSocketZorp::pageReceived, this,
                [this, raw](const QString &url, int status, const platform::InternetHeaders &headers,
                            const QByteArray &content) { finishedDownload(*raw, url, status, headers, content); });
        connect(raw, &HTTPSocketZorp::errorOccurred, this, [this, raw](int code) {
            failedDownload(*raw, raw->lastErrorWasTooLarge() ? CrawlRow::kTooLarge : code);
        });
        connect(raw, &TimeOutSecureSocket::timedOut, this, [this, raw] { failedDownload(*raw, CrawlRow::kTimedOut); });
        connect(raw, &HTTPSocketZorp::progressReceived, this, [this, raw](qint64 received, qint64 total, const QByteArray &) {
            const int index = raw->listID;
            if (index < 0 || index >= rowCount() || m_rows[size_t(index)].state != CrawlRow::Fetching)
                return;
            m_rows[size_t(index)].received = received;
            m_rows[size_t(index)].total = qMax<qint64>(0, total);
            m_view.rowChanged(index);
        });
        m_pool.push_back(std::move(d));
    }
}

void SiteCrawl::StartDownloadingListedWebsites()
{
    makePool();
    m_peakBytesHeld = bytesHeld();
    if (!m_siteFolder.isNull()) {
        // Held open for the crawl: every folder and page below it is reached from this descriptor.
        auto root = std::make_shared<const CrawlPaths::OpenFolder>(CrawlPaths::OpenFolder::ofPath(m_siteFolder.NativePath()));
        m_siteRoot = root->isValid() ? std::move(root) : nullptr;
        if (m_siteRoot && !m_leftoversRemoved) {
            // The copies a killed run left behind; this crawl makes its own afresh.
            m_leftoversRemoved = true;
            platform::removeLeftoverCopies(m_siteRoot->fd(), true);
        }
    }
    m_running = true;
    m_paused = false;
    m_robotsUnreachable = m_robotsUnreachable && ReadRobots && FollowAllLinks;
    if (ReadRobots && FollowAllLinks && !m_robotsPending && (!m_robots || m_robots->Rules().empty()))
        startRobots();
    if (m_settings.dispatchIntervalMs > 0)
        m_dispatch.start(m_settings.dispatchIntervalMs);
    else
        scheduleDispatch();
}

void SiteCrawl::startRobots()
{
    const QString root = mURLs::GoToRoot(m_startAddress);
    if (root.isEmpty())
        return;
    m_robotsUnreachable = false;
    fetchRobots(mURLs::AddToURL(root, QStringLiteral("robots.txt")), 0);
}

void SiteCrawl::releaseRobotsSocket()
{
    if (!m_robotsSocket)
        return;
    // Its signal is on the stack; nothing it says later (an error after the answer) concerns the crawl.
    disconnect(m_robotsSocket.get(), nullptr, this, nullptr);
    m_robotsSocket.release()->deleteLater();
}

void SiteCrawl::fetchRobots(const QString &url, int redirects)
{
    releaseRobotsSocket(); // a redirect's
    m_robotsSocket = std::make_unique<TimeOutSecureSocket>();
    m_robotsSocket->SetIdleTimeout(m_settings.stallMs);
    m_robotsSocket->SetMinimumRate(m_settings.minimumRate, m_settings.minimumRateSeconds);
    m_robotsSocket->SetRequestDeadline(m_settings.requestDeadlineMs);
    // No limit on the body as such: a larger file is read up to kRobotsLimit, then the request ends.
    m_robotsSocket->SetMaximumBodySize(0);
    m_robotsBody.clear();
    if (!m_caFile.isEmpty())
        m_robotsSocket->SetCertificateAuthorityFile(m_caFile);
    connect(m_robotsSocket.get(), &HTTPSocketZorp::pageReceived, this,
            [this, url, redirects](const QString &, int status, const platform::InternetHeaders &headers,
                                   const QByteArray &content) {
                robotsReply(url, redirects, status, headers, content, true);
            });
    connect(m_robotsSocket.get(), &HTTPSocketZorp::progressReceived, this,
            [this, url, redirects](qint64, qint64, const QByteArray &data) {
                if (!m_robotsPending || !m_robotsSocket)
                    return;
                m_robotsBody += QByteArrayView(data).first(qMin(data.size(), kRobotsLimit - m_robotsBody.size()));
                if (m_robotsBody.size() < kRobotsLimit)
                    return;
                const int status = m_robotsSocket->HTTPStatusCode();
                const platform::InternetHeaders headers = m_robotsSocket->ResponseHeaders();
                m_robotsSocket->Disconnect();
                // The rules up to the last whole line; the cut file is not kept as the site's.
                QByteArray read = std::exchange(m_robotsBody, {});
                read.truncate(qMax(read.lastIndexOf('\n'), read.lastIndexOf('\r')) + 1);
                robotsReply(url, redirects, status, headers, read, false);
            });
    connect(m_robotsSocket.get(), &HTTPSocketZorp::errorOccurred, this, [this](int) { robotsAnswered(0, {}); });
    connect(m_robotsSocket.get(), &TimeOutSecureSocket::timedOut, this, [this] { robotsAnswered(0, {}); });
    m_robotsPending = true;
    m_robotsSocket->Get(url, m_settings.connectTimeoutMs);
}

void SiteCrawl::robotsReply(const QString &url, int redirects, int status, const platform::InternetHeaders &headers,
                            const QByteArray &content, bool whole)
{
    const QString location = headers.Value(QStringLiteral("location")).trimmed();
    if (isRedirect(status) && !location.isEmpty() && redirects < kRobotsRedirects) {
        fetchRobots(mURLs::isFullURL(location) ? location : mURLs::ResolveRelativeURL(location, url), redirects + 1);
        return;
    }
    robotsAnswered(status, content, whole);
}

void SiteCrawl::robotsAnswered(int status, const QByteArray &content, bool whole)
{
    m_robotsPending = false;
    m_robotsBody.clear();
    // A server error or no answer leaves the rules unknown: nothing of the site is fetched this crawl.
    // Any other answer without a file (4xx, a redirect not followed) allows everything.
    m_robotsUnreachable = status == 0 || status >= 500;
    if (status >= 200 && status < 300) {
        // Shared, read only, with the thread that decides.
        auto robots = std::make_shared<HTTPRobots>();
        robots->ParseRobots(QString::fromUtf8(content));
        m_robots = std::move(robots);
        // The site's own file belongs to the copy (the project manages it); a fetch never changes a
        // file the crawl did not list, so an existing one is replaced only by a complete answer.
        if (whole && !m_siteFolder.isNull()) {
            const platform::FolderItem file = m_siteFolder.Child(QStringLiteral("robots.txt"));
            if (!file.isNull() && !m_fileRows.contains(file.NativePath())) {
                if (m_siteRoot) {
                    // Within the open site folder: a link swapped in for it cannot take the file elsewhere.
                    // A failure keeps the file that was there.
                    platform::SafeFile(m_siteRoot->fd(), QStringLiteral("robots.txt")).writeWhole(content);
                } else if (m_siteFolder.Contains(file)) {
                    writeWhole(file, content);
                }
            }
        }
    }
    releaseRobotsSocket();
    if (m_running)
        scheduleDispatch();
}

void SiteCrawl::pause()
{
    if (!m_running)
        return;
    m_paused = true;
    m_dispatch.stop();
}

void SiteCrawl::resume()
{
    if (!m_running)
        return;
    m_paused = false;
    if (m_settings.dispatchIntervalMs > 0)
        m_dispatch.start(m_settings.dispatchIntervalMs);
    else
        scheduleDispatch();
}

void SiteCrawl::scheduleDispatch()
{
    if (m_settings.dispatchIntervalMs > 0 || m_dispatchPosted || !m_running || m_paused)
        return;
    m_dispatchPosted = true;
    QMetaObject::invokeMethod(this, [this] {
        m_dispatchPosted = false;
        GetNextFile();
    }, Qt::QueuedConnection);
}

bool SiteCrawl::SocketRunning() const
{
    for (const auto &d : m_pool) {
        if (d->isDownloading())
            return true;
    }
    return false;
}

void SiteCrawl::beginSlice()
{
    if (m_slice.isValid())
        return;
    m_slice.start();
    // Posted now, it runs once the loop has turned: every call of dispatch before then shares this slice.
    QMetaObject::invokeMethod(this, &SiteCrawl::endSlice, Qt::QueuedConnection);
}

void SiteCrawl::endSlice()
{
    m_slice.invalidate();
    m_sliceSettled = 0;
    m_sliceRows = 0;
    if (std::exchange(m_sliceHeld, false))
        m_resume.start();
}

bool SiteCrawl::sliceSpent() const
{
    if (m_sliceSettled >= kSettledPerSlice)
        return true;
    // The first row of a slice always goes.
    return m_sliceRows > 0 && m_slice.nsecsElapsed() > qint64(m_settings.settleSliceMs) * 1000000;
}

void SiteCrawl::GetNextFile()
{
    if (!m_running || m_paused || m_robotsPending || m_sliceHeld)
        return;
    askDecisions();
    beginSlice();
    for (const auto &d : m_pool) {
        if (d->isDownloading())
            continue;
        if (m_waiting.empty()) {
            // A page still with the helpers may list more rows.
            if (!SocketRunning() && m_pagesAhead == 0)
                DoneDownloading();
            return;
        }
        if (m_pagesAhead >= kMaxPagesAhead || (m_pagesAhead > 0 && bytesHeld() >= m_settings.maxBytesAhead))
            return; // taking the helpers' results dispatches again
        if (dispatchTo(*d) && m_settings.dispatchIntervalMs > 0)
            return; // one new request per tick
        if (sliceSpent() && !m_waiting.empty()) {
            // The rest in the loop's next turn, at once whatever the pace: the rows it settles are no requests.
            m_sliceHeld = true;
            return;
        }
    }
}

QString SiteCrawl::requestOf(const CrawlRow &row) const
{
    return m_varsToStrip.isEmpty() ? row.url : mURLs::StripVariables(row.url, m_varsToStrip);
}

bool SiteCrawl::needsDecision(const CrawlRow &row, const QString &request) const
{
    return m_robots && !m_robotsUnreachable && !row.file.isNull() && isOnSite(request);
}

void SiteCrawl::askDecisions()
{
    if (!m_running || m_robotsPending || !m_robots || m_robotsUnreachable)
        return;
    while (m_decisionsAsked < qsizetype(m_waiting.size()) && m_decisions.size() < kDecisionsAhead) {
        const int index = m_waiting[size_t(m_decisionsAsked++)];
        const CrawlRow &row = m_rows[size_t(index)];
        const QString request = requestOf(row);
        if (needsDecision(row, request))
            ask(index, request);
    }
}

void SiteCrawl::ask(int index, const QString &request)
{
    if (!m_decider) {
        m_decider = std::make_unique<RobotsDecider>(deciderCount(), [this] {
            // From the deciding thread: only a post to this thread. The decider is joined before the crawl goes.
            QMetaObject::invokeMethod(this, [this] { takeDecisions(); }, Qt::QueuedConnection);
        });
        m_decider->setProbe(m_decisionProbe);
    }
    m_decisions.insert(index, RobotsDecider::Decision{});   // row -1: out
    m_decider->add({index, m_decisionRound, m_robots, mURLs::GetURLPath(request, false)});
}

void SiteCrawl::takeDecisions()
{
    if (!m_decider)
        return;
    for (const RobotsDecider::Decision &decision : m_decider->take()) {
        if (decision.round == m_decisionRound && m_decisions.contains(decision.row))
            m_decisions.insert(decision.row, decision);
    }
    askDecisions();
    if (std::exchange(m_awaitingDecision, false))
        GetNextFile();
}

void SiteCrawl::dropDecisions()
{
    ++m_decisionRound;
    if (m_decider)
        m_decider->clear();
    m_decisions.clear();
    m_decisionsAsked = 0;
    m_awaitingDecision = false;
}

bool SiteCrawl::dispatchTo(cDownloadWebsite &d)
{
    // A row settled here counts toward the turn's slice.
    const auto settleHere = [this](int index, int state, int code = 0) {
        settle(index, state, code);
        ++m_sliceSettled;
    };
    while (!m_waiting.empty() && !sliceSpent()) {
        const int index = m_waiting.front();
        CrawlRow &row = m_rows[size_t(index)];
        const QString request = requestOf(row);
        // The row's robots.txt decision is made on the deciding thread; the queue waits for it, in order.
        RobotsDecider::Decision decision;
        if (const auto asked = m_decisions.constFind(index); asked != m_decisions.constEnd()) {
            if (asked->row < 0) {
                m_awaitingDecision = true;
                return false;
            }
            decision = *asked;
            m_decisions.erase(asked);
        } else if (needsDecision(row, request)) {
            ask(index, request);
            m_awaitingDecision = true;
            return false;
        }
        m_waiting.pop_front();
        m_decisionsAsked = std::max<qsizetype>(0, m_decisionsAsked - 1);
        ++m_sliceRows;
        row.state = CrawlRow::Fetching;
        row.received = row.total = 0;
        m_view.rowChanged(index);
        // Two addresses for one file (a folder and its default file): the first one fetched saves it.
        const QString path = row.file.isNull() ? QString() : row.file.NativePath();
        if (const auto it = m_fileRows.constFind(path); it != m_fileRows.constEnd() && it.value() != index) {
            settleHere(index, CrawlRow::Done);
            continue;
        }
        if (!isOnSite(request) || row.file.isNull()) {
            settleHere(index, CrawlRow::Failed, CrawlRow::kOffSite);
            continue;
        }
        if (m_robotsUnreachable) {
            settleHere(index, CrawlRow::Failed, CrawlRow::kRobotsUnreachable);
            continue;
        }
        m_robotsWork += decision.work;
        if (decision.failure) {
            // Not fetched unjudged; the crash report tells what the decision threw.
            settleHere(index, CrawlRow::Failed, CrawlRow::kNotSaved);
            platform::reportUnhandledException(std::exchange(decision.failure, nullptr));
            continue;
        }
        if (decision.excluded) {
            settleHere(index, CrawlRow::Failed, CrawlRow::kExcludedByRobots);
            continue;
        }
        m_fileRows.insert(path, index);
        d.GetPage(request, row.file, m_settings.connectTimeoutMs, index);
        return true;
    }
    return false;
}

void SiteCrawl::settle(int index, int state, int code)
{
    CrawlRow &row = m_rows[size_t(index)];
    const bool settled = row.state == CrawlRow::Done || row.state == CrawlRow::Failed;
    row.state = state;
    row.code = code;
    m_view.rowChanged(index);
    // Every row that settles is done, whatever its outcome: a crawl of many dead links ends at N of N.
    if (!settled) {
        ++m_done;
        m_view.countersChanged(m_done, m_known);
    }
}

void SiteCrawl::finishedDownload(cDownloadWebsite &d, const QString &url, int status,
                                 const platform::InternetHeaders &headers, const QByteArray &content)
{
    const int index = d.listID;
    if (index < 0 || index >= rowCount())
        return;
    CrawlRow &row = m_rows[size_t(index)];
    if (status >= 200 && status < 300) {
        // Read (and relinked) before it is written, so that a page is written once; by a helper, while
        // this downloader fetches the next row. The row stays Fetching until the work is back.
        CrawlPageJob job;
        job.row = index;
        job.url = url;
        job.contentType = headers.Value(QStringLiteral("content-type"));
        job.content = content;
        const QString file = row.file.NativePath();
        const QString site = m_siteFolder.isNull() ? QString() : m_siteFolder.NativePath() + u'/';
        if (m_siteRoot && !site.isEmpty() && file.startsWith(site)) {
            job.root = m_siteRoot;
            job.relativePath = file.mid(site.size());
        } else {
            // A row its host listed with a file of its own: written within that file's folder.
            const qsizetype slash = file.lastIndexOf(u'/');
            const QString folder = slash <= 0 ? QStringLiteral("/") : file.left(slash);
            job.root = std::make_shared<const CrawlPaths::OpenFolder>(CrawlPaths::OpenFolder::ofPath(folder));
            job.relativePath = file.mid(slash + 1);
            // A killed run's copy there would fail this page at every later run (its copy is made exclusively).
            if (job.root->isValid() && !m_sweptFolders.contains(folder)) {
                m_sweptFolders.insert(folder);
                platform::removeLeftoverCopies(job.root->fd());
            }
        }
        job.modified = httpDate(headers.Value(QStringLiteral("last-modified")));
        job.followLinks = FollowAllLinks;
        job.relink = m_relinkFiles;
        job.maxURLLength = m_settings.maxURLLength;
        job.maxLinks = m_settings.maxAddresses;
        job.siteHost = siteHost();
        if (!m_work) {
            m_work = std::make_unique<CrawlPageWork>(pageHelperCount(), &SiteCrawl::workPage, [this] {
                // From a helper thread: only a post to this thread. The crawl joins its helpers before it goes.
                QMetaObject::invokeMethod(this, [this] { takeWorkedPages(); }, Qt::QueuedConnection);
            });
        }
        if (m_work->helpers() == 0) {
            CrawlPageResult result;
            try {
                result = workPage(job, 0);
            } catch (...) {
                result.failure = std::current_exception();
            }
            result.row = index;
            applyWorkedPage(result);
        } else {
            ++m_pagesAhead;
            job.bodyBytes = job.content.size();
            m_bodyBytesAhead += job.bodyBytes;
            m_work->add(std::move(job));
            m_peakBytesHeld = qMax(m_peakBytesHeld, bytesHeld());
        }
    } else if (isRedirect(status)) {
        // A target met before (a loop) is known already; a chain that goes on ends after its last allowed hop,
        // so that it cannot use up the addresses of the crawl.
        if (row.redirects >= CrawlRow::kMaxRedirects) {
            settle(index, CrawlRow::Failed, CrawlRow::kTooManyRedirects);
        } else {
            settle(index, CrawlRow::Done);
            const int redirects = row.redirects + 1;
            const QString location = headers.Value(QStringLiteral("location")).trimmed();
            const QString target = location.isEmpty() ? QString()
                : ResolveLink(mURLs::isFullURL(location) ? location : mURLs::ResolveRelativeURL(location, url), QString(),
                              m_settings.maxURLLength);
            if (!target.isEmpty() && isOnSite(target) && target.size() <= m_settings.maxURLLength)
                listResolved(target, keyOf(target), target, QString(), redirects);
        }
    } else {
        // An error page never becomes a page of the site, and never replaces one.
        settle(index, CrawlRow::Failed, status);
    }
    scheduleDispatch();
}

void SiteCrawl::failedDownload(cDownloadWebsite &d, int code)
{
    const int index = d.listID;
    if (index >= 0 && index < rowCount() && m_rows[size_t(index)].state == CrawlRow::Fetching)
        settle(index, CrawlRow::Failed, code);
    scheduleDispatch();
}

void SiteCrawl::endRequests()
{
    m_dispatch.stop();
    for (auto &d : m_pool)
        d->CloseZorp();
    if (!m_pool.empty())
        m_poolClosed = true;
    if (m_robotsSocket) {
        m_robotsSocket->CloseZorp();
        m_robotsSocket.reset();
    }
    m_robotsPending = false;
    dropDecisions();
}

void SiteCrawl::stop()
{
    if (!m_running)
        return;
    endRequests();
    // The pages already fetched are written and counted, as if no helper had been between.
    if (m_work) {
        m_work->waitIdle();
        takeWorkedPages();
    }
    DoneDownloading();
}

void SiteCrawl::close()
{
    endRequests();
    m_running = false;
    m_paused = false;
    if (m_work) {
        // Pages under way are still written; their rows no longer matter.
        m_work->waitIdle();
        m_work->take();
        m_pagesAhead = 0;
        m_bodyBytesAhead = 0;
    }
    m_siteRoot.reset();
}

CrawlPageResult SiteCrawl::workPage(CrawlPageJob &job, int helper)
{
    CrawlPageResult result;
    const qint64 pageBytes = job.content.size();
    // The page goes to its file as it is read: relinked, it is never held whole beside the page as fetched
    // (a page of pictures comes to twice its size).
    CrawlPaths::PageFile file(*job.root, job.relativePath, helper);
    if (!file.isOpen())
        return result;
    FoundLinks found = ReadPage(job.content, job.contentType, job.url, job.followLinks, job.relink,
                                [&file](QByteArrayView bytes) { return file.write(bytes); });
    job.content = QByteArray(); // written: only its links are worked on from here
    found.files.squeeze();
    found.links.squeeze();
    result.saved = file.commit(job.modified);
    if (!result.saved)
        return result;
    result.type = found.type;
    result.referrer = found.referrer;
    if (const QString root = mURLs::GoToRoot(found.referrer); root.endsWith(u'/') && root.contains(QLatin1String("://")))
        result.origin = root.chopped(1);
    // As AddPageToList lists them, up to the index: off-site and overlong addresses are never listed, and
    // an address met again on the same page is left out (its first listing settled it, whatever the
    // outcome). The repeats are found among the kept links themselves, by number, in a table of numbers
    // sized once for the links that can be kept (at most two thirds full), so that a page dense with links
    // holds no second copy of them; one spelled with another letter case of its host is left to the index.
    // What one page adds is bounded: no more links than the crawl has addresses, and their text within
    // twice the page's size (1 MiB at least), so that with the links as read they stay within about three
    // times the page. A short relative link below a long base address resolves to thousands of characters:
    // a page of them held hundreds of times its size. The links past a bound are left out.
    constexpr qint64 kLeastLinkBytes = qint64(1) << 20;
    const qint64 linkBytes = qMax(kLeastLinkBytes, 2 * pageBytes);
    const int named = found.files.size() + found.links.size();
    const int most = qMin(named, qMax(0, job.maxLinks));
    // Reserved once for what the links can come to (a relative link resolves to at most the page's address
    // and itself): the text never grows by copying, and what is left unused is not touched.
    const qint64 resolvedBytes = found.files.textBytes() + found.links.textBytes()
        + qint64(named) * found.referrer.toUtf8().size();
    result.links.reserve(qMin(linkBytes, resolvedBytes), most);
    size_t tableSize = 16;
    while (tableSize < size_t(most) + size_t(most) / 2)
        tableSize *= 2;
    constexpr quint32 kFree = std::numeric_limits<quint32>::max();
    std::vector<quint32> seen(tableSize, kFree);
    // True when the last kept link is new; it then has its slot.
    const auto isNew = [&](int last) {
        const QByteArrayView link = result.links.utf8At(last);
        for (size_t at = size_t(qHash(link)) & (tableSize - 1);; at = (at + 1) & (tableSize - 1)) {
            if (seen[at] == kFree) {
                seen[at] = quint32(last);
                return true;
            }
            if (result.links.utf8At(int(seen[at])) == link)
                return false;
        }
    };
    for (const LinkList *list : {&found.files, &found.links}) {
        for (int i = 0; i < list->size() && result.linkCount() < most; ++i) {
            const QString url = ResolveLink(list->at(i), found.referrer, job.maxURLLength);
            if (url.isEmpty() || url.size() > job.maxURLLength || !IsOnSite(url, job.siteHost))
                continue;
            // At most three bytes of UTF-8 a character: a link that might not fit ends the page's links.
            if (result.links.textBytes() + 3 * url.size() + qint64(result.linkCount() + 1) * qint64(sizeof(quint32))
                > linkBytes)
                return result;
            if (!result.addLink(url))
                return result;
            if (const int last = result.linkCount() - 1; !isNew(last))
                result.links.truncate(last);
        }
    }
    return result;
}

qint64 SiteCrawl::bytesHeld() const
{
    return m_bodyBytesAhead + (m_work ? m_work->waitingBytes() : 0);
}

void SiteCrawl::takeWorkedPages()
{
    if (!m_work)
        return;
    std::vector<CrawlPageResult> results = m_work->take();
    qint64 waiting = 0;
    for (const CrawlPageResult &result : results)
        waiting += result.heldBytes();
    m_peakBytesHeld = qMax(m_peakBytesHeld, m_bodyBytesAhead + waiting);
    for (CrawlPageResult &result : results) {
        --m_pagesAhead;
        m_bodyBytesAhead -= result.bodyBytes;
        applyWorkedPage(result);
    }
    if (!results.empty())
        scheduleDispatch();
}

void SiteCrawl::applyWorkedPage(CrawlPageResult &result)
{
    const int index = result.row;
    if (index < 0 || index >= rowCount())
        return;
    if (result.failure) {
        settle(index, CrawlRow::Failed, CrawlRow::kNotSaved);
        platform::reportUnhandledException(std::exchange(result.failure, nullptr));
        return;
    }
    if (!result.saved) {
        settle(index, CrawlRow::Failed, CrawlRow::kNotSaved);
        return;
    }
    m_rows[size_t(index)].saved = true;
    settle(index, CrawlRow::Done);
    for (int i = 0; i < result.linkCount(); ++i) {
        if (int(m_rows.size()) >= m_settings.maxAddresses)
            break; // no more rows are listed
        const QString url = result.link(i);
        listResolved(url, keyOf(url), result.referrer, result.type);
    }
}

void SiteCrawl::DoneDownloading()
{
    if (!m_running)
        return; // once per start
    m_dispatch.stop();
    m_running = false;
    m_paused = false;
    m_view.crawlFinished(m_domain, m_siteFolder); // may destroy this crawl: nothing after it
}

bool SiteCrawl::UrlMatchesFilter(const QString &url) const
{
    for (const FileFilterPtr &filter : m_filters) {
        if (filter && filter->DoExcludeURL(url))
            return true;
    }
    return false;
}

QString SiteCrawl::DecodeReferences(const QString &value)
{
    // An attribute's address as the browser reads it: "page.php?a=1&amp;b=2" asks for "?a=1&b=2".
    if (!value.contains(u'&'))
        return value;
    static const std::pair<const char *, char16_t> named[] = {{"amp;", u'&'}, {"quot;", u'"'}, {"apos;", u'\''},
                                                              {"lt;", u'<'}, {"gt;", u'>'}};
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value.at(i) != u'&') {
            out += value.at(i);
            continue;
        }
        bool decoded = false;
        for (const auto &[name, ch] : named) {
            const QLatin1String text(name);
            if (value.mid(i + 1, text.size()).compare(text, Qt::CaseInsensitive) == 0) {
                out += QChar(ch);
                i += text.size();
                decoded = true;
                break;
            }
        }
        if (!decoded && i + 2 < value.size() && value.at(i + 1) == u'#') {
            const bool hex = value.at(i + 2) == u'x' || value.at(i + 2) == u'X';
            const qsizetype from = i + (hex ? 3 : 2);
            const qsizetype end = value.indexOf(u';', from);
            bool ok = false;
            const uint code = end > from && end - from <= 8 ? value.mid(from, end - from).toUInt(&ok, hex ? 16 : 10) : 0;
            if (ok && code > 0 && code <= 0x10FFFF && QChar::isPrint(char32_t(code))) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t *>(&code), 1);
                i = end;
                decoded = true;
            }
        }
        if (!decoded)
            out += u'&';
    }
    return out;
}

QString SiteCrawl::ResolveLink(const QString &found, const QString &referrer, int maxURLLength)
{
    const QString link = DecodeReferences(found.trimmed());
    if (link.isEmpty() || link == QLatin1String("#") || link.size() > maxURLLength)
        return {};
    if (mURLs::isFullURL(link))
        return mURLs::StripAnchors(link);
    const QString relative = mURLs::StripAnchors(link);
    return relative.isEmpty() ? referrer : mURLs::ResolveRelativeURL(relative, referrer);
}

void SiteCrawl::AddPageToList(const QString &found, const QString &referrer, const QString &contentType)
{
    const QString url = ResolveLink(found, referrer, m_settings.maxURLLength);
    // Off-site addresses are never listed: a full link to another host, or a relative one below a base
    // address on another host. (The host ends before any "#", so the anchor changes nothing here.)
    if (url.isEmpty() || !isOnSite(url) || url.size() > m_settings.maxURLLength)
        return;
    listResolved(url, keyOf(url), referrer, contentType);
}

void SiteCrawl::listResolved(const QString &url, const QString &key, const QString &referrer, const QString &contentType,
                             int redirects)
{
    if (m_index.contains(key))
        return;
    if (int(m_rows.size()) >= m_settings.maxAddresses)
        return;
    if (UrlMatchesFilter(url)) {
        m_index.insert(key, -1); // counted once, never listed: known and done at once
        ++m_known;
        ++m_done;
        m_view.countersChanged(m_done, m_known);
        return;
    }
    const bool fromPage = contentType.compare(QLatin1String("text/html"), Qt::CaseInsensitive) == 0;
    const QString localPath = CrawlPaths::LocalPath(url, fromPage, m_defaultFileName);
    const platform::FolderItem file = m_siteRoot ? CrawlPaths::FileFor(*m_siteRoot, m_siteFolder, localPath)
                                                 : CrawlPaths::FileFor(m_siteFolder, localPath);
    if (file.isNull()) {
        m_index.insert(key, -1);
        return;
    }
    addRow(url, key, referrer, file, redirects);
}

QStringList SiteCrawl::StyleSheetLinks(const QByteArray &sheet)
{
    // url(...) in any of its three quotings, and @import "..." without url(). Comments are not skipped:
    // a commented-out address is fetched, which costs a request and harms nothing.
    QStringList links;
    const auto take = [&links](const QByteArray &raw) {
        const QByteArray value = raw.trimmed();
        if (!value.isEmpty() && !value.startsWith("data:"))
            links << QString::fromUtf8(value);
    };
    for (qsizetype at = sheet.indexOf("url("); at >= 0; at = sheet.indexOf("url(", at + 4)) {
        qsizetype from = at + 4;
        while (from < sheet.size() && (sheet.at(from) == ' ' || sheet.at(from) == '\t'))
            ++from;
        if (from >= sheet.size())
            break;
        const char quote = sheet.at(from);
        if (quote == '"' || quote == '\'') {
            const qsizetype end = sheet.indexOf(quote, from + 1);
            if (end < 0)
                break;
            take(sheet.mid(from + 1, end - from - 1));
        } else {
            const qsizetype end = sheet.indexOf(')', from);
            if (end < 0)
                break;
            take(sheet.mid(from, end - from));
        }
    }
    for (qsizetype at = sheet.indexOf("@import"); at >= 0; at = sheet.indexOf("@import", at + 7)) {
        qsizetype from = at + 7;
        while (from < sheet.size() && (sheet.at(from) == ' ' || sheet.at(from) == '\t'))
            ++from;
        if (from >= sheet.size() || (sheet.at(from) != '"' && sheet.at(from) != '\''))
            continue; // the url() form was taken above
        const qsizetype end = sheet.indexOf(sheet.at(from), from + 1);
        if (end > from)
            take(sheet.mid(from + 1, end - from - 1));
    }
    return links;
}

bool SiteCrawl::AnalyzeFile(const platform::FolderItem &file, const QString &contentType, const QString &url)
{
    QFile in(file.NativePath());
    if (!in.open(QIODevice::ReadOnly))
        return false;
    const QByteArray original = in.readAll();
    in.close();
    QByteArray page = original;
    const FoundLinks found = ReadPage(page, contentType, url);
    ++m_done;
    m_view.countersChanged(m_done, m_known);
    if (page != original && !writeWhole(file, page))
        return false;
    listFound(found);
    return true;
}

void SiteCrawl::listFound(const FoundLinks &found)
{
    for (const LinkList *list : {&found.files, &found.links}) {
        for (int i = 0; i < list->size(); ++i)
            AddPageToList(list->at(i), found.referrer, found.type);
    }
}

SiteCrawl::FoundLinks SiteCrawl::ReadPage(QByteArray &page, const QString &contentType, const QString &url) const
{
    return ReadPage(page, contentType, url, FollowAllLinks, m_relinkFiles);
}

SiteCrawl::FoundLinks SiteCrawl::ReadPage(QByteArray &page, const QString &contentType, const QString &url,
                                          bool followLinks, bool relink, const PageSink &out)
{
    FoundLinks found;
    found.referrer = url;
    const int semicolon = contentType.indexOf(u';');
    found.type = (semicolon < 0 ? contentType : contentType.left(semicolon)).trimmed();
    if (found.type.compare(QLatin1String("text/css"), Qt::CaseInsensitive) == 0) {
        // A copy without the pictures and imported sheets its style sheets name would not look like the site.
        for (const QString &link : StyleSheetLinks(page))
            found.files.append(link);
        if (out)
            out(page);
        return found;
    }
    if (found.type.compare(QLatin1String("text/html"), Qt::CaseInsensitive) != 0) {
        if (out)
            out(page);
        return found; // images and scripts are kept, not read
    }
    platform::TextEncoding encoding;
    if (semicolon >= 0) {
        const QString parameter = contentType.mid(semicolon + 1).section(u';', 0, 0).trimmed();
        const int equals = parameter.indexOf(u'=');
        if (equals >= 0) {
            QString name = parameter.mid(equals + 1).trimmed();
            if (name.size() >= 2 && name.startsWith(u'"') && name.endsWith(u'"'))
                name = name.mid(1, name.size() - 2);
            encoding = platform::TextEncoding(name);
        }
    }
    if (!encoding.IsValid()) {
        // As FileCommands::GuessFileEncodingForPage reads a page file, from the bytes at hand.
        int bomLength = 0;
        const QString bom = platform::TextEncoding::DetectBOM(page.left(4), &bomLength);
        const platform::TextEncoding guessed = bom.isEmpty() ? platform::TextEncoding::UTF8() : platform::TextEncoding(bom);
        if (guessed.IsValid())
            encoding = FileCommands::GuessHTMLFileEncoding(guessed.Decode(page.mid(bomLength, 1000)), guessed);
    }
    if (!encoding.IsValid())
        encoding = platform::TextEncoding::UTF8();

    // The page's own bytes are rewritten, in its own encoding: a relinked page keeps its charset.
    QString base;
    mAnalyze::GetAllExternalFilesAndRelinkFiles(page, followLinks, relink, url, base, encoding, found.links, &found.files,
                                                out);
    if (!base.isEmpty())
        found.referrer = base;
    return found;
}

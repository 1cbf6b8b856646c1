/*
 * Runs a gathering in two stages, driven by socket signals and two single-shot timers. StartScan
 * queues a query for each installed engine, and GetBackLinks hands queries to idle sockets. Each
 * answer reaches SEBacklinkSocket_FinishedScan, which stores the URLs, adds them to m_urls and
 * either requeues the query for its next page or drops it. Once no query is left and no socket is
 * busy, SetRandomTimerMode moves on to the details stage, where TMRSendToSocket_Action feeds
 * m_urls to a second pool until endOfRun. Calling QueueURLs and then DoneGettingBackLinks skips
 * the first stage. m_isClosing, once set, is never cleared.
 */
#include "GatherLinksRun.h"

#include <db/DBAnalyze.h>
#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/MGlobals.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/mURLs.h>
#include <foundation/messenger.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>
#include <platform/codec.h>
#include <spy/details/ParserCache.h>
#include <spy/details/SEBacklinks.h>
#include <spy/details/SEDetails.h>

#include <QElapsedTimer>

#include <algorithm>
#include <numeric>

namespace {

// The keys of a page's details that judge it against the analysed site; without a site they say
// nothing and must not overwrite what an earlier run found.
const QStringList &siteKeys()
{
    static const QStringList keys = {QStringLiteral("linksToOriginalSite"), QStringLiteral("linkNoFollow"),
                                     QStringLiteral("anchorToOriginalSite"), QStringLiteral("linkToOriginalSite")};
    return keys;
}

platform::Date secondsFromNow(double seconds)
{
    return platform::Date::fromTotalSeconds(platform::Date::now().TotalSeconds() + seconds);
}

} // namespace

const QStringList &GatherLinksRun::BuiltInEngines()
{
    static const QStringList names = {QStringLiteral("Alexa US"), QStringLiteral("Blekko"),
                                      QStringLiteral("Open Site Explorer"), QStringLiteral("Google US")};
    return names;
}

GatherLinksRun::GatherLinksRun(GatherLinksView &view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    m_pacing.setSingleShot(true);
    m_pacing.setInterval(kPacingMs);
    // The timer does not repeat: answers and failures start it again through SetRandomTimerMode.
    connect(&m_pacing, &QTimer::timeout, this, [this] {
        if (!m_isClosing)
            GetBackLinks();
    });
    m_dispatch.setSingleShot(true);
    m_dispatch.setInterval(1000);
    connect(&m_dispatch, &QTimer::timeout, this, [this] { TMRSendToSocket_Action(); });
}

GatherLinksRun::~GatherLinksRun()
{
    // Set before the sockets are touched, so a step reached while they shut down returns at its
    // own check.
    m_isClosing = true;
    stopSockets();
}

QString GatherLinksRun::FoundURL(const QString &group1, const QString &group2)
{
    QString url = group1;
    if (group2.endsWith(QLatin1String("</url"), Qt::CaseInsensitive))
        url = group2.chopped(5);
    // Decoding comes before the scheme test, because an encoded "http%3A%2F%2F" shows its "://"
    // only afterwards.
    url = platform::DecodeURLComponent(url);
    if (url.isEmpty())
        return {};
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    if (scheme < 0 || scheme >= 10)
        url.prepend(QLatin1String("http://"));
    return url;
}

SEBacklinks *GatherLinksRun::makeBacklinkSocket()
{
    auto *socket = new SEBacklinks(this);
    socket->setObjectName(QStringLiteral("SEBacklinkSocket"));
    // The lambda carries its socket, so the handler knows which pool member to release. Having
    // this object as the context is what lets stopSockets cut the connection by receiver.
    connect(socket, &SEBacklinks::finishedScan, this,
            [this, socket](QKeywords &query) { SEBacklinkSocket_FinishedScan(socket, query); });
    connect(socket, &SEBacklinks::failedScan, this, [this, socket](const QKeywords &) { pageFailed(socket); });
    return socket;
}

// Returns all zeros and leaves m_started false when the run is closing or has no database, so a
// caller can tell from HasStarted whether anything began.
GatherLinksRun::ScanStart GatherLinksRun::StartScan(int maxResults)
{
    ScanStart start;
    if (m_isClosing || !cDB)
        return start;
    m_started = true;
    m_maxResults = maxResults;
    m_queries.clear();
    m_urls.clear();
    AverageTimes.clear();
    // The old pools are disconnected before they are dropped, so no late answer from them reaches
    // the new scan. deleteLater puts the deletion off to the event loop, in case a socket's own
    // signal is still on the call stack.
    stopSockets();
    for (SEBacklinks *socket : m_backLinks)
        socket->deleteLater();
    m_backLinks.clear();
    for (SEDetails *socket : m_sockets)
        socket->deleteLater();
    m_sockets.clear();

    const QString url = m_view.AnalysedSite();
    // WNDGatherLinks::ShowMe reads this option back: once it is stored, the project's URL field is
    // replaced by fixed text.
    cDB->AddOption(QStringLiteral("baclink_url"), url);
    cDB->WriteOptionsToDB();

    DBInternal *engines = DBGlobals::MyDB();
    QList<qint64> ids;
    for (const QString &name : BuiltInEngines())
        ids << (engines ? engines->GetSEBacklinkIDforName(name) : -1);
    for (const qint64 id : ids) {
        // Without an engine database each id is -1, so engines is never null past this check.
        if (id <= 0)
            continue;
        QKeywords query;
        query.URL = url;
        query.SearchEngineURL = engines->GetSEURLForId(id);
        query.seId = id;
        query.Position = 0;
        m_queries.append(query);
        ++start.queued;
    }
    // A query is in one socket at a time, so more sockets than engines would stay idle: with the
    // default of 5 connections and 4 engines the pool has 4.
    const int poolSize = std::min(MaxConnections, static_cast<int>(BuiltInEngines().size()));
    for (int i = 0; i < poolSize; ++i)
        m_backLinks.push_back(makeBacklinkSocket());

    const double q = start.queued;
    const double b = BuiltInEngines().size();
    const double n = maxResults;
    // With 4 engines queued and 100 links asked for, the maximum is 4 * 100 / 10 + 4 * 100 = 440.
    // The estimate, with 5 connections, is 1.5 * 4 * 100 / 10 + 3 * (100 / 5) * 4 = 300 seconds.
    // The second term counts the built-in engines, whether installed or not.
    start.progressMaximum = static_cast<int>(q * n / 10 + b * n);
    start.estimateSeconds = static_cast<int>(1.5 * q * n / 10 + 3 * (n / std::max(1, MaxConnections)) * b);
    m_view.SetProgressMaximum(start.progressMaximum);
    m_view.SetEstimatedEnd(secondsFromNow(start.estimateSeconds));
    GetBackLinks();
    // No installed engine: nothing will answer, so the scan ends here and the details run follows.
    if (start.queued == 0)
        SetRandomTimerMode();
    return start;
}

void GatherLinksRun::QueueURLs(const QList<URLListItem> &items)
{
    if (m_isClosing || m_started)
        return;
    m_started = true;
    m_urls = items;
}

// Gives each idle socket at most one query from the front of the queue; unfinished queries are
// appended at the back, so the engines take turns.
void GatherLinksRun::GetBackLinks()
{
    // The loop runs over a copy, so a change to the pool during a call into a socket cannot
    // invalidate the iteration.
    for (SEBacklinks *socket : std::vector<SEBacklinks *>(m_backLinks)) {
        if (m_isClosing)
            return;
        if (!socket->InUse() && !m_queries.isEmpty())
            socket->GetBackLinksFor(m_queries.takeFirst());
    }
}

bool GatherLinksRun::BackLinkSocketsInUse() const
{
    return std::any_of(m_backLinks.begin(), m_backLinks.end(), [](const SEBacklinks *s) { return s->InUse(); });
}

// The one place that decides whether the scan goes on. A busy socket counts as work, since its
// answer may put a query back in the queue. Callers must therefore release their socket and
// requeue their query first, or the scan would wait for nothing or end too early.
void GatherLinksRun::SetRandomTimerMode()
{
    if (m_isClosing)
        return;
    if (m_queries.isEmpty() && !BackLinkSocketsInUse()) {
        DoneGettingBackLinks();
        return;
    }
    m_pacing.start(m_pacingMs);
}

void GatherLinksRun::pageFailed(SEBacklinks *)
{
    // A dropped query still paces the pool: the queue goes on, and a scan whose queries all fail ends.
    SetRandomTimerMode();
}

// The first call fixes the date and later ones keep it, so found URLs and checked URLs of one run
// carry the same moment.
void GatherLinksRun::SetCacheDate()
{
    if (!m_cacheDate)
        m_cacheDate = platform::Date::now();
}

// Handles one result page: matches the engine's pattern over query.Content, stores and lists each
// URL, then decides whether the engine has another page to give. An engine without a pattern is
// finished at once.
void GatherLinksRun::SEBacklinkSocket_FinishedScan(SEBacklinks *socket, QKeywords &query)
{
    if (m_isClosing || !cDB)
        return;
    SetCacheDate();
    DBInternal *engines = DBGlobals::MyDB();
    const QString pattern = engines ? engines->GetRegexForSEId(query.seId) : QString();
    platform::RegEx re;
    re.Options().Greedy = false;
    bool done = pattern.isEmpty();
    if (!done) {
        try {
            platform::RegEx::CheckPattern(pattern, re.Options());
        } catch (const platform::RegExException &e) {
            // A bad engine pattern: the user is told, the query is dropped and the pool goes on.
            m_view.ShowPatternError(e.message());
            socket->SetInUse(false);
            SetRandomTimerMode();
            return;
        }
        re.SetSearchPattern(pattern);
    }
    // A search that runs into the engine's limits (catastrophic backtracking in a downloaded pattern)
    // counts as no further match.
    auto search = [&](qsizetype from) -> platform::RegExMatch {
        // After an empty match at the very end of the page the next start lies one past the end;
        // returning no match here ends the loop.
        if (from > query.Content.size())
            return {};
        try {
            return re.Search(query.Content, static_cast<int>(from));
        } catch (const platform::RegExException &e) {
            RuntimeExceptionPlus::DebugLog(QStringLiteral("GatherLinksRun: the result pattern of engine %1 stopped: %2")
                                               .arg(query.seId)
                                               .arg(e.message()));
            return {};
        }
    };
    QElapsedTimer matching;
    matching.start();
    platform::RegExMatch match = done ? platform::RegExMatch() : search(0);
    if (!match)
        done = true;
    int n = 0;
    // Other engines may have filled the list while this page was loading. Nothing is read from it
    // then, and the query ends below with n at 0.
    if (m_view.ListRowCount() >= m_maxResults) {
        done = true;
        match = {};
    }
    while (match && !m_isClosing) {
        const int groups = match.SubExpressionCount();
        const QString url = FoundURL(groups > 1 ? match.SubExpressionString(1) : QString(),
                                     groups > 2 ? match.SubExpressionString(2) : QString());
        if (!url.isEmpty()) {
            const qint64 id = cDB->AddFoundURLToDB(url, *m_cacheDate, query.seId);
            if (id >= 0) {
                URLListItem item;
                item.URL = url;
                item.URLID = id;
                // The row comes before the append, because AddListRow writes the row number into
                // the item and m_urls keeps a copy. The details stage reports its status by that
                // number.
                m_view.AddListRow(item);
                m_urls.append(item);
            }
        }
        // Matches without a usable URL count too, since n measures how far the page advanced
        // through the engine's results, not how many rows were added.
        ++n;
        if (m_view.ListRowCount() >= m_maxResults) {
            done = true;
            break;
        }
        // Checked between matches, so it bounds their sum; one slow search is ended by the
        // engine's own limits.
        if (matching.elapsed() > m_pageMatchBudgetMs) {
            RuntimeExceptionPlus::DebugLog(QStringLiteral("GatherLinksRun: the result page of engine %1 took over %2 ms")
                                               .arg(query.seId)
                                               .arg(m_pageMatchBudgetMs));
            m_view.ShowPatternError(QStringLiteral("Reading a page of search results took longer than %1 seconds, so "
                                                   "the rest of it was skipped. The search engine scripts may need an "
                                                   "update.")
                                        .arg(m_pageMatchBudgetMs / 1000.0));
            done = true;
            break;
        }
        // An empty match steps one character on, so every page's loop ends.
        const qsizetype end = qsizetype(match.SubExpressionStartB(0)) + match.SubExpressionLength(0);
        match = search(match.SubExpressionLength(0) == 0 ? end + 1 : end);
    }
    m_view.SetLinksMaximum(m_view.ListRowCount());
    if (m_isClosing)
        return;
    cDB->CommitDB();
    socket->SetInUse(false);
    const int p = query.Position;
    // With 100 links asked for, a page of 10 at position 0 gives 0 + 10 + 1 = 11 and the query
    // goes on; at position 90 it gives 101 and the query ends. Fewer than 4 matches are taken as
    // the last page.
    const bool finished = done || n < 4 || p + n + 1 >= m_maxResults;
    if (finished) {
        // A query that ends early adds the links it did not reach, so the bar does not lag: ending
        // at position 20 with 3 matches out of 100 adds 77.
        m_view.AdvanceProgress(std::max(1, m_maxResults - p - n));
    } else {
        // Steps by at least 9, so a page with 5 matches at position 0 leads to position 9, and one
        // with 10 leads to 10.
        query.Position = p + std::max(n, 9);
        m_queries.append(query);
        m_view.AdvanceProgress(1);
    }
    SetRandomTimerMode();
}

// The flag lets the details pool be made just once, however often the scan finds itself finished.
void GatherLinksRun::DoneGettingBackLinks()
{
    if (m_detailsStarted || m_isClosing)
        return;
    m_detailsStarted = true;
    GetLinkDetails();
}

// Multiplies the average plus 2 seconds by the URLs still queued and divides by the connections.
// Durations 10 and 6 with 20 URLs left and 5 connections give (8 + 2) * 20 / 5 = 40 seconds. URLs
// already in work are not counted.
platform::Date GatherLinksRun::GetAverageTime(int seconds)
{
    // New durations go in front, so cutting the tail drops the oldest; the list never grows past
    // 22 entries.
    if (AverageTimes.size() - 1 > 20)
        AverageTimes = AverageTimes.mid(0, 20);
    AverageTimes.prepend(seconds);
    const qint64 sum = std::accumulate(AverageTimes.begin(), AverageTimes.end(), qint64(0));
    const qint64 average = sum / AverageTimes.size();
    const qint64 left = m_urls.size();
    return secondsFromNow(static_cast<double>((average + 2) * left / std::max(1, MaxConnections)));
}

SEDetails *GatherLinksRun::makeDetailsSocket()
{
    auto *socket = new SEDetails(this);
    socket->setObjectName(QStringLiteral("SEDetailsSocket"));
    if (m_watchdogMs > 0)
        socket->SetWatchdogInterval(m_watchdogMs);
    // The handlers below read the socket's CurrentId when the signal arrives, so an answer is
    // written to the URL the socket holds at that moment. Most answers about a domain also go to
    // ParserCache under the domain's name.
    connect(socket, &SEDetails::finishedQueries, this, [this, socket](int seconds) { finishedQueries(socket, seconds); });
    connect(socket, &SEDetails::status, this, [this, socket](const QString &message) { status(socket, message); });
    connect(socket, &SEDetails::gotAlexaRank, this, [this, socket](const QString &domain, int rank) {
        ParserCache::AddAlexaRank(domain, rank);
        column(socket, QStringLiteral("alexaRank"), rank);
    });
    connect(socket, &SEDetails::gotPageRankDomain, this, [this, socket](const QString &domain, int pageRank) {
        ParserCache::AddPageRank(domain, pageRank);
        column(socket, QStringLiteral("domainPageRank"), pageRank);
    });
    connect(socket, &SEDetails::gotPageRankURL, this,
            [this, socket](int pageRank) { column(socket, QStringLiteral("pageRank"), pageRank); });
    connect(socket, &SEDetails::gotDeliciousTags, this,
            [this, socket](int count) { column(socket, QStringLiteral("socialTags"), count); });
    connect(socket, &SEDetails::gotGoogleBacklinks, this, [this, socket](const QString &domain, qint64 inLinks) {
        ParserCache::AddInLinks(domain, inLinks);
        column(socket, QStringLiteral("incomingLinks"), inLinks);
    });
    connect(socket, &SEDetails::gotDomainCreation, this,
            [this, socket](const QString &domain, const std::optional<platform::Date> &created) {
                // An unknown creation date writes nothing, so a date found earlier stays in the
                // row.
                if (!created)
                    return;
                ParserCache::AddDomainCreation(domain, created->TotalSeconds());
                column(socket, QStringLiteral("domainAge"), created->TotalSeconds());
            });
    connect(socket, &SEDetails::gotDomainName, this, [this, socket](const QString &domainName) {
        column(socket, QStringLiteral("domain"), domainName);
        column(socket, QStringLiteral("tld"), mURLs::GetTLDForDomain(domainName));
    });
    connect(socket, &SEDetails::gotEmailAddress, this, [this, socket](const QString &domain, const QString &email) {
        // "N/A" is the cache's word for "nothing known": no address, and nothing to keep.
        if (email == QLatin1String("N/A")) {
            column(socket, QStringLiteral("emailAddress"), QString());
            return;
        }
        ParserCache::AddAlexaEmail(domain, email);
        column(socket, QStringLiteral("emailAddress"), email);
    });
    connect(socket, &SEDetails::gotDMOZListing, this, [this, socket](const QString &domain, bool listed) {
        ParserCache::AddDMOZListing(domain, listed);
        column(socket, QStringLiteral("dmoz"), MGlobals::BoolToInt(listed));
    });
    connect(socket, &SEDetails::hasSitemap, this, [this, socket](bool has) {
        column(socket, QStringLiteral("hasXMLSitemap"), MGlobals::BoolToInt(has));
        ParserCache::AddSitemap(socket->CurrentURL, has);
    });
    connect(socket, &SEDetails::gotFacebookInfo, this, [this, socket](const QString &, int likes, int shares) {
        column(socket, QStringLiteral("facebookLikes"), likes);
        column(socket, QStringLiteral("facebookShares"), shares);
    });
    connect(socket, &SEDetails::gotGooglePlus1, this,
            [this, socket](int count) { column(socket, QStringLiteral("googlePlus1"), count); });
    connect(socket, &SEDetails::gotPageDetails, this,
            [this, socket](const platform::Dictionary &details) { pageDetails(socket, details); });
    return socket;
}

void GatherLinksRun::column(SEDetails *socket, const QString &name, const QVariant &value)
{
    if (cDB)
        cDB->SetColumnsForURL(socket->CurrentId, name, value);
}

void GatherLinksRun::pageDetails(SEDetails *socket, const platform::Dictionary &details)
{
    if (!cDB)
        return;
    platform::Dictionary values = details;
    // Works on a copy, and without a site to compare with it removes the keys instead of blanking
    // them, so the columns keep their values.
    if (socket->AnalyzingURL.trimmed().isEmpty()) {
        for (const QString &key : siteKeys())
            values.Remove(key);
    }
    cDB->SetColumnsForURL(QStringLiteral("urls"), socket->CurrentId, values);
}

void GatherLinksRun::GetLinkDetails()
{
    SetCacheDate();
    for (int i = 0; i < MaxConnections; ++i)
        m_sockets.push_back(makeDetailsSocket());
    // An interval of 0 makes the first hand-out wait for the event loop, so the caller finishes
    // its own code first.
    m_dispatch.setInterval(kFirstDispatchMs);
    m_dispatch.start();
}

bool GatherLinksRun::AreSocketsRunning() const
{
    return std::any_of(m_sockets.begin(), m_sockets.end(), [](const SEDetails *s) { return s->Inuse(); });
}

// Fills each idle socket with one URL, then either ends the run or looks again later. A run with
// no URLs at all ends on the first pass.
void GatherLinksRun::TMRSendToSocket_Action()
{
    if (m_isClosing || m_ended)
        return;
    // Handing out a URL calls into the socket and the view, so the loop uses a copy of the pool
    // and tests m_isClosing after each hand-out.
    const std::vector<SEDetails *> pool = m_sockets;
    for (SEDetails *socket : pool) {
        if (socket->Inuse())
            continue;
        if (m_urls.isEmpty())
            break;
        const URLListItem item = m_urls.takeFirst();
        socket->GetNextItem(item, m_view.AnalysedSite());
        if (m_isClosing)
            return;
    }
    m_dispatch.stop();
    // Both conditions are needed: the queue is empty as soon as the last URL is handed out, while
    // its socket is still working.
    if (m_urls.isEmpty() && !AreSocketsRunning()) {
        endOfRun();
        return;
    }
    // Look again while a URL is in work, so that the end is seen even when no URL reports it.
    m_dispatch.start(m_nextDispatchMs);
}

void GatherLinksRun::status(SEDetails *socket, const QString &message)
{
    if (m_isClosing) {
        socket->Stop = true;
        socket->Disconnect();
        return;
    }
    m_view.SetRowStatus(socket->ListRow, message);
}

void GatherLinksRun::finishedQueries(SEDetails *socket, int seconds)
{
    if (m_isClosing) {
        socket->Stop = true;
        return;
    }
    m_view.SetEstimatedEnd(GetAverageTime(seconds));
    // A URL whose page could not be read keeps its last check date, and its row says why.
    const QString outcome = socket->WebsiteOutcome();
    if (outcome.isEmpty()) {
        if (cDB && m_cacheDate)
            cDB->SetLastCheckedDateForURLId(socket->CurrentId, *m_cacheDate);
    } else {
        m_view.SetRowStatus(socket->ListRow, outcome);
    }
    m_view.CountFinishedLink();
    m_view.AdvanceProgress(1);
    // Starting a running timer begins its wait anew, so URLs that finish close together share one
    // hand-out after the last of them.
    m_dispatch.setSingleShot(true);
    m_dispatch.start(m_nextDispatchMs);
}

void GatherLinksRun::endOfRun()
{
    if (m_ended)
        return;
    // Set before the calls below, because RunEnded closes the window, which comes back into Stop.
    // The commit precedes "check-done", so the data is written before the receiver hears of the
    // end.
    m_ended = true;
    m_view.SetStatus(QStringLiteral("Done getting link details"));
    if (cDB)
        cDB->CommitDB();
    m_dispatch.stop();
    if (myM)
        myM->SendMessage(QStringLiteral("check-done"), QString());
    m_view.RunEnded();
}

// Connections are cut first, so nothing the sockets emit while stopping gets back here. They are
// not reconnected: StartScan and GetLinkDetails make new sockets. Neither pool is emptied or
// deleted by this method.
void GatherLinksRun::stopSockets()
{
    for (SEDetails *socket : m_sockets) {
        disconnect(socket, nullptr, this, nullptr);
        socket->Stop = true;
        socket->Disconnect();
        socket->CloseZorp();
    }
    for (SEBacklinks *socket : m_backLinks) {
        disconnect(socket, nullptr, this, nullptr);
        socket->Disconnect();
        socket->CloseZorp();
    }
}

void GatherLinksRun::Stop()
{
    m_isClosing = true;
    m_pacing.stop();
    m_dispatch.stop();
    stopSockets();
}

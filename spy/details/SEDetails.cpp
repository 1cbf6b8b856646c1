/*
 * Works through a queue of requests for one URL: the page itself, then the outside services, then
 * the site's sitemap. GetNextItem fills two parallel lists, m_kinds and m_urls, both indexed by
 * m_mode; site-wide values already in ParserCache are raised as signals instead of being queued.
 * NextURL sends the current request. PageReceived, HeadersReceived, Error and TimedOut raise the
 * findings or note the failure, then call NextURL again until the list ends and CallFinished
 * reports. A single-shot watchdog bounds the item as a whole, besides the limits on each request.
 */
#include "SEDetails.h"

#include "DetailsSettings.h"
#include "PageAnalysis.h"
#include "ParserCache.h"
#include "ServiceParsers.h"
#include "URLHashing.h"

#include <db/GeoIP.h>
#include <foundation/StringFunctions.h>
#include <foundation/mLocalization.h>
#include <foundation/mServer.h>
#include <foundation/mURLs.h>
#include <platform/Ticks.h>
#include <platform/codec.h>

namespace {

// These names select the branch for an answer, and NextURL also emits them as status text, so
// changing one changes what listeners receive.
const QString kWebsite = QStringLiteral("Website");
const QString kTags = QStringLiteral("Tags");
const QString kPageRankURL = QStringLiteral("PageRankURL");
const QString kPlusOne = QStringLiteral("Google Plus 1");
const QString kFacebook = QStringLiteral("Facebook Info");
const QString kDMOZ = QStringLiteral("DMOZListing");
const QString kDomainPageRank = QStringLiteral("DomainPageRank");
const QString kAlexa = QStringLiteral("Alexa");
const QString kSitemap = QStringLiteral("Sitemap");

bool is(const QString &kind, const QString &name)
{
    return kind.compare(name, Qt::CaseInsensitive) == 0;
}

// A service request's name as the user knows the service; "" for the page itself and its sitemap.
QString serviceName(const QString &kind)
{
    if (is(kind, kTags))
        return QStringLiteral("Delicious");
    if (is(kind, kPageRankURL) || is(kind, kDomainPageRank))
        return QStringLiteral("PageRank");
    if (is(kind, kPlusOne))
        return QStringLiteral("Google +1");
    if (is(kind, kFacebook))
        return QStringLiteral("Facebook");
    if (is(kind, kDMOZ))
        return QStringLiteral("DMOZ");
    if (is(kind, kAlexa))
        return QStringLiteral("Alexa");
    return QString();
}

// The URL without any scheme and without a leading "www.".
QString withoutSchemeAndWWW(const QString &url)
{
    const qsizetype scheme = url.indexOf(QLatin1String("://"));
    QString bare = scheme >= 0 ? url.mid(scheme + 3) : url;
    if (bare.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        bare.remove(0, 4);
    return bare;
}

// The checksum is taken over the URL as given, before percent-encoding, and the q field carries
// that same URL encoded; both must come from one string.
QString toolbarQuery(const QString &url)
{
    return DetailsSettings::Host(DetailsSettings::kPageRankHost, DetailsSettings::kPageRankHostDefault)
        + QStringLiteral("/tbr?features=Rank&sourceid=navclient-ff&client=navclient-auto-ff&googleip=")
        + platform::EncodeURLComponent(DetailsSettings::Value(DetailsSettings::kGoogleIP, DetailsSettings::kGoogleIPDefault))
        + QStringLiteral("&ch=") + URLHashing::CheckHash(URLHashing::HashURL(url)) + QStringLiteral("&q=info:")
        + platform::EncodeURLComponent(url);
}

} // namespace

SEDetails::SEDetails(QObject *parent)
    : TimeOutSecureSocket(parent)
{
    m_watchdog.setSingleShot(true);
    m_watchdog.setInterval(kWatchdogMs);
    connect(&m_watchdog, &QTimer::timeout, this, [this] { watchdogFired(); });
}

SEDetails::~SEDetails()
{
    m_watchdog.stop();
}

// Empty while m_mode is -1, that is before the first request of an item; the answer handlers use
// this to recognise that nothing is under way.
QString SEDetails::kind() const
{
    return m_mode >= 0 && m_mode < m_kinds.size() ? m_kinds.at(m_mode) : QString();
}

// The only place that appends to the two lists, which keeps them the same length.
void SEDetails::queue(const QString &kind, const QString &url)
{
    m_kinds << kind;
    m_urls << url;
}

void SEDetails::GetNextItem(const URLListItem &item, const QString &analyzedSite)
{
    // A call during a running item is ignored without any signal.
    if (Inuse())
        return;
    m_startTicks = platform::Ticks();
    mInuse = true;
    emit start();
    SetRequestHeader(QStringLiteral("User-Agent"), QString::fromLatin1(kUserAgent));
    // Everything belonging to the previous item is cleared before the first result of this one can
    // arrive.
    m_mode = -1;
    m_urls.clear();
    m_kinds.clear();
    m_websiteOutcome.clear();
    m_failedLookups.clear();
    FBLikeCount = 0;
    FBShareCount = 0;
    CurrentId = item.URLID;
    ListRow = item.ListRow;
    CurrentURL = item.URL;
    m_domain = mURLs::GoToRoot(CurrentURL);
    // ParserCache keeps a closing "/" in its keys, so the domain must have one form in each lookup
    // and in the domain signals, whose receivers may store it.
    if (!m_domain.endsWith(u'/'))
        m_domain += u'/';
    emit gotDomainName(mURLs::GetBaseHost(m_domain)); // the domain column holds no port

    // Any scheme goes, so an https site gets the same bookmark hashes as its http form.
    QString bare = withoutSchemeAndWWW(CurrentURL);
    if (!bare.endsWith(u'/'))
        bare += u'/';
    const QString plain = QStringLiteral("http://") + bare;
    const QString withWWW = QStringLiteral("http://www.") + bare;
    const QString encoded = platform::EncodeURLComponent(CurrentURL);

    queue(kWebsite, CurrentURL);
    queue(kTags, DetailsSettings::Host(DetailsSettings::kDeliciousHost, DetailsSettings::kDeliciousHostDefault)
                     + QStringLiteral("/v2/json/urlinfo/data?hash=") + StringFunctions::MD5Hex(plain)
                     + QStringLiteral("&hash=") + StringFunctions::MD5Hex(withWWW));
    queue(kPageRankURL, toolbarQuery(CurrentURL));
    queue(kPlusOne, DetailsSettings::Host(DetailsSettings::kPlusOneHost, DetailsSettings::kPlusOneHostDefault)
                        + QStringLiteral("/u/0/_/%2B1/fastbutton?count=true&url=") + encoded);
    queue(kFacebook, DetailsSettings::Host(DetailsSettings::kFacebookHost, DetailsSettings::kFacebookHostDefault)
                         + QStringLiteral("/?id=") + encoded);
    queue(kDMOZ, DetailsSettings::Host(DetailsSettings::kDMOZHost, DetailsSettings::kDMOZHostDefault)
                     + QStringLiteral("/search/?q=u%3A") + platform::EncodeURLComponent(withoutSchemeAndWWW(m_domain)));

    // -1 means nothing stored, so a stored rank of 0 is a real answer and saves the request.
    const int sitePageRank = ParserCache::GetPageRank(m_domain);
    if (sitePageRank <= -1)
        queue(kDomainPageRank, toolbarQuery(m_domain));
    else
        emit gotPageRankDomain(m_domain, sitePageRank);

    // The rank stands for the whole Alexa answer: if it is stored, the date, address and in-link
    // count are replayed from the cache too and no request is made. A creation date of 0 means
    // none and is left out, while "N/A" and -1 are passed on as they are.
    const int alexaRank = ParserCache::GetAlexaRank(m_domain);
    if (alexaRank <= -1) {
        queue(kAlexa, DetailsSettings::Host(DetailsSettings::kAlexaHost, DetailsSettings::kAlexaHostDefault)
                          + QStringLiteral("/data?cli=10&dat=snbamz&url=") + encoded);
    } else {
        emit gotAlexaRank(m_domain, alexaRank);
        const double created = ParserCache::GetDomainCreation(m_domain);
        if (created > 0)
            emit gotDomainCreation(m_domain, platform::Date::fromTotalSeconds(created));
        emit gotEmailAddress(m_domain, ParserCache::GetAlexaEmail(m_domain));
        emit gotGoogleBacklinks(m_domain, ParserCache::GetInLinks(m_domain));
    }

    // A stored "no sitemap" (0) is reported as well; only -1 leads to a request.
    const int sitemap = ParserCache::GetSitemap(m_domain);
    if (sitemap == -1)
        queue(kSitemap, m_domain + QStringLiteral("sitemap.xml"));
    else
        emit hasSitemap(sitemap == 1);

    // Must be set before NextURL, since the page's analysis compares its links with this site.
    AnalyzingURL = analyzedSite;
    emit status(QStringLiteral("Starting..."));
    m_watchdog.start();
    NextURL(false);
}

// With repeat true the current entry is sent again, which is how a redirect goes on: its URL has
// been replaced while m_mode and the redirect count stay. With false the next entry starts with a
// fresh count. The previous connection is closed first in both cases.
void SEDetails::NextURL(bool repeat)
{
    Disconnect();
    // Returns with mInuse untouched; the watchdog is left running and frees the socket when it
    // fires.
    if (Stop)
        return;
    if (!repeat) {
        // Six requests are queued for each item and up to three more when the cache lacks them, so
        // the last index lies between 5 and 8. Reaching it ends the item.
        if (m_mode >= m_urls.size() - 1) {
            mInuse = false;
            CallFinished();
            return;
        }
        ++m_mode;
        m_redirects = 0;
    }
    const QString k = kind();
    emit status(k);
    const QString url = m_urls.at(m_mode);
    if (!m_caFile.isEmpty())
        SetCertificateAuthorityFile(m_caFile);
    SetIdleTimeout(DetailsSettings::IdleTimeoutMs());
    // For the sitemap only its existence matters, so the headers alone are requested and the
    // answer comes through HeadersReceived.
    if (is(k, kSitemap)) {
        if (url.left(5).compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
            SetDefaultPort(443);
            SetSecure(true);
            SetConnectionType(1);
        } else {
            SetConnectionType(0);
            SetSecure(false);
            SetPort(80);
            SetDefaultPort(80);
        }
        // Get receives its connect timeout as an argument; GetHeaders has no such argument here,
        // so the timer is set by hand.
        armTimer(kConnectTimeoutMs);
        GetHeaders(url);
        return;
    }
    // The limit is set again for each request because the page and the services have different
    // ones and share this socket.
    SetMaximumBodySize(is(k, kWebsite) ? kMaximumPageBytes : kMaximumServiceBytes);
    Get(url, platform::FolderItem(), kConnectTimeoutMs);
}

void SEDetails::CallFinished()
{
    m_watchdog.stop();
    emit status(mLocalization::kDone());
    // The difference in ticks is divided as an integer, so 300 ticks are reported as 5 and 59 as
    // 0.
    emit finishedQueries((platform::Ticks() - static_cast<int>(m_startTicks)) / 60);
    mInuse = false;
}

// The parsers return plain findings and know nothing of signals; this translates them in the order
// found. A new kind of finding needs a case here, or it is dropped silently.
void SEDetails::raise(const DetailFindings &findings)
{
    using Kind = DetailFinding::Kind;
    for (const DetailFinding &f : findings) {
        switch (f.kind) {
        case Kind::Status: emit status(f.text); break;
        case Kind::AlexaRank: emit gotAlexaRank(f.domain, static_cast<int>(f.number)); break;
        case Kind::DomainCreation: emit gotDomainCreation(f.domain, f.date); break;
        case Kind::GoogleBacklinks: emit gotGoogleBacklinks(f.domain, f.number); break;
        case Kind::EmailAddress: emit gotEmailAddress(f.domain, f.text); break;
        case Kind::PageRankURL: emit gotPageRankURL(static_cast<int>(f.number)); break;
        case Kind::PageRankDomain: emit gotPageRankDomain(f.domain, static_cast<int>(f.number)); break;
        case Kind::DeliciousTags: emit gotDeliciousTags(static_cast<int>(f.number)); break;
        case Kind::DMOZListing: emit gotDMOZListing(f.domain, f.flag); break;
        case Kind::FacebookInfo:
            // The counts are stored before the signal, so a slot that reads the members sees the
            // same numbers as its arguments.
            FBLikeCount = static_cast<int>(f.number);
            FBShareCount = static_cast<int>(f.second);
            emit gotFacebookInfo(f.domain, FBLikeCount, FBShareCount);
            break;
        case Kind::GooglePlus1: emit gotGooglePlus1(static_cast<int>(f.number)); break;
        }
    }
}

// Takes each answer in one of three ways: a redirect is followed, a 200 goes to the parser for the
// current kind, and any other status is noted as a failure. Each way ends in NextURL, without
// which the queue would stand still until the watchdog fires.
void SEDetails::PageReceived(const QString &, int httpStatus, const platform::InternetHeaders &headers,
                             const QByteArray &content)
{
    const QString k = kind();
    if (k.isEmpty())
        return;
    const bool website = is(k, kWebsite);
    if (website)
        emit gotHTTPStatus(httpStatus);
    if (httpStatus == 301 || httpStatus == 302) {
        const QString location = headers.Value(QStringLiteral("Location")).trimmed();
        if (m_redirects < kMaximumRedirects && !location.isEmpty()) {
            // Counted per entry: NextURL(true) keeps the count, so a chain of redirects cannot
            // pass the limit.
            ++m_redirects;
            // A relative address is taken from the URL that answered.
            m_urls[m_mode] = mURLs::ResolveRelativeURL(location, m_urls.at(m_mode));
            NextURL(true);
            return;
        }
        // Reached when there is no target or the limit is used up. The page's own failure is kept
        // as the outcome of the row, while a service's failure goes to the list of failed lookups.
        if (website)
            m_websiteOutcome = location.isEmpty() ? QString::number(httpStatus) : QStringLiteral("Too many redirects");
        lookupFailed(m_mode);
        emit status(location.isEmpty() ? QString::number(httpStatus) : QStringLiteral("Too many redirects"));
        NextURL(false);
        return;
    }
    if (httpStatus == 200) {
        const QString contentType = headers.Value(QStringLiteral("Content-Type"));
        if (website) {
            m_websiteOutcome.clear();
            emit status(QStringLiteral("Website details"));
            PageAnalysis::Page page;
            page.content = content;
            page.contentType = contentType;
            page.domain = m_domain;
            page.analyzingURL = AnalyzingURL;
            page.remoteAddress = RemoteAddress();
            page.country = GeoIP::getip(page.remoteAddress);
            emit gotPageDetails(PageAnalysis::ParseWebSite(page));
        } else if (is(k, kSitemap)) {
            emit hasSitemap(true);
        } else {
            // The services' answers are decoded by header alone, then parsed by kind; the page
            // went undecoded to ParseWebSite, which may need its meta tag for the charset.
            const QString text = PageAnalysis::DecodeAnswer(content, contentType);
            if (is(k, kTags))
                raise(ServiceParsers::ParseDeliciousTags(text));
            else if (is(k, kPageRankURL))
                raise(ServiceParsers::ParsePageRank(text, false, m_domain));
            else if (is(k, kDomainPageRank))
                raise(ServiceParsers::ParsePageRank(text, true, m_domain));
            else if (is(k, kAlexa))
                raise(ServiceParsers::ParseAlexaPage(text, m_domain));
            else if (is(k, kDMOZ))
                raise(ServiceParsers::ParseDMOZListing(text, m_domain));
            else if (is(k, kPlusOne))
                raise(ServiceParsers::ParseGooglePlusOnes(text));
            else if (is(k, kFacebook))
                raise(ServiceParsers::ParseFacebook(text, m_domain));
        }
    } else {
        // A status other than 200 is a definite "no" for the sitemap; serviceName has no name for
        // it, so lookupFailed adds nothing.
        if (is(k, kSitemap))
            emit hasSitemap(false);
        if (website)
            m_websiteOutcome = QString::number(httpStatus);
        lookupFailed(m_mode);
    }
    NextURL(false);
}

void SEDetails::HeadersReceived(const platform::InternetHeaders &, int httpStatus)
{
    // Headers of the other requests are left alone, because PageReceived handles those answers and
    // moves the queue on.
    if (!is(kind(), kSitemap))
        return;
    // Only a plain 200 counts, so a redirected sitemap address is reported as absent.
    emit hasSitemap(httpStatus == 200);
    NextURL(false);
}

// A connection failure ends only the current request; the remaining ones are still sent.
void SEDetails::Error(int code)
{
    const QString text = mServer::SocketErrorWords(code);
    if (is(kind(), kWebsite))
        m_websiteOutcome = text;
    lookupFailed(m_mode);
    emit debug(text);
    emit status(text);
    NextURL(false);
}

void SEDetails::TimedOut()
{
    if (is(kind(), kWebsite))
        m_websiteOutcome = QStringLiteral("Timed Out");
    lookupFailed(m_mode);
    emit status(QStringLiteral("Timed Out"));
    NextURL(false);
}

// That 401 then takes the branch for other statuses in PageReceived.
bool SEDetails::AuthenticationRequired(const platform::InternetHeaders &, QString &, QString &)
{
    // No credentials: the 401 answer itself follows and moves the queue on.
    return false;
}

// Ends an item that has used up its total time, even if each single request stayed within its own
// limits. The rest of the queue is not sent, but CallFinished still runs, so listeners see the
// item end as usual.
void SEDetails::watchdogFired()
{
    if (!mInuse)
        return;
    Disconnect();
    if (Stop) {
        // A stopped socket only becomes free again.
        mInuse = false;
        return;
    }
    const QString k = kind();
    if (is(k, kSitemap))
        emit hasSitemap(false);
    // m_mode below 0 means that not even the page was requested, so the page counts as timed out;
    // lookupFailed then ignores the negative index.
    if (is(k, kWebsite) || m_mode < 0)
        m_websiteOutcome = QStringLiteral("Timed Out");
    // The request under way got no answer; those never sent were not tried (the row tells the time-out).
    lookupFailed(m_mode);
    emit status(QStringLiteral("Timed Out"));
    mInuse = false;
    CallFinished();
}

// Records a service once under its familiar name. The URL's and the domain's rank requests both
// map to "PageRank", so two failures give one entry. The page and the sitemap have no service name
// and are left out.
void SEDetails::lookupFailed(int mode)
{
    const QString name = mode >= 0 && mode < m_kinds.size() ? serviceName(m_kinds.at(mode)) : QString();
    if (!name.isEmpty() && !m_failedLookups.contains(name))
        m_failedLookups << name;
}

#include "cCheckURLSocket.h"

#include "mServer.h"
#include "mURLs.h"

#include <platform/Localization.h>

#include <QUrl>

namespace {

QString localized(const char *name, const QString &defaultText, const QString &language)
{
    return platform::LocalizedText(QStringLiteral("cCheckURLSocket.") + QLatin1String(name), defaultText, language);
}

// The host of a URL in lower case, with a leading "www." dropped.
QString hostOf(const QString &url)
{
    QString host = QUrl(url, QUrl::TolerantMode).host().toLower();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

} // namespace

cCheckURLSocket::cCheckURLSocket(QObject *parent)
    : TimeOutSecureSocket(parent)
{
    m_checkTimer.setSingleShot(true);
    connect(&m_checkTimer, &QTimer::timeout, this, [this] {
        Disconnect();
        if (!WillBeDestroyed)
            TimedOut();
    });
}

void cCheckURLSocket::CheckURL(const QString &address)
{
    QString url = address;
    if (!url.contains(QLatin1String("://")))
        url.prepend(QStringLiteral("http://"));
    m_originalURL = url;
    m_finalURL = url;
    m_error = false;
    m_errorMessage.clear();
    numRedirects = 0;
    m_finished = false;
    if (m_checkTimeoutMs > 0)
        m_checkTimer.start(m_checkTimeoutMs);
    else
        m_checkTimer.stop();
    if (!WillBeDestroyed)
        UpdateStatus(kStatusConnecting());
    setSecureFor(url);
    GetHeaders(url);
}

void cCheckURLSocket::Get(const QString &url, const platform::FolderItem &file, int timeOutMs)
{
    m_finished = false;
    TimeOutSecureSocket::Get(url, file, timeOutMs);
}

bool cCheckURLSocket::isSameDomain(const QString &address, const QString &location)
{
    // The domain is taken as the module names it, then compared as a host: equal, or a subdomain of it.
    // A text search would accept any address that merely mentions the domain.
    const QString domain = hostOf(QStringLiteral("http://") + mURLs::GetDomainName(address));
    const QString target = hostOf(mURLs::StripAllVariables(location));
    if (domain.isEmpty() || target.isEmpty())
        return false;
    return target == domain || target.endsWith(u'.' + domain);
}

void cCheckURLSocket::setSecureFor(const QString &url)
{
    const bool tls = url.left(8).compare(QLatin1String("https://"), Qt::CaseInsensitive) == 0;
    SetSecure(tls);
    SetDefaultPort(tls ? 443 : 80);
}

void cCheckURLSocket::finish()
{
    m_finished = true;
    m_checkTimer.stop();
    Disconnect();
    Finished();
}

void cCheckURLSocket::fail(const QString &message)
{
    m_error = true;
    m_errorMessage = message;
    finish();
}

void cCheckURLSocket::Finished() { emit finished(); }
void cCheckURLSocket::UpdateStatus(const QString &status) { emit statusUpdated(status); }

void cCheckURLSocket::TimedOut()
{
    if (m_finished)
        return;
    fail(kErrorSocketTimeout().replace(QLatin1String("[^0]"), m_originalURL));
}

void cCheckURLSocket::Connected()
{
    if (!m_finished)
        UpdateStatus(kStatusConnected());
}

void cCheckURLSocket::Error(int code)
{
    if (!m_finished)
        fail(mServer::ReturnSocketError(code));
}

void cCheckURLSocket::HeadersReceived(const platform::InternetHeaders &headers, int httpStatus)
{
    if (m_finished)
        return;
    const QString status = QString::number(httpStatus);
    auto withUrlAndStatus = [&](QString text) {
        return text.replace(QLatin1String("[^0]"), m_originalURL).replace(QLatin1String("[^1]"), status);
    };
    switch (httpStatus) {
    case 200:
        m_error = false;
        m_errorMessage.clear();
        finish();
        return;
    case 301:
    case 302:
    case 307:
    case 308: {
        ++numRedirects;
        UpdateStatus(kStatusFollowRedirect());
        QString location = headers.Value(QStringLiteral("location"));
        if (!mURLs::isFullURL(location))
            location = mURLs::ResolveRelativeURL(location, m_originalURL);
        if (!isSameDomain(m_originalURL, location)) {
            fail(kErrorSocketRedirectsToDifferentDomain()
                     .replace(QLatin1String("[^0]"), m_originalURL)
                     .replace(QLatin1String("[^1]"), location));
            return;
        }
        m_finalURL = location;
        m_error = true;
        if (numRedirects > kMaxRedirects) {
            m_errorMessage = kErrorSocketTooManyRedirects();
            finish();
            return;
        }
        setSecureFor(location);
        GetHeaders(location);
        return;
    }
    case 404:
        fail(withUrlAndStatus(kErrorSocketCantFindWebpage()));
        return;
    case 500:
    case 501:
    case 502:
    case 503:
        fail(withUrlAndStatus(kErrorSocketForbidden()));
        return;
    default:
        // 400, 401, 403 and 405, and every answer a check cannot use (204, 303, 410, ...).
        fail(withUrlAndStatus(kErrorSocketCantFindWebpage1()));
        return;
    }
}

bool cCheckURLSocket::AuthenticationRequired(const platform::InternetHeaders &, QString &, QString &)
{
    if (!m_finished)
        fail(kErrorSocketRequiresAuthentication());
    return false;
}

bool cCheckURLSocket::Event_ProxyAuthenticationRequired(const QString &, const platform::InternetHeaders &,
                                                        QString &, QString &)
{
    if (!m_finished && !WillBeDestroyed) {
        m_error = true;
        finish();
    }
    return false;
}

QString cCheckURLSocket::kErrorSocketTimeout(const QString &language)
{
    return localized("kErrorSocketTimeout",
                     QStringLiteral("A connection could not be established to [^0] because the URL timed out. "
                                    "Check your Internet connection and the URL entered."),
                     language);
}

QString cCheckURLSocket::kErrorSocketTooManyRedirects(const QString &language)
{
    return localized("kErrorSocketTooManyRedirects",
                     QStringLiteral("The URL entered redirects too many times to another URL. "
                                    "Check the URL entered and try again."),
                     language);
}

QString cCheckURLSocket::kErrorSocketCantFindWebpage(const QString &language)
{
    return localized("kErrorSocketCantFindWebpage",
                     QStringLiteral("The URL [^0] returned an error 404 which means it could not be found. Verify "
                                    "that this is the correct URL. You can try opening it in your web browser. "
                                    "The error returned was [^1]."),
                     language);
}

QString cCheckURLSocket::kErrorSocketForbidden(const QString &language)
{
    return localized("kErrorSocketForbidden",
                     QStringLiteral("You can not access the content at [^0]. The URL may be entered incorrectly or "
                                    "your server may be blocking connections. The error returned was [^1]."),
                     language);
}

QString cCheckURLSocket::kErrorSocketRequiresAuthentication(const QString &language)
{
    return localized("kErrorSocketRequiresAuthentication",
                     QStringLiteral("The URL entered requires a username and password. "
                                    "You can only download public URLs."),
                     language);
}

QString cCheckURLSocket::kStatusConnected(const QString &language)
{
    return localized("kStatusConnected", QStringLiteral("Connected"), language);
}

QString cCheckURLSocket::kStatusConnecting(const QString &language)
{
    return localized("kStatusConnecting", QStringLiteral("Connecting..."), language);
}

QString cCheckURLSocket::kStatusFollowRedirect(const QString &language)
{
    return localized("kStatusFollowRedirect", QStringLiteral("Following redirect..."), language);
}

QString cCheckURLSocket::kErrorSocketRedirectsToDifferentDomain(const QString &language)
{
    return localized("kErrorSocketRedirectsToDifferentDomain",
                     QStringLiteral("The URL '[^0]' redirects to '[^1]' which has a different domain than the "
                                    "original URL. \r\rEnter the actual website you are trying to download and not "
                                    "a redirect URL."),
                     language);
}

QString cCheckURLSocket::kErrorSocketCantFindWebpage1(const QString &language)
{
    return localized("kErrorSocketCantFindWebpage1",
                     QStringLiteral("The URL [^0] returned an error. Verify that this is the correct URL. You can try "
                                    "opening it in your web browser. The error returned was [^1]."),
                     language);
}

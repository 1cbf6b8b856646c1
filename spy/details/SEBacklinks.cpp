/*
 * Fetches one search engine result page for a queued query and hands it back as text.
 * GetBackLinksFor stores the query, fills its URL template and sends the request; the answer
 * arrives in PageReceived, which follows redirects by sending again, or in Error or TimedOut. A
 * usable page leaves through finishedScan; drop() handles the failures and raises failedScan. One
 * object holds one query at a time in MyQueueItem, and mInUse tells the owner when it may hand
 * over the next.
 */
#include "SEBacklinks.h"

#include "DetailsSettings.h"
#include "PageAnalysis.h"
#include "SEDetails.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/mURLs.h>
#include <platform/RuntimeException.h>
#include <platform/codec.h>

#include <cmath>

namespace {

QString whole(double value)
{
    return QString::number(static_cast<qint64>(value));
}

void replaceFirst(QString &text, const QString &placeholder, const QString &value)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at >= 0)
        text.replace(at, placeholder.size(), value);
}

} // namespace

SEBacklinks::SEBacklinks(QObject *parent)
    : TimeOutSocket(parent)
{
}

// For position 30 the numbers are: [^3] 31, [^4] 30, [^6] 4, [^7] and [^10] 2, [^9] 1, [^11] 3,
// [^12] 2 and [^13] 2. Placeholders that the template does not contain are skipped by
// replaceFirst.
QString SEBacklinks::FillTemplate(const QString &urlTemplate, const QString &url, qint32 position, const QString &appId)
{
    // Held as a double so that the divisions below keep their fraction for ceil: 30 / 20 is 1.5
    // and becomes 2, where integer division would give 1.
    const double p = position;
    QString t = urlTemplate;
    // In this order: "[^1]" is filled before "[^10]" can be mistaken for it, and so on.
    replaceFirst(t, QStringLiteral("[^0]"), platform::EncodeURLComponent(url));
    replaceFirst(t, QStringLiteral("[^domain]"), platform::EncodeURLComponent(mURLs::GetDomainName(url)));
    replaceFirst(t, QStringLiteral("[^1]"), QStringLiteral("10"));
    replaceFirst(t, QStringLiteral("[^2]"), QStringLiteral("100"));
    replaceFirst(t, QStringLiteral("[^3]"), whole(p + 1));
    replaceFirst(t, QStringLiteral("[^4]"), whole(p));
    replaceFirst(t, QStringLiteral("[^6]"), whole(std::ceil(p / 10) + 1));
    replaceFirst(t, QStringLiteral("[^7]"), whole(std::ceil(p / 20)));
    replaceFirst(t, QStringLiteral("[^9]"), whole(std::ceil(p / 50)));
    replaceFirst(t, QStringLiteral("[^10]"), whole(std::ceil(p / 20)));
    replaceFirst(t, QStringLiteral("[^11]"), whole(std::ceil(p / 10)));
    replaceFirst(t, QStringLiteral("[^12]"), whole(std::ceil(p / 50) + 1));
    // Position 0 would give -1 here, so the value is held at 0.
    replaceFirst(t, QStringLiteral("[^13]"), whole(std::max(0.0, std::ceil(p / 10) - 1)));
    replaceFirst(t, QStringLiteral("[^YID]"), appId);
    return t;
}

// Does not look at mInUse: a call while a request is under way would overwrite MyQueueItem and the
// redirect count, so callers check InUse() first.
void SEBacklinks::GetBackLinksFor(const QKeywords &item)
{
    mInUse = true;
    MyQueueItem = item;
    m_redirects = 0;
    // The identifier goes only into the request, never into a log.
    m_current = FillTemplate(item.SearchEngineURL, item.URL, item.Position,
                             DetailsSettings::Value(DetailsSettings::kBacklinkAppID, DetailsSettings::kBacklinkAppIDDefault));
    SetRequestHeader(QStringLiteral("user-agent"), QString::fromLatin1(SEDetails::kUserAgent));
    SetIdleTimeout(DetailsSettings::IdleTimeoutMs());
    SetMaximumBodySize(kMaximumPageBytes);
    Get(m_current, platform::FolderItem(), kConnectTimeoutMs);
}

void SEBacklinks::PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                               const QByteArray &content)
{
    try {
        if (httpStatus == 301 || httpStatus == 302) {
            const QString location = headers.Value(QStringLiteral("location")).trimmed();
            // A redirect without a target cannot be followed, and the limit ends redirect loops:
            // ten are followed, the eleventh drops the query.
            if (location.isEmpty() || m_redirects >= kMaximumRedirects) {
                drop();
                return;
            }
            ++m_redirects;
            // A relative target is resolved against the URL that sent it, so m_current must still
            // hold that one when the call is made. It then becomes the base for the next redirect.
            m_current = mURLs::ResolveRelativeURL(location, m_current);
            const int seconds = Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kConnectionTimeout),
                                                          PreferenceKeys::kConnectionTimeoutDefault);
            // Redirected requests take their connect timeout from the user's preference, unlike
            // the first request with its fixed 5000 ms.
            Get(m_current, platform::FolderItem(), seconds * 1000);
            return;
        }
        if (httpStatus == 200 && headers.Count() > 0 && !content.isEmpty()) {
            // The text goes into the stored query before the signal, which passes that same object
            // by reference. InUse() still answers true in slots that run directly.
            MyQueueItem.Content = PageAnalysis::DecodeAnswer(content, headers.Value(QStringLiteral("Content-Type")));
            emit finishedScan(MyQueueItem);
            mInUse = false;
            return;
        }
        drop();
    } catch (platform::RuntimeException &e) {
        mInUse = false;
        // Replaces the message with the HTTP status; the headers and the URL are added as trace
        // text below.
        e.setMessage(QStringLiteral("HTTPStatus: ") + QString::number(httpStatus));
        // The trace names the URL without the application identifier.
        QString shown = url;
        const QString appId = DetailsSettings::Value(DetailsSettings::kBacklinkAppID, DetailsSettings::kBacklinkAppIDDefault);
        if (!appId.isEmpty())
            shown.replace(appId, QStringLiteral("[^YID]"));
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("SESocket.PageRecieved\nheaders:") + headers.Source()
                                             + QStringLiteral("\nURL: ") + shown);
    }
}

void SEBacklinks::Error(int)
{
    drop();
}

void SEBacklinks::TimedOut()
{
    drop();
}

void SEBacklinks::drop()
{
    // The socket is freed before the signal, so a slot already finds it available. Remembering the
    // old state keeps a late error or time-out on an idle socket from reporting the same query
    // twice.
    const bool wasInUse = mInUse;
    mInUse = false;
    if (wasInUse)
        emit failedScan(MyQueueItem);
}

#include "SESocket.h"

#include "SEConfig.h"
#include "mRankChecker.h"

#include <db/DBGlobals.h>
#include <db/DBInternal.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/mURLs.h>
#include <platform/RuntimeException.h>
#include <platform/TextEncoding.h>

#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <cmath>
#include <optional>
#include <set>

namespace {

const QString kYandexUserAgent = QStringLiteral(
    "Mozilla/5.0 (Macintosh; U; Intel Mac OS X 10_6_7; en-us) AppleWebKit/533.21.1 (KHTML, like Gecko) "
    "Version/5.0.5 Safari/533.21.1");

SECaptchaPrompt &defaultPrompt()
{
    static SECaptchaPrompt prompt;
    return prompt;
}

bool isHttpAddress(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
           || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The page text: read in the character set that Content-Type names (the text after its first "=" up to
// the next), UTF-8 when it names none or one unknown.
QString pageText(int httpStatus, const platform::InternetHeaders &headers, const QByteArray &content)
{
    const QString type = headers.Value(QStringLiteral("Content-Type"));
    if (content.isEmpty() || httpStatus == 0 || type.isEmpty())
        return QString::fromUtf8(content);
    const qsizetype equals = type.indexOf(u'=');
    QString name = equals < 0 ? QString() : type.mid(equals + 1).section(u'=', 0, 0);
    name = name.section(u';', 0, 0).trimmed().remove(u'"');
    const platform::TextEncoding encoding(name);
    return encoding.IsValid() ? encoding.Decode(content) : QString::fromUtf8(content);
}

QString number(double value)
{
    return std::floor(value) == value ? QString::number(qint64(value)) : QString::number(value, 'f', 1);
}

} // namespace

SESocket::SESocket(QObject *parent) : HTTPSocketZorp(parent)
{
}

SESocket::~SESocket() = default;

void SESocket::setDefaultCaptchaPrompt(SECaptchaPrompt prompt)
{
    defaultPrompt() = std::move(prompt);
}

QString SESocket::FillTemplate(const QKeywords &query, const QString &engineName)
{
    const int maxResults = Preferences::IntegerValue(QString::fromLatin1(PreferenceKeys::kMaxResults),
                                                     PreferenceKeys::kMaxResultsDefault);
    const qint64 p = query.Position;
    QString keyword = QString::fromLatin1(QUrl::toPercentEncoding(query.Keyword));
    keyword.replace(QLatin1String("%20"), QLatin1String("+"));
    const auto value = [&](const QString &token) -> std::optional<QString> {
        if (token == QLatin1String("[^0]"))
            return keyword;
        if (token == QLatin1String("[^1]"))
            return QStringLiteral("10");
        if (token == QLatin1String("[^2]"))
            return QString::number(std::min(100, maxResults));
        if (token == QLatin1String("[^3]"))
            return QString::number(p + 1);
        if (token == QLatin1String("[^4]") || token == QLatin1String("[^8]"))
            return QString::number(p);
        if (token == QLatin1String("[^6]"))
            return number(double(p) / 10 + 1);
        if (token == QLatin1String("[^7]"))
            return QString::number(std::min(50, maxResults));
        if (token == QLatin1String("[^9]"))
            return QString::number(qint64(std::ceil(double(p) / 50)));
        if (token == QLatin1String("[^YID]"))
            return SEConfig::YID();
        if (token == QLatin1String("[^BID]"))
            return SEConfig::BID();
        return std::nullopt;
    };
    const QString &tmpl = query.SearchEngineURL;
    QString url;
    url.reserve(tmpl.size() + keyword.size());
    std::set<QString> filled;
    for (qsizetype i = 0; i < tmpl.size();) {
        if (tmpl.at(i) == u'[' && i + 1 < tmpl.size() && tmpl.at(i + 1) == u'^') {
            const qsizetype close = tmpl.indexOf(u']', i + 2);
            if (close > 0) {
                const QString token = tmpl.mid(i, close - i + 1);
                if (!filled.count(token)) {
                    if (const std::optional<QString> text = value(token)) {
                        filled.insert(token);
                        url += *text;
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        url += tmpl.at(i++);
    }
    const bool google = engineName.left(6).compare(QLatin1String("Google"), Qt::CaseInsensitive) == 0;
    if (google && Preferences::BooleanValue(QString::fromLatin1(PreferenceKeys::kHundredResults),
                                            PreferenceKeys::kHundredResultsDefault))
        url += QStringLiteral("&num=100");
    return url;
}

QString SESocket::ReportedHeaders(const platform::InternetHeaders &headers)
{
    QStringList lines;
    for (int i = 0; i < headers.Count(); ++i) {
        const QString name = headers.Name(i);
        const bool secret = name.compare(QLatin1String("Cookie"), Qt::CaseInsensitive) == 0
                            || name.compare(QLatin1String("Set-Cookie"), Qt::CaseInsensitive) == 0;
        lines << name + QStringLiteral(": ") + (secret ? QStringLiteral("(not shown)") : headers.Value(i));
    }
    return lines.join(QStringLiteral("\r\n"));
}

bool SESocket::isEngine(const char *prefix) const
{
    return SearchEngineName.left(6).compare(QLatin1String(prefix), Qt::CaseInsensitive) == 0;
}

void SESocket::Start(const QString &url)
{
    m_startURL = url;
}

void SESocket::DoNextItem()
{
    emit nextItem();
}

void SESocket::GetNextItem(std::shared_ptr<QKeywords> query)
{
    try {
        InUse = true;
        ++m_queryNumber;
        m_redirects = 0;
        lastCookie.clear();
        MyQueueItem = std::move(query);
        SearchEngineName = DBGlobals::MyDB() ? DBGlobals::MyDB()->GetSENameForId(MyQueueItem->seId) : QString();
        KeywordName = MyQueueItem->Keyword;

        // Every query starts from its own headers: a cookie or user agent of an earlier query or of
        // another engine never goes along.
        ClearRequestHeaders();
        SetRequestHeader(QStringLiteral("Connection"), QStringLiteral("close"));
        SetRequestHeader(QStringLiteral("Accept-Charset"), QStringLiteral("ISO-8859-1,UTF-8;q=0.7,*;q=0.7"));
        SetRequestHeader(QStringLiteral("Cache-Control"), QStringLiteral("no"));
        SetRequestHeader(QStringLiteral("Referer"), SEConfig::Referer());
        SetRequestHeader(QStringLiteral("Accept-Language"), QStringLiteral("en;q=0.7,en-us;q=0.3"));
        const QString googleCookie = mRankChecker::GetGoogleCookie();
        if (!googleCookie.isEmpty() && isEngine("Google"))
            SetRequestHeader(QStringLiteral("Cookie"), googleCookie);
        const QString yandexCookie = mRankChecker::GetYandexCookie();
        if (!yandexCookie.isEmpty() && isEngine("Yandex")) {
            SetRequestHeader(QStringLiteral("User-Agent"), kYandexUserAgent);
            SetRequestHeader(QStringLiteral("Cookie"), yandexCookie);
        }
        send(FillTemplate(*MyQueueItem, SearchEngineName));
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("SESocket.GetNextItem"));
    }
}

void SESocket::send(const QString &url)
{
    if (!isHttpAddress(url)) {
        // Reported like a socket error, after GetNextItem has returned.
        const quint64 queryNumber = m_queryNumber;
        QTimer::singleShot(0, this, [this, queryNumber] {
            if (!WillBeDestroyed && queryNumber == m_queryNumber)
                fail(HTTPSocket::kOpenConnectionError);
        });
        return;
    }
    SetDefaultPort(url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) ? 443 : 80);
    SetConnectTimeout(ReplyTimeout);
    SetIdleTimeout(ReplyTimeout);
    Get(url);
}

void SESocket::Error(int code)
{
    try {
        fail(code);
    } catch (platform::RuntimeException &e) {
        e.setMessage(QStringLiteral("Error retrieving search results for '") + KeywordName + QStringLiteral("' in ")
                     + SearchEngineName + QStringLiteral(" code:") + QString::number(code));
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("SESocket.Error Socket Error") + QString::number(code));
    }
}

void SESocket::fail(int code)
{
    emit updateStatus(QStringLiteral("Error retrieving search results for '") + KeywordName + QStringLiteral("' in ")
                      + SearchEngineName);
    emit errorOccurred(code);
    InUse = false;
    emit nextItem();
}

void SESocket::finish(const QString &status)
{
    emit updateStatus(status);
    InUse = false;
    emit finishedScan(MyQueueItem);
    emit nextItem();
}

void SESocket::PageReceived(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                            const QByteArray &content)
{
    if (!MyQueueItem)
        return;
    try {
        handlePage(url, httpStatus, headers, content);
    } catch (platform::RuntimeException &e) {
        e.setMessage(QStringLiteral("HTTPStatus: ") + QString::number(httpStatus));
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("SESocket.PageRecieved\nheaders:") + ReportedHeaders(headers)
                                             + QStringLiteral("\nURL: ") + url);
    }
}

void SESocket::handlePage(const QString &url, int httpStatus, const platform::InternetHeaders &headers,
                          const QByteArray &content)
{
    const QString text = pageText(httpStatus, headers, content);
    const QString where = QStringLiteral("'") + KeywordName + QStringLiteral("' in ") + SearchEngineName;
    if (httpStatus == 301 || httpStatus == 302) {
        emit updateStatus(QStringLiteral("Redirect for ") + where);
        if (m_redirects >= kMaxRedirects) {
            fail(kTooManyRedirects);
            return;
        }
        ++m_redirects;
        QString target = headers.Value(QStringLiteral("location"));
        lastCookie = headers.Values(QStringLiteral("Set-Cookie")).value(0).section(u';', 0, 0);
        // Kept for the rest of this chain only: the next query clears the headers.
        if (!lastCookie.isEmpty())
            SetRequestHeader(QStringLiteral("Cookie"), lastCookie);
        if (!mURLs::isFullURL(target))
            target = mURLs::ResolveRelativeURL(target, url);
        if (!isHttpAddress(target)) {
            fail(HTTPSocket::kOpenConnectionError);
            return;
        }
        Get(target);
        return;
    }
    if (httpStatus == 200 && url.contains(QLatin1String("yandex"), Qt::CaseInsensitive)
        && url.contains(QLatin1String("showcaptcha?"), Qt::CaseInsensitive)) {
        MyQueueItem->Content = text;
        showCaptcha({SECaptchaRequest::Kind::Yandex, url, text, headers, lastCookie});
        return;
    }
    if (httpStatus == 200) {
        MyQueueItem->Content = text;
        finish(QStringLiteral("Results received for ") + where);
        return;
    }
    if (httpStatus == 503 && isEngine("Google")) {
        MyQueueItem->Content = text;
        showCaptcha({SECaptchaRequest::Kind::Google, url, text, headers, QString()});
        return;
    }
    MyQueueItem->Content = text;
    finish(QStringLiteral("HTTP Error ") + QString::number(httpStatus) + QStringLiteral(" for ") + where);
}

void SESocket::showCaptcha(SECaptchaRequest request)
{
    const SECaptchaPrompt &prompt = CaptchaPrompt ? CaptchaPrompt : defaultPrompt();
    const quint64 queryNumber = m_queryNumber;
    if (!prompt) {
        QTimer::singleShot(0, this, [this, queryNumber] { captchaFinished(false, queryNumber); });
        return;
    }
    QPointer<SESocket> self(this);
    prompt(request, [self, queryNumber](bool ok) {
        if (self)
            self->captchaFinished(ok, queryNumber);
    });
}

void SESocket::captchaFinished(bool ok, quint64 queryNumber)
{
    if (WillBeDestroyed || queryNumber != m_queryNumber || !MyQueueItem)
        return;
    if (ok) {
        GetNextItem(MyQueueItem);
        return;
    }
    emit overuseError(MyQueueItem);
    finish(QStringLiteral("Overuse error for '") + KeywordName + QStringLiteral("' in ") + SearchEngineName);
}

/*
 * Downloads a competitor's page, then the external files it refers to if their size is wanted,
 * then the site's sitemap, and sends the collected page info to the receiver in one message.
 * Requests run one after another, with mStatus holding the step: 1 page, 2 external files, 3
 * sitemap. Answers, errors, timeouts and refused addresses all come back through GetNextItem,
 * which chooses the next step from mStatus. A failure does not end the chain, so the later steps
 * still run and the receiver still gets its message. m_awaiting makes sure that a request moves
 * the chain on once only.
 */
#include "cPageDownloader.h"

#include <analysis/mAnalyze.h>
#include <foundation/CaptainsLog.h>
#include <foundation/Preferences.h>
#include <foundation/StringFunctions.h>
#include <foundation/messagenames.h>
#include <foundation/messenger.h>
#include <foundation/mURLs.h>
#include <local/cFoundURL.h>
#include <platform/TextEncoding.h>
#include <spy/details/SitemapParser.h>

#include <QTimer>

#include <limits>

namespace {

bool isWebAddress(const QString &url)
{
    return url.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

// The charset a Content-Type value names: the text after its first "=" up to any second one, without
// quotes and blanks; UTF-8 when none is named or the name is unknown.
platform::TextEncoding encodingOf(const QString &contentType)
{
    // For text/html; charset="ISO-8859-1"; a=b the second field is "ISO-8859-1"; a with its
    // quotes. Cutting at the semicolon and dropping the quotes leaves ISO-8859-1.
    const QStringList fields = contentType.split(u'=');
    if (fields.size() < 2)
        return platform::TextEncoding::UTF8();
    QString name = fields.at(1);
    name.remove(QLatin1String("charset="), Qt::CaseInsensitive);
    name = name.trimmed();
    const int semicolon = name.indexOf(u';');
    if (semicolon >= 0)
        name.truncate(semicolon);
    name.remove(u'"').remove(u'\'');
    name = name.trimmed();
    if (name.isEmpty())
        return platform::TextEncoding::UTF8();
    platform::TextEncoding encoding(name);
    return encoding.IsValid() ? encoding : platform::TextEncoding::UTF8();
}

} // namespace

cPageDownloader::cPageDownloader(QObject *parent)
    : TimeOutSecureSocket(parent)
{
    numRedirects = 0;
    SetRequestHeader(QStringLiteral("user-agent"), QString::fromLatin1(kUserAgent));
    SetMaximumBodySize(kMaximumBodyBytes);
    // Read at construction and not again by the steps below, so they do not notice a later change
    // of the preference.
    doGetPageSize = Preferences::BooleanValue(QStringLiteral("Get_Full_Page_Size"), false);
}

QString cPageDownloader::StatusText(int status)
{
    switch (status) {
    case 1:
        return QStringLiteral("Getting Website");
    case 2:
        return QStringLiteral("Getting External Files");
    case 3:
        return QStringLiteral("Getting Sitemap");
    default:
        return {};
    }
}

void cPageDownloader::setStatus(int status)
{
    mStatus = status;
    emit statusUpdated(StatusText(status));
}

void cPageDownloader::GetDetails(const cFoundURL &page, messenger *receiver)
{
    feedback = receiver;
    // The pointer becomes null when the receiver is destroyed. The flag beside it remembers that
    // there was a QObject at all, so that null can later be told from a receiver that never was
    // one.
    m_feedbackObject = dynamic_cast<QObject *>(receiver);
    m_feedbackIsObject = !m_feedbackObject.isNull();
    my_url = page.URL;
    // A fresh record, so no size, content or priority of an earlier page carries over into this
    // one.
    pageInfo = cCompetitorPageInfo();
    pageInfo.URL = page.URL;
    pageInfo.seId = page.seID;
    pageInfo.KeywordPhrase = page.Keyword;
    numRedirects = 0;
    setStatus(1);
    currentURL = my_url;
    request(my_url);
}

void cPageDownloader::request(const QString &url)
{
    // Each request gets its own number, which lets the delayed refusal below see whether it is
    // still the current one.
    const quint64 serial = ++m_requestSerial;
    // Set before sending, so that an answer arriving from within Get would already be accepted.
    m_awaiting = true;
    if (isWebAddress(url)) {
        Get(url, kTimeoutMs);
        return;
    }
    // Never handed to the transfer library (file:, ftp:, data: ...): answered as a refused address, from
    // the event loop so that a long list of such files does not recurse.
    QTimer::singleShot(0, this, [this, serial] {
        // If a refused address is request 5 and request 6 starts before the timer fires, the
        // numbers differ and the refusal is dropped instead of answering for request 6.
        if (!WillBeDestroyed && m_awaiting && serial == m_requestSerial)
            GetNextItem(kRefusedAddressCode, {}, {});
    });
}

void cPageDownloader::PageReceived(const QString &, int httpStatus, const platform::InternetHeaders &headers,
                                   const QByteArray &content)
{
    GetNextItem(httpStatus, content, headers);
}

void cPageDownloader::Error(int code)
{
    GetNextItem(code, {}, {});
}

void cPageDownloader::TimedOut()
{
    GetNextItem(kTimedOutCode, {}, {});
}

bool cPageDownloader::AuthenticationRequired(const platform::InternetHeaders &, QString &, QString &)
{
    // No credentials are ever offered. The next step's request replaces this one; after the last step
    // m_awaiting drops the challenge's own answer.
    GetNextItem(kAuthenticationCode, {}, {});
    return false;
}

void cPageDownloader::GetNextItem(int code, const QByteArray &body, const platform::InternetHeaders &headers)
{
    // Only the first answer to a request counts; a second one, such as an error after a timeout,
    // is ignored.
    if (!m_awaiting)
        return;
    // Cleared before the switch because the steps below may send the next request, which sets it
    // again. Clearing it afterwards would throw away that request's answer.
    m_awaiting = false;
    CaptainsLog::Add(QString::number(mStatus) + u' ' + QString::number(code) + u' ' + currentURL);
    switch (mStatus) {
    case 1:
        pageAnswered(code, body, headers);
        break;
    case 2: {
        // Added in 64 bits and capped: 2147483000 plus 1000 is stored as 2147483647 instead of
        // overflowing. An error or timeout comes with an empty body and adds 0.
        const qint64 total = qint64(pageInfo.TotalPageSize) + body.size();
        pageInfo.TotalPageSize = static_cast<qint32>(qMin<qint64>(total, std::numeric_limits<qint32>::max()));
        GetNextExternalFile();
        break;
    }
    case 3:
        sitemapAnswered(body);
        break;
    default:
        break;
    }
}

void cPageDownloader::pageAnswered(int code, const QByteArray &body, const platform::InternetHeaders &headers)
{
    emit startedWebsite(my_url);
    emit updateLog(QStringLiteral("Downloading: ") + my_url + QStringLiteral(": ") + QString::number(code));
    pageInfo.setHTTPStatusCode(code);
    if (code == 200) {
        contentStep(body, headers);
        return;
    }
    if (code == 301 || code == 302) {
        ++numRedirects;
        // The redirect past the limit is not followed; its own answer is taken as the page, which
        // also ends a redirect loop.
        if (numRedirects > kMaximumRedirects) {
            emit updateLog(QStringLiteral("Too many redirects for: ") + currentURL);
            contentStep(body, headers);
            return;
        }
        const QString location = headers.Value(QStringLiteral("Location"));
        emit updateLog(QStringLiteral("Redirecting too: ") + location);
        const QString target = mURLs::isFullURL(location) ? location : mURLs::ResolveRelativeURL(location, currentURL);
        if (!isWebAddress(target)) {
            // A redirect off the web (file:, ftp:, an empty Location) is not followed: this answer is the page.
            emit updateLog(QStringLiteral("HTTP Error for: ") + currentURL + QStringLiteral(": ")
                           + QString::number(kRefusedAddressCode));
            contentStep(body, headers);
            return;
        }
        // mStatus stays 1, so the target's answer comes back to this method and may redirect
        // again.
        request(target);
        return;
    }
    emit updateLog(QStringLiteral("HTTP Error for: ") + currentURL + QStringLiteral(": ") + QString::number(code));
    contentStep(body, headers);
}

void cPageDownloader::contentStep(const QByteArray &body, const platform::InternetHeaders &headers)
{
    // An empty body leaves size and content as the fresh record had them. Otherwise the size is
    // set, not added: it begins the sum to which step 2 adds the external files.
    if (!body.isEmpty()) {
        pageInfo.TotalPageSize = static_cast<qint32>(body.size());
        pageInfo.contentType = headers.Value(QStringLiteral("content-type"));
        const QString contentType = headers.Value(QStringLiteral("Content-Type"));
        platform::TextEncoding encoding;
        // Without a Content-Type the encoding is worked out from the bytes themselves, with UTF-8
        // as the last resort.
        if (contentType.isEmpty())
            StringFunctions::GetCorrectEncoding(body, encoding);
        else
            encoding = encodingOf(contentType);
        if (!encoding.IsValid())
            encoding = platform::TextEncoding::UTF8();
        pageInfo.PageContent = encoding.Decode(body);
    }
    GetExternalFiles(body);
}

void cPageDownloader::GetExternalFiles(const QByteArray &body)
{
    ExternalURLs.clear();
    // The file list is taken from the decoded text, so contentStep has to fill PageContent first.
    // With the option off the list stays empty and step 2 passes straight on to the sitemap.
    if (doGetPageSize && !body.isEmpty())
        ExternalURLs = mAnalyze::GetAllExternalFiles(pageInfo.PageContent, false);
    setStatus(2);
    GetNextExternalFile();
}

void cPageDownloader::GetNextExternalFile()
{
    numRedirects = 0;
    if (ExternalURLs.isEmpty()) {
        // The step changes before the request goes out, as GetNextItem uses it to decide what the
        // answer is.
        setStatus(3);
        // The leading slash resolves to the site's root, whatever folder the page itself lies in.
        currentURL = mURLs::ResolveRelativeURL(QStringLiteral("/sitemap.xml"), my_url);
        emit updateLog(QStringLiteral("Getting XML Sitemap file: ") + currentURL);
        request(currentURL);
        return;
    }
    // Each round takes one entry off the list, failed files included, so the step is bound to end.
    const QString entry = ExternalURLs.takeLast();
    currentURL = mURLs::ResolveRelativeURL(entry, my_url);
    emit updateLog(QStringLiteral("Getting external file: ") + currentURL);
    request(currentURL);
}

void cPageDownloader::sitemapAnswered(const QByteArray &body)
{
    static const QByteArray kNamespace = QByteArrayLiteral("xmlns=\"http://www.sitemaps.org/");
    // The namespace test keeps other answers, such as an HTML error page sent in the sitemap's
    // place, from being parsed. A sitemap that does not list my_url leaves the priority as it was.
    if (!body.isEmpty() && body.contains(kNamespace)) {
        SitemapParser sitemap;
        sitemap.LoadString(body);
        if (const SitemapURLItem *item = sitemap.HasURL(my_url))
            pageInfo.XMLSitemapPriority = item->GetPriority();
    } else {
        pageInfo.XMLSitemapPriority = 0;
    }
    // A receiver that is a QObject and has gone (its window closed without closing us) hears nothing.
    if (feedback == nullptr || (m_feedbackIsObject && m_feedbackObject.isNull()))
        return;
    // The record travels as a copy inside the QVariant, so a later GetDetails can reset pageInfo
    // without changing what was sent.
    feedback->SendMessage(QString(MessageNames::kCADone), QVariant::fromValue(pageInfo));
}

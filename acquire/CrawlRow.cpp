#include "CrawlRow.h"

#include <foundation/mServer.h>
#include <platform/Localization.h>

namespace {

QString text(const char *name, const QString &fallback)
{
    return platform::LocalizedText(QStringLiteral("cLSTWebsiteList.") + QLatin1String(name), fallback);
}

} // namespace

QString CrawlRow::statusText() const
{
    switch (state) {
    case Waiting:
        return {};
    case Fetching:
        if (received == 0 && total == 0)
            return text("kDownloading", QStringLiteral("Downloading..."));
        return QString::number(received) + u'/' + QString::number(total > 0 ? total : received * 10);
    case Done:
        return text("kDone", QStringLiteral("Done"));
    default:
        // A socket's error in its short words: the list's status column has no room for the whole sentence,
        // which failureText gives.
        if (code < 0 || (code >= 300 && code < 600))
            return failureText(code);
        return mServer::SocketErrorWords(code);
    }
}

QString CrawlRow::failureText(int code)
{
    switch (code) {
    case kTimedOut:
        return text("kTimedOut", QStringLiteral("Timed Out"));
    case kTooLarge:
        return text("kTooLarge", QStringLiteral("Too large"));
    case kExcludedByRobots:
        return text("kExcludedByRobots", QStringLiteral("Excluded by robots.txt"));
    case kOffSite:
        return text("kOffSite", QStringLiteral("Not on the site"));
    case kNotSaved:
        return text("kNotSaved", QStringLiteral("Could not be saved"));
    case kTooManyRedirects:
        return text("kTooManyRedirects", QStringLiteral("Too many redirects"));
    case kRobotsUnreachable:
        return text("kRobotsUnreachable", QStringLiteral("Excluded: robots.txt unreachable"));
    case 404:
        return text("kNotFound", QStringLiteral("Not Found"));
    default:
        break;
    }
    if (code >= 300 && code < 600)
        return text("kHTTPStatus", QStringLiteral("HTTP %1")).arg(code);
    // A socket's code the sentences do not know comes back as its number: the short words say what it means.
    const QString sentence = mServer::ReturnSocketError(code);
    return sentence == QString::number(code) ? mServer::SocketErrorWords(code) : sentence;
}

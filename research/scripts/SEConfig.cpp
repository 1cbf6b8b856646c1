#include "SEConfig.h"

#include <foundation/AppIdentity.h>
#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <foundation/VendorSite.h>

#include <QRegularExpression>
#include <QUrl>

namespace {

QString setting(const char *key, const char *fallback)
{
    return Preferences::StringValue(QString::fromLatin1(key), QString::fromLatin1(fallback)).trimmed();
}

QString hostOr(const char *key, const char *fallback)
{
    const QString host = setting(key, fallback);
    return SEConfig::isHostName(host) ? host : QString::fromLatin1(fallback);
}

// Identifiers go into a query string: only characters that need no encoding are kept.
QString identifierOr(const char *key, const char *fallback)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._~-]{0,200}$"));
    const QString value = setting(key, fallback);
    return plain.match(value).hasMatch() ? value : QString::fromLatin1(fallback);
}

} // namespace

namespace SEConfig {

bool isHostName(const QString &text)
{
    static const QRegularExpression host(
        QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252}[A-Za-z0-9])?(:[0-9]{1,5})?$"));
    return host.match(text).hasMatch();
}

bool isSiteAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"))
           && !url.host().isEmpty() && (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery()
           && !url.hasFragment() && url.userInfo().isEmpty();
}

QString ScriptServer()
{
    for (const char *key : {PreferenceKeys::kScriptServer, PreferenceKeys::kWebHost}) {
        const QString value = setting(key, "");
        if (isSiteAddress(value))
            return QUrl(value).toString(QUrl::RemovePath | QUrl::StripTrailingSlash);
    }
    return VendorSite::WebSite();
}

QString ScriptDocumentURL()
{
    return ScriptServer() + QStringLiteral("/orvanta_searchengines.php");
}

QString GoogleCaptchaAddress()
{
    return QStringLiteral("http://") + hostOr(PreferenceKeys::kGoogleCaptchaHost, PreferenceKeys::kGoogleCaptchaHostDefault);
}

QString YandexCaptchaAddress()
{
    return QStringLiteral("http://") + hostOr(PreferenceKeys::kYandexCaptchaHost, PreferenceKeys::kYandexCaptchaHostDefault);
}

QString Referer()
{
    const QString value = setting(PreferenceKeys::kSearchReferer, PreferenceKeys::kSearchRefererDefault);
    return isSiteAddress(value) ? value : QString::fromLatin1(PreferenceKeys::kSearchRefererDefault);
}

QString YID()
{
    return identifierOr(PreferenceKeys::kSearchYID, PreferenceKeys::kSearchYIDDefault);
}

QString BID()
{
    return identifierOr(PreferenceKeys::kSearchBID, PreferenceKeys::kSearchBIDDefault);
}

QString ScriptUserAgent()
{
    return QString::fromLatin1(AppIdentity::kProductName).toLower() + QStringLiteral("-searchengines/1.0");
}

} // namespace SEConfig

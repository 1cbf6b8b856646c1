#include "mRankChecker.h"

#include <foundation/PreferenceKeys.h>
#include <foundation/Preferences.h>
#include <platform/Date.h>

namespace {

std::function<double()> &testClock()
{
    static std::function<double()> c;
    return c;
}

double now()
{
    return testClock() ? testClock()() : platform::Date::now().TotalSeconds();
}

void store(const char *cookieKey, const char *timeKey, const QString &cookie)
{
    Preferences::setStringValue(QString::fromLatin1(cookieKey), cookie);
    Preferences::setDoubleValue(QString::fromLatin1(timeKey), now());
}

QString fresh(const char *cookieKey, const char *timeKey)
{
    const QString cookie = Preferences::StringValue(QString::fromLatin1(cookieKey), QString());
    if (cookie.isEmpty())
        return {};
    // A missing time reads 0, which is long past: the cookie counts as expired.
    const double age = now() - Preferences::DoubleValue(QString::fromLatin1(timeKey), 0);
    return age < mRankChecker::kCookieLifetime ? cookie : QString();
}

} // namespace

namespace mRankChecker {

void SetGoogleCookie(const QString &cookie)
{
    store(PreferenceKeys::kGoogleCookie, PreferenceKeys::kGoogleCookieCache, cookie);
}

QString GetGoogleCookie()
{
    return fresh(PreferenceKeys::kGoogleCookie, PreferenceKeys::kGoogleCookieCache);
}

void SetYandexCookie(const QString &cookie)
{
    store(PreferenceKeys::kYandexCookie, PreferenceKeys::kYandexCookieCache, cookie);
}

QString GetYandexCookie()
{
    return fresh(PreferenceKeys::kYandexCookie, PreferenceKeys::kYandexCookieCache);
}

void setClock(std::function<double()> c)
{
    testClock() = std::move(c);
}

} // namespace mRankChecker

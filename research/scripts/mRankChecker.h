#pragma once

#include <QString>

#include <functional>

// The captcha cookies of Google and Yandex: each kept in the settings store with the time it was
// stored, and handed back while it is younger than 18,000 seconds. Main thread only.
namespace mRankChecker {

inline constexpr double kCookieLifetime = 18000; // seconds

void SetGoogleCookie(const QString &cookie);
QString GetGoogleCookie();
void SetYandexCookie(const QString &cookie);
QString GetYandexCookie();

// The clock in seconds (platform::Date's total seconds); tests replace it, an empty function restores it.
void setClock(std::function<double()> clock);

} // namespace mRankChecker

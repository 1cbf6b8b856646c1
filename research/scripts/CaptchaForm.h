#pragma once

#include <platform/Dictionary.h>
#include <platform/InternetHeaders.h>

#include <QString>

#include <functional>

// Reading a captcha page and writing its answer, for the Google and Yandex captcha windows.
namespace CaptchaForm {

// Calls `tag` with each text that runs from a "<" to the nearest ">" after it, left to right, each
// search going on after the previous tag: what "<.*?>" with dot-matches-all finds, in one linear
// pass (the pattern itself is quadratic on a page of "<" without ">").
void ScanTags(const QString &body, const std::function<void(const QString &tag)> &tag);

struct Page
{
    platform::Dictionary variables; // input name -> value, in page order; a later name replaces
    QString pictureSrc;             // the chosen img's src, its first "&amp;" made "&"
    bool hasPicture = false;
};

// Google: every img counts (the last wins); every input is taken.
Page ReadGooglePage(const QString &body);
// Yandex: only an img after the first form start tag counts (the last wins); inputs anywhere.
Page ReadYandexPage(const QString &body);

// "name=value&..." of the fields in their order, names and values percent-encoded as UTF-8; with
// dropEmptyNames a field without a name is left out.
QString Query(const platform::Dictionary &fields, bool dropEmptyNames);

// The first Set-Cookie header's text before its first ";"; "" without one.
QString FirstCookie(const platform::InternetHeaders &headers);

} // namespace CaptchaForm

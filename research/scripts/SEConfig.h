#pragma once

#include <QString>

// The configured addresses and values of the search-engine scripts (settings with harmless defaults,
// PreferenceKeys.h). Every value is checked before it goes into a URL: one that is no host or no http(s)
// address falls back to its default rather than pointing a request elsewhere.
namespace SEConfig {

// "http(s)://host[:port]" of the script server: the setting "SE_Script_Server", else "Web_Host", else
// the vendor's web site.
QString ScriptServer();
// The script document's address on that server.
QString ScriptDocumentURL();
// "http://" + the captcha service's host (no trailing slash).
QString GoogleCaptchaAddress();
QString YandexCaptchaAddress();
QString Referer();
QString YID();
QString BID();

// The user agent of the script download.
QString ScriptUserAgent();

// Whether `text` is "host" or "host:port" of plain host-name characters.
bool isHostName(const QString &text);
// Whether `text` is an http or https address with a host and nothing after it but "/".
bool isSiteAddress(const QString &text);

} // namespace SEConfig

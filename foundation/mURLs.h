#pragma once

#include <QString>
#include <QStringList>

// Classifying, taking apart, resolving and rewriting URLs held as text. Stateless: every function
// takes texts and returns a new value, none reports an error, and a text of an unexpected shape gives a
// defined result (often ""). Every literal test and search ignores letter case ('HTTP:' is a web
// prefix, 'WWW.' counts as "www."). Safe from any thread.
namespace mURLs {

// URL type ids, the result of GetURLTypeID.
constexpr int kOtherLink = 0;   // fax:, tel:, skype:, sip:, or an unknown scheme before the query
constexpr int kWebLink = 1;     // http:, https:, or a relative link
constexpr int kMailLink = 2;
constexpr int kScriptLink = 3;
constexpr int kNewsLink = 4;
constexpr int kGopherLink = 5;
constexpr int kFTPLink = 6;
constexpr int kFileLink = 7;

// The absolute URL of link against base; dot segments are resolved and a link never rises above the
// base's root. The link's own query and fragment stay where they stand.
QString ResolveRelativeURL(const QString &link, const QString &base);
int GetURLTypeID(const QString &url);
// True when the link is not to be resolved against a base (an absolute web link, or any other kind).
bool isFullURL(const QString &link);
// True for a web address: "://" within the first 10 characters or a leading "www.", but not "file://".
bool IsRemoteAddress(const QString &url);

// The last "/"-segment; "" when the text ends with "/".
QString GetCurrentDirectoryName(const QString &url);
// One level up: '.../docs/page.html' and '.../docs/sub/' both give '.../docs/'. With keepRoot, a step
// that would leave only the scheme ("http://") gives the input back.
QString GoUpDirectory(const QString &url, bool keepRoot = false);
// Scheme, "://", host and, when the URL had a path, one "/" (for a text beginning "www.": the host
// and its "/"); "" for any other text, also one whose "://" stood only in the query ("t?hp://a/").
QString GoToRoot(const QString &url);
// The URL reduced to its scheme part ('http://').
QString ReplaceWholeBase(const QString &url);

// Host without a leading "www" label; a port or user part stays.
QString GetBaseName(const QString &url);
// GetBaseName without a port: what a spy project's "domain" column holds ("example.com" for
// "http://www.example.com:8080/a").
QString GetBaseHost(const QString &url);
// The URL without scheme and a leading "www.".
QString StripURLPrefix(const QString &url);
// The domain of a URL or host text, letter case as written; "" for a "file://" URL.
QString GetDomainName(const QString &url);
// The label after the last "." ('example.co.uk' gives 'uk'); "" for a host given by its IPv4 or IPv6 address.
QString GetTLDForDomain(const QString &domain);

// The path from the first "/" after the host, without the fragment and, with dropQuery, the query; an
// address with a query and no path gives "/" and its query, as it is requested.
QString GetURLPath(const QString &url, bool dropQuery);
QString GetURLFileName(const QString &url);
// Name of the folder that holds the page; "" when that is the host's "www." label.
QString GetURLParentDir(const QString &url);
// The second-to-last "/"-part ('a/b/c.html' and 'a/b/' both give 'b').
QString GetParentDirectory(const QString &path);
QString RemoveFileNameFromURL(const QString &url);
// url and path joined by one "/" added when url does not end with one.
QString AddToURL(const QString &url, const QString &path);

QString StripAnchors(const QString &url);
QString StripAllVariables(const QString &url);
// The query, "?" included; "" when there is none.
QString GetVariableString(const QString &url);
// The URL without the query variables of the given names (letter case ignored).
QString StripVariables(const QString &url, const QStringList &names);
// In the query, "/" becomes "#47" and ":" is removed when the query holds either; else unchanged.
QString ConvertURLFileToSafeFileName(const QString &url);

} // namespace mURLs

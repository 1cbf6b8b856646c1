/*
 * Extracts from one fetched page its title, its link counts and the link back to the analysed
 * site. ParseWebSite makes two passes: the first reads the meta tags from the raw bytes to settle
 * the charset and the page-wide nofollow, the second scans the decoded text for links and the
 * title. The order matters, because the text cannot be decoded before the charset is known.
 * LinksToSite decides whether a link counts as a link back, by comparing host and path as
 * hostAndPath splits them. CharsetOf and DecodeAnswer also serve callers that need nothing but an
 * answer's text.
 */
#include "PageAnalysis.h"

#include "HTMLText.h"

#include <analysis/HTMLParse.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <foundation/mURLs.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>

#include <QDateTime>
#include <QRegularExpression>

namespace PageAnalysis {

namespace {

// The cache is searched by pointer, not by the pattern's characters, so callers pass string
// literals; a temporary buffer would leave a dangling key behind. The returned reference stays
// valid when the vector grows, because the entries own their patterns through unique_ptr. Being
// thread_local, a compiled pattern is not shared between threads.
platform::RegEx &dotAll(const char *text)
{
    // One compiled pattern per thread for each of the three fixed patterns.
    thread_local std::vector<std::pair<const char *, std::unique_ptr<platform::RegEx>>> cache;
    for (auto &entry : cache) {
        if (entry.first == text)
            return *entry.second;
    }
    auto re = std::make_unique<platform::RegEx>(QString::fromLatin1(text));
    re->Options().DotMatchAll = true;
    cache.emplace_back(text, std::move(re));
    return *cache.back().second;
}

// The charset named after the first "=" of a value ("text/html; charset=x" and a meta's content).
QString charsetName(const QString &value)
{
    // The 8 is the length of "charset=". A value without that word falls back to whatever follows
    // its first "=". The name then ends at a semicolon, comma or white space and loses its quotes:
    // text/html; charset="utf-8"; a=b gives utf-8.
    const qsizetype at = value.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
    QString name = at >= 0 ? value.mid(at + 8) : value.section(u'=', 1, 1);
    const qsizetype end = name.indexOf(QRegularExpression(QStringLiteral("[;,\\s]")));
    if (end >= 0)
        name.truncate(end);
    name.remove(u'"');
    name.remove(u'\'');
    return name.trimmed();
}

// Host and path of a URL without its scheme and "www." (host in lower case, port dropped).
void hostAndPath(const QString &url, QString &host, QString &path)
{
    const QString rest = mURLs::StripURLPrefix(url.trimmed());
    qsizetype end = rest.size();
    for (const QChar stop : {u'/', u'?', u'#'}) {
        const qsizetype at = rest.indexOf(stop);
        if (at >= 0 && at < end)
            end = at;
    }
    host = rest.left(end).toLower();
    const qsizetype colon = host.lastIndexOf(u':');
    // A bracketed IPv6 address has colons of its own, so no cut is made there.
    if (colon >= 0 && !host.contains(u']'))
        host.truncate(colon);
    // "example.com." names the same host as "example.com"; the dot can be seen only after the port
    // is gone.
    if (host.endsWith(u'.'))
        host.chop(1);
    if (host.contains(u'@'))
        host = host.section(u'@', -1);
    path = rest.mid(end);
    const qsizetype cut = path.indexOf(QRegularExpression(QStringLiteral("[?#]")));
    if (cut >= 0)
        path.truncate(cut);
}

} // namespace

platform::TextEncoding CharsetOf(const QString &contentType)
{
    if (contentType.isEmpty())
        return {};
    const QString name = charsetName(contentType);
    if (name.isEmpty())
        return {};
    return platform::TextEncoding(name);
}

QString DecodeAnswer(const QByteArray &content, const QString &contentType)
{
    const platform::TextEncoding encoding = CharsetOf(contentType);
    // Unlike ParseWebSite, this looks at no meta tag: a missing or unknown charset in the header
    // means UTF-8 at once.
    return encoding.IsValid() ? encoding.Decode(content) : QString::fromUtf8(content);
}

bool LinksToSite(const QString &target, const QString &analyzingURL)
{
    if (analyzingURL.trimmed().isEmpty() || target.trimmed().isEmpty())
        return false;
    // Only an absolute web link names a host.
    const QString t = target.trimmed();
    const bool web = t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive) || t.startsWith(QLatin1String("//"))
        || t.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
    if (!web)
        return false;
    QString targetHost, targetPath, siteHost, sitePath;
    // A scheme-relative link gets a scheme first, so that hostAndPath does not take its leading
    // "//" for the start of the path.
    hostAndPath(t.startsWith(QLatin1String("//")) ? QStringLiteral("http:") + t : t, targetHost, targetPath);
    hostAndPath(analyzingURL, siteHost, sitePath);
    if (siteHost.isEmpty() || targetHost.isEmpty())
        return false;
    // The dot in front of the host is what keeps strangers out: for "example.com",
    // "blog.example.com" passes and "notexample.com" does not.
    if (targetHost != siteHost && !targetHost.endsWith(u'.' + siteHost))
        return false;
    // When the analysed address is a whole site, each page on the host counts, and the path needs
    // no comparison.
    if (sitePath.isEmpty() || sitePath == QLatin1String("/"))
        return true;
    if (targetPath.isEmpty())
        targetPath = QStringLiteral("/");
    // The second test lets a target without the closing slash match: "/shop" counts for the
    // analysed path "/shop/".
    return targetPath.startsWith(sitePath, Qt::CaseInsensitive)
        || (sitePath.endsWith(u'/') && targetPath + u'/' == sitePath);
}

platform::Dictionary ParseWebSite(const Page &page)
{
    platform::Dictionary details;
    bool pageNoFollow = false;
    platform::TextEncoding encoding = CharsetOf(page.contentType);
    // Remembers that the header named a known charset; it then takes precedence over the meta tag
    // further down.
    const bool headerNamed = encoding.IsValid();
    int internal = 0;
    int outbound = 0;
    // This pass has its own try block: if the pattern fails, the charset and nofollow state found
    // so far are kept and the link pass still runs.
    try {
        // Meta pass over the bytes as one character each: the names and values it reads are ASCII.
        const QString raw = QString::fromLatin1(page.content);
        platform::RegEx &meta = dotAll("<meta\\s+[^>]+>");
        int start = 0;
        while (const platform::RegExMatch m = meta.Search(raw, start)) {
            // The next search begins behind this match. The pattern cannot match an empty string,
            // so each round moves forward and the loop ends.
            start = m.SubExpressionStartB(0) + m.SubExpressionLength(0);
            HTMLParse parser;
            const platform::Dictionary tag = parser.ParseTag(m.SubExpressionString(0));
            QString name = tag.Lookup(QStringLiteral("name"), QString()).toString();
            if (name.isEmpty())
                name = tag.Lookup(QStringLiteral("http-equiv"), QString()).toString();
            if (name.compare(QLatin1String("robots"), Qt::CaseInsensitive) == 0) {
                if (tag.Lookup(QStringLiteral("content"), QString()).toString().contains(QLatin1String("nofollow"), Qt::CaseInsensitive))
                    pageNoFollow = true;
            }
            if (name.compare(QLatin1String("Content-type"), Qt::CaseInsensitive) == 0) {
                const QString content = tag.Lookup(QStringLiteral("content"), QString()).toString();
                if (!content.isEmpty() && !headerNamed) {
                    const platform::TextEncoding named(charsetName(content));
                    // A meta tag with an unknown charset selects UTF-8 explicitly; an absent one
                    // leaves the encoding invalid, which leads to UTF-8 when the text is decoded.
                    encoding = named.IsValid() ? named : platform::TextEncoding::UTF8();
                }
                break;
            }
        }
    } catch (const platform::RuntimeException &e) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("ParseWebSite: meta pattern failed: ") + e.message());
    }
    // Decoded once, in the one charset chosen.
    const QString text = encoding.IsValid() ? encoding.Decode(page.content) : QString::fromUtf8(page.content);

    // Set before the scan, so these keys exist, and keep their order, even when no link is found
    // or the pattern fails.
    details.Value(QStringLiteral("linksToOriginalSite"), 0);
    details.Value(QStringLiteral("linkNoFollow"), 0);
    details.Value(QStringLiteral("anchorToOriginalSite"), QString());
    details.Value(QStringLiteral("linkToOriginalSite"), QString());
    const QString ownSite = mURLs::StripURLPrefix(page.domain);
    try {
        platform::RegEx &link = dotAll("(<a\\s+[^>]+>)(.*?)<\\\\?/?a>");
        int start = 0;
        while (const platform::RegExMatch m = link.Search(text, start)) {
            start = m.SubExpressionStartB(0) + m.SubExpressionLength(0);
            HTMLParse parser;
            const platform::Dictionary tag = parser.ParseTag(m.SubExpressionString(0));
            // A robots meta tag with nofollow applies to each link on the page; otherwise the
            // link's own rel value decides, and it must be exactly "nofollow".
            const bool noFollow = pageNoFollow
                || tag.Lookup(QStringLiteral("rel"), QString()).toString().trimmed().compare(QLatin1String("nofollow"), Qt::CaseInsensitive) == 0;
            const QString target = tag.Lookup(QStringLiteral("href"), QString()).toString();
            // Links that are not full URLs count as internal. page.domain ends in "/", so
            // "example.com/" does not also claim "example.community/". Since internal links leave
            // the loop here, a page's links to its own site are not reported as links back.
            if (!mURLs::isFullURL(target) || mURLs::StripURLPrefix(target).startsWith(ownSite, Qt::CaseInsensitive)) {
                ++internal;
                continue;
            }
            ++outbound;
            if (!LinksToSite(target, page.analyzingURL))
                continue;
            // With several links back, each one overwrites the values of the one before, so the
            // result describes the last of them.
            details.Value(QStringLiteral("linksToOriginalSite"), 1);
            details.Value(QStringLiteral("linkNoFollow"), noFollow ? 1 : 0);
            QString anchor = m.SubExpressionString(2);
            bool placeholder = false;
            const qsizetype img = anchor.indexOf(QLatin1String("<img "), 0, Qt::CaseInsensitive);
            if (img >= 0) {
                const qsizetype close = anchor.indexOf(u'>', img);
                if (close >= 0) {
                    HTMLParse imgParser;
                    const platform::Dictionary imgTag = imgParser.ParseTag(anchor.mid(img, close - img));
                    // An image link has no text of its own, so the image's alt text stands in for
                    // the anchor, and "<image>" does when there is no alt attribute. An alt that
                    // is present but empty gives an empty anchor.
                    placeholder = !imgTag.HasKey(QStringLiteral("alt"));
                    anchor = placeholder ? QStringLiteral("<image>") : imgTag.Value(QStringLiteral("alt")).toString();
                }
            }
            // The placeholder has the form of a tag: it is kept, not stripped.
            const QString plain = placeholder ? anchor : HTMLText::RemoveHTMLTags(anchor).trimmed();
            details.Value(QStringLiteral("anchorToOriginalSite"), HTMLText::EncodingToHTML(plain));
            details.Value(QStringLiteral("linkToOriginalSite"), target);
            details.Value(QStringLiteral("linkLastFound"), QDateTime::currentDateTime());
        }
        if (const platform::RegExMatch m = dotAll("<title>(.*)</title>").Search(text)) {
            QString title = m.SubExpressionString(1);
            title.remove(u'\r');
            title.remove(u'\n');
            // Stored and shown as the reader sees it: "Part&#160;I." is "Part I." with a no-break space.
            details.Value(QStringLiteral("title"), HTMLText::DecodeReferences(title.trimmed()));
        }
    } catch (const platform::RuntimeException &e) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("ParseWebSite: pattern failed: ") + e.message());
    }
    // Outside the try block, so the counts reached before a pattern failure are still reported.
    details.Value(QStringLiteral("internalLinks"), internal);
    details.Value(QStringLiteral("outboundLinks"), outbound);
    details.Value(QStringLiteral("ip"), page.remoteAddress);
    details.Value(QStringLiteral("country"), page.country);
    return details;
}

} // namespace PageAnalysis

#pragma once

#include <platform/Dictionary.h>
#include <platform/TextEncoding.h>

#include <QByteArray>
#include <QString>

// The analysis of a page that may link to the analysed site: whether it does, with which anchor text,
// target and nofollow state, its internal and outbound link counts, its title, and the server's
// address and country. The result's keys are the spy project's URL columns.
namespace PageAnalysis {

struct Page
{
    QByteArray content;         // the page's bytes as they came
    QString contentType;        // the answer's "Content-Type" value ("" when none)
    QString domain;             // site root of the requested URL, ending in "/"
    QString analyzingURL;       // the analysed site; "" looks for no link back
    QString remoteAddress;      // the answering server's IP
    QString country;            // that address's country, "" when unknown
};

// The encoding a "Content-Type" value names in its charset parameter; invalid when it names none or
// one the converter does not know.
platform::TextEncoding CharsetOf(const QString &contentType);
// The text of bytes in the header's charset, else UTF-8.
QString DecodeAnswer(const QByteArray &content, const QString &contentType);

// Whether the link target leads to the analysed site: the target's host (without "www.") equals the
// analysed host or ends in "." + it, and its path begins with the analysed path. A host named only in
// the query ("?ref=example.com") or as a prefix of another ("example.com.evil.net") does not count.
bool LinksToSite(const QString &target, const QString &analyzingURL);

// Keys, in the order first set: linksToOriginalSite, linkNoFollow, anchorToOriginalSite,
// linkToOriginalSite, linkLastFound (QDateTime, only with a link back), title (only with a title),
// internalLinks, outboundLinks, ip, country. The page is decoded once: in the header's charset when it
// names a known one, else in the charset of its first Content-type meta, else as UTF-8. A pattern
// failure (the engine's limits) is logged and the dictionary holds what was found until then.
platform::Dictionary ParseWebSite(const Page &page);

} // namespace PageAnalysis

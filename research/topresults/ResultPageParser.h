#pragma once

#include <local/cFoundURL.h>

#include <db/records/QKeywords.h>
#include <platform/Date.h>

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace platform {
class RegEx;
}

// One search-engine result page turned into ranked results: the engine's parse code (a PCRE pattern
// whose groups 1 and 2 hold a result's URL and title, in either order) runs over the page; each match
// becomes a cleaned URL and a plain title, up to rank 10.
namespace ResultPageParser {

constexpr int kLastRank = 10;

struct Result
{
    QString URL;
    QString Title;
};

// Groups 1 and 2 of one match as URL and title: group 1 percent-decoded, then the three forms an
// engine may capture ("...</url" in group 2, "<web:Url>..." in group 2, the address in group 2) put
// the address into URL; the title is plain text.
Result FromGroups(const QString &group1, const QString &group2);

// A title as plain text: character references decoded first, then tags removed, so an escaped
// "&lt;script&gt;" never turns into a tag that is kept.
QString PlainTitle(const QString &title);

// Character references (named HTML entities, &#N; and &#xN;) as their characters; an unknown one stays.
QString DecodeEntities(const QString &text);

// A Google redirect link ("<target>&amp;sa=U&amp;ei=...") as its target: the marker must start past
// the tenth character; the named query variables are removed.
QString CleanRedirect(const QString &url, const QStringList &varsToStrip);

// Receives one result; false ends the page (a failed store).
using Store = std::function<bool(const QString &url, const QString &title, qint32 rank)>;

// Runs the compiled parse code over the query's page and hands each result, ranked from the query's
// Position on, to `store`; the found URL is appended to `found` before the store. Ends at rank 10, at
// a failed store or when the matches run out. An empty match moves the search one character on.
// Returns the number of matches used. Throws what the pattern's search throws (a PCRE2 limit).
int Parse(const QKeywords &query, platform::RegEx &parseCode, const QStringList &varsToStrip, QList<cFoundURL> &found,
          const Store &store, const std::function<void()> &yield = {});

} // namespace ResultPageParser

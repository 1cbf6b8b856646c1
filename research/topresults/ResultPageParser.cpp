/*
 * Turns a fetched page into ranked addresses with plain titles. Parse drives the loop: a match
 * goes through group and FromGroups, which sort out address and title, then the address through
 * CleanRedirect, and both reach the caller's store. Titles pass PlainTitle, which calls
 * DecodeEntities before the tags are removed. Nothing is kept here between calls; the regex object
 * holds the current match, so its groups must be read before the next search.
 */
#include "ResultPageParser.h"

#include <db/LinkItem.h>
#include <foundation/mURLs.h>
#include <platform/RegEx.h>
#include <platform/codec.h>

#include <libxml/HTMLparser.h>

namespace ResultPageParser {

namespace {

const QString kRedirectMarker = QStringLiteral("&amp;sa=U&amp;ei=");

bool contains(const QString &text, QLatin1String what)
{
    return text.contains(what, Qt::CaseInsensitive);
}

// A group that took no part (or that the pattern lacks) reads as "".
QString group(const platform::RegEx &regex, const QString &content, int index)
{
    const int at = regex.GroupStart(index);
    return at < 0 ? QString() : content.mid(at, regex.GroupLength(index));
}

} // namespace

QString DecodeEntities(const QString &text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != u'&') {
            out.append(c);
            ++i;
            continue;
        }
        // A name may have at most 32 characters before its semicolon; a lone & as in "Q & A" is
        // copied as it stands.
        const qsizetype semi = text.indexOf(u';', i + 1);
        if (semi < 0 || semi - i > 33) {
            out.append(c);
            ++i;
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        char32_t code = 0;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const uint value = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X') ? name.mid(2).toUInt(&ok, 16)
                                                                                               : name.mid(1).toUInt(&ok, 10);
            // Zero, surrogates and values past U+10FFFF leave code at 0, so the reference is
            // copied unchanged: "&#0;" stays "&#0;".
            if (ok && value > 0 && value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF))
                code = value;
        } else if (!name.isEmpty()) {
            const QByteArray utf8 = name.toUtf8();
            if (const htmlEntityDesc *entity = htmlEntityLookup(reinterpret_cast<const xmlChar *>(utf8.constData())))
                code = entity->value;
        }
        if (code == 0) {
            out.append(c);
            ++i;
            continue;
        }
        out.append(QString::fromUcs4(&code, 1));
        // Goes on behind the semicolon without rescanning the output, so only one level is
        // decoded: "&amp;lt;" becomes "&lt;", not "<".
        i = semi + 1;
    }
    return out;
}

QString PlainTitle(const QString &title)
{
    return mAnalyze::RemoveHTMLTags(DecodeEntities(title));
}

Result FromGroups(const QString &group1, const QString &group2)
{
    Result r{platform::DecodeURLComponent(group1), group2};
    if (r.Title.endsWith(QLatin1String("</url"), Qt::CaseInsensitive)) {
        const QString url = r.Title.left(r.Title.size() - 5);
        r.Title = r.URL;
        r.URL = url;
    }
    if (r.Title.startsWith(QLatin1String("<web:Url>"), Qt::CaseInsensitive)) {
        const QString url = r.Title.mid(9);
        r.Title = r.URL;
        r.URL = url;
    }
    if (!contains(r.URL, QLatin1String("://")) && contains(r.Title, QLatin1String("://")))
        std::swap(r.URL, r.Title);
    // Must come last: before the swaps the title may still hold the address and the "<web:Url>"
    // mark they look for.
    r.Title = PlainTitle(r.Title);
    return r;
}

QString CleanRedirect(const QString &url, const QStringList &varsToStrip)
{
    const qsizetype at = url.indexOf(kRedirectMarker, 0, Qt::CaseInsensitive);
    // Positions count from 1: the marker must start after the tenth character.
    if (at < 10)
        return url;
    QString cleaned = url;
    cleaned.replace(at, kRedirectMarker.size(), QStringLiteral("?") + kRedirectMarker);
    cleaned.replace(QLatin1String("&amp;"), QLatin1String("&"), Qt::CaseInsensitive);
    cleaned = mURLs::StripVariables(cleaned, varsToStrip);
    // With no variable left, the added "?" would dangle at the end.
    if (cleaned.endsWith(u'?'))
        cleaned.chop(1);
    return cleaned;
}

int Parse(const QKeywords &query, platform::RegEx &parseCode, const QStringList &varsToStrip, QList<cFoundURL> &found,
          const Store &store, const std::function<void()> &yield)
{
    const QString &content = query.Content;
    int used = 0;
    qint32 rank = query.Position;
    int start = 0;
    while (start <= content.size()) {
        if (!parseCode.SearchView(content, start))
            break;
        ++rank;
        // Counted before the store, so a failed store still returns at least 1 and 0 means that
        // nothing matched.
        ++used;
        const Result result = FromGroups(group(parseCode, content, 1), group(parseCode, content, 2));
        const QString url = CleanRedirect(result.URL, varsToStrip);
        found.append(cFoundURL{url, query.seId, query.Keyword});
        if (!store(url, result.Title, rank))
            break;
        // Read after store has returned, so store must not search with the same regex object.
        const int matchStart = parseCode.GroupStart(0);
        const int matchLength = parseCode.GroupLength(0);
        // An empty match would be found again at the same place: go on one character later.
        start = matchStart + qMax(1, matchLength);
        if (rank == kLastRank)
            break;
        if (yield)
            yield();
    }
    return used;
}

} // namespace ResultPageParser

#include "mURLs.h"

#include <platform/RegEx.h>
#include <platform/RuntimeException.h>

#include <algorithm>

namespace mURLs {

namespace {

constexpr auto ci = Qt::CaseInsensitive;

bool hasSchemeMarkNearStart(const QString &text)
{
    return text.left(10).contains(QLatin1String("://"));
}

QString beforeFirst(const QString &text, QLatin1Char mark)
{
    const qsizetype at = text.indexOf(mark);
    return at < 0 ? text : text.left(at);
}

QString dropLastCharacter(const QString &text)
{
    return text.isEmpty() ? text : text.chopped(1);
}

QString removeFirst(const QString &text, QLatin1String what)
{
    const qsizetype at = text.indexOf(what, 0, ci);
    if (at < 0)
        return text;
    QString result = text;
    return result.remove(at, what.size());
}

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

QString dropLeadingWww(const QString &text)
{
    return text.startsWith(QLatin1String("www."), ci) ? text.mid(4) : text;
}

// A web address whose host holds no "." (localhost, an intranet name). The climb of ReplaceWholeBase
// stops at the first text without a "."; for such a host that happens inside the path. For these the
// scheme end (just past "://") and the host end (the "/" after it, or -1) are taken from the text
// itself; dotted hosts keep the climb.
bool splitDotlessHost(const QString &url, qsizetype &schemeEnd, qsizetype &hostEnd)
{
    const qsizetype mark = url.left(10).indexOf(QLatin1String("://"));
    if (mark < 0)
        return false;
    schemeEnd = mark + 3;
    hostEnd = url.indexOf(QLatin1Char('/'), schemeEnd);
    const QStringView host = QStringView(url).mid(schemeEnd, hostEnd < 0 ? -1 : hostEnd - schemeEnd);
    return !host.contains(QLatin1Char('.'));
}

// The length of a scheme by the URL grammar (a letter, then letters, digits, "+", "-" and ".")
// that "://" follows, or 0.
qsizetype schemeBeforeSlashes(const QString &url)
{
    if (url.isEmpty() || !isAsciiLetter(url.at(0)))
        return 0;
    qsizetype at = 1;
    while (at < url.size()) {
        const QChar c = url.at(at);
        if (!isAsciiLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.')
            break;
        ++at;
    }
    return QStringView(url).mid(at).startsWith(QLatin1String("://")) ? at : 0;
}

// The length of GoUpDirectory(url.left(length), false) for a text without "?": the prefix up to
// and including the last "/" before its last character.
qsizetype upLength(const QString &url, qsizetype length)
{
    if (length < 2)
        return 0;
    return url.lastIndexOf(QLatin1Char('/'), length - 2) + 1;
}

} // namespace

int GetURLTypeID(const QString &url)
{
    struct Prefix
    {
        QLatin1String text;
        int id;
    };
    static const Prefix prefixes[] = {
        {QLatin1String("http:"), kWebLink},       {QLatin1String("https:"), kWebLink},
        {QLatin1String("mailto:"), kMailLink},    {QLatin1String("javascript:"), kScriptLink},
        {QLatin1String("news:"), kNewsLink},      {QLatin1String("gopher:"), kGopherLink},
        {QLatin1String("ftp:"), kFTPLink},        {QLatin1String("file:"), kFileLink},
        {QLatin1String("fax:"), kOtherLink},      {QLatin1String("tel:"), kOtherLink},
        {QLatin1String("skype:"), kOtherLink},    {QLatin1String("sip:"), kOtherLink},
    };
    for (const Prefix &prefix : prefixes) {
        if (url.startsWith(prefix.text, ci))
            return prefix.id;
    }
    return beforeFirst(url, QLatin1Char('?')).contains(QLatin1Char(':')) ? kOtherLink : kWebLink;
}

bool isFullURL(const QString &link)
{
    if (GetURLTypeID(link) != kWebLink)
        return true;
    return hasSchemeMarkNearStart(link) || link.startsWith(QLatin1String("www."), ci);
}

bool IsRemoteAddress(const QString &url)
{
    return (hasSchemeMarkNearStart(url) || url.startsWith(QLatin1String("www."), ci))
           && !url.startsWith(QLatin1String("file://"), ci);
}

QString GetCurrentDirectoryName(const QString &url)
{
    if (url.endsWith(QLatin1Char('/')))
        return {};
    const qsizetype slash = url.lastIndexOf(QLatin1Char('/'));
    return slash < 0 ? url : url.mid(slash + 1);
}

QString GoUpDirectory(const QString &url, bool keepRoot)
{
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    const QString head = query < 0 ? QString() : url.left(query);
    QString result = url;
    if (!head.endsWith(QLatin1String("://"))) {
        result = dropLastCharacter(url);
        result.chop(GetCurrentDirectoryName(result).size());
    }
    if (keepRoot && result.endsWith(QLatin1String("://")))
        return url;
    return result;
}

QString GoToRoot(const QString &url)
{
    if (!IsRemoteAddress(url))
        return {};
    const QString current = StripAllVariables(url);
    // A scheme by the URL grammar (it may hold a "."): the root ends with the "/" after the host.
    if (const qsizetype scheme = schemeBeforeSlashes(current)) {
        const qsizetype hostEnd = current.indexOf(QLatin1Char('/'), scheme + 3);
        return hostEnd < 0 ? current : current.left(hostEnd + 1);
    }
    // A host without its scheme ("www.example.com/a"): the climb one directory at a time stops at the
    // first "/" after the host. Any other text with a "://" near its start ("t?hp://a/" cut to "t",
    // "a/b://c/") is no scheme://host and has no root.
    if (!current.startsWith(QLatin1String("www."), ci))
        return {};
    const qsizetype slash = current.indexOf(QLatin1Char('/'));
    return slash < 0 ? current : current.left(slash + 1);
}

QString ReplaceWholeBase(const QString &url)
{
    qsizetype schemeEnd = 0;
    qsizetype hostEnd = 0;
    if (IsRemoteAddress(url) && splitDotlessHost(url, schemeEnd, hostEnd))
        return url.left(schemeEnd);
    // A query right after "://" stops the directory climb at once (GoUpDirectory keeps such a text).
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    if (query >= 0 && QStringView(url).left(query).endsWith(QLatin1String("://")))
        return url;
    if (const qsizetype scheme = schemeBeforeSlashes(url))
        return url.left(scheme + 3);
    // Otherwise the result of climbing one directory at a time while the text holds a ".": the
    // prefix up to the last "/" before the first ".".
    const qsizetype dot = url.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return url;
    return url.left(url.lastIndexOf(QLatin1Char('/'), dot) + 1);
}

QString ResolveRelativeURL(const QString &fullLink, const QString &baseURL)
{
    QString base = StripAllVariables(baseURL);
    if (isFullURL(fullLink))
        return fullLink;
    // Only the path has dot segments: a "../" in the query or fragment is data and stays as written.
    qsizetype suffixAt = 0;
    while (suffixAt < fullLink.size() && fullLink.at(suffixAt) != u'?' && fullLink.at(suffixAt) != u'#')
        ++suffixAt;
    const QString link = fullLink.left(suffixAt);
    const QStringView suffix = QStringView(fullLink).mid(suffixAt);

    QString separator;
    if (!base.endsWith(QLatin1Char('/'))) {
        if (base == GoToRoot(base))
            separator = QStringLiteral("/");
        else
            base.chop(GetCurrentDirectoryName(base).size());
    }
    // The root stays the same while the base climbs, since a step never goes above it.
    const QString root = GoToRoot(base);

    // The leading steps walk the link and the base by position, so that many "./" or "../" steps
    // cost one pass.
    qsizetype baseLength = base.size();
    qsizetype at = 0;
    QString rest;
    bool restSet = false;
    for (;;) {
        const QChar c1 = at < link.size() ? link.at(at) : QChar();
        const QChar c2 = at + 1 < link.size() ? link.at(at + 1) : QChar();
        const QChar c3 = at + 2 < link.size() ? link.at(at + 2) : QChar();
        // "//" is scheme-relative only at the link's start: left after dot steps it is part of the
        // path, since removing dot segments never changes the host.
        if (c1 == u'/' && c2 == u'/' && at == 0) {
            base = ReplaceWholeBase(base);
            baseLength = base.size();
            at += 2;
            separator.clear();
            break;
        }
        if (c1 == u'/') {
            base = root;
            baseLength = base.size();
            at += 1;
            break;
        }
        if (c1 == u'.' && c2 == u'/') {
            at += c3 == u'/' ? 3 : 2;
        } else if (c1 == u'.' && c2 == u'.' && c3 == u'/') {
            const qsizetype up = upLength(base, baseLength);
            // Never above the root: the remaining "../" steps are dropped, inner ones too.
            if (up < root.size()) {
                rest = link.mid(at);
                rest.remove(QLatin1String("../"));
                restSet = true;
                break;
            }
            baseLength = up;
            at += 3;
        } else {
            break;
        }
        if (at >= link.size() || !(link.at(at) == u'/' || link.at(at) == u'.'))
            break;
    }
    base.truncate(baseLength);
    if (!restSet)
        rest = link.mid(at);

    rest.replace(QLatin1String("/./"), QLatin1String("/"));
    QStringList kept;
    for (const QString &segment : rest.split(QLatin1Char('/'))) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            if (!kept.isEmpty() && kept.last() != QLatin1String(".."))
                kept.removeLast();
            else
                kept.append(segment);
            continue;
        }
        kept.append(segment);
    }
    return base + separator + kept.join(QLatin1Char('/')) + suffix.toString();
}

QString GetBaseName(const QString &url)
{
    QString host = url;
    const qsizetype mark = host.indexOf(QLatin1String("://"));
    if (mark >= 0)
        host = host.mid(mark + 3);
    host = beforeFirst(host, QLatin1Char('/'));
    if (beforeFirst(host, QLatin1Char('.')).compare(QLatin1String("www"), ci) == 0)
        host = host.mid(4);
    return host;
}

QString StripURLPrefix(const QString &url)
{
    QString result = url;
    const qsizetype mark = result.indexOf(QLatin1String("://"));
    if (mark >= 0)
        result = result.mid(mark + 3);
    return dropLeadingWww(result);
}

QString GetDomainName(const QString &url)
{
    QString text = url.contains(QLatin1String("://")) ? url : QStringLiteral("http://") + url;
    text = GoToRoot(text);
    text = removeFirst(text, QLatin1String("http://"));
    text = removeFirst(text, QLatin1String("https://"));
    text = dropLeadingWww(text);
    if (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

namespace {

// A port ("127.0.0.1:8081", "[::1]:8080") is no part of the domain.
QStringView withoutPort(QStringView host)
{
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0 && (host.indexOf(QLatin1Char(':')) == colon || (colon > 0 && host.at(colon - 1) == QLatin1Char(']')))) {
        const QStringView port = host.mid(colon + 1);
        if (std::all_of(port.begin(), port.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
            return host.left(colon);
    }
    return host;
}

} // namespace

QString GetBaseHost(const QString &url)
{
    return withoutPort(GetBaseName(url)).toString();
}

QString GetTLDForDomain(const QString &domain)
{
    const QStringView host = withoutPort(domain);
    // A host given by its address has no top-level domain: an IPv6 address holds a ":" (bracketed or not), and
    // no top-level domain is all digits, so neither is the last part of an IPv4 address.
    if (host.contains(QLatin1Char(':')) || host.startsWith(QLatin1Char('[')))
        return {};
    const qsizetype dot = host.lastIndexOf(QLatin1Char('.'));
    const QStringView last = dot < 0 ? host : host.mid(dot + 1);
    if (!last.isEmpty() && std::all_of(last.begin(), last.end(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return {};
    return last.toString();
}

QString GetURLPath(const QString &url, bool dropQuery)
{
    QString text = url;
    const qsizetype mark = text.indexOf(QLatin1String("://"));
    if (mark >= 0)
        text = text.mid(mark + 3);
    if (dropQuery)
        text = beforeFirst(text, QLatin1Char('?'));
    text = beforeFirst(text, QLatin1Char('#'));
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    // The host ends at its path, or at its query when there is no path: "host?u=/x" asks for "/?u=/x".
    if (const qsizetype query = text.indexOf(QLatin1Char('?')); query >= 0 && (slash < 0 || query < slash))
        return u'/' + text.mid(query);
    if (slash < 0 || slash == text.size() - 1)
        return {};
    return text.mid(slash);
}

QString GetURLFileName(const QString &url)
{
    const QString text = StripURLPrefix(url);
    if (text.endsWith(QLatin1Char('/')))
        return {};
    const QString segment = text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
    return segment.startsWith(QLatin1String("www."), ci) ? QString() : segment;
}

QString GetURLParentDir(const QString &url)
{
    const QStringList parts = StripAllVariables(url).split(QLatin1Char('/'));
    if (parts.size() < 2)
        return {};
    const QString &segment = parts.at(parts.size() - 2);
    return segment.contains(QLatin1String("www."), ci) ? QString() : segment;
}

QString GetParentDirectory(const QString &path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    return parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
}

QString RemoveFileNameFromURL(const QString &url)
{
    return url.endsWith(QLatin1Char('/')) ? url : GoUpDirectory(url, false);
}

QString AddToURL(const QString &url, const QString &path)
{
    return url.endsWith(QLatin1Char('/')) ? url + path : url + QLatin1Char('/') + path;
}

QString StripAnchors(const QString &url)
{
    return beforeFirst(url, QLatin1Char('#'));
}

QString StripAllVariables(const QString &url)
{
    return beforeFirst(url, QLatin1Char('?'));
}

QString GetVariableString(const QString &url)
{
    const qsizetype query = url.indexOf(QLatin1Char('?'));
    return query < 0 ? QString() : url.mid(query);
}

QString StripVariables(const QString &url, const QStringList &names)
{
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return url;
    const QString address = url.left(mark);
    QString query = QLatin1Char('&') + url.mid(mark + 1) + QLatin1Char('&');

    // Names come from site profiles (user text): they are matched literally, never as pattern syntax.
    static const QString valuePart = QStringLiteral(R"(\=[a-z0-9\.+_\-%:/]*)");
    QStringList alternatives;
    for (const QString &name : names)
        alternatives.append(QLatin1Char('&') + platform::RegEx::Escape(name) + valuePart);
    if (alternatives.isEmpty())
        alternatives.append(QLatin1Char('&') + valuePart);

    platform::RegEx pattern(alternatives.join(QLatin1Char('|')));
    // A removal can join text into a new match, so each search starts again from the beginning. The
    // pattern has no nested repetition, so the engine's limits are out of reach; should they be hit,
    // the removals made so far stand, since this module raises nothing.
    try {
        for (;;) {
            const platform::RegExMatch match = pattern.Search(query, 0);
            if (match.isNull() || match.SubExpressionLength(0) == 0)
                break;
            query.remove(match.SubExpressionStartB(0), match.SubExpressionLength(0));
        }
    } catch (const platform::RegExException &) {
    }

    if (query.startsWith(QLatin1Char('&')))
        query.remove(0, 1);
    if (query.endsWith(QLatin1Char('&')))
        query.chop(1);
    return query.isEmpty() ? address : address + QLatin1Char('?') + query;
}

QString ConvertURLFileToSafeFileName(const QString &url)
{
    const qsizetype mark = url.indexOf(QLatin1Char('?'));
    if (mark < 0)
        return url;
    QString query = url.mid(mark);
    if (!query.contains(QLatin1Char('/')) && !query.contains(QLatin1Char(':')))
        return url;
    query.replace(QLatin1Char('/'), QLatin1String("#47"));
    query.remove(QLatin1Char(':'));
    return url.left(mark) + query;
}

} // namespace mURLs

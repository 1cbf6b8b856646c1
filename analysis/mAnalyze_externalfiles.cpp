// The files and pages that a downloaded page names, and relinking its files to the live site.
#include "mAnalyze.h"

#include "HTMLParse.h"

#include <foundation/mURLs.h>
#include <platform/RegEx.h>
#include <platform/text.h>

namespace mAnalyze {
namespace {

QString attribute(const platform::Dictionary &attributes, const QString &name)
{
    return attributes.Lookup(name, QString()).toString();
}

// Tags that load a file into the page besides img and script: their addresses are resources too.
bool isEmbeddedFileTag(const QString &name)
{
    for (const char *tag : {"object", "embed", "iframe", "frame", "source", "video", "audio"})
        if (platform::TextEquals(name, QLatin1String(tag)))
            return true;
    return false;
}

bool isBlank(const QString &text)
{
    return platform::Trim(text).isEmpty();
}

// Byte mode, so every byte is one character and offsets stay byte offsets whatever the charset.
// "[^>]*>" ends a tag at its first ">", as a lazy dot-all tail would, without backtracking.
platform::RegEx &tagPattern(bool anyWhiteSpace)
{
    // The last alternative is empty: "<" directly followed by the separator starts a match too.
    thread_local platform::RegEx listing(QStringLiteral("<(img|script|link|a|meta|) [^>]*>"));
    // The tags that load a file (object, iframe, ...) are matched for the crawl's list of loaded files only.
    thread_local platform::RegEx relinking(
        QStringLiteral("<(base|img|script|link|a|meta|object|embed|iframe|frame|source|video|audio|)\\s[^>]*>"));
    platform::RegEx &re = anyWhiteSpace ? relinking : listing;
    re.Options().Utf8 = false;
    re.Options().DotMatchAll = true;
    return re;
}

bool isWebAddress(const QString &address)
{
    return address.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || address.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}

bool isRefreshTag(const platform::Dictionary &attributes)
{
    return platform::TextEquals(attribute(attributes, QStringLiteral("http-equiv")), QStringLiteral("refresh"));
}

} // namespace

QString RefreshAddress(const QString &content)
{
    QString address = platform::Trim(platform::NthField(content, QStringLiteral(";"), 2));
    if (address.startsWith(QLatin1String("URL="), Qt::CaseInsensitive))
        address = address.mid(4);
    return address;
}

QStringList GetAllExternalFiles(const QString &page, bool includeLinks)
{
    return GetAllExternalFiles(page.toUtf8(), includeLinks);
}

QStringList GetAllExternalFiles(const QByteArray &page, bool includeLinks, const platform::TextEncoding &encoding)
{
    QStringList files;
    platform::RegEx &re = tagPattern(false);
    for (platform::RegExMatch m = re.Search(page, 0); m;
         m = re.Search(page, m.SubExpressionStartB(0) + m.SubExpressionLength(0))) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(encoding.Decode(m.SubExpressionBytes(0)));
        const QString &name = parser.TagName;
        if (platform::TextEquals(name, QStringLiteral("img")) || platform::TextEquals(name, QStringLiteral("script")))
            files << attribute(attributes, QStringLiteral("src"));
        else if (platform::TextEquals(name, QStringLiteral("link")))
            files << attribute(attributes, QStringLiteral("href"));
        else if (includeLinks && platform::TextEquals(name, QStringLiteral("a")))
            files << attribute(attributes, QStringLiteral("href"));
        else if (includeLinks && platform::TextEquals(name, QStringLiteral("meta")) && isRefreshTag(attributes))
            files << RefreshAddress(attribute(attributes, QStringLiteral("content")));
    }
    files.removeIf(isBlank);
    return files;
}

QStringList GetAllExternalFilesAndRelinkFiles(QByteArray &page, bool includeLinks, bool relink,
                                              const QString &baseAddress, QString &foundBase,
                                              const platform::TextEncoding &encoding, QStringList *resources)
{
    LinkList links;
    LinkList files;
    GetAllExternalFilesAndRelinkFiles(page, includeLinks, relink, baseAddress, foundBase, encoding, links,
                                      resources != nullptr ? &files : nullptr);
    if (resources != nullptr)
        *resources = files.toStringList();
    return links.toStringList();
}

void GetAllExternalFilesAndRelinkFiles(QByteArray &page, bool includeLinks, bool relink, const QString &baseAddress,
                                       QString &foundBase, const platform::TextEncoding &encoding, LinkList &links,
                                       LinkList *resources, const PageSink &out)
{
    foundBase.clear();
    QString base = baseAddress;
    if (!isWebAddress(base))
        base.prepend(QStringLiteral("http://"));

    platform::RegEx &re = tagPattern(true);
    // The rewritten page is made beside the original, up to `copied` of it, and the search goes on in the
    // original: each change in place moved (and, shared with the match, copied) the rest of the page, so a
    // large page of pictures took time by the square of its size.
    // With a sink, the pieces go there instead, and the page stays as it came.
    QByteArray relinked;
    bool changed = false;
    bool taken = true; // the sink has taken every piece so far
    qsizetype copied = 0;
    int from = 0;
    for (platform::RegExMatch m = re.Search(page, 0); m && taken; m = re.Search(page, from)) {
        const int start = m.SubExpressionStartB(0);
        const int length = m.SubExpressionLength(0);
        from = start + length;

        HTMLParse parser;
        platform::Dictionary attributes = parser.ParseTag(encoding.Decode(m.SubExpressionBytes(0)));
        const QString &name = parser.TagName;
        QString link;
        if (platform::TextEquals(name, QStringLiteral("base"))) {
            // The page is outside input: a base of another scheme ("file:", "javascript:") would point
            // the saved page's files and the crawl's links away from the web, so it is passed over.
            const QString resolved = mURLs::ResolveRelativeURL(attribute(attributes, QStringLiteral("href")), base);
            if (isWebAddress(resolved)) {
                base = resolved;
                foundBase = base;
            }
        } else if (platform::TextEquals(name, QStringLiteral("img")) || platform::TextEquals(name, QStringLiteral("script"))
                   || platform::TextEquals(name, QStringLiteral("link"))) {
            const QString key = platform::TextEquals(name, QStringLiteral("link")) ? QStringLiteral("href")
                                                                                   : QStringLiteral("src");
            const QString value = attribute(attributes, key);
            if (resources != nullptr && !isBlank(value))
                resources->append(value);
            if (relink && !value.isEmpty() && !mURLs::isFullURL(value)) {
                attributes.Value(key, mURLs::ResolveRelativeURL(value, base));
                const QByteArray tag = encoding.Encode(parser.RecreateTag(attributes));
                if (out) {
                    taken = out(QByteArrayView(page).sliced(copied, start - copied)) && out(tag);
                } else {
                    if (!changed)
                        relinked.reserve(page.size() + page.size() / 8);
                    changed = true;
                    relinked.append(QByteArrayView(page).sliced(copied, start - copied));
                    relinked.append(tag);
                }
                copied = from;
            }
        } else if (resources != nullptr && isEmbeddedFileTag(name)) {
            const QString value = attribute(attributes, platform::TextEquals(name, QStringLiteral("object"))
                                                            ? QStringLiteral("data") : QStringLiteral("src"));
            if (!isBlank(value))
                resources->append(value);
        } else if (includeLinks && platform::TextEquals(name, QStringLiteral("a"))) {
            link = attribute(attributes, QStringLiteral("href"));
        } else if (includeLinks && platform::TextEquals(name, QStringLiteral("meta")) && isRefreshTag(attributes)) {
            link = RefreshAddress(attribute(attributes, QStringLiteral("content")));
        }
        if (!isBlank(link))
            links.append(link);
    }
    // The pattern object lives on with the thread and would keep its last target, the page, alive after
    // the caller lets it go.
    re.Search(QByteArray(), 0);
    if (out) {
        if (taken)
            out(QByteArrayView(page).sliced(copied));
        return;
    }
    if (changed) {
        relinked.append(QByteArrayView(page).sliced(copied));
        page = std::move(relinked);
    }
}

QStringList GetAllExternalFilesAndRelinkFiles(QString &page, bool includeLinks, bool relink, const QString &baseAddress,
                                              QString &foundBase)
{
    const QByteArray original = page.toUtf8();
    QByteArray bytes = original;
    const QStringList links = GetAllExternalFilesAndRelinkFiles(bytes, includeLinks, relink, baseAddress, foundBase);
    if (bytes != original)
        page = QString::fromUtf8(bytes);
    return links;
}

} // namespace mAnalyze

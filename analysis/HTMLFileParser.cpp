#include "HTMLFileParser.h"

#include "HTMLParse.h"
#include "PageElements.h"
#include "htmltext.h"
#include "mAnalyze.h"

#include <foundation/RuntimeExceptionPlus.h>
#include <platform/Thread.h>
#include <platform/text.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>

namespace {

QString attribute(const platform::Dictionary &attributes, const QString &name)
{
    return attributes.Lookup(name, QString()).toString();
}

// What the writers and readers know a meta tag by: the key the indexer stores it under (trimmed
// "name", else "http-equiv", "property", "itemprop"), so that both mean the same tag. The tag is
// read 1:1 as characters, so the key is decoded with the page's charset before it is trimmed, as the
// indexer does it: a byte that is white space only in Latin-1 (0xA0) may be part of a UTF-8 character.
QString metaIdentifier(const platform::Dictionary &attributes, const std::function<QString(const QString &)> &decode)
{
    platform::Dictionary decoded;
    for (const char *key : mAnalyze::kMetaKeyAttributes) {
        const QString name = QLatin1String(key);
        if (attributes.HasKey(name))
            decoded.Value(name, decode(attribute(attributes, name)));
    }
    if (attributes.HasKey(QStringLiteral("charset")))
        decoded.Value(QStringLiteral("charset"), attribute(attributes, QStringLiteral("charset")));
    QString name;
    QString content;
    mAnalyze::MetaTagKey(decoded, name, content);
    return name;
}

// What the readers GetMetaData and HasMetaTag know a meta tag by: its "name", else its "http-equiv"
// (as written).
QString readerIdentifier(const platform::Dictionary &attributes)
{
    const QString name = attribute(attributes, QStringLiteral("name"));
    return name.isEmpty() ? attribute(attributes, QStringLiteral("HTTP-EQUIV")) : name;
}

// The attribute that gives a meta tag its key ("name", "http-equiv", ...), or "".
QString metaKeyAttribute(const platform::Dictionary &attributes)
{
    for (const char *key : mAnalyze::kMetaKeyAttributes) {
        if (!platform::Trim(attribute(attributes, QLatin1String(key))).isEmpty())
            return QLatin1String(key);
    }
    return {};
}

QString refusal(const char *what, int index, int byte)
{
    return QStringLiteral("The %1 %2 at byte %3 of the page does not read cleanly (a quote that never closes, "
                          "a value missing after \"=\" or one that follows no name, or another tag's start among "
                          "its attributes); it was left as it is and nothing was written.")
        .arg(QString::fromLatin1(what))
        .arg(index + 1)
        .arg(byte);
}

// A tag before `at` whose quoted value never closes ended at its first ">" only for want of a
// closing quote: a new element after it, or a quote added after it, could close that value and move
// the tag's end over what follows, so the next read of the page would differ from what was written.
// Answers the refusal, or "" when `at` is safe; `tag` is PageElements::FirstFallBack of the page.
QString fallBackRefusal(int tag, int at, const char *what)
{
    if (tag < 0 || tag >= at)
        return {};
    return QStringLiteral("The tag at byte %1 of the page holds a quoted value that never closes; %2 after it could "
                          "close that value, so nothing was written.")
        .arg(tag)
        .arg(QString::fromLatin1(what));
}

// Whether new text in place of the element's text would cut a tag or a script's text, so that the rest of the
// page would read otherwise. A tag of the scan that begins in the text and ends past it holds the closing tag among
// its attribute names ("<a href=x>Old<script <a>"): its script text would turn into markup. An opening tag nested
// among a script or style tag's attribute names begins that element's raw text ("<script x<title>Old</script>
// </title>"): when the raw text's closing tag stands in the text, new text would take it away and the script would
// run over the rest of the page. `tags` is PageElements::Tags of the page.
bool textCutsATag(const std::vector<PageElements::Tag> &tags, const PageElements::Element &element)
{
    const int textEnd = element.innerStart + element.innerLength;
    auto opening = std::lower_bound(tags.begin(), tags.end(), element.start,
                                    [](const PageElements::Tag &t, int at) { return t.start < at; });
    if (opening != tags.end() && opening->start == element.start && opening->rawTextEnd >= 0
        && opening->rawTextEnd < textEnd)
        return true;
    auto tag = std::lower_bound(tags.begin(), tags.end(), element.innerStart,
                                [](const PageElements::Tag &t, int at) { return t.start < at; });
    for (; tag != tags.end() && tag->start < textEnd; ++tag) {
        if (tag->end > textEnd)
            return true;
    }
    return false;
}

// Whether the scan finds another tag starting inside the element's own tag ("<img src=a <img >", or where the
// scan and the tokenizer split white space apart, "<img src=a\v<img>"): what is written into the tag could land in
// that one and make it an element of its own. Such a tag is not written into, as one that does not read cleanly.
bool holdsAnotherTag(const std::vector<PageElements::Tag> &tags, const PageElements::Element &element)
{
    auto tag = std::upper_bound(tags.begin(), tags.end(), element.start,
                                [](int at, const PageElements::Tag &t) { return at < t.start; });
    return tag != tags.end() && tag->start < element.start + element.tagLength;
}

// Whether the element's tag is nested among another tag's attribute names ("<script x<meta ...>"): the two end at
// the same ">", so removing the element's tag would carry the other tag's end to a later ">" (and a script's text
// after it over the rest of the page).
bool nestedInAnotherTag(const std::vector<PageElements::Tag> &tags, const PageElements::Element &element)
{
    auto tag = std::lower_bound(tags.begin(), tags.end(), element.start,
                                [](const PageElements::Tag &t, int at) { return t.start < at; });
    return tag != tags.begin() && std::prev(tag)->end > element.start;
}

QString cutTagRefusal(const char *what, int index, int byte)
{
    return QStringLiteral("The text of the %1 %2 at byte %3 of the page opens a tag that its closing tag stands in, "
                          "or holds the end of a script or style that its opening tag stands in; new text would cut "
                          "it, so nothing was written.")
        .arg(QString::fromLatin1(what))
        .arg(index + 1)
        .arg(byte);
}

// Whether `bytes` hold more or fewer of some quote character than `replaced` did. After a tag whose quoted
// value never closes, the scan pairs quotes across tags: one quote more can close that value, one fewer
// can leave it open over the rest of the page (an alt text holding "'" replaced by one without).
bool changesQuotes(const QByteArray &replaced, const QByteArray &bytes)
{
    return bytes.count('"') != replaced.count('"') || bytes.count('\'') != replaced.count('\'');
}

} // namespace

// Whether the tags that no edit touches stand in `after` where they stood in `before`, shifted by the
// edits before them, and no tag begins or ends elsewhere outside the edits: the page reads the same
// around what was written. `edits` are in page order and do not overlap.
bool HTMLFileParser::sameTagsOutside(const QByteArray &before, const QByteArray &after, const Edits &edits)
{
    // Each edit's span in both pages.
    struct Span
    {
        int oldStart, oldEnd, newStart, newEnd;
    };
    std::vector<Span> spans;
    int shift = 0;
    for (const Edit &edit : edits) {
        const int newStart = edit.start + shift;
        spans.push_back({edit.start, edit.start + edit.length, newStart, newStart + int(edit.bytes.size())});
        shift += int(edit.bytes.size()) - edit.length;
    }
    // The tags that share no byte with an edit, in the old page's offsets.
    const auto outside = [&](const std::vector<PageElements::Tag> &tags, bool old) {
        std::vector<std::pair<int, int>> kept;
        for (const PageElements::Tag &tag : tags) {
            int delta = 0;
            bool touched = false;
            for (const Span &span : spans) {
                const int start = old ? span.oldStart : span.newStart;
                const int end = old ? span.oldEnd : span.newEnd;
                if (tag.start < end && start < tag.end) {
                    touched = true;
                    break;
                }
                if (end <= tag.start)
                    delta += (span.newEnd - span.newStart) - (span.oldEnd - span.oldStart);
            }
            if (!touched)
                kept.emplace_back(old ? tag.start : tag.start - delta, old ? tag.end : tag.end - delta);
        }
        return kept;
    };
    return outside(PageElements::Tags(before), true) == outside(PageElements::Tags(after), false);
}

// The page's charset is found from its bytes (a byte-order mark, a "charset" or an XML "encoding"
// wherever the search finds it, even inside another tag's value): an edit that removes or writes one
// would have the whole page read with another. Only edits whose bytes could be such are looked at.
bool HTMLFileParser::changesCharset(const Edits &edits, const QByteArray &after) const
{
    const QByteArray &page = Content();
    const auto names = [](const QByteArray &bytes) {
        const QByteArray lower = bytes.toLower();
        return lower.contains("charset") || lower.contains("encoding");
    };
    bool may = false;
    for (const Edit &edit : edits)
        may = may || edit.start == 0 || names(page.mid(edit.start, edit.length)) || names(edit.bytes);
    if (!may)
        return false;
    HTMLFileParser probe;
    probe.LoadContent(after);
    return probe.Encoding().Name() != Encoding().Name();
}

QString HTMLFileParser::GetTitle() const
{
    const PageElements::Element title = PageElements::Title(Content());
    return title.start < 0 ? QString() : DecodeText(title.inner(Content()));
}

void HTMLFileParser::GetMetaData(platform::Dictionary &metaData) const
{
    metaData = platform::Dictionary();
    for (const PageElements::Element &tag : PageElements::MetaTags(Content())) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(tagText(tag.tag(Content())));
        metaData.Value(attributeText(readerIdentifier(attributes)), attributeText(attribute(attributes, QStringLiteral("content"))));
    }
}

void HTMLFileParser::GetImages(platform::Dictionary &images) const
{
    for (const PageElements::Element &tag : PageElements::Images(Content())) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(tagText(tag.tag(Content())));
        images.Value(attributeText(attribute(attributes, QStringLiteral("src"))),
                     attributeText(attribute(attributes, QStringLiteral("alt"))));
    }
}

bool HTMLFileParser::HasMetaTag(const QString &identifier, int &start, int &length) const
{
    start = -1;
    length = -1;
    for (const PageElements::Element &tag : PageElements::MetaTags(Content())) {
        HTMLParse parser;
        const platform::Dictionary attributes = parser.ParseTag(tagText(tag.tag(Content())));
        if (platform::TextEquals(platform::Trim(attributeText(readerIdentifier(attributes))), identifier)) {
            start = CharacterCount(tag.start);
            length = CharacterCount(tag.end()) - start;
            return true;
        }
    }
    return false;
}

void HTMLFileParser::SetTitle(const QString &title)
{
    setLastError(QString());
    Edits edits;
    if (!planTitle(title, edits) || !applyEdits(std::move(edits)))
        RuntimeExceptionPlus::DebugLog(LastError());
}

void HTMLFileParser::SetMetaTags(const QString &identifier, const QString &content, bool useHttpEquiv)
{
    setLastError(QString());
    Edits edits;
    if (!planMetaTag(identifier, content, useHttpEquiv, edits) || !applyEdits(std::move(edits)))
        RuntimeExceptionPlus::DebugLog(LastError());
}

bool HTMLFileParser::SetHeaders(const QStringList &texts, const QStringList &expectedLevels)
{
    Edits edits;
    return planHeaders(texts, expectedLevels, edits) && applyEdits(std::move(edits));
}

bool HTMLFileParser::SetLinks(const QStringList &anchors, const QStringList &titles, const QList<bool> &noFollow,
                              const QStringList &targets)
{
    Edits edits;
    return planLinks(anchors, titles, noFollow, targets, edits) && applyEdits(std::move(edits));
}

bool HTMLFileParser::SetImages(const QStringList &alts, const QStringList &expectedSources)
{
    Edits edits;
    return planImages(alts, expectedSources, edits) && applyEdits(std::move(edits));
}

int HTMLFileParser::headInsertionPoint() const
{
    // A tag inserted in a UTF-16 or UTF-32 charset could not be found again by the byte searches, so
    // every later write would insert another one; such a page gets no new element, as one without </head>.
    // The same holds for a charset that writes ASCII markup otherwise (UTF-7 encodes "<", "=" and '"').
    static const QString markup = QStringLiteral("<title></title><meta name=\"\" content=\"\" />");
    if (HasWideCharset() || EncodeText(markup) != markup.toLatin1())
        return -1;
    return PageElements::HeadEnd(Content());
}

bool HTMLFileParser::planTitle(const QString &title, Edits &edits)
{
    const QString escaped = HTMLText::EscapeTitle(title);
    bool unclosed = false;
    const PageElements::Element element = PageElements::Title(Content(), &unclosed);
    if (element.start >= 0) {
        const QString current = DecodeText(element.inner(Content()));
        if (current == title || current == escaped)
            return true;
        if (textCutsATag(PageElements::Tags(Content()), element)) {
            setLastError(cutTagRefusal("title", 0, element.start));
            return false;
        }
        edits.push_back({element.innerStart, element.innerLength, spliced(element.inner(Content()), title, Escape::Title)});
        return true;
    }
    if (title.isEmpty())
        return true;
    if (unclosed) {
        // A second title would be read as part of the first one's text.
        setLastError(QStringLiteral("The page opens a title element that it never closes; no title was written."));
        return false;
    }
    const int head = headInsertionPoint();
    if (head < 0) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't find </head> tag so can't insert title tag."));
        return true;
    }
    if (const QString refused = fallBackRefusal(PageElements::FirstFallBack(Content()), head, "a new title"); !refused.isEmpty()) {
        setLastError(refused);
        return false;
    }
    edits.push_back({head, 0, EncodeText(QStringLiteral("<title>") + escaped + QStringLiteral("</title>"))});
    return true;
}

bool HTMLFileParser::planMetaTag(const QString &identifier, const QString &content, bool useHttpEquiv,
                                 Edits &edits)
{
    const QString kind = useHttpEquiv ? QStringLiteral("http-equiv") : QStringLiteral("name");
    const QString otherKind = useHttpEquiv ? QStringLiteral("name") : QStringLiteral("http-equiv");
    const QString escaped = HTMLText::EscapeAttribute(content);

    struct Found
    {
        PageElements::Element tag;
        std::unique_ptr<HTMLParse> parser;
        platform::Dictionary attributes;
    };
    std::vector<Found> found;
    for (const PageElements::Element &tag : PageElements::MetaTags(Content())) {
        auto parser = std::make_unique<HTMLParse>();
        platform::Dictionary attributes = parser->ParseTag(tagText(tag.tag(Content())));
        if (platform::TextEquals(metaIdentifier(attributes, [this](const QString &raw) { return attributeText(raw); }),
                                 platform::Trim(identifier)))
            found.push_back({tag, std::move(parser), std::move(attributes)});
    }
    if (!found.empty()) {
        // The indexer keeps the last tag of a name, so the page holds the stored value when that one
        // does; an edit goes into every tag of the name, so that page and project agree afterwards.
        const QString current = platform::Trim(attributeText(attribute(found.back().attributes, QStringLiteral("content"))));
        if (current == platform::Trim(content) || current == platform::Trim(escaped))
            return true;
        Edits planned;
        const std::vector<PageElements::Tag> tags = PageElements::Tags(Content());
        for (size_t i = 0; i < found.size(); ++i) {
            Found &f = found[i];
            if (!f.parser->HasCleanAttributes() || holdsAnotherTag(tags, f.tag)) {
                setLastError(refusal("meta tag", static_cast<int>(i), f.tag.start));
                return false;
            }
            if (content.isEmpty()) {
                if (nestedInAnotherTag(tags, f.tag)) {
                    setLastError(QStringLiteral("The meta tag %1 at byte %2 of the page stands among another tag's "
                                                "attributes; removing it would move that tag's end, so nothing was "
                                                "written.")
                                     .arg(i + 1)
                                     .arg(f.tag.start));
                    return false;
                }
                planned.push_back({f.tag.start, f.tag.length, QByteArray()});
                continue;
            }
            const QString raw = attribute(f.attributes, QStringLiteral("content"));
            f.attributes.Value(QStringLiteral("content"),
                               tagText(spliced(raw.toLatin1(), content, Escape::Attribute)));
            // Named the other way ("name" where "http-equiv" is asked): the tag takes the asked kind.
            const QString keyAttribute = metaKeyAttribute(f.attributes);
            if (platform::TextEquals(keyAttribute, otherKind)) {
                f.attributes.Remove(otherKind);
                f.attributes.Value(kind, rawAttribute(HTMLText::EscapeAttribute(identifier)));
            }
            const QByteArray rebuilt = f.parser->RecreateTag(f.attributes).toLatin1();
            if (rebuilt != f.tag.tag(Content()))
                planned.push_back({f.tag.start, f.tag.length, rebuilt});
        }
        edits.insert(edits.end(), planned.begin(), planned.end());
        return true;
    }
    if (content.isEmpty())
        return true;
    const int head = headInsertionPoint();
    if (head < 0) {
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Can't find </head> so cannot insert meta tag"));
        return true;
    }
    if (const QString refused = fallBackRefusal(PageElements::FirstFallBack(Content()), head, "a new meta tag"); !refused.isEmpty()) {
        setLastError(refused);
        return false;
    }
    const QString tag = QStringLiteral("<meta ") + kind + QStringLiteral("=\"") + HTMLText::EscapeAttribute(identifier)
                        + QStringLiteral("\" content=\"") + escaped + u'"' + (isXHTML() ? QStringLiteral(" /") : QString())
                        + u'>';
    edits.push_back({head, 0, EncodeText(tag)});
    return true;
}

bool HTMLFileParser::planHeaders(const QStringList &texts, const QStringList &expectedLevels, Edits &edits)
{
    platform::Thread::YieldToNext();
    const std::vector<PageElements::Element> headings = PageElements::Headings(Content());
    if (!expectedLevels.isEmpty()) {
        if (headings.size() != static_cast<size_t>(expectedLevels.size())) {
            setLastError(QStringLiteral("The page has %1 headings where %2 were read; it changed since it was read.")
                             .arg(headings.size())
                             .arg(expectedLevels.size()));
            return false;
        }
        for (size_t i = 0; i < headings.size(); ++i) {
            if (!platform::TextEquals(QString::fromLatin1(headings[i].level), expectedLevels.at(static_cast<int>(i)))) {
                setLastError(QStringLiteral("Heading %1 of the page is an %2 where an %3 was read; the page changed "
                                            "since it was read.")
                                 .arg(i + 1)
                                 .arg(QString::fromLatin1(headings[i].level), expectedLevels.at(static_cast<int>(i))));
                return false;
            }
        }
    }
    const size_t count = std::min(headings.size(), static_cast<size_t>(texts.size()));
    std::vector<PageElements::Tag> tags;
    for (size_t i = 0; i < count; ++i) {
        const PageElements::Element &heading = headings[i];
        const QString &text = texts.at(static_cast<int>(i));
        if (DecodeText(heading.inner(Content())) == text)
            continue;
        if (tags.empty())
            tags = PageElements::Tags(Content());
        if (textCutsATag(tags, heading)) {
            setLastError(cutTagRefusal("heading", static_cast<int>(i), heading.start));
            return false;
        }
        edits.push_back({heading.innerStart, heading.innerLength, spliced(heading.inner(Content()), text, Escape::None)});
    }
    return true;
}

bool HTMLFileParser::planLinks(const QStringList &anchors, const QStringList &titles, const QList<bool> &noFollow,
                               const QStringList &targets, Edits &edits)
{
    platform::Thread::YieldToNext();
    const std::vector<PageElements::Element> links = PageElements::Links(Content());
    if (!targets.isEmpty()) {
        if (links.size() != static_cast<size_t>(targets.size())) {
            setLastError(QStringLiteral("The page has %1 links where %2 were read; it changed since it was read.")
                             .arg(links.size())
                             .arg(targets.size()));
            return false;
        }
        for (size_t i = 0; i < links.size(); ++i) {
            HTMLParse parser;
            const platform::Dictionary attributes = parser.ParseTag(tagText(links[i].tag(Content())));
            const QString href = HTMLText::StripFragment(attributeText(attribute(attributes, QStringLiteral("href"))));
            const QString &target = targets.at(static_cast<int>(i));
            if (href != target && platform::ReplaceAllB(href, QStringLiteral("&amp;"), QStringLiteral("&")) != target) {
                setLastError(QStringLiteral("Link %1 of the page leads to \"%2\" where \"%3\" was read; the page "
                                            "changed since it was read.")
                                 .arg(i + 1)
                                 .arg(href, target));
                return false;
            }
        }
    }
    std::vector<PageElements::Tag> tags;
    for (size_t i = 0; i < links.size() && i < static_cast<size_t>(titles.size()); ++i) {
        const int index = static_cast<int>(i);
        const PageElements::Element &link = links[i];
        const QByteArray tagBytes = link.tag(Content());
        HTMLParse parser;
        platform::Dictionary attributes = parser.ParseTag(tagText(tagBytes));
        const QString &title = titles.at(index);
        if (!title.isEmpty()) {
            const QString current = attributeText(attribute(attributes, QStringLiteral("title")));
            const QString escaped = HTMLText::EscapeAttribute(title);
            if (current != title && current != escaped)
                attributes.Value(QStringLiteral("title"), rawAttribute(escaped));
        }
        if (index < noFollow.size()) {
            if (noFollow.at(index)) {
                if (!platform::TextEquals(platform::Trim(attribute(attributes, QStringLiteral("rel"))),
                                          QStringLiteral("nofollow")))
                    attributes.Value(QStringLiteral("rel"), QStringLiteral("nofollow"));
            } else if (attributes.HasKey(QStringLiteral("rel"))) {
                attributes.Remove(QStringLiteral("rel"));
            }
        }
        const QByteArray rebuilt = parser.RecreateTag(attributes).toLatin1();
        if (rebuilt != tagBytes) {
            if (tags.empty())
                tags = PageElements::Tags(Content());
            if (!parser.HasCleanAttributes() || holdsAnotherTag(tags, link)) {
                setLastError(refusal("link", index, link.start));
                return false;
            }
            edits.push_back({link.start, link.tagLength, rebuilt});
        }
        if (index < anchors.size() && DecodeText(link.inner(Content())) != anchors.at(index)) {
            if (tags.empty())
                tags = PageElements::Tags(Content());
            if (textCutsATag(tags, link)) {
                setLastError(cutTagRefusal("link", index, link.start));
                return false;
            }
            edits.push_back({link.innerStart, link.innerLength, spliced(link.inner(Content()), anchors.at(index), Escape::None)});
        }
    }
    return true;
}

bool HTMLFileParser::planImages(const QStringList &alts, const QStringList &expectedSources, Edits &edits)
{
    platform::Thread::YieldToNext();
    const std::vector<PageElements::Element> images = PageElements::Images(Content());
    if (!expectedSources.isEmpty() && images.size() != static_cast<size_t>(expectedSources.size())) {
        setLastError(QStringLiteral("The page has %1 images where %2 were read; it changed since it was read.")
                         .arg(images.size())
                         .arg(expectedSources.size()));
        return false;
    }
    std::vector<platform::Dictionary> parsed;
    std::vector<std::unique_ptr<HTMLParse>> parsers;
    for (size_t i = 0; i < images.size(); ++i) {
        parsers.push_back(std::make_unique<HTMLParse>());
        parsed.push_back(parsers.back()->ParseTag(tagText(images[i].tag(Content()))));
        if (expectedSources.isEmpty())
            continue;
        const QString source = attributeText(attribute(parsed.back(), QStringLiteral("src")));
        if (source != expectedSources.at(static_cast<int>(i))) {
            setLastError(QStringLiteral("Image %1 of the page shows \"%2\" where \"%3\" was read; the page changed "
                                        "since it was read.")
                             .arg(i + 1)
                             .arg(source, expectedSources.at(static_cast<int>(i))));
            return false;
        }
    }
    std::vector<PageElements::Tag> tags;
    for (size_t i = 0; i < images.size() && i < static_cast<size_t>(alts.size()); ++i) {
        const QString &alt = alts.at(static_cast<int>(i));
        const QString escaped = HTMLText::EscapeAttribute(alt);
        const QString current = attributeText(attribute(parsed[i], QStringLiteral("alt")));
        if (platform::TextEquals(current, alt) || platform::TextEquals(current, escaped))
            continue;
        if (tags.empty())
            tags = PageElements::Tags(Content());
        if (!parsers[i]->HasCleanAttributes() || holdsAnotherTag(tags, images[i])) {
            setLastError(refusal("image", static_cast<int>(i), images[i].start));
            return false;
        }
        parsed[i].Value(QStringLiteral("alt"), rawAttribute(escaped));
        edits.push_back({images[i].start, images[i].length, parsers[i]->RecreateTag(parsed[i]).toLatin1()});
    }
    return true;
}

// Characters the edit did not touch keep the bytes the page wrote them with: a non-breaking space
// stays "&nbsp;", "&#160;" or the raw character. Only the span between the common start and end of
// the page's text and the new one is escaped and encoded, judged within the whole new text; a kept
// character whose bytes would be escaped there (a raw "<" or stray "&") is written anew with it.
QByteArray HTMLFileParser::spliced(const QByteArray &raw, const QString &text, Escape escape) const
{
    const QString current = DecodeText(raw);
    const qsizetype most = std::min(current.size(), text.size());
    qsizetype head = 0;
    while (head < most && current.at(head) == text.at(head))
        ++head;
    if (head > 0 && current.at(head - 1).isHighSurrogate())
        --head;
    qsizetype tail = 0;
    while (tail < most - head && current.at(current.size() - 1 - tail) == text.at(text.size() - 1 - tail))
        ++tail;
    if (tail > 0 && current.at(current.size() - tail).isLowSurrogate())
        --tail;
    // Nor is a character reference of the page cut: its kept part would read as other text.
    if (const qsizetype amp = current.lastIndexOf(u'&', head - 1); head > 0 && amp >= 0
        && amp + HTMLText::ReferenceLength(current, amp) > head)
        head = amp;
    const qsizetype tailStart = current.size() - tail;
    if (const qsizetype amp = tailStart > 0 ? current.lastIndexOf(u'&', tailStart - 1) : -1; amp >= 0) {
        const qsizetype end = amp + HTMLText::ReferenceLength(current, amp);
        if (end > tailStart)
            tail = current.size() - end;
    }
    const auto escaped = [&](qsizetype from, qsizetype to) {
        return escape == Escape::None ? text.mid(from, to - from)
                                      : HTMLText::EscapeSpan(text, from, to, escape == Escape::Attribute);
    };
    // A character is kept only where raw holds exactly the bytes the new text would be written with
    // there, so the kept bytes read back as the new text does (a stateful charset's run, an undecodable
    // byte: those are written anew). A raw "<", a stray "&" or a quote of the page would stand unescaped
    // beside escaped new text, which then reads back as neither the text nor its escaped form.
    const auto unit = [&](qsizetype i) { return current.at(i).isHighSurrogate() && i + 1 < current.size() ? 2 : 1; };
    const auto written = [&](qsizetype from, qsizetype units) { return EncodeText(escaped(from, from + units)); };
    qsizetype keptHead = 0;
    int headBytes = 0;
    while (keptHead < head && keptHead + unit(keptHead) <= head) {
        const QByteArray bytes = written(keptHead, unit(keptHead));
        if (bytes.isEmpty() || raw.mid(headBytes, bytes.size()) != bytes)
            break;
        headBytes += int(bytes.size());
        keptHead += unit(keptHead);
    }
    qsizetype keptTail = 0;
    int tailBytes = 0;
    while (keptTail < tail) {
        qsizetype at = current.size() - keptTail - 1;
        if (current.at(at).isLowSurrogate() && at > 0 && current.at(at - 1).isHighSurrogate())
            --at;
        const qsizetype units = current.size() - keptTail - at;
        if (keptTail + units > tail)
            break;
        const QByteArray bytes = written(text.size() - keptTail - units, units);
        if (bytes.isEmpty() || raw.size() - tailBytes - bytes.size() < headBytes
            || raw.mid(raw.size() - tailBytes - bytes.size(), bytes.size()) != bytes)
            break;
        tailBytes += int(bytes.size());
        keptTail += units;
    }
    return raw.left(headBytes) + EncodeText(escaped(keptHead, text.size() - keptTail)) + raw.right(tailBytes);
}

bool HTMLFileParser::applyEdits(Edits edits)
{
    if (edits.empty())
        return true;
    std::stable_sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) { return a.start < b.start; });
    for (size_t i = 1; i < edits.size(); ++i) {
        if (edits[i].start < edits[i - 1].start + edits[i - 1].length) {
            setLastError(QStringLiteral("Two changes overlap at byte %1 of the page (an element inside an edited "
                                        "text was edited too); nothing was written.")
                             .arg(edits[i].start));
            return false;
        }
    }
    const QByteArray &page = Content();
    const int fallBack = PageElements::FirstFallBack(page);
    for (const Edit &edit : edits) {
        if (fallBack < 0 || edit.start <= fallBack || !changesQuotes(page.mid(edit.start, edit.length), edit.bytes))
            continue;
        if (const QString refused = fallBackRefusal(fallBack, edit.start, "a quote written or removed"); !refused.isEmpty()) {
            setLastError(refused);
            return false;
        }
    }
    QByteArray out;
    out.reserve(page.size() + 256);
    int at = 0;
    for (const Edit &edit : edits) {
        out.append(page.constData() + at, edit.start - at);
        out.append(edit.bytes);
        at = edit.start + edit.length;
    }
    out.append(page.constData() + at, page.size() - at);
    if (changesCharset(edits, out)) {
        setLastError(QStringLiteral("The change at byte %1 of the page would change the charset the page is read "
                                    "with; nothing was written.")
                         .arg(edits.front().start));
        return false;
    }
    if (fallBack >= 0 && !sameTagsOutside(page, out, edits)) {
        // Past a tag whose quote never closes, the scan pairs quotes across tags, and where a quote
        // stands among the bytes around it counts too, not only how many there are.
        setLastError(fallBackRefusal(fallBack, fallBack + 1, "the text written"));
        return false;
    }
    SetContent(out);
    return true;
}

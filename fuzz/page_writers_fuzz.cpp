// The page writers (HTMLFileParser) on arbitrary pages. The first byte picks the writer, the
// second the element; the rest is the page. For each writer:
//   - bytes outside the edited element stay as they were (an insertion stands in one place);
//   - writing the same value again changes nothing, and writing the page's own values writes no byte;
//   - an edit that was made reads back as the text written (titles and attribute values may read back
//     escaped; characters the charset cannot hold as references), and the page keeps its number of
//     such elements. The texts written are hostile too: raw "<", stray "&", references, quotes.
#include "FuzzCheck.h"

#include <analysis/HTMLFileParser.h>
#include <analysis/HTMLParse.h>
#include <analysis/PageElements.h>
#include <analysis/htmltext.h>
#include <analysis/mAnalyze.h>
#include <platform/text.h>

#include <QList>
#include <QStringList>

#include <iterator>
#include <vector>

namespace {

// Texts for every element; heading and anchor texts are HTML, so theirs open no tag.
const QString kTexts[] = {
    QStringLiteral("Fuzz text"),
    QStringLiteral("a & b < c"),
    QStringLiteral("Q&A < 3 & more"),
    QStringLiteral("&amp; x&y"),
    QStringLiteral("it's \"it\""),
    QStringLiteral("caf\u00e9 \u2013 \u20ac"),
    QStringLiteral("&#233;t&eacute;"),
    QStringLiteral("a > b &lt;"),
};
// And for titles and attribute values, which are escaped.
const QString kEscapedTexts[] = {QStringLiteral("<amt<head"), QStringLiteral("&lt;x&gt; <y>"), QStringLiteral("<")};

// The text for a page: picked by its length, so that the mutations reach each of them.
QString textFor(const QByteArray &page, bool escaped)
{
    constexpr qsizetype plain = std::size(kTexts);
    const qsizetype count = plain + (escaped ? qsizetype(std::size(kEscapedTexts)) : 0);
    const qsizetype at = page.size() % count;
    return at < plain ? kTexts[at] : kEscapedTexts[at - plain];
}

struct Page
{
    HTMLFileParser parser;
    explicit Page(const QByteArray &bytes) { parser.LoadContent(bytes); }
    const QByteArray &bytes() const { return parser.Content(); }
};

platform::Dictionary attributesOf(const QByteArray &page, const PageElements::Element &element)
{
    HTMLParse parser;
    return parser.ParseTag(QString::fromLatin1(element.tag(page)));
}

// Whether another element of the list shares bytes with element `index` (an anchor whose text opens
// another anchor, "<img src <img alt=x>"): an edit of one then changes the other's by design.
bool overlapsAnother(const std::vector<PageElements::Element> &elements, int index)
{
    const PageElements::Element &e = elements[static_cast<size_t>(index)];
    for (const PageElements::Element &other : elements) {
        if (&other != &e && other.start < e.end() && e.start < other.end())
            return true;
    }
    return false;
}

// Whether the element's own tag holds the start of another tag among its attribute names ("<img src
// <img >"): an attribute written there could make that one an element of its own, so the writers
// leave such a tag alone.
bool holdsAnotherTag(const QByteArray &page, const PageElements::Element &element)
{
    for (const PageElements::Tag &tag : PageElements::Tags(page)) {
        if (tag.start > element.start && tag.start < element.start + element.tagLength)
            return true;
    }
    return false;
}

QString attributeText(const Page &page, const platform::Dictionary &attributes, const QString &name)
{
    return page.parser.DecodeText(attributes.Lookup(name, QString()).toString().toLatin1());
}

// The text as the page can hold it: what its charset cannot encode is written as "&#N;".
QString held(const Page &page, const QString &text)
{
    return page.parser.DecodeText(page.parser.EncodeText(text));
}

// Whether `read` is `text` as written, or escaped as a title's text (else an attribute value's) is.
bool readsBack(const Page &page, const QString &read, const QString &text, bool title)
{
    return read == held(page, text)
        || read == held(page, title ? HTMLText::EscapeTitle(text) : HTMLText::EscapeAttribute(text));
}

// The meta tags the indexer knows by `identifier`: the first of "name", "http-equiv", "property" and
// "itemprop" that is not blank names a tag (one naming both is known by its "name"). `lastContent`
// is the last one's content.
std::vector<PageElements::Element> namedMetaTags(const QByteArray &bytes, const QString &identifier,
                                                QString &lastContent)
{
    Page probe(bytes);
    std::vector<PageElements::Element> named;
    for (const PageElements::Element &tag : PageElements::MetaTags(bytes)) {
        const platform::Dictionary attributes = attributesOf(bytes, tag);
        QString key;
        for (const char *attributeName : mAnalyze::kMetaKeyAttributes) {
            key = platform::Trim(attributeText(probe, attributes, QLatin1String(attributeName)));
            if (!key.isEmpty())
                break;
        }
        if (key.compare(identifier, Qt::CaseInsensitive) == 0) {
            named.push_back(tag);
            lastContent = attributeText(probe, attributes, QStringLiteral("content"));
        }
    }
    return named;
}

void title(const QByteArray &bytes)
{
    {
        Page own(bytes);
        own.parser.SetTitle(own.parser.GetTitle());
        FUZZ_CHECK(own.bytes() == bytes, "setting the page's own title writes no byte");
    }
    Page page(bytes);
    const PageElements::Element element = PageElements::Title(bytes);
    const QString text = textFor(bytes, true);
    page.parser.SetTitle(text);
    const QByteArray once = page.bytes();
    if (element.start >= 0)
        FUZZ_CHECK(fuzz::changedOnlyWithin(bytes, once, element.start, element.end()), "a title edit stays inside the title element");
    else
        FUZZ_CHECK(fuzz::changedWindow(bytes, once).from == fuzz::changedWindow(bytes, once).to, "a new title is one insertion");
    if (once != bytes)
        FUZZ_CHECK(readsBack(page, page.parser.GetTitle(), text, true), "a written title reads back");
    page.parser.SetTitle(text);
    FUZZ_CHECK(page.bytes() == once, "writing the same title again changes nothing");
}

void meta(const QByteArray &bytes, uint8_t selector)
{
    static const QString identifiers[] = {QStringLiteral("description"), QStringLiteral("keywords"), QStringLiteral("robots")};
    const QString identifier = identifiers[selector % 3];
    const bool httpEquiv = selector & 0x80;
    // The tags the writer may touch: those the indexer knows by that name.
    QString lastContent;
    const std::vector<PageElements::Element> named = namedMetaTags(bytes, identifier, lastContent);
    if (named.size() == 1) {
        Page own(bytes);
        own.parser.SetMetaTags(identifier, lastContent.trimmed(), httpEquiv);
        FUZZ_CHECK(own.bytes() == bytes, "setting a meta tag's own content writes no byte");
    }
    Page page(bytes);
    const QString text = textFor(bytes, true);
    page.parser.SetMetaTags(identifier, text, httpEquiv);
    const QByteArray once = page.bytes();
    if (!named.empty())
        FUZZ_CHECK(fuzz::changedOnlyWithin(bytes, once, named.front().start, named.back().end()),
                   "a meta edit stays inside the tags of that name");
    else
        FUZZ_CHECK(fuzz::changedWindow(bytes, once).from == fuzz::changedWindow(bytes, once).to, "a new meta tag is one insertion");
    page.parser.SetMetaTags(identifier, text, httpEquiv);
    FUZZ_CHECK(page.bytes() == once, "writing the same meta content again changes nothing");
    if (once != bytes) {
        int start = -1, length = -1;
        FUZZ_CHECK(page.parser.HasMetaTag(identifier, start, length), "a written meta tag is found");
        QString content;
        if (!namedMetaTags(once, identifier, content).empty())
            FUZZ_CHECK(readsBack(page, platform::Trim(content), text, false), "a written meta content reads back");
    }
}

void headings(const QByteArray &bytes, uint8_t selector)
{
    const std::vector<PageElements::Element> elements = PageElements::Headings(bytes);
    Page page(bytes);
    QStringList texts;
    for (const PageElements::Element &e : elements)
        texts << page.parser.DecodeText(e.inner(bytes));
    {
        Page own(bytes);
        own.parser.SetHeaders(texts);
        FUZZ_CHECK(own.bytes() == bytes, "setting the page's own headings writes no byte");
    }
    if (elements.empty())
        return;
    const int index = selector % static_cast<int>(elements.size());
    const QString text = textFor(bytes, false);
    texts[index] = text;
    const bool written = page.parser.SetHeaders(texts);
    const QByteArray once = page.bytes();
    FUZZ_CHECK(fuzz::changedOnlyWithin(bytes, once, elements[index].start, elements[index].end()),
               "a heading edit stays inside its heading");
    if (overlapsAnother(elements, index))
        return; // the lists after the edit differ by design
    if (written && once != bytes) {
        const std::vector<PageElements::Element> after = PageElements::Headings(once);
        FUZZ_CHECK(after.size() == elements.size(), "a heading edit keeps the number of headings");
        FUZZ_CHECK(page.parser.DecodeText(after[index].inner(once)) == held(page, text),
                   "a written heading reads back");
    }
    page.parser.SetHeaders(texts);
    FUZZ_CHECK(page.bytes() == once, "writing the same headings again changes nothing");
}

void images(const QByteArray &bytes, uint8_t selector)
{
    const std::vector<PageElements::Element> elements = PageElements::Images(bytes);
    Page page(bytes);
    QStringList alts;
    for (const PageElements::Element &e : elements)
        alts << attributeText(page, attributesOf(bytes, e), QStringLiteral("alt"));
    {
        Page own(bytes);
        own.parser.SetImages(alts);
        FUZZ_CHECK(own.bytes() == bytes, "setting the page's own alt texts writes no byte");
    }
    if (elements.empty())
        return;
    const int index = selector % static_cast<int>(elements.size());
    const QString text = textFor(bytes, true);
    alts[index] = text;
    const bool written = page.parser.SetImages(alts);
    const QByteArray once = page.bytes();
    FUZZ_CHECK(fuzz::changedOnlyWithin(bytes, once, elements[index].start, elements[index].end()),
               "an alt edit stays inside its image tag");
    if (holdsAnotherTag(bytes, elements[index])) {
        FUZZ_CHECK(once == bytes, "an image tag holding another tag's start is not written into");
        return;
    }
    if (overlapsAnother(elements, index))
        return; // an image tag among another's attribute names shares its alt: the lists differ by design
    if (written && once != bytes) {
        const std::vector<PageElements::Element> after = PageElements::Images(once);
        FUZZ_CHECK(after.size() == elements.size(), "an alt edit keeps the number of images");
        const QString alt = attributeText(page, attributesOf(once, after[index]), QStringLiteral("alt"));
        FUZZ_CHECK(readsBack(page, alt, text, false), "a written alt text reads back");
    }
    page.parser.SetImages(alts);
    FUZZ_CHECK(page.bytes() == once, "writing the same alt texts again changes nothing");
}

void links(const QByteArray &bytes, uint8_t selector)
{
    const std::vector<PageElements::Element> elements = PageElements::Links(bytes);
    Page page(bytes);
    QStringList anchors;
    for (const PageElements::Element &e : elements)
        anchors << page.parser.DecodeText(e.inner(bytes));
    QStringList titles;
    for (size_t i = 0; i < elements.size(); ++i)
        titles << QString(); // an empty title keeps the page's
    {
        Page own(bytes);
        own.parser.SetLinks(anchors, titles, {});
        FUZZ_CHECK(own.bytes() == bytes, "setting the page's own anchors writes no byte");
    }
    if (elements.empty())
        return;
    // Nested anchors share bytes; edit the first one, whose flag can be given alone.
    const int index = (selector & 0x80) ? 0 : selector % static_cast<int>(elements.size());
    const QString anchor = textFor(bytes, false);
    const QString title = textFor(bytes + 'x', true);
    anchors[index] = anchor;
    titles[index] = title;
    QList<bool> noFollow;
    if (index == 0)
        noFollow << bool(selector & 0x40);
    const bool written = page.parser.SetLinks(anchors, titles, noFollow);
    const QByteArray once = page.bytes();
    FUZZ_CHECK(fuzz::changedOnlyWithin(bytes, once, elements[index].start, elements[index].end()),
               "a link edit stays inside its link");
    if (overlapsAnother(elements, index))
        return; // the lists after the edit differ by design
    if (written && once != bytes) {
        const std::vector<PageElements::Element> after = PageElements::Links(once);
        FUZZ_CHECK(after.size() == elements.size(), "a link edit keeps the number of links");
        const platform::Dictionary attributes = attributesOf(once, after[index]);
        FUZZ_CHECK(page.parser.DecodeText(after[index].inner(once)) == held(page, anchor),
                   "a written anchor reads back");
        FUZZ_CHECK(readsBack(page, attributeText(page, attributes, QStringLiteral("title")), title, false),
                   "a written link title reads back");
        if (!noFollow.isEmpty())
            FUZZ_CHECK(attributes.HasKey(QStringLiteral("rel")) == noFollow.first(), "a written nofollow flag reads back");
    }
    page.parser.SetLinks(anchors, titles, noFollow);
    FUZZ_CHECK(page.bytes() == once, "writing the same links again changes nothing");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray page(reinterpret_cast<const char *>(data) + 2, static_cast<qsizetype>(size - 2));
    switch (data[0] % 5) {
    case 0: title(page); break;
    case 1: meta(page, data[1]); break;
    case 2: headings(page, data[1]); break;
    case 3: images(page, data[1]); break;
    default: links(page, data[1]); break;
    }
    return 0;
}

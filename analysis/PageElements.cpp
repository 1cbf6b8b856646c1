#include "PageElements.h"

#include <platform/RegEx.h>

#include <array>

namespace PageElements {
namespace {

enum class Pattern { Meta, Image, HeadingOpen, HeadingClose, AnchorOpen, AnchorClose, TitleOpen, TitleClose, Count };

// Compiled once per thread (a RegEx is not thread-safe). Byte mode: the patterns are ASCII, and
// bytes that are no valid UTF-8 then stay plain bytes.
platform::RegEx &regex(Pattern which)
{
    static constexpr std::array<const char *, static_cast<size_t>(Pattern::Count)> patterns{
        R"(<meta\s+[^>]+>)", R"(<img\s+[^>]+>)", R"(<(h[1-6])[^>]*>)", R"(</h([1-6])>)",
        R"(<a\s+[^>]+>)",    R"(<\\?/?a>)",      R"(<title[^>]*>)",    R"(</title>)",
    };
    thread_local std::array<std::unique_ptr<platform::RegEx>, static_cast<size_t>(Pattern::Count)> compiled;
    std::unique_ptr<platform::RegEx> &slot = compiled[static_cast<size_t>(which)];
    if (!slot) {
        slot = std::make_unique<platform::RegEx>(QString::fromLatin1(patterns[static_cast<size_t>(which)]));
        slot->Options().Utf8 = false;
        slot->Options().DotMatchAll = true;
    }
    return *slot;
}

struct Hit
{
    int start;
    int length;
    QByteArray group; // group 1 when the pattern has one
};

// Every match, resuming after each (or, with overlapping, one byte after its start).
std::vector<Hit> hits(Pattern which, const QByteArray &page, bool overlapping = false)
{
    std::vector<Hit> found;
    platform::RegEx &re = regex(which);
    int from = 0;
    while (from <= page.size()) {
        const platform::RegExMatch m = re.Search(page, from);
        if (!m)
            break;
        const int start = m.SubExpressionStartB(0);
        const int length = m.SubExpressionLength(0);
        found.push_back({start, length, m.SubExpressionCount() > 1 ? m.SubExpressionBytes(1) : QByteArray()});
        from = overlapping ? start + 1 : start + std::max(length, 1);
    }
    return found;
}

std::vector<Element> lone(Pattern which, const QByteArray &page)
{
    std::vector<Element> elements;
    for (const Hit &hit : hits(which, page)) {
        Element e;
        e.start = hit.start;
        e.length = e.tagLength = hit.length;
        elements.push_back(e);
    }
    return elements;
}

// The element from an opening tag to its closing tag.
Element enclosed(const Hit &open, const Hit &close)
{
    Element e;
    e.start = open.start;
    e.tagLength = open.length;
    e.innerStart = open.start + open.length;
    e.innerLength = close.start - e.innerStart;
    e.closeStart = close.start;
    e.closeLength = close.length;
    e.length = e.closeStart + e.closeLength - e.start;
    return e;
}

} // namespace

std::vector<Element> MetaTags(const QByteArray &page)
{
    return lone(Pattern::Meta, page);
}

std::vector<Element> Images(const QByteArray &page)
{
    return lone(Pattern::Image, page);
}

std::vector<Element> Headings(const QByteArray &page)
{
    // Closing tags by level, each list in page order; one cursor per level only moves forward,
    // because each heading begins after the one before it ended.
    std::array<std::vector<Hit>, 6> closings;
    for (Hit &hit : hits(Pattern::HeadingClose, page))
        closings[static_cast<size_t>(hit.group.at(0) - '1')].push_back(std::move(hit));
    std::array<size_t, 6> cursor{};

    std::vector<Element> elements;
    int resume = 0;
    // Opening tags are looked for at every "<", like a pattern retried one byte further on.
    for (const Hit &open : hits(Pattern::HeadingOpen, page, true)) {
        if (open.start < resume)
            continue;
        const size_t level = static_cast<size_t>(open.group.at(1) - '1');
        const int innerStart = open.start + open.length;
        std::vector<Hit> &closing = closings[level];
        size_t &c = cursor[level];
        while (c < closing.size() && closing[c].start < innerStart)
            ++c;
        if (c == closing.size())
            continue;
        Element e = enclosed(open, closing[c]);
        e.level = open.group;
        elements.push_back(e);
        resume = e.end();
    }
    return elements;
}

std::vector<Element> Links(const QByteArray &page)
{
    const std::vector<Hit> closing = hits(Pattern::AnchorClose, page);
    size_t c = 0;
    std::vector<Element> elements;
    int resume = 0;
    for (const Hit &open : hits(Pattern::AnchorOpen, page, true)) {
        if (open.start < resume)
            continue;
        const int innerStart = open.start + open.length;
        while (c < closing.size() && closing[c].start < innerStart)
            ++c;
        if (c == closing.size())
            continue;
        const Element e = enclosed(open, closing[c]);
        elements.push_back(e);
        resume = innerStart; // an anchor opened inside this one's text is an element too
    }
    return elements;
}

Element Title(const QByteArray &page)
{
    Element none;
    none.start = -1;
    platform::RegEx &open = regex(Pattern::TitleOpen);
    const platform::RegExMatch o = open.Search(page, 0);
    if (!o)
        return none;
    const int innerStart = o.SubExpressionStartB(0) + o.SubExpressionLength(0);
    const platform::RegExMatch c = regex(Pattern::TitleClose).Search(page, innerStart);
    if (!c)
        return none; // a later opening tag could not find a closing tag either
    Element e;
    e.start = o.SubExpressionStartB(0);
    e.tagLength = o.SubExpressionLength(0);
    e.innerStart = innerStart;
    e.innerLength = c.SubExpressionStartB(0) - innerStart;
    e.closeStart = c.SubExpressionStartB(0);
    e.closeLength = c.SubExpressionLength(0);
    e.length = e.closeStart + e.closeLength - e.start;
    return e;
}

} // namespace PageElements

#include "PageElements.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>

namespace PageElements {
namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Whether the page holds text (lower-case ASCII) at `at`, letter case ignored.
bool hasAt(const QByteArray &page, int at, const char *text)
{
    const int size = static_cast<int>(page.size());
    for (int i = 0; text[i] != 0; ++i) {
        if (at + i >= size || lower(page.at(at + i)) != text[i])
            return false;
    }
    return true;
}

bool startsTag(const QByteArray &page, int lt)
{
    if (lt + 1 >= page.size())
        return false;
    const char c = page.at(lt + 1);
    return isLetter(c) || c == '/' || c == '\\' || c == '!' || c == '?';
}

// The next position of one byte at or after a point. The last answer is kept: the scan asks at
// rising points, so each byte of the page is looked at about once per searched byte value.
class NextByte
{
public:
    NextByte(const QByteArray &page, char byte) : m_page(page), m_byte(byte) {}
    int from(int at)
    {
        if (at < m_from || (m_found >= 0 && at > m_found)) {
            m_from = at;
            m_found = static_cast<int>(m_page.indexOf(m_byte, at));
        }
        return m_found;
    }

private:
    const QByteArray &m_page;
    const char m_byte;
    int m_from = INT_MAX;
    int m_found = -1;
};

class Scanner
{
public:
    explicit Scanner(const QByteArray &page)
        : m_page(page), m_size(static_cast<int>(page.size())), m_gt(page, '>'), m_doubleQuote(page, '"'),
          m_singleQuote(page, '\'')
    {
    }

    std::vector<Tag> run()
    {
        std::vector<Tag> tags;
        std::vector<int> nested;
        int at = 0;
        while (at < m_size) {
            const int lt = static_cast<int>(m_page.indexOf('<', at));
            if (lt < 0)
                break;
            if (!startsTag(m_page, lt)) {
                at = lt + 1;
                continue;
            }
            if (hasAt(m_page, lt, "<!--")) {
                at = commentEnd(lt);
                continue;
            }
            if (m_page.at(lt + 1) == '!') { // document type and other declarations
                const int gt = m_gt.from(lt);
                if (gt < 0)
                    break;
                at = gt + 1;
                continue;
            }
            nested.clear();
            bool fellBack = false;
            const int end = tagEnd(lt, nested, fellBack);
            if (end < 0)
                break; // no ">" anywhere after: no tag can end
            const char *close = rawTextClose(lt);
            const int rawEnd = close ? rawTextEnd(end, close) : -1;
            tags.push_back({lt, end, fellBack, rawEnd});
            for (const int start : nested)
                tags.push_back({start, end, fellBack, rawEnd});
            at = close ? rawEnd : end;
        }
        return tags;
    }

private:
    static constexpr int kFallback = -1;

    // Just past the ">" that ends the tag at lt; the "<" met among its attribute names go to nested.
    // -1 when no ">" follows at all. After a fallback the scan goes back to the first ">", so every
    // position that walk passed outside a value remembers the outcome: a later walk that reaches one
    // of them ends the same way, and no part of the page is walked again and again. (A walk that
    // ends at a ">" needs no such note: the scan goes on after that ">".)
    int tagEnd(int lt, std::vector<int> &nested, bool &fellBack)
    {
        const int firstGt = m_gt.from(lt + 1);
        if (firstGt < 0)
            return -1;
        m_walked.clear();
        int outcome = kFallback;
        int i = lt + 1;
        while (i < m_size) {
            if (!m_fellBack.empty() && m_fellBack[static_cast<size_t>(i)]) {
                outcome = kFallback;
                break;
            }
            m_walked.push_back(i);
            const char c = m_page.at(i);
            if (c == '>') {
                outcome = i + 1;
                break;
            }
            if (c == '<' && startsTag(m_page, i))
                nested.push_back(i);
            if (c != '=') {
                ++i;
                continue;
            }
            int v = i + 1;
            while (v < m_size && isSpace(m_page.at(v)))
                ++v;
            if (v < m_size && (m_page.at(v) == '"' || m_page.at(v) == '\'')) {
                const int close = (m_page.at(v) == '"' ? m_doubleQuote : m_singleQuote).from(v + 1);
                if (close < 0)
                    break; // the quote never closes
                i = close + 1;
                continue;
            }
            while (v < m_size && !isSpace(m_page.at(v)) && m_page.at(v) != '>')
                ++v; // an unquoted value: a "<" in it starts no tag
            i = v;
        }
        if (outcome != kFallback)
            return outcome;
        fellBack = true;
        if (m_fellBack.empty())
            m_fellBack.assign(static_cast<size_t>(m_size), false);
        for (const int p : m_walked)
            m_fellBack[static_cast<size_t>(p)] = true;
        std::erase_if(nested, [firstGt](int start) { return start > firstGt; });
        return firstGt + 1;
    }

    int commentEnd(int lt) const
    {
        if (hasAt(m_page, lt, "<!-->"))
            return lt + 5;
        if (hasAt(m_page, lt, "<!--->"))
            return lt + 6;
        const qsizetype close = m_page.indexOf("-->", lt + 4);
        return close < 0 ? m_size : static_cast<int>(close) + 3; // an unclosed comment runs to the end
    }

    // "</script" or "</style" when the tag at lt opens such an element, else nullptr.
    const char *rawTextClose(int lt) const
    {
        for (const char *name : {"script", "style"}) {
            const int after = lt + 1 + static_cast<int>(std::strlen(name));
            if (hasAt(m_page, lt + 1, name) && after < m_size
                && (isSpace(m_page.at(after)) || m_page.at(after) == '/' || m_page.at(after) == '>'))
                return name[1] == 'c' ? "</script" : "</style";
        }
        return nullptr;
    }

    // Where the element's text ends: its closing tag (followed by white space, "/" or ">"), or the
    // page's end when it has none.
    int rawTextEnd(int from, const char *close) const
    {
        const int length = static_cast<int>(std::strlen(close));
        for (int at = from; at < m_size;) {
            const qsizetype lt = m_page.indexOf('<', at);
            if (lt < 0)
                break;
            const int after = static_cast<int>(lt) + length;
            if (hasAt(m_page, static_cast<int>(lt), close) && after < m_size
                && (isSpace(m_page.at(after)) || m_page.at(after) == '/' || m_page.at(after) == '>'))
                return static_cast<int>(lt);
            at = static_cast<int>(lt) + 1;
        }
        return m_size;
    }

    const QByteArray &m_page;
    const int m_size;
    NextByte m_gt;
    NextByte m_doubleQuote;
    NextByte m_singleQuote;
    std::vector<bool> m_fellBack; // per position: a walk from there falls back (made at the first fallback)
    std::vector<int> m_walked;
};

// The indexer and the writers ask for several lists of one page in a row: the last page's tags are
// kept per thread and given again while the bytes are the same.
const std::vector<Tag> &tagsOf(const QByteArray &page)
{
    struct Last
    {
        QByteArray page;
        std::vector<Tag> tags;
        bool valid = false;
    };
    thread_local Last last;
    if (!last.valid || last.page != page) {
        last.valid = false;
        last.tags = Scanner(page).run();
        last.page = page;
        last.valid = true;
    }
    return last.tags;
}

// "<name", white space, at least one more byte, ">".
bool isTagWithAttributes(const QByteArray &page, const Tag &tag, const char *name)
{
    const int nameLength = static_cast<int>(std::strlen(name));
    return hasAt(page, tag.start, name) && tag.length() >= nameLength + 3
        && isSpace(page.at(tag.start + nameLength));
}

bool isExactly(const QByteArray &page, const Tag &tag, const char *text)
{
    return tag.length() == static_cast<int>(std::strlen(text)) && hasAt(page, tag.start, text);
}

int headingLevel(const QByteArray &page, const Tag &tag) // 1-6, or 0
{
    if (!hasAt(page, tag.start, "<h") || tag.length() < 4)
        return 0;
    const char digit = page.at(tag.start + 2);
    return digit >= '1' && digit <= '6' ? digit - '0' : 0;
}

int closingHeadingLevel(const QByteArray &page, const Tag &tag)
{
    if (tag.length() != 5 || !hasAt(page, tag.start, "</h") || page.at(tag.start + 4) != '>')
        return 0;
    const char digit = page.at(tag.start + 3);
    return digit >= '1' && digit <= '6' ? digit - '0' : 0;
}

bool isAnchorClose(const QByteArray &page, const Tag &tag)
{
    return isExactly(page, tag, "</a>") || isExactly(page, tag, "<a>") || isExactly(page, tag, "<\\/a>")
        || isExactly(page, tag, "<\\a>");
}

Element lone(const Tag &tag)
{
    Element e;
    e.start = tag.start;
    e.length = e.tagLength = tag.length();
    return e;
}

// The element from an opening tag to its closing tag.
Element enclosed(const Tag &open, const Tag &close)
{
    Element e;
    e.start = open.start;
    e.tagLength = open.length();
    e.innerStart = open.end;
    e.innerLength = close.start - e.innerStart;
    e.closeStart = close.start;
    e.closeLength = close.length();
    e.length = close.end - e.start;
    return e;
}

std::vector<Element> loneTags(const QByteArray &page, const char *name)
{
    std::vector<Element> elements;
    for (const Tag &tag : tagsOf(page)) {
        if (isTagWithAttributes(page, tag, name))
            elements.push_back(lone(tag));
    }
    return elements;
}

} // namespace

std::vector<Tag> Tags(const QByteArray &page)
{
    return tagsOf(page);
}

std::vector<Element> MetaTags(const QByteArray &page)
{
    return loneTags(page, "<meta");
}

std::vector<Element> Images(const QByteArray &page)
{
    return loneTags(page, "<img");
}

std::vector<Element> Headings(const QByteArray &page)
{
    const std::vector<Tag> &tags = tagsOf(page);
    // Closing tags by level, each list in page order; one cursor per level only moves forward,
    // because each heading begins after the one before it ended.
    std::array<std::vector<const Tag *>, 6> closings;
    for (const Tag &tag : tags) {
        if (const int level = closingHeadingLevel(page, tag))
            closings[static_cast<size_t>(level - 1)].push_back(&tag);
    }
    std::array<size_t, 6> cursor{};

    std::vector<Element> elements;
    int resume = 0;
    for (const Tag &open : tags) {
        const int level = headingLevel(page, open);
        if (level == 0 || open.start < resume)
            continue;
        const std::vector<const Tag *> &closing = closings[static_cast<size_t>(level - 1)];
        size_t &c = cursor[static_cast<size_t>(level - 1)];
        while (c < closing.size() && closing[c]->start < open.end)
            ++c;
        if (c == closing.size())
            continue;
        Element e = enclosed(open, *closing[c]);
        e.level = page.mid(open.start + 1, 2);
        elements.push_back(e);
        resume = e.end();
    }
    return elements;
}

std::vector<Element> Links(const QByteArray &page)
{
    const std::vector<Tag> &tags = tagsOf(page);
    std::vector<const Tag *> closing;
    for (const Tag &tag : tags) {
        if (isAnchorClose(page, tag))
            closing.push_back(&tag);
    }
    size_t c = 0;
    std::vector<Element> elements;
    int resume = 0;
    for (const Tag &open : tags) {
        if (!isTagWithAttributes(page, open, "<a") || open.start < resume)
            continue;
        while (c < closing.size() && closing[c]->start < open.end)
            ++c;
        if (c == closing.size())
            continue;
        elements.push_back(enclosed(open, *closing[c]));
        resume = open.end; // an anchor opened inside this one's text is an element too
    }
    return elements;
}

Element Title(const QByteArray &page, bool *unclosed)
{
    Element none;
    none.start = -1;
    if (unclosed)
        *unclosed = false;
    const std::vector<Tag> &tags = tagsOf(page);
    for (size_t i = 0; i < tags.size(); ++i) {
        if (!hasAt(page, tags[i].start, "<title"))
            continue;
        for (size_t j = i + 1; j < tags.size(); ++j) {
            if (tags[j].start >= tags[i].end && isExactly(page, tags[j], "</title>"))
                return enclosed(tags[i], tags[j]);
        }
        if (unclosed)
            *unclosed = true;
        return none; // a later opening tag could not find a closing tag either
    }
    return none;
}

int HeadEnd(const QByteArray &page)
{
    // A "</head>" among another tag's attribute names is no place to insert: the new element would
    // land inside that tag.
    int coveredTo = 0;
    for (const Tag &tag : tagsOf(page)) {
        if (tag.start >= coveredTo && isExactly(page, tag, "</head>"))
            return tag.start;
        coveredTo = std::max(coveredTo, tag.end);
    }
    return -1;
}

int FirstFallBack(const QByteArray &page)
{
    int first = -1;
    for (const Tag &tag : tagsOf(page)) {
        if (tag.fellBack && (first < 0 || tag.start < first))
            first = tag.start; // a tag nested in another comes after it in the list
    }
    return first;
}

} // namespace PageElements

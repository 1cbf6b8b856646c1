#pragma once

#include <QByteArray>

#include <vector>

// The one tokenisation of a page's elements, shared by the page indexer and the page writers, so
// that the n-th heading, link or image means the same element to both. Everything works on the
// page's bytes (ASCII names, letter case ignored) and answers 0-based byte offsets; the offset of an
// element's "<" is what the indexer stores as its position.
//
// One scan (Tags) finds the page's tags: a tag starts at a "<" followed by a letter, "/", "\", "!"
// or "?" and ends at its first ">" outside a quoted attribute value (a quote that never closes falls
// back to the tag's first ">"). Comments and the text of script and style elements hold no tags, and
// neither does a quoted value; a "<" among a tag's attribute names still starts a tag of its own
// ("<h1 <h2>" holds an h2 tag), as a tag pattern retried at every "<" would find it.
//
// The lists are found in time linear in the page's size: unclosed headings or anchors do not make
// a search run to the page's end once per opening tag.
namespace PageElements {

struct Element
{
    int start = 0;        // byte offset of the opening tag's "<"
    int length = 0;       // the whole element, opening tag to closing tag
    int tagLength = 0;    // the opening tag ("<h2 class=x>", "<img ...>")
    int innerStart = -1;  // the text between opening and closing tag; -1 for a lone tag
    int innerLength = 0;
    int closeStart = -1;  // the closing tag ("</h2>", "</a>", "<\/a>"); -1 for a lone tag
    int closeLength = 0;
    QByteArray level;     // headings: the name as written ("h2", "H2"); else empty

    int end() const { return start + length; }
    QByteArray tag(const QByteArray &page) const { return page.mid(start, tagLength); }
    QByteArray inner(const QByteArray &page) const
    {
        return innerStart < 0 ? QByteArray() : page.mid(innerStart, innerLength);
    }
};

// One tag of the scan: bytes [start, end), "<" to ">" inclusive.
struct Tag
{
    int start = 0;
    int end = 0;
    // The tag ended at its first ">" because a quoted value in it never closes (or an earlier tag's
    // walk through the same bytes fell back): bytes written anywhere after it can change where it ends.
    bool fellBack = false;
    // The tag opens a script or style element (or is nested among such a tag's attribute names): the raw text
    // after it ends here, at the "<" of its closing tag or at the page's end; -1 for any other tag.
    int rawTextEnd = -1;
    int length() const { return end - start; }
};

// Every tag of the page in order of its "<" (see above).
std::vector<Tag> Tags(const QByteArray &page);

// "<meta" tags with attributes ("<meta", white space, at least one more byte, ">"), in page order.
std::vector<Element> MetaTags(const QByteArray &page);
// "<img" tags with attributes, in page order.
std::vector<Element> Images(const QByteArray &page);
// Headings h1 to h6: an opening tag and the first closing tag of the same level after it; a heading
// inside another heading's text is not one of its own; an opening tag without its closing tag is
// not a heading.
std::vector<Element> Headings(const QByteArray &page);
// Anchors: every opening tag "<a ...>" followed by the first "</a>", "<\/a>" or bare "<a>" after
// it. The list goes on right after each opening tag, so an anchor whose text opens a second anchor
// before its own end is two elements (the first one's text holds the second's opening tag).
std::vector<Element> Links(const QByteArray &page);
// The first title element, or an element with start -1 when the page has none. unclosed (when
// given) tells whether the page opens a title element that no "</title>" closes.
Element Title(const QByteArray &page, bool *unclosed = nullptr);
// Byte offset of the first "</head>" tag that is not nested among another tag's attribute names, or -1.
int HeadEnd(const QByteArray &page);
// Byte offset of the first tag that fell back (see Tag::fellBack), or -1.
int FirstFallBack(const QByteArray &page);

} // namespace PageElements

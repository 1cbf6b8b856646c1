#pragma once

#include <QString>

// Escaping of new text for the places it goes in a page. An '&' that already starts a character
// reference ("&amp;", "&#38;", "&#x26;") stays as it is, so text that was read from a page (with its
// references as written) is not encoded a second time.
namespace HTMLText {

// The length of the character reference that starts at text[at] ("&amp;" 5), or 0 when none does.
qsizetype ReferenceLength(const QString &text, qsizetype at);
// For an attribute value: '&', '"', '<' and '>' become references.
QString EscapeAttribute(const QString &text);
// For the title element's text: '&' and '<' become references.
QString EscapeTitle(const QString &text);
// The characters [from, to) of text escaped as EscapeAttribute (attribute) or EscapeTitle would
// escape them within the whole text: whether an '&' starts a reference is judged on what follows it
// in text, so a span written between kept bytes reads as the whole text would.
QString EscapeSpan(const QString &text, qsizetype from, qsizetype to, bool attribute);
// A link address as written without its "#" fragment; a "#" that belongs to a character reference
// ("&#64;", "&#x40;") starts none.
QString StripFragment(const QString &address);

} // namespace HTMLText

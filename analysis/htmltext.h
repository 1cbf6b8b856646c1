#pragma once

#include <QString>

// Escaping of new text for the places it goes in a page. An '&' that already starts a character
// reference ("&amp;", "&#38;", "&#x26;") stays as it is, so text that was read from a page (with its
// references as written) is not encoded a second time.
namespace HTMLText {

// For an attribute value: '&', '"', '<' and '>' become references.
QString EscapeAttribute(const QString &text);
// For the title element's text: '&' and '<' become references.
QString EscapeTitle(const QString &text);
// A link address as written without its "#" fragment; a "#" that belongs to a character reference
// ("&#64;", "&#x40;") starts none.
QString StripFragment(const QString &address);

} // namespace HTMLText

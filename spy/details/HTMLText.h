#pragma once

#include <QString>

// Our own replacements for a plug-in's two string helpers, used on anchor texts and page titles.
namespace HTMLText {

// The text without its tags: "<" followed by a letter, "/", "!" or "?" starts a tag that runs to the
// next ">" (a comment to its "-->"); any other "<" is text. Character references (&amp; &#38; &#x26;
// and the common named ones) become their characters, so that EncodingToHTML does not encode them twice.
QString RemoveHTMLTags(const QString &text);
// The text with its character references (as RemoveHTMLTags reads them) replaced by their characters
// and nothing else changed: a page title is text, "<" in it included.
QString DecodeReferences(const QString &text);
// Every character outside printable ASCII, and & < > ", as the numeric reference "&#N;" (N the decimal
// code point); tab, line feed and carriage return stay.
QString EncodingToHTML(const QString &text);

} // namespace HTMLText

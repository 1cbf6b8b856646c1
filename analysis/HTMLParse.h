#pragma once

#include <platform/Dictionary.h>
#include <platform/TextEncoding.h>

#include <QString>

#include <vector>

// The system's one tag tokenizer: reads the text of one tag, from its "<" to its ">", into its name,
// a few flags and an attribute dictionary, and writes a tag back from such a dictionary.
//
// Values are kept exactly as written between their quotes (no folding of white space), valueless
// attributes (`defer`, `ismap`) are recorded with the empty value, and RecreateTag keeps every byte
// of the tag that the dictionary did not change: an unchanged attribute keeps its spelling, spacing
// and quotes, a changed one keeps its place and its quote where the new value allows, and a tag
// without changes comes back exactly as it was read. Use one object per tag when reading flags or
// calling RecreateTag; an object is used by one thread at a time.
class HTMLParse final
{
public:
    // Attribute dictionary: names as written (case kept, lookups ignore case), values as written
    // without their quotes; a later attribute of the same name replaces the earlier value.
    platform::Dictionary ParseTag(const QString &tagText);
    // The tag written from this object's name and flags and `attributes` (see the class comment).
    // On an object that read no tag (or an empty text), every attribute is written as name="value"
    // between "<" + TagName and ">" ("<>" for no name and no attributes).
    QString RecreateTag(const platform::Dictionary &attributes) const;
    // Whether the tag last read is safe to add to or change: it ends with ">", every quoted value
    // closes inside it, no "=" lacks its value or its name, no quote or "<" stands in an attribute
    // name (nor a "<" in the tag's name), and no PHP block in an unquoted value ends with the tag's own "?>". Otherwise
    // a new attribute could land inside a value, another tag or after the tag's end, or a
    // removal could join a value to another name (writers leave such a tag alone).
    bool HasCleanAttributes() const { return m_clean; }

    // Property names to values of a style declaration list ("a: b; c: d"): a piece's name is its
    // text before the first ":", its value the text between the first and the second ":".
    static platform::Dictionary ParseCSS(const QString &styleText);
    // The value under key, else defaultValue.
    static QVariant DictVal(const platform::Dictionary &dictionary, const QString &key, const QVariant &defaultValue);
    // 1-based position of whichever of first and second occurs earlier at or after start (case
    // ignored); 0 when neither occurs.
    static int FindEither(int start, const QString &source, const QString &first, const QString &second);
    // 1-based smallest position at or after start of any character of set (case ignored); 0 when none.
    static int FindCharInSet(int start, const QString &source, const QString &set);
    bool ParseHTML(const QString &) { return false; }
    // Not built in the design either: tells the user so and answers no encoding (use
    // FileCommands::GuessHTMLFileEncoding).
    platform::TextEncoding GetHTMLFileEncoding() const;

    QString TagName;           // as written, with the "/" of an end tag, without a trailing "/"
    QString ActualTagName;     // without the "/" of an end tag; a comment's whole text inside "<" ">"
    bool IsEndingTag = false;
    bool IsXHTMLTag = false;   // the text ends with "/>" or "/"
    bool IsComment = false;    // the name begins with "!" (comments and document type declarations)
    bool IsXMLDeclarationTag = false;
    bool useSingleQuote = false; // no double quote and at least one single quote in the tag text

private:
    // One attribute as read, by its place in the source text (0-based UTF-16 offsets).
    struct Attribute
    {
        QString name;
        QString value;
        int spanStart = 0;   // first character of the white space before the name
        int nameStart = 0;
        int valueStart = 0;  // the opening quote or first character of the value; 0 without one
        int spanEnd = 0;     // just past the value and its closing quote
        QChar quote;         // '"', '\'' or null for an unquoted or valueless attribute
        bool hasValue = false;
    };

    // Where attribute names and unquoted values of m_source stop.
    struct Limits
    {
        int contentEnd; // the tag's end ("/>", "?>", ">", a bare "/") begins here
        int valueLimit; // an unquoted value never takes the closing ">"
    };

    void readName();
    Limits attributeLimits() const;
    Attribute readAttribute(int spanStart, int nameStart, const Limits &limits);
    void readQuotedValue(Attribute &attribute, int quoteAt, int valueLimit);
    void readUnquotedValue(Attribute &attribute, int from, int valueLimit);
    static QString quoted(const QString &value, QChar preferred);
    // Whether the dictionary holds exactly what ParseTag read, in the same order.
    bool sameAsParsed(const platform::Dictionary &attributes) const;

    QString m_source;                 // the tag text as read ("<" put in front when missing)
    int m_nameEnd = 0;                // offset just past the tag name in m_source
    int m_tailStart = 0;              // offset of the white space before the tag's end ("/>", ">")
    std::vector<Attribute> m_attributes;
    platform::Dictionary m_parsed;    // what ParseTag answered
    bool m_clean = true;
};

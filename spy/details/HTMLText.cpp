/*
 * Turns HTML fragments into plain text, and plain text back into ASCII-only HTML. RemoveHTMLTags
 * and DecodeReferences walk the text once from left to right and share reference(), which
 * recognises one character reference and reports its length; a length of 0 tells them to copy the
 * "&" as it stands. Decoded characters go straight to the output and are not scanned again, so
 * "&amp;lt;" yields "&lt;" and not "<". Nothing is kept between calls but a constant table of
 * names.
 */
#include "HTMLText.h"

#include <QHash>

namespace HTMLText {

namespace {

// Letters count only in ASCII, so "a < b" and "<3" stay text while "<b" and "</" open a tag.
bool startsTag(QChar c)
{
    return (c.unicode() < 128 && c.isLetter()) || c == u'/' || c == u'!' || c == u'?';
}

// The character of a reference starting at text[i] ("&..."), with its length; 0 length when none.
char32_t reference(const QString &text, qsizetype i, qsizetype &length)
{
    length = 0;
    const qsizetype semi = text.indexOf(u';', i + 1);
    // The body between "&" and ";" may have at most 11 characters, so a stray "&" does not pair
    // with a semicolon far off in the text.
    if (semi < 0 || semi - i > 12)
        return 0;
    const QString body = text.mid(i + 1, semi - i - 1);
    if (body.isEmpty())
        return 0;
    char32_t code = 0;
    if (body.startsWith(u'#')) {
        bool ok = false;
        const uint value = (body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X')) ? body.mid(2).toUInt(&ok, 16)
                                                                                          : body.mid(1).toUInt(&ok, 10);
        // Zero, surrogates and values above 0x10FFFF are refused; length is still 0 here, so the
        // caller leaves the reference in the text as typed.
        if (!ok || value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return 0;
        code = value;
    } else {
        static const QHash<QString, char32_t> named = {
            {QStringLiteral("amp"), U'&'},   {QStringLiteral("lt"), U'<'},     {QStringLiteral("gt"), U'>'},
            {QStringLiteral("quot"), U'"'},  {QStringLiteral("apos"), U'\''},  {QStringLiteral("nbsp"), 0xA0},
            {QStringLiteral("copy"), 0xA9},  {QStringLiteral("reg"), 0xAE},    {QStringLiteral("trade"), 0x2122},
            {QStringLiteral("hellip"), 0x2026}, {QStringLiteral("ndash"), 0x2013}, {QStringLiteral("mdash"), 0x2014},
        };
        const auto it = named.constFind(body);
        if (it == named.constEnd())
            return 0;
        code = it.value();
    }
    // Set on success alone and counts both "&" and ";": "&#38;" gives 5.
    length = semi - i + 1;
    return code;
}

} // namespace

QString RemoveHTMLTags(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == u'<' && i + 1 < text.size() && startsTag(text.at(i + 1))) {
            const bool comment = text.mid(i, 4) == QLatin1String("<!--");
            // A comment may itself contain ">", hence its own end marker, searched from behind the
            // four characters of "<!--".
            const qsizetype end = comment ? text.indexOf(QLatin1String("-->"), i + 4) : text.indexOf(u'>', i + 1);
            if (end < 0)
                break; // an unclosed tag hides the rest, as a browser would
            i = end + (comment ? 3 : 1);
            continue;
        }
        if (c == u'&') {
            qsizetype length = 0;
            const char32_t code = reference(text, i, length);
            if (length > 0) {
                out += QString::fromUcs4(&code, 1);
                i += length;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString DecodeReferences(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        qsizetype length = 0;
        const char32_t code = text.at(i) == u'&' ? reference(text, i, length) : 0;
        if (length > 0) {
            out += QString::fromUcs4(&code, 1);
            i += length;
        } else {
            out += text.at(i++);
        }
    }
    return out;
}

QString EncodingToHTML(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Working on code points keeps a character beyond the 16-bit range whole: a surrogate pair
    // becomes one reference such as "&#128512;" instead of two.
    const QList<uint> codes = text.toUcs4();
    for (const uint code : codes) {
        const bool plain = (code >= 0x20 && code < 0x7F && code != '&' && code != '<' && code != '>' && code != '"')
            || code == '\t' || code == '\n' || code == '\r';
        if (plain)
            out += QChar(static_cast<char16_t>(code));
        else
            out += QStringLiteral("&#") + QString::number(code) + u';';
    }
    return out;
}

} // namespace HTMLText

/*
 * Scans text one character at a time and keeps no state between calls. The three escaping
 * functions share one loop, which leaves an '&' alone when ReferenceLength finds a reference
 * there; StripFragment applies its own, looser test.
 */
#include "htmltext.h"

namespace HTMLText {

namespace {

bool isAsciiLetter(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isHexDigit(QChar c)
{
    return isAsciiDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

} // namespace

qsizetype ReferenceLength(const QString &text, qsizetype at)
{
    if (at < 0 || at >= text.size() || text.at(at) != u'&')
        return 0;
    qsizetype i = at + 1;
    const qsizetype size = text.size();
    if (i < size && text.at(i) == u'#') {
        ++i;
        const bool hex = i < size && (text.at(i) == u'x' || text.at(i) == u'X');
        if (hex)
            ++i;
        const qsizetype digits = i;
        while (i < size && (hex ? isHexDigit(text.at(i)) : isAsciiDigit(text.at(i))))
            ++i;
        // At least one digit and the closing ';' are required: "&#x26;" has its digits from 3 to 5
        // and gives 6, while "&#;" and "&#38" give 0.
        return i > digits && i < size && text.at(i) == u';' ? i + 1 - at : 0;
    }
    if (i >= size || !isAsciiLetter(text.at(i)))
        return 0;
    const qsizetype first = i;
    // Only the form is checked, not whether the name exists, so "&foo;" gives 5. A name over 32
    // characters stops short of its ';' and gives 0.
    while (i < size && (isAsciiLetter(text.at(i)) || isAsciiDigit(text.at(i))) && i - first < 32)
        ++i;
    return i < size && text.at(i) == u';' ? i + 1 - at : 0;
}

namespace {

// Whether text[at] == '&' starts "&name;", "&#digits;" or "&#xhex;".
bool startsReference(const QString &text, qsizetype at)
{
    return ReferenceLength(text, at) > 0;
}

// Needs 0 <= from <= to <= text.size(); the reference test may read past to.
QString escape(const QString &text, bool attribute, qsizetype from, qsizetype to)
{
    QString out;
    out.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const QChar c = text.at(i);
        if (c == u'&' && !startsReference(text, i))
            out += QStringLiteral("&amp;");
        else if (c == u'<')
            out += QStringLiteral("&lt;");
        else if (attribute && c == u'>')
            out += QStringLiteral("&gt;");
        else if (attribute && c == u'"')
            out += QStringLiteral("&quot;");
        else
            out += c;
    }
    return out;
}

} // namespace

QString EscapeAttribute(const QString &text)
{
    return escape(text, true, 0, text.size());
}

QString EscapeTitle(const QString &text)
{
    return escape(text, false, 0, text.size());
}

QString EscapeSpan(const QString &text, qsizetype from, qsizetype to, bool attribute)
{
    // from is clamped first because it is the lower bound for to; a to before from gives an empty
    // result.
    from = qBound<qsizetype>(0, from, text.size());
    return escape(text, attribute, from, qBound(from, to, text.size()));
}

QString StripFragment(const QString &address)
{
    for (qsizetype i = address.indexOf(u'#'); i >= 0; i = address.indexOf(u'#', i + 1)) {
        const QChar next = i + 1 < address.size() ? address.at(i + 1) : QChar();
        const QChar afterX = i + 2 < address.size() ? address.at(i + 2) : QChar();
        // No ';' is needed here: in "a?b=&#38;c#top" the '#' at 5 is skipped and the one at 10
        // cuts, leaving "a?b=&#38;c".
        const bool reference = i > 0 && address.at(i - 1) == u'&'
            && (isAsciiDigit(next) || ((next == u'x' || next == u'X') && isHexDigit(afterX)));
        if (!reference)
            return address.left(i);
    }
    return address;
}

} // namespace HTMLText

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

// Whether text[at] == '&' starts "&name;", "&#digits;" or "&#xhex;".
bool startsReference(const QString &text, qsizetype at)
{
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
        return i > digits && i < size && text.at(i) == u';';
    }
    if (i >= size || !isAsciiLetter(text.at(i)))
        return false;
    const qsizetype first = i;
    while (i < size && (isAsciiLetter(text.at(i)) || isAsciiDigit(text.at(i))) && i - first < 32)
        ++i;
    return i < size && text.at(i) == u';';
}

QString escape(const QString &text, bool attribute)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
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
    return escape(text, true);
}

QString EscapeTitle(const QString &text)
{
    return escape(text, false);
}

QString StripFragment(const QString &address)
{
    for (qsizetype i = address.indexOf(u'#'); i >= 0; i = address.indexOf(u'#', i + 1)) {
        const QChar next = i + 1 < address.size() ? address.at(i + 1) : QChar();
        const QChar afterX = i + 2 < address.size() ? address.at(i + 2) : QChar();
        const bool reference = i > 0 && address.at(i - 1) == u'&'
            && (isAsciiDigit(next) || ((next == u'x' || next == u'X') && isHexDigit(afterX)));
        if (!reference)
            return address.left(i);
    }
    return address;
}

} // namespace HTMLText

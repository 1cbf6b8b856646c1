#include "HTMLParse.h"

#include <platform/Dialogs.h>
#include <platform/text.h>

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

int skipSpaces(const QString &text, int from, int limit)
{
    while (from < limit && isSpace(text.at(from)))
        ++from;
    return from;
}

} // namespace

platform::Dictionary HTMLParse::ParseTag(const QString &tagText)
{
    TagName.clear();
    ActualTagName.clear();
    IsEndingTag = IsXHTMLTag = IsComment = IsXMLDeclarationTag = false;
    m_attributes.clear();
    m_parsed.Clear();

    useSingleQuote = !tagText.contains(u'"') && tagText.contains(u'\'');
    m_source = tagText.startsWith(u'<') ? tagText : u'<' + tagText;
    m_clean = m_source.endsWith(u'>');
    readName();
    m_tailStart = static_cast<int>(m_source.size());

    if (TagName.startsWith(u'/')) {
        IsEndingTag = true;
        ActualTagName = TagName.mid(1);
    } else if (TagName.startsWith(u'!')) {
        // Comments and declarations carry no attributes; their text is kept as written.
        ActualTagName = m_source.size() >= 2 ? m_source.mid(1, m_source.size() - 2) : QString();
        IsComment = true;
        return m_parsed;
    } else {
        ActualTagName = TagName;
    }
    IsXHTMLTag = m_source.endsWith(u"/>") || m_source.endsWith(u'/');
    IsXMLDeclarationTag = QStringView(m_source).left(5).compare(u"<?xml", Qt::CaseInsensitive) == 0;

    const Limits limits = attributeLimits();
    int at = m_nameEnd;
    while (true) {
        const int spanStart = at;
        at = skipSpaces(m_source, at, limits.contentEnd);
        if (at >= limits.contentEnd) {
            m_tailStart = spanStart;
            break;
        }
        Attribute attribute = readAttribute(spanStart, at, limits);
        at = attribute.spanEnd;
        m_parsed.Value(attribute.name, attribute.value);
        m_attributes.push_back(std::move(attribute));
    }
    return m_parsed;
}

void HTMLParse::readName()
{
    const int length = static_cast<int>(m_source.size());
    int end = 1;
    while (end < length && !isSpace(m_source.at(end)) && m_source.at(end) != u'>')
        ++end;
    TagName = m_source.mid(1, end - 1);
    // A "<" in the name ("<img\v<a>": the page's scan takes "\v" for white space) starts a tag of its own
    // there, which what is written after the name would land in.
    if (TagName.contains(u'<'))
        m_clean = false;
    if (TagName.endsWith(u'/')) {
        TagName.chop(1);
        --end; // the "/" of "<br/>" belongs to the tag's end, where new attributes go before it
    }
    m_nameEnd = end;
}

HTMLParse::Limits HTMLParse::attributeLimits() const
{
    const int length = static_cast<int>(m_source.size());
    Limits limits{length, length};
    if (m_source.endsWith(u'>')) {
        // "/>", "?>" or ">": attribute names stop before it, an unquoted value before the ">".
        limits.valueLimit = length - 1;
        limits.contentEnd = length - 1;
        const QChar before = limits.contentEnd > m_nameEnd ? m_source.at(limits.contentEnd - 1) : QChar();
        if (before == u'/' || before == u'?')
            --limits.contentEnd;
    } else if (m_source.endsWith(u'/')) {
        limits.contentEnd = length - 1;
    }
    return limits;
}

HTMLParse::Attribute HTMLParse::readAttribute(int spanStart, int nameStart, const Limits &limits)
{
    Attribute attribute;
    attribute.spanStart = spanStart;
    attribute.nameStart = nameStart;
    int nameEnd = nameStart;
    while (nameEnd < limits.contentEnd && !isSpace(m_source.at(nameEnd)) && m_source.at(nameEnd) != u'=')
        ++nameEnd;
    attribute.name = m_source.mid(nameStart, nameEnd - nameStart);
    if (attribute.name.contains(u'"') || attribute.name.contains(u'\''))
        m_clean = false; // a quote out of place: the tag's quoting is not what it seems
    // A "<" among the names starts a tag of its own for the page's scan ("<img src=a <img >"): what is
    // written after it lands in that tag. A value that follows no name ('src="a"=x') would be read
    // as the value of whatever name stands before it once a neighbour is removed.
    if (attribute.name.isEmpty() || attribute.name.contains(u'<'))
        m_clean = false;

    const int equals = skipSpaces(m_source, nameEnd, limits.contentEnd);
    if (equals >= limits.contentEnd || m_source.at(equals) != u'=') {
        attribute.spanEnd = nameEnd; // valueless
        return attribute;
    }
    attribute.hasValue = true;
    const int valueStart = skipSpaces(m_source, equals + 1, limits.contentEnd);
    if (valueStart >= limits.contentEnd) {
        // "name=" just before the tag's end: the empty value, and whatever is written after it
        // would become its value.
        attribute.spanEnd = equals + 1;
        m_clean = false;
    } else if (m_source.at(valueStart) == u'"' || m_source.at(valueStart) == u'\'') {
        readQuotedValue(attribute, valueStart, limits.valueLimit);
    } else {
        readUnquotedValue(attribute, valueStart, limits.valueLimit);
    }
    return attribute;
}

void HTMLParse::readQuotedValue(Attribute &attribute, int quoteAt, int valueLimit)
{
    const QChar quote = m_source.at(quoteAt);
    const int first = quoteAt + 1;
    attribute.quote = quote;
    attribute.valueStart = quoteAt;
    int close = static_cast<int>(m_source.indexOf(quote, first));
    if (close < 0) {
        // Runs to the tag's end, which a new attribute must then not be put before.
        attribute.value = m_source.mid(first, std::max(0, valueLimit - first));
        attribute.spanEnd = std::max(first, valueLimit);
        m_clean = false;
        return;
    }
    // A value that embeds PHP code with quotes of its own runs to the quote after "?>".
    if (QStringView(m_source).mid(first, close - first).contains(u"<?php", Qt::CaseInsensitive)) {
        const int phpEnd = static_cast<int>(m_source.indexOf(u"?>", first));
        if (phpEnd >= 0) {
            const int after = static_cast<int>(m_source.indexOf(quote, phpEnd + 2));
            if (after >= 0)
                close = after;
        }
    }
    attribute.value = m_source.mid(first, close - first);
    attribute.spanEnd = close + 1;
}

void HTMLParse::readUnquotedValue(Attribute &attribute, int from, int valueLimit)
{
    attribute.valueStart = from;
    int end = from;
    if (QStringView(m_source).mid(from, valueLimit - from).startsWith(u"<?php", Qt::CaseInsensitive)) {
        const int phpEnd = static_cast<int>(m_source.indexOf(u"?>", from));
        if (phpEnd >= 0 && phpEnd < valueLimit) {
            end = phpEnd + 2;
            // The block's "?>" is the tag's own end ("<img s=<?php?>"): the tag has no ">" of its own, and
            // what is written after the value would stand outside it.
            if (end > valueLimit)
                m_clean = false;
        }
    }
    while (end < valueLimit && !isSpace(m_source.at(end)))
        ++end;
    attribute.value = m_source.mid(from, end - from);
    attribute.spanEnd = end;
}

QString HTMLParse::quoted(const QString &value, QChar preferred)
{
    if (!value.contains(preferred))
        return preferred + value + preferred;
    const QChar other = preferred == u'"' ? u'\'' : u'"';
    if (!value.contains(other))
        return other + value + other;
    return u'"' + QString(value).replace(u'"', QStringLiteral("&quot;")) + u'"';
}

bool HTMLParse::sameAsParsed(const platform::Dictionary &attributes) const
{
    if (attributes.Count() != m_parsed.Count())
        return false;
    for (int i = 0; i < attributes.Count(); ++i) {
        if (attributes.Key(i).compare(m_parsed.Key(i), Qt::CaseInsensitive) != 0
            || attributes.ValueAt(i).toString() != m_parsed.ValueAt(i).toString())
            return false;
    }
    return true;
}

QString HTMLParse::RecreateTag(const platform::Dictionary &attributes) const
{
    const QChar defaultQuote = useSingleQuote ? u'\'' : u'"';
    if (m_source.size() <= 1) { // nothing read, or an empty text
        QString tag = u'<' + TagName;
        for (int i = 0; i < attributes.Count(); ++i) {
            const QString key = attributes.Key(i);
            if (!key.isEmpty())
                tag += u' ' + key + u'=' + quoted(attributes.ValueAt(i).toString(), defaultQuote);
        }
        if (IsXHTMLTag)
            tag += u" /";
        if (IsXMLDeclarationTag)
            tag += u'?';
        return tag + u'>';
    }
    if (IsComment || sameAsParsed(attributes))
        return m_source;

    QString tag = m_source.left(m_nameEnd);
    // The white space of removed attributes: given back where the next piece would otherwise be
    // glued to what stands before it ("<a rel=x href=y>" without rel is "<a href=y>", not "<ahref=y>";
    // "<img s=HH r/>" without r keeps "s=HH /" apart). Before ">" it is given back only after a "/" or
    // "?", which the ">" would turn into the tag's end ("<a b? c>" without c is "<a b? >", not "<a b?>").
    QString droppedSpace;
    const auto append = [&](const QString &piece) {
        const bool glued = !piece.isEmpty() && !isSpace(piece.at(0))
            && (piece.at(0) != u'>' || tag.endsWith(u'/') || tag.endsWith(u'?'));
        if (!droppedSpace.isEmpty() && glued)
            tag += droppedSpace;
        droppedSpace.clear();
        tag += piece;
    };
    const auto drop = [&](const Attribute &attribute) {
        if (droppedSpace.isEmpty())
            droppedSpace = m_source.mid(attribute.spanStart, attribute.nameStart - attribute.spanStart);
    };
    for (size_t a = 0; a < m_attributes.size(); ++a) {
        const Attribute &attribute = m_attributes[a];
        if (!attributes.HasKey(attribute.name)) {
            drop(attribute);
            continue;
        }
        const QString newValue = attributes.Lookup(attribute.name, QString()).toString();
        bool last = true;
        for (size_t b = a + 1; b < m_attributes.size(); ++b)
            last = last && !platform::TextEquals(m_attributes[b].name, attribute.name);
        const bool unchanged = newValue == m_parsed.Lookup(attribute.name, QString()).toString();
        if (unchanged) {
            append(m_source.mid(attribute.spanStart, attribute.spanEnd - attribute.spanStart));
        } else if (!last) {
            drop(attribute); // an earlier duplicate gives way, so that browsers see the new value
        } else if (attribute.hasValue && attribute.valueStart > 0) {
            append(m_source.mid(attribute.spanStart, attribute.valueStart - attribute.spanStart)
                   + quoted(newValue, attribute.quote.isNull() ? defaultQuote : attribute.quote));
        } else {
            append(m_source.mid(attribute.spanStart, attribute.nameStart - attribute.spanStart) + attribute.name
                   + u'=' + quoted(newValue, defaultQuote));
        }
    }
    for (int i = 0; i < attributes.Count(); ++i) {
        const QString key = attributes.Key(i);
        if (key.isEmpty() || m_parsed.HasKey(key))
            continue;
        append(u' ' + key + u'=' + quoted(attributes.ValueAt(i).toString(), defaultQuote));
    }
    append(m_source.mid(m_tailStart));
    return tag;
}

platform::Dictionary HTMLParse::ParseCSS(const QString &styleText)
{
    platform::Dictionary properties;
    const QStringList pieces = styleText.split(u';');
    for (const QString &piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QStringList parts = piece.split(u':');
        properties.Value(platform::Trim(parts.value(0)), platform::Trim(parts.value(1)));
    }
    return properties;
}

QVariant HTMLParse::DictVal(const platform::Dictionary &dictionary, const QString &key, const QVariant &defaultValue)
{
    return dictionary.Lookup(key, defaultValue);
}

int HTMLParse::FindEither(int start, const QString &source, const QString &first, const QString &second)
{
    const int a = platform::InStr(start, source, first);
    const int b = platform::InStr(start, source, second);
    if (a == 0)
        return b;
    if (b == 0)
        return a;
    return std::min(a, b);
}

int HTMLParse::FindCharInSet(int start, const QString &source, const QString &set)
{
    int best = 0;
    for (qsizetype i = set.size() - 1; i >= 0; --i) {
        const int found = platform::InStr(start, source, QString(set.at(i)));
        if (found > 0 && (best == 0 || found < best))
            best = found;
    }
    return best;
}

platform::TextEncoding HTMLParse::GetHTMLFileEncoding() const
{
    platform::Dialogs::messageBox(QStringLiteral("HTMLParese.GetHTMLFileEncoding Not IMplemented"));
    return {};
}

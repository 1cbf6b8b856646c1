#include "HTMLParse.h"

#include <platform/Dialogs.h>
#include <platform/text.h>

namespace {

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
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
    const QString &src = m_source;
    const int length = static_cast<int>(src.size());

    int nameEnd = 1;
    while (nameEnd < length && !isSpace(src.at(nameEnd)) && src.at(nameEnd) != u'>')
        ++nameEnd;
    TagName = src.mid(1, nameEnd - 1);
    if (TagName.endsWith(u'/')) {
        TagName.chop(1);
        --nameEnd; // the "/" of "<br/>" belongs to the tag's end, where new attributes go before it
    }
    m_nameEnd = nameEnd;
    m_tailStart = length;

    if (TagName.startsWith(u'/')) {
        IsEndingTag = true;
        ActualTagName = TagName.mid(1);
    } else if (TagName.startsWith(u'!')) {
        // Comments and declarations carry no attributes; their text is kept as written.
        ActualTagName = length >= 2 ? src.mid(1, length - 2) : QString();
        IsComment = true;
        return m_parsed;
    } else {
        ActualTagName = TagName;
    }
    IsXHTMLTag = src.endsWith(u"/>") || src.endsWith(u'/');
    IsXMLDeclarationTag = QStringView(src).left(5).compare(u"<?xml", Qt::CaseInsensitive) == 0;

    // Where the tag's end ("/>", "?>", ">" or a bare "/") begins: attribute names stop there.
    const bool closed = src.endsWith(u'>');
    int contentEnd = length;
    if (closed) {
        contentEnd = length - 1;
        if (contentEnd > nameEnd && (src.at(contentEnd - 1) == u'/' || src.at(contentEnd - 1) == u'?'))
            --contentEnd;
    } else if (src.endsWith(u'/')) {
        contentEnd = length - 1;
    }
    const int valueLimit = closed ? length - 1 : length; // an unquoted value never takes the ">"

    int i = nameEnd;
    while (true) {
        const int spanStart = i;
        while (i < contentEnd && isSpace(src.at(i)))
            ++i;
        if (i >= contentEnd) {
            m_tailStart = spanStart;
            break;
        }
        Attribute attribute;
        attribute.spanStart = spanStart;
        attribute.nameStart = i;
        int j = i;
        while (j < contentEnd && !isSpace(src.at(j)) && src.at(j) != u'=')
            ++j;
        attribute.name = src.mid(i, j - i);
        int k = j;
        while (k < length && isSpace(src.at(k)))
            ++k;
        if (k < contentEnd && src.at(k) == u'=') {
            attribute.hasValue = true;
            int v = k + 1;
            while (v < contentEnd && isSpace(src.at(v)))
                ++v;
            if (v >= contentEnd) {
                // "name=" just before the tag's end: the empty value.
                attribute.spanEnd = k + 1;
            } else if (src.at(v) == u'"' || src.at(v) == u'\'') {
                const QChar q = src.at(v);
                attribute.quote = q;
                attribute.valueStart = v;
                int close = static_cast<int>(src.indexOf(q, v + 1));
                if (close < 0) {
                    attribute.value = src.mid(v + 1, std::max(0, valueLimit - (v + 1)));
                    attribute.spanEnd = std::max(v + 1, valueLimit);
                } else {
                    // A value that embeds PHP code with quotes of its own runs to the quote after "?>".
                    if (QStringView(src).mid(v + 1, close - v - 1).contains(u"<?php", Qt::CaseInsensitive)) {
                        const int phpEnd = static_cast<int>(src.indexOf(u"?>", v + 1));
                        if (phpEnd >= 0) {
                            const int after = static_cast<int>(src.indexOf(q, phpEnd + 2));
                            if (after >= 0)
                                close = after;
                        }
                    }
                    attribute.value = src.mid(v + 1, close - v - 1);
                    attribute.spanEnd = close + 1;
                }
            } else {
                attribute.valueStart = v;
                int end = v;
                int phpEnd = -1;
                if (QStringView(src).mid(v, valueLimit - v).startsWith(u"<?php", Qt::CaseInsensitive))
                    phpEnd = static_cast<int>(src.indexOf(u"?>", v));
                if (phpEnd >= 0 && phpEnd < valueLimit)
                    end = phpEnd + 2;
                while (end < valueLimit && !isSpace(src.at(end)))
                    ++end;
                attribute.value = src.mid(v, end - v);
                attribute.spanEnd = end;
            }
        } else {
            attribute.spanEnd = j;
        }
        i = attribute.spanEnd;
        m_parsed.Value(attribute.name, attribute.value);
        m_attributes.push_back(std::move(attribute));
    }
    return m_parsed;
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
    if (m_source.isEmpty()) {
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
    for (size_t a = 0; a < m_attributes.size(); ++a) {
        const Attribute &attribute = m_attributes[a];
        const QString span = m_source.mid(attribute.spanStart, attribute.spanEnd - attribute.spanStart);
        if (!attributes.HasKey(attribute.name))
            continue; // removed
        const QString newValue = attributes.Lookup(attribute.name, QString()).toString();
        bool last = true;
        for (size_t b = a + 1; b < m_attributes.size(); ++b)
            last = last && !platform::TextEquals(m_attributes[b].name, attribute.name);
        const bool unchanged = newValue == m_parsed.Lookup(attribute.name, QString()).toString();
        if (unchanged) {
            tag += span;
        } else if (!last) {
            continue; // an earlier duplicate gives way, so that browsers see the new value
        } else if (attribute.hasValue && attribute.valueStart > 0) {
            tag += m_source.mid(attribute.spanStart, attribute.valueStart - attribute.spanStart)
                   + quoted(newValue, attribute.quote.isNull() ? defaultQuote : attribute.quote);
        } else {
            tag += m_source.mid(attribute.spanStart, attribute.nameStart - attribute.spanStart) + attribute.name
                   + u'=' + quoted(newValue, defaultQuote);
        }
    }
    for (int i = 0; i < attributes.Count(); ++i) {
        const QString key = attributes.Key(i);
        if (key.isEmpty() || m_parsed.HasKey(key))
            continue;
        tag += u' ' + key + u'=' + quoted(attributes.ValueAt(i).toString(), defaultQuote);
    }
    return tag + m_source.mid(m_tailStart);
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

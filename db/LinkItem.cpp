#include "LinkItem.h"

#include <platform/Thread.h>

namespace {

QString textOf(const platform::Dictionary &data, const char *key)
{
    return data.Lookup(QLatin1String(key), QString()).toString();
}

bool holdsImage(const QString &anchor)
{
    return anchor.contains(QLatin1String("<img"), Qt::CaseInsensitive);
}

} // namespace

LinkItem::LinkItem()
{
    Data.Value(QStringLiteral("link"), QString());
    Data.Value(QStringLiteral("title"), QString());
    Data.Value(QStringLiteral("anchor"), QString());
}

QString LinkItem::GetURL() const
{
    return textOf(Data, "link");
}

QString LinkItem::GetAnchor() const
{
    return textOf(Data, "anchor");
}

QString LinkItem::GetTitle() const
{
    return textOf(Data, "title");
}

qint64 LinkItem::GetID() const
{
    return Data.Lookup(QStringLiteral("id"), qint64(0)).toLongLong();
}

QString LinkItem::GetDisplayAnchor() const
{
    const QString anchor = GetAnchor();
    if (holdsImage(anchor))
        return QStringLiteral("<image>");
    return mAnalyze::RemoveHTMLTags(anchor).trimmed();
}

QString LinkItem::GetSearchEngineAnchor() const
{
    const QString anchor = GetAnchor();
    if (holdsImage(anchor))
        return {};
    return mAnalyze::RemoveHTMLTags(anchor);
}

namespace mAnalyze {

bool InLinkItemArray(const QList<LinkItem> &items, const QString &url)
{
    for (const LinkItem &item : items) {
        if (item.GetURL().compare(url, Qt::CaseInsensitive) == 0)
            return true;
        platform::Thread::YieldToNext();
    }
    return false;
}

QString RemoveHTMLTags(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool inTag = false;
    for (const QChar c : text) {
        if (inTag) {
            if (c == QLatin1Char('>'))
                inTag = false;
        } else if (c == QLatin1Char('<')) {
            inTag = true;
        } else {
            result.append(c);
        }
    }
    return result;
}

} // namespace mAnalyze

#include "LinkItem.h"

#include <platform/Thread.h>

namespace {

bool holdsImage(const QString &anchor)
{
    return anchor.contains(QLatin1String("<img"), Qt::CaseInsensitive);
}

} // namespace

platform::Dictionary LinkItem::Data() const
{
    platform::Dictionary data;
    data.Value(QStringLiteral("link"), m_url);
    data.Value(QStringLiteral("title"), m_title);
    data.Value(QStringLiteral("anchor"), m_anchor);
    if (m_hasID)
        data.Value(QStringLiteral("id"), m_id);
    return data;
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

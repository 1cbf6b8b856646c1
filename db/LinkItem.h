#pragma once

#include <platform/Dictionary.h>

#include <QList>
#include <QString>

// One link of the user's site as the project database hands it out: for the links of a page the
// link's target, anchor text (with its markup), title attribute and the id of its "anchors" row; for
// the links to a page the linking page's address and id. A value type. The values are plain fields
// (a run over a site makes and reads hundreds of thousands of these); Data() shows them as the
// dictionary of "link", "title", "anchor" and, once set, "id".
class LinkItem
{
public:
    LinkItem() = default;

    void URL(const QString &url) { m_url = url; }
    void Anchor(const QString &anchor) { m_anchor = anchor; }
    void Title(const QString &title) { m_title = title; }
    void ID(qint64 id)
    {
        m_id = id;
        m_hasID = true;
    }

    const QString &GetURL() const { return m_url; }
    const QString &GetAnchor() const { return m_anchor; }
    const QString &GetTitle() const { return m_title; }
    // 0 when no id was set.
    qint64 GetID() const { return m_id; }

    // The text a list shows: "<image>" for an anchor that holds an image tag, else the anchor
    // without tags and surrounding white space.
    QString GetDisplayAnchor() const;
    // The text a search engine reads: "" for an anchor that holds an image tag, else the anchor
    // without tags (white space kept).
    QString GetSearchEngineAnchor() const;

    platform::Dictionary Data() const;

private:
    QString m_url;
    QString m_anchor;
    QString m_title;
    qint64 m_id = 0;
    bool m_hasID = false;
};

namespace mAnalyze {

// True at the first record whose address equals url, letter case ignored; false for an empty list.
bool InLinkItemArray(const QList<LinkItem> &items, const QString &url);

// The text with every HTML tag ("<" up to the next ">") removed; an unclosed "<" runs to the end.
QString RemoveHTMLTags(const QString &text);

} // namespace mAnalyze

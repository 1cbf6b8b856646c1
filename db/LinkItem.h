#pragma once

#include <platform/Dictionary.h>

#include <QList>
#include <QString>

// One link of the user's site as the project database hands it out: for the links of a page the
// link's target, anchor text (with its markup), title attribute and the id of its "anchors" row; for
// the links to a page the linking page's address and id. The values live in one dictionary under
// "link", "anchor", "title" and "id". A value type.
class LinkItem
{
public:
    LinkItem();

    void URL(const QString &url) { Data.Value(QStringLiteral("link"), url); }
    void Anchor(const QString &anchor) { Data.Value(QStringLiteral("anchor"), anchor); }
    void Title(const QString &title) { Data.Value(QStringLiteral("title"), title); }
    void ID(qint64 id) { Data.Value(QStringLiteral("id"), id); }

    QString GetURL() const;
    QString GetAnchor() const;
    QString GetTitle() const;
    // 0 when no id was set.
    qint64 GetID() const;

    // The text a list shows: "<image>" for an anchor that holds an image tag, else the anchor
    // without tags and surrounding white space.
    QString GetDisplayAnchor() const;
    // The text a search engine reads: "" for an anchor that holds an image tag, else the anchor
    // without tags (white space kept).
    QString GetSearchEngineAnchor() const;

    platform::Dictionary Data;
};

namespace mAnalyze {

// True at the first record whose address equals url, letter case ignored; false for an empty list.
bool InLinkItemArray(const QList<LinkItem> &items, const QString &url);

// The text with every HTML tag ("<" up to the next ">") removed; an unclosed "<" runs to the end.
QString RemoveHTMLTags(const QString &text);

} // namespace mAnalyze

#pragma once

#include <QString>
#include <QStringList>

// The indexed key of a stored link (column anchors.linkKey), by which the incoming links of a page
// are found with an equality lookup instead of reading every link of the site.
//
// A link's key is its last "/"-segment, or for a link that ends in "/" the folder name before that
// "/", case-folded the way the system's text equality folds. Resolving a relative link keeps that
// segment as written, so a link that leads to a page carries the page's file name (or, for a link to
// the folder of an index page, the folder's name) as its key. Where resolution could change the
// segment (a "." or ".." segment there, or a segment ending in ".." before a "/", which a link that
// climbs above the root merges into the next), the key is kAnyPage and the link is read for every page.
namespace AnchorKey {

// Never the key of a real segment: a segment holds no "/".
inline const QString &kAnyPage()
{
    static const QString key = QStringLiteral("/");
    return key;
}

QString ForLink(const QString &link);
// The keys that the links to a page can have: from its file name and, when links to its folder count,
// its parent folder's name, plus kAnyPage. Empty when no key narrows the links (an empty name, or a
// "." or ".." segment): then every link is a candidate.
QStringList ForPage(const QString &fileName, const QString &parentName, bool folderLinksCount);

} // namespace AnchorKey

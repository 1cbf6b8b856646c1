/*
 * Reduces links and page names to keys that can be matched by equality: ForLink yields the single
 * key of a link, ForPage the keys to look up for a page, and both fold case through the same
 * helper so the two sides agree.
 */
#include "AnchorKey.h"

namespace AnchorKey {

namespace {

// Simple case folding per code point, as QString::compare(Qt::CaseInsensitive) folds.
QString folded(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        const char32_t f = QChar::toCaseFolded(c);
        if (QChar::requiresSurrogates(f)) {
            out.append(QChar(QChar::highSurrogate(f)));
            out.append(QChar(QChar::lowSurrogate(f)));
        } else {
            out.append(QChar(char16_t(f)));
        }
    }
    return out;
}

bool isDotSegment(QStringView segment)
{
    return segment == u"." || segment == u"..";
}

} // namespace

QString ForLink(const QString &link)
{
    // "x../": a climb above the root drops every "../" of the link, joining "x.." to what follows.
    for (qsizetype at = link.indexOf(QLatin1String("../"), 1); at > 0; at = link.indexOf(QLatin1String("../"), at + 1)) {
        // "a/../b" passes, as a "/" precedes the dots; "x../b" does not.
        if (link.at(at - 1) != QLatin1Char('/'))
            return kAnyPage();
    }
    QStringView rest(link);
    if (rest.endsWith(QLatin1Char('/')))
        rest.chop(1);
    // Without a "/" lastIndexOf gives -1, so the whole link is taken; "Docs/" yields "Docs".
    const QStringView segment = rest.mid(rest.lastIndexOf(QLatin1Char('/')) + 1);
    if (isDotSegment(segment))
        return kAnyPage();
    return folded(segment);
}

QStringList ForPage(const QString &fileName, const QString &parentName, bool folderLinksCount)
{
    if (fileName.isEmpty() || isDotSegment(fileName) || fileName.contains(QLatin1Char('/')))
        return {};
    QStringList keys{folded(fileName), kAnyPage()};
    if (folderLinksCount) {
        // Returning just the file name's key here would miss links to the folder.
        if (parentName.isEmpty() || isDotSegment(parentName) || parentName.contains(QLatin1Char('/')))
            return {};
        keys << folded(parentName);
    }
    return keys;
}

} // namespace AnchorKey

/*
 * Turns the place of an item relative to a folder into text, and such text back into an item, by
 * walking up and down parent folders. Creating a path lists the names of both items up to the top,
 * drops the part they share and joins what is left; resolving takes the steps one by one from the
 * start folder. Both directions must be given the same `escape`, or names holding a "/" do not
 * come back.
 */
#include "RelativePath.h"

#include "FileCommands.h"
#include "RuntimeExceptionPlus.h"

#include <platform/RuntimeException.h>
#include <platform/Thread.h>

#include <QStringList>

using platform::FolderItem;

namespace RelativePath {

namespace {

// Without it a name such as "a/b" would read as two steps; it is written as "a*&*b".
const QString kEscapedSlash = QStringLiteral("*&*");

FolderItem startFolder(const FolderItem &from)
{
    return from.IsFolder() ? from : from.Parent();
}

// Names from the item up to the top-most folder, the item's own first.
QStringList namesUpwards(const FolderItem &item)
{
    QStringList names;
    // Ends when Parent() gives nil above the top-most folder. A nil item gives an empty list,
    // which CreateRelativePath answers with "".
    for (FolderItem current = item; !current.isNull(); current = current.Parent()) {
        names.append(current.Name());
        platform::Thread::YieldToNext();
    }
    return names;
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, FolderItem::namesIgnoreCase() ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0;
}

FolderItem resolveFrom(FolderItem current, const QString &path, bool escape)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        // A ".." above the top has made the item nil; the steps that follow cannot bring it back.
        if (current.isNull())
            break;
        if (part == QLatin1String("..")) {
            current = current.Parent();
        } else if (!part.isEmpty() && part != QLatin1String(".")) {
            // Empty parts are skipped, so "a//b" equals "a/b" and a leading "/" does nothing here.
            // The slash is put back only after the split, or it would cut the name in two.
            current = current.Child(escape ? QString(part).replace(kEscapedSlash, QStringLiteral("/")) : part);
        }
        platform::Thread::YieldToNext();
    }
    return current;
}

} // namespace

QString CreateRelativePath(const FolderItem &from, const FolderItem &to, bool escape)
{
    try {
        QStringList up = namesUpwards(startFolder(from));
        QStringList down = namesUpwards(to);
        if (up.isEmpty() || down.isEmpty() || !sameName(up.last(), down.last()))
            return {}; // different volumes
        // From folder /a/b to /a/c/d.txt the lists are b, a, top and d.txt, c, a, top. The loop
        // strips top and a, leaving b and d.txt, c: one ".." and the rest reversed give
        // "../c/d.txt".
        while (!up.isEmpty() && !down.isEmpty() && sameName(up.last(), down.last())) {
            up.removeLast();
            down.removeLast();
            platform::Thread::YieldToNext();
        }
        QStringList parts;
        for (qsizetype i = 0; i < up.size(); ++i)
            parts.append(QStringLiteral(".."));
        for (qsizetype i = down.size() - 1; i >= 0; --i)
            parts.append(escape ? QString(down.at(i)).replace(QLatin1Char('/'), kEscapedSlash) : down.at(i));
        return parts.join(QLatin1Char('/'));
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("RelativePath.CreateRelativePath"));
    }
}

QString CreateRelativePath(const FolderItem &from, const QString &toURL, bool escape)
{
    try {
        const FolderItem to = FolderItem::fromURLPath(toURL);
        // Existence is tested only in this overload; the one it calls also makes paths to items
        // that do not exist.
        if (!FileCommands::FileIsOK(from) || !FileCommands::FileIsOK(to))
            return {};
        return CreateRelativePath(from, to, escape);
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("RelativePath.CreateRelativePath String"));
    }
}

FolderItem ResolveRelativePath(const FolderItem &from, const QString &path, bool escape)
{
    try {
        return resolveFrom(startFolder(from), path, escape);
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("RelativePath.ResolveRelativePath"));
    }
}

FolderItem ResolveRelativePath(const FolderItem &from, const QString &path, const FolderItem &root, bool escape)
{
    try {
        // The start folder plays no part for such a path: "/img/a.png" with root /site gives
        // /site/img/a.png. The root is used as it is, without startFolder, so it should be a
        // folder.
        if (path.startsWith(QLatin1Char('/')))
            return root.isNull() ? FolderItem() : resolveFrom(root, path, escape);
        return resolveFrom(startFolder(from), path, escape);
    } catch (platform::RuntimeException &e) {
        RuntimeExceptionPlus::Cascade(e, QStringLiteral("RelativePath.ResolveRelativePath"));
    }
}

} // namespace RelativePath

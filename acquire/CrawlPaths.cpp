#include "CrawlPaths.h"

#include <foundation/mURLs.h>

#include <QCryptographicHash>
#include <QStringList>

namespace CrawlPaths {

namespace {

// The query's "/" and ":" as the safe file name rule writes them.
QString safeQuery(const QString &query)
{
    return mURLs::ConvertURLFileToSafeFileName(QStringLiteral("f") + query).mid(1);
}

QByteArray escaped(const QByteArray &bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f || c == '\\' || c == '/') {
            out += '%';
            out += QByteArray::number(u, 16).rightJustified(2, '0').toUpper();
        } else if (c == ':') {
            out += ';';
        } else {
            out += c;
        }
    }
    return out;
}

// The first `limit` bytes of UTF-8 text without cutting a character.
QByteArray cutAt(const QByteArray &utf8, int limit)
{
    int end = qMin(limit, int(utf8.size()));
    while (end > 0 && end < utf8.size() && (static_cast<unsigned char>(utf8.at(end)) & 0xC0) == 0x80)
        --end;
    return utf8.left(end);
}

} // namespace

QString SafeComponent(const QString &name)
{
    QByteArray bytes = escaped(name.toUtf8());
    if (bytes.isEmpty() || bytes == "." || bytes == "..")
        return QStringLiteral("_");
    if (bytes.size() > kMaxComponentBytes) {
        const QByteArray hash = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex().left(16);
        bytes = cutAt(bytes, kMaxComponentBytes - int(hash.size()) - 1) + '~' + hash;
    }
    return QString::fromUtf8(bytes);
}

QString SiteFolderName(const QString &domain)
{
    const QString trimmed = domain.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return {};
    return SafeComponent(trimmed);
}

QString LocalPath(const QString &url, bool foundOnPage, const QString &defaultFileName)
{
    const QString fileName = defaultFileName.trimmed().isEmpty() ? QStringLiteral("index.html") : defaultFileName;
    const QString pathAndQuery = mURLs::GetURLPath(url, false);
    const int mark = pathAndQuery.indexOf(u'?');
    const QString rawPath = mark < 0 ? pathAndQuery : pathAndQuery.left(mark);
    const QString query = mark < 0 ? QString() : pathAndQuery.mid(mark);
    const QString path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath.toUtf8()));

    QStringList parts;
    for (const QString &part : path.split(u'/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        parts << part;
    }
    const bool namesFolder = parts.isEmpty() || path.endsWith(u'/') || path.endsWith(QLatin1String("/."))
        || path.endsWith(QLatin1String("/.."));
    if (query.isEmpty()) {
        if (namesFolder || (foundOnPage && !path.contains(u'.')))
            parts << fileName;
    } else if (parts.isEmpty() || namesFolder) {
        // "/?page=2": the query names a file of the folder.
        parts << fileName + safeQuery(query);
    } else {
        parts.last() += safeQuery(query);
    }
    for (QString &part : parts)
        part = SafeComponent(part);
    return parts.join(u'/');
}

platform::FolderItem FileFor(const platform::FolderItem &siteFolder, const QString &localPath)
{
    if (siteFolder.isNull() || !siteFolder.IsFolder())
        return {};
    const QStringList parts = localPath.split(u'/');
    platform::FolderItem folder = siteFolder;
    for (int i = 0; i < parts.size(); ++i) {
        platform::FolderItem child = folder.Child(parts.at(i));
        // Each step is checked before anything is made under it: a link inside the site folder that
        // points elsewhere must not receive the folders of the path.
        if (child.isNull() || !siteFolder.Contains(child))
            return {};
        if (i + 1 == parts.size())
            return child.Exists() && child.IsFolder() ? platform::FolderItem() : child;
        if (child.Exists() ? !child.IsFolder() : !child.CreateAsFolder())
            return {};
        folder = child;
    }
    return {};
}

} // namespace CrawlPaths

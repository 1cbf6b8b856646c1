#include "SavedReference.h"

#include <platform/codec.h>

namespace SavedReference {

QString Encode(const platform::FolderItem &item)
{
    QString saved = item.NativePath();
    if (!item.Parent().isNull())
        saved += QLatin1Char('\n') + item.Name();
    return platform::EncodeBase64(saved.toUtf8(), 76);
}

platform::FolderItem Resolve(const QString &saved)
{
    // Anything but an absolute path (a reference saved by another platform) names no item here.
    const QString path = QString::fromUtf8(platform::DecodeBase64(saved)).section(QLatin1Char('\n'), 0, 0).trimmed();
    if (!path.startsWith(QLatin1Char('/')) || path.contains(QChar(0)))
        return {};
    return platform::FolderItem(path);
}

} // namespace SavedReference

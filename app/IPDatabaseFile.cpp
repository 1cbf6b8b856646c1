#include "IPDatabaseFile.h"

#include <db/GeoIP.h>
#include <foundation/RuntimeExceptionPlus.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace IPDatabaseFile {

Outcome Place(const platform::FolderItem &source, const platform::FolderItem &folder)
{
    const QFileInfo from(source.isNull() ? QString() : source.NativePath());
    if (!from.isFile())
        return Outcome::NoSource;
    if (folder.isNull() || !QFileInfo(folder.NativePath()).isDir())
        return Outcome::FolderUnusable;
    const QString target = folder.NativePath() + QLatin1Char('/') + GeoIP::FileName();
    const QFileInfo installed(target);
    if (installed.exists() && installed.lastModified() >= from.lastModified())
        return Outcome::UpToDate;

    QFile input(from.absoluteFilePath());
    QSaveFile output(target);
    bool ok = input.open(QIODevice::ReadOnly) && output.open(QIODevice::WriteOnly);
    while (ok && !input.atEnd()) {
        const QByteArray chunk = input.read(1 << 20);
        ok = !chunk.isEmpty() && output.write(chunk) == chunk.size();
    }
    // Flushed first: a later write would give the file a time of its own.
    ok = ok && output.flush() && output.setFileTime(from.lastModified(), QFileDevice::FileModificationTime)
         && output.commit();
    if (!ok) {
        output.cancelWriting();
        RuntimeExceptionPlus::DebugLog(QStringLiteral("The IP-to-country database could not be copied to %1: %2")
                                           .arg(target, output.errorString()));
        return Outcome::CopyFailed;
    }
    return Outcome::Copied;
}

} // namespace IPDatabaseFile

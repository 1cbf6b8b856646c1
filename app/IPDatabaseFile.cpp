#include "IPDatabaseFile.h"

#include <db/GeoIP.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <platform/SafeFile.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <unistd.h>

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

    // QFile::copy lets the kernel copy the 17 MB (copy_file_range) into a fresh name in the folder; the
    // finished copy is synced and then replaces the installed file in one rename, so no reader sees half a
    // file and no crash leaves a cut one that already carries the source's date (it would pass as up to date).
    const QString partial = target + QStringLiteral(".part-") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(partial);
    bool ok = QFile::copy(from.absoluteFilePath(), partial);
    if (ok) {
        QFile copied(partial);
        ok = copied.open(QIODevice::Append)
             && copied.setFileTime(from.lastModified(), QFileDevice::FileModificationTime)
             && ::fsync(copied.handle()) == 0;
        copied.close();
        ok = ok && ::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) == 0;
    }
    if (!ok) {
        const QString cause = platform::describeSystemError(errno);
        QFile::remove(partial);
        RuntimeExceptionPlus::DebugLog(
            QStringLiteral("The IP-to-country database could not be copied to %1: %2").arg(target, cause));
        return Outcome::CopyFailed;
    }
    return Outcome::Copied;
}

} // namespace IPDatabaseFile

/*
 * Finds the installed bundle, makes the folders an update attempt works in, checks an archive's
 * layout and exchanges the new bundle for the old one. CheckSingleRoot reads only the stored entry
 * paths, so it can run before anything is extracted. Swap needs both bundles on one file system,
 * which is why MakeFolderBeside works in the installed bundle's parent. The bundle override, the
 * update to start and the quit handler are process-wide state, held in function-local statics.
 */
#include "UpdateInstaller.h"

#include <foundation/FileCommands.h>
#include <foundation/RuntimeExceptionPlus.h>
#include <support/zip/ZipArchive.h>
#include <support/zip/ZipEntry.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace UpdateInstaller {

namespace {

QString &bundleOverride()
{
    static QString path;
    return path;
}

platform::FolderItem &updateFile()
{
    static platform::FolderItem file;
    return file;
}

std::function<void()> &quitHandler()
{
    static std::function<void()> handler;
    return handler;
}

QString errnoText()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

QString InstalledBundle()
{
    if (!bundleOverride().isEmpty())
        return bundleOverride();
    const QDir bin(QCoreApplication::applicationDirPath());
    if (bin.dirName() != QLatin1String("bin"))
        return {};
    // Going up from "bin" gives the bundle: /opt/app/bin leads to /opt/app, which must still pass
    // IsBundle.
    const QString bundle = QFileInfo(bin.absolutePath()).absolutePath();
    return IsBundle(bundle) ? bundle : QString();
}

void setInstalledBundleForTests(const QString &path)
{
    bundleOverride() = path;
}

std::unique_ptr<QTemporaryDir> MakePrivateFolder()
{
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    const QString parent = (cache.isEmpty() ? QDir::tempPath() : cache) + QStringLiteral("/updates");
    // QTemporaryDir creates only the last folder of its path, so the parent has to exist first.
    if (!QDir().mkpath(parent))
        return nullptr;
    // mkdtemp makes it 0700, so no other user can put or swap files in it.
    auto folder = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/update-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

std::unique_ptr<QTemporaryDir> MakeFolderBeside(const QString &installed)
{
    const QString parent = QFileInfo(installed).absolutePath();
    // A killed attempt left its folder here: those of ended processes go first, nothing else.
    const QString prefix = QStringLiteral(".orvanta-update-");
    for (const QFileInfo &entry : QDir(parent).entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks)) {
        const QStringList parts = entry.fileName().mid(prefix.size()).split(QLatin1Char('-'));
        bool numeric = false;
        // After the prefix a name must be a process id and six characters, as in "4242-a1b2c3";
        // anything else gives 0 and is left alone.
        const qint64 pid = parts.size() == 2 && parts.at(1).size() == 6 ? parts.at(0).toLongLong(&numeric) : 0;
        // Signal 0 only asks whether the process exists. ESRCH alone counts as ended, since EPERM
        // means it runs under another user. This process's own folders are kept, as one may be in
        // use.
        if (numeric && pid > 0 && pid != getpid() && ::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            QDir(entry.absoluteFilePath()).removeRecursively();
    }
    auto folder = std::make_unique<QTemporaryDir>(parent + QLatin1Char('/') + prefix + QString::number(getpid())
                                                  + QStringLiteral("-XXXXXX"));
    if (!folder->isValid())
        return nullptr;
    return folder;
}

QString DownloadSuffix(const QString &url)
{
    // fileName() leaves out the query, and only the part after the last point counts: "x.tar.gz"
    // gives "gz".
    const QString name = QUrl(url).fileName();
    const qsizetype point = name.lastIndexOf(QLatin1Char('.'));
    return point < 0 ? QString() : name.mid(point + 1);
}

QString CheckSingleRoot(const ZipArchive &archive)
{
    if (archive.EntryCount() < 1)
        return QStringLiteral("The archive is empty.");
    QString root;
    // Entries count from 1. The first may be the root folder alone, but later ones must name
    // something below it: "app/" then "app/bin/orvanta" passes, while "app/" then "other/x" is
    // refused.
    for (int i = 1; i <= archive.EntryCount(); ++i) {
        const QString stored = archive.Entry(i)->RawPath();
        const QStringList parts = stored.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (stored.startsWith(QLatin1Char('/')) || stored.contains(QLatin1Char('\\')) || parts.isEmpty()
            || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
            return QStringLiteral("The entry \"%1\" lies outside the update's folder.").arg(stored);
        if (i == 1)
            root = parts.first();
        else if (parts.first() != root || parts.size() < 2)
            return QStringLiteral("The entry \"%1\" lies outside the update's folder.").arg(stored);
    }
    return {};
}

bool IsBundle(const QString &folder)
{
    const QFileInfo binary(folder + QStringLiteral("/bin/orvanta"));
    return binary.isFile() && binary.isExecutable() && QFileInfo(folder + QStringLiteral("/share/orvanta")).isDir();
}

bool Swap(const QString &newFolder, const QString &installed, QString &reason)
{
    const QByteArray from = QFile::encodeName(newFolder);
    const QByteArray to = QFile::encodeName(installed);
    // The exchange is atomic, so the installed path names a complete folder at every moment.
    bool swapped = renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0;
    // Only EINVAL and ENOSYS, which say the exchange is unsupported, lead to the renames below.
    // Another error, such as EXDEV for folders on different file systems, ends the swap with
    // nothing moved. errno is read before any call that could change it.
    if (!swapped && errno != EINVAL && errno != ENOSYS) {
        reason = QStringLiteral("Could not put the new version in place: ") + errnoText();
        return false;
    }
    QString oldCopy = newFolder; // after the exchange the old version lies where the new one was
    if (!swapped) {
        // No exchange on this file system: the old copy aside, the new one in, the old one back on failure.
        const QString aside = installed + QStringLiteral(".old-") + QString::number(getpid());
        const QByteArray asideName = QFile::encodeName(aside);
        // Between this rename and the next, nothing lies at the installed path. The old copy stays
        // in the same parent, so moving it back is again a plain rename.
        if (rename(to.constData(), asideName.constData()) != 0) {
            reason = QStringLiteral("Could not move the installed version aside: ") + errnoText();
            return false;
        }
        if (rename(from.constData(), to.constData()) != 0) {
            reason = QStringLiteral("Could not put the new version in place: ") + errnoText();
            rename(asideName.constData(), to.constData());
            return false;
        }
        oldCopy = aside;
    }
    // The new version is already in place, so a refusal by the Trash is only logged and the swap
    // still counts as done.
    if (!FileCommands::MoveToTrash(platform::FolderItem(oldCopy)))
        RuntimeExceptionPlus::DebugLog(QStringLiteral("Updater: the old version stays at ") + oldCopy);
    return true;
}

platform::FolderItem ourUpdateFile()
{
    return updateFile();
}

void setOurUpdateFile(const platform::FolderItem &bundle)
{
    updateFile() = bundle;
}

bool Launch(const platform::FolderItem &bundle)
{
    if (bundle.isNull())
        return false;
    // A detached process outlives this one, so the new version keeps running after the old program
    // quits.
    return QProcess::startDetached(bundle.NativePath() + QStringLiteral("/bin/orvanta"), {});
}

void RequestQuit()
{
    // A handler, when set, replaces the default entirely. Otherwise the quit is queued, so the
    // calling code returns to the event loop first; without an application object nothing happens.
    if (quitHandler()) {
        quitHandler()();
        return;
    }
    if (QCoreApplication *app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, &QCoreApplication::quit, Qt::QueuedConnection);
}

void setQuitHandler(std::function<void()> handler)
{
    quitHandler() = std::move(handler);
}

} // namespace UpdateInstaller

#include "FolderItem.h"

#include "Date.h"
#include "RuntimeException.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

struct DirCloser
{
    void operator()(DIR *dir) const { ::closedir(dir); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

bool lstatPath(const QString &path, struct stat &info)
{
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

bool statPath(const QString &path, struct stat &info)
{
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

QString joinPath(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

bool lessByName(const QString &a, const QString &b)
{
    // Sorting was a third of a folder walk's time: names that agree in ASCII up to their first
    // difference (nearly all) are decided here, with the same folding Qt applies to ASCII letters.
    const char16_t *x = reinterpret_cast<const char16_t *>(a.utf16());
    const char16_t *y = reinterpret_cast<const char16_t *>(b.utf16());
    const qsizetype common = qMin(a.size(), b.size());
    qsizetype i = 0;
    for (; i < common; ++i) {
        char16_t cx = x[i];
        char16_t cy = y[i];
        if (cx >= 0x80 || cy >= 0x80)
            break;
        if (cx >= u'A' && cx <= u'Z')
            cx += u'a' - u'A';
        if (cy >= u'A' && cy <= u'Z')
            cy += u'a' - u'A';
        if (cx != cy)
            return cx < cy;
    }
    int folded = 0;
    if (i < common)
        folded = QString::compare(a, b, Qt::CaseInsensitive);
    else if (a.size() != b.size())
        return a.size() < b.size();
    return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

// Copies one regular file; the target must not exist (O_EXCL semantics through QFile::copy).
bool copyPlainFile(const QString &from, const QString &to, int &error)
{
    QFile source(from);
    if (QFileInfo(to).exists() || QFileInfo(to).isSymLink()) {
        error = FolderItem::kErrorInvalidName;
        return false;
    }
    if (!source.copy(to)) {
        switch (source.error()) {
        case QFileDevice::OpenError:
            error = QFileInfo(from).isReadable() ? FolderItem::kErrorAccessDenied : FolderItem::kErrorFileNotFound;
            break;
        case QFileDevice::ResourceError:
            error = FolderItem::kErrorNotEnoughMemory;
            break;
        default:
            error = FolderItem::kErrorAccessDenied;
            break;
        }
        return false;
    }
    error = FolderItem::kErrorNone;
    return true;
}

// The freedesktop home trash, $XDG_DATA_HOME/Trash with its "files" and "info" folders (mode 0700).
bool ensureHomeTrash()
{
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
    if (!QDir().mkpath(QFileInfo(trash).path()))
        return false;
    for (const QString &path : {trash, trash + QStringLiteral("/files"), trash + QStringLiteral("/info")}) {
        struct stat info {};
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0
            && !(errno == EEXIST && statPath(path, info) && S_ISDIR(info.st_mode)))
            return false;
    }
    return true;
}

} // namespace

FolderItem::FolderItem(const QString &path)
{
    if (path.isEmpty())
        return;
    m_path = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

FolderItem FolderItem::fromURLPath(const QString &url)
{
    const QUrl parsed(url);
    if (!parsed.isValid() || !parsed.isLocalFile())
        return {};
    const QString host = parsed.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return {};
    const QString path = parsed.path(QUrl::FullyDecoded);
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return {};
    return FolderItem(path);
}

void FolderItem::requireValid() const
{
    if (isNull())
        throw NilObjectException(QStringLiteral("FolderItem: the reference is nil"));
}

QString FolderItem::Name() const
{
    requireValid();
    if (m_path == QLatin1String("/"))
        return {};
    return m_path.mid(m_path.lastIndexOf(QLatin1Char('/')) + 1);
}

QString FolderItem::NativePath() const
{
    requireValid();
    return m_path;
}

QString FolderItem::URLPath() const
{
    requireValid();
    QString url = QUrl::fromLocalFile(m_path).toString(QUrl::FullyEncoded);
    if (IsFolder() && !url.endsWith(QLatin1Char('/')))
        url += QLatin1Char('/');
    return url;
}

bool FolderItem::Exists() const
{
    requireValid();
    struct stat info {};
    return lstatPath(m_path, info);
}

bool FolderItem::IsFolder() const
{
    requireValid();
    struct stat info {};
    return statPath(m_path, info) && S_ISDIR(info.st_mode);
}

bool FolderItem::Visible() const
{
    requireValid();
    return !Name().startsWith(QLatin1Char('.'));
}

bool FolderItem::Alias() const
{
    requireValid();
    struct stat info {};
    return lstatPath(m_path, info) && S_ISLNK(info.st_mode);
}

bool FolderItem::IsReadable() const
{
    requireValid();
    return ::access(QFile::encodeName(m_path).constData(), R_OK) == 0;
}

bool FolderItem::IsWriteable() const
{
    requireValid();
    return ::access(QFile::encodeName(m_path).constData(), W_OK) == 0;
}

bool FolderItem::Locked() const
{
    return Exists() && !IsWriteable();
}

qint64 FolderItem::Length() const
{
    requireValid();
    struct stat info {};
    if (!statPath(m_path, info) || S_ISDIR(info.st_mode))
        return 0;
    return static_cast<qint64>(info.st_size);
}

Date FolderItem::ModificationDate() const
{
    requireValid();
    const QFileInfo info(m_path);
    return info.exists() ? Date(info.lastModified()) : Date::fromTotalSeconds(0);
}

Date FolderItem::CreationDate() const
{
    requireValid();
    const QFileInfo info(m_path);
    if (!info.exists())
        return Date::fromTotalSeconds(0);
    const QDateTime born = info.birthTime();
    return Date(born.isValid() ? born : info.metadataChangeTime());
}

int FolderItem::Count() const
{
    requireValid();
    m_listing.clear();
    m_listed = true;
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const DirHandle dir(::fdopendir(fd));
    if (!dir) {
        ::close(fd);
        return 0;
    }
    while (const dirent *entry = ::readdir(dir.get())) {
        const char *name = entry->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        Kind kind = Kind::File;
        switch (entry->d_type) {
        case DT_DIR:
            kind = Kind::Folder;
            break;
        case DT_LNK:
            kind = Kind::Alias;
            break;
        case DT_UNKNOWN: {
            struct stat info {};
            if (::fstatat(::dirfd(dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // gone since the folder was read
            kind = S_ISDIR(info.st_mode) ? Kind::Folder : S_ISLNK(info.st_mode) ? Kind::Alias : Kind::File;
            break;
        }
        default:
            break;
        }
        m_listing.append({QFile::decodeName(name), kind});
    }
    std::sort(m_listing.begin(), m_listing.end(),
              [](const ListedEntry &a, const ListedEntry &b) { return lessByName(a.name, b.name); });
    return static_cast<int>(m_listing.size());
}

FolderItem FolderItem::Item(int index) const
{
    requireValid();
    if (!m_listed)
        Count();
    if (index < 1 || index > m_listing.size())
        return {};
    return Child(m_listing.at(index - 1).name);
}

FolderItem::Kind FolderItem::ItemKind(int index) const
{
    requireValid();
    if (!m_listed)
        Count();
    return index < 1 || index > m_listing.size() ? Kind::None : m_listing.at(index - 1).kind;
}

QString FolderItem::ItemName(int index) const
{
    requireValid();
    if (!m_listed)
        Count();
    return index < 1 || index > m_listing.size() ? QString() : m_listing.at(index - 1).name;
}

QList<FolderItem> FolderItem::Children() const
{
    const int count = Count();
    QList<FolderItem> children;
    children.reserve(count);
    for (const ListedEntry &entry : std::as_const(m_listing))
        children.append(Child(entry.name));
    return children;
}

FolderItem FolderItem::Child(const QString &name) const
{
    requireValid();
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")
        || name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return {};
    FolderItem child;
    child.m_path = joinPath(m_path, name);
    return child;
}

FolderItem FolderItem::Parent() const
{
    requireValid();
    if (m_path == QLatin1String("/"))
        return {};
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    FolderItem parent;
    parent.m_path = slash <= 0 ? QStringLiteral("/") : m_path.left(slash);
    return parent;
}

bool FolderItem::Contains(const FolderItem &item, QString *why) const
{
    requireValid();
    auto refuse = [why](const char *reason) {
        if (why)
            *why = QString::fromLatin1(reason);
        return false;
    };
    if (item.isNull())
        return refuse("no file path");
    auto inside = [](const QByteArray &path, const QByteArray &folder) {
        return folder == "/" || path == folder
            || (path.startsWith(folder) && path.at(folder.size()) == '/');
    };
    const QByteArray folderPath = QFile::encodeName(m_path);
    QByteArray path = QFile::encodeName(item.m_path);
    // Both paths are clean already, so a path outside by its name is outside whatever the links say.
    if (!inside(path, folderPath))
        return refuse("outside the folder");
    auto resolved = [](const char *native) {
        const std::unique_ptr<char, decltype(&std::free)> real(::realpath(native, nullptr), &std::free);
        return real ? QByteArray(real.get()) : QByteArray();
    };
    QByteArray folder; // resolved when a link is met: most paths hold none

    // Each part below the folder in turn: only a link can lead out, and below the first part that does
    // not exist nothing can be a link. A link that resolves to nothing would send a write anywhere.
    auto folderExists = [&folderPath] {
        struct stat info {};
        return ::stat(folderPath.constData(), &info) == 0 && S_ISDIR(info.st_mode);
    };
    bool seenFolder = false; // a part below it exists, so the folder does
    qsizetype end = folderPath == "/" ? 0 : folderPath.size();
    while (end < path.size()) {
        const qsizetype next = path.indexOf('/', end + 1);
        end = next < 0 ? path.size() : next;
        const QByteArray part = path.left(end);
        struct stat info {};
        if (::lstat(part.constData(), &info) != 0)
            return seenFolder || folderExists() || refuse("the folder is missing");
        seenFolder = true;
        if (!S_ISLNK(info.st_mode))
            continue;
        if (folder.isEmpty()) {
            folder = resolved(folderPath.constData());
            if (folder.isEmpty())
                return refuse("the folder is missing");
        }
        const QByteArray target = resolved(part.constData());
        if (target.isEmpty())
            return refuse("a symbolic link on the path leads nowhere");
        if (!inside(target, folder))
            return refuse("a symbolic link on the path leads outside the folder");
        // Go on from where the link leads, which lies inside.
        path = target + path.mid(end);
        end = target.size();
    }
    return seenFolder || folderExists() || refuse("the folder is missing");
}

bool FolderItem::SetName(const QString &newName)
{
    requireValid();
    const FolderItem parent = Parent();
    const FolderItem target = parent.isNull() ? FolderItem() : parent.Child(newName);
    if (target.isNull()) {
        m_lastError = kErrorInvalidName;
        return false;
    }
    if (target.m_path == m_path) {
        m_lastError = kErrorNone;
        return true;
    }
    if (target.Exists()) { // rename(2) would silently replace it
        m_lastError = kErrorInvalidName;
        return false;
    }
    const QByteArray from = QFile::encodeName(m_path);
    const QByteArray to = QFile::encodeName(target.m_path);
    // RENAME_NOREPLACE closes the gap between the test above and the rename; a file system without it
    // answers EINVAL and gets the plain rename.
    int renamed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
    if (renamed != 0 && errno == EEXIST) {
        m_lastError = kErrorInvalidName;
        return false;
    }
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS))
        renamed = ::rename(from.constData(), to.constData());
    if (renamed != 0) {
        m_lastError = errorFromErrno(errno);
        return false;
    }
    m_path = target.m_path;
    m_listed = false;
    m_lastError = kErrorNone;
    return true;
}

bool FolderItem::CreateAsFolder()
{
    requireValid();
    if (::mkdir(QFile::encodeName(m_path).constData(), 0777) == 0) {
        m_lastError = kErrorNone;
        return true;
    }
    const int error = errno;
    struct stat info {};
    if (error == EEXIST && lstatPath(m_path, info) && S_ISDIR(info.st_mode)) {
        m_lastError = kErrorNone;
        return true;
    }
    m_lastError = error == ENOENT ? kErrorDestDoesNotExist : errorFromErrno(error);
    return false;
}

bool FolderItem::Delete()
{
    requireValid();
    struct stat info {};
    if (!lstatPath(m_path, info)) {
        m_lastError = kErrorFileNotFound;
        return false;
    }
    const QByteArray native = QFile::encodeName(m_path);
    const int result = S_ISDIR(info.st_mode) ? ::rmdir(native.constData()) : ::unlink(native.constData());
    if (result != 0) {
        const int error = errno;
        m_lastError = (error == ENOTEMPTY || error == EEXIST) ? kErrorFileInUse : errorFromErrno(error);
        return false;
    }
    m_lastError = kErrorNone;
    return true;
}

bool FolderItem::MoveToTrash()
{
    requireValid();
    if (!Exists()) {
        m_lastError = kErrorFileNotFound;
        return false;
    }
    // Qt 6.4 goes on when it can't set up the home trash and then moves the item into "files/" of the
    // current folder; make sure the trash is there first, and refuse when it can't be.
    if (!ensureHomeTrash()) {
        m_lastError = kErrorDestDoesNotExist;
        return false;
    }
    QFile file(m_path);
    if (!file.moveToTrash()) {
        m_lastError = IsWriteable() ? kErrorFileInUse : kErrorAccessDenied;
        return false;
    }
    if (!QDir::isAbsolutePath(file.fileName())) { // the same fault by another way: put the item back
        ::rename(QFile::encodeName(QDir::current().absoluteFilePath(file.fileName())).constData(),
                 QFile::encodeName(m_path).constData());
        m_lastError = kErrorDestDoesNotExist;
        return false;
    }
    m_lastError = kErrorNone;
    return true;
}

QString FolderItem::targetPathFor(const FolderItem &destination) const
{
    if (destination.isNull())
        return {};
    if (destination.IsFolder())
        return joinPath(destination.m_path, Name());
    return destination.m_path;
}

bool FolderItem::CopyFileTo(const FolderItem &destination)
{
    requireValid();
    if (!Exists()) {
        m_lastError = kErrorFileNotFound;
        return false;
    }
    if (IsFolder()) { // only files are copied; a folder copy would need a tree walk no caller wants
        m_lastError = kErrorAccessDenied;
        return false;
    }
    const QString target = targetPathFor(destination);
    if (target.isEmpty() || !FolderItem(target).Parent().IsFolder()) {
        m_lastError = kErrorDestDoesNotExist;
        return false;
    }
    return copyPlainFile(m_path, target, m_lastError);
}

bool FolderItem::MoveFileTo(const FolderItem &destination)
{
    requireValid();
    if (!Exists()) {
        m_lastError = kErrorFileNotFound;
        return false;
    }
    const QString target = targetPathFor(destination);
    if (target.isEmpty() || !FolderItem(target).Parent().IsFolder()) {
        m_lastError = kErrorDestDoesNotExist;
        return false;
    }
    if (FolderItem(target).Exists()) {
        m_lastError = kErrorInvalidName;
        return false;
    }
    const QByteArray from = QFile::encodeName(m_path);
    if (::rename(from.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        if (error != EXDEV) {
            m_lastError = errorFromErrno(error);
            return false;
        }
        if (IsFolder() || Alias()) {
            m_lastError = kErrorNotSameVolume;
            return false;
        }
        if (!copyPlainFile(m_path, target, m_lastError))
            return false;
        if (::unlink(from.constData()) != 0) {
            m_lastError = errorFromErrno(errno);
            ::unlink(QFile::encodeName(target).constData()); // keep one copy, the original
            return false;
        }
    }
    m_path = QDir::cleanPath(target);
    m_listed = false;
    m_lastError = kErrorNone;
    return true;
}

bool FolderItem::operator==(const FolderItem &other) const
{
    if (isNull() || other.isNull())
        return isNull() && other.isNull();
    struct stat a {};
    struct stat b {};
    if (lstatPath(m_path, a) && lstatPath(other.m_path, b))
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    return m_path == other.m_path;
}

bool FolderItem::namesIgnoreCase()
{
#if defined(Q_OS_MACOS) || defined(Q_OS_WIN)
    return true;
#else
    return false;
#endif
}

int FolderItem::errorFromErrno(int error)
{
    switch (error) {
    case 0:
        return kErrorNone;
    case ENOENT:
        return kErrorFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kErrorAccessDenied;
    case ENOMEM:
        return kErrorNotEnoughMemory;
    case EBUSY:
    case ETXTBSY:
    case ENOTEMPTY:
        return kErrorFileInUse;
    case EEXIST:
    case EINVAL:
    case ENAMETOOLONG:
    case ENOTDIR:
    case EISDIR:
    case EILSEQ:
        return kErrorInvalidName;
    case EXDEV:
        return kErrorNotSameVolume;
    default:
        return kErrorSystemBase + error;
    }
}

} // namespace platform

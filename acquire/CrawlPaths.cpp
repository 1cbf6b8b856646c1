#include "CrawlPaths.h"

#include <foundation/mURLs.h>

#include <QCryptographicHash>
#include <QFile>
#include <QList>
#include <QStringList>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

OpenFolder::~OpenFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

OpenFolder &OpenFolder::operator=(OpenFolder &&other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

OpenFolder OpenFolder::ofPath(const QString &path)
{
    if (path.isEmpty())
        return OpenFolder();
    return OpenFolder(::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

namespace {

// One level below an open folder, never a link.
OpenFolder openBelow(int folder, const QByteArray &name)
{
    return OpenFolder(::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// write(2) until all is written; false on an error.
bool writeAll(int fd, QByteArrayView bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

// Pieces up to this size are gathered before they are written: a relinked page comes a tag at a time.
constexpr qsizetype kPageBuffer = qsizetype(256) << 10;

} // namespace

platform::FolderItem FileFor(const platform::FolderItem &siteFolder, const QString &localPath)
{
    if (siteFolder.isNull())
        return {};
    return FileFor(OpenFolder::ofPath(siteFolder.NativePath()), siteFolder, localPath);
}

platform::FolderItem FileFor(const OpenFolder &site, const platform::FolderItem &siteFolder, const QString &localPath)
{
    if (!site.isValid() || siteFolder.isNull())
        return {};
    const QStringList parts = localPath.split(u'/');
    OpenFolder level;
    int at = site.fd();
    QString path = siteFolder.NativePath();
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        const QByteArray name = QFile::encodeName(part);
        path += u'/' + part;
        if (i + 1 == parts.size()) {
            struct stat info {};
            const bool isFolder = ::fstatat(at, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(info.st_mode);
            return isFolder ? platform::FolderItem() : platform::FolderItem(path);
        }
        // Each level is opened from the one above and never through a link: a link in the site folder that
        // points elsewhere must not receive the folders of the path.
        OpenFolder next = openBelow(at, name);
        if (!next.isValid() && errno == ENOENT) {
            if (::mkdirat(at, name.constData(), 0777) != 0 && errno != EEXIST)
                return {};
            next = openBelow(at, name);
        }
        if (!next.isValid())
            return {};
        level = std::move(next);
        at = level.fd();
    }
    return {};
}

QByteArray TemporaryName(int helper, bool newPage)
{
    return QByteArray(newPage ? ".orvanta-download-new" : ".orvanta-download")
        + (helper > 0 ? "-" + QByteArray::number(helper) : QByteArray()) + ".part";
}

bool WritePage(const OpenFolder &root, const QString &relativePath, const QByteArray &content, int helper,
               qint64 modified)
{
    PageFile file(root, relativePath, helper);
    return file.isOpen() && file.write(content) && file.commit(modified);
}

PageFile::PageFile(const OpenFolder &root, const QString &relativePath, int helper)
{
    if (!root.isValid())
        return;
    const QStringList parts = relativePath.split(u'/');
    m_folder = root.fd();
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return;
        m_level = openBelow(m_folder, QFile::encodeName(part));
        if (!m_level.isValid())
            return;
        m_folder = m_level.fd();
    }
    m_leaf = QFile::encodeName(parts.last());
    if (m_leaf.isEmpty() || m_leaf == "." || m_leaf == "..")
        return;

    // The page is streamed into a copy beside its name (each helper has its own copy's name, as two helpers
    // may write pages of one folder at once) and renamed into place only when whole, so that a kill never
    // leaves a cut page under the page's name. The copy is created exclusively, so a name planted there (a
    // hard link to another file) fails the page rather than receive it; a new page's copy has a name apart
    // from the one that replaces pages, so what waits at one fails only pages of its kind.
    struct stat info {};
    if (::fstatat(m_folder, m_leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISDIR(info.st_mode))
            return;
        m_replaces = true;
    } else if (errno != ENOENT) {
        return;
    }
    m_temporary = TemporaryName(helper, !m_replaces);
    m_fd = ::openat(m_folder, m_temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    // Locked until it is renamed or removed, as the safe writer's copies are: the sweeps for a killed run's
    // copies (a crawl's start, a project's opening, in this process or another) pass over it, however old the
    // server's time set on it before the rename makes it look.
    if (m_fd >= 0)
        ::flock(m_fd, LOCK_EX | LOCK_NB);
}

PageFile::~PageFile()
{
    discard();
}

void PageFile::discard()
{
    if (m_fd < 0)
        return;
    ::close(std::exchange(m_fd, -1));
    ::unlinkat(m_folder, m_temporary.constData(), 0);
}

bool PageFile::flush()
{
    if (!m_failed && !m_buffer.isEmpty())
        m_failed = !writeAll(m_fd, m_buffer);
    m_buffer.clear();
    return !m_failed;
}

bool PageFile::write(QByteArrayView bytes)
{
    if (m_fd < 0 || m_failed)
        return false;
    if (m_buffer.size() + bytes.size() <= kPageBuffer) {
        m_buffer.append(bytes);
        return true;
    }
    if (!flush())
        return false;
    if (bytes.size() >= kPageBuffer) // a large piece (a whole page) goes as it is
        m_failed = !writeAll(m_fd, bytes);
    else
        m_buffer.append(bytes);
    return !m_failed;
}

namespace {

// Renames `from` to `to` within one folder unless `to` exists: EEXIST then, and nothing moves.
int renameNoReplace(int folder, const char *from, const char *to)
{
    if (::renameat2(folder, from, folder, to, RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the flag: a hard link refuses an existing name as well.
    if (::linkat(folder, from, folder, to, 0) == 0) {
        ::unlinkat(folder, from, 0);
        return 0;
    }
    if (errno != EPERM && errno != EOPNOTSUPP)
        return errno;
    // Nor hard links (FAT): the name is looked at just before the rename.
    struct stat info {};
    if (::fstatat(folder, to, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

} // namespace

bool PageFile::commit(qint64 modified)
{
    if (m_fd < 0)
        return false;
    bool ok = flush();
    if (ok && modified >= 0) {
        const timespec times[2] = {{0, UTIME_OMIT}, {time_t(modified), 0}};
        ::futimens(m_fd, times); // the time is a help to publishing, not part of the page
    }
    // The copy must still be the one written: a name swapped under it would put another file in the page's place.
    struct stat written {}, named {};
    ok = ok && ::fstat(m_fd, &written) == 0
        && ::fstatat(m_folder, m_temporary.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
        && written.st_dev == named.st_dev && written.st_ino == named.st_ino;
    // A new page takes a free name without a sync (nothing of the user's gives way to it, and a sync per page
    // cost the crawl half its time). A name that appeared meanwhile (a link, another writer's file) is
    // replaced as an existing page is, never written through.
    if (ok && !m_replaces) {
        const int error = renameNoReplace(m_folder, m_temporary.constData(), m_leaf.constData());
        if (error == 0) {
            if (::close(std::exchange(m_fd, -1)) == 0)
                return true;
            ::unlinkat(m_folder, m_leaf.constData(), 0); // in place only since the rename: nobody else's
            return false;
        }
        ok = error == EEXIST;
    }
    // The copy that replaces a page is synced before the rename, as every replaced file is: the user's page
    // must never give way to bytes that are not on the disk yet. A close is where a network file system tells
    // what it could not write back: a second descriptor is closed for that, so the copy keeps its lock until
    // it is in place.
    ok = ok && ::fsync(m_fd) == 0;
    if (ok) {
        const int probe = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
        ok = probe >= 0 && (::close(probe) == 0 || errno == EINTR);
    }
    if (ok && ::renameat(m_folder, m_temporary.constData(), m_folder, m_leaf.constData()) == 0) {
        ::close(std::exchange(m_fd, -1)); // synced and in place: a late error of this close changes nothing
        return true;
    }
    ::close(std::exchange(m_fd, -1));
    ::unlinkat(m_folder, m_temporary.constData(), 0);
    return false;
}

} // namespace CrawlPaths

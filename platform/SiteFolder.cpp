#include "SiteFolder.h"

#include "SafeFile.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// Links followed for one name before it counts as a loop (the kernel's own limit).
constexpr int kMaxLinkHops = 40;

QByteArray realPathOf(const QByteArray &path)
{
    const std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.constData(), nullptr), &std::free);
    return real ? QByteArray(real.get()) : QByteArray();
}

// What follows `base` in `path` ("" for base itself); none when path is not base or below it.
std::optional<QByteArray> below(const QByteArray &path, const QByteArray &base)
{
    if (base.isEmpty())
        return std::nullopt;
    if (base == "/")
        return path.startsWith('/') ? std::optional(path.mid(1)) : std::nullopt;
    if (path == base)
        return QByteArray();
    if (path.startsWith(base) && path.at(base.size()) == '/')
        return path.mid(base.size() + 1);
    return std::nullopt;
}

std::optional<QByteArray> readLink(int folder, const QByteArray &name)
{
    QByteArray target(256, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlinkat(folder, name.constData(), target.data(), size_t(target.size()));
        if (n < 0)
            return std::nullopt;
        if (n < target.size()) {
            target.truncate(n);
            return target;
        }
        if (target.size() >= 65536) {
            errno = ENAMETOOLONG;
            return std::nullopt;
        }
        target.resize(target.size() * 2);
    }
}

// A folder as the kernel knows it, whatever its path.
struct FolderIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const FolderIdentity &) const = default;
};

FolderIdentity identityOf(const struct stat &info)
{
    return {info.st_dev, info.st_ino};
}

// The site folder's path as every SiteFolder and pin names it.
QString folderKey(const QString &path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

struct Pins
{
    std::mutex mutex;
    std::map<quint64, std::pair<QString, FolderIdentity>> byId;
    quint64 next = 1;
};

Pins &pins()
{
    static Pins registry;
    return registry;
}

// Whether a pin holds `path` for a folder other than `found`: the pin `id` when it lives and holds that path,
// else any.
bool pinnedToAnother(const QString &path, const FolderIdentity &found, quint64 id)
{
    Pins &registry = pins();
    const std::lock_guard lock(registry.mutex);
    if (const auto own = registry.byId.find(id); own != registry.byId.end() && own->second.first == path)
        return !(own->second.second == found);
    return std::any_of(registry.byId.cbegin(), registry.byId.cend(),
                       [&](const auto &pin) { return pin.second.first == path && !(pin.second.second == found); });
}

} // namespace

void UniqueFd::reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

SiteFolder::SiteFolder(const QString &path, quint64 pin)
{
    if (path.isEmpty()) {
        m_openError = ENOENT;
        return;
    }
    m_path = folderKey(path);
    const QByteArray native = QFile::encodeName(m_path);
    m_fd.reset(::open(native.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!m_fd.isValid()) {
        m_openError = errno;
        return;
    }
    // The folder opened is the one compared: a swap after this cannot change which folder the descriptor is.
    struct stat info {};
    if (::fstat(m_fd.get(), &info) != 0) {
        m_openError = errno;
        m_fd.reset();
        return;
    }
    if (pinnedToAnother(m_path, identityOf(info), pin)) {
        m_fd.reset();
        m_openError = ESTALE;
        m_replaced = true;
        return;
    }
    m_device = info.st_dev;
    m_inode = info.st_ino;
    m_real = realPathOf(native);
}

bool SiteFolder::isStillAtPath() const
{
    if (!isOpen())
        return false;
    struct stat now {};
    return ::stat(QFile::encodeName(m_path).constData(), &now) == 0 && now.st_dev == m_device && now.st_ino == m_inode;
}

SiteFolderPin::SiteFolderPin(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString key = folderKey(path);
    struct stat info {};
    if (::stat(QFile::encodeName(key).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    Pins &registry = pins();
    const std::lock_guard lock(registry.mutex);
    m_id = registry.next++;
    registry.byId.emplace(m_id, std::pair(key, identityOf(info)));
}

SiteFolderPin::~SiteFolderPin()
{
    if (m_id == 0)
        return;
    Pins &registry = pins();
    const std::lock_guard lock(registry.mutex);
    registry.byId.erase(m_id);
}

std::optional<QString> SiteFolder::relativePath(const QString &path) const
{
    if (m_path.isEmpty() || path.isEmpty())
        return std::nullopt;
    const auto rest = below(QFile::encodeName(QDir::cleanPath(path)), QFile::encodeName(m_path));
    if (!rest)
        return std::nullopt;
    return QFile::decodeName(*rest);
}

SiteFile SiteFolder::resolve(const QString &name) const
{
    SiteFile result;
    if (!isOpen()) {
        if (m_replaced)
            result.outcome = SiteFile::Outcome::Replaced;
        result.error = m_openError != 0 ? m_openError : EBADF;
        return result;
    }
    QByteArray relative = QFile::encodeName(name);
    if (relative.startsWith('/')) {
        const std::optional<QString> inside = relativePath(name);
        if (!inside) {
            result.outcome = SiteFile::Outcome::Outside;
            return result;
        }
        relative = QFile::encodeName(*inside);
    }
    std::deque<QByteArray> pending;
    for (const QByteArray &part : relative.split('/'))
        pending.push_back(part);
    // Only the folder reached is held open; the ones above are known by identity, so that ".." can reopen its
    // parent and check it is the folder it came down from (a folder moved meanwhile has another parent).
    UniqueFd here;                     // the folder reached, while below the site folder
    std::vector<FolderIdentity> levels; // the folders below the site folder down to `here`, deepest last
    const auto current = [&] { return levels.empty() ? m_fd.get() : here.get(); };
    const auto refuse = [&](SiteFile::Outcome outcome, int error) {
        result.outcome = outcome;
        result.error = error;
        return std::move(result);
    };
    int hops = 0;
    // Puts the link's target in place of the link: relative to the folder that holds it, or, when absolute,
    // from the site folder when it names a place below it. False when it leads out.
    const auto follow = [&](const QByteArray &link) {
        if (++hops > kMaxLinkHops) {
            result.error = ELOOP;
            return false;
        }
        const std::optional<QByteArray> target = readLink(current(), link);
        if (!target) {
            result.error = errno;
            return false;
        }
        QByteArray rest = *target;
        if (rest.startsWith('/')) {
            std::optional<QByteArray> inside = below(rest, m_real);
            if (!inside)
                inside = below(rest, QFile::encodeName(m_path));
            if (!inside)
                return false;
            levels.clear();
            here.reset();
            rest = *inside;
        }
        const QList<QByteArray> parts = rest.split('/');
        for (auto it = parts.crbegin(); it != parts.crend(); ++it)
            pending.push_front(*it);
        result.throughLink = true;
        return true;
    };
    const auto isNothing = [](const QByteArray &part) { return part.isEmpty() || part == "."; };

    while (!pending.empty()) {
        const QByteArray part = pending.front();
        pending.pop_front();
        if (isNothing(part))
            continue;
        if (part == "..") {
            if (levels.empty())
                return refuse(SiteFile::Outcome::Outside, 0);
            levels.pop_back();
            if (levels.empty()) {
                here.reset();
                continue;
            }
            UniqueFd up(::openat(here.get(), "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            struct stat facts {};
            if (!up.isValid() || ::fstat(up.get(), &facts) != 0)
                return refuse(SiteFile::Outcome::Failed, errno);
            if (!(identityOf(facts) == levels.back()))
                return refuse(SiteFile::Outcome::Failed, ENOENT);
            here = std::move(up);
            continue;
        }
        const bool last = std::all_of(pending.cbegin(), pending.cend(), isNothing);
        struct stat info {};
        if (!last) {
            UniqueFd next(::openat(current(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.isValid()) {
                if (::fstat(next.get(), &info) != 0)
                    return refuse(SiteFile::Outcome::Failed, errno);
                levels.push_back(identityOf(info));
                here = std::move(next);
                continue;
            }
            const int error = errno;
            if ((error == ELOOP || error == ENOTDIR)
                && ::fstatat(current(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
                if (!follow(part))
                    return refuse(result.error == 0 || result.error == ELOOP ? SiteFile::Outcome::Outside
                                                                              : SiteFile::Outcome::Failed,
                                  result.error);
                continue;
            }
            return refuse(SiteFile::Outcome::Failed, error);
        }
        if (::fstatat(current(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            const int error = errno;
            if (error != ENOENT)
                return refuse(SiteFile::Outcome::Failed, error);
            result.outcome = SiteFile::Outcome::Missing;
        } else if (S_ISLNK(info.st_mode)) {
            if (!follow(part))
                return refuse(result.error == 0 || result.error == ELOOP ? SiteFile::Outcome::Outside
                                                                          : SiteFile::Outcome::Failed,
                              result.error);
            continue;
        } else {
            result.outcome = SiteFile::Outcome::Found;
            result.info = info;
        }
        if (levels.empty())
            result.folder.reset(::fcntl(m_fd.get(), F_DUPFD_CLOEXEC, 0));
        else
            result.folder = std::move(here);
        if (!result.folder.isValid())
            return refuse(SiteFile::Outcome::Failed, errno);
        result.leaf = part;
        return result;
    }
    // The name is the site folder or one of its folders, never a file.
    return refuse(SiteFile::Outcome::Failed, EISDIR);
}

namespace {

// Reads the open descriptor `fd` (fstat'ed into `facts` by the caller): at most `limit` bytes, or, when `whole`,
// the whole file, refused (EFBIG) once it holds more than `limit`.
std::optional<QByteArray> readOpened(int fd, const struct stat &facts, qint64 limit, bool whole, int &error)
{
    if (!S_ISREG(facts.st_mode)) {
        error = S_ISDIR(facts.st_mode) ? EISDIR : EINVAL;
        return std::nullopt;
    }
    if (whole && facts.st_size > limit) {
        error = EFBIG;
        return std::nullopt;
    }
    QByteArray bytes;
    bytes.reserve(qsizetype(std::min<qint64>(facts.st_size, limit)));
    char buffer[65536];
    // One byte past the limit tells a file that grew past it since the fstat.
    const qint64 most = whole ? limit + 1 : limit;
    while (bytes.size() < most) {
        const ssize_t n = ::read(fd, buffer, size_t(std::min<qint64>(qint64(sizeof buffer), most - bytes.size())));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = errno;
            return std::nullopt;
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    if (whole && bytes.size() > limit) {
        error = EFBIG;
        return std::nullopt;
    }
    error = 0;
    return bytes;
}

// Reads an open (or failed) descriptor's regular file; the facts go to info only on success.
std::optional<QByteArray> readDescriptor(const UniqueFd &fd, qint64 limit, bool whole, int *error, struct stat *info)
{
    int number = 0;
    struct stat facts {};
    std::optional<QByteArray> bytes;
    if (!fd.isValid() || ::fstat(fd.get(), &facts) != 0)
        number = errno;
    else
        bytes = readOpened(fd.get(), facts, limit, whole, number);
    if (error)
        *error = bytes ? 0 : number;
    if (bytes && info)
        *info = facts;
    return bytes;
}

} // namespace

std::optional<QByteArray> SiteFolder::readAll(const SiteFile &file, int *error, struct stat *info, qint64 limit)
{
    const auto fail = [error](int number) -> std::optional<QByteArray> {
        if (error)
            *error = number;
        return std::nullopt;
    };
    if (!file.folder.isValid() || file.leaf.isEmpty())
        return fail(file.error != 0 ? file.error : ENOENT);
    // O_NONBLOCK: a pipe put at the name must not hang the open or the read.
    const UniqueFd fd(::openat(file.folder.get(), file.leaf.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    return readDescriptor(fd, limit, true, error, info);
}

SiteFileRead SiteFolder::read(const QString &name, qint64 limit, LinksOut linksOut) const
{
    SiteFileRead result;
    const auto refuse = [&](QString why, int error) {
        result.outcome = SiteFileRead::Outcome::Refused;
        result.why = std::move(why);
        result.error = error;
        return std::move(result);
    };
    // A name swapped for a link between its resolving and its opening is resolved again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        const SiteFile found = resolve(name);
        switch (found.outcome) {
        case SiteFile::Outcome::Outside:
            if (linksOut == LinksOut::ReadThrough) {
                const QString path = name.startsWith(u'/') ? name : m_path + u'/' + name;
                int error = 0;
                if (std::optional<QByteArray> bytes = readRegularFile(path, limit, true, &error, &result.info)) {
                    result.outcome = SiteFileRead::Outcome::Read;
                    result.bytes = std::move(*bytes);
                    return result;
                }
                // The link is there: one that leads nowhere is a file that cannot be read, not a missing one.
                return refuse(error == ENOENT ? QStringLiteral("it is a link that leads nowhere")
                                              : siteFileRefusalText(error, limit),
                              error);
            }
            result.outside = true;
            return refuse(QStringLiteral("it is a link to a file outside the site folder"), found.error);
        case SiteFile::Outcome::Replaced:
            result.replaced = true;
            return refuse(siteFolderReplacedText(m_path), ESTALE);
        case SiteFile::Outcome::Missing:
            if (found.throughLink && linksOut == LinksOut::ReadThrough)
                return refuse(QStringLiteral("it is a link that leads nowhere"), ENOENT);
            result.outcome = SiteFileRead::Outcome::Missing;
            result.error = ENOENT;
            return result;
        case SiteFile::Outcome::Failed:
            if (found.error == ENOENT || found.error == ENOTDIR) {
                result.outcome = SiteFileRead::Outcome::Missing;
                result.error = found.error;
                return result;
            }
            return refuse(siteFileRefusalText(found.error, limit), found.error);
        case SiteFile::Outcome::Found:
            break;
        }
        // Judged before it is opened: a device or a huge file costs no open.
        if (!S_ISREG(found.info.st_mode))
            return refuse(siteFileRefusalText(S_ISDIR(found.info.st_mode) ? EISDIR : EINVAL, limit), EINVAL);
        if (found.info.st_size > limit)
            return refuse(siteFileRefusalText(EFBIG, limit), EFBIG);
        int error = 0;
        std::optional<QByteArray> bytes = readAll(found, &error, &result.info, limit);
        if (!bytes && error == ELOOP)
            continue;
        if (!bytes)
            return refuse(siteFileRefusalText(error, limit), error);
        result.outcome = SiteFileRead::Outcome::Read;
        result.bytes = std::move(*bytes);
        return result;
    }
    result.outside = true;
    return refuse(QStringLiteral("it is a link to a file outside the site folder"), ELOOP);
}

std::optional<QByteArray> readRegularFile(const QString &path, qint64 limit, bool whole, int *error, struct stat *info)
{
    const QByteArray native = QFile::encodeName(path);
    // Judged by its type before it is opened: opening a device runs its driver. The open's own fstat judges
    // again, for a file swapped in between.
    struct stat found {};
    int number = 0;
    if (::stat(native.constData(), &found) != 0)
        number = errno;
    else if (!S_ISREG(found.st_mode))
        number = S_ISDIR(found.st_mode) ? EISDIR : EINVAL;
    else if (whole && found.st_size > limit)
        number = EFBIG;
    if (number != 0) {
        if (error)
            *error = number;
        return std::nullopt;
    }
    const UniqueFd fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    return readDescriptor(fd, limit, whole, error, info);
}

QString siteFileNotReadText(const QString &path, const QString &why)
{
    return QStringLiteral("%1 was not read: %2").arg(path, why);
}

QString siteFileRefusalText(int error, qint64 limit)
{
    switch (error) {
    case EFBIG:
        return QStringLiteral("it is larger than %1 MB").arg(limit / (1024 * 1024));
    case EINVAL:
    case ENXIO: // a socket
        return QStringLiteral("it is not a regular file (a named pipe, a device or a socket)");
    case EISDIR:
        return QStringLiteral("it is a folder");
    default:
        return describeSystemError(error);
    }
}

bool SiteFolder::replaceFile(const QString &name, QByteArrayView bytes, QString *why) const
{
    const auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    const auto outside = [&](const char *reason) {
        return fail(QStringLiteral("it resolves outside the site folder (%1), so it was not written").arg(QLatin1String(reason)));
    };
    const SiteFile found = resolve(name);
    switch (found.outcome) {
    case SiteFile::Outcome::Outside:
        return outside("a symbolic link on the path leads outside the folder");
    case SiteFile::Outcome::Replaced:
        return fail(siteFolderReplacedText(m_path));
    case SiteFile::Outcome::Failed:
        return fail(describeSystemError(found.error));
    case SiteFile::Outcome::Missing:
        if (found.throughLink) // a dangling link is not given a file to point at
            return outside("a symbolic link on the path leads nowhere");
        break;
    case SiteFile::Outcome::Found:
        break;
    }
    // The leaf's own bytes: a name read from a link need not be UTF-8.
    SafeFile out(found.folder.get(), found.leaf);
    out.setMessagePath(name.startsWith(u'/') ? name : m_path + u'/' + name);
    if (!out.writeWhole(bytes))
        return fail(out.errorCause());
    return true;
}

QString linkOutsideSiteFolderText(const QString &path)
{
    return QStringLiteral("%1 is a link to a file outside the site folder").arg(path);
}

QString siteFolderReplacedText(const QString &folder)
{
    return QStringLiteral("The site folder %1 was replaced by another folder since the project was opened, so "
                          "nothing in it was read or written. Open the project again to use the folder now there.")
        .arg(folder);
}

} // namespace platform

/*
 * Holds a directory open by descriptor and resolves names relative to it, so that later changes to
 * the path do not matter. Open takes the starting folder by path, Walk goes down with one Child
 * call per level, and each object owns its descriptor until the destructor closes it.
 * RemoveLeftovers relies on TemporaryFor to recognise the names of unfinished downloads.
 */
#include "LocalFolder.h"

#include <platform/FolderListing.h>
#include <platform/SafeFile.h>

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString cause(const QString &what, const QString &path, int error)
{
    return what + u' ' + path + QStringLiteral(": ") + platform::describeSystemError(error);
}

} // namespace

LocalFolder::~LocalFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::shared_ptr<LocalFolder> LocalFolder::Open(const QString &path, QString *error)
{
    // O_DIRECTORY makes a path to a plain file fail here, and O_CLOEXEC keeps the descriptor out
    // of programs this process starts.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (error)
            *error = cause(QStringLiteral("could not open the folder"), path, errno);
        return nullptr;
    }
    // The constructor is private, so make_shared could not reach it.
    return std::shared_ptr<LocalFolder>(new LocalFolder(fd, path));
}

std::shared_ptr<LocalFolder> LocalFolder::Child(const QString &name, QString *error) const
{
    const QByteArray leaf = QFile::encodeName(name);
    const QString path = FilePath(name);
    // openat would resolve ".." or "a/b" to somewhere other than a direct child, and O_NOFOLLOW
    // guards the last component alone.
    if (leaf.isEmpty() || leaf == "." || leaf == ".." || leaf.contains('/')) {
        if (error)
            *error = QStringLiteral("not one folder name: ") + path;
        return nullptr;
    }
    int fd = ::openat(m_fd, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT) {
        // EEXIST is no failure: something else made the name since the first open, and the second
        // open decides whether it is a folder.
        if (::mkdirat(m_fd, leaf.constData(), 0777) != 0 && errno != EEXIST) {
            if (error)
                *error = cause(QStringLiteral("could not make the folder"), path, errno);
            return nullptr;
        }
        fd = ::openat(m_fd, leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    if (fd < 0) {
        // Saved before the message is built, since those calls may change errno.
        const int e = errno;
        if (error)
            *error = (e == ELOOP || e == ENOTDIR) ? QStringLiteral("a symbolic link or a file stands for the folder ") + path
                                                  : cause(QStringLiteral("could not open the folder"), path, e);
        return nullptr;
    }
    return std::shared_ptr<LocalFolder>(new LocalFolder(fd, path));
}

std::shared_ptr<LocalFolder> LocalFolder::Walk(std::shared_ptr<LocalFolder> root, const QStringList &levels,
                                              QString *error)
{
    for (const QString &level : levels) {
        if (!root)
            break;
        // Replacing `root` lets go of the parent, but the child's own descriptor stays valid. A
        // null from Child ends the loop, with `error` already set there.
        root = root->Child(level, error);
    }
    return root;
}

QString LocalFolder::TemporaryFor(const QString &candidate)
{
    // "." + name + "." + six letters or digits + ".part"
    constexpr qsizetype tail = 1 + 6 + 5;
    // The shortest match has 14 characters: for ".a.Ab12cd.part" the second dot is at 14 - 12 = 2,
    // and mid(1, 1) gives "a".
    if (candidate.size() < 1 + 1 + tail || !candidate.startsWith(u'.') || !candidate.endsWith(QLatin1String(".part")))
        return {};
    const qsizetype dot = candidate.size() - tail;
    if (candidate.at(dot) != u'.')
        return {};
    for (const QChar c : QStringView(candidate).mid(dot + 1, 6))
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return {};
    return candidate.mid(1, dot - 1);
}

int LocalFolder::RemoveLeftovers(const QSet<QString> &names) const
{
    // Collected first and removed afterwards, so the folder does not change while it is read. The
    // raw bytes of the name are kept, as decoding and encoding again need not give the same ones.
    QList<QByteArray> found;
    for (const platform::FolderEntry &entry : platform::listFolder(m_fd)) {
        const QString name = TemporaryFor(QFile::decodeName(entry.name));
        if (!name.isEmpty() && names.contains(name))
            found.append(entry.name);
    }
    int removed = 0;
    for (const QByteArray &leaf : found) {
        struct stat info {};
        // A link or folder with a matching name is left alone, and a file that cannot be removed
        // is just not counted.
        if (::fstatat(m_fd, leaf.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
            && ::unlinkat(m_fd, leaf.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

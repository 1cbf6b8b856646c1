/*
 * Answers questions about one path with lstat and changes the item through system calls. Exists
 * and IsFolder ask the system each time, while IsSymlink, UnixPath and UnixStatMode use values
 * that update fills and each change marks stale. update also sets the last error to 0, so
 * LastErrorCode has to be read straight after a change, before one of those cached queries.
 */
#include "VimtFolderItem.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool lstatPath(const QString &path, struct stat &st)
{
    // Zeroed so that a failed lstat leaves mode 0, which update then takes for no link.
    std::memset(&st, 0, sizeof st);
    return !path.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}
} // namespace

bool VimtFolderItem::Exists() const
{
    struct stat st;
    return !m_item.isNull() && lstatPath(m_item.NativePath(), st);
}

bool VimtFolderItem::IsFolder() const
{
    struct stat st;
    return !m_item.isNull() && lstatPath(m_item.NativePath(), st) && S_ISDIR(st.st_mode);
}

void VimtFolderItem::update()
{
    m_lastError = 0;
    // The path is set even when nothing exists there, because CreateSymlink needs it for a name
    // that is still free.
    m_path = m_item.isNull() ? QString() : m_item.NativePath();
    if (!Exists())
        return; // tried again at the next query
    struct stat st;
    if (lstatPath(m_path, st))
        m_mode = static_cast<uint16_t>(st.st_mode);
    else
        m_lastError = errno;
    m_isSymlink = (st.st_mode & S_IFMT) == S_IFLNK;
    m_needsUpdate = false;
}

bool VimtFolderItem::IsSymlink()
{
    if (m_needsUpdate)
        update();
    return m_isSymlink;
}

QString VimtFolderItem::UnixPath()
{
    if (m_needsUpdate)
        update();
    return m_path;
}

uint16_t VimtFolderItem::UnixStatMode()
{
    if (m_needsUpdate)
        update();
    return m_mode;
}

void VimtFolderItem::SetUnixPermissions(uint16_t mode)
{
    // Keeps the nine permission bits with set-user, set-group and sticky: octal 100755 becomes
    // 755.
    mode &= 0xFFF;
    if (m_needsUpdate)
        update();
    // fchmodat with AT_SYMLINK_NOFOLLOW is the lchmod of Linux; it refuses links, which have no mode here.
    int result = 0;
    if (!IsSymlink())
        result = ::fchmodat(AT_FDCWD, QFile::encodeName(m_path).constData(), mode, AT_SYMLINK_NOFOLLOW);
    if (result != 0 && errno == EOPNOTSUPP)
        result = 0;
    m_lastError = result != 0 ? errno : 0;
    m_needsUpdate = true;
}

void VimtFolderItem::CreateSymlink(const QByteArray &target)
{
    if (m_needsUpdate)
        update();
    const int result = ::symlink(target.constData(), QFile::encodeName(m_path).constData());
    m_lastError = result != 0 ? errno : 0;
    m_needsUpdate = true;
}

void VimtFolderItem::Delete()
{
    if (m_needsUpdate)
        update();
    const QByteArray path = QFile::encodeName(m_path);
    // IsFolder does not follow links, so a link to a folder goes to unlink; rmdir would fail on
    // it.
    if (IsFolder())
        m_lastError = ::rmdir(path.constData()) != 0 ? errno : 0;
    else if (Exists())
        m_lastError = ::unlink(path.constData()) != 0 ? errno : 0;
    m_needsUpdate = true;
}

uint64_t VimtFolderItem::Length() const
{
    return m_item.isNull() ? 0 : static_cast<uint64_t>(m_item.Length());
}

QByteArray VimtFolderItem::FSRefOfFolderItem(const platform::FolderItem &item)
{
    struct stat st;
    if (item.isNull() || !lstatPath(item.NativePath(), st))
        return {};
    QByteArray ref;
    ref.append(reinterpret_cast<const char *>(&st.st_dev), sizeof st.st_dev);
    ref.append(reinterpret_cast<const char *>(&st.st_ino), sizeof st.st_ino);
    return ref;
}

bool VimtFolderItem::SameFolderItem(const platform::FolderItem *a, const platform::FolderItem *b)
{
    if (a == b)
        return true;
    if (!a || !b || a->isNull() || b->isNull())
        return false;
    // Hard links to one file count as the same, since they share an inode. If just one of the two
    // items exists, the answer is false.
    const QByteArray ra = FSRefOfFolderItem(*a);
    const QByteArray rb = FSRefOfFolderItem(*b);
    if (ra.isEmpty() || rb.isEmpty())
        return ra.isEmpty() && rb.isEmpty() && a->NativePath() == b->NativePath();
    return ra == rb;
}

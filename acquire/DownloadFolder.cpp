#include "DownloadFolder.h"

#include <platform/FolderListing.h>

#include <QFile>

#include <cerrno>
#include <ctime>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DownloadFolder {

namespace {

constexpr int kMaxNameBytes = 255;
// Past this many numbered folders something else is wrong; no download loops for ever.
constexpr int kMaxCandidates = 10000;
// Another copy holds the parent's lock only for its few mkdirs and opens; past this, something else holds it.
constexpr int kParentLockWaitMs = 2000;

// The takes in one parent folder, one at a time across processes: held, a folder this take makes is locked
// before any other take looks at it. Where the lock cannot be had, the takes go on unserialized: the folders'
// own locks still keep two downloads apart.
class ParentLock
{
public:
    explicit ParentLock(int folder) : m_folder(folder)
    {
        const timespec pause{0, 2 * 1000 * 1000};
        for (int waited = 0; waited < kParentLockWaitMs; waited += 2) {
            if (::flock(folder, LOCK_EX | LOCK_NB) == 0) {
                m_held = true;
                return;
            }
            if (errno != EWOULDBLOCK && errno != EINTR)
                return; // a file system without flock
            ::nanosleep(&pause, nullptr);
        }
    }
    ~ParentLock()
    {
        if (m_held)
            ::flock(m_folder, LOCK_UN);
    }
    ParentLock(const ParentLock &) = delete;
    ParentLock &operator=(const ParentLock &) = delete;

private:
    int m_folder;
    bool m_held = false;
};

// Whether the entry `name` of the open folder `parent` is still the folder open as `fd`.
bool isAtName(int parent, const QByteArray &name, int fd)
{
    struct stat named {}, open {};
    return ::fstatat(parent, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && ::fstat(fd, &open) == 0
           && named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

// The first `limit` bytes of the UTF-8 text, a character never cut in two.
QByteArray cutToFit(QByteArray bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return bytes;
    qsizetype end = limit;
    while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
        --end;
    bytes.truncate(end);
    return bytes;
}

} // namespace

QString Candidate(const QString &name, int index)
{
    const QByteArray suffix = index <= 0 ? QByteArray() : ' ' + QByteArray::number(index + 1);
    return QString::fromUtf8(cutToFit(name.toUtf8(), kMaxNameBytes - suffix.size()) + suffix);
}

Claim::~Claim()
{
    reset();
}

Claim::Claim(Claim &&other) noexcept
    : m_folder(std::exchange(other.m_folder, platform::FolderItem()))
    , m_fd(std::exchange(other.m_fd, -1))
    , m_made(std::exchange(other.m_made, false))
    , m_numbered(std::exchange(other.m_numbered, false))
{
}

Claim &Claim::operator=(Claim &&other) noexcept
{
    if (this != &other) {
        reset();
        m_folder = std::exchange(other.m_folder, platform::FolderItem());
        m_fd = std::exchange(other.m_fd, -1);
        m_made = std::exchange(other.m_made, false);
        m_numbered = std::exchange(other.m_numbered, false);
    }
    return *this;
}

void Claim::reset()
{
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1)); // the lock goes with the descriptor
    m_folder = platform::FolderItem();
    m_made = false;
    m_numbered = false;
}

void Claim::giveBack()
{
    if (m_made && m_fd >= 0) {
        const int parent = ::open(QFile::encodeName(m_folder.Parent().NativePath()).constData(),
                                  O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const QByteArray name = QFile::encodeName(m_folder.Name());
        // Only while it is this download's folder at the name, and empty: nothing of anyone's is lost.
        if (parent >= 0 && isAtName(parent, name, m_fd))
            ::unlinkat(parent, name.constData(), AT_REMOVEDIR);
        if (parent >= 0)
            ::close(parent);
    }
    reset();
}

Claim Take(const platform::FolderItem &parent, const QString &name)
{
    if (parent.isNull() || name.isEmpty() || name.contains(u'/') || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return {};
    const int folder = ::open(QFile::encodeName(parent.NativePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {};
    Claim claim;
    {
        const ParentLock serial(folder);
        for (int i = 0; i < kMaxCandidates; ++i) {
            const QString candidate = Candidate(name, i);
            const QByteArray bytes = QFile::encodeName(candidate);
            const bool made = ::mkdirat(folder, bytes.constData(), 0777) == 0;
            if (!made && errno != EEXIST)
                break;
            // Not a link, not a file: those names are passed over.
            const int fd = ::openat(folder, bytes.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            // The lock is what takes a folder. A folder that exists may be another download's, one it just made
            // and holds (of this process or another): its lock is refused, and the next name is tried. Where
            // the file system has no such locks only a folder this mkdir made is taken.
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const bool unlockable = !locked && errno != EWOULDBLOCK;
            const bool taken = made ? locked || unlockable
                                    : locked && isAtName(folder, bytes, fd) && platform::listFolder(fd).isEmpty();
            if (!taken) {
                ::close(fd);
                continue;
            }
            claim.m_folder = parent.Child(candidate);
            claim.m_fd = fd;
            claim.m_made = made;
            claim.m_numbered = i > 0;
            break;
        }
    }
    ::close(folder);
    return claim;
}

} // namespace DownloadFolder

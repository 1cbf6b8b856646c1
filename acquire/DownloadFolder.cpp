#include "DownloadFolder.h"

#include <ftp/LocalFolder.h>
#include <platform/FolderListing.h>
#include <platform/SafeFile.h>

#include <QFile>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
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

// Whether the open folder holds anything ("." and ".." aside): the first entry answers, so a folder of
// thousands of pages costs one read. A folder that cannot be read is taken to hold something.
bool holdsAnything(int folder)
{
    // A fresh descriptor rather than a duplicate: a duplicate would share the caller's position.
    const int own = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (own < 0)
        return true;
    DIR *listing = ::fdopendir(own);
    if (listing == nullptr) {
        ::close(own);
        return true;
    }
    errno = 0;
    bool found = false;
    while (const dirent *entry = ::readdir(listing)) {
        const char *name = entry->d_name;
        if (!(name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))) {
            found = true;
            break;
        }
    }
    if (!found && errno != 0)
        found = true; // a failed read proves nothing empty
    ::closedir(listing); // closes `own`
    return found;
}

// The names of the copies the downloads write through: the crawl's page copies, the safe writer's (robots.txt,
// relinked pages) and the FTP mirror's (".<name>.XXXXXX.part").
bool isDownloadCopyName(const QByteArray &name)
{
    return platform::isPageCopyName(name) || platform::isSafeFileCopyName(name)
           || !LocalFolder::TemporaryFor(QFile::decodeName(name)).isEmpty();
}

// The leftover copies of the folders a take passed over, removed off the caller's thread: a download killed
// before its project was made left them in a folder that no project opens (and sweeps). A folder's whole tree
// is read, once per process; each folder comes with its descriptor, locked, so no download takes it meanwhile
// (it holds files: none would).
class Sweeper
{
public:
    static Sweeper &instance()
    {
        static Sweeper sweeper;
        return sweeper;
    }

    // Takes over `fd`, an open folder.
    void add(int fd)
    {
        struct stat info {};
        std::unique_lock lock(m_mutex);
        if (::fstat(fd, &info) != 0 || !m_swept.insert({info.st_dev, info.st_ino}).second) {
            ::close(fd);
            return;
        }
        m_waiting.push_back(fd);
        if (!m_worker.joinable())
            m_worker = std::thread([this] { run(); });
        m_wake.notify_one();
    }

    void waitUntilIdle()
    {
        std::unique_lock lock(m_mutex);
        m_idle.wait(lock, [this] { return m_waiting.empty() && !m_busy; });
    }

    ~Sweeper()
    {
        {
            std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_wake.notify_one();
        if (m_worker.joinable())
            m_worker.join();
        for (int fd : m_waiting)
            ::close(fd);
    }

private:
    Sweeper()
    {
        // A forked child has none of the parent's threads: the mutex is held across the fork, and the child starts
        // a worker of its own when it needs one.
        ::pthread_atfork([] { instance().m_mutex.lock(); }, [] { instance().m_mutex.unlock(); },
                         [] {
                             Sweeper &self = instance();
                             // The thread is the parent's and runs nothing here: forgotten, never joined.
                             new (&self.m_worker) std::thread();
                             self.m_busy = false;
                             self.m_mutex.unlock();
                         });
    }

    void run()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
            if (m_ending)
                return;
            const int fd = m_waiting.front();
            m_waiting.pop_front();
            m_busy = true;
            lock.unlock();
            sweep(fd, 0);
            ::close(fd); // the folder's lock goes with it
            lock.lock();
            m_busy = false;
            if (m_waiting.empty())
                m_idle.notify_all();
        }
    }

    void sweep(int folder, int depth)
    {
        QList<QByteArray> below;
        for (const platform::FolderEntry &entry : platform::listFolder(folder)) {
            if (entry.type == platform::FolderEntry::Type::Folder)
                below << entry.name;
            else if (entry.type == platform::FolderEntry::Type::File && isDownloadCopyName(entry.name))
                platform::removeLeftoverCopy(folder, entry.name);
        }
        if (depth >= 256)
            return;
        for (const QByteArray &name : std::as_const(below)) {
            if (m_ending.load())
                return;
            const int fd = ::openat(folder, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                sweep(fd, depth + 1);
                ::close(fd);
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<int> m_waiting;
    std::set<std::pair<dev_t, ino_t>> m_swept;
    std::atomic<bool> m_ending = false;
    bool m_busy = false;
    std::thread m_worker;
};

} // namespace

void WaitForSweeps()
{
    Sweeper::instance().waitUntilIdle();
}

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
    std::vector<int> passedOver;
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
            const bool atName = !made && locked && isAtName(folder, bytes, fd);
            const bool holds = atName && holdsAnything(fd);
            const bool taken = made ? locked || unlockable : atName && !holds;
            if (!taken) {
                // Held by this take, a folder with files is no live download's: its leftover copies may go.
                if (holds)
                    passedOver.push_back(fd);
                else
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
    for (int fd : passedOver)
        Sweeper::instance().add(fd);
    return claim;
}

} // namespace DownloadFolder

#include "DownloadFolder.h"

#include <ftp/LocalFolder.h>
#include <platform/FolderListing.h>
#include <platform/SafeFile.h>

#include <QFile>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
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

// A descriptor, closed with the object.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int fd() const { return m_fd; }
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

int openFolderAt(int parent, const char *name)
{
    return ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

QByteArray markText(Writer writer)
{
    return writer == Writer::Crawl ? QByteArrayLiteral("Orvanta download: site crawl\n")
                                   : QByteArrayLiteral("Orvanta download: FTP mirror\n");
}

// The writer the open folder's mark names; none without a mark of ours (a link, a folder, other text).
std::optional<Writer> readMark(int folder)
{
    const int fd = ::openat(folder, kMarkName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    const Descriptor mark(fd);
    struct stat info {};
    char bytes[64];
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > qint64(sizeof bytes))
        return std::nullopt;
    const ssize_t n = ::read(fd, bytes, sizeof bytes);
    if (n <= 0)
        return std::nullopt;
    const QByteArrayView text(bytes, n);
    for (const Writer writer : {Writer::Crawl, Writer::Mirror}) {
        if (text == markText(writer))
            return writer;
    }
    return std::nullopt;
}

enum class Contents { Nothing, Something, Unknown };

// What the open folder holds, "." and "..", and a download's mark, aside: the first other entry answers, so a
// folder of thousands of pages costs one read. Read through `folder` itself (rewound first and after), with no
// descriptor of its own: a take that passes over hundreds of folders needs none per folder. A folder that cannot
// be read holds Something (a failed read proves nothing empty); Unknown when the mark could not be judged.
Contents contentsOf(int folder)
{
    if (::lseek(folder, 0, SEEK_SET) < 0)
        return Contents::Something;
    alignas(dirent64) char buffer[4096];
    Contents found = Contents::Nothing;
    for (;;) {
        const ssize_t n = ::getdents64(folder, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0)
                found = Contents::Something;
            break;
        }
        for (ssize_t at = 0; at < n && found == Contents::Nothing;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + at);
            at += entry->d_reclen;
            const char *name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            if (std::strcmp(name, kMarkName) != 0) {
                found = Contents::Something;
                break;
            }
            if (entry->d_type == DT_REG)
                continue;
            struct stat info {};
            if (entry->d_type != DT_UNKNOWN)
                found = Contents::Something; // a folder or a link at the mark's name is not ours
            else if (::fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                found = Contents::Unknown;
            else if (!S_ISREG(info.st_mode))
                found = Contents::Something;
        }
        if (found != Contents::Nothing)
            break;
    }
    const int code = errno;
    ::lseek(folder, 0, SEEK_SET);
    errno = code;
    return found;
}

// The folder's mark for `writer`, written inside the open folder: made new (exclusively, never through a link) in a
// folder without one, replaced through the safe writer where another mark is. Not synced: a mark lost to a crash
// leaves the folder only unswept, and a take is not to wait for the disk.
void writeMark(int folder, Writer writer)
{
    const QByteArray text = markText(writer);
    const int fd = ::openat(folder, kMarkName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
        const Descriptor mark(fd);
        if (::write(fd, text.constData(), size_t(text.size())) != text.size())
            ::unlinkat(folder, kMarkName, 0);
    } else if (errno == EEXIST && readMark(folder) != writer) {
        platform::SafeFile(folder, QByteArray(kMarkName)).writeWhole(text);
    }
}

// ".<name>.orvanta-XXXXXX", the safe writer's copy of the file `name`.
bool isSafeCopyOf(const QByteArray &copy, QByteArrayView name)
{
    constexpr qsizetype mark = sizeof platform::kSafeFileCopyMark - 1;
    return copy.size() == 1 + name.size() + mark + 6 && copy.startsWith('.') && QByteArrayView(copy).sliced(1).startsWith(name)
           && platform::isSafeFileCopyName(copy);
}

// Whether `name`, a file in a folder of a marked download's tree (at its top when `top`), is a copy its writer makes
// there: the crawl's page copies anywhere and robots.txt's safe copy at the top, the FTP mirror's ".<name>.XXXXXX.part"
// anywhere; the safe copy of the mark itself at the top.
bool isWritersCopy(Writer writer, const QByteArray &name, bool top)
{
    if (top && isSafeCopyOf(name, kMarkName))
        return true;
    if (writer == Writer::Crawl)
        return platform::isPageCopyName(name) || (top && isSafeCopyOf(name, "robots.txt"));
    return !LocalFolder::TemporaryFor(QFile::decodeName(name)).isEmpty();
}

constexpr int kMaxSweepDepth = 256;

// The copies a killed download left in the tree of the open folder `root`, a folder of `writer`'s. Each folder is
// opened from the root by its path, level by level without following a link, so the sweep holds a few descriptors
// whatever the tree's depth: it runs beside downloads that need theirs.
void sweepTree(int root, Writer writer, const std::atomic<bool> &ending)
{
    std::vector<QList<QByteArray>> waiting{{}};
    while (!waiting.empty() && !ending.load()) {
        const QList<QByteArray> path = std::move(waiting.back());
        waiting.pop_back();
        std::optional<Descriptor> level;
        int folder = root;
        for (const QByteArray &part : path) {
            level.emplace(openFolderAt(folder, part.constData()));
            folder = level->fd();
            if (folder < 0)
                break;
        }
        if (folder < 0)
            continue;
        for (const platform::FolderEntry &entry : platform::listFolder(folder)) {
            if (entry.type == platform::FolderEntry::Type::Folder && path.size() < kMaxSweepDepth)
                waiting.push_back(path + QList<QByteArray>{entry.name});
            else if (entry.type == platform::FolderEntry::Type::File && isWritersCopy(writer, entry.name, path.isEmpty()))
                platform::removeLeftoverCopy(folder, entry.name);
        }
    }
}

// A folder a take passed over: its name in the parent (held open for the take's folders together) and what it was.
struct PassedOver
{
    std::shared_ptr<const Descriptor> parent;
    QByteArray name;
    dev_t device = 0;
    ino_t inode = 0;
};

// The leftover copies of the folders takes passed over, removed off the caller's thread: a download killed before
// its project was made left them in a folder that no project opens (and sweeps). A folder is swept once per process,
// only while it is the folder passed over at its name, carries a download's mark and is held by no download (its
// lock, taken for the sweep, keeps any from it meanwhile: it holds files, none would take it).
class Sweeper
{
public:
    static Sweeper &instance()
    {
        static Sweeper sweeper;
        return sweeper;
    }

    void add(PassedOver folder)
    {
        std::unique_lock lock(m_mutex);
        if (!m_swept.insert({folder.device, folder.inode}).second)
            return;
        m_waiting.push_back(std::move(folder));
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
            PassedOver folder = std::move(m_waiting.front());
            m_waiting.pop_front();
            m_busy = true;
            lock.unlock();
            sweep(folder);
            folder = {}; // the parent's descriptor goes with the take's last folder
            lock.lock();
            m_busy = false;
            if (m_waiting.empty())
                m_idle.notify_all();
        }
    }

    void sweep(const PassedOver &passed)
    {
        const Descriptor folder(openFolderAt(passed.parent->fd(), passed.name.constData()));
        struct stat info {};
        if (folder.fd() < 0 || ::fstat(folder.fd(), &info) != 0 || info.st_dev != passed.device
            || info.st_ino != passed.inode)
            return;
        // Held by a download (or on a file system without locks): not judged. The lock goes with the descriptor.
        if (::flock(folder.fd(), LOCK_EX | LOCK_NB) != 0)
            return;
        if (const std::optional<Writer> writer = readMark(folder.fd()))
            sweepTree(folder.fd(), *writer, m_ending);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<PassedOver> m_waiting;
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
    // Only while nothing but the mark came: nothing of anyone's is lost.
    if (m_fd >= 0 && contentsOf(m_fd) == Contents::Nothing) {
        ::unlinkat(m_fd, kMarkName, 0);
        if (m_made) {
            const Descriptor parent(::open(QFile::encodeName(m_folder.Parent().NativePath()).constData(),
                                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            const QByteArray name = QFile::encodeName(m_folder.Name());
            // Only while it is this download's folder at the name.
            if (parent.fd() >= 0 && isAtName(parent.fd(), name, m_fd))
                ::unlinkat(parent.fd(), name.constData(), AT_REMOVEDIR);
        }
    }
    reset();
}

Claim Take(const platform::FolderItem &parent, const QString &name, Writer writer, QString *why)
{
    const auto failed = [why](const QString &text) {
        if (why != nullptr)
            *why = text;
        return Claim();
    };
    if (parent.isNull() || name.isEmpty() || name.contains(u'/') || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return failed(QStringLiteral("not one folder name: ") + name);
    const auto folder = std::make_shared<const Descriptor>(
        ::open(QFile::encodeName(parent.NativePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder->fd() < 0)
        return failed(QStringLiteral("Could not open the folder %1: %2")
                          .arg(parent.NativePath(), platform::describeSystemError(errno)));
    Claim claim;
    QString error;
    std::vector<PassedOver> passedOver;
    {
        const ParentLock serial(folder->fd());
        for (int i = 0; i < kMaxCandidates && claim.isNull() && error.isEmpty(); ++i) {
            const QString candidate = Candidate(name, i);
            const QByteArray bytes = QFile::encodeName(candidate);
            const auto cannot = [&](const char *what, int code) {
                error = QStringLiteral("Could not %1 %2: %3")
                            .arg(QLatin1String(what), parent.Child(candidate).NativePath(),
                                 platform::describeSystemError(code));
            };
            // Opened before anything is made: a name that cannot be judged (no descriptor left, say) ends the take
            // with nothing made, where going on made every later name and took none.
            int fd = openFolderAt(folder->fd(), bytes.constData());
            bool made = false;
            if (fd < 0 && errno == ENOENT) {
                made = ::mkdirat(folder->fd(), bytes.constData(), 0777) == 0;
                if (!made && errno != EEXIST) {
                    cannot("make the folder", errno);
                    break;
                }
                fd = openFolderAt(folder->fd(), bytes.constData());
                if (fd < 0 && made) {
                    // Made but not to be judged: it goes again, and so does the take.
                    const int code = errno;
                    ::unlinkat(folder->fd(), bytes.constData(), AT_REMOVEDIR);
                    cannot("open the folder", code);
                    break;
                }
            }
            if (fd < 0) {
                // A link or a file at the name, a folder this user cannot read, one removed this moment: not a
                // folder to take, and the next name is tried.
                if (errno == ELOOP || errno == ENOTDIR || errno == EACCES || errno == ENOENT)
                    continue;
                cannot("open the folder", errno);
                break;
            }
            Descriptor candidateFolder(fd);
            // The lock is what takes a folder. A folder that exists may be another download's, one it just made
            // and holds (of this process or another): its lock is refused, and the next name is tried. Where
            // the file system has no such locks only a folder this mkdir made is taken.
            const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            const bool unlockable = !locked && errno != EWOULDBLOCK;
            const bool atName = !made && locked && isAtName(folder->fd(), bytes, fd);
            const Contents contents = atName ? contentsOf(fd) : Contents::Something;
            if (atName && contents == Contents::Unknown) {
                cannot("read the folder", errno);
                break;
            }
            const bool taken = made ? locked || unlockable : atName && contents == Contents::Nothing;
            if (!taken) {
                // Held by this take, a folder with files is no live download's: once closed it is judged again,
                // by its mark, for the sweep.
                struct stat info {};
                if (atName && ::fstat(fd, &info) == 0)
                    passedOver.push_back({folder, bytes, info.st_dev, info.st_ino});
                continue;
            }
            writeMark(fd, writer);
            claim.m_folder = parent.Child(candidate);
            claim.m_fd = candidateFolder.release();
            claim.m_made = made;
            claim.m_numbered = i > 0;
        }
    }
    for (PassedOver &passed : passedOver)
        Sweeper::instance().add(std::move(passed));
    if (claim.isNull())
        return failed(error.isEmpty() ? QStringLiteral("No folder could be made in %1 for %2").arg(parent.NativePath(), name)
                                      : error);
    return claim;
}

} // namespace DownloadFolder

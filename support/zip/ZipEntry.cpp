#include "ZipEntry.h"

#include "RsrcForkStreams.h"
#include "SeqDataStreams.h"
#include "VimtFolderItem.h"
#include "ZipArchiveData.h"
#include "ZipConfig.h"
#include "zipbytes.h"

#include <platform/BinaryStream.h>
#include <platform/RuntimeException.h>
#include <platform/Thread.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <cerrno>
#include <climits>
#include <utility>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using zipbytes::le16;
using zipbytes::le32;

namespace {

const QString kInternalError = QStringLiteral("Internal error (exception)");

uint32_t be32(const QByteArray &b, qsizetype at)
{
    return at >= 0 && at + 4 <= b.size() ? qFromBigEndian<uint32_t>(b.constData() + at) : 0;
}

QByteArray pathBytes(const QString &path) { return QFile::encodeName(path); }

// lstat: 0 missing, 1 a real folder, 2 a symbolic link, 3 anything else.
int kindAt(const QString &path)
{
    struct stat st;
    if (::lstat(pathBytes(path).constData(), &st) != 0)
        return 0;
    if (S_ISLNK(st.st_mode))
        return 2;
    return S_ISDIR(st.st_mode) ? 1 : 3;
}

// A descriptor that closes itself.
class FolderFd
{
public:
    explicit FolderFd(int fd = -1) : m_fd(fd) {}
    ~FolderFd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderFd(const FolderFd &) = delete;
    FolderFd &operator=(const FolderFd &) = delete;
    FolderFd(FolderFd &&other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FolderFd &operator=(FolderFd &&other) noexcept
    {
        if (this != &other) {
            if (m_fd >= 0)
                ::close(m_fd);
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    int get() const { return m_fd; }
    bool ok() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

// The folder at `path`, opened level by level from `root` (taken as it resolves: the caller's choice), each
// level from the descriptor of the one above with O_NOFOLLOW | O_DIRECTORY: a link anywhere below root, even
// one swapped in after any check, fails the walk (ELOOP or ENOTDIR) instead of being followed. Invalid with
// errno set when it cannot be opened, or path does not lie below root.
FolderFd openFolderBelow(const QString &root, const QString &path)
{
    FolderFd fd(::open(pathBytes(root).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd.ok() || path == root)
        return fd;
    if (!path.startsWith(root + QLatin1Char('/')) && root != QLatin1String("/")) {
        errno = EXDEV;
        return FolderFd();
    }
    const QStringList parts = path.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String("..")) {
            errno = EXDEV;
            return FolderFd();
        }
        FolderFd next(::openat(fd.get(), pathBytes(part).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.ok())
            return next;
        fd = std::move(next);
    }
    return fd;
}

// kindAt for a name in an open folder.
int kindIn(int folder, const QByteArray &name)
{
    struct stat st;
    if (::fstatat(folder, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return 0;
    if (S_ISLNK(st.st_mode))
        return 2;
    return S_ISDIR(st.st_mode) ? 1 : 3;
}

// lstat through the archive's cache of folders it found real (or made) during this opening: an archive
// cannot turn a folder into a link later, since a link or file entry never replaces a folder.
int folderKindAt(ZipArchiveData *d, const QString &path)
{
    if (d && d->knownFolders.contains(path))
        return 1;
    const int kind = kindAt(path);
    if (kind == 1 && d)
        d->knownFolders.insert(path);
    return kind;
}

// Whether every existing folder from root down to (not including) the item at path is a real folder, and
// path lies below root.
bool noLinkOnTheWay(ZipArchiveData *d, const QString &root, const QString &path)
{
    if (path == root)
        return true;
    if (!path.startsWith(root + QLatin1Char('/')) && root != QLatin1String("/"))
        return false;
    const QStringList parts = path.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = root;
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        at += QLatin1Char('/') + parts.at(i);
        const int kind = folderKindAt(d, at);
        if (kind == 2 || kind == 3)
            return false;
    }
    return true;
}

// A link's target is kept inside root: it is relative, never climbs above root, passes through no symbolic
// link, and climbs only out of real folders (so a folder made later cannot change where it leads).
bool linkTargetInside(const QString &root, const QString &linkPath, const QByteArray &target)
{
    if (target.isEmpty() || target.startsWith('/') || target.contains('\0'))
        return false;
    QString at = QFileInfo(linkPath).path();
    qsizetype depth = at.mid(root.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts).size();
    const QList<QByteArray> parts = target.split('/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QByteArray &part = parts.at(i);
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (depth == 0 || kindAt(at) != 1)
                return false;
            --depth;
            at = QFileInfo(at).path();
            continue;
        }
        at += QLatin1Char('/') + QFile::decodeName(part);
        ++depth;
        if (i + 1 < parts.size() && kindAt(at) == 2)
            return false;
    }
    return true;
}

void setTimesIn(int folder, const QByteArray &name, const QDateTime &when)
{
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(when.toSecsSinceEpoch());
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(folder, name.constData(), times, AT_SYMLINK_NOFOLLOW);
}

void setTimes(const QString &path, const QDateTime &when)
{
    struct timespec times[2];
    times[0].tv_sec = static_cast<time_t>(when.toSecsSinceEpoch());
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, pathBytes(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// Seconds since 1904 in local time, as Mac headers keep dates.
QDateTime fromMacSeconds(uint32_t seconds)
{
    const QDateTime base(QDate(1904, 1, 1), QTime(0, 0), Qt::LocalTime);
    return base.addSecs(static_cast<qint64>(seconds));
}

// The modification time of an Info-ZIP extended timestamp block (0x5455), which keeps whole seconds in UTC
// and dates before 1980 that the DOS fields cannot hold.
std::optional<QDateTime> extendedModTime(const QByteArray &extra)
{
    for (qsizetype p = 0; p + 4 <= extra.size();) {
        const uint16_t id = le16(extra, p);
        const qsizetype size = le16(extra, p + 2);
        if (p + 4 + size > extra.size())
            break;
        if (id == 0x5455 && size >= 5 && (extra.at(p + 4) & 1))
            return QDateTime::fromSecsSinceEpoch(static_cast<int32_t>(le32(extra, p + 5)), Qt::UTC);
        p += 4 + size;
    }
    return std::nullopt;
}

mode_t currentUmask()
{
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return mask;
}

// A new working file ".name.orvanta-zip-<pid>.XXXXXX" beside target in its open folder (leftovers of a
// killed run for that name go first), made exclusively and never through a link; its name in `leaf`, -1 on
// failure.
int createTemporary(int folder, const QString &target, QByteArray &leaf)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    const QString name = QFileInfo(target).fileName();
    ZipConfig::RemoveLeftoverWorkCopies(folder, name);
    const QByteArray stem = ZipConfig::WorkCopyPrefix(name, ::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray suffix;
        for (int i = 0; i < 6; ++i)
            suffix += letters[QRandomGenerator::global()->bounded(62)];
        leaf = stem + suffix;
        const int fd = ::openat(folder, leaf.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    leaf.clear();
    return -1;
}

// The longest name the file system takes in folder (or in its nearest existing ancestor).
qsizetype nameMax(const QString &folder)
{
    QString at = folder;
    for (int i = 0; i < 4096 && !at.isEmpty(); ++i) {
        const long n = ::pathconf(pathBytes(at).constData(), _PC_NAME_MAX);
        if (n > 0)
            return n;
        const QString up = QFileInfo(at).path();
        if (up == at)
            break;
        at = up;
    }
    return NAME_MAX;
}

QString shortened(const QString &name)
{
    return name.size() > 40 ? name.left(40) + QChar(0x2026) : name;
}

// Why the item at path cannot be made, when its name or the whole path is longer than the file system
// takes; empty otherwise.
QString lengthProblem(const QString &path, bool failed = false)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    const qsizetype nameBytes = pathBytes(name).size();
    // Linux file systems take names of up to 255 bytes, most of them exactly that many: the file system is
    // asked only for a longer name or after a call failed on the length.
    if (!failed && nameBytes <= NAME_MAX && pathBytes(path).size() < PATH_MAX)
        return {};
    const qsizetype limit = nameMax(info.path());
    if (nameBytes > limit)
        return QStringLiteral("The name \"") + shortened(name) + QStringLiteral("\" is too long for the file system (") +
               QString::number(nameBytes) + QStringLiteral(" bytes; at most ") + QString::number(limit) +
               QStringLiteral(")");
    const qsizetype pathLength = pathBytes(path).size();
    if (pathLength >= PATH_MAX)
        return QStringLiteral("The path is too long for the file system (") + QString::number(pathLength) +
               QStringLiteral(" bytes; at most ") + QString::number(PATH_MAX - 1) + QStringLiteral(")");
    return {};
}

// The text for a rename or link onto target that failed with err.
QString placingFailure(int err, const QString &target)
{
    if (err == ENAMETOOLONG) {
        const QString why = lengthProblem(target, true);
        return why.isEmpty() ? QStringLiteral("The name is too long for the file system") : why;
    }
    if (kindAt(target) != 0)
        return QStringLiteral("A file exists already at the destination which can't be deleted");
    return QStringLiteral("Writing the destination failed: ") + QString::fromLocal8Bit(::strerror(err));
}

} // namespace

QString ZipEntry::LengthProblem(const QString &path, bool failed) { return lengthProblem(path, failed); }

int ZipEntry::MakeFolderBelow(const QString &base, const QString &path)
{
    const FolderFd above = openFolderBelow(base, QFileInfo(path).path());
    if (!above.ok())
        return errno;
    return ::mkdirat(above.get(), pathBytes(QFileInfo(path).fileName()).constData(), 0777) == 0 ? 0 : errno;
}

int64_t ZipEntry::Size() const { return le32(m_header, 24); }
int64_t ZipEntry::CompressedSize() const { return le32(m_header, 20); }
uint32_t ZipEntry::CRC() const { return le32(m_header, 16); }
int32_t ZipEntry::Method() const { return le16(m_header, 10); }
bool ZipEntry::IsEncrypted() const { return le16(m_header, 8) & 0x0001; }
bool ZipEntry::IsTextFile() const { return le16(m_header, 36) & 0x0001; }
int32_t ZipEntry::ExternalFileAttributes() const { return static_cast<int32_t>(le32(m_header, 38)); }
int32_t ZipEntry::OSMadeBy() const { return static_cast<uint8_t>(m_header.at(5)); }

QString ZipEntry::Name() const { return Path().isEmpty() ? QString() : Path().last(); }

void ZipEntry::GetPath(QStringList &components) const
{
    components.clear();
    for (const QString &c : Path()) {
        components.append(c);
        platform::Thread::YieldToNext();
    }
}

bool ZipEntry::SameRawPath(const QString &candidate) const
{
    const QByteArray encoded = m_d ? m_d->encodeForZip(candidate) : candidate.toUtf8();
    return encoded.compare(m_zipEncName, Qt::CaseInsensitive) == 0;
}

std::optional<QDateTime> ZipEntry::Time() const
{
    const uint16_t t = le16(m_header, 12);
    const uint16_t d = le16(m_header, 14);
    if (t == 0 && d == 0)
        return std::nullopt;
    // Month or day 0 and hours above 23 are normalised by counting on from the start of the year.
    const QDate year(((d & 0xFE00) >> 9) + 1980, 1, 1);
    const QDate date = year.addMonths(((d & 0x1E0) >> 5) - 1).addDays((d & 31) - 1);
    QDateTime when(date, QTime(0, 0), Qt::LocalTime);
    return when.addSecs(((t & 0xF800) >> 11) * 3600 + ((t & 0x7E0) >> 5) * 60 + (t & 31) * 2);
}

std::shared_ptr<ZipExtraField> ZipEntry::ExtraField()
{
    platform::BinaryStream *s = m_d ? m_d->zipStream.get() : nullptr;
    if (!s) {
        m_errmsg = QStringLiteral("Archive is closed");
        return nullptr;
    }
    const int64_t pos = s->Position();
    s->SetPosition(le32(m_header, 42));
    if (s->ReadUInt32() != ZipConfig::kLocalHeaderSignature) {
        s->SetPosition(pos);
        m_errmsg = QStringLiteral("Invalid Local File Header signature (archive appears to be severely corrupted)");
        return nullptr;
    }
    s->SetPosition(s->Position() + 22);
    const uint16_t n = s->ReadUInt16();
    const uint16_t m = s->ReadUInt16();
    s->SetPosition(s->Position() + n);
    auto field = std::make_shared<ZipExtraField>(s->Read(m));
    field->Lock();
    s->SetPosition(pos);
    return field;
}

std::shared_ptr<ZipExtraField> ZipEntry::ExtraFieldInCentralDir() const
{
    if (!m_extra->IsLocked())
        throw platform::RuntimeException();
    return m_extra;
}

void ZipEntry::SetComment(const QString &comment)
{
    m_sysEncComment = comment;
    m_zipEncComment = m_d ? m_d->encodeForZip(comment) : comment.toUtf8();
    if (m_d)
        m_d->dirty = true;
}

void ZipEntry::SetExtraFieldInCentralDir(std::shared_ptr<ZipExtraField> field)
{
    if (!field)
        field = std::make_shared<ZipExtraField>();
    field->Lock();
    m_extra = std::move(field);
    zipbytes::put16(m_header, 30, static_cast<uint16_t>(m_extra->AsData().size()));
    if (m_d)
        m_d->dirty = true;
}

// The three setters below mark the archive changed too, so that a Flush stores what they set.
void ZipEntry::SetExternalFileAttributes(int32_t value)
{
    zipbytes::put32(m_header, 38, static_cast<uint32_t>(value));
    if (m_d)
        m_d->dirty = true;
}

void ZipEntry::SetOSMadeBy(int32_t value)
{
    m_header[5] = static_cast<char>(value & 0xFF);
    if (m_d)
        m_d->dirty = true;
}

void ZipEntry::SetTextFileFlag(bool flag)
{
    const uint16_t attributes = le16(m_header, 36);
    zipbytes::put16(m_header, 36, flag ? (attributes | 1) : (attributes & 0xFFFE));
    if (m_d)
        m_d->dirty = true;
}

bool ZipEntry::CanExtract() const
{
    return (Method() == 0 || Method() == 8) && !IsEncrypted() && !IsFolder();
}

std::optional<QByteArray> ZipEntry::Extract(bool decodeMacBinary)
{
    if (Size() > s_memoryLimit) {
        m_errmsg = QStringLiteral("The entry is too large to extract into memory (") + QString::number(Size()) +
                   QStringLiteral(" bytes)");
        return std::nullopt;
    }
    try {
        StringWriter writer;
        std::optional<QByteArray> header;
        bool aborted = false;
        if (!z_unzip(&writer, nullptr, decodeMacBinary, IsFolder(), header, false, aborted))
            return std::nullopt;
        return writer.WrittenData();
    } catch (const std::exception &) {
        m_errmsg = kInternalError;
        return std::nullopt;
    }
}

bool ZipEntry::ExtractToMemory(QByteArray &out)
{
    std::optional<QByteArray> data = Extract(false);
    out = data.value_or(QByteArray());
    return data.has_value();
}

bool ZipEntry::Extract(bool decodeMacBinary, SeqDataOutputStream *dataOut, SeqDataOutputStream *rsrcOut,
                       std::optional<QByteArray> &macHeader)
{
    macHeader.reset();
    if (!dataOut && !rsrcOut && !decodeMacBinary) {
        m_errmsg = kInternalError;
        return false;
    }
    try {
        bool aborted = false;
        return z_unzip(dataOut, rsrcOut, decodeMacBinary, IsFolder(), macHeader, false, aborted);
    } catch (const std::exception &) {
        m_errmsg = kInternalError;
        return false;
    }
}

bool ZipEntry::Verify()
{
    try {
        std::optional<QByteArray> header;
        bool aborted = false;
        return z_unzip(nullptr, nullptr, false, false, header, false, aborted);
    } catch (const std::exception &) {
        m_errmsg = kInternalError;
        return false;
    }
}

bool ZipEntry::GetMacBinaryHeader(std::optional<QByteArray> &macHeader)
{
    macHeader.reset();
    try {
        std::optional<QByteArray> header;
        bool aborted = false;
        if (!z_unzip(nullptr, nullptr, true, true, header, false, aborted))
            return false;
        m_errmsg.clear();
        macHeader = header;
        return header.has_value();
    } catch (const std::exception &) {
        m_errmsg = kInternalError;
        return false;
    }
}

platform::FolderItem ZipEntry::MakeDestination(const platform::FolderItem &baseFolder, bool followAliases)
{
    return MakeDestination(baseFolder, Path(), followAliases);
}

platform::FolderItem ZipEntry::MakeDestination(const platform::FolderItem &baseFolder, const QStringList &components,
                                               bool followAliases)
{
    destination().madeFolders.clear();
    destination().error.clear();
    if (baseFolder.isNull())
        return {};
    destination().base = baseFolder.NativePath();
    platform::FolderItem current = baseFolder;
    int level = 0;
    for (qsizetype i = 0; i < components.size(); ++i) {
        const QString &component = components.at(i);
        if (component == QLatin1String("..") && level == 0)
            continue;
        current = MakeDestinationChild(current, component, followAliases);
        if (current.isNull()) {
            discardMadeFolders();
            return {};
        }
        if (component == QLatin1String(".."))
            --level;
        else if (!component.isEmpty())
            ++level;
        // A folder on the way that is a link, or not a folder, ends the walk: nothing is made through it.
        if (i + 1 < components.size() && !component.isEmpty()) {
            const int kind = folderKindAt(m_d, current.NativePath());
            if (kind == 2 || kind == 3) {
                discardMadeFolders();
                return {};
            }
        }
        platform::Thread::YieldToNext();
    }
    return current;
}

platform::FolderItem ZipEntry::MakeDestinationChild(const platform::FolderItem &parent, const QString &component,
                                                    bool /*followAliases: Linux has no Finder aliases*/)
{
    try {
        if (parent.isNull())
            return {};
        const QString name = m_d ? m_d->decodeFromZip(m_d->encodeForZip(component)) : component;
        if (name == QLatin1String(".."))
            return parent.Parent();
        if (name.isEmpty())
            return parent;
        // After decoding, a component holding NUL or "/" would name another path: refused.
        if (name.contains(QChar(0)) || name.contains(QLatin1Char('/')) || name == QLatin1String("."))
            return {};
        const QString parentPath = parent.NativePath();
        const int kind = folderKindAt(m_d, parentPath);
        if (kind == 2 || kind == 3)
            return {};
        if (kind == 0) {
            // Below the base, the folder is made in its parent opened level by level without following a link.
            const QString base = destination().base;
            int made = -1;
            if (!base.isEmpty() && parentPath.startsWith(base + QLatin1Char('/'))) {
                const FolderFd above = openFolderBelow(base, QFileInfo(parentPath).path());
                made = above.ok() ? ::mkdirat(above.get(), pathBytes(QFileInfo(parentPath).fileName()).constData(), 0777) : -1;
            } else {
                made = ::mkdir(pathBytes(parentPath).constData(), 0777);
            }
            if (made != 0) {
                if (errno == ENAMETOOLONG)
                    destination().error = lengthProblem(parentPath, true);
                return {};
            }
            destination().madeFolders.append(parentPath);
            if (m_d)
                m_d->knownFolders.insert(parentPath);
        }
        const platform::FolderItem child = parent.Child(name);
        // Caught here rather than by the first call that fails, so the text names the cause.
        const QString why = lengthProblem(child.NativePath());
        if (!why.isEmpty()) {
            destination().error = why;
            return {};
        }
        return child;
    } catch (const std::exception &) {
        return {};
    }
}

ZipEntry::Destination &ZipEntry::destination()
{
    if (!m_destination)
        m_destination = std::make_unique<Destination>();
    return *m_destination;
}

void ZipEntry::discardMadeFolders()
{
    for (qsizetype i = destination().madeFolders.size() - 1; i >= 0; --i) {
        const QString &path = destination().madeFolders.at(i);
        // Only an empty folder goes; the cache must forget it, or a link made at its name later would pass.
        if (::rmdir(pathBytes(path).constData()) == 0 && m_d)
            m_d->knownFolders.remove(path);
    }
    destination().madeFolders.clear();
}

QString ZipEntry::containmentRoot(const QString &destPath) const
{
    const QString base = m_destination ? m_destination->base : QString();
    if (!base.isEmpty() && (destPath == base || destPath.startsWith(base + QLatin1Char('/'))))
        return base;
    return QFileInfo(destPath).path();
}

bool ZipEntry::Extract(const platform::FolderItem &dest) { return Extract(dest, true, true, false, false); }

bool ZipEntry::Extract(const platform::FolderItem &dest, bool decodeMacBinary, bool markExecutable,
                       bool keepDamaged, bool ignoreMacDataErrors)
{
    bool ok = false;
    try {
        ok = extractInto(dest, decodeMacBinary, markExecutable, keepDamaged, ignoreMacDataErrors);
    } catch (const std::exception &) {
        m_errmsg = kInternalError;
    }
    if (ok)
        destination().madeFolders.clear();
    else
        discardMadeFolders();
    return ok;
}

bool ZipEntry::extractInto(const platform::FolderItem &dest, bool decodeMacBinary, bool markExecutable,
                           bool keepDamaged, bool ignoreMacDataErrors)
{
    if (dest.isNull() && !keepDamaged) {
        m_errmsg = destination().error.isEmpty() ? QStringLiteral("No destination given") : destination().error;
        return false;
    }
    const uint16_t mode = static_cast<uint16_t>((static_cast<uint32_t>(ExternalFileAttributes()) >> 16) & 0xFFFF);
    const bool isLink = (mode & 0xF000) == 0xA000 && !IsFolder();
    std::optional<QByteArray> macHeader;
    bool aborted = false;
    if (dest.isNull())
        return z_unzip(nullptr, nullptr, decodeMacBinary, IsFolder(), macHeader, ignoreMacDataErrors, aborted);

    const QString target = dest.NativePath();
    const QString root = containmentRoot(target);
    if (!noLinkOnTheWay(m_d, root, target)) {
        m_errmsg = QStringLiteral("A folder on the way to the destination is a symbolic link. Won't write through it.");
        return false;
    }
    if (const QString why = lengthProblem(target); !why.isEmpty()) {
        m_errmsg = why;
        return false;
    }
    // Everything below is done in the target's folder, opened level by level from the root without following
    // a link: a link swapped in for a folder after the checks above still cannot lead the entry out.
    // (The destination itself, a folder node's, lies in the caller's folder, taken as it resolves.)
    const QString folderPath = QFileInfo(target).path();
    const FolderFd folder = target == root ? FolderFd(::open(pathBytes(folderPath).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC))
                                           : openFolderBelow(root, folderPath);
    if (!folder.ok()) {
        m_errmsg = errno == ELOOP || errno == ENOTDIR || errno == EXDEV
            ? QStringLiteral("A folder on the way to the destination is a symbolic link. Won't write through it.")
            : QStringLiteral("Writing the destination failed: ") + QString::fromLocal8Bit(::strerror(errno));
        return false;
    }
    const QByteArray leaf = pathBytes(QFileInfo(target).fileName());
    const int kind = kindIn(folder.get(), leaf);
    std::optional<QDateTime> when = extendedModTime(m_extra->AsData());
    if (!when)
        when = Time();
    const int host = OSMadeBy();
    const bool hostHasModes = host == 0 || host == 3 || host == 7 || host == 11;
    // Modes are masked with 0777: no set-user-ID, set-group-ID or sticky bit comes from an archive. A file
    // without modes from the archive gets those a new file gets (0666 less the umask).
    mode_t finalMode = IsFolder() ? 0 : (0666 & ~currentUmask());
    if ((mode & 0xFFF) != 0 && hostHasModes)
        finalMode = mode & 0777;
    else if (markExecutable && !IsFolder() && !IsTextFile())
        finalMode = (finalMode | 0111) & 0777;
    QString written;          // the item that holds the entry: a temporary file, the link or the folder
    QByteArray writtenLeaf;   // the temporary file's name in the folder
    int unnamed = -1;         // a descriptor of the unnamed file that holds the entry, when there is one
    std::unique_ptr<StringWriter> linkData;
    std::unique_ptr<FileWriter> fileData;
    std::unique_ptr<RsrcForkWriter> fork;
    if (IsFolder()) {
        if (kind == 0 && ::mkdirat(folder.get(), leaf.constData(), 0777) != 0 && kindIn(folder.get(), leaf) == 0) {
            m_errmsg = QStringLiteral("Folder creation failed");
            return false;
        }
        if (kindIn(folder.get(), leaf) != 1) {
            m_errmsg = QStringLiteral(
                "Archive entry is a folder but a file exists at the destination already. Won't replace that.");
            return false;
        }
        written = target;
    } else {
        if (kind == 1) {
            m_errmsg = QStringLiteral(
                "Archive entry is a file but a folder exists at the destination already. Won't replace that.");
            return false;
        }
        if (isLink) {
            linkData = std::make_unique<StringWriter>();
        } else {
            QString why;
            if (!ZipConfig::EnoughFreeSpace(QFileInfo(target).path(), Size(), why)) {
                m_errmsg = why;
                return false;
            }
            // The data goes to a new file beside the target; it takes the target's name only once it is whole.
            // With no file at the name yet, an unnamed file (O_TMPFILE) is linked in at the end, so even a
            // crash leaves nothing behind; otherwise a named temporary file is renamed over the old one.
            int fd = -1;
            static const bool procFds = ::access("/proc/self/fd", X_OK) == 0; // linkat names the file there
            if (kind == 0 && procFds) {
                fd = ::openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
                unnamed = fd >= 0 ? ::dup(fd) : -1;
                if (fd >= 0 && unnamed < 0) {
                    ::close(fd);
                    fd = -1;
                }
            }
            if (fd < 0) {
                fd = createTemporary(folder.get(), target, writtenLeaf);
                if (fd >= 0)
                    written = QFileInfo(target).path() + QLatin1Char('/') + QFile::decodeName(writtenLeaf);
            }
            if (fd < 0) {
                m_errmsg = QStringLiteral("Creating destination file failed");
                return false;
            }
            fileData = std::make_unique<FileWriter>(fd, platform::FolderItem(written));
            // Mode and date go on through the descriptor as it closes, whatever the outcome.
            fileData->SetOnClose(finalMode, when ? std::optional<int64_t>(when->toSecsSinceEpoch()) : std::nullopt);
            if (decodeMacBinary)
                fork = std::make_unique<RsrcForkWriter>(dest);
        }
    }

    SeqDataOutputStream *dataOut = fileData ? static_cast<SeqDataOutputStream *>(fileData.get()) : linkData.get();
    const bool ok =
        z_unzip(dataOut, fork.get(), decodeMacBinary, IsFolder(), macHeader, ignoreMacDataErrors, aborted);
    fileData.reset();
    if (!ok && (aborted || !keepDamaged)) {
        if (unnamed >= 0)
            ::close(unnamed); // the unnamed file goes with its last descriptor
        else if (!IsFolder() && !isLink && !writtenLeaf.isEmpty())
            ::unlinkat(folder.get(), writtenLeaf.constData(), 0);
        if (fork && fork->Touched())
            MacSidecar::Write(target, MacSidecar::Contents());
        return false;
    }

    if (isLink) {
        const QByteArray linkTarget = linkData->WrittenData();
        if (!linkTargetInside(root, target, linkTarget)) {
            m_errmsg = QStringLiteral("The link's target lies outside the destination. Won't make it.");
            return false;
        }
        if (kind != 0) {
            ::unlinkat(folder.get(), leaf.constData(), 0);
            if (kindIn(folder.get(), leaf) != 0) {
                m_errmsg = QStringLiteral("A file exists already at the destination which can't be deleted");
                return false;
            }
        }
        if (::symlinkat(linkTarget.constData(), folder.get(), leaf.constData()) != 0) {
            m_errmsg = QStringLiteral("Creating destination file failed");
            return false;
        }
        if (when)
            setTimesIn(folder.get(), leaf, *when);
        return ok;
    }

    if (IsFolder() && finalMode != 0) {
        // Through a descriptor of the folder itself, so a link put at its name is not followed.
        const int self = ::openat(folder.get(), leaf.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (self >= 0) {
            ::fchmod(self, finalMode);
            ::close(self);
        }
    }

    QString finalPath = target;
    if (!IsFolder()) {
        if (unnamed >= 0) {
            const QByteArray procPath = "/proc/self/fd/" + QByteArray::number(unnamed);
            const int linked = ::linkat(AT_FDCWD, procPath.constData(), folder.get(), leaf.constData(), AT_SYMLINK_FOLLOW);
            const int err = errno;
            ::close(unnamed);
            if (linked != 0) {
                m_errmsg = placingFailure(err, target);
                return false;
            }
        } else if (::renameat(folder.get(), writtenLeaf.constData(), folder.get(), leaf.constData()) != 0) {
            const int err = errno;
            ::unlinkat(folder.get(), writtenLeaf.constData(), 0);
            m_errmsg = placingFailure(err, target);
            return false;
        }
        // A file that replaces another has no Finder information and no fork but what this entry brings.
        MacSidecar::Contents sidecar;
        if (kind != 0 && MacSidecar::Read(target, sidecar) == MacSidecar::State::AppleDouble) {
            if (!fork || !fork->Touched())
                sidecar.fork.clear();
            sidecar.finderInfo = QByteArray(32, '\0');
            MacSidecar::Write(target, sidecar);
        }
    }
    if (when && IsFolder())
        setTimesIn(folder.get(), leaf, *when);
    if (macHeader) {
        ApplyMacBinaryInformation(platform::FolderItem(finalPath), macHeader);
    } else {
        QByteArray type;
        QByteArray creator;
        QByteArray macName;
        if (m_extra->GetTypeCreatorName(type, creator, macName) && !IsFolder()) {
            MacSidecar::Contents sidecar;
            if (MacSidecar::Read(finalPath, sidecar) != MacSidecar::State::Foreign) {
                sidecar.finderInfo.replace(0, 4, type.leftJustified(4, '\0', true));
                sidecar.finderInfo.replace(4, 4, creator.leftJustified(4, '\0', true));
                MacSidecar::Write(finalPath, sidecar);
            }
            if (!macName.isEmpty())
                z_adjustMacFilename(macName, 0, finalPath);
        }
    }
    return ok;
}

void ZipEntry::ApplyMacBinaryInformation(const platform::FolderItem &item, const std::optional<QByteArray> &macHeader)
{
    if (item.isNull() || !macHeader || kindAt(item.NativePath()) == 0 || kindAt(item.NativePath()) == 2)
        return;
    const QByteArray &h = *macHeader;
    QString path = item.NativePath();
    const bool folder = kindAt(path) == 1;
    if (be32(h, 95) != 0)
        setTimes(path, fromMacSeconds(be32(h, 95))); // creation dates are not kept on Linux
    const int nameLength = std::min<int>(static_cast<uint8_t>(h.at(1)), 63);
    path = z_adjustMacFilename(h.mid(2, nameLength), static_cast<uint8_t>(h.at(106)), path);
    MacSidecar::Contents sidecar;
    if (!folder && MacSidecar::Read(path, sidecar) != MacSidecar::State::Foreign) {
        if (h.mid(65, 8) != QByteArray(8, '\0'))
            sidecar.finderInfo.replace(0, 8, h.mid(65, 8));
        // Finder flags, location and folder, then the extended script and flags.
        const auto flags = static_cast<uint16_t>((static_cast<uint8_t>(h.at(73)) & 0xEE) * 256 +
                                                 static_cast<uint8_t>(h.at(101)));
        sidecar.finderInfo[8] = static_cast<char>(flags >> 8);
        sidecar.finderInfo[9] = static_cast<char>(flags & 0xFF);
        sidecar.finderInfo.replace(10, 6, h.mid(75, 6));
        sidecar.finderInfo[16 + 8] = h.at(106);
        sidecar.finderInfo[16 + 9] = h.at(107);
        MacSidecar::Write(path, sidecar);
    }
    // Locking clears the write bits.
    if (h.at(81) != 0 && !folder && m_lockFiles) {
        VimtFolderItem locked{platform::FolderItem(path)};
        locked.SetUnixPermissions(locked.UnixPermissions() & ~0222 & 0777);
    }
}

#include "DownloadFolder.h"

#include <platform/FolderListing.h>

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace DownloadFolder {

namespace {

constexpr int kMaxNameBytes = 255;
// Past this many numbered folders something else is wrong; no download loops for ever.
constexpr int kMaxCandidates = 10000;

// The folders this process has handed out: an empty one is not given to a second download.
QMutex s_takenLock;
QSet<QString> s_taken;

// Whether the entry `name` of the open folder is a folder of its own (not a link) holding nothing.
bool isEmptyFolder(int parent, const QByteArray &name)
{
    const int fd = ::openat(parent, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool empty = platform::listFolder(fd).isEmpty();
    ::close(fd);
    return empty;
}

} // namespace

QString Candidate(const QString &name, int index)
{
    if (index <= 0)
        return name;
    const QByteArray suffix = ' ' + QByteArray::number(index + 1);
    QByteArray bytes = name.toUtf8();
    if (bytes.size() + suffix.size() > kMaxNameBytes) {
        qsizetype end = kMaxNameBytes - suffix.size();
        while (end > 0 && (static_cast<unsigned char>(bytes.at(end)) & 0xC0) == 0x80)
            --end; // a character is never cut in two
        bytes.truncate(end);
    }
    return QString::fromUtf8(bytes + suffix);
}

platform::FolderItem Take(const platform::FolderItem &parent, const QString &name)
{
    if (parent.isNull() || name.isEmpty() || name.contains(u'/') || name == QLatin1String(".")
        || name == QLatin1String(".."))
        return {};
    const int folder = ::open(QFile::encodeName(parent.NativePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return {};
    platform::FolderItem taken;
    const QMutexLocker lock(&s_takenLock);
    for (int i = 0; i < kMaxCandidates; ++i) {
        const QString candidate = Candidate(name, i);
        const QByteArray bytes = QFile::encodeName(candidate);
        const platform::FolderItem item = parent.Child(candidate);
        // The mkdir is what takes a name: of two downloads making the same one, one gets EEXIST and goes on.
        const int error = ::mkdirat(folder, bytes.constData(), 0777) == 0 ? 0 : errno;
        if (error == 0
            || (error == EEXIST && !s_taken.contains(item.NativePath()) && isEmptyFolder(folder, bytes))) {
            taken = item;
            s_taken.insert(item.NativePath());
            break;
        }
        if (error != EEXIST)
            break;
    }
    ::close(folder);
    return taken;
}

void Release(const platform::FolderItem &folder)
{
    if (folder.isNull())
        return;
    const QMutexLocker lock(&s_takenLock);
    if (s_taken.remove(folder.NativePath()))
        ::rmdir(QFile::encodeName(folder.NativePath()).constData()); // only while empty: nothing of it is lost
}

} // namespace DownloadFolder

/*
 * Names and clears away working copies, measures free space and converts zip header records to and
 * from bytes. The writer's pid is part of a copy's name, which lets a later run tell an abandoned
 * copy from one in use. The header records hold plain integers; the layout in the file matters
 * only in the StringValue methods, which call EndianSwap for the big-endian form.
 */
#include "ZipConfig.h"

#include <platform/FolderListing.h>

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <QList>

#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace ZipConfig {

namespace {

template<typename T>
T swapped(T v)
{
    return qbswap(v);
}

// A field that is cut off reads as 0 as a whole, not in part: at offset 26 it needs an image of at
// least 30 bytes.
uint32_t le32(const QByteArray &b, int at)
{
    return at + 4 <= b.size() ? qFromLittleEndian<uint32_t>(b.constData() + at) : 0;
}
uint16_t le16(const QByteArray &b, int at)
{
    return at + 2 <= b.size() ? qFromLittleEndian<uint16_t>(b.constData() + at) : 0;
}
void put32(QByteArray &b, int at, uint32_t v) { qToLittleEndian(v, b.data() + at); }
void put16(QByteArray &b, int at, uint16_t v) { qToLittleEndian(v, b.data() + at); }

} // namespace

QByteArray WorkCopyPrefix(const QString &name, qint64 pid)
{
    return "." + QFile::encodeName(name) + ".orvanta-zip-" + QByteArray::number(pid) + ".";
}

int RemoveLeftoverWorkCopies(const QString &folder, const QString &name)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int removed = RemoveLeftoverWorkCopies(fd, name);
    ::close(fd);
    return removed;
}

int RemoveLeftoverWorkCopies(int folderFd, const QString &name)
{
    // The pid is left out so that copies of any process match; the text must stay in step with
    // WorkCopyPrefix.
    const QByteArray stem = "." + QFile::encodeName(name) + ".orvanta-zip-";
    int removed = 0;
    for (const platform::FolderEntry &entry : platform::listFolder(folderFd)) {
        const QByteArray &leaf = entry.name;
        if (entry.type != platform::FolderEntry::Type::File || !leaf.startsWith(stem))
            continue;
        // "<pid>." and the six characters mkstemp put there.
        const QByteArray rest = leaf.mid(stem.size());
        // For "4711.Ab3xYz" the point is at 4, which gives pid 4711 and 11 - 4 - 1 = 6 characters
        // after it.
        const qsizetype point = rest.indexOf('.');
        bool numeric = false;
        const qint64 pid = point > 0 ? rest.left(point).toLongLong(&numeric) : 0;
        if (!numeric || pid <= 0 || rest.size() - point - 1 != 6 || pid == ::getpid())
            continue;
        // Signal 0 sends nothing and only tests the pid. ESRCH alone proves that the process is
        // gone; EPERM, for one, means that it exists under another user.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue; // its writer still runs (or may: not ours to judge)
        removed += ::unlinkat(folderFd, leaf.constData(), 0) == 0 ? 1 : 0;
    }
    return removed;
}

int64_t FreeSpaceAt(const QString &path)
{
    if (FreeSpaceQuery)
        return FreeSpaceQuery(path);
    // The folder an extraction writes into may not exist yet: its nearest existing ancestor is asked.
    QString at = path;
    for (int i = 0; i < 4096 && !at.isEmpty(); ++i) {
        struct statvfs st;
        // f_bavail counts the blocks open to unprivileged users in units of f_frsize: 1000 blocks
        // of 4096 give 4096000 bytes.
        if (::statvfs(QFile::encodeName(at).constData(), &st) == 0)
            return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
        const QString up = QFileInfo(at).path();
        // The root is its own parent, so the climb ends there.
        if (up == at)
            break;
        at = up;
    }
    return -1;
}

bool EnoughFreeSpace(const QString &path, int64_t bytes, QString &error)
{
    const int64_t free = FreeSpaceAt(path);
    if (free < 0 || bytes <= free)
        return true;
    error = QStringLiteral("Not enough free space at the destination (") + QString::number(bytes) +
            QStringLiteral(" bytes needed, ") + QString::number(free) + QStringLiteral(" bytes free)");
    return false;
}

// Each field is reversed in place, so a second call restores the record; a field added to the
// struct must be added here too.
ShortFileHeader &ShortFileHeader::EndianSwap()
{
    signature = swapped(signature);
    versionNeeded = swapped(versionNeeded);
    flags = swapped(flags);
    method = swapped(method);
    time = swapped(time);
    date = swapped(date);
    crc = swapped(crc);
    compressedSize = swapped(compressedSize);
    uncompressedSize = swapped(uncompressedSize);
    nameLength = swapped(nameLength);
    extraLength = swapped(extraLength);
    return *this;
}

// The fields are read as little-endian first, and swapping then gives the big-endian reading:
// bytes 00 1E read as 0x1E00 and become 0x001E.
void ShortFileHeader::StringValue(bool littleEndian, const QByteArray &image)
{
    signature = le32(image, 0);
    versionNeeded = le16(image, 4);
    flags = le16(image, 6);
    method = le16(image, 8);
    time = le16(image, 10);
    date = le16(image, 12);
    crc = le32(image, 14);
    compressedSize = le32(image, 18);
    uncompressedSize = le32(image, 22);
    nameLength = le16(image, 26);
    extraLength = le16(image, 28);
    if (!littleEndian)
        EndianSwap();
}

// versionMadeBy and hostMadeBy are single bytes with no order to swap.
LongFileHeader &LongFileHeader::EndianSwap()
{
    signature = swapped(signature);
    versionNeeded = swapped(versionNeeded);
    flags = swapped(flags);
    method = swapped(method);
    time = swapped(time);
    date = swapped(date);
    crc = swapped(crc);
    compressedSize = swapped(compressedSize);
    uncompressedSize = swapped(uncompressedSize);
    nameLength = swapped(nameLength);
    extraLength = swapped(extraLength);
    commentLength = swapped(commentLength);
    diskNumberStart = swapped(diskNumberStart);
    internalAttributes = swapped(internalAttributes);
    externalAttributes = swapped(externalAttributes);
    localHeaderOffset = swapped(localHeaderOffset);
    return *this;
}

QByteArray LongFileHeader::StringValue(bool littleEndian) const
{
    // EndianSwap works in place, so a copy is swapped and the record itself stays as it was.
    LongFileHeader h = *this;
    if (!littleEndian)
        h.EndianSwap();
    // The buffer has its full size from the start because put16 and put32 write without a bounds
    // check; the last field ends at 42 + 4 = 46.
    QByteArray b(kSize, '\0');
    put32(b, 0, h.signature);
    b[4] = static_cast<char>(h.versionMadeBy);
    b[5] = static_cast<char>(h.hostMadeBy);
    put16(b, 6, h.versionNeeded);
    put16(b, 8, h.flags);
    put16(b, 10, h.method);
    put16(b, 12, h.time);
    put16(b, 14, h.date);
    put32(b, 16, h.crc);
    put32(b, 20, h.compressedSize);
    put32(b, 24, h.uncompressedSize);
    put16(b, 28, h.nameLength);
    put16(b, 30, h.extraLength);
    put16(b, 32, h.commentLength);
    put16(b, 34, h.diskNumberStart);
    put16(b, 36, h.internalAttributes);
    put32(b, 38, h.externalAttributes);
    put32(b, 42, h.localHeaderOffset);
    return b;
}

} // namespace ZipConfig

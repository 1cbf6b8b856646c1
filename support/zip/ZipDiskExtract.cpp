/*
 * Creates a folder, symbolic link or file from one archive entry. ExtractEntry first looks at what
 * stands at the path, then makes the item, and last applies the mode and time that the other two
 * functions decode from the entry's header. The time has to follow the writing, which would change
 * it again.
 */
#include "ZipDiskExtract.h"

#include "ZipEntry.h"
#include "zipbytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using zipbytes::le16;
using zipbytes::le32;

namespace zipdisk {

QDateTime EntryTime(const ZipEntry &entry)
{
    const uint16_t time = le16(entry.z_Header(), 12);
    const uint16_t date = le16(entry.z_Header(), 14);
    if (time == 0 && date == 0)
        return {};
    // The date packs years since 1980, month and day into 7, 4 and 5 bits: 0x5AAF gives 45, 5 and
    // 15, so 15 May 2025. A month or day of 0 becomes 1.
    const QDate day(1980 + (date >> 9), std::max(1, (date >> 5) & 15), std::max(1, date & 31));
    // Seconds are stored halved, so a stored 29 means 58, and 30 or 31 is held at 59.
    const QTime clock(std::min(23, time >> 11), std::min(59, (time >> 5) & 63), std::min(59, (time & 31) * 2));
    return QDateTime(day, clock);
}

uint32_t EntryUnixMode(const ZipEntry &entry)
{
    const QByteArray &h = entry.z_Header();
    // Attributes of 0x81A40000 give 0x81A4, octal 100644: a regular file with mode 0644.
    return static_cast<uint8_t>(h.at(5)) == 3 ? le32(h, 38) >> 16 : 0;
}

bool ExtractEntry(ZipEntry &entry, const QString &dest, QString &error)
{
    if (dest.isEmpty()) {
        error = QStringLiteral("No destination given");
        return false;
    }
    const QByteArray native = QFile::encodeName(dest);
    // lstat does not follow a link at dest, so even a link to a folder counts as a file here.
    struct stat st {};
    const bool exists = ::lstat(native.constData(), &st) == 0;
    const uint32_t mode = EntryUnixMode(entry);
    const QDateTime when = EntryTime(entry);
    if (entry.IsFolder()) {
        if (exists && !S_ISDIR(st.st_mode)) {
            error = QStringLiteral(
                "Archive entry is a folder but a file exists at the destination already. Won't replace that.");
            return false;
        }
        if (!exists && !QDir().mkpath(dest)) {
            error = QStringLiteral("Folder creation failed");
            return false;
        }
    } else {
        if (exists && S_ISDIR(st.st_mode)) {
            error = QStringLiteral(
                "Archive entry is a file but a folder exists at the destination already. Won't replace that.");
            return false;
        }
        QByteArray data;
        // The data is complete in memory before the old file is deleted, so a failed extraction
        // leaves that file in place.
        if (!entry.ExtractToMemory(data)) {
            error = entry.ErrorMessage();
            return false;
        }
        if (exists && ::unlink(native.constData()) != 0) {
            error = QStringLiteral("A file exists already at the destination which can't be deleted");
            return false;
        }
        // A link's data is its target path. It returns early because chmod would follow the link
        // and change the target's mode.
        if (S_ISLNK(mode)) {
            if (::symlink(data.constData(), native.constData()) != 0) {
                error = QStringLiteral("Creating destination file failed");
                return false;
            }
            return true;
        }
        QFile out(dest);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            error = QStringLiteral("Creating destination file failed");
            return false;
        }
        // QFile buffers its writes, so a full disk may show only in flush.
        if (out.write(data) != data.size() || !out.flush()) {
            out.close();
            error = QStringLiteral("File write error (disk full?)");
            return false;
        }
        out.close();
    }
    if (mode & 07777)
        ::chmod(native.constData(), mode & 07777);
    // An impossible date such as 31 February is invalid as well, and the item then keeps its
    // current time.
    if (when.isValid()) {
        const int64_t secs = when.toSecsSinceEpoch();
        const timespec times[2] = {{secs, 0}, {secs, 0}};
        ::utimensat(AT_FDCWD, native.constData(), times, AT_SYMLINK_NOFOLLOW);
    }
    return true;
}

} // namespace zipdisk

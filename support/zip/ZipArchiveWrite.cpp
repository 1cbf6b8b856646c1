// The public writing side of the archive: creating and changing archives safely, adding, removing, marking,
// compacting, and the sequential output.
#include "ZipArchive.h"

#include "ZipEntry.h"
#include "ZipExtraField.h"
#include "ZipFolderItem.h"
#include "ZipProgressNotifier.h"
#include "ZipSeqOutputStream.h"
#include "ZipStoreItem.h"
#include "zipbytes.h"

#include <platform/BinaryStream.h>
#include <platform/RuntimeException.h>
#include <platform/SafeFile.h>
#include <platform/Thread.h>

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

using namespace ZipConfig;
using zipbytes::le16;
using zipbytes::le32;
using zipbytes::put16;
using zipbytes::put32;

namespace {

const QString kOpenFailure = QStringLiteral("Unexpected error (exception)");

// Reads errno at the moment of the call, so it must run before another system call can overwrite
// the value.
QString errnoText() { return QString::fromLocal8Bit(std::strerror(errno)); }

// A new file beside target, ".name.orvanta-zip-<pid>.XXXXXX": hidden, so it never passes for the archive,
// and marked with the process that writes it, so that a later run can tell a killed run's copy from a copy
// being written and from anybody else's file. Its path, or empty. Leftovers of this archive go first.
QString makeSiblingTemp(const QString &target, int &fd)
{
    const QFileInfo info(target);
    ZipConfig::RemoveLeftoverWorkCopies(info.absolutePath(), info.fileName());
    QByteArray pattern = QFile::encodeName(info.absolutePath() + QLatin1Char('/'))
                         + ZipConfig::WorkCopyPrefix(info.fileName(), ::getpid()) + "XXXXXX";
    // mkostemp replaces the X characters inside pattern itself, which is why the path returned is
    // read back from pattern. The caller owns fd and has to close it.
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    return fd < 0 ? QString() : QFile::decodeName(pattern);
}

bool copyWhole(int from, int to)
{
    // Copies as many bytes as the source held at the start. Both offsets are kept here and passed
    // explicitly, so the descriptors' own file positions play no part.
    struct stat st {};
    if (::fstat(from, &st) != 0)
        return false;
    off_t in = 0;
    off_t out = 0;
    int64_t left = st.st_size;
    while (left > 0) {
        const ssize_t n = ::copy_file_range(from, &in, to, &out, static_cast<size_t>(left), 0);
        if (n < 0 && errno == EINTR)
            continue;
        // The fallback goes on from the in, out and left values reached so far, so a partly
        // finished copy is continued and not started again.
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL)) {
            // A file system without the call: plain reads and writes.
            char buffer[64 * 1024];
            while (left > 0) {
                const ssize_t r = ::pread(from, buffer, sizeof buffer, in);
                if (r <= 0)
                    return false;
                // pwrite may take fewer bytes than offered: with 65536 read and 40000 written, the
                // next round writes the remaining 25536 from buffer + 40000.
                for (ssize_t done = 0; done < r;) {
                    const ssize_t w = ::pwrite(to, buffer + done, static_cast<size_t>(r - done), out);
                    if (w <= 0)
                        return false;
                    done += w;
                    out += w;
                }
                in += r;
                left -= r;
            }
            return true;
        }
        // A result of 0 while bytes are still due means the source ended early; it counts as
        // failure, so a shortened copy is not taken for a whole one.
        if (n <= 0)
            return false;
        left -= n;
    }
    return true;
}

bool syncPath(const QString &path, bool directory)
{
    // A directory cannot be opened for writing, hence the separate flags. fsync works on the file
    // and not on one descriptor, so it also covers data written through another stream.
    const int fd = ::open(QFile::encodeName(path).constData(), (directory ? O_RDONLY | O_DIRECTORY : O_RDWR) | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

mode_t currentUmask()
{
    // umask tells the old mask only while setting a new one, so it is set to 0 and put back at
    // once. Create needs the value because mkostemp makes its file with mode 0600; a mask of 022
    // turns 0666 into 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

} // namespace

// ---- Opening for writing ----

bool ZipArchive::Create(const QString &path)
{
    // Builds the new archive in a work file beside path. A file already at path stays as it is
    // until commitWorkingCopy renames the work file over it: archivePath holds the target,
    // workPath the file being written.
    errmsg.clear();
    // An object that already holds an archive refuses, so revertToLastCommit calls Close before it
    // comes here.
    if (entriesRead) {
        errmsg = kOpenFailure;
        return false;
    }
    if (path.isEmpty()) {
        errmsg = QStringLiteral("No file specified");
        return false;
    }
    int fd = -1;
    const QString temp = makeSiblingTemp(path, fd);
    if (temp.isEmpty()) {
        errmsg = QStringLiteral("Creating the archive file failed: ") + errnoText();
        return false;
    }
    ::fchmod(fd, 0666 & ~currentUmask());
    ::close(fd);
    d.zipStream = platform::BinaryStream::Open(temp, true);
    if (!d.zipStream) {
        QFile::remove(temp);
        errmsg = QStringLiteral("Creating the archive file failed");
        return false;
    }
    d.zipStream->SetLittleEndian(true);
    d.entries_1.assign(1, nullptr);
    archivePath = QFileInfo(path).absoluteFilePath();
    d.theFile = platform::FolderItem(archivePath);
    workPath = temp;
    // The stream already writes to a work file, so z_prepareWrite has nothing to copy.
    needCopy = false;
    committed = false;
    comment_.clear();
    startOfDirInArchive = 0;
    centralDirCorrupted = false;
    entriesRead = true;
    justCreated = true;
    writeMode = true;
    writeSequentially = false;
    d.dirty = true; // even an archive without entries gets its end record
    return true;
}

bool ZipArchive::OpenWritable(const QString &path, bool scanLocalHeaders)
{
    if (path.isEmpty()) {
        errmsg = QStringLiteral("No file specified");
        return false;
    }
    return Open(platform::FolderItem(path), true, nullptr, scanLocalHeaders, false);
}

bool ZipArchive::OpenForSequentialWriting(std::shared_ptr<ZipSeqOutputStream> output,
                                          const platform::TextEncoding *nameEncoding)
{
    // Sequential output has no work file: z_prepareWrite returns at once and Flush skips the
    // commit, so bytes go straight to the output. An object already holding an archive throws
    // here, where Create returns false.
    errmsg.clear();
    if (entriesRead)
        throw platform::RuntimeException();
    if (!output) {
        errmsg = QStringLiteral("No output stream specified");
        return false;
    }
    try {
        archivePath.clear();
        d.theFile = platform::FolderItem();
        d.setArchiveEncoding(nameEncoding);
        seqOut = std::move(output);
        d.entries_1.assign(1, nullptr);
        // Offsets start at the length the output reports, not at 0, so an output that already has
        // content is allowed for.
        startOfDirInArchive = seqOut->SeqStreamLength();
        entriesRead = true;
        justCreated = true;
        writeMode = true;
        writeSequentially = true;
        seqFailed = false;
        d.dirty = true;
        return true;
    } catch (const std::exception &) {
        errmsg = kOpenFailure;
        return false;
    }
}

void ZipArchive::AdoptProgressMonitor(std::shared_ptr<ZipProgressNotifier> monitor)
{
    // d.monitor is a plain pointer and monitorOwner keeps its object alive. The pointer is taken
    // before the move, which would leave monitor empty, and d.monitor is switched before the
    // former owner is released.
    d.monitor = monitor.get();
    monitorOwner = std::move(monitor);
}

QString ZipArchive::GetZippedFileDestion() const
{
    return archivePath.isEmpty() ? QString() : QFileInfo(archivePath).absolutePath();
}

bool ZipArchive::z_prepareWrite()
{
    // The first change after a commit copies the archive; later changes find needCopy false and go
    // on writing to the same copy, until commitWorkingCopy sets the flag again.
    if (writeSequentially || !needCopy)
        return true;
    const int src = ::open(QFile::encodeName(archivePath).constData(), O_RDONLY | O_CLOEXEC);
    if (src < 0) {
        errmsg = QStringLiteral("Could not make a working copy of the archive: ") + errnoText();
        return false;
    }
    int dst = -1;
    const QString temp = makeSiblingTemp(archivePath, dst);
    bool ok = !temp.isEmpty() && copyWhole(src, dst);
    struct stat st {};
    // The copy takes over the archive's permission bits, because the later rename puts this very
    // file in the archive's place.
    if (ok && ::fstat(src, &st) == 0)
        ::fchmod(dst, st.st_mode & 07777);
    // Saved before the close calls, which can change errno.
    const QString reason = errnoText();
    ::close(src);
    if (dst >= 0)
        ::close(dst);
    std::unique_ptr<platform::BinaryStream> stream;
    if (ok)
        stream = platform::BinaryStream::Open(temp, true);
    if (!stream) {
        if (!temp.isEmpty())
            QFile::remove(temp);
        errmsg = QStringLiteral("Could not make a working copy of the archive: ") + reason;
        return false;
    }
    stream->SetLittleEndian(true);
    // Swapped in only when the copy is complete and open, so after a failure above the archive is
    // still readable through its former stream.
    d.zipStream = std::move(stream);
    workPath = temp;
    needCopy = false;
    return true;
}

bool ZipArchive::commitWorkingCopy()
{
    // The order matters: data is flushed, checked and synced before the rename. Renaming first
    // could leave the archive's name on an incomplete file after a crash.
    d.zipStream->Flush();
    // Cleared so that a failure which sets no errno is reported without a stale, unrelated reason.
    errno = 0;
    if (d.zipStream->WriteError() || !syncPath(workPath, false)) {
        const int error = d.zipStream->WriteError() ? d.zipStream->WriteErrno() : errno;
        errmsg = QStringLiteral("Writing the archive failed")
                 + (error ? QStringLiteral(": ") + platform::describeSystemError(error) : QString());
        return false;
    }
    // rename swaps the file in one step: whoever opens the path gets the whole old archive or the
    // whole new one. On failure workPath stays set, so the copy can still be discarded.
    if (::rename(QFile::encodeName(workPath).constData(), QFile::encodeName(archivePath).constData()) != 0) {
        errmsg = QStringLiteral("Replacing the archive with its new version failed: ") + errnoText();
        return false;
    }
    // Makes the new directory entry durable. The result is ignored, since the replacement has
    // already taken place.
    syncPath(QFileInfo(archivePath).absolutePath(), true);
    // The stream now reads the archive itself; the next change works on a fresh copy.
    workPath.clear();
    needCopy = true;
    committed = true;
    return true;
}

void ZipArchive::discardWorkingCopy()
{
    // An empty workPath means no copy is pending, which is also the state after a commit.
    if (workPath.isEmpty())
        return;
    QFile::remove(workPath);
    workPath.clear();
}

bool ZipArchive::revertToLastCommit()
{
    // Path and flag are copied first because Close runs before they are used, and Create assigns
    // archivePath itself. writeMode goes off so that Close meets an archive not open for writing.
    // Then committed picks the way back: reread the file, or start again empty. All entries and
    // pointers to them from before are stale afterwards.
    const QString path = archivePath;
    const bool wasCommitted = committed;
    discardWorkingCopy();
    writeMode = false;
    Close();
    return wasCommitted ? OpenWritable(path) : Create(path);
}

// ---- Adding ----

int32_t ZipArchive::AddItemToRoot(const QString &item, int32_t macFormat, bool compress)
{
    const ZipStoreItem it(item);
    // A folder "Docs" gets the path "Docs/". An invalid item is passed on with an empty path and
    // not refused here.
    QString path;
    if (it.IsValid()) {
        path = cleanName(it.Name());
        if (it.IsFolder())
            path += QLatin1Char('/');
    }
    return static_cast<int32_t>(z_addItem(it, path, macFormat, false, compress));
}

int32_t ZipArchive::AddItemWithRawPath(const QString &item, const QString &rawPath, int32_t macFormat)
{
    // The path skips cleanName, so slashes in it go on separating folders where AddItemToRoot
    // would turn them into other characters.
    return static_cast<int32_t>(z_addItem(ZipStoreItem(item), rawPath, macFormat, false, true));
}

bool ZipArchive::AddFolderContents(const QString &folder, const QString &destinationPath, int32_t macFormat,
                                   MacAliasHandling aliasHandling, bool includeInvisibles)
{
    if (!writeMode) {
        z_noWriteMsg();
        return false;
    }
    // "docs" and "docs/" both give the prefix "docs/". An empty destination gives "/", and
    // z_pathToEncName removes a leading slash from what is stored.
    QString prefix = destinationPath + QLatin1Char('/');
    prefix.replace(QStringLiteral("//"), QStringLiteral("/"));
    return z_addFolderContents(folder, prefix, aliasHandling, macFormat, includeInvisibles, false, true) == 0;
}

int32_t ZipArchive::AddItemByStreams(ZipStoreSource *data, int32_t dataLength, ZipStoreSource *resource,
                                     int32_t resourceLength, const QByteArray *macHeader, const QString &name,
                                     std::shared_ptr<ZipExtraField> extra, const QDateTime &date)
{
    // Tested before the write mode: a resource fork without its Mac header throws even on a
    // read-only archive, whereas a missing write mode sets errmsg and returns 0.
    if (resource && !macHeader)
        throw platform::RuntimeException();
    if (!writeMode) {
        z_noWriteMsg();
        return 0;
    }
    return z_zip(data, dataLength, resource, resourceLength, macHeader, name, date, std::move(extra), true);
}

int32_t ZipArchive::AddFakeDuplicate(ZipEntry *entry, const QString &name, const QDateTime &date,
                                     std::shared_ptr<ZipExtraField> extra)
{
    // Adds a directory record only and writes no entry data. The record is a copy of the source's,
    // so its offset, sizes and CRC point at the same local data. Returns the new index, 0 when
    // read-only or without an entry, and -1 when a limit or an exception stops it.
    if (!writeMode) {
        z_noWriteMsg();
        return 0;
    }
    if (!entry) {
        errmsg = QStringLiteral("no entry reference given");
        return 0;
    }
    try {
        const QByteArray stored = z_pathToEncName(name);
        // The end record counts entries in 16 bits. With 65534 present one more fits; with 65535
        // it is refused.
        if (d.EntryUBound() >= kMaxEntries) {
            errmsg = QStringLiteral("A zip archive holds at most 65,535 entries");
            return -1;
        }
        if (stored.size() > kMaxFieldBytes) {
            errmsg = QStringLiteral("The item's name is longer than the 65,535 bytes a zip entry can hold");
            return -1;
        }
        // Without an extra field of its own the duplicate carries the source's central one.
        std::shared_ptr<ZipExtraField> field =
            extra ? std::move(extra) : std::make_shared<ZipExtraField>(entry->Extra().AsData());
        field->Lock();
        QByteArray record = entry->z_Header();
        // Both lengths must match the name and extra field stored behind the record, or a reader
        // would look for the next record in the wrong place.
        put16(record, 28, static_cast<uint16_t>(stored.size()));
        put16(record, 30, static_cast<uint16_t>(field->AsData().size()));
        // Without a valid date the duplicate keeps the time copied from the source.
        if (date.isValid()) {
            uint16_t dosDate = 0;
            uint16_t dosTime = 0;
            z_dosDateTime(date, dosDate, dosTime);
            put16(record, 12, dosTime);
            put16(record, 14, dosDate);
        }
        // This is the mark isFakeEntry looks for: central flags 0x0800 become 0x0808 while the
        // local header, which is not touched, still says 0x0800.
        put16(record, 8, le16(record, 8) | 0x0008);
        auto dup = std::make_shared<ZipEntry>(&d, record, stored, field, entry->z_origEncodedComment());
        d.entries_1.push_back(dup);
        d.dirty = true;
        return d.EntryUBound();
    } catch (const std::exception &) {
        errmsg = QStringLiteral("An unexpected error occured while adding a duplicate item");
        return -1;
    }
}

int64_t ZipArchive::CalcItemSize(const QString &item, int32_t macFormat)
{
    // Uses the same call as adding, with sizeOnly set, so no write mode is asked for here.
    return z_addItem(ZipStoreItem(item), QString(), macFormat, true, false);
}

int64_t ZipArchive::CalcFolderSize(const QString &folder, int32_t macFormat, MacAliasHandling aliasHandling,
                                   bool includeInvisibles)
{
    return z_addFolderContents(folder, QString(), aliasHandling, macFormat, includeInvisibles, true, false);
}

// ---- Changing ----

bool ZipArchive::RemoveEntry(int index)
{
    if (!writeMode) {
        z_noWriteMsg();
        return false;
    }
    if (!entriesRead)
        throw platform::RuntimeException();
    if (index < 1 || index > d.EntryUBound())
        throw platform::OutOfBoundsException();
    // Rollback restores the list by cutting its end, which cannot bring back an entry taken out of
    // the middle, so the mark is given up.
    marked = false;
    d.dirty = true;
    // Only the list changes: the entry's data stays in the archive stream until Compact closes the
    // gap, and every later entry moves down by one index.
    d.entries_1.erase(d.entries_1.begin() + index);
    return true;
}

std::shared_ptr<ZipEntry> ZipArchive::ReplaceEntry(int index, std::shared_ptr<ZipEntry> entry)
{
    if (!writeMode) {
        z_noWriteMsg();
        return nullptr;
    }
    if (!entriesRead)
        throw platform::RuntimeException();
    if (index < 1 || index > d.EntryUBound())
        throw platform::OutOfBoundsException();
    marked = false;
    d.dirty = true;
    // The former entry is handed to the caller. The indexes of the others do not change.
    std::shared_ptr<ZipEntry> old = std::move(d.entries_1[index]);
    d.entries_1[index] = std::move(entry);
    return old;
}

void ZipArchive::Mark()
{
    // Two numbers are enough for a mark because adding puts data at the directory start and
    // appends to the list; cutting both back undoes it.
    markDirStart = startOfDirInArchive;
    markEntries = d.EntryUBound();
    marked = true;
}

bool ZipArchive::Rollback()
{
    if (writeSequentially) {
        // Bytes already handed on cannot be taken back.
        errmsg = QStringLiteral("An archive written sequentially cannot be rolled back");
        marked = false;
        return false;
    }
    // The comparisons refuse a mark that lies beyond the present state. With 3 entries marked and
    // 5 present, the list is cut to 4 slots, slot 0 included. The mark stays set, so a later
    // Rollback can return to the same point.
    if (marked && startOfDirInArchive >= markDirStart && d.EntryUBound() >= markEntries) {
        startOfDirInArchive = markDirStart;
        d.entries_1.resize(static_cast<size_t>(markEntries) + 1);
        d.dirty = true;
        return true;
    }
    marked = false;
    return false;
}

bool ZipArchive::SetComment(const QByteArray &comment)
{
    if (!writeMode) {
        z_noWriteMsg();
        return false;
    }
    if (comment.size() > kMaxFieldBytes) {
        errmsg = QStringLiteral("The archive comment is longer than the 65,535 bytes a zip archive can hold");
        return false;
    }
    // Kept as raw bytes, without encodeForZip; the limit above comes from the 16-bit length field
    // of the end record.
    comment_ = comment;
    d.dirty = true;
    return true;
}

bool ZipArchive::Flush()
{
    if (!writeMode) {
        z_noWriteMsg();
        return false;
    }
    if (!entriesRead)
        throw platform::RuntimeException();
    // The directory has to be in the working copy before the commit renames it. With no copy
    // pending, or on sequential output, writing the directory alone decides the result.
    if (!z_writeDirectory())
        return false;
    return workPath.isEmpty() || writeSequentially || commitWorkingCopy();
}

bool ZipArchive::Compact()
{
    // Closes the gaps between entries by moving local records toward the start in offset order,
    // then sets the directory start behind the last one. Only the working copy is touched; the
    // directory itself is left for a later Flush, which is why dirty is set.
    if (!writeMode) {
        z_noWriteMsg();
        return false;
    }
    if (writeSequentially) {
        errmsg = QStringLiteral("An archive written sequentially cannot be compacted");
        return false;
    }
    bool failed = false;
    try {
        if (!z_prepareWrite())
            return false;
        const int n = d.EntryUBound();
        compactEntries.clear();
        compactOffset.clear();
        std::vector<ZipEntry *> owners;
        for (int i = 1; i <= n; ++i) {
            compactEntries.push_back(d.entries_1[i]->z_Header());
            compactOffset.push_back(le32(d.entries_1[i]->z_Header(), 42));
            owners.push_back(d.entries_1[i].get());
        }
        // The sorted copies carry their owner's position in the offset field, so the results reach the
        // entries' own records.
        for (int i = 0; i < n; ++i) {
            // With offsets 500 and 0, sorting gives compactOffset 0, 500 and owner numbers 1, 0.
            // Owner numbers count from 0, one less than the entry index.
            put32(compactEntries[static_cast<size_t>(i)], 42, static_cast<uint32_t>(i)); // carries the owner
        }
        if (n > 1)
            z_ArrayQuickSort(0, n - 1);
        marked = false;
        d.dirty = true;
        platform::BinaryStream &s = *d.zipStream;
        // w is the target of the current record, and lastSize is added only when a new offset
        // comes up. Records at 0 (100 bytes) and 150 give w = 0, then 100, so the second moves
        // down by 50. Starting lastOffset at -1 makes the first record count as new.
        int64_t w = 0;
        int64_t lastOffset = -1;
        int64_t lastSize = 0;
        for (int k = 0; k < n && !failed; ++k) {
            const int64_t o = compactOffset[static_cast<size_t>(k)];
            ZipEntry *owner = owners[le32(compactEntries[static_cast<size_t>(k)], 42)];
            QByteArray &r = owner->z_Header();
            if (o != lastOffset) {
                w += lastSize;
                s.SetPosition(o);
                QByteArray local = s.Read(30);
                if (local.size() < 30 || le32(local, 0) != kLocalHeaderSignature) {
                    errmsg = QStringLiteral(
                        "Invalid Local File Header signature (archive appears to be severely corrupted)");
                    failed = true;
                    break;
                }
                // Kept as read, since bit 3 is cleared in local below while the comparison with
                // the central record needs the original flags.
                const uint16_t flagsRead = le16(local, 6);
                bool rewrite = false;
                if (flagsRead & 0x0008) {
                    // CRC and both sizes, bytes 16 to 27 of the central record, go to bytes 14 to
                    // 25 of the local header. The descriptor behind the data is then no longer
                    // needed, and lastSize leaves it out.
                    local.replace(14, 12, r.mid(16, 12));
                    put16(local, 6, flagsRead & ~0x0008);
                    rewrite = true;
                }
                // The same test as isFakeEntry: a duplicate made by AddFakeDuplicate differs from
                // its local header in bit 3 alone and must not count as corruption.
                const bool fake = (le16(r, 8) & 0x0008) && flagsRead == (le16(r, 8) & ~0x0008);
                if (le16(local, 8) != le16(r, 10) || le32(local, 14) != le32(r, 16) ||
                    le32(local, 18) != le32(r, 20) || le32(local, 22) != le32(r, 24) ||
                    (flagsRead != le16(r, 8) && !fake)) {
                    errmsg = QStringLiteral("File Headers mismatch (archive appears to be severely corrupted)");
                    failed = true;
                    break;
                }
                lastSize = 30 + int64_t(le32(local, 18)) + le16(local, 26) + le16(local, 28);
                // A record already in place with nothing to rewrite is left alone, which spares
                // the copying in an archive without gaps.
                if (o != w || rewrite) {
                    s.SetPosition(w);
                    if (!s.Write(local) || !z_copy(o + 30, w + 30, lastSize - 30)) {
                        errmsg = QStringLiteral("Compact() encountered an unexpected error");
                        failed = true;
                        break;
                    }
                }
                // The central flags must follow the local header, which no longer announces a
                // descriptor.
                if (rewrite && !fake)
                    put16(r, 8, le16(r, 8) & ~0x0008);
                lastOffset = o;
            }
            // Entries sharing one offset skip the move above and receive the same new offset here,
            // so duplicates go on sharing their data.
            put32(r, 42, static_cast<uint32_t>(w));
            platform::Thread::YieldToNext();
        }
        if (!failed)
            startOfDirInArchive = w + lastSize;
    } catch (const platform::ThreadEndException &) {
        // Passed on, so the catch-all below does not turn the end of a thread into an ordinary
        // compaction failure.
        throw;
    } catch (...) {
        errmsg = QStringLiteral("Compact() encountered an unexpected error");
        failed = true;
    }
    compactEntries.clear();
    compactOffset.clear();
    // WriteError is asked as well because a failed write may show only after the loop. Entry
    // records may be half updated by now, so the revert replaces the list in memory along with the
    // file. The reason is saved first, as the revert closes this stream and can overwrite errmsg.
    if (failed || d.zipStream->WriteError()) {
        // The archive file is as it was at the last Flush or Close; the half-moved copy goes.
        const QString reason = d.zipStream->WriteError() ? QStringLiteral("Compact() encountered an unexpected error")
                                                        : errmsg;
        revertToLastCommit();
        errmsg = reason;
        return false;
    }
    return true;
}

// ---- MacBinary headers ----

QByteArray ZipArchive::MakeMacBinaryHeader(const QString &item)
{
    const ZipStoreItem it(item);
    return z_makeMBHdr(static_cast<uint64_t>(it.Length()), static_cast<int32_t>(it.ResourceForkLength()),
                       it.Name().toUtf8(), it.Type(), it.Creator(), it.CreationDate(), it.ModificationDate(), &it);
}

QByteArray ZipArchive::MakeMacBinaryHeader(const QString &item, uint64_t dataLength, int32_t resourceLength,
                                           const QString &name)
{
    // Lengths and name come from the caller, while type, creator and dates are still taken from
    // the item.
    const ZipStoreItem it(item);
    return z_makeMBHdr(dataLength, resourceLength, name.toUtf8(), it.Type(), it.Creator(), it.CreationDate(),
                       it.ModificationDate(), &it);
}

QByteArray ZipArchive::MakeMacBinaryHeader(uint64_t dataLength, int32_t resourceLength, const QString &name,
                                           const QByteArray &type, const QByteArray &creator,
                                           const QDateTime &created, const QDateTime &modified)
{
    // No item stands behind this header, so z_makeMBHdr gets nullptr and works from the arguments
    // alone.
    return z_makeMBHdr(dataLength, resourceLength, name.toUtf8(), type, creator, created, modified, nullptr);
}

std::shared_ptr<ZipFolderItem> ZipArchive::Tree(bool rebuild)
{
    if (!entriesRead)
        throw platform::RuntimeException();
    // The tree is kept between calls. RemoveEntry and ReplaceEntry do not reset it, so pass
    // rebuild after them to see the change. shared_from_this requires the archive to be owned by a
    // shared_ptr.
    if (!tree || rebuild)
        tree = ZipFolderItem::MakeRoot(shared_from_this());
    return tree;
}

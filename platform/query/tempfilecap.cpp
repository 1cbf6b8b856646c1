/*
 * Wraps SQLite's default VFS so that a temporary file cannot be written or extended past a cap.
 * Named files without a temporary flag are opened by the real VFS in place and never meet the
 * wrapper again. A temporary file gets the wrapper's methods, which find the real file behind it
 * in the same allocation and forward to it, after a size check where the file could grow. A
 * refusal returns SQLITE_FULL and sets a process-wide mark, which the caller reads and clears to
 * tell the cap from a full disk. The cap holds for each file, not for their sum.
 */
#include "tempfilecap.h"

#include <atomic>
#include <cstddef>
#include <memory>

namespace querychild {

namespace {

// One mark for the whole process: it tells that a cap was reached, not by which file. Atomic, so
// the thread that asks need not be the one that writes.
std::atomic<bool> s_reached{false};

// SQLite keeps a pointer to vfs, and its pAppData leads back to this structure, so a registered
// one must neither move nor be freed.
struct Cap
{
    sqlite3_vfs vfs{};
    sqlite3_vfs *real = nullptr;
    sqlite3_int64 cap = 0;
};

// A temporary file: the real one's structure follows it in the same allocation (the VFS's szOsFile covers both).
struct CappedFile
{
    // Must stay first: SQLite hands over a sqlite3_file pointer, which the methods cast to
    // CappedFile.
    sqlite3_file base;
    sqlite3_int64 cap;
    sqlite3_file *real() { return reinterpret_cast<sqlite3_file *>(reinterpret_cast<char *>(this) + realOffset()); }
    // Rounded up to a multiple of 8 to align the real structure: 16 stays 16, 20 would become 24.
    static constexpr std::size_t realOffset() { return (sizeof(CappedFile) + 7) & ~std::size_t(7); }
};

// Only for files that carry s_cappedMethods; one opened in place has no second structure behind
// it.
sqlite3_file *realOf(sqlite3_file *file)
{
    return reinterpret_cast<CappedFile *>(file)->real();
}

int refuse()
{
    s_reached.store(true);
    return SQLITE_FULL;
}

// Ends the real file alone: the wrapper owns nothing, and the memory of both is SQLite's.
int cappedClose(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
}
int cappedRead(sqlite3_file *file, void *buffer, int amount, sqlite3_int64 offset)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xRead(real, buffer, amount, offset);
}
int cappedWrite(sqlite3_file *file, const void *buffer, int amount, sqlite3_int64 offset)
{
    // The write's end is what counts: with a cap of 100, 4 bytes at offset 96 pass and 5 are
    // refused, with nothing written. The int amount is widened to 64 bits before the sum.
    if (offset + amount > reinterpret_cast<CappedFile *>(file)->cap)
        return refuse();
    sqlite3_file *real = realOf(file);
    return real->pMethods->xWrite(real, buffer, amount, offset);
}
int cappedTruncate(sqlite3_file *file, sqlite3_int64 size)
{
    // A truncate can also lengthen a file, so a size past the cap is refused here too.
    if (size > reinterpret_cast<CappedFile *>(file)->cap)
        return refuse();
    sqlite3_file *real = realOf(file);
    return real->pMethods->xTruncate(real, size);
}
int cappedSync(sqlite3_file *file, int flags)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSync(real, flags);
}
int cappedFileSize(sqlite3_file *file, sqlite3_int64 *size)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileSize(real, size);
}
int cappedLock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xLock(real, level);
}
int cappedUnlock(sqlite3_file *file, int level)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xUnlock(real, level);
}
int cappedCheckReservedLock(sqlite3_file *file, int *reserved)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xCheckReservedLock(real, reserved);
}
int cappedFileControl(sqlite3_file *file, int op, void *argument)
{
    // A size hint grows the file ahead of its writes: past the cap it is not taken (a hint's failure fails
    // nothing; the write past the cap that follows does).
    if (op == SQLITE_FCNTL_SIZE_HINT && *static_cast<sqlite3_int64 *>(argument) > reinterpret_cast<CappedFile *>(file)->cap)
        return SQLITE_OK;
    sqlite3_file *real = realOf(file);
    return real->pMethods->xFileControl(real, op, argument);
}
int cappedSectorSize(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xSectorSize(real);
}
int cappedDeviceCharacteristics(sqlite3_file *file)
{
    sqlite3_file *real = realOf(file);
    return real->pMethods->xDeviceCharacteristics(real);
}

// Version 1: no shared memory and no memory mapping, which temporary files do without.
const sqlite3_io_methods s_cappedMethods = {
    1,
    cappedClose,
    cappedRead,
    cappedWrite,
    cappedTruncate,
    cappedSync,
    cappedFileSize,
    cappedLock,
    cappedUnlock,
    cappedCheckReservedLock,
    cappedFileControl,
    cappedSectorSize,
    cappedDeviceCharacteristics,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
};

// Any one of these flags makes a file temporary, even when it has a name.
constexpr int kTemporary = SQLITE_OPEN_TEMP_DB | SQLITE_OPEN_TEMP_JOURNAL | SQLITE_OPEN_TRANSIENT_DB
                           | SQLITE_OPEN_SUBJOURNAL | SQLITE_OPEN_DELETEONCLOSE;

// SQLite supplies file as a block of szOsFile bytes, which holds either the real structure alone
// or the wrapper with the real one behind it. A null name asks for a temporary file, so it takes
// the second way whatever the flags.
int cappedOpen(sqlite3_vfs *vfs, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    const Cap &cap = *static_cast<const Cap *>(vfs->pAppData);
    // The real VFS sets its own methods on file, so the project file keeps shared memory and
    // memory mapping, which the wrapper's version 1 methods lack.
    if (name && !(flags & kTemporary)) // the project file and its journals: the real file in place
        return cap.real->xOpen(cap.real, name, file, flags, outFlags);
    auto *capped = reinterpret_cast<CappedFile *>(file);
    // SQLite calls xClose after a failed open too if pMethods is set. Both start as null, so an
    // open that fails early leaves nothing to close.
    capped->base.pMethods = nullptr;
    capped->cap = cap.cap;
    sqlite3_file *real = capped->real();
    real->pMethods = nullptr;
    const int rc = cap.real->xOpen(cap.real, name, real, flags, outFlags);
    // Closed through our methods whenever the real file set its own, even after a failed open.
    capped->base.pMethods = real->pMethods ? &s_cappedMethods : nullptr;
    return rc;
}

// Everything else is the real VFS's, called with its own structure.
int passDelete(sqlite3_vfs *vfs, const char *name, int syncDir)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xDelete(real, name, syncDir);
}
int passAccess(sqlite3_vfs *vfs, const char *name, int flags, int *result)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xAccess(real, name, flags, result);
}
int passFullPathname(sqlite3_vfs *vfs, const char *name, int size, char *out)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xFullPathname(real, name, size, out);
}
void *passDlOpen(sqlite3_vfs *vfs, const char *name)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xDlOpen(real, name);
}
void passDlError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    real->xDlError(real, size, out);
}
void (*passDlSym(sqlite3_vfs *vfs, void *handle, const char *symbol))(void)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xDlSym(real, handle, symbol);
}
void passDlClose(sqlite3_vfs *vfs, void *handle)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    real->xDlClose(real, handle);
}
int passRandomness(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xRandomness(real, size, out);
}
int passSleep(sqlite3_vfs *vfs, int microseconds)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xSleep(real, microseconds);
}
int passCurrentTime(sqlite3_vfs *vfs, double *now)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xCurrentTime(real, now);
}
// A VFS may leave this method null; 0 then reports no error code.
int passGetLastError(sqlite3_vfs *vfs, int size, char *out)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    return real->xGetLastError ? real->xGetLastError(real, size, out) : 0;
}
int passCurrentTimeInt64(sqlite3_vfs *vfs, sqlite3_int64 *now)
{
    sqlite3_vfs *real = static_cast<Cap *>(vfs->pAppData)->real;
    // The field exists only from version 2 of the structure on, so iVersion is tested before it is
    // read. Otherwise the Julian day is turned into milliseconds: 2440587.5 days become
    // 210866760000000.
    if (real->iVersion >= 2 && real->xCurrentTimeInt64)
        return real->xCurrentTimeInt64(real, now);
    double days = 0;
    const int rc = real->xCurrentTime(real, &days);
    *now = sqlite3_int64(days * 86400000.0);
    return rc;
}

} // namespace

// Wraps whatever VFS is the default at the call, so a call made after a default wrapper was
// installed nests inside it and both caps apply. Four installations fit, and a further one returns
// false. The slots are taken without a lock, so calls must not overlap.
bool installTempFileCap(const char *name, sqlite3_int64 cap, bool makeDefault)
{
    // The lookup initializes SQLite, so sqlite3_config calls such as the allocator's must come
    // before it. It gives null when that start fails.
    sqlite3_vfs *real = sqlite3_vfs_find(nullptr);
    if (!real)
        return false;
    // Registered for the process's life: SQLite keeps the pointer.
    static std::unique_ptr<Cap> s_installed[4];
    std::unique_ptr<Cap> *free = nullptr;
    for (std::unique_ptr<Cap> &installed : s_installed)
        if (!installed) {
            free = &installed;
            break;
        }
    if (!free)
        return false;
    auto made = std::make_unique<Cap>();
    made->real = real;
    made->cap = cap;
    sqlite3_vfs &vfs = made->vfs;
    vfs.iVersion = 2;
    // SQLite allocates this many bytes per file, enough for the wrapper and the real structure: an
    // offset of 16 and a real size of 120 ask for 136.
    vfs.szOsFile = int(CappedFile::realOffset()) + real->szOsFile;
    vfs.mxPathname = real->mxPathname;
    // The pointer is kept, not the text, so name must live as long as the process; a string
    // literal does.
    vfs.zName = name;
    vfs.pAppData = made.get();
    vfs.xOpen = cappedOpen;
    vfs.xDelete = passDelete;
    vfs.xAccess = passAccess;
    vfs.xFullPathname = passFullPathname;
    vfs.xDlOpen = passDlOpen;
    vfs.xDlError = passDlError;
    vfs.xDlSym = passDlSym;
    vfs.xDlClose = passDlClose;
    vfs.xRandomness = passRandomness;
    vfs.xSleep = passSleep;
    vfs.xCurrentTime = passCurrentTime;
    vfs.xGetLastError = passGetLastError;
    vfs.xCurrentTimeInt64 = passCurrentTimeInt64;
    // The slot is filled only after registration succeeds; on failure made frees the structure and
    // the slot stays free.
    if (sqlite3_vfs_register(&vfs, makeDefault ? 1 : 0) != SQLITE_OK)
        return false;
    *free = std::move(made);
    return true;
}

// Reads and clears in one step, so a refusal on another thread is not lost in between. Call it
// before a statement to drop an old mark, then after a failure to learn the cause.
bool tempFileCapReached()
{
    return s_reached.exchange(false);
}

} // namespace querychild

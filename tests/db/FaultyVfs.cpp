/*
 * Puts a thin layer between SQLite and its default VFS: each call is passed on to the real file,
 * but xRead and xWrite first consult counters that can turn the call into an I/O error or end the
 * process. SQLite's callbacks are plain functions, so the counters and the real VFS are file-level
 * statics, shared by every FaultyVfs object and reset by each constructor. An object must
 * therefore be made before the connections it should affect are opened, and outlive them.
 */
#include "FaultyVfs.h"

#include <atomic>

#include <unistd.h>

namespace {

// For both failure counts, 0 means no failures, a positive number is how many are left, and a
// negative one never runs down.
std::atomic<int> s_readsToFail{0};
std::atomic<int> s_failedReads{0};
std::atomic<int> s_writesToFail{0};
std::atomic<int> s_writesToPass{0};
std::atomic<int> s_failedWrites{0};
std::atomic<int> s_writesBeforeExit{-1};
std::atomic<int> s_writes{0};
sqlite3_vfs *s_real = nullptr;

// SQLite sees only the sqlite3_file at the start, so base must stay the first member for the casts
// to hold.
struct FaultyFile
{
    sqlite3_file base;
    sqlite3_file *real; // the default VFS's file, stored right after this struct
};

sqlite3_file *real(sqlite3_file *file)
{
    return reinterpret_cast<FaultyFile *>(file)->real;
}

int xClose(sqlite3_file *f) { return real(f)->pMethods->xClose(real(f)); }
int xRead(sqlite3_file *f, void *buffer, int amount, sqlite3_int64 offset)
{
    const int left = s_readsToFail.load();
    if (left != 0) {
        if (left > 0)
            s_readsToFail.fetch_sub(1);
        s_failedReads.fetch_add(1);
        return SQLITE_IOERR_READ;
    }
    return real(f)->pMethods->xRead(real(f), buffer, amount, offset);
}
int xWrite(sqlite3_file *f, const void *buffer, int amount, sqlite3_int64 offset)
{
    // With exitAtWrite(2), two writes lower the counter to 1 and 0, and the third ends here before
    // reaching the disk. _exit runs no destructors, so open connections get no chance to roll back
    // or tidy their journals.
    if (s_writesBeforeExit.load() == 0)
        ::_exit(9);
    if (s_writesBeforeExit.load() > 0)
        s_writesBeforeExit.fetch_sub(1);
    // With failWrites(1, 2), two writes use up s_writesToPass, the third fails and brings the
    // count to 0, and the fourth goes through.
    const int left = s_writesToFail.load();
    if (left != 0 && s_writesToPass.load() > 0) {
        s_writesToPass.fetch_sub(1);
    } else if (left != 0) {
        if (left > 0)
            s_writesToFail.fetch_sub(1);
        s_failedWrites.fetch_add(1);
        return SQLITE_IOERR_WRITE;
    }
    s_writes.fetch_add(1);
    return real(f)->pMethods->xWrite(real(f), buffer, amount, offset);
}
int xTruncate(sqlite3_file *f, sqlite3_int64 size) { return real(f)->pMethods->xTruncate(real(f), size); }
int xSync(sqlite3_file *f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
int xFileSize(sqlite3_file *f, sqlite3_int64 *size) { return real(f)->pMethods->xFileSize(real(f), size); }
int xLock(sqlite3_file *f, int level) { return real(f)->pMethods->xLock(real(f), level); }
int xUnlock(sqlite3_file *f, int level) { return real(f)->pMethods->xUnlock(real(f), level); }
int xCheckReservedLock(sqlite3_file *f, int *out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
int xFileControl(sqlite3_file *f, int op, void *arg) { return real(f)->pMethods->xFileControl(real(f), op, arg); }
int xSectorSize(sqlite3_file *f) { return real(f)->pMethods->xSectorSize(real(f)); }
int xDeviceCharacteristics(sqlite3_file *f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }

// Version 1 tells SQLite to leave the shared-memory and mapping entries alone, which is why they
// can be null.
const sqlite3_io_methods s_methods = {
    1, xClose, xRead, xWrite, xTruncate, xSync, xFileSize, xLock, xUnlock, xCheckReservedLock, xFileControl,
    xSectorSize, xDeviceCharacteristics, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int xOpen(sqlite3_vfs *, sqlite3_filename name, sqlite3_file *file, int flags, int *outFlags)
{
    auto *faulty = reinterpret_cast<FaultyFile *>(file);
    // The real file lives in the extra bytes that szOsFile asks SQLite to allocate behind
    // FaultyFile.
    faulty->real = reinterpret_cast<sqlite3_file *>(faulty + 1);
    const int rc = s_real->xOpen(s_real, name, faulty->real, flags, outFlags);
    // SQLite calls xClose whenever pMethods is set, even after a failed open, so it stays null
    // when there are no real methods to forward to.
    faulty->base.pMethods = (rc == SQLITE_OK && faulty->real->pMethods) ? &s_methods : nullptr;
    return rc;
}

int xDelete(sqlite3_vfs *, const char *name, int syncDir) { return s_real->xDelete(s_real, name, syncDir); }
int xAccess(sqlite3_vfs *, const char *name, int flags, int *out) { return s_real->xAccess(s_real, name, flags, out); }
int xFullPathname(sqlite3_vfs *, const char *name, int size, char *out)
{
    return s_real->xFullPathname(s_real, name, size, out);
}
int xRandomness(sqlite3_vfs *, int size, char *out) { return s_real->xRandomness(s_real, size, out); }
int xSleep(sqlite3_vfs *, int micro) { return s_real->xSleep(s_real, micro); }
int xCurrentTime(sqlite3_vfs *, double *out) { return s_real->xCurrentTime(s_real, out); }
int xGetLastError(sqlite3_vfs *, int size, char *out) { return s_real->xGetLastError(s_real, size, out); }

} // namespace

FaultyVfs::FaultyVfs()
{
    // Looked up before registering; afterwards the default would be this VFS and calls would
    // forward to themselves.
    m_real = sqlite3_vfs_find(nullptr);
    s_real = m_real;
    s_readsToFail = 0;
    s_failedReads = 0;
    s_writesToFail = 0;
    s_failedWrites = 0;
    s_writesBeforeExit = -1;
    s_writes = 0;
    m_vfs.iVersion = 1;
    m_vfs.szOsFile = int(sizeof(FaultyFile)) + m_real->szOsFile;
    m_vfs.mxPathname = m_real->mxPathname;
    m_vfs.zName = "orvanta-faulty";
    m_vfs.xOpen = xOpen;
    m_vfs.xDelete = xDelete;
    m_vfs.xAccess = xAccess;
    m_vfs.xFullPathname = xFullPathname;
    m_vfs.xDlOpen = nullptr;
    m_vfs.xRandomness = xRandomness;
    m_vfs.xSleep = xSleep;
    m_vfs.xCurrentTime = xCurrentTime;
    m_vfs.xGetLastError = xGetLastError;
    sqlite3_vfs_register(&m_vfs, 1);
}

FaultyVfs::~FaultyVfs()
{
    s_readsToFail = 0;
    s_writesToFail = 0;
    // Connections keep a pointer to m_vfs, so they must be closed by now.
    sqlite3_vfs_unregister(&m_vfs);
    sqlite3_vfs_register(m_real, 1);
}

void FaultyVfs::failReads(int count)
{
    s_readsToFail = count;
}

int FaultyVfs::failedReads() const
{
    return s_failedReads.load();
}

void FaultyVfs::failWrites(int count, int after)
{
    // Stored before the count that arms it, so a write on another thread can't see the new count
    // with an old allowance.
    s_writesToPass = after;
    s_writesToFail = count;
}

int FaultyVfs::failedWrites() const
{
    return s_failedWrites.load();
}

void FaultyVfs::exitAtWrite(int after)
{
    s_writesBeforeExit = after;
}

int FaultyVfs::writes() const
{
    return s_writes.load();
}

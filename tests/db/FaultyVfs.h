#pragma once

#include <sqlite3.h>

// A test VFS over SQLite's default one that fails file reads or writes with a disk I/O error on demand.
// While an object exists it is the default VFS, so every connection opened meanwhile uses it.
class FaultyVfs final
{
public:
    FaultyVfs();
    ~FaultyVfs();
    FaultyVfs(const FaultyVfs &) = delete;
    FaultyVfs &operator=(const FaultyVfs &) = delete;

    // The next `count` reads fail (a negative count: every read until set again).
    void failReads(int count);
    int failedReads() const;
    // The same for writes (the database file, its journal and temporary files), after `after` more
    // writes have gone through.
    void failWrites(int count, int after = 0);
    int failedWrites() const;
    // The process ends (_exit, as a kill would end it) at the write after `after` more have gone
    // through; negative: never. For a forked child.
    void exitAtWrite(int after);
    // Writes that went through since the object was made.
    int writes() const;

private:
    sqlite3_vfs m_vfs{};
    sqlite3_vfs *m_real = nullptr;
};

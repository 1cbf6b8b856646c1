#pragma once

// The query process's bound on SQLite's temporary files. Its connection keeps temporary storage in memory
// (PRAGMA temp_store=MEMORY: sorts and ephemeral indexes then stay under the heap bound and never spill), so no
// temporary file is expected; this is the wall behind that, should SQLite make one all the same.

#include <sqlite3.h>

namespace querychild {

// Registers a VFS named name over the default one that passes every file through but refuses to let a temporary
// file (a sorter's, an ephemeral index's, a temporary database or journal) grow past cap bytes: the write fails
// with SQLITE_FULL and tempFileCapReached() says so. makeDefault makes it the VFS of every connection opened after.
bool installTempFileCap(const char *name, sqlite3_int64 cap, bool makeDefault);
// Whether a temporary file was refused its growth since the last call; clears the mark.
bool tempFileCapReached();

} // namespace querychild

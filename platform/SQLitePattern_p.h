#pragma once

// LIKE and GLOB as SQLite's own functions compute them, for the checked stand-ins that replace them on
// each connection (SQLiteDatabase.cpp); not for other folders.

#include <sqlite3.h>

namespace platform::sqlitedetail {

// like(pattern, value[, escape]) or glob(pattern, value) with SQLite's results and errors: NULL when an
// argument is NULL, ASCII-only case folding for LIKE, UTF-8 read as SQLite reads it (malformed text
// too), "LIKE or GLOB pattern too complex" past the connection's pattern limit, "ESCAPE expression must
// be a single character", and blobs as the linked SQLite was built to treat them.
void patternFunction(sqlite3_context *context, int argc, sqlite3_value **argv, bool glob);

} // namespace platform::sqlitedetail

#pragma once

#include <QString>

#include <sqlite3.h>

namespace testsupport {

// Whether another connection holds a lock on the database file: a try at its exclusive lock, without waiting.
inline bool fileIsLocked(const QString &path)
{
    sqlite3 *probe = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &probe, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(probe);
        return false;
    }
    const int rc = sqlite3_exec(probe, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        sqlite3_exec(probe, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(probe);
    return rc == SQLITE_BUSY;
}

} // namespace testsupport

#include "DBGlobals.h"

#include <atomic>

namespace DBGlobals {

namespace {
// Not owned. Atomic because workers read it; it is set once at start-up and cleared at quit.
std::atomic<DBInternal *> s_myDB{nullptr};
} // namespace

DBInternal *MyDB()
{
    return s_myDB.load();
}

void SetMyDB(DBInternal *db)
{
    s_myDB.store(db);
}

} // namespace DBGlobals

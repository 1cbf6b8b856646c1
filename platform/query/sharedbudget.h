#pragma once

// The query process's side of the memory bound it shares with the other processes on its file
// (platform/QueryMemory.h): SQLite's allocator, wrapped to charge this process's slot.

#include <cstdint>

namespace querychild {

// Maps the segment on descriptor and wraps SQLite's allocator so that what SQLite holds is charged to slot in
// reservations of a MiB; an allocation that would take the sum of every slot past bound fails (SQLITE_NOMEM).
// Before SQLite's first use only; false when the segment cannot be mapped or SQLite is already in use.
bool installSharedBudget(int descriptor, int slot, std::int64_t bound);

} // namespace querychild

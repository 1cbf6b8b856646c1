#pragma once

// The query process's side of the memory bound it shares with the other processes on its file
// (platform/QueryMemory.h): SQLite's allocator, wrapped to charge this process's slot.

#include <cstdint>
#include <optional>

namespace querychild {

// Maps the segment on descriptor and wraps SQLite's allocator so that what SQLite holds is charged to slot in
// reservations of a MiB; an allocation that would take the sum of every slot past bound fails (SQLITE_NOMEM).
// Every other slot is read as a charge within the bound (platform::QueryMemory::ReadCharge), so what another
// process writes there stops no more than the bound could. idle is what a process on the file holds between its
// queries (its page cache and the rest): a refusal is the others' doing when, with each of them counted as no
// more than that, this process's charge would have fitted.
// Before SQLite's first use only; false when the segment cannot be mapped or SQLite is already in use.
bool installSharedBudget(int descriptor, int slot, std::int64_t bound, std::int64_t idle);

// The others' charge (in bytes) when the last refusal at the shared bound since the last look was theirs, as above;
// empty when there was none, or this process's own charge refused it, or it has reserved more since. Cleared by
// the look.
std::optional<std::int64_t> heldByOthers();

} // namespace querychild

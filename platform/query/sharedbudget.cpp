#include "sharedbudget.h"

#include <platform/QueryMemory.h>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>
#include <utility>

#include <sys/mman.h>

namespace querychild {

namespace {

using Segment = platform::QueryMemory::Segment;

// The slots' sum is looked at once per reservation, not per allocation; what is freed is given back once two
// reservations lie unused, so an allocation that comes and goes at an edge does not look every time.
constexpr std::int64_t kReservation = std::int64_t(1) << 20;

struct Charge
{
    sqlite3_mem_methods base{}; // the allocator wrapped (SQLite's own, or what was installed before)
    Segment *segment = nullptr;
    int slot = 0;
    std::int64_t bound = 0;
    std::int64_t idle = 0;
    std::mutex mutex;
    std::int64_t used = 0;     // what this process's SQLite holds; under mutex
    // What its slot says, whole reservations at least as large as used; under mutex. Kept here, never read back
    // from the segment, which any process may write.
    std::int64_t reserved = 0;
    std::optional<std::int64_t> heldByOthers; // the others' charge at the last refusal that was theirs; under mutex
};

Charge s_charge;

std::int64_t roundUp(std::int64_t bytes)
{
    return (bytes + kReservation - 1) / kReservation * kReservation;
}

// This process's slot says reserved; under the mutex.
void reserve(std::int64_t reserved)
{
    s_charge.reserved = reserved;
    s_charge.segment->charged[s_charge.slot].store(reserved);
}

// Takes bytes more, reserving further when they do not fit: false, and nothing taken, past the shared bound.
bool take(std::int64_t bytes)
{
    const std::lock_guard lock(s_charge.mutex);
    const std::int64_t used = s_charge.used + bytes; // bytes is an int's worth: no overflow
    if (used > s_charge.reserved) {
        const std::int64_t before = s_charge.reserved;
        const std::int64_t reserved = roundUp(used);
        // Stored before the others are read: two processes reserving at once each see the other's, so together they
        // never pass the bound (at worst both are refused).
        reserve(reserved);
        std::int64_t others = 0;
        std::int64_t othersIdle = 0; // each counted as no more than an idle process holds
        for (int i = 0; i < platform::QueryMemory::kSlots; ++i) {
            if (i == s_charge.slot)
                continue;
            const std::int64_t charge = platform::QueryMemory::ReadCharge(s_charge.segment->charged[i].load(), s_charge.bound);
            others = platform::QueryMemory::SaturatingAdd(others, charge);
            othersIdle = platform::QueryMemory::SaturatingAdd(othersIdle, std::min(charge, s_charge.idle));
        }
        if (reserved > s_charge.bound || others > s_charge.bound - reserved) {
            reserve(before);
            // The others' doing when this reservation fits the bound alone and would have fitted beside them each
            // counted as an idle process.
            if (reserved <= s_charge.bound && othersIdle <= s_charge.bound - reserved)
                s_charge.heldByOthers = others;
            else
                s_charge.heldByOthers.reset();
            return false;
        }
        s_charge.heldByOthers.reset(); // it went on past that refusal
    }
    s_charge.used = used;
    return true;
}

void giveBack(std::int64_t bytes)
{
    const std::lock_guard lock(s_charge.mutex);
    s_charge.used -= bytes;
    if (s_charge.reserved - s_charge.used >= 2 * kReservation)
        reserve(roundUp(s_charge.used) + kReservation);
}

// What an allocation really holds (its xSize: malloc's usable size, where SQLite's build asks malloc for it) can
// differ from the rounded request it was looked at by: the difference is charged, unchecked, once it is known,
// so that a free gives back exactly what was charged for it.
void settle(std::int64_t charged, std::int64_t holds)
{
    if (holds < charged) {
        giveBack(charged - holds);
    } else if (holds > charged) {
        const std::lock_guard lock(s_charge.mutex);
        s_charge.used += holds - charged;
        if (s_charge.used > s_charge.reserved)
            reserve(roundUp(s_charge.used));
    }
}

void *chargedMalloc(int bytes)
{
    const std::int64_t size = s_charge.base.xRoundup(bytes);
    if (!take(size))
        return nullptr;
    void *memory = s_charge.base.xMalloc(bytes);
    if (!memory) {
        giveBack(size);
        return nullptr;
    }
    settle(size, s_charge.base.xSize(memory));
    return memory;
}

void chargedFree(void *memory)
{
    if (!memory)
        return;
    const std::int64_t size = s_charge.base.xSize(memory);
    s_charge.base.xFree(memory);
    giveBack(size);
}

void *chargedRealloc(void *memory, int bytes)
{
    const std::int64_t before = memory ? s_charge.base.xSize(memory) : 0;
    const std::int64_t after = s_charge.base.xRoundup(bytes);
    if (after > before && !take(after - before))
        return nullptr;
    void *moved = s_charge.base.xRealloc(memory, bytes);
    if (!moved) {
        if (after > before)
            giveBack(after - before);
        return nullptr;
    }
    settle(std::max(before, after), s_charge.base.xSize(moved));
    return moved;
}

} // namespace

bool installSharedBudget(int descriptor, int slot, std::int64_t bound, std::int64_t idle)
{
    if (slot < 0 || slot >= platform::QueryMemory::kSlots || bound <= 0 || idle < 0)
        return false;
    void *mapped = ::mmap(nullptr, sizeof(Segment), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
    if (mapped == MAP_FAILED)
        return false;
    // GETMALLOC fills in SQLite's default methods when none are set yet.
    if (sqlite3_config(SQLITE_CONFIG_GETMALLOC, &s_charge.base) != SQLITE_OK || !s_charge.base.xMalloc) {
        ::munmap(mapped, sizeof(Segment));
        return false;
    }
    s_charge.segment = static_cast<Segment *>(mapped);
    s_charge.slot = slot;
    s_charge.bound = bound;
    s_charge.idle = idle;
    sqlite3_mem_methods charged = s_charge.base;
    charged.xMalloc = chargedMalloc;
    charged.xFree = chargedFree;
    charged.xRealloc = chargedRealloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &charged) == SQLITE_OK;
}

std::optional<std::int64_t> heldByOthers()
{
    const std::lock_guard lock(s_charge.mutex);
    return std::exchange(s_charge.heldByOthers, std::nullopt);
}

} // namespace querychild

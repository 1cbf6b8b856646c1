#include "sharedbudget.h"

#include <platform/QueryMemory.h>

#include <sqlite3.h>

#include <algorithm>
#include <mutex>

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
    std::mutex mutex;
    std::int64_t used = 0;     // what this process's SQLite holds; under mutex
    std::int64_t reserved = 0; // what its slot says, whole reservations at least as large as used; under mutex
};

Charge s_charge;

std::int64_t roundUp(std::int64_t bytes)
{
    return (bytes + kReservation - 1) / kReservation * kReservation;
}

// Takes bytes more, reserving further when they do not fit: false, and nothing taken, past the shared bound.
bool take(std::int64_t bytes)
{
    const std::lock_guard lock(s_charge.mutex);
    const std::int64_t used = s_charge.used + bytes;
    if (used > s_charge.reserved) {
        const std::int64_t reserved = roundUp(used);
        std::atomic<std::int64_t> &own = s_charge.segment->charged[s_charge.slot];
        own.fetch_add(reserved - s_charge.reserved);
        // Added before the sum is read: two processes reserving at once each see the other's, so together they
        // never pass the bound (at worst both are refused).
        std::int64_t sum = 0;
        for (const std::atomic<std::int64_t> &slot : s_charge.segment->charged)
            sum += slot.load();
        if (sum > s_charge.bound) {
            own.fetch_sub(reserved - s_charge.reserved);
            return false;
        }
        s_charge.reserved = reserved;
    }
    s_charge.used = used;
    return true;
}

void giveBack(std::int64_t bytes)
{
    const std::lock_guard lock(s_charge.mutex);
    s_charge.used -= bytes;
    if (s_charge.reserved - s_charge.used >= 2 * kReservation) {
        const std::int64_t reserved = roundUp(s_charge.used) + kReservation;
        s_charge.segment->charged[s_charge.slot].fetch_sub(s_charge.reserved - reserved);
        s_charge.reserved = reserved;
    }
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
        if (s_charge.used > s_charge.reserved) {
            const std::int64_t reserved = roundUp(s_charge.used);
            s_charge.segment->charged[s_charge.slot].fetch_add(reserved - s_charge.reserved);
            s_charge.reserved = reserved;
        }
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

bool installSharedBudget(int descriptor, int slot, std::int64_t bound)
{
    if (slot < 0 || slot >= platform::QueryMemory::kSlots || bound <= 0)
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
    sqlite3_mem_methods charged = s_charge.base;
    charged.xMalloc = chargedMalloc;
    charged.xFree = chargedFree;
    charged.xRealloc = chargedRealloc;
    return sqlite3_config(SQLITE_CONFIG_MALLOC, &charged) == SQLITE_OK;
}

} // namespace querychild

#include "CooperativeLock.h"

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// Ticket lock: a thread draws the next ticket and waits until it is served. Each hand-off serves
// exactly the next ticket, so waiters are served in arrival order.
struct TicketLock
{
    std::mutex mutex;
    std::condition_variable served;
    std::uint64_t nextTicket = 0;
    std::uint64_t nowServing = 0;
    std::thread::id owner;   // default id: nobody holds it
    int depth = 0;           // levels the owner holds

    void acquire(int levels)
    {
        std::unique_lock guard(mutex);
        if (owner == std::this_thread::get_id()) {
            depth += levels;
            return;
        }
        waitInLine(guard, nextTicket++, levels);
    }

    // Caller holds `mutex` through `guard`.
    void waitInLine(std::unique_lock<std::mutex> &guard, std::uint64_t ticket, int levels)
    {
        served.wait(guard, [&] { return nowServing == ticket; });
        owner = std::this_thread::get_id();
        depth = levels;
    }

    // Caller holds `mutex` and the lock.
    void handOff()
    {
        owner = std::thread::id();
        depth = 0;
        ++nowServing;
        served.notify_all();
    }
};

TicketLock &theLock()
{
    static TicketLock lock;
    return lock;
}

} // namespace

void CooperativeLock::lock()
{
    theLock().acquire(1);
}

void CooperativeLock::unlock()
{
    TicketLock &l = theLock();
    std::lock_guard guard(l.mutex);
    if (l.owner != std::this_thread::get_id() || l.depth == 0)
        return; // not ours: a stray unlock must not hand someone else's lock away
    if (--l.depth == 0)
        l.handOff();
}

bool CooperativeLock::isHeldByCurrentThread()
{
    TicketLock &l = theLock();
    std::lock_guard guard(l.mutex);
    return l.owner == std::this_thread::get_id() && l.depth > 0;
}

int CooperativeLock::releaseAll()
{
    TicketLock &l = theLock();
    std::lock_guard guard(l.mutex);
    if (l.owner != std::this_thread::get_id())
        return 0;
    const int depth = l.depth;
    l.handOff();
    return depth;
}

void CooperativeLock::reacquire(int depth)
{
    if (depth > 0)
        theLock().acquire(depth);
}

void CooperativeLock::yield()
{
    TicketLock &l = theLock();
    std::unique_lock guard(l.mutex);
    if (l.owner != std::this_thread::get_id())
        return;
    if (l.nextTicket == l.nowServing + 1)
        return; // only our own ticket is out: nobody waits
    const int depth = l.depth;
    l.handOff();
    // Draw the new ticket before letting go of the mutex, so the yielder is in line behind exactly those
    // who waited before it, however late the OS schedules it again.
    l.waitInLine(guard, l.nextTicket++, depth);
}

} // namespace platform

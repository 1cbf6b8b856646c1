#pragma once

// The one process-wide lock that keeps the design's cooperative-thread guarantee on real threads:
// whoever runs the system's code holds it (the main thread while it dispatches an event, a worker for
// its whole run), and gives it up only at a yield point or while it waits. Shared objects (database
// connections, settings, word lists) therefore need no locks of their own.
//
// The hand-off is first come, first served (a ticket lock), so a thread that gives the lock up and
// asks for it again at once queues behind every thread already waiting: neither side starves.
// A thread may take the lock again while it holds it (the main thread does at every nested event).
namespace platform {

class CooperativeLock final
{
public:
    CooperativeLock() = delete;

    // Takes the lock, waiting in line; recursive for the thread that holds it.
    static void lock();
    // Gives up one level taken by lock(); the last level hands the lock to the next in line.
    static void unlock();
    static bool isHeldByCurrentThread();

    // Gives up every level the calling thread holds and returns how many (0 when it held none).
    static int releaseAll();
    // Takes the lock back with that many levels, waiting in line; 0 does nothing.
    static void reacquire(int depth);

    // Gives the lock to whoever waits and takes it back; returns at once when nobody waits.
    // Does nothing for a thread that does not hold the lock.
    static void yield();

    // Scope that holds the lock.
    class Locked final
    {
    public:
        Locked() { lock(); }
        ~Locked() { unlock(); }
        Locked(const Locked &) = delete;
        Locked &operator=(const Locked &) = delete;
    };

    // Scope that gives up the lock (all levels) and takes it back at its end. For waiting, and for pure
    // computation that touches nothing shared; say at the use why it is safe. A Thread killed while
    // inside such a scope ends at its next yield, not at the end of the scope.
    class Unlocked final
    {
    public:
        Unlocked() : m_depth(releaseAll()) {}
        ~Unlocked() { reacquire(m_depth); }
        Unlocked(const Unlocked &) = delete;
        Unlocked &operator=(const Unlocked &) = delete;

    private:
        const int m_depth;
    };
};

} // namespace platform

#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>

namespace platform {

// The memory bound shared by the query processes on one project file (platform::QueryProcess): a window may run
// several statements of SQL read from the file at once (a count, a read, a report), and together they take no more
// than the bound. Each live process has a slot in a small shared segment where it charges what SQLite holds in it,
// in whole reservations (platform/query/sharedbudget.h); an allocation that would take the slots' sum past the bound
// fails there, as SQLite's own bound does. The application clears a slot when it reaps its process, so a killed
// process's charges are given back at once. Used from any thread.
//
// The segment is written by every process on the file, so no slot is trusted: each is read as a charge between 0 and
// the reader's bound (ReadCharge), sums saturate, and a process keeps its own charge itself rather than reading it
// back. A stop at the shared bound that the others' charges brought is told apart from the condition's own
// (HeldByOthersMessage): it says nothing of the condition, which runs again.
class QueryMemory final
{
public:
    static constexpr int kSlots = 64;

    // The shared segment's layout, the same in the application and the process.
    struct Segment
    {
        std::atomic<std::int64_t> charged[kSlots]; // bytes reserved by the process in each slot
    };
    static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the segment is shared between processes");

    // Past its bound, a slot may honestly hold this much more: the reservation that rounds up its last allocation
    // and the one kept unused before memory is given back.
    static constexpr std::int64_t kOvershoot = std::int64_t(2) << 20;

    // A slot's value as a charge, read by a process whose bound is bound: a negative one, or one past the bound and
    // its overshoot, is no charge a process on the file can hold and counts as none; the rest at most the bound.
    static std::int64_t ReadCharge(std::int64_t value, std::int64_t bound);
    // a + b, saturating at the largest value.
    static std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b);

    // The words of a stop at the shared bound while the other processes on the file held more of it than idle
    // processes do: the condition was refused before it alone needed the bound, and runs again. Callers tell it
    // by its start (kHeldByOthers); it is no "The query was stopped …" of the condition's own limits.
    static constexpr const char kHeldByOthers[] = "The project's other queries held the memory for SQL read from a file";
    static QString HeldByOthersMessage(std::int64_t others, std::int64_t bound);

    class Budget;

    // One process's share: held from before its start until it is reaped. Empty when no slot could be had.
    class Slot
    {
    public:
        Slot() = default;
        Slot(Slot &&other) noexcept;
        Slot &operator=(Slot &&other) noexcept;
        ~Slot();
        explicit operator bool() const { return m_budget != nullptr; }
        // The segment's descriptor (close-on-exec: the process gets a copy) and the process's slot in it.
        int descriptor() const;
        int index() const { return m_index; }
        // The process is gone: what it charged is given back.
        void release();

    private:
        friend class QueryMemory;
        std::shared_ptr<Budget> m_budget;
        int m_index = -1;
    };

    // A free slot in the budget of the file (its canonical path; one segment for every process on it).
    // Empty, with the reason in error, when no segment can be made or every slot is taken.
    static Slot Take(const QString &file, QString &error);
    // What the processes on the file have charged now, in bytes (0 when none runs): negative slots as none, the sum
    // saturating.
    static qint64 Charged(const QString &file);
};

} // namespace platform

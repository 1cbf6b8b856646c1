/*
 * Hands out slots in an anonymous shared memory segment, one segment per database file, and sums
 * what the slots hold. Take finds or creates the file's Budget and reserves an index; the Slot
 * shares ownership of that Budget, so the mapping and descriptor last until the last owner lets
 * go. The registry holds weak pointers only and has its own mutex, while each Budget guards its
 * slot bookkeeping with another.
 */
#include "QueryMemory.h"

#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <iterator>
#include <limits>
#include <mutex>
#include <utility>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace platform {

// One file's segment. A slot is free when no live process of ours charges it; a freed slot is zero, and so is every
// free slot after each take and give (a process may have written into one that is not its own).
class QueryMemory::Budget
{
public:
    Budget(int descriptor, Segment *segment) : m_descriptor(descriptor), m_segment(segment) {}
    ~Budget()
    {
        ::munmap(m_segment, sizeof(Segment));
        ::close(m_descriptor);
    }
    Budget(const Budget &) = delete;
    Budget &operator=(const Budget &) = delete;

    int descriptor() const { return m_descriptor; }
    // Returns the lowest free index, or -1 when all are taken. Occupancy comes from m_taken, which
    // is private to this process, not from the shared values.
    int take()
    {
        const std::lock_guard lock(m_mutex);
        int taken = -1;
        for (int i = 0; i < kSlots && taken < 0; ++i)
            if (!m_taken[i]) {
                m_taken[i] = true;
                taken = i;
                m_segment->charged[i].store(0);
            }
        clearFree();
        return taken;
    }
    void give(int index)
    {
        const std::lock_guard lock(m_mutex);
        m_segment->charged[index].store(0);
        m_taken[index] = false;
        clearFree();
    }
    // Takes no lock: slots are loaded one after another while processes may be writing, so the sum
    // is not a snapshot of one instant.
    qint64 charged() const
    {
        std::int64_t sum = 0;
        for (const std::atomic<std::int64_t> &slot : m_segment->charged)
            sum = SaturatingAdd(sum, std::max<std::int64_t>(slot.load(), 0));
        return sum;
    }

private:
    // Under m_mutex.
    void clearFree()
    {
        for (int i = 0; i < kSlots; ++i)
            if (!m_taken[i])
                m_segment->charged[i].store(0);
    }

    const int m_descriptor;
    Segment *const m_segment;
    std::mutex m_mutex;
    bool m_taken[kSlots] = {};
};

namespace {

std::mutex s_budgetsMutex;
// Each file's budget while a slot of it is held; made again, all zero, once none is.
std::map<QString, std::weak_ptr<QueryMemory::Budget>> s_budgets;

// Links to one file resolve to the same key and so share a budget. A file that does not exist has
// no canonical path, hence the absolute one.
QString budgetKey(const QString &file)
{
    const QFileInfo info(file);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? info.absoluteFilePath() : canonical;
}

} // namespace

std::int64_t QueryMemory::ReadCharge(std::int64_t value, std::int64_t bound)
{
    // With a bound of 100 MiB, 102 MiB is within the overshoot and reads as 100, while 103 MiB
    // reads as 0. Negative values are ruled out first, so the subtraction cannot overflow.
    if (value < 0 || bound <= 0 || value - bound > kOvershoot)
        return 0;
    return std::min(value, bound);
}

std::int64_t QueryMemory::SaturatingAdd(std::int64_t a, std::int64_t b)
{
    std::int64_t sum = 0;
    // Addition overflows only when both operands have the same sign, so the sign of b tells which
    // end to stop at.
    return __builtin_add_overflow(a, b, &sum) ? (b < 0 ? std::numeric_limits<std::int64_t>::min()
                                                       : std::numeric_limits<std::int64_t>::max())
                                              : sum;
}

QString QueryMemory::HeldByOthersMessage(std::int64_t others, std::int64_t bound)
{
    // Rounds up without adding to the byte count first, which could overflow: one byte over 1 MiB
    // shows as 2.
    const auto mib = [](std::int64_t bytes) { return bytes / (1 << 20) + (bytes % (1 << 20) > 0 ? 1 : 0); };
    return QStringLiteral("%1 (%2 MiB of the %3 MiB limit) when this query needed more")
        .arg(QLatin1String(kHeldByOthers))
        .arg(mib(others))
        .arg(mib(bound));
}

QueryMemory::Slot::Slot(Slot &&other) noexcept
    : m_budget(std::move(other.m_budget)), m_index(std::exchange(other.m_index, -1))
{
}

QueryMemory::Slot &QueryMemory::Slot::operator=(Slot &&other) noexcept
{
    if (this != &other) {
        // The slot held so far must be given back before its budget and index are overwritten, or
        // it would stay taken.
        release();
        m_budget = std::move(other.m_budget);
        m_index = std::exchange(other.m_index, -1);
    }
    return *this;
}

QueryMemory::Slot::~Slot()
{
    release();
}

int QueryMemory::Slot::descriptor() const
{
    return m_budget ? m_budget->descriptor() : -1;
}

// May be called repeatedly: after the first call there is no budget left to give to. The index is
// returned before the reference is dropped, as that may destroy the Budget.
void QueryMemory::Slot::release()
{
    if (m_budget)
        m_budget->give(m_index);
    m_budget.reset();
    m_index = -1;
}

QueryMemory::Slot QueryMemory::Take(const QString &file, QString &error)
{
    std::shared_ptr<Budget> budget;
    {
        const std::lock_guard lock(s_budgetsMutex);
        const QString key = budgetKey(file);
        budget = s_budgets[key].lock();
        if (!budget) {
            // Drops entries whose budgets are gone, including the empty one the lookup above just
            // added for this key. If creation then fails, the registry keeps nothing for the file.
            for (auto it = s_budgets.begin(); it != s_budgets.end();)
                it = it->second.expired() ? s_budgets.erase(it) : std::next(it);
            const int made = ::memfd_create("orvanta-query-memory", MFD_CLOEXEC);
            // Above the descriptors a process is given (3 and 4), so that no copy made at its start overwrites it.
            const int descriptor = made >= 0 ? ::fcntl(made, F_DUPFD_CLOEXEC, 5) : -1;
            // The duplicate keeps the memory file alive, so the first descriptor can go.
            if (made >= 0)
                ::close(made);
            if (descriptor < 0 || ::ftruncate(descriptor, sizeof(Segment)) != 0) {
                error = QString::fromLocal8Bit(std::strerror(errno));
                if (descriptor >= 0)
                    ::close(descriptor);
                return {};
            }
            void *mapped = ::mmap(nullptr, sizeof(Segment), PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
            if (mapped == MAP_FAILED) {
                // The reason is read before close, which may change errno.
                error = QString::fromLocal8Bit(std::strerror(errno));
                ::close(descriptor);
                return {};
            }
            // A new file's pages read as zero, which is every slot's atomic zero.
            budget = std::make_shared<Budget>(descriptor, static_cast<Segment *>(mapped));
            s_budgets[key] = budget;
        }
    }
    Slot slot;
    // Done outside the registry lock; the local shared pointer keeps the budget alive meanwhile.
    // It moves into the slot only on success, so a failed take leaves nothing to release.
    slot.m_index = budget->take();
    if (slot.m_index < 0) {
        error = QStringLiteral("%1 queries of SQL read from a file already run on this project").arg(kSlots);
        return {};
    }
    slot.m_budget = std::move(budget);
    return slot;
}

qint64 QueryMemory::Charged(const QString &file)
{
    std::shared_ptr<Budget> budget;
    {
        const std::lock_guard lock(s_budgetsMutex);
        // Uses find rather than the index operator, so asking about a file adds no entry.
        const auto it = s_budgets.find(budgetKey(file));
        if (it != s_budgets.end())
            budget = it->second.lock();
    }
    return budget ? budget->charged() : 0;
}

} // namespace platform

/*
 * Lends separately loaded copies of libtidy to threads, one lease per copy at a time. A lease's
 * constructor asks the process-wide pool for an idle copy; the pool loads another if none is idle
 * and it may still grow, and otherwise blocks until a lease ends and its destructor hands a copy
 * back. Copies normally come from one in-memory image of the library file, with a libtidy already
 * in the global scope or a plain load of the file as single-copy alternatives. One mutex guards
 * the list, the busy marks and the flags, and stays held while a copy loads.
 */
#include "TidyLibrary.h"

#include <foundation/RuntimeExceptionPlus.h>

#include <QFile>

#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#ifndef ORVANTA_TIDY_FILE
#error "ORVANTA_TIDY_FILE names the libtidy file to load"
#endif

namespace analysis {

namespace {

template<typename T> bool resolve(void *handle, const char *name, T &into)
{
    into = reinterpret_cast<T>(dlsym(handle, name));
    return into != nullptr;
}

// Stops at the first missing name, so after false the table may be partly filled and must be
// discarded.
bool resolveAll(void *handle, TidyFunctions &f)
{
    return resolve(handle, "tidyCreate", f.create) && resolve(handle, "tidyRelease", f.release)
        && resolve(handle, "tidyBufInit", f.bufInit) && resolve(handle, "tidyBufFree", f.bufFree)
        && resolve(handle, "tidyOptSetValue", f.optSetValue) && resolve(handle, "tidySetErrorBuffer", f.setErrorBuffer)
        && resolve(handle, "tidySetInCharEncoding", f.setInCharEncoding)
        && resolve(handle, "tidyParseString", f.parseString) && resolve(handle, "tidyRunDiagnostics", f.runDiagnostics)
        && resolve(handle, "tidyErrorCount", f.errorCount) && resolve(handle, "tidyWarningCount", f.warningCount);
}

// Has no destructor, so copying one into the vector closes nothing; the pool's destructor closes
// the handle and descriptor.
struct Copy
{
    void *handle = nullptr; // null for the global scope's own libtidy
    int fd = -1;            // the memory file the copy was loaded from
    TidyFunctions functions;
    bool busy = false;
};

} // namespace

class TidyLibraryPool final
{
public:
    static TidyLibraryPool &instance()
    {
        static TidyLibraryPool pool;
        return pool;
    }

    ~TidyLibraryPool()
    {
        for (Copy &copy : m_copies) {
            if (copy.handle)
                dlclose(copy.handle);
            if (copy.fd >= 0)
                ::close(copy.fd);
        }
    }

    // Returns the index to pass to release(), or -1 with functions untouched when not even one
    // copy could be loaded.
    int acquire(const TidyFunctions *&functions)
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            for (size_t i = 0; i < m_copies.size(); ++i) {
                if (!m_copies[i].busy) {
                    m_copies[i].busy = true;
                    functions = &m_copies[i].functions;
                    return static_cast<int>(i);
                }
            }
            if (!m_full && loadOne()) {
                m_copies.back().busy = true;
                functions = &m_copies.back().functions;
                return static_cast<int>(m_copies.size() - 1);
            }
            if (m_copies.empty())
                return -1;
            // Waiting gives up the mutex so that release() can get in; the loop then scans again,
            // because another thread may have taken the freed copy first.
            m_freed.wait(lock);
        }
    }

    void release(int copy)
    {
        {
            const std::lock_guard lock(m_mutex);
            m_copies[static_cast<size_t>(copy)].busy = false;
        }
        // Notified after the inner scope has unlocked, so the woken thread need not wait for this
        // one; one copy was freed, so one waiter is enough.
        m_freed.notify_one();
    }

    TidyLibraryState state()
    {
        const std::lock_guard lock(m_mutex);
        return TidyLibraryState{static_cast<int>(m_copies.size()), m_oneAtATime};
    }

private:
    TidyLibraryPool() = default;

    // Called with the mutex held. The vector never reallocates: its room is reserved up front, so
    // the leased functions stay where they are.
    bool loadOne()
    {
        if (m_copies.empty()) {
            m_copies.reserve(kMaxCopies);
            Copy global;
            // Tried only before the first load; later copies use RTLD_LOCAL and so never show up
            // in this lookup.
            if (resolveAll(RTLD_DEFAULT, global.functions)) {
                // Linked in by someone: every copy would bind its internal calls to that one.
                m_oneAtATime = m_full = true;
                m_copies.push_back(global);
                return true;
            }
            QFile file(QStringLiteral(ORVANTA_TIDY_FILE));
            if (file.open(QIODevice::ReadOnly))
                m_image = file.readAll();
        }
        Copy copy;
        if (!m_image.isEmpty())
            copy = fromMemory();
        if (!copy.handle && m_copies.empty()) {
            // No memory file to be had: the file itself, one check at a time.
            copy.handle = dlopen(ORVANTA_TIDY_FILE, RTLD_NOW | RTLD_LOCAL);
            if (copy.handle && !resolveAll(copy.handle, copy.functions)) {
                dlclose(copy.handle);
                copy.handle = nullptr;
            }
            if (!copy.handle) {
                const char *error = dlerror();
                RuntimeExceptionPlus::DebugLog(QStringLiteral("HTML Tidy could not be loaded from %1: %2")
                                         .arg(QStringLiteral(ORVANTA_TIDY_FILE), QString::fromLocal8Bit(error ? error : "")));
                m_full = true;
                return false;
            }
            m_oneAtATime = m_full = true;
        }
        // Reached when copies already exist: growth ends for good, and callers share what is
        // loaded by waiting.
        if (!copy.handle) {
            m_full = true;
            return false;
        }
        m_copies.push_back(copy);
        // With 8 hardware threads the limit is 9 copies; with 64 it is 33, and if the count is
        // unknown (0) it is 2.
        if (m_copies.size() >= kMaxCopies)
            m_full = true;
        return true;
    }

    Copy fromMemory() const
    {
        Copy copy;
        copy.fd = memfd_create("libtidy", MFD_CLOEXEC);
        if (copy.fd < 0)
            return {};
        qsizetype written = 0;
        // A write may take only part of the data, so each pass continues at the offset reached;
        // after an early stop the size check below keeps a truncated image from being loaded.
        while (written < m_image.size()) {
            const ssize_t n = ::write(copy.fd, m_image.constData() + written, static_cast<size_t>(m_image.size() - written));
            if (n <= 0)
                break;
            written += n;
        }
        if (written == m_image.size()) {
            // Each path is distinct while its descriptor stays open, so the loader never takes one
            // copy for another by name.
            const QByteArray path = "/proc/self/fd/" + QByteArray::number(copy.fd);
            copy.handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
            if (copy.handle && !resolveAll(copy.handle, copy.functions)) {
                dlclose(copy.handle);
                copy.handle = nullptr;
            }
        }
        if (!copy.handle) {
            ::close(copy.fd);
            return {};
        }
        return copy;
    }

    // The threads that ever check at once: the advisor's own and one helper per other core.
    static inline const size_t kMaxCopies = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 32) + 1;

    std::mutex m_mutex;
    std::condition_variable m_freed;
    std::vector<Copy> m_copies;
    // Read once and kept, so later copies need no further file access.
    QByteArray m_image;
    bool m_full = false;
    bool m_oneAtATime = false;
};

TidyLease::TidyLease()
{
    const TidyFunctions *functions = nullptr;
    m_copy = TidyLibraryPool::instance().acquire(functions);
    m_functions = m_copy >= 0 ? functions : nullptr;
}

TidyLease::~TidyLease()
{
    if (m_copy >= 0)
        TidyLibraryPool::instance().release(m_copy);
}

// A snapshot that loads nothing: before the first lease it reports 0 copies and false.
TidyLibraryState tidyLibraryState()
{
    return TidyLibraryPool::instance().state();
}

} // namespace analysis

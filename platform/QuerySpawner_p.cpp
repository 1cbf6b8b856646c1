#include "QuerySpawner_p.h"

#include <cerrno>
#include <cstdint>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char **environ;

namespace platform {

QuerySpawner &QuerySpawner::instance()
{
    static QuerySpawner spawner;
    return spawner;
}

QuerySpawner::QuerySpawner()
    : m_wake(::eventfd(0, EFD_CLOEXEC))
{
    if (m_wake >= 0)
        m_thread = std::thread([this] { run(); });
}

QuerySpawner::~QuerySpawner()
{
    if (m_thread.joinable()) {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        wake();
        m_thread.join();
    }
    for (const Watch &watch : m_watches)
        ::close(watch.pidfd);
    if (m_wake >= 0)
        ::close(m_wake);
}

void QuerySpawner::wake()
{
    const std::uint64_t one = 1;
    while (::write(m_wake, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

int QuerySpawner::spawn(const char *const argv[], int childSocket, int budget, const void *owner, std::function<void(pid_t)> ended,
                        pid_t &pid)
{
    struct Call
    {
        bool done = false;
        int error = ECANCELED;
        pid_t pid = -1;
    } call;
    auto start = [&] {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, childSocket, 3); // dup2 drops close-on-exec from the copy
        if (budget >= 0)
            posix_spawn_file_actions_adddup2(&actions, budget, 4);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        call.error = posix_spawn(&call.pid, argv[0], &actions, &attributes, const_cast<char *const *>(argv), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (call.error != 0)
            return;
        // Opened before anyone may reap the child, so it is this child's whatever pid comes later. Without pidfds
        // (Linux before 5.3) an idle child's death is seen at the next query.
        if (!m_thread.joinable())
            return;
        const int pidfd = int(::syscall(SYS_pidfd_open, call.pid, 0));
        const std::lock_guard lock(m_mutex);
        if (pidfd >= 0)
            m_watches.push_back({owner, call.pid, pidfd, std::move(ended)});
    };
    if (!m_thread.joinable()) {
        // Without a thread of its own (no eventfd), started here: the child then dies with this thread.
        start();
        pid = call.pid;
        return call.error;
    }
    std::unique_lock lock(m_mutex);
    if (m_stopping)
        return ECANCELED;
    m_tasks.push_back([&] {
        start();
        const std::lock_guard done(m_mutex);
        call.done = true;
        m_done.notify_all();
    });
    wake();
    m_done.wait(lock, [&] { return call.done; });
    pid = call.pid;
    return call.error;
}

void QuerySpawner::unwatch(const void *owner)
{
    {
        const std::lock_guard lock(m_mutex);
        for (Watch &watch : m_watches)
            if (watch.owner == owner) {
                watch.owner = nullptr;
                watch.ended = nullptr;
            }
    }
    wake(); // so that the thread lets go of their descriptors
}

void QuerySpawner::run()
{
    std::vector<pollfd> polled;
    std::vector<Watch *> watched; // the list's elements stay put: only this thread erases them
    for (;;) {
        polled.assign(1, pollfd{m_wake, POLLIN, 0});
        watched.clear();
        {
            const std::lock_guard lock(m_mutex);
            for (auto it = m_watches.begin(); it != m_watches.end();) {
                if (!it->owner) {
                    ::close(it->pidfd);
                    it = m_watches.erase(it);
                    continue;
                }
                polled.push_back(pollfd{it->pidfd, POLLIN, 0});
                watched.push_back(&*it);
                ++it;
            }
        }
        if (::poll(polled.data(), nfds_t(polled.size()), -1) < 0)
            continue; // EINTR
        if (polled[0].revents) {
            std::uint64_t count = 0;
            while (::read(m_wake, &count, sizeof count) < 0 && errno == EINTR) {
            }
            std::vector<std::function<void()>> tasks;
            bool stopping = false;
            {
                const std::lock_guard lock(m_mutex);
                stopping = m_stopping;
                tasks.swap(m_tasks);
            }
            // A start asked for as the application ends is still answered (its child dies with this thread).
            for (const auto &task : tasks)
                task();
            if (stopping)
                return;
        }
        for (size_t i = 1; i < polled.size(); ++i) {
            if (!polled[i].revents)
                continue;
            const std::lock_guard lock(m_mutex);
            Watch &watch = *watched[i - 1];
            if (!watch.owner)
                continue;
            const std::function<void(pid_t)> ended = std::move(watch.ended);
            watch.owner = nullptr;
            ended(watch.pid); // under m_mutex, so that unwatch() waits for it
        }
    }
}

} // namespace platform

#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {

// Starts the query processes and watches them, on one thread that lives as long as the application. A child asks
// for SIGKILL at its parent's death (PR_SET_PDEATHSIG), and Linux sends it when the *thread* that started it ends:
// started from a worker thread that ends, a child would die under its query; started here, it dies with the
// application, stopped or not. The same thread sees a child end (its pidfd) while nobody waits on it, so an idle
// child that dies is reaped at once rather than at the next query.
class QuerySpawner final
{
public:
    static QuerySpawner &instance();
    ~QuerySpawner();
    QuerySpawner(const QuerySpawner &) = delete;
    QuerySpawner &operator=(const QuerySpawner &) = delete;

    // Starts program (argv[0] is its path) with childSocket on descriptor 3, budget (when not -1) on 4 and an empty
    // signal mask. 0 and pid set, or the errno of the failure. Once it runs, ended(pid) is called on the spawner's thread, at most once, when the
    // process has ended, unless unwatch(owner) came first. The process is not reaped: that is the owner's.
    int spawn(const char *const argv[], int childSocket, int budget, const void *owner, std::function<void(pid_t)> ended,
              pid_t &pid);
    // No call of an `ended` of owner's runs or will run once this returns. Not to be called from an `ended`.
    void unwatch(const void *owner);

private:
    struct Watch
    {
        const void *owner; // nullptr once unwatched: the thread closes it
        pid_t pid;
        int pidfd;
        std::function<void(pid_t)> ended;
    };

    QuerySpawner();
    void run();
    void wake();

    std::mutex m_mutex; // the tasks, the watches, and each `ended` while it runs
    std::condition_variable m_done;
    std::vector<std::function<void()>> m_tasks;
    std::list<Watch> m_watches;
    bool m_stopping = false;
    int m_wake = -1; // an eventfd
    std::thread m_thread;
};

} // namespace platform

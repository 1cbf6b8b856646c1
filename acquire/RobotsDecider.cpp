/*
 * Worker threads take jobs from a shared queue, decide each with the mutex released, and collect
 * the results until take() fetches them. One mutex guards the queue, the results, the probe and
 * the ending flag. The ready callback runs only when a result joins an empty list, so three
 * decisions finished before one take() raise it once.
 */
#include "RobotsDecider.h"

#include <algorithm>

RobotsDecider::RobotsDecider(int threads, std::function<void()> ready)
    : m_ready(std::move(ready))
{
    for (int i = 0; i < std::max(1, threads); ++i)
        m_threads.emplace_back([this] { run(); });
}

RobotsDecider::~RobotsDecider()
{
    {
        std::lock_guard lock(m_mutex);
        m_ending = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        thread.join();
}

void RobotsDecider::add(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

std::vector<RobotsDecider::Decision> RobotsDecider::take()
{
    std::lock_guard lock(m_mutex);
    return std::exchange(m_done, {});
}

void RobotsDecider::clear()
{
    // A decision already under way is not reached and still lands in m_done later; its round marks
    // it as old.
    std::lock_guard lock(m_mutex);
    m_jobs.clear();
    m_done.clear();
}

void RobotsDecider::setProbe(std::function<void()> probe)
{
    std::lock_guard lock(m_mutex);
    m_probe = std::move(probe);
}

void RobotsDecider::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_ending || !m_jobs.empty(); });
        if (m_ending)
            return;
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        const std::function<void()> probe = m_probe;
        lock.unlock();
        if (probe)
            probe();
        HTTPRobots::DecisionCost cost;
        bool excluded = true;
        std::exception_ptr failure;
        // An exception leaving a thread's function would end the program, so it travels with the
        // decision, and excluded stays true.
        try {
            excluded = job.rules->DisallowFor(QString::fromLatin1(kProductToken), job.path, &cost);
        } catch (...) {
            failure = std::current_exception();
        }
        // Released before locking: this may be the last reference to the rules, and freeing them
        // would hold up the other threads.
        job.path = QString();
        job.rules.reset();
        lock.lock();
        const bool first = m_done.empty();
        m_done.push_back({job.row, job.round, excluded, cost.work, std::move(failure)});
        if (first && m_ready) {
            lock.unlock();
            m_ready();
            lock.lock();
        }
    }
}

#pragma once

#include <analysis/HTTPRobots.h>

#include <QString>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The crawl's robots.txt decisions, made on a thread of their own: one decision of a costly file may take
// a hundred milliseconds or more, which the main thread cannot spend in one stretch. Jobs are begun in the
// order they are added, on a few threads, outside the cooperative lock: a decision is pure computation
// over the shared rules, which nothing changes once shared (a new file is a new object), and its own
// address reader and index; it touches nothing else of the system.
class RobotsDecider
{
public:
    static constexpr char kProductToken[] = "Orvanta";   // the crawl's name in robots.txt groups
    struct Job
    {
        int row = -1;
        quint64 round = 0;   // the crawl's round of decisions: a stop begins another, the older ones are dropped
        std::shared_ptr<const HTTPRobots> rules;
        QString path;
    };
    struct Decision
    {
        int row = -1;
        quint64 round = 0;
        bool excluded = false;
        qint64 work = 0;   // HTTPRobots::DecisionCost::work
        std::exception_ptr failure;   // what the decision threw (the owner reports it), else empty
    };

    // ready is called on the deciding thread when decisions wait and none waited before: only a post to
    // the owner's thread belongs there.
    RobotsDecider(int threads, std::function<void()> ready);
    ~RobotsDecider();   // the decisions under way are finished, the others dropped
    RobotsDecider(const RobotsDecider &) = delete;
    RobotsDecider &operator=(const RobotsDecider &) = delete;

    void add(Job job);
    std::vector<Decision> take();
    // Drops the jobs not begun and the decisions not taken.
    void clear();
    // Tests: called on the deciding thread before each decision.
    void setProbe(std::function<void()> probe);

private:
    void run();

    std::function<void()> m_ready;
    std::function<void()> m_probe;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::vector<Decision> m_done;
    bool m_ending = false;
    std::vector<std::thread> m_threads;   // last: they start once the rest is made
};

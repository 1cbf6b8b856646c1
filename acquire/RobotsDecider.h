#pragma once

#include <analysis/HTTPRobots.h>

#include <QString>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// The crawl's robots.txt decisions, made on a thread of their own: one decision of a costly file may take
// a hundred milliseconds or more, which the main thread cannot spend in one stretch. Jobs are begun in the
// order they are added, on a few threads (a decision's memory is its own); the rules are shared, read
// only, by the jobs that use them.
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

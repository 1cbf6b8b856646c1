#include "CrawlPageWork.h"

#include <platform/CooperativeLock.h>

#include <system_error>

CrawlPageWork::CrawlPageWork(int helpers, Work work, std::function<void()> ready)
    : m_work(std::move(work))
    , m_ready(std::move(ready))
{
    m_threads.reserve(size_t(qMax(0, helpers)));
    try {
        for (int i = 0; i < helpers; ++i)
            m_threads.emplace_back([this, i] { run(i); });
    } catch (const std::system_error &) {
        // Fewer helpers, or none: the crawl then does the work on its own thread.
    }
}

CrawlPageWork::~CrawlPageWork()
{
    {
        const std::lock_guard guard(m_mutex);
        m_stopping = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    // The helpers never need the cooperative lock: joining while holding it cannot block them.
    for (std::thread &t : m_threads)
        t.join();
}

void CrawlPageWork::add(CrawlPageJob job)
{
    bool wake = false;
    {
        const std::lock_guard guard(m_mutex);
        m_jobs.push_back(std::move(job));
        wake = m_sleeping > 0;
    }
    if (wake) // a busy helper takes the job when it is done: no wake-up to pay for
        m_wake.notify_one();
}

std::vector<CrawlPageResult> CrawlPageWork::take()
{
    const std::lock_guard guard(m_mutex);
    m_resultBytes = 0;
    return std::exchange(m_results, {});
}

qint64 CrawlPageWork::waitingBytes()
{
    const std::lock_guard guard(m_mutex);
    return m_resultBytes;
}

QString CrawlPageResult::link(int i) const
{
    const QByteArrayView text = links.utf8At(i);
    return text.startsWith('/') ? origin + QString::fromUtf8(text) : QString::fromUtf8(text);
}

bool CrawlPageResult::addLink(QStringView url)
{
    const bool own = !origin.isEmpty() && url.size() > origin.size() && url.startsWith(origin)
        && url.at(origin.size()) == u'/';
    return links.append(own ? url.mid(origin.size()) : url);
}

void CrawlPageWork::waitIdle()
{
    const platform::CooperativeLock::Unlocked unlocked; // only this object's own state is touched meanwhile
    std::unique_lock guard(m_mutex);
    m_idle.wait(guard, [this] { return m_jobs.empty() && m_busy == 0; });
}

void CrawlPageWork::run(int helper)
{
    std::unique_lock guard(m_mutex);
    for (;;) {
        if (!m_stopping && m_jobs.empty()) {
            ++m_sleeping;
            m_wake.wait(guard, [this] { return m_stopping || !m_jobs.empty(); });
            --m_sleeping;
        }
        if (m_stopping)
            return;
        CrawlPageJob job = std::move(m_jobs.front());
        m_jobs.pop_front();
        ++m_busy;
        guard.unlock();
        CrawlPageResult result;
        try {
            result = m_work(job, helper);
        } catch (...) {
            result = CrawlPageResult();
            result.failure = std::current_exception();
        }
        result.row = job.row;
        result.bodyBytes = job.bodyBytes;
        // Trimmed before it waits: the text grew by doubling.
        result.links.squeeze();
        guard.lock();
        m_resultBytes += result.heldBytes();
        --m_busy;
        const bool first = m_results.empty();
        m_results.push_back(std::move(result));
        if (first)
            m_ready();
        m_idle.notify_all();
    }
}

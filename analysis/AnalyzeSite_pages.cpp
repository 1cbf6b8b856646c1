// The page run over many pages: the content rule's pure part (Tidy's check, plain text, reading
// grade) is made for the pages ahead by helper threads while this thread runs the rules in order.
#include "AnalyzeSite.h"

#include "AnalyzeSite_content.h"
#include "mAnalyze.h"

#include <db/DBAnalyze.h>
#include <platform/CooperativeLock.h>
#include <platform/Dictionary.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

using AnalyzeSiteRules::ContentFacts;

namespace {

// Helpers beside this thread, which runs the rules: one per other core.
int helperCount()
{
    const unsigned cores = std::thread::hardware_concurrency();
    return static_cast<int>(std::clamp(cores, 1u, 17u)) - 1;
}

} // namespace

// Pages wait in submission order; helpers take the oldest that nobody took yet. A helper runs only
// makeContentFacts on a copy of the page's source (QString's sharing is thread-safe) and touches
// nothing else of the system, so it never takes the cooperative lock.
class AnalyzeSite::ContentAhead final
{
public:
    // offensiveWords: the shared offensive-word list as the run begins (may be null); the helpers
    // look words up in a copy of it made here, under the cooperative lock.
    ContentAhead(int helpers, std::shared_ptr<platform::Dictionary> offensiveWords)
        : m_offensiveSource(std::move(offensiveWords)),
          m_offensiveCopy(m_offensiveSource ? std::make_unique<const platform::Dictionary>(*m_offensiveSource) : nullptr)
    {
        m_helpers.reserve(static_cast<size_t>(helpers));
        try {
            for (int i = 0; i < helpers; ++i)
                m_helpers.emplace_back([this] { work(); });
        } catch (const std::system_error &) {
            // Fewer helpers, or none: the run then goes page by page.
        }
    }

    int Helpers() const { return static_cast<int>(m_helpers.size()); }

    ~ContentAhead()
    {
        {
            const std::lock_guard guard(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread &helper : m_helpers)
            helper.join();
    }

    ContentAhead(const ContentAhead &) = delete;
    ContentAhead &operator=(const ContentAhead &) = delete;

    // Pages by their place in the run, with their sources. Pages come a batch at a time and this
    // thread wakes one helper per batch; a helper that takes a page and finds more wakes the next
    // one. Waking the helpers here, one per page or all at once, cost this thread (the run's bound)
    // more than the rest of a page's bookkeeping.
    void Add(std::vector<std::pair<qsizetype, QString>> pages)
    {
        if (pages.empty())
            return;
        {
            const std::lock_guard guard(m_mutex);
            for (auto &[position, source] : pages) {
                auto job = std::make_shared<Job>();
                job->position = position;
                job->source = std::move(source);
                m_pages.push_back(job);
                m_waiting.push_back(std::move(job));
            }
        }
        m_wake.notify_one();
    }

    // The facts of the page at position, once made; null when it was not submitted or was dropped,
    // its helper failed or the source differs. Waits without the cooperative lock: the helpers never
    // need it, and the time is a yield like any other of the rules.
    std::shared_ptr<const ContentFacts> Take(qsizetype position, const QString &source)
    {
        std::unique_lock guard(m_mutex);
        const auto found = std::find_if(m_pages.begin(), m_pages.end(),
                                        [position](const std::shared_ptr<Job> &job) { return job->position == position; });
        if (found == m_pages.end())
            return nullptr;
        const std::shared_ptr<Job> job = *found;
        m_pages.erase(found);
        if (!job->done) {
            guard.unlock();
            {
                const platform::CooperativeLock::Unlocked unlocked;
                std::unique_lock waiting(m_mutex);
                m_made.wait(waiting, [&job] { return job->done; });
            }
            guard.lock();
        }
        if (!job->facts || job->facts->source != source)
            return nullptr;
        return job->facts;
    }

    // Forgets the pages up to and including position that no rule took.
    void Drop(qsizetype position)
    {
        const std::lock_guard guard(m_mutex);
        while (!m_pages.empty() && m_pages.front()->position <= position)
            m_pages.pop_front();
    }

private:
    struct Job
    {
        qsizetype position = 0;
        QString source;
        std::shared_ptr<const ContentFacts> facts; // null when the helper failed
        bool done = false;
    };

    void work()
    {
        std::unique_lock guard(m_mutex);
        for (;;) {
            m_wake.wait(guard, [this] { return m_stopping || !m_waiting.empty(); });
            if (m_stopping)
                return;
            const std::shared_ptr<Job> job = std::move(m_waiting.front());
            m_waiting.pop_front();
            const bool more = !m_waiting.empty();
            guard.unlock();
            if (more)
                m_wake.notify_one();
            std::shared_ptr<const ContentFacts> facts;
            try {
                ContentFacts made = AnalyzeSiteRules::makeContentFacts(job->source, m_offensiveCopy.get());
                made.offensiveList = m_offensiveSource.get();
                made.offensiveListCount = m_offensiveCopy ? m_offensiveCopy->Count() : 0;
                facts = std::make_shared<const ContentFacts>(std::move(made));
            } catch (...) {
                // The rule makes the facts itself and meets the same failure where it can report it.
            }
            guard.lock();
            job->facts = std::move(facts);
            job->done = true;
            m_made.notify_all();
        }
    }

    // Held so that no other list can take its address during the run.
    const std::shared_ptr<platform::Dictionary> m_offensiveSource;
    const std::unique_ptr<const platform::Dictionary> m_offensiveCopy; // read by the helpers only
    std::mutex m_mutex;
    std::condition_variable m_wake; // a page waits, or stop
    std::condition_variable m_made; // a page's facts are made
    std::deque<std::shared_ptr<Job>> m_pages;   // submitted, not yet taken or dropped
    std::deque<std::shared_ptr<Job>> m_waiting; // submitted, not yet taken by a helper
    bool m_stopping = false;
    std::vector<std::thread> m_helpers;
};

void AnalyzeSite::AnalyzePages(const QList<qint64> &pageIds, DBAnalyze *database)
{
    // One page, one core, or no thread to be had: page runs one after another.
    ContentAhead ahead(pageIds.size() < 2 ? 0 : helperCount(), mAnalyze::swearWords);
    if (ahead.Helpers() == 0) {
        for (const qint64 id : pageIds)
            Analyze(id, database);
        return;
    }
    killRunningThread();
    DB = database;
    struct Attach
    {
        AnalyzeSite &advisor;
        ~Attach()
        {
            advisor.m_ahead = nullptr;
            advisor.m_linkingNames.clear();
            advisor.m_linkTargets.clear();
            advisor.m_incoming.reset();
            advisor.m_anchorFacts.clear();
            advisor.m_anchorStopwords.reset();
        }
    } attach{*this};
    m_linkingNames.clear();
    m_linkTargets.clear();
    m_anchorFacts.clear();
    m_anchorStopwords.reset();
    m_ahead = &ahead;
    // Every stored link is read once when the run judges a good share of the site's pages; for a
    // few pages of a large site each page's query reads less.
    if (pageIds.size() * 4 >= db().PageCount()) {
        const cDB::ReadScope reads(db());
        m_incoming = db().MakeIncomingLinkIndex(db().GetWebsiteFolder());
    }

    // A few pages per helper in flight keep them busy while bounding the sources held; the next
    // batch goes out once a helper's share has been judged.
    const qsizetype helpers = static_cast<qsizetype>(ahead.Helpers());
    const qsizetype inFlight = 3 * helpers;
    qsizetype submitted = 0;
    for (qsizetype i = 0; i < pageIds.size(); ++i) {
        // The page's reads share one read transaction.
        const cDB::ReadScope reads(db());
        if (submitted <= i + inFlight - helpers) {
            std::vector<std::pair<qsizetype, QString>> batch;
            for (; submitted < pageIds.size() && submitted <= i + inFlight; ++submitted)
                batch.emplace_back(submitted, db().GetBodyContent(pageIds.at(submitted)));
            ahead.Add(std::move(batch));
        }
        MySuggestions.clear();
        myId = pageIds.at(i);
        m_aheadPosition = i;
        Go();
        ahead.Drop(i);
    }
}

std::shared_ptr<const ContentFacts> AnalyzeSite::contentMadeAhead(const QString &source)
{
    return m_ahead ? m_ahead->Take(m_aheadPosition, source) : nullptr;
}

#pragma once

#include "CrawlPaths.h"

#include <analysis/LinkList.h>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A fetched page of a crawl, handed to a helper thread: its links read (and the page relinked), the
// page written to its file, and its links resolved into absolute addresses.
struct CrawlPageJob
{
    int row = -1;
    QString url;
    QString contentType;
    QByteArray content;
    // The page's file: a path below an open folder (the site folder, or the file's own folder for a row
    // given with its file elsewhere); the crawl's main thread made its folders.
    std::shared_ptr<const CrawlPaths::OpenFolder> root;
    QString relativePath;
    qint64 modified = -1; // the server's Last-Modified, seconds since the epoch; -1 when it sent none
    bool followLinks = true;
    bool relink = true;
    int maxURLLength = 4096;
    int maxLinks = 100000; // the crawl's bound on its addresses: no page lists more
    QString siteHost;    // links to other hosts are left out
    qint64 bodyBytes = 0; // the body as fetched, counted against the crawl's bound until the result is taken
};

struct CrawlPageResult
{
    int row = -1;
    qint64 bodyBytes = 0; // the job's
    bool saved = false;
    QString type;        // the content type without its parameters
    QString referrer;    // the page's base address, or its own
    // The resolved links on the site, page order, each key once; only when saved. Held compactly, as a
    // page dense with links would otherwise take many times its size while it waits; a link on the page's
    // own origin is kept without it (from its "/").
    QString origin;      // scheme and authority of the page's base address, without the "/"
    LinkList links;
    std::exception_ptr failure; // thrown by the work; the row fails and the crawl reports it

    int linkCount() const { return links.size(); }
    QString link(int i) const;
    // False (nothing added) once the links would pass what their offsets count (LinkList::append).
    bool addLink(QStringView url);
    // What the result holds in memory for its links.
    qint64 heldBytes() const { return links.heldBytes(); }
};

// Helper threads for the per-page work of a crawl, which is bound by the processor and the file system
// while the main thread runs the sockets. The work is a pure function of the job (the page's bytes, its
// address and the profile's two flags) plus the writing of the job's own file, so the helpers never
// take the cooperative lock: they touch no object of the system. The main thread makes each folder
// before the row is fetched and gives each file to one row only, so no two jobs write the same path.
// Results wait here until the main thread takes them; `ready` is called from a helper thread when the
// first result of a batch is waiting (it must only post to the main thread).
class CrawlPageWork final
{
public:
    using Work = std::function<CrawlPageResult(CrawlPageJob &job, int helper)>;

    CrawlPageWork(int helpers, Work work, std::function<void()> ready);
    ~CrawlPageWork(); // waits for the jobs under way; those not started are dropped
    CrawlPageWork(const CrawlPageWork &) = delete;
    CrawlPageWork &operator=(const CrawlPageWork &) = delete;

    int helpers() const { return int(m_threads.size()); }
    void add(CrawlPageJob job);
    // The results made since the last call, in the order they were made.
    std::vector<CrawlPageResult> take();
    // The bytes the waiting results hold (CrawlPageResult::heldBytes).
    qint64 waitingBytes();
    // Waits until every job added so far has its result (the caller gives up the cooperative lock).
    void waitIdle();

private:
    void run(int helper);

    Work m_work;
    std::function<void()> m_ready;
    std::mutex m_mutex;
    std::condition_variable m_wake;  // a job waits, or stop
    std::condition_variable m_idle;  // a job has its result
    std::deque<CrawlPageJob> m_jobs;
    std::vector<CrawlPageResult> m_results;
    qint64 m_resultBytes = 0;
    int m_busy = 0;
    int m_sleeping = 0;              // helpers waiting for a job
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

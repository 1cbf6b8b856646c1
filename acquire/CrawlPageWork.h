#pragma once

#include "CrawlPaths.h"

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
    QString siteHost;    // links to other hosts are left out
};

struct CrawlPageResult
{
    int row = -1;
    bool saved = false;
    QString type;        // the content type without its parameters
    QString referrer;    // the page's base address, or its own
    QStringList urls;    // the resolved links on the site, page order; only when saved
    QStringList keys;    // each one's key in the crawl's index
    std::exception_ptr failure; // thrown by the work; the row fails and the crawl reports it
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
    int m_busy = 0;
    int m_sleeping = 0;              // helpers waiting for a job
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

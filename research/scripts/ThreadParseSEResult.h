#pragma once

#include <db/records/QKeywords.h>
#include <platform/RegEx.h>
#include <platform/RuntimeException.h>
#include <platform/Thread.h>

#include <QList>

#include <functional>
#include <memory>

// Raised by a parse run when the engine of a query has no parse code.
class ParseError : public platform::RuntimeException
{
public:
    // The detail names the failing step and engine; it is kept for the crash report's trace.
    ParseError(const QString &message, const QString &detail);
    QString className() const override { return QStringLiteral("ParseError"); }
};

// The fetched result pages waiting to be parsed, newest first. The owner (the keyword-research window)
// supplies the run body as onRun; AddQueue, called on the main thread from the query socket's
// finishedScan, starts the thread when it is not running. Queue operations never yield, so under the
// cooperative lock each runs whole. A run body that returns while pages are still queued (they came
// after its last HasQueue) is run again, so the last page is never stranded.
class ThreadParseSEResult : public platform::Thread
{
public:
    ThreadParseSEResult() = default;
    ~ThreadParseSEResult() override;

    bool isWorking = false; // the run body sets it while it empties the queue

    // The run body: takes pages with NextQueue until HasQueue is false. Runs on the thread.
    std::function<void(ThreadParseSEResult &thread)> onRun;

    void AddQueue(std::shared_ptr<QKeywords> item);
    // The newest queued item, removed from the queue; nil when the queue is empty.
    std::shared_ptr<QKeywords> NextQueue();
    bool HasQueue() const { return !m_queue.isEmpty(); }

    // An engine's parse code as the result parsers run it: dot matches all, the framework's other
    // defaults, and the match and depth limits, so a catastrophic pattern fails its page (RegExException)
    // instead of hanging. Throws RegExException when it does not compile.
    static platform::RegEx ParseCodeRegEx(const QString &parseCode);
    static platform::RegExOptions ParseCodeOptions();
    static constexpr quint32 kParseMatchLimit = 5'000'000;
    static constexpr quint32 kParseDepthLimit = 100'000;

protected:
    void Run() override;

private:
    QList<std::shared_ptr<QKeywords>> m_queue; // oldest first
    quint64 m_taken = 0;                       // items NextQueue has handed out
};

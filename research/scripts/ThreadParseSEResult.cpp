#include "ThreadParseSEResult.h"

ParseError::ParseError(const QString &message, const QString &detail) : platform::RuntimeException(message)
{
    setTrace(detail);
}

ThreadParseSEResult::~ThreadParseSEResult()
{
    // The run body reads the queue, a member of this class.
    KillAndWait();
}

void ThreadParseSEResult::AddQueue(std::shared_ptr<QKeywords> item)
{
    m_queue.append(std::move(item));
    if (State() != ThreadState::Running)
        Start();
}

std::shared_ptr<QKeywords> ThreadParseSEResult::NextQueue()
{
    if (m_queue.isEmpty())
        return nullptr;
    ++m_taken;
    return m_queue.takeLast();
}

void ThreadParseSEResult::Run()
{
    // The check after the body and the end of the run hold the lock together, so an AddQueue that saw
    // the thread running has its item found here. A body that took nothing in its pass is not run
    // again: it would only spin.
    for (;;) {
        const quint64 takenBefore = m_taken;
        if (onRun)
            onRun(*this);
        if (!HasQueue() || m_taken == takenBefore)
            return;
        platform::Thread::YieldToNext();
    }
}

platform::RegExOptions ThreadParseSEResult::ParseCodeOptions()
{
    platform::RegExOptions options;
    options.DotMatchAll = true;
    return options;
}

platform::RegEx ThreadParseSEResult::ParseCodeRegEx(const QString &parseCode)
{
    platform::RegEx regex(parseCode);
    regex.Options() = ParseCodeOptions();
    regex.SetMatchLimit(kParseMatchLimit);
    regex.SetDepthLimit(kParseDepthLimit);
    regex.CaptureCount(); // compiles now, so a bad pattern fails here
    return regex;
}

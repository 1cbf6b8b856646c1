/*
 * Starts a sequence and swaps its current action, running the Initialize hook once before either.
 */
#include "FTPSequence.h"

void FTPSequence::InitializeOnce()
{
    if (m_initialized)
        return;
    // Set first, so an Initialize that calls back here does not run twice.
    m_initialized = true;
    Initialize();
}

std::shared_ptr<FTPAction> FTPSequence::GetAction(FTPStatus &status)
{
    InitializeOnce();
    m_started = true;
    m_action = StartSequence(status);
    return m_action;
}

bool FTPSequence::ProcessAction(FTPStatus &status, const std::shared_ptr<FTPAction> &finished, std::shared_ptr<FTPAction> &next)
{
    InitializeOnce();
    std::shared_ptr<FTPAction> candidate;
    if (!ActionCompleted(status, finished, candidate))
        return false;
    next = candidate;
    m_action = candidate;
    return true;
}

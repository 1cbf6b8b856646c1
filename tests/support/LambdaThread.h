#pragma once

#include <platform/Thread.h>

#include <functional>
#include <utility>

namespace testsupport {

// A thread whose run is a lambda; destroying it kills the run and waits for it.
class LambdaThread final : public platform::Thread
{
public:
    explicit LambdaThread(std::function<void()> body) : m_body(std::move(body)) {}
    ~LambdaThread() override { KillAndWait(); }

protected:
    void Run() override { m_body(); }

private:
    std::function<void()> m_body;
};

} // namespace testsupport

#pragma once

#include <platform/ui/Application.h>

#include <QCoreApplication>
#include <QTimer>

#include <functional>

namespace testsupport {

// `step` in the application's running event loop (a quit ends only a running loop, as a key or a menu
// choice reaches it), which ends with a quit or, when the quit was refused, right after the step. No
// timer outlives the loop.
inline void inRunningLoop(const std::function<void()> &step)
{
    QTimer press, end;
    press.setSingleShot(true);
    end.setSingleShot(true);
    QObject::connect(&press, &QTimer::timeout, [&step, &end] {
        step();
        end.start(0);
    });
    QObject::connect(&end, &QTimer::timeout, [] { QCoreApplication::exit(0); });
    press.start(0);
    platform::Application::exec();
}

} // namespace testsupport

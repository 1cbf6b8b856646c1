#pragma once

#include <QObject>

#include <functional>

namespace platform {

// Runs `action` once, on the main thread, after the first window of the run has painted and the event
// loop has finished that pass; when the loop's first pass finds no window waiting for its first paint,
// on that pass. For start-up work that must not hold up the first picture (the silent version check
// and the network library it loads). Nothing runs when `context` goes first.
void afterFirstPaint(QObject *context, std::function<void()> action);

} // namespace platform

#pragma once

// Waiting on real servers: the event loop runs, never a fixed sleep, until a condition holds or a
// time-out passes. Header-only, so the benchmarks use it too.

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace vyn::test {

/// Runs the event loop until `condition` holds or `timeoutMs` passed; false on the time-out.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 5000) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Sleeps in the event loop until something happens, looking at the condition every 5 ms.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace vyn::test

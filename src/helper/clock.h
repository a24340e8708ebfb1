#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace vyn {

/// A pending one-shot timer; destroying or cancelling it stops the callback.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

/// The source of time for everything that waits: tests install a fake and advance it.
class Clock {
public:
    virtual ~Clock() = default;
    /// Microseconds since the epoch (UTC).
    virtual qint64 nowMicros() const = 0;
    qint64 nowMillis() const { return nowMicros() / 1000; }
    /// Runs `callback` once after `ms` milliseconds on the UI thread.
    virtual std::unique_ptr<TimerHandle> singleShot(qint64 ms, std::function<void()> callback) = 0;

    /// The clock in use (the system clock unless a test installed another).
    static Clock& instance();
    /// Installs `clock` (null restores the system clock); the caller keeps ownership.
    static void setInstance(Clock* clock);
};

/// Wall time and QTimer.
class SystemClock final : public Clock {
public:
    qint64 nowMicros() const override;
    std::unique_ptr<TimerHandle> singleShot(qint64 ms, std::function<void()> callback) override;
};

} // namespace vyn

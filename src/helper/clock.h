#pragma once

#include <QtGlobal>

#include <coroutine>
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
    /// Runs `callback` once after `ms` milliseconds on the UI thread; nothing cancels it. The clock keeps
    /// the timer, so it goes with the clock (or the application) rather than outlive it.
    virtual void after(qint64 ms, std::function<void()> callback) = 0;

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
    void after(qint64 ms, std::function<void()> callback) override;
};

/// `co_await ClockDelay{ms}` suspends a coroutine for `ms` milliseconds of the installed clock, so
/// tests move time instead of sleeping; nothing waits for 0 or less.
struct ClockDelay {
    qint64 ms = 0;
    std::unique_ptr<TimerHandle> timer = nullptr;

    bool await_ready() const noexcept { return ms <= 0; }
    void await_suspend(std::coroutine_handle<> handle) {
        timer = Clock::instance().singleShot(ms, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept {}
};

} // namespace vyn

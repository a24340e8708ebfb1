#pragma once

#include "helper/clock.h"

#include <algorithm>

#include <functional>
#include <memory>

namespace vyn {

/// When a stream that lost its server tries again: one second after the loss, then twice as long after
/// each failed attempt, at most a minute apart, until a connection holds (`reset`, or `opened` and
/// `kHoldMs` without a loss) or the source stops (`cancel`). Runs on the injected clock.
class ReconnectBackoff final {
public:
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kMaxDelayMs = 60000;
    /// How long a connection stays open before it counts as holding.
    static constexpr qint64 kHoldMs = 10000;

    /// Runs `attempt` after the current delay, which then doubles; an attempt already waiting is
    /// replaced.
    void schedule(std::function<void()> attempt) {
        const qint64 delay = m_delay;
        m_delay = std::min(m_delay * 2, kMaxDelayMs);
        m_held.reset();
        m_timer = Clock::instance().singleShot(delay, std::move(attempt));
    }
    /// A connection opened: the pause goes back to the first delay once it stays open `kHoldMs`. A server
    /// that accepts and drops every connection at once is still asked less and less often.
    void opened() {
        m_timer.reset();
        m_held = Clock::instance().singleShot(kHoldMs, [this] { m_delay = kFirstDelayMs; });
    }
    /// A connection holds: the next loss waits the first delay again.
    void reset() {
        m_delay = kFirstDelayMs;
        cancel();
    }
    /// Nothing more is attempted.
    void cancel() {
        m_timer.reset();
        m_held.reset();
    }
    bool isWaiting() const { return m_timer && m_timer->isActive(); }
    /// The delay before the next attempt.
    qint64 nextDelay() const { return m_delay; }

private:
    qint64 m_delay = kFirstDelayMs;
    std::unique_ptr<TimerHandle> m_timer;
    std::unique_ptr<TimerHandle> m_held;
};

} // namespace vyn

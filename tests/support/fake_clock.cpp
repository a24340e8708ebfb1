/*
 * Keeps pending callbacks in a map sorted by due time, then by arming number, and runs them inside
 * advance as the time reaches them. The handles point weakly at that map, so cancelling one after
 * the clock has gone does nothing.
 */
#include "support/fake_clock.h"

namespace vyn::test {

class FakeTimerHandle final : public TimerHandle {
public:
    FakeTimerHandle(std::weak_ptr<FakeClock::Timers> timers, std::pair<qint64, quint64> key)
        : m_timers(std::move(timers))
        , m_key(key) {}
    ~FakeTimerHandle() override { cancel(); }
    void cancel() override {
        if (const auto timers = m_timers.lock())
            timers->erase(m_key);
    }
    bool isActive() const override {
        const auto timers = m_timers.lock();
        return timers && timers->count(m_key) > 0;
    }

private:
    std::weak_ptr<FakeClock::Timers> m_timers;
    std::pair<qint64, quint64> m_key;
};

FakeClock::FakeClock(qint64 startMicros)
    : m_now(startMicros) {
    Clock::setInstance(this);
}

FakeClock::~FakeClock() {
    Clock::setInstance(nullptr);
}

std::unique_ptr<TimerHandle> FakeClock::singleShot(qint64 ms, std::function<void()> callback) {
    // A negative delay counts as zero. Due times are microseconds: 5 ms armed at 1000 is due at
    // 6000.
    const auto key = std::make_pair(m_now + std::max<qint64>(0, ms) * 1000, m_nextId++);
    m_timers->emplace(key, std::move(callback));
    return std::make_unique<FakeTimerHandle>(m_timers, key);
}

void FakeClock::after(qint64 ms, std::function<void()> callback) {
    m_timers->emplace(std::make_pair(m_now + std::max<qint64>(0, ms) * 1000, m_nextId++),
                      std::move(callback));
}

void FakeClock::advance(qint64 ms) {
    const qint64 target = m_now + ms * 1000;
    while (!m_timers->empty() && m_timers->begin()->first.first <= target) {
        auto it = m_timers->begin();
        m_now = std::max(m_now, it->first.first);
        // The callback is moved out and its entry erased before the call, so it may arm or cancel
        // timers without touching the entry being run.
        auto callback = std::move(it->second);
        m_timers->erase(it);
        callback();
    }
    m_now = target;
}

} // namespace vyn::test

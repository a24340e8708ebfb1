#pragma once

#include "helper/clock.h"

#include <map>
#include <memory>

namespace vyn::test {

/// A clock that only moves when the test advances it. Installs itself for its lifetime.
class FakeClock final : public Clock {
public:
    explicit FakeClock(qint64 startMicros = 1'700'000'000'000'000);
    ~FakeClock() override;

    qint64 nowMicros() const override { return m_now; }
    std::unique_ptr<TimerHandle> singleShot(qint64 ms, std::function<void()> callback) override;
    void after(qint64 ms, std::function<void()> callback) override;

    /// Moves time forward by `ms`, firing due timers in order (timers they arm fire too when due).
    void advance(qint64 ms);
    /// Number of timers still pending.
    int pending() const { return int(m_timers->size()); }

private:
    friend class FakeTimerHandle;
    qint64 m_now;
    quint64 m_nextId = 0;
    using Timers = std::map<std::pair<qint64, quint64>, std::function<void()>>;
    // (due time, sequence) -> callback: equal due times fire in arming order. Shared with the handles,
    // which may outlive this clock (a reply of one test that settles while the next test runs).
    std::shared_ptr<Timers> m_timers = std::make_shared<Timers>();
};

} // namespace vyn::test

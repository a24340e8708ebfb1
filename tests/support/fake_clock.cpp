#include "support/fake_clock.h"

namespace vyn::test {

class FakeTimerHandle final : public TimerHandle {
public:
    FakeTimerHandle(FakeClock* clock, std::pair<qint64, quint64> key)
        : m_clock(clock)
        , m_generation(liveClocks().at(clock))
        , m_key(key) {}
    ~FakeTimerHandle() override { cancel(); }
    void cancel() override {
        if (FakeClock* clock = this->clock())
            clock->m_timers.erase(m_key);
    }
    bool isActive() const override {
        FakeClock* clock = this->clock();
        return clock && clock->m_timers.count(m_key) > 0;
    }

    /// Each living clock with the number it was made under, so a handle never reaches a later clock at
    /// the same address.
    static std::map<FakeClock*, quint64>& liveClocks() {
        static std::map<FakeClock*, quint64> clocks;
        return clocks;
    }

private:
    // A handle may outlive its clock (a request still waiting when its test ended): then it is idle.
    FakeClock* clock() const {
        const auto it = liveClocks().find(m_clock);
        return it != liveClocks().end() && it->second == m_generation ? m_clock : nullptr;
    }

    FakeClock* m_clock;
    quint64 m_generation;
    std::pair<qint64, quint64> m_key;
};

FakeClock::FakeClock(qint64 startMicros) : m_now(startMicros)
{
    static quint64 generation = 0;
    FakeTimerHandle::liveClocks()[this] = ++generation;
    Clock::setInstance(this);
}

FakeClock::~FakeClock()
{
    FakeTimerHandle::liveClocks().erase(this);
    Clock::setInstance(nullptr);
}

std::unique_ptr<TimerHandle> FakeClock::singleShot(qint64 ms, std::function<void()> callback)
{
    const auto key = std::make_pair(m_now + std::max<qint64>(0, ms) * 1000, m_nextId++);
    m_timers.emplace(key, std::move(callback));
    return std::make_unique<FakeTimerHandle>(this, key);
}

void FakeClock::after(qint64 ms, std::function<void()> callback)
{
    m_timers.emplace(std::make_pair(m_now + std::max<qint64>(0, ms) * 1000, m_nextId++), std::move(callback));
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_now + ms * 1000;
    while (!m_timers.empty() && m_timers.begin()->first.first <= target) {
        auto it = m_timers.begin();
        m_now = std::max(m_now, it->first.first);
        auto callback = std::move(it->second);
        m_timers.erase(it);
        callback();
    }
    m_now = target;
}

} // namespace vyn::test

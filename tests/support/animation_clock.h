#pragma once

// A controlled clock for Qt's animations: while it lives, animations advance only when the test moves
// it (the driver has no timer of its own), so their values can be checked at chosen times.

#include <QAnimationDriver>
#include <QCoreApplication>

namespace vyn::test {

class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }
    AnimationClock(const AnimationClock&) = delete;
    AnimationClock& operator=(const AnimationClock&) = delete;

    /// Moves the animations' time forward by `ms`, in steps of at most 16 ms (one frame each).
    void advance(qint64 ms) {
        while (ms > 0) {
            // Animations started since the last step join the clock first (Qt registers them in two
            // queued steps).
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            const qint64 step = ms < 16 ? ms : 16;
            ms -= step;
            // Like a real driver, it ticks only while Qt runs it (while some animation runs).
            if (!isRunning())
                continue;
            m_elapsed += step;
            advanceAnimation();
        }
    }
    qint64 elapsed() const override { return m_elapsed; }

protected:
    // Qt counts the driver's time from each of its starts.
    void start() override {
        m_elapsed = 0;
        QAnimationDriver::start();
    }

private:
    qint64 m_elapsed = 0;
};

} // namespace vyn::test

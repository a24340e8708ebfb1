#pragma once

// A clock for Qt's animations that only moves when a test advances it, so runs are checked at chosen
// times instead of waited for.

#include <QAbstractAnimation>
#include <QCoreApplication>
#include <QVariantAnimation>

#include <memory>

namespace vyn::test {

/// Installed while it lives: every animation of the program (QVariantAnimation and the rest) advances
/// only through `advance`, by exactly the time given.
class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock() {
        settle();
        install();
        // An endless animation of its own keeps the animation timer running, so it never starts its
        // count of time again; the first tick, which carries whatever time the timer counted before,
        // goes to that animation alone.
        m_keepAlive = std::make_unique<QVariantAnimation>();
        m_keepAlive->setStartValue(0.0);
        m_keepAlive->setEndValue(1.0);
        m_keepAlive->setDuration(1000);
        m_keepAlive->setLoopCount(-1);
        m_keepAlive->start();
        settle();
        advanceAnimation();
    }
    ~AnimationClock() override {
        m_keepAlive.reset();
        uninstall();
    }
    AnimationClock(const AnimationClock&) = delete;
    AnimationClock& operator=(const AnimationClock&) = delete;

    /// Lets animations started since the last step join, then moves time on by `ms` and runs one tick.
    void advance(qint64 ms) {
        settle();
        m_time += ms;
        advanceAnimation();
    }
    /// Delivers the queued starts of animations without moving time.
    static void settle() {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    qint64 elapsed() const override { return m_time; }

private:
    qint64 m_time = 0;
    std::unique_ptr<QVariantAnimation> m_keepAlive;
};

} // namespace vyn::test

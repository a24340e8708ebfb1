#pragma once

// The clock of the toolkit's animations, moved by the test: while it lives, animations advance only
// when the test says so.

#include <QAnimationDriver>
#include <QCoreApplication>

#include <algorithm>

namespace vyn::test {

class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock() { install(); }
    ~AnimationClock() override { uninstall(); }

    /// Moves the animations on by `ms` milliseconds, in frames of 16 ms.
    void advanceBy(qint64 ms) {
        // Animations started since the last step join the clock through two turns of the event loop.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        while (ms > 0) {
            const qint64 step = std::min<qint64>(ms, 16);
            m_elapsed += step;
            ms -= step;
            advance();
        }
    }
    qint64 elapsed() const override { return m_elapsed; }

private:
    qint64 m_elapsed = 0;
};

} // namespace vyn::test

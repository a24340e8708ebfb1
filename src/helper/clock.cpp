/*
 * Supplies wall time and one-shot Qt timers, and keeps the one clock the process uses.
 * Clock::instance() reads a static pointer that setInstance() writes, and falls back to a static
 * SystemClock while it is null. singleShot() ties its callback to a handle the caller holds, while
 * after() leaves the timer to Qt.
 */
#include "helper/clock.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <limits>

namespace vyn {

namespace {

class QtTimerHandle final : public TimerHandle {
public:
    QtTimerHandle(qint64 ms, std::function<void()> callback)
        : m_timer(new QTimer)
    {
        m_timer->setSingleShot(true);
        m_timer->setTimerType(Qt::PreciseTimer);
        // The timer is also the context object, so deleting it drops the connection and the stored
        // callback.
        QObject::connect(m_timer, &QTimer::timeout, m_timer, [cb = std::move(callback)] { cb(); });
        // A negative delay becomes 0, and one beyond the int range is cut to 2147483647 ms, about
        // 24.8 days.
        m_timer->start(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())));
    }
    ~QtTimerHandle() override { delete m_timer; }
    void cancel() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    QTimer* m_timer; // owned; no QObject parent
};

SystemClock& systemClock()
{
    static SystemClock clock;
    return clock;
}

Clock*& installedClock()
{
    static Clock* clock = nullptr;
    return clock;
}

} // namespace

qint64 SystemClock::nowMicros() const
{
    // The value advances in steps of 1000, since the source counts whole milliseconds.
    return QDateTime::currentMSecsSinceEpoch() * 1000;
}

std::unique_ptr<TimerHandle> SystemClock::singleShot(qint64 ms, std::function<void()> callback)
{
    return std::make_unique<QtTimerHandle>(ms, std::move(callback));
}

void SystemClock::after(qint64 ms, std::function<void()> callback)
{
    // With the application object as context, a timer still pending when that object is destroyed
    // never calls back.
    QTimer::singleShot(int(std::clamp<qint64>(ms, 0, std::numeric_limits<int>::max())), Qt::PreciseTimer,
                       QCoreApplication::instance(), std::move(callback));
}

Clock& Clock::instance()
{
    Clock* c = installedClock();
    return c ? *c : systemClock();
}

void Clock::setInstance(Clock* clock)
{
    installedClock() = clock;
}

} // namespace vyn

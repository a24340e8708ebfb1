#pragma once

#include <QCoroTask>
#include <QString>

#include <memory>

namespace vyn {

class TimerHandle;

/// The cleaner: keeps the store from growing without bound. Every 600 seconds it deletes saved forms
/// not saved again for more than ten days (with their posts and child forms), sent posts older than a
/// day and log records older than 24 hours. Posts that were never sent are never deleted: they, and
/// the forms that hold them, are kept and reported.
class Janitor final {
public:
    static constexpr qint64 kIntervalMs = 600'000;
    static constexpr qint64 kDayMs = 86'400'000;
    static constexpr double kFormDays = 10;
    static constexpr double kCompletePostDays = 1;
    static constexpr double kOldPostDays = 10;
    static constexpr qint64 kLogAgeMs = 24 * 3'600'000;

    Janitor();
    ~Janitor();
    Janitor(const Janitor&) = delete;
    Janitor& operator=(const Janitor&) = delete;

    /// The program's cleaner (or the one a test installed).
    static Janitor& instance();
    /// Installs `janitor` as the instance (null restores the program's own); the caller keeps it.
    static void setInstance(Janitor* janitor);

    /// Runs a pass now unless one is running, then every 600 seconds; true when done.
    QCoro::Task<bool> start();
    /// The start-up pass: the same as `start`.
    QCoro::Task<bool> run() { return start(); }
    /// Cancels the armed timer.
    void stop();

    bool busy() const { return m_busy; }
    bool timerArmed() const;

private:
    void doWork();

    std::unique_ptr<TimerHandle> m_timer;
    bool m_busy = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace vyn

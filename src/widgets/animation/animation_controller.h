#pragma once

#include <QObject>
#include <QVariantAnimation>

namespace vyn {

/// Moves a progress value from 0 to 1 over a duration and back again, on Qt's animation timer: a run
/// forward heads for 1, a run backward for 0, each taking the share of its duration that is left to go.
/// Tells its listeners of every change of status (a reset included) and of every new value.
class AnimationController final : public QObject {
    Q_OBJECT
public:
    enum class Status { dismissed, forward, reverse, completed };

    explicit AnimationController(int durationMs, int reverseDurationMs, QObject* parent = nullptr);
    ~AnimationController() override;

    double value() const { return m_value; }
    Status status() const { return m_status; }
    bool isAnimating() const;
    int duration() const { return m_duration; }
    int reverseDuration() const { return m_reverseDuration; }

    /// Runs towards 1 from where the value is.
    void forward();
    /// Runs towards 0 from where the value is.
    void reverse();
    /// Ends the run where it is; the status stays what it was.
    void stop();
    /// Puts the value at 0 at once, without a run (the status becomes dismissed).
    void reset();
    /// Puts the value at 1 at once, without a run (the status becomes completed).
    void jumpToEnd();
    /// While muted (its view is not shown) a run holds where it is, and goes on from there once the
    /// controller is unmuted.
    void setMuted(bool muted);
    bool isMuted() const { return m_muted; }

signals:
    void statusChanged(vyn::AnimationController::Status status);
    void valueChanged(double value);

private:
    void runTo(double target);
    void setValue(double value);
    void setStatus(Status status);

    QVariantAnimation m_animation;
    int m_duration;
    int m_reverseDuration;
    double m_value = 0;
    Status m_status = Status::dismissed;
    double m_target = 0;
    bool m_muted = false;
};

} // namespace vyn

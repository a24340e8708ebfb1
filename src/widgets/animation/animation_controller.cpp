/*
 * Drives one progress value with a QVariantAnimation. forward and reverse share runTo, whose ticks
 * come back through setValue; the finished signal then sets the exact target and the closing
 * status. Both setters emit on a real change alone, so repeating a call that changes nothing is
 * silent.
 */
#include "widgets/animation/animation_controller.h"

#include <algorithm>
#include <cmath>

namespace vyn {

AnimationController::AnimationController(int durationMs, int reverseDurationMs, QObject* parent)
    : QObject(parent)
    , m_duration(std::max(0, durationMs))
    , m_reverseDuration(std::max(0, reverseDurationMs)) {
    m_animation.setEasingCurve(QEasingCurve::Linear);
    connect(&m_animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setValue(value.toDouble()); });
    // Qt does not emit finished for an explicit stop(), so a stopped run keeps its value and
    // status.
    connect(&m_animation, &QAbstractAnimation::finished, this, [this] {
        setValue(m_target);
        setStatus(m_target >= 1 ? Status::completed : Status::dismissed);
    });
}

AnimationController::~AnimationController() {
    // Cut off first, so that stopping cannot call back into an object being destroyed.
    m_animation.disconnect(this);
    m_animation.stop();
}

bool AnimationController::isAnimating() const {
    // A run paused by muting counts as not animating.
    return m_animation.state() == QAbstractAnimation::Running;
}

void AnimationController::forward() {
    runTo(1);
}

void AnimationController::reverse() {
    runTo(0);
}

void AnimationController::stop() {
    m_animation.stop();
}

void AnimationController::reset() {
    m_animation.stop();
    // The value goes out before the status, so value listeners still see the old status.
    setValue(0);
    setStatus(Status::dismissed);
}

void AnimationController::jumpToEnd() {
    m_animation.stop();
    setValue(1);
    setStatus(Status::completed);
}

void AnimationController::setMuted(bool muted) {
    if (muted == m_muted)
        return;
    m_muted = muted;
    if (muted && m_animation.state() == QAbstractAnimation::Running)
        m_animation.pause();
    else if (!muted && m_animation.state() == QAbstractAnimation::Paused)
        m_animation.resume();
}

void AnimationController::runTo(double target) {
    m_animation.stop();
    m_target = target;
    const int full = target >= 1 ? m_duration : m_reverseDuration;
    // Time shrinks with the distance left: reversing from 0.25 with a 400 ms reverse duration
    // takes 100 ms.
    const int remaining = int(std::lround(full * std::abs(target - m_value)));
    if (remaining <= 0) {
        // Nothing left to run: arrive at once.
        setValue(target);
        setStatus(target >= 1 ? Status::completed : Status::dismissed);
        return;
    }
    setStatus(target >= 1 ? Status::forward : Status::reverse);
    m_animation.setStartValue(m_value);
    m_animation.setEndValue(target);
    m_animation.setDuration(remaining);
    m_animation.start();
    // Started and then paused, so that setMuted(false) finds a paused run to resume.
    if (m_muted)
        m_animation.pause();
}

void AnimationController::setValue(double value) {
    if (value == m_value)
        return;
    m_value = value;
    emit valueChanged(value);
}

void AnimationController::setStatus(Status status) {
    if (status == m_status)
        return;
    m_status = status;
    emit statusChanged(status);
}

} // namespace vyn

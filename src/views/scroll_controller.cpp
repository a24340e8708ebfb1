/*
 * Drives one attached scroll position by jumps or by an animation, and keeps an offset for the
 * time when none is attached. The position is borrowed: attach() sets it, and detach() saves its
 * offset before letting go. Jumps, new animations, detaching and destruction all stop a running
 * animation first, so that two sources never write the offset at once. Scroll and metrics
 * listeners live in separate maps but are called by the same walk.
 */
#include "views/scroll_controller.h"

#include <QVariantAnimation>

#include <cmath>
#include <vector>

namespace vyn {

ScrollController::ScrollController(double initialScrollOffset)
    : m_initial(initialScrollOffset) {}

ScrollController::~ScrollController() {
    stopAnimation();
}

std::optional<ScrollMetrics> ScrollController::position() const {
    if (!m_position)
        return std::nullopt;
    return m_position->metrics();
}

double ScrollController::offset() const {
    return m_position ? m_position->metrics().pixels : m_initial;
}

void ScrollController::jumpTo(double pixels) {
    stopAnimation();
    // NaN and infinity leave the offset as it is, though the running animation has already been
    // stopped.
    if (!std::isfinite(pixels))
        return;
    if (m_position)
        m_position->setPixels(pixels);
    else
        m_initial = pixels;
}

void ScrollController::animateTo(double pixels, int durationMs, const QEasingCurve& curve) {
    stopAnimation();
    // Without a position the call is dropped and m_initial stays, unlike in jumpTo().
    if (!m_position || !std::isfinite(pixels))
        return;
    if (durationMs <= 0) {
        m_position->setPixels(pixels);
        return;
    }
    m_animation = std::make_unique<QVariantAnimation>();
    m_animation->setStartValue(m_position->metrics().pixels);
    m_animation->setEndValue(pixels);
    m_animation->setDuration(durationMs);
    m_animation->setEasingCurve(curve);
    QObject::connect(m_animation.get(), &QVariantAnimation::valueChanged, [this](const QVariant& value) {
        if (m_position)
            m_position->setPixels(value.toDouble());
    });
    m_animation->start();
}

bool ScrollController::isAnimating() const {
    return m_animation && m_animation->state() == QAbstractAnimation::Running;
}

void ScrollController::stopAnimation() {
    if (!m_animation)
        return;
    // The connected lambda holds a bare this, and the animation outlives this call until the event
    // loop deletes it: disconnecting first keeps it from calling back into the controller.
    m_animation->disconnect();
    m_animation->stop();
    // Deleted from the event loop: a stop may come from the animation's own value change.
    m_animation.release()->deleteLater();
}

int ScrollController::addListener(std::function<void()> listener) {
    const int id = ++m_nextId;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

int ScrollController::addMetricsListener(std::function<void()> listener) {
    const int id = ++m_nextId;
    m_metricsListeners.emplace(id, std::move(listener));
    return id;
}

// Both maps draw their ids from m_nextId, so an id is in one of them at most and erasing from both
// removes just that listener.
void ScrollController::removeListener(int id) {
    m_listeners.erase(id);
    m_metricsListeners.erase(id);
}

void ScrollController::attach(IScrollPosition* position) {
    m_position = position;
}

void ScrollController::detach(IScrollPosition* position) {
    // When another area has attached in the meantime, the late detach of the old one must not cut
    // it off. Otherwise, an area left at 240 makes offset() answer 240 until the next attach.
    if (m_position != position)
        return;
    stopAnimation();
    // A later area starts where this one was.
    m_initial = position->metrics().pixels;
    m_position = nullptr;
}

void ScrollController::notifyListeners() {
    notify(m_listeners);
}

void ScrollController::notifyMetricsListeners() {
    notify(m_metricsListeners);
}

void ScrollController::notify(std::map<int, std::function<void()>>& listeners) {
    // A listener may add or remove listeners: walk the ids as they were and skip the removed ones.
    std::vector<int> ids;
    ids.reserve(listeners.size());
    for (const auto& [id, listener] : listeners)
        ids.push_back(id);
    for (int id : ids) {
        const auto it = listeners.find(id);
        if (it == listeners.end())
            continue;
        // Called through a copy: a listener that removes itself would otherwise destroy the
        // function while it runs. One added during the walk waits for the next notification.
        const std::function<void()> listener = it->second;
        listener();
    }
}

QEasingCurve ScrollController::standardEase() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The last point is (1, 1), so that the curve ends exactly on the animation's end value.
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

} // namespace vyn

#include "views/gesture_recognizer.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace vyn {

namespace {

double distance(const QPointF& a, const QPointF& b) {
    return QLineF(a, b).length();
}

} // namespace

/// Hands a widget's mouse events to its recogniser.
class GestureRecognizer::Filter final : public QObject {
public:
    Filter(GestureRecognizer& owner, QWidget* widget)
        : m_owner(owner)
        , m_widget(widget) {
        widget->installEventFilter(this);
    }
    ~Filter() override {
        if (m_widget)
            m_widget->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_widget)
            return false;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return m_owner.filter(static_cast<QMouseEvent&>(*event), true);
        // The second press of a double click may come as a press followed by a double click, or as the
        // double click alone: it counts once.
        case QEvent::MouseButtonDblClick:
            if (m_owner.m_pressed)
                return !m_owner.m_handlers.translucent;
            return m_owner.filter(static_cast<QMouseEvent&>(*event), true);
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            return m_owner.filter(static_cast<QMouseEvent&>(*event), false);
        default:
            return false;
        }
    }

private:
    GestureRecognizer& m_owner;
    QPointer<QWidget> m_widget;
};

GestureRecognizer::~GestureRecognizer() {
    *m_alive = false;
    detach();
}

void GestureRecognizer::attach(QWidget* widget, std::function<bool(const QMouseEvent&)> accepts) {
    detach();
    m_accepts = std::move(accepts);
    if (widget)
        m_filter = std::make_unique<Filter>(*this, widget);
}

void GestureRecognizer::detach() {
    m_filter.reset();
}

bool GestureRecognizer::filter(QMouseEvent& event, bool isPress) {
    const QPointF global = event.globalPosition();
    if (isPress) {
        const bool primary = event.button() == Qt::LeftButton;
        if ((!primary && event.button() != Qt::RightButton) || (m_accepts && !m_accepts(event)))
            return false;
        const bool translucent = m_handlers.translucent;
        if (!press(global, primary) || translucent)
            return false;
        event.accept();
        return true;
    }
    if (!m_pressed)
        return false;
    const bool translucent = m_handlers.translucent;
    if (event.type() == QEvent::MouseMove)
        move(global);
    else
        release(global);
    if (translucent)
        return false;
    event.accept();
    return true;
}

bool GestureRecognizer::press(const QPointF& global, bool primary) {
    const std::weak_ptr<bool> alive = m_alive;
    if (m_pressed)
        cancel();
    // A press far from a pending first tap ends the wait for the second one.
    m_secondTap = false;
    if (m_firstTap) {
        if (primary && distance(*m_firstTap, global) <= kDoubleTapSlop) {
            m_secondTap = true;
            if (m_doubleTapTimer)
                m_doubleTapTimer->cancel();
            m_doubleTapTimer.reset();
        } else {
            firePendingTap();
            if (alive.expired())
                return true;
        }
    }
    m_pressed = true;
    m_primary = primary;
    m_rejected = false;
    m_longPressed = false;
    m_dragAxis.reset();
    m_down = m_last = global;
    m_lastTime = Clock::instance().nowMillis();
    m_velocity = {};
    if (!primary)
        return bool(m_handlers.onSecondaryTap);
    if (m_handlers.onLongPress && !m_secondTap) {
        m_longPressTimer = Clock::instance().singleShot(kLongPressMs, [this, alive] {
            if (alive.expired() || !m_pressed || m_rejected || m_dragAxis)
                return;
            m_longPressed = true;
            m_firstTap.reset();
            if (m_handlers.onLongPress)
                m_handlers.onLongPress();
        });
    }
    if (m_handlers.onDown)
        m_handlers.onDown(global);
    return true;
}

void GestureRecognizer::move(const QPointF& global) {
    if (!m_pressed)
        return;
    const qint64 now = Clock::instance().nowMillis();
    const QPointF step = global - m_last;
    if (now > m_lastTime)
        m_velocity = step * (1000.0 / double(now - m_lastTime));
    m_last = global;
    m_lastTime = now;
    if (m_dragAxis) {
        GestureDrag details;
        details.globalPosition = global;
        details.delta = *m_dragAxis == Axis::horizontal ? QPointF(step.x(), 0) : QPointF(0, step.y());
        details.primaryDelta = *m_dragAxis == Axis::horizontal ? step.x() : step.y();
        details.velocity = m_velocity;
        if (m_handlers.onDragUpdate)
            m_handlers.onDragUpdate(*m_dragAxis, details);
        return;
    }
    if (m_rejected || m_longPressed || !m_primary)
        return;
    const QPointF moved = global - m_down;
    const double dx = std::abs(moved.x());
    const double dy = std::abs(moved.y());
    const bool horizontal = m_handlers.horizontalDrag && dx > kDragSlop;
    const bool vertical = m_handlers.verticalDrag && dy > kDragSlop;
    if (horizontal || vertical) {
        startDrag(horizontal && (!vertical || dx >= dy) ? Axis::horizontal : Axis::vertical, global);
        return;
    }
    if (distance(m_down, global) > kTapSlop) {
        m_rejected = true;
        m_secondTap = false;
        m_firstTap.reset();
    }
}

void GestureRecognizer::startDrag(Axis axis, const QPointF& global) {
    const std::weak_ptr<bool> alive = m_alive;
    m_dragAxis = axis;
    m_secondTap = false;
    m_firstTap.reset();
    if (m_longPressTimer)
        m_longPressTimer->cancel();
    GestureDrag start;
    start.globalPosition = m_down;
    if (m_handlers.onDragStart)
        m_handlers.onDragStart(axis, start);
    if (alive.expired() || !m_dragAxis)
        return;
    // The movement that made it a drag is its first update.
    const QPointF moved = global - m_down;
    GestureDrag update;
    update.globalPosition = global;
    update.delta = axis == Axis::horizontal ? QPointF(moved.x(), 0) : QPointF(0, moved.y());
    update.primaryDelta = axis == Axis::horizontal ? moved.x() : moved.y();
    update.velocity = m_velocity;
    if (m_handlers.onDragUpdate)
        m_handlers.onDragUpdate(axis, update);
}

void GestureRecognizer::release(const QPointF& global) {
    if (!m_pressed)
        return;
    if (global != m_last)
        move(global);
    if (!m_pressed)
        return;
    const std::optional<Axis> axis = m_dragAxis;
    const bool tap = !m_rejected && !m_longPressed && !axis;
    const bool primary = m_primary;
    const bool second = m_secondTap;
    resetPress();
    if (axis) {
        GestureDrag end;
        end.globalPosition = global;
        end.velocity = m_velocity;
        if (m_handlers.onDragEnd)
            m_handlers.onDragEnd(*axis, end);
        return;
    }
    if (!tap)
        return;
    if (!primary) {
        if (m_handlers.onSecondaryTap)
            m_handlers.onSecondaryTap();
        return;
    }
    if (second) {
        m_firstTap.reset();
        if (m_handlers.onDoubleTap)
            m_handlers.onDoubleTap();
        return;
    }
    if (!m_handlers.onDoubleTap) {
        if (m_handlers.onTap)
            m_handlers.onTap();
        return;
    }
    // The tap waits to see whether a second one follows.
    m_firstTap = m_down;
    const std::weak_ptr<bool> alive = m_alive;
    m_doubleTapTimer = Clock::instance().singleShot(kDoubleTapMs, [this, alive] {
        if (!alive.expired())
            firePendingTap();
    });
}

void GestureRecognizer::firePendingTap() {
    if (!m_firstTap)
        return;
    m_firstTap.reset();
    if (m_doubleTapTimer)
        m_doubleTapTimer->cancel();
    if (m_handlers.onTap)
        m_handlers.onTap();
}

void GestureRecognizer::resetPress() {
    m_pressed = false;
    m_dragAxis.reset();
    m_secondTap = false;
    if (m_longPressTimer)
        m_longPressTimer->cancel();
}

void GestureRecognizer::cancel() {
    resetPress();
    m_rejected = false;
    m_longPressed = false;
}

} // namespace vyn

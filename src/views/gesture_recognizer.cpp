/*
 * Turns a stream of presses, moves and releases into taps, double taps, long presses and drags. An
 * attached Filter passes a widget's mouse events to filter(), which calls press, move and release;
 * a caller may also feed these directly. The state of one press lasts from press to resetPress,
 * while m_firstTap outlives it to wait for a second tap. Two timers, for the long press and the
 * double tap, report what no further event would trigger. Handlers may destroy the recogniser, so
 * several paths hold a weak pointer to m_alive and check it before touching members again.
 */
#include "views/gesture_recognizer.h"

#include <QCoreApplication>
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

// Speed is measured over this much of the end of a drag ...
constexpr qint64 kVelocityWindowMs = 100;
// ... and is none when the pointer rested this long before it was released.
constexpr qint64 kRestMs = 40;

QPointF alongAxis(DragAxis axis, const QPointF& value) {
    switch (axis) {
    case DragAxis::horizontal:
        return {value.x(), 0};
    case DragAxis::vertical:
        return {0, value.y()};
    case DragAxis::free:
        break;
    }
    return value;
}

// A free drag has no axis of its own and falls to the horizontal value here.
double primaryOf(DragAxis axis, const QPointF& value) {
    return axis == DragAxis::vertical ? value.y() : value.x();
}

} // namespace

/// Hands a widget's mouse events to its recogniser. A translucent recogniser also sees the events that
/// go to the widgets inside, which take them first (a button under a tooltip's trigger).
class GestureRecognizer::Filter final : public QObject {
public:
    Filter(GestureRecognizer& owner, QWidget* widget)
        : m_owner(owner)
        , m_widget(widget)
        , m_inside(owner.m_handlers.translucent) {
        // A filter on the application sees an event before the widget it is meant for, even when a
        // child would accept it and so never pass it up. It also sees the events of unrelated
        // widgets, which eventFilter has to sort out.
        if (m_inside)
            QCoreApplication::instance()->installEventFilter(this);
        else
            widget->installEventFilter(this);
    }
    ~Filter() override {
        if (m_inside)
            QCoreApplication::instance()->removeEventFilter(this);
        else if (m_widget)
            m_widget->removeEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::MouseButtonRelease:
            break;
        default:
            return false;
        }
        if (!m_widget || !watched->isWidgetType())
            return false;
        // The application-wide filter lets through the widget itself and what lies inside it; the
        // plain one is installed on the widget alone.
        if (watched != m_widget) {
            if (!m_inside || !m_widget->isAncestorOf(static_cast<QWidget*>(watched)))
                return false;
        }
        auto& mouse = static_cast<QMouseEvent&>(*event);
        if (m_inside) {
            // An event that a widget inside leaves goes on to the widgets around it: it counts once.
            const std::pair<QEvent::Type, QPointF> seen{event->type(), mouse.globalPosition()};
            if (seen == m_lastSeen)
                return false;
            m_lastSeen = seen;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            return m_owner.filter(mouse, true);
        // The second press of a double click may come as a press followed by a double click, or as the
        // double click alone: it counts once.
        case QEvent::MouseButtonDblClick:
            // The press before it was already counted, so this one is swallowed, or passed on when
            // translucent, without starting a new press.
            if (m_owner.m_pressed)
                return !m_owner.m_handlers.translucent;
            return m_owner.filter(mouse, true);
        default:
            return m_owner.filter(mouse, false);
        }
    }

private:
    GestureRecognizer& m_owner;
    // Becomes null when the widget goes first, and the destructor then has nothing to remove the
    // filter from.
    QPointer<QWidget> m_widget;
    // Fixed when the filter is made: setting handlers with another `translucent` later does not
    // move the filter between the widget and the application until attach is called again.
    const bool m_inside;
    std::pair<QEvent::Type, QPointF> m_lastSeen{QEvent::None, {}};
};

// The weak pointers taken from m_alive expire as the members go, which is what the timer callbacks
// test.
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
        // Read before the press, because a handler called from it may destroy the recogniser.
        const bool translucent = m_handlers.translucent;
        if (!press(global, primary) || translucent)
            return false;
        event.accept();
        return true;
    }
    // Moves without a button held, and those after a press that was turned down, go on to the
    // widget.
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

bool GestureRecognizer::press(const QPointF& position, bool primary) {
    return press(position, primary, Clock::instance().nowMillis());
}

void GestureRecognizer::move(const QPointF& position) {
    move(position, Clock::instance().nowMillis());
}

void GestureRecognizer::release(const QPointF& position) {
    release(position, Clock::instance().nowMillis());
}

bool GestureRecognizer::press(const QPointF& position, bool primary, qint64 ms) {
    const std::weak_ptr<bool> alive = m_alive;
    if (m_pressed)
        cancel();
    // A press far from a pending first tap, or too late for it, ends the wait for the second one.
    m_secondTap = false;
    if (m_firstTap) {
        // m_firstTapMs is the time the first tap was released. Released at 1000, a press at 1200
        // and 50 pixels away is a second tap (200 < 300, 50 <= 100); one at 1300 is not, as the
        // limit itself is outside.
        if (primary && distance(*m_firstTap, position) <= kDoubleTapSlop &&
            ms - m_firstTapMs < kDoubleTapMs) {
            m_secondTap = true;
            if (m_doubleTapTimer)
                m_doubleTapTimer->cancel();
            m_doubleTapTimer.reset();
        } else {
            // The earlier tap is reported now, before the new press sets its state. Its handler
            // may destroy the recogniser, hence the check that follows.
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
    m_down = m_last = position;
    m_samples.clear();
    remember(position, ms);
    // A secondary press starts no long-press timer and does not call onDown.
    if (!primary)
        return bool(m_handlers.onSecondaryTap);
    // The second press of a double tap cannot turn into a long press, however long it is held.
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
        m_handlers.onDown(position);
    return true;
}

void GestureRecognizer::remember(const QPointF& position, qint64 ms) {
    m_samples.push_back({position, ms});
    // Two samples are kept however old they are. With samples at 0, 50, 120 and 160, the last one
    // new, those before 60 go and 120 and 160 stay.
    while (m_samples.size() > 2 && m_samples.front().ms < ms - kVelocityWindowMs)
        m_samples.pop_front();
}

// Divides the way from the oldest sample inside the window to the newest by the time between them.
// With x = 0, 30 and 60 at 0, 50 and 100 ms, a release at 110 starts from the sample at 50: 30
// pixels in 0.05 s give 600 per second.
QPointF GestureRecognizer::velocityAt(qint64 ms) const {
    if (m_samples.size() < 2 || ms - m_samples.back().ms > kRestMs)
        return {};
    const Sample* oldest = nullptr;
    for (const Sample& sample : m_samples)
        if (sample.ms >= ms - kVelocityWindowMs) {
            oldest = &sample;
            break;
        }
    const Sample& newest = m_samples.back();
    // Samples with the same time would divide by zero.
    if (!oldest || newest.ms <= oldest->ms)
        return {};
    const double seconds = double(newest.ms - oldest->ms) / 1000.0;
    return (newest.position - oldest->position) / seconds;
}

GestureDrag GestureRecognizer::dragStep(DragAxis axis, const QPointF& position, const QPointF& step,
                                        qint64 ms) const {
    GestureDrag details;
    details.axis = axis;
    details.position = position;
    details.delta = alongAxis(axis, step);
    details.primaryDelta = primaryOf(axis, step);
    const QPointF velocity = velocityAt(ms);
    details.velocity = alongAxis(axis, velocity);
    details.primaryVelocity = primaryOf(axis, velocity);
    return details;
}

void GestureRecognizer::move(const QPointF& position, qint64 ms) {
    if (!m_pressed)
        return;
    const QPointF step = position - m_last;
    m_last = position;
    remember(position, ms);
    // Once chosen, the axis stays for the rest of the press, whichever way the pointer turns.
    if (m_dragAxis) {
        if (m_handlers.onDragUpdate && !step.isNull())
            m_handlers.onDragUpdate(dragStep(*m_dragAxis, position, step, ms));
        return;
    }
    if (m_rejected || m_longPressed || !m_primary)
        return;
    const QPointF moved = position - m_down;
    const double dx = std::abs(moved.x());
    const double dy = std::abs(moved.y());
    const double slop = m_handlers.dragSlop;
    if (m_handlers.freeDrag && (dx > slop || dy > slop)) {
        startDrag(DragAxis::free, position, ms);
        return;
    }
    const bool horizontal = m_handlers.horizontalDrag && dx > slop;
    const bool vertical = m_handlers.verticalDrag && dy > slop;
    if (horizontal || vertical) {
        // When both axes pass the slop the longer way wins, and a tie goes to horizontal: 3 across
        // and 5 down is vertical if both are asked for, but horizontal if only that one is.
        startDrag(horizontal && (!vertical || dx >= dy) ? DragAxis::horizontal : DragAxis::vertical, position,
                  ms);
        return;
    }
    // Too far for a tap and no drag to take it: the press stays down but yields nothing more. The
    // long-press timer is left running and finds m_rejected set.
    if (distance(m_down, position) > kTapSlop) {
        m_rejected = true;
        m_secondTap = false;
        m_firstTap.reset();
    }
}

void GestureRecognizer::startDrag(DragAxis axis, const QPointF& position, qint64 ms) {
    const std::weak_ptr<bool> alive = m_alive;
    m_dragAxis = axis;
    m_secondTap = false;
    m_firstTap.reset();
    if (m_longPressTimer)
        m_longPressTimer->cancel();
    GestureDrag start;
    start.axis = axis;
    // The start is reported where the button went down, and the first update covers the way from
    // there, so the deltas add up to the whole movement. Pressed at x = 10 and moved to 13, a
    // horizontal drag starts at 10 and its first delta is 3.
    start.position = m_down;
    if (m_handlers.onDragStart)
        m_handlers.onDragStart(start);
    // onDragStart may have destroyed the recogniser or called cancel, which clears the axis.
    if (alive.expired() || !m_dragAxis)
        return;
    // The movement that made it a drag is its first update.
    if (m_handlers.onDragUpdate)
        m_handlers.onDragUpdate(dragStep(axis, position, position - m_down, ms));
}

void GestureRecognizer::release(const QPointF& position, qint64 ms) {
    if (!m_pressed)
        return;
    // A release away from the last move counts as a move first, so it can still start a drag or
    // spoil the tap. A handler called by it may cancel the press, so m_pressed is tested again.
    if (position != m_last)
        move(position, ms);
    if (!m_pressed)
        return;
    const std::optional<DragAxis> axis = m_dragAxis;
    const bool tap = !m_rejected && !m_longPressed && !axis;
    const bool primary = m_primary;
    const bool second = m_secondTap;
    // Done before any handler runs, so that handlers find the recogniser idle; what the outcome
    // depends on was copied above.
    resetPress();
    if (axis) {
        // Has to come before the samples are cleared, since the final speed is taken from them.
        const GestureDrag end = dragStep(*axis, position, {}, ms);
        m_samples.clear();
        if (m_handlers.onDragEnd)
            m_handlers.onDragEnd(end);
        return;
    }
    m_samples.clear();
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
    // Without a double-tap handler there is nothing to wait for, so the tap is reported at once.
    if (!m_handlers.onDoubleTap) {
        if (m_handlers.onTap)
            m_handlers.onTap();
        return;
    }
    // The tap waits to see whether a second one follows.
    m_firstTap = m_down;
    m_firstTapMs = ms;
    const std::weak_ptr<bool> alive = m_alive;
    m_doubleTapTimer = Clock::instance().singleShot(kDoubleTapMs, [this, alive] {
        if (!alive.expired())
            firePendingTap();
    });
}

void GestureRecognizer::firePendingTap() {
    if (!m_firstTap)
        return;
    // Emptied before the handler is called, so the timer and a late press cannot both report the
    // same tap.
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

// Leaves m_firstTap alone: a finished tap that still waits for its second one is not part of the
// press being forgotten.
void GestureRecognizer::cancel() {
    resetPress();
    m_rejected = false;
    m_longPressed = false;
    m_samples.clear();
}

} // namespace vyn
